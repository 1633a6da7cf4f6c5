// The pool of 128 enemy shots.
#pragma once

#include "Core/OrbTypes.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

// ShotParamRecord flags.
constexpr u32 SHOTPARAM_FLAG_MEETS_PLAYER_SHOTS = 0x4;
constexpr u32 SHOTPARAM_FLAG_DESTRUCTIBLE = 0x8;
constexpr u32 SHOTPARAM_FLAG_BURST = 0x10;

struct ShotParamRecord {
    u32 flags;
};

// ShotRecord kinds.
constexpr s32 SHOT_KIND_FREE = 0;
constexpr s32 SHOT_KIND_BEAM = 2;

// ShotRecord flags: a homing shot has been sent at it.
constexpr u32 SHOT_FLAG_LOCKED = 0x20;

constexpr u32 SHOT_HIT_SHAPES = 4;

struct ShotRecord {
    s32 kind;
    ShotParamRecord* param;
    u32 flags;
    D3DXVECTOR3 position;
    // Beams only.
    f32 beamLength;
    // 0: the hit shapes are spheres, otherwise capsules.
    s32 shapeKind;
    HitShape hitShapes[SHOT_HIT_SHAPES];
};

constexpr u32 ENEMY_SHOT_POOL_SIZE = 128;
extern ShotRecord EnemyShotPool[ENEMY_SHOT_POOL_SIZE];
