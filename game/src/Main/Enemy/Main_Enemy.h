// The pool of 64 enemy records.
#pragma once

#include "Core/OrbTypes.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

// EnemyRecord flags.
constexpr u32 ENEMY_FLAG_DEAD = 0x8;
constexpr u32 ENEMY_FLAG_DYING_EFFECT = 0x10000;

// EnemyTypeRecord flags: the enemy can be hit outside the view.
constexpr u32 ENEMY_TYPE_FLAG_HIT_OFFSCREEN = 0x20;

struct EnemyTypeRecord {
    u32 flags;
};

constexpr u32 ENEMY_HIT_SHAPES = 24;

struct EnemyRecord {
    u32 flags;
    u32 poolIndex;
    // 0: a free slot.
    u32 type;
    D3DXVECTOR3 position;
    D3DXVECTOR3 lockPoint;
    HitShape hitShapes[ENEMY_HIT_SHAPES];
    D3DXVECTOR3 lastHitPoint;
    EnemyTypeRecord* typeRecord;
};

constexpr u32 ENEMY_POOL_SIZE = 64;
extern EnemyRecord EnemyPool[ENEMY_POOL_SIZE];
