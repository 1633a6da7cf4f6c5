// The running cut-scene's record. Data only here.
#pragma once

#include "Core/OrbTypes.h"

// DemoState flags.
enum : u32 {
    DF_RUN = 0x1, // a cut-scene runs
};

struct DemoState_T {
    u32 flags;
    u32 frame;
    s16 id;
    s32 step;
};

extern DemoState_T DemoState;
