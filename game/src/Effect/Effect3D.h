// 3D mesh effects: short-lived copies of 24 small effect meshes (shock
// waves, flashes, smoke, sparks, debris, beams) that move, spin, grow,
// scroll their texture and fade by a behaviour chosen by an effect id. The
// behaviour of every id lives in the constant Effect3DPhaseTable, so the
// caller picks the look (mesh slot) and the behaviour (id) independently.
// Records are never stopped by their callers: they end by themselves.
// Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Mesh.h"
#include "port/d3dxmath.h"

#include <array>

constexpr int EFFECT3D_MESH_COUNT = 24;
constexpr int EFFECT3D_POOL_MAX = 1024;
constexpr int EFFECT3D_ID_COUNT = 130;
constexpr int EFFECT3D_PHASE_COUNT = 16;
constexpr u16 EFFECT3D_FREE = 0xFFFF;
// An angle of this value is replaced by a random angle for every copy.
constexpr f32 EFFECT3D_RANDOM_ANGLE = -999.9f;

// Record flags.
constexpr u32 EFFECT3D_REC_SCALED = 0x1;
// Texture coordinates and colour are written into the mesh for the draw.
constexpr u32 EFFECT3D_REC_OVERRIDE = 0x2;

// Phase entry flags.
constexpr u32 EFT3D_CHILD_ONCE = 0x1;
constexpr u32 EFT3D_CHILD_SHARED_ANGLES = 0x2;
constexpr u32 EFT3D_CHILD_RANDOM_EACH = 0x4;
constexpr u32 EFT3D_STAGE_SCROLL = 0x100;
constexpr u32 EFT3D_GRAVITY = 0x200;
constexpr u32 EFT3D_STAGE_VIEW = 0x400;
constexpr u32 EFT3D_NORMALIZE = 0x800;
constexpr u32 EFT3D_COLOR_FADE = 0x1000;
constexpr u32 EFT3D_FOLLOW = 0x4000;
constexpr u32 EFT3D_ACCEL = 0x40000;
constexpr u32 EFT3D_DECAY = 0x80000;
constexpr u32 EFT3D_RANDOM = 0x100000;
constexpr u32 EFT3D_RANDOM_SYM = 0x200000;
constexpr u32 EFT3D_RANDOM_TURNED = 0x400000;
constexpr u32 EFT3D_RANDOM_SYM_TURNED = 0x800000;
constexpr u32 EFT3D_RANDOM_RANGE = 0x1000000;
constexpr u32 EFT3D_LOCAL_STEP = 0x2000000;
constexpr u32 EFT3D_TURN_VELOCITY = 0x4000000;
constexpr u32 EFT3D_NO_ZTEST = 0x10000000;
constexpr u32 EFT3D_NO_ZWRITE = 0x20000000;
constexpr u32 EFT3D_BILLBOARD = 0x40000000;
constexpr u32 EFT3D_CULL = 0x80000000;

// One phase of an effect id's behaviour.
struct Effect3DPhase {
    // Its use depends on the motion mode in the flags.
    f32 motion[3];
    // Added to the pending angles every frame; the upper bound of the
    // ranged random mode.
    f32 spin[3];
    f32 scaleStep[3];
    // -1: no children.
    s8 childId;
    u8 childSlot;
    u8 childCount;
    // -1: the effect ends after this phase.
    s8 next;
    // The phase runs duration + 1 updates.
    u16 duration;
    // Added to the alpha (or the colour) every frame, within 0..1.
    f32 fade;
    u8 uPeriod;
    f32 uStep;
    u8 vPeriod;
    f32 vStep;
    // For KIV_RenderMesh: 0 blended, 1 additive, 3 darkening (1 and 3 in
    // the second pass).
    u8 blend;
    u32 flags;
};

// The entry of id i, phase p is at i x 16 + p.
extern const std::array<Effect3DPhase, EFFECT3D_ID_COUNT * EFFECT3D_PHASE_COUNT> Effect3DPhaseTable;

struct Effect3DRecord {
    u32 flags;
    // A copy of the slot's mesh record: it shares the buffers, materials
    // and textures; its world matrix is the effect's own.
    tagKIVMESH mesh;
    s32 slot;
    // EFFECT3D_FREE for a free record.
    u16 id;
    u8 phase;
    s32 frame;
    D3DXVECTOR3 pos;
    // Followed with the follow flag; null once the target jumped.
    const D3DXVECTOR3* follow;
    D3DXVECTOR3 vel;
    // Radians, consumed by the update (billboards keep them).
    D3DXVECTOR3 angle;
    D3DXVECTOR3 scale;
    f32 alpha;
    // Texture coordinates of the mesh's first four vertices.
    f32 u[4];
    f32 v[4];
    f32 r, g, b;
};

extern tagKIVMESH* Effect3DMeshes[EFFECT3D_MESH_COUNT];
extern Effect3DRecord Effect3DPool[EFFECT3D_POOL_MAX];
// Records in use by every walk: 1024 at graphics quality 2, else 512.
extern s32 Effect3DPoolSize;

// Loads the 24 meshes from "DATA/IMAGE/3DEFFECT\"; a missing file leaves
// its slot null.
void Effect3D_LoadMeshes();
// Sets the pool size from the graphics quality and frees every record.
void Effect3D_Initialize();
// Releases the meshes and frees the records, which share them.
void Effect3D_Release();
void Effect3D_ResetRecord(Effect3DRecord* record);
void Effect3D_UpdateRecord(Effect3DRecord* record);
void Effect3D_UpdateAll();
// Pass 0: blended records; pass 1: additive and darkening ones; pass 2:
// none of these.
void Effect3D_Draw(int pass);
// True when the record was drawn in this pass.
bool Effect3D_DrawRecord(Effect3DRecord* record, int pass);

// `count` copies of effect `id` with mesh `slot` at *position, which the
// records keep for following. The last record spawned, or null when the
// request was refused or fewer copies fit (those stay alive). A direction
// other than zero turns the mesh's X axis along it.
Effect3DRecord* Effect3D_Spawn(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                               const D3DXVECTOR3* direction, const D3DXVECTOR3* scale, const D3DXVECTOR3* angles,
                               const D3DXVECTOR3* velocity);
Effect3DRecord* Effect3D_SpawnAt(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position);
Effect3DRecord* Effect3D_SpawnAtAngles(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                                       const D3DXVECTOR3* angles);
Effect3DRecord* Effect3D_SpawnAtVec(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                                    const D3DXVECTOR3* direction);
Effect3DRecord* Effect3D_SpawnAtVecAngles(s32 count, u16 id, s32 slot, const D3DXVECTOR3* position,
                                          const D3DXVECTOR3* direction, const D3DXVECTOR3* angles);
