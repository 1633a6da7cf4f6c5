// The player's fighter record. Data only here.
#pragma once

#include "Core/OrbTypes.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

struct PlayerRecord {
    u32 flags;
    HitShape hitShape; // the fighter's sphere
    D3DXVECTOR3 position;
};

extern PlayerRecord PlayerState;
