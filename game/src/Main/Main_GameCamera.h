// The two game cameras' records. Data only here.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

struct GameCamera {
    u32 flags;
    D3DXVECTOR3 finalEye; // eye + shake offset
    D3DXVECTOR3 finalTarget;
    D3DXVECTOR3 eye; // current eye, before shake
};

// The stage view (KIV camera 1) and the character view (KIV camera 0).
extern GameCamera StgCamera;
extern GameCamera ChrCamera;
