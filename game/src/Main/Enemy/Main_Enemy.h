// The enemy pool's records: 64 enemies, the stage's enemy types and their
// loaded models. Data only here; the pool's functions live with the pool.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_3DObject.h"
#include "KIV/KIV_Mesh.h"
#include "Main/Main_Script.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

constexpr s32 ENEMY_POOL_SIZE = 64;
constexpr s32 ENEMY_TYPE_COUNT = 48;
constexpr s32 ENEMY_MODEL_COUNT = 16;
constexpr s32 ENEMY_THREADS = 8;
constexpr s32 ENEMY_ORDERS = 8;
constexpr s32 ENEMY_CHILDREN = 16;
constexpr s32 ENEMY_EFFECTS = 16;
constexpr s32 ENEMY_HITS = 24;
constexpr s32 ENEMY_SHADOWS = 24;
constexpr s32 ENEMY_MOVE_POINTS = 10;

// EnemyRecord flags.
enum : u32 {
    ENEMY_NODISP = 0x1,
    ENEMY_DISPPARENT = 0x2,
    ENEMY_FREEING = 0x4,
    ENEMY_DEAD = 0x8,
    ENEMY_TWIST_X = 0x10,
    ENEMY_TWIST_Y = 0x20,
    ENEMY_TWIST_Z = 0x40,
    ENEMY_DEPTH0 = 0x100,
    ENEMY_FIXPARENT = 0x200,
    ENEMY_FIXROTPARENT = 0x400,
    ENEMY_MOVEROT = 0x800,
    ENEMY_STGSCROLL = 0x1000,
    ENEMY_STGCAM = 0x2000,
    ENEMY_CLIPPING = 0x4000,
    ENEMY_NODAMAGE = 0x8000,
    ENEMY_NOLOCK = 0x20000,
    ENEMY_NOLOCK2 = 0x40000,
};

// EnemyTypeRecord flags.
enum : u32 {
    ENEMYTYPE_BOSS = 0x1,
    ENEMYTYPE_SKINNED = 0x8,
    ENEMYTYPE_SHOTLIKE = 0x40,
};

struct EnemyTypeRecord {
    char name[16];
    s32 model;
    s32 hitPoints;
    s32 score;
    s32 scriptSlot; // -1: the slot of the type's own number
    u32 flags;
};

// One flat shadow disc; free while `frame` is null.
struct ShadowDisc {
    const D3DXMATRIX* frame;
    D3DXVECTOR3 offset;
    f32 radius;
    s32 segments;
};

struct EnemyRecord {
    u32 flags;
    u32 index;
    s32 type; // 0: free slot
    tagKIVMESH mesh;
    tagKIV3DOBJ object;
    D3DXVECTOR3 position;
    D3DXVECTOR3 prevPosition;
    D3DXMATRIX* worldMatrix;
    const D3DXMATRIX* parentMatrix;
    D3DXVECTOR3 parentOffset;
    D3DXVECTOR3 localPosition;
    s32 moveMode;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 movePoints[ENEMY_MOVE_POINTS];
    f32 moveValue;
    f32 moveSpeed;
    s32 moveIndex;
    s32 moveCount;
    s32 moveEase;
    s32 accelMode;
    D3DXVECTOR3 accel;
    u8 falling;
    f32 fallSpeed;
    f32 gravity;
    s32 floorBone;
    D3DXVECTOR3 floorOffset;
    s32 rotMode;
    s32 rotFrames;
    D3DXVECTOR3 rotation;
    D3DXVECTOR3 rotSpeed;
    D3DXVECTOR3 rotStart;
    D3DXVECTOR3 rotTarget;
    f32 rotRate;
    s32 rotFrame;
    s32 rotDuration;
    s32 rotEase;
    s32 twistMode;
    s32 twistFrames;
    f32 twist;
    f32 twistSpeed;
    f32 twistStart;
    f32 twistTarget;
    s32 twistFrame;
    s32 twistDuration;
    s32 twistEase;
    s32 scaleMode;
    s32 scaleFrames;
    D3DXVECTOR3 scale;
    D3DXVECTOR3 scaleSpeed;
    const D3DXVECTOR3* lockPoint; // null: `position`
    void* effects[ENEMY_EFFECTS];
    HitShape hits[ENEMY_HITS];
    s32 life;
    f32 damageScale[4];
    ShadowDisc shadows[ENEMY_SHADOWS];
    const EnemyTypeRecord* typeRecord;
    ScriptThread threads[ENEMY_THREADS];
    ScriptOrder orders[ENEMY_ORDERS];
    EnemyRecord* parent;
    EnemyRecord* children[ENEMY_CHILDREN];
    s32 childId;
    s32 userData;
};

extern EnemyRecord EnemyPool[ENEMY_POOL_SIZE];
// Live counted enemies of this frame and of the previous one.
extern u32 CountedEnemies[2];
// The stage's loaded models by model number (null where none).
extern tagKIVMESH* EnemyMeshTable[ENEMY_MODEL_COUNT];
extern tagKIV3DOBJ* EnemyObjectTable[ENEMY_MODEL_COUNT];
