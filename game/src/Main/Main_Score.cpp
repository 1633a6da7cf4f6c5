#include "Main/Main_Score.h"

const s32 ExtendStepTable[EXTEND_STEP_COUNT] = {600000, 1000000, 1500000, 2000000, -1};
