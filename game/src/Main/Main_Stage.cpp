#include "Main/Main_Stage.h"

StageState_T StageState{};
