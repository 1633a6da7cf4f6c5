// The pool of 128 enemy shots. Data only here.
#pragma once

#include "Core/OrbTypes.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

constexpr s32 ENEMY_SHOT_POOL_SIZE = 128;
constexpr s32 SHOT_HITS = 4;

// ShotRecord flags.
enum : u32 {
    SHOT_LOCKED = 0x20, // claimed by a lock-on homing shot
};

// ShotParamRecord flags.
enum : u32 {
    SHOTF_PLAYERHIT = 0x4, // player shots collide with it
    SHOTF_DESTRUCTIBLE = 0x8,
    SHOTF_BURST = 0x10,
};

struct ShotParamRecord {
    s32 kind; // 1 projectile, 2 beam, 0 an undefined row
    u32 flags;
};

struct ShotRecord {
    u32 flags;
    s32 kind; // 0 free, 1 projectile, 2 beam
    const ShotParamRecord* param;
    D3DXVECTOR3 position; // a beam's tip
    f32 length;
    s32 hitKind; // 0 spheres, 1 capsules
    HitShape hits[SHOT_HITS];
};

extern ShotRecord EnemyShotPool[ENEMY_SHOT_POOL_SIZE];
