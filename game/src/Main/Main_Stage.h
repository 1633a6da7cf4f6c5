// The running stage's state.
#pragma once

#include "Core/OrbTypes.h"

struct StageRecord {
    // Height of the plane on which shadows are drawn and falling things land.
    f32 shadowFloor;
};

extern StageRecord StageState;
