// The pool of 64 player shots: the main gun's bullets, the BITs' gatling
// and winder bullets and beams, the homing lock-on shots and the one-frame
// blast spheres of the charge attacks. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Mesh.h"
#include "Orb/Orb_Hit.h"
#include "SoundDS/OrbDSound.h"
#include "port/d3dxmath.h"

struct BitState;
struct EnemyRecord;
struct ShotRecord;

// PlayerShotRecord flags.
constexpr u32 PSHOT_MAIN_GUN = 0x1;
constexpr u32 PSHOT_GATLING = 0x2;
constexpr u32 PSHOT_WINDER = 0x4;
constexpr u32 PSHOT_LOCKON = 0x8;
constexpr u32 PSHOT_NO_VIEW_TEST = 0x10;
constexpr u32 PSHOT_LINGER = 0x20;
constexpr u32 PSHOT_DRAINING = 0x40;
constexpr u32 PSHOT_HOMING = 0x80;
constexpr u32 PSHOT_TARGET_GONE = 0x100;
constexpr u32 PSHOT_ENDING = 0x200;
constexpr u32 PSHOT_DIRECT_PATH = 0x400;
constexpr u32 PSHOT_FOLLOW_DEAD = 0x800;
constexpr u32 PSHOT_NO_DOUBLE_STEP = 0x1000;
constexpr u32 PSHOT_ALT_LOOK = 0x2000;
constexpr u32 PSHOT_TARGET_ENEMY = 0x4000;
constexpr u32 PSHOT_TARGET_SHOT = 0x8000;
constexpr u32 PSHOT_SLOW_FADE = 0x10000;
constexpr u32 PSHOT_PIERCING = 0x20000;
constexpr u32 PSHOT_CHARGE = 0x40000;
constexpr u32 PSHOT_ONE_UPDATE = 0x80000;
constexpr u32 PSHOT_ONE_HIT_PER_ENEMY = 0x100000;
constexpr u32 PSHOT_NO_HIT_EFFECT = 0x200000;
constexpr u32 PSHOT_BEAM = 0x400000;

constexpr u32 PLAYER_SHOT_POOL_SIZE = 64;
constexpr u32 PLAYER_SHOT_MESH_SLOTS = 8;
constexpr u32 PLAYER_SHOT_TRAIL_POINTS = 48;
constexpr u32 PLAYER_SHOT_HIT_LIST = 64;
// The longest a beam grows.
constexpr f32 PLAYER_SHOT_BEAM_MAX_LENGTH = 40.0f;

struct PlayerShotRecord {
    u32 flags;
    // 1 to 16; 0 marks a free record.
    s32 type;
    // Updates completed.
    s32 frame;
    // Beams: frames since the beam began to end.
    s32 endCounter;
    // Homing shots: the path segment (0 to 5); trail shots: frames drained.
    s32 stage;
    // A byte copy of the shot mesh; its matrix belongs to the shot, row 2
    // is the shot's forward direction.
    tagKIVMESH mesh;
    // The BIT that fired a homing or type-15 shot, or null.
    BitState* owner;
    // Homing shots: an enemy (PSHOT_TARGET_ENEMY) or an enemy shot.
    union {
        EnemyRecord* enemy;
        ShotRecord* shot;
    } target;
    // Homing shots: the point the end of the path follows.
    const D3DXVECTOR3* targetPoint;
    D3DXVECTOR3 position;
    D3DXVECTOR3 prevPosition;
    // Radians (X, Y, Z).
    D3DXVECTOR3 angles;
    // Units per frame; homing shots: path parameter per frame.
    f32 speed;
    f32 maxSpeed;
    s32 damage;
    HitShape sphere;
    // Beams only.
    HitShape capsule;
    // Trail shots: where the drawn and tested position lies from the motion.
    D3DXVECTOR3 offset;
    // Trail shots: degrees.
    f32 phase;
    f32 phaseStep;
    // Trail shots: 4 or 8.
    s32 trailLength;
    // Homing shots: P0 (start) to P3 (target end).
    D3DXVECTOR3 control[4];
    // Index 0 the newest.
    D3DXVECTOR3 trail[PLAYER_SHOT_TRAIL_POINTS];
    s32 homingTrailLength;
    // Homing shots: the position inside the current segment.
    f32 pathParam;
    f32 width;
    f32 alpha;
    // Enemies a piercing shot has hit, null-terminated.
    EnemyRecord* hitList[PLAYER_SHOT_HIT_LIST];
    // Beams: the looping sound, or null.
    _OXSNDCH_T* loopSound;
};

// Creation block of types 1 to 3, 5, 6, 8 to 10, 12 to 15. Read only during
// the call.
struct PlayerShotParams {
    u32 flags;
    s8 meshSlot;
    D3DXVECTOR3 position;
    D3DXVECTOR3 angles;
    f32 speed;
    s32 damage;
    f32 phaseStep;
    // Types 13 and 15 only.
    f32 radius;
};

// Creation block of the homing types 4, 7, 11 and 16.
struct PlayerShotHomingParams {
    u32 flags;
    s8 meshSlot;
    BitState* owner;
    // An EnemyRecord with PSHOT_TARGET_ENEMY, else a ShotRecord.
    void* target;
    // Must stay valid while the shot lives.
    const D3DXVECTOR3* targetPoint;
    D3DXVECTOR3 p0;
    D3DXVECTOR3 p1;
    D3DXVECTOR3 p2;
    D3DXVECTOR3 p3;
    f32 speed;
    s32 damage;
    // 1 to 48.
    s32 homingTrailLength;
};

extern PlayerShotRecord PlayerShotPool[PLAYER_SHOT_POOL_SIZE];
extern tagKIVMESH* PlayerShotMeshes[PLAYER_SHOT_MESH_SLOTS];

// Loads the two shot meshes and clears the whole pool.
void PlayerShot_Initialize();
// Releases the shot meshes; the pool and the beams' sounds are left alone.
void PlayerShot_Release();
// The first free record set up as `type` from a PlayerShotParams or (types
// 4, 7, 11, 16) a PlayerShotHomingParams block; null when the pool is full
// or the type is not 1 to 16.
PlayerShotRecord* PlayerShot_Create(s32 type, const void* block);
// Every live shot in pool order.
void PlayerShot_UpdateAll();
// One frame of one shot: end checks, motion, view test, mesh matrix, hits.
void PlayerShot_Update(PlayerShotRecord* shot);
// The shot becomes free; a beam's loop sound fades out over 8 frames.
void PlayerShot_End(PlayerShotRecord* shot);
