#include "Main/Main_Stage.h"

StageStateRecord StageState;
