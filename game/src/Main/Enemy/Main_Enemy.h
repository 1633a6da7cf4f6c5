// The enemy pool: 64 records holding every enemy, boss, boss part and
// shot-like object, the per-stage enemy types and models, and the
// operations that create, link and free records.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_3DObject.h"
#include "KIV/KIV_Mesh.h"
#include "Main/Main_Script.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

constexpr s32 ENEMY_POOL_SIZE = 64;
constexpr s32 ENEMY_STAGES = 7;
constexpr s32 ENEMY_TYPE_COUNT = 48;
constexpr s32 ENEMY_MODEL_COUNT = 16;
constexpr s32 ENEMY_MOVE_POINTS = 10;
constexpr s32 ENEMY_EFFECTS = 16;
constexpr s32 ENEMY_HITS = 24;
constexpr s32 ENEMY_SHADOWS = 24;
constexpr s32 ENEMY_THREADS = 8;
constexpr s32 ENEMY_ORDERS = 8;
constexpr s32 ENEMY_CHILDREN = 16;

// EnemyRecord flags.
enum : u32 {
    ENEMY_NODISP = 0x1,
    ENEMY_DISPPARENT = 0x2, // hidden while the parent is hidden
    ENEMY_FREEING = 0x4, // freed this frame; not reused before the next update
    ENEMY_DEAD = 0x8,
    ENEMY_TWIST_X = 0x10,
    ENEMY_TWIST_Y = 0x20,
    ENEMY_TWIST_Z = 0x40,
    ENEMY_DEPTH0 = 0x100, // the depth coordinate follows the player
    ENEMY_FIXPARENT = 0x200,
    ENEMY_FIXROTPARENT = 0x400,
    ENEMY_MOVEROT = 0x800,
    ENEMY_STGSCROLL = 0x1000,
    ENEMY_STGCAM = 0x2000,
    ENEMY_CLIPPING = 0x4000,
    ENEMY_NODAMAGE = 0x8000,
    ENEMY_DYING = 0x10000, // death explosion runs; hits score overkill
    ENEMY_NOLOCK = 0x20000,
    ENEMY_NOLOCK2 = 0x40000,
    ENEMY_WEAKMARK = 0x80000,
    ENEMY_RESISTMARK = 0x100000,
};

// EnemyTypeRecord flags.
enum : u32 {
    ENEMYTYPE_BOSS = 0x1,
    ENEMYTYPE_GAUGE = 0x2, // small life gauge when hit
    ENEMYTYPE_BOSSGAUGE = 0x4, // boss gauge from the spawn
    ENEMYTYPE_SKINNED = 0x8,
    ENEMYTYPE_DYING = 0x10,
    ENEMYTYPE_OFFSCREENHIT = 0x20,
    ENEMYTYPE_SHOTLIKE = 0x40,
    ENEMYTYPE_NOCOUNT = 0x80,
    ENEMYTYPE_BONEQUADS = 0x100,
};

// One row of a stage's enemy type table.
struct EnemyTypeRecord {
    char name[16];
    s32 model; // EnemyXModelTable slot, EnemyKMFModelTable with ENEMYTYPE_SKINNED
    s32 hitPoints;
    s32 score;
    s32 scriptSlot; // -1: the slot of the type's own number
    u32 flags;
};
static_assert(sizeof(EnemyTypeRecord) == 36);

struct EnemyShadow {
    const D3DXMATRIX* frame; // null: free entry
    D3DXVECTOR3 offset;
    f32 radius;
    u32 segments;
};

// Indices of EnemyRecord::damageScale.
enum : u32 {
    ENEMY_DEF_PLAYER = 0,
    ENEMY_DEF_GATLING = 1,
    ENEMY_DEF_WINDER = 2,
    ENEMY_DEF_LOCKON = 3,
};

struct EnemyRecord {
    u32 flags;
    u32 index; // pool index
    s32 type; // 0: free slot
    tagKIVMESH mesh; // copy of the type's X model; its matrix is the world matrix
    tagKIV3DOBJ object; // copy of the type's KMF model (ENEMYTYPE_SKINNED)
    D3DXVECTOR3 position;
    D3DXVECTOR3 prevPosition;
    D3DXMATRIX* worldMatrix;
    const D3DXMATRIX* parentMatrix;
    D3DXVECTOR3 parentOffset;
    // The position before the parent transform; the movement modes work on it.
    D3DXVECTOR3 localPosition;
    const D3DXVECTOR3* shotOrigin;
    s32 moveMode;
    D3DXVECTOR3 velocity; // or the goal of mode 4
    D3DXVECTOR3 movePoints[ENEMY_MOVE_POINTS];
    f32 moveValue; // rate (4), path position (6), angle in degrees (7-10)
    f32 moveSpeed; // path speed (6), angle step in degrees (7-10)
    s32 moveIndex; // axis mask (4), frame (5), path segment (6)
    s32 moveCount; // frames (5), path segments (6)
    s32 moveEase;
    s32 accelMode;
    D3DXVECTOR3 accel;
    u8 falling;
    f32 fallSpeed;
    f32 gravity;
    s32 floorBone;
    D3DXVECTOR3 floorOffset;
    s32 rotMode;
    s32 rotFrames; // 0 or less: no limit
    D3DXVECTOR3 rotation; // radians
    D3DXVECTOR3 rotSpeed; // step (mode 1) or goal (mode 2)
    D3DXVECTOR3 rotStart;
    D3DXVECTOR3 rotTarget;
    f32 rotRate; // mode 5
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
    const D3DXMATRIX* lockMatrix;
    D3DXVECTOR3 lockPoint;
    D3DXVECTOR3 lockOffset;
    s32 overkillStep;
    s32 overkillTotal;
    f32 hitFlash; // 0..1
    void* effects[ENEMY_EFFECTS]; // programmed-effect records
    HitShape hits[ENEMY_HITS];
    s32 life;
    f32 shownLife;
    f32 damageScale[4];
    D3DXVECTOR3 lastHitPoint;
    EnemyShadow shadows[ENEMY_SHADOWS];
    const EnemyTypeRecord* typeRecord;
    ScriptThread threads[ENEMY_THREADS];
    ScriptOrder orders[ENEMY_ORDERS];
    EnemyRecord* parent;
    EnemyRecord* children[ENEMY_CHILDREN];
    s32 childId; // -1: none
    s32 userData;
};

extern EnemyRecord EnemyPool[ENEMY_POOL_SIZE];

// The seven stages' type tables (48 rows each).
extern const EnemyTypeRecord* const EnemyTypeTables[ENEMY_STAGES];

extern tagKIVMESH* EnemyXModelTable[ENEMY_MODEL_COUNT];
extern tagKIV3DOBJ* EnemyKMFModelTable[ENEMY_MODEL_COUNT];

// Clears the pool and both model tables.
void Enemy_ResetPool();
// Loads the stage's enemy models into the two tables.
void Enemy_LoadStageModels(s32 stage);
// Frees every record with a type and releases the stage's models.
void Enemy_ReleaseAll();
// A new enemy of the running stage's type, or null when the type is 0 or
// outside the table or the pool is full.
EnemyRecord* Enemy_Spawn(s32 type, const D3DXVECTOR3* position, const D3DXVECTOR3* rotation, EnemyRecord* parent,
                         s32 childId);
// Frees a record at once, without death.
void Enemy_Kill(EnemyRecord* enemy);
bool Enemy_AddChild(EnemyRecord* parent, EnemyRecord* child);
s32 Enemy_CountChildren(const EnemyRecord* enemy);
// The slot the handle went to, or ENEMY_EFFECTS when all are in use.
s32 Enemy_AddEffect(EnemyRecord* enemy, void* handle);
void Enemy_ReleaseEffects(EnemyRecord* enemy);
// index < 0: all entries; index < 24: that entry; otherwise nothing.
void Enemy_ClearShadows(EnemyRecord* enemy, s32 index);
void Enemy_AddShadow(EnemyRecord* enemy, s32 bone, const D3DXVECTOR3* offset, f32 radius, u32 segments);
// 1 when the position lies on the 640 x 480 screen of camera 0 (with the
// margin: within 64 pixels of it), else 0.
s32 Enemy_IsOnScreen(const EnemyRecord* enemy, bool margin);
