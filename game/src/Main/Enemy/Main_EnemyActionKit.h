// What the enemy actions and explosions share: the frames of an enemy, the
// parameter blocks with the recipes' defaults, spawning with registration
// on the enemy, placed sounds and the sine-table angles.
#pragma once

#include "Core/OrbTypes.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffectArc.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectCable.h"
#include "Effect/PrgEffectScreen.h"
#include "Effect/PrgEffectSwirl.h"
#include "Effect/PrgEffectTrail.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "port/d3dxmath.h"

namespace enemyaction {

// Frames of the running enemy; null when the enemy has no such frame.
const D3DXMATRIX* World(const EnemyRecord* enemy);
const D3DXMATRIX* ObjectMatrix(EnemyRecord* enemy);
const D3DXMATRIX* Bone(const EnemyRecord* enemy, s32 bone);
const D3DXMATRIX* ParentWorld(const EnemyRecord* enemy);
const D3DXMATRIX* ParentBone(const EnemyRecord* enemy, s32 bone);
// Rows 0 to 2 of m normalised, row 3 kept.
D3DXMATRIX Orthonormal(const D3DXMATRIX* m);
// v transformed by m, translation included.
D3DXVECTOR3 At(const D3DXMATRIX* m, const D3DXVECTOR3& v);
D3DXVECTOR3 Row(const D3DXMATRIX* m, int row);
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v);

// The graphics quality, 0 to 2.
s32 Quality();
// True on frames whose FrameCounter is a multiple of k.
bool EveryKth(u32 k);
// Random values on channel 0.
f32 Rand(f32 lo, f32 hi);
// A random wave angle (a + r) x 360, r in [-0.25, 0.25).
f32 RandWave(f32 a);
// Sine and cosine of degrees through the sine table.
f32 SinDeg(f32 degrees);
f32 CosDeg(f32 degrees);
constexpr f32 RAD_TO_DEG = 57.2957763671875f;
constexpr f32 DEG_TO_RAD = 0.01745329251994329577f;

// A placed one-shot sound; a volume of 0 or more is set when a channel came.
void Sound(int sound, const D3DXVECTOR3& point, f32 volume = -1.0f);
// The sound alone.
void SoundUnplaced(int sound);

// 3D mesh effects: `count` copies of `id` with mesh `slot` at *at, which
// the effect keeps for following. Point() gives a value of its own to keep
// for a point that is only copied.
extern const D3DXVECTOR3 RND; // three random angles
const D3DXVECTOR3* Point(const D3DXVECTOR3& p);
Effect3DRecord* Mesh(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at);
Effect3DRecord* MeshAng(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at, const D3DXVECTOR3& angles);
Effect3DRecord* MeshDir(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at, const D3DXVECTOR3& dir);
Effect3DRecord* MeshDirAng(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at, const D3DXVECTOR3& dir,
                           const D3DXVECTOR3& angles);

// Kept on the enemy when it spawned (reg in the recipes).
void* Keep(EnemyRecord* enemy, void* record, bool reg);

struct Band {
    u32 fl = 0;
    u32 ty = 1;
    tagKIV2DOBJ* tex = SceneWorkTexture;
    u32 n = 0;
    const D3DXMATRIX* m = nullptr;
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 rot{0.0f, 0.0f, 0.0f};
    f32 r0i = 0.0f, r0o = 0.0f, r1i = 0.0f, r1o = 0.0f;
    f32 hi = 0.0f, ho = 0.0f;
    u32 c1 = 0, c2 = 0;
    f32 w0 = 0.0f, w1 = 0.0f;
    f32 f = 0.0f;
    s32 d = 0, in = 0, h = 0, o = 0;
    u32 x = 1;
    bool reg = false;
};
void SpawnBand(EnemyRecord* enemy, const Band& band);

struct Ring {
    u32 fl = 0;
    u32 ty = 1;
    tagKIV2DOBJ* tex = SceneWorkTexture;
    const D3DXMATRIX* m = nullptr;
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    f32 r0 = 0.0f, r1 = 0.0f;
    f32 xs = 1.0f;
    u32 c1 = 0, c2 = 0;
    f32 f = 0.0f;
    s32 d = 0, in = 0, h = 0, o = 0;
    u32 x = 1;
    bool reg = false;
};
void SpawnRing(EnemyRecord* enemy, const Ring& ring);

// A kind-2 ribbon between two edges.
struct Ribbons {
    u32 fl = 0;
    u32 ty = 1;
    tagKIV2DOBJ* tex = SceneWorkTexture;
    u8 n = 0, sub = 0;
    const D3DXMATRIX* m0 = nullptr;
    D3DXVECTOR3 off0{0.0f, 0.0f, 0.0f};
    u32 c0 = 0;
    const D3DXMATRIX* m1 = nullptr;
    D3DXVECTOR3 off1{0.0f, 0.0f, 0.0f};
    u32 cl = 0;
    D3DXVECTOR3 drift{0.0f, 0.0f, 0.0f};
    f32 tail = 0.0f;
    s32 d = 0, in = 0, h = 0, o = 0;
    u32 x = 1;
    bool reg = false;
};
void SpawnRibbons(EnemyRecord* enemy, const Ribbons& ribbons);

struct Trail {
    u32 fl = 0;
    u32 ty = 1;
    tagKIV2DOBJ* tex = SceneWorkTexture;
    u8 n = 0, sub = 0;
    const D3DXMATRIX* m = nullptr;
    D3DXVECTOR3 off{0.0f, 0.0f, 0.0f};
    f32 w0 = 0.0f, w1 = 0.0f;
    u32 c1 = 0, c2 = 0;
    D3DXVECTOR3 drift{0.0f, 0.0f, 0.0f};
    s32 d = 0, in = 0, h = 0, o = 0;
    u32 x = 1;
    bool reg = false;
};
void SpawnTrail(EnemyRecord* enemy, const Trail& trail);

// The value-list kinds are filled in word order by the caller.
void SpawnSwirl(EnemyRecord* enemy, const PrgSwirlParams& params, bool reg);
void SpawnEmitter(EnemyRecord* enemy, const PrgEmitterParams4& params, bool reg);
void SpawnArc(EnemyRecord* enemy, const PrgArcParams& params, bool reg);
void SpawnCable(EnemyRecord* enemy, const PrgCableParams& params, bool reg);
void SpawnLens(EnemyRecord* enemy, const PrgLensParams& params, bool reg);

} // namespace enemyaction
