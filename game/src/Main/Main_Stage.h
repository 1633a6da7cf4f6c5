// The running stage's state.
#pragma once

#include "Core/OrbTypes.h"

struct StageState_T {
    // Height of the plane on which shadows are drawn and falling things land.
    f32 shadowFloor;
};

extern StageState_T StageState;
