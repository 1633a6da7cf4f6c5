// The stage's state record. Data only here.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// StageState flags.
enum : u32 {
    STAGE_BGMODEL = 0x1,
    STAGE_SCROLL = 0x2,
};

struct StageState_T {
    u32 flags;
    D3DXVECTOR3 scrollSpeed;
    D3DXVECTOR3 scrollSpeedTarget;
    D3DXVECTOR3 scrollRot; // radians, accumulated
    D3DXVECTOR3 scrollRotSpeedTarget;
    f32 darkness;
    f32 darknessTarget;
    f32 shadowFloor;
};

extern StageState_T StageState;
