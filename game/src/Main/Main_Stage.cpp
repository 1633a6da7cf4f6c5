#include "Main/Main_Stage.h"

StageRecord StageState{};
