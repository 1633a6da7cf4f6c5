#include "System.h"

u32 FrameCounter = 0;
