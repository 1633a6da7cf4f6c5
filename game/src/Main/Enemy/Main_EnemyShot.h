// Enemy shots: the pool of 128 projectiles and beams that enemies fire,
// their types, the request a shot command fills, spawning and ending a
// shot, the stage's shot meshes, and each frame's flight and hit test.
// Main thread only, inside the game step.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Mesh.h"
#include "Orb/Orb_Hit.h"
#include "SoundDS/OrbDSound.h"
#include "port/d3dxmath.h"

struct EnemyRecord;
struct PlayerShotRecord;

constexpr s32 ENEMY_SHOT_POOL_SIZE = 128;
constexpr s32 SHOT_TYPE_COUNT = 48; // rows per stage
constexpr s32 SHOT_MESH_COUNT = 16;
constexpr s32 SHOT_HIT_SHAPE_DEFS = 32;
constexpr s32 SHOT_HITS = 4;
constexpr s32 SHOT_EFFECTS = 4;

// ShotRecord flags.
enum : u32 {
    SHOT_RELEASED = 0x1, // freed this frame; reusable after the next update pass
    SHOT_ENDREQ = 0x2,
    SHOT_HOMING1 = 0x4, // homing window 1 (within 45 degrees) this frame
    SHOT_HOMING2 = 0x8, // homing window 2 (any angle) this frame
    SHOT_LOCKED = 0x20, // claimed by a lock-on homing shot
    SHOT_FADING = 0x40,
    SHOT_LOOPSOUND = 0x80,
};

// ShotParamRecord flags.
enum : u32 {
    SHOTF_BILLBOARD = 0x1,
    SHOTF_NOCLIP = 0x2, // never removed for leaving the box ahead of the camera
    SHOTF_PLAYERHIT = 0x4, // player shots collide with it
    SHOTF_DESTRUCTIBLE = 0x8,
    SHOTF_BURST = 0x10,
    SHOTF_FLOOR = 0x20,
    SHOTF_HOMING = 0x40,
    SHOTF_CLOSETURN = 0x80,
    SHOTF_MESHLAG = 0x100,
    SHOTF_WANDER = 0x200,
    SHOTF_PIN = 0x400,
    SHOTF_PIERCE = 0x800, // flies on after hitting the player
    SHOTF_FADE = 0x1000,
    SHOTF_LIGHT = 0x2000,
    SHOTF_NOFOGFLASH = 0x4000,
    SHOTF_MUZZLE = 0x8000,
    SHOTF_AXIS_X = 0x10000,
    SHOTF_AXIS_Y = 0x20000,
    SHOTF_AXIS_Z = 0x40000,
    SHOTF_NODEPTH = 0x80000,
    SHOTF_LONGBEAM = 0x100000,
};

// One shot type, a row of the stage's initialised data.
struct ShotParamRecord {
    s32 kind; // 1 projectile, 2 beam, 0 an undefined row
    s16 mesh; // ShotMeshTable index
    s16 life; // frames; 0 or less: unlimited
    f32 speed;
    f32 accel; // speed factor per frame
    f32 maxSpeed;
    f32 minSpeed;
    f32 turnRate; // homing slerp factor per frame
    s32 homingWindows[4]; // t0 <= age < t1 within 45 degrees, t2 <= age < t3 at any angle
    f32 drift; // world-Y velocity
    f32 driftDecay; // hundredths per frame
    D3DXVECTOR3 scale;
    s32 hitShapes[SHOT_HITS]; // ShotHitShapeTable rows; -1 ends the list
    s32 sounds[4]; // positive one-shot, negative looping, 0 none
    u32 effectBits;
    u32 flags;
};

// A hit shape of a shot type; frames 0 the scaled mesh matrix, 1 the flight
// matrix.
struct ShotHitShapeDef {
    s32 shape; // 0 sphere, 1 capsule
    s32 frameA;
    D3DXVECTOR3 offsetA;
    s32 frameB;
    D3DXVECTOR3 offsetB;
    f32 radius;
};

extern const ShotHitShapeDef ShotHitShapeTable[SHOT_HIT_SHAPE_DEFS];
// Each stage's first shot type (48 rows per stage).
constexpr s32 SHOT_STAGES = 7;
extern const ShotParamRecord* const ShotParamTables[SHOT_STAGES];
// The stage's shot meshes "DATA/IMAGE/3DMESH/ESHOT%02d.X"; null where none.
extern tagKIVMESH* ShotMeshTable[SHOT_MESH_COUNT];

// What a shot command asks for; cleared to zero before it is filled.
struct ShotRequest {
    D3DXVECTOR3 position;
    D3DXVECTOR3 offset; // the muzzle in the firing frame
    D3DXVECTOR3 rotation; // radians
    f32 yawOffset; // degrees; beams only
    f32 speedAdd;
    f32 driftAdd;
    const D3DXMATRIX* followMatrix; // beams; null: the owner's world matrix
};

struct ShotRecord {
    u32 flags;
    s32 kind; // 0 free, 1 projectile, 2 beam
    s32 index;
    const ShotParamRecord* param;
    EnemyRecord* owner;
    tagKIVMESH mesh; // private copy; its matrix is the drawn placement
    D3DXMATRIX flightMatrix; // row 2 the direction of travel; row 3 a beam's origin
    const D3DXMATRIX* followMatrix;
    D3DXVECTOR3 position; // a beam's tip
    D3DXVECTOR3 rotation;
    D3DXVECTOR3 scale;
    D3DXVECTOR3 offset;
    f32 length;
    s32 age;
    s32 life; // 0 or less: unlimited
    f32 speed;
    f32 accel;
    f32 maxSpeed;
    f32 minSpeed;
    f32 drift;
    f32 driftDecay;
    void* effects[SHOT_EFFECTS];
    f32 yawOffset;
    _OXSNDCH_T* sound;
    s32 hitKind; // 0 spheres, 1 capsules
    HitShape hits[SHOT_HITS];
};

extern ShotRecord EnemyShotPool[ENEMY_SHOT_POOL_SIZE];

// A new shot of the type for the owner, or null when every slot is taken or
// the type is not a projectile or beam (or names a mesh that is not loaded,
// with a warning).
ShotRecord* EnemyShot_Spawn(s32 kind, EnemyRecord* owner, const ShotParamRecord* type, const ShotRequest* request);
// Ends the shot at once: its looping sound fades out, its shapes and
// effects go; the slot is taken again only after the next update pass.
void EnemyShot_Kill(ShotRecord* shot);
// Forgets the meshes (without releasing them) and clears every record.
void EnemyShot_ResetPool();
// Loads "DATA/IMAGE/3DMESH/ESHOT00.X" upwards, up to the first file that
// does not exist; the table is expected to be empty.
void EnemyShot_LoadMeshes();
// Releases every loaded shot mesh and clears every record.
void EnemyShot_ReleaseMeshes();
// 1 when the shot's position projects onto camera 0's 640 x 480 screen
// (with the margin: 32 pixels around it), else 0.
s32 EnemyShot_IsOnScreen(const ShotRecord* shot, bool margin);
// A player shot (or nothing) struck the shot: beams are never destroyed,
// other shots when their type is destructible or the player shot is a
// charge shot; bursting types go with a sound and debris.
void EnemyShot_DestroyByPlayer(ShotRecord* shot, const PlayerShotRecord* playerShot);
// Frame 0 the scaled mesh matrix, 1 the flight matrix; any other value logs
// a warning and leaves `out` alone.
void EnemyShot_GetFrameMatrix(const D3DXMATRIX** out, ShotRecord* shot, s32 frame);
// Detaches the shot's sound and stops it when it loops.
void EnemyShot_ReleaseSound(ShotRecord* shot);

// Moves every live shot one frame and frees the slots killed before.
void EnemyShot_UpdateAll();
void EnemyShot_Update(ShotRecord* shot);

// Shots drawn in the last EnemyShot_DrawAll (the debug overlay shows it).
extern u16 ShotDrawCounter;
// Draws every live shot in pool order: projectiles as their meshes, beams
// with EnemyShot_DrawBeam; leaves fog, depth test and lighting on and
// culling counter-clockwise.
void EnemyShot_DrawAll();
void EnemyShot_DrawBeam(const ShotRecord* shot);
