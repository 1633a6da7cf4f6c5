#include "System.h"

u32 ProcessMode = 0;
u32 FrameStep = 16;
u32 FrameCounter = 0;
