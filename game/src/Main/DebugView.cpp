#include "Main/DebugView.h"

u32 DebugViewFlags = 0;
u16 Effect2DDrawCounter = 0;
u16 EffectDrawCounter = 0;
