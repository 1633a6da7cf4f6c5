// The pool of 64 enemy records. Data only here.
#pragma once

#include "Core/OrbTypes.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

constexpr s32 ENEMY_POOL_SIZE = 64;
constexpr s32 ENEMY_HITS = 24;

// EnemyRecord flags.
enum : u32 {
    ENEMY_DEAD = 0x8,
    ENEMY_DYING_EFFECT = 0x10000,
};

// EnemyTypeRecord flags.
enum : u32 {
    // Player shots hit it outside the view too.
    ENEMYTYPE_HIT_OFFSCREEN = 0x20,
};

struct EnemyTypeRecord {
    u32 flags;
};

struct EnemyRecord {
    u32 flags;
    u32 index;
    s32 type; // 0: free slot
    D3DXVECTOR3 position;
    HitShape hits[ENEMY_HITS];
    // Where the last player shot hit.
    D3DXVECTOR3 lastHitPoint;
    const EnemyTypeRecord* typeRecord;
};

extern EnemyRecord EnemyPool[ENEMY_POOL_SIZE];
