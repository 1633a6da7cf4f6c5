/*
 * Gives the enemy recipes a common layer over the engine: matrix lookups on an enemy, table-based
 * angles, sounds and effect spawning. The Spawn functions pass their parameter blocks to the
 * effect system and hand the resulting record to Keep, which can attach it to the enemy. The Mesh
 * functions return their record unattached, so a caller who wants it on the enemy calls Keep. Mesh
 * effects take their position by pointer, and Point lends a slot from a shared array for positions
 * that are temporaries.
 */
#include "Main/Enemy/Main_EnemyActionKit.h"

#include "KIV/KIV_Math.h"
#include "SaveData.h"
#include "Sound.h"
#include "SoundDS/OrbDSound.h"
#include "System.h"

namespace enemyaction {

const D3DXMATRIX* World(const EnemyRecord* enemy)
{
    return enemy->worldMatrix;
}

const D3DXMATRIX* ObjectMatrix(EnemyRecord* enemy)
{
    return &enemy->mesh.world;
}

const D3DXMATRIX* Bone(const EnemyRecord* enemy, s32 bone)
{
    // The null test on the enemy matters because ParentBone passes the parent on unchecked.
    if (enemy == nullptr || enemy->typeRecord == nullptr || (enemy->typeRecord->flags & ENEMYTYPE_SKINNED) == 0) {
        return nullptr;
    }
    const tagKIV3DOBJ& object = enemy->object;
    if (object.meshes == nullptr || object.meshes[0] == nullptr) {
        return nullptr;
    }
    const tagKIVMESH* mesh = object.meshes[0];
    // With 20 bones, 0 to 19 pass, while -1 and 20 give null.
    if (bone < 0 || static_cast<u32>(bone) >= mesh->boneCount || mesh->worldBoneMtx == nullptr) {
        return nullptr;
    }
    return &mesh->worldBoneMtx[bone];
}

const D3DXMATRIX* ParentWorld(const EnemyRecord* enemy)
{
    return enemy->parent != nullptr ? enemy->parent->worldMatrix : nullptr;
}

const D3DXMATRIX* ParentBone(const EnemyRecord* enemy, s32 bone)
{
    return Bone(enemy->parent, bone);
}

D3DXVECTOR3 Row(const D3DXMATRIX* m, int row)
{
    D3DXVECTOR3 v;
    KIV_GetMtxRow(&v, row, m);
    return v;
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    KIV_Vec3Normalize(&out, &v);
    return out;
}

D3DXMATRIX Orthonormal(const D3DXMATRIX* m)
{
    D3DXMATRIX out = *m;
    // Rows 0 to 2 are the axes, so (0, 0, 2) becomes (0, 0, 1) and the translation in row 3 stays.
    // Just the lengths change: axes that are not perpendicular stay so.
    for (int row = 0; row < 3; ++row) {
        const D3DXVECTOR3 axis = Normalized(Row(m, row));
        KIV_SetMtxRow(&out, row, &axis);
    }
    return out;
}

D3DXVECTOR3 At(const D3DXMATRIX* m, const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    KIV_Vec3Transform(&out, m, &v);
    return out;
}

s32 Quality()
{
    return static_cast<s32>(GameConfig.quality);
}

bool EveryKth(u32 k)
{
    // k must not be 0, as the remainder would be undefined. With k = 4 this holds on frames 0, 4,
    // 8 and so on.
    return FrameCounter % k == 0;
}

f32 Rand(f32 lo, f32 hi)
{
    return KIV_RandFloat(0, lo, hi);
}

f32 RandWave(f32 a)
{
    // For a = 0.5 the result lies between 90 and 270 degrees.
    return (a + KIV_RandFloat(0, -0.25f, 0.25f)) * 360.0f;
}

namespace {

int TableIndex(f32 degrees)
{
    // The factor is 65536 / 360, so a turn is 65536 units. Adding 2 and shifting by 2 rounds to
    // the nearest of 16384 steps: 90 degrees gives 16384, then 4096 before the mask. The mask
    // wraps negative angles and those past a turn, which needs a table size that is a power of
    // two.
    return ((static_cast<int>(degrees * 182.04444885253906f) + 2) >> 2) & (KIV_SIN_TABLE_SIZE - 1);
}

} // namespace

f32 SinDeg(f32 degrees)
{
    return KIV_SinTable[TableIndex(degrees)];
}

f32 CosDeg(f32 degrees)
{
    // Cosine is the sine a quarter turn further on. The sum can pass the table's end, hence the
    // second mask.
    return KIV_SinTable[(TableIndex(degrees) + KIV_SIN_TABLE_SIZE / 4) & (KIV_SIN_TABLE_SIZE - 1)];
}

void Sound(int sound, const D3DXVECTOR3& point, f32 volume)
{
    _OXSNDCH_T* channel = OXSND_Play(1, sound, false, false);
    if (channel == nullptr) {
        return;
    }
    // The default of -1 skips this call, while 0 is a real volume and is set.
    if (volume >= 0.0f) {
        OXSND_SetVolume(channel, volume, 0);
    }
    Sound_PlayAt(channel, &point, true, false);
}

void SoundUnplaced(int sound)
{
    OXSND_Play(1, sound, false, false);
}

const D3DXVECTOR3 RND(-999.9f, -999.9f, -999.9f);

namespace {

// Copied points outlive the action: an effect that follows its point reads
// it on later frames.
constexpr u32 KEPT_POINTS = 256;
// Slots are never freed, just reused in turn. A pointer from Point keeps its value through the
// next 255 calls, and the 256th overwrites it, whichever enemy makes that call.
D3DXVECTOR3 KeptPoints[KEPT_POINTS];
u32 NextKeptPoint = 0;

} // namespace

const D3DXVECTOR3* Point(const D3DXVECTOR3& p)
{
    D3DXVECTOR3* kept = &KeptPoints[NextKeptPoint];
    NextKeptPoint = (NextKeptPoint + 1) % KEPT_POINTS;
    *kept = p;
    return kept;
}

Effect3DRecord* Mesh(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at)
{
    return Effect3D_SpawnAt(count, id, slot, at);
}

Effect3DRecord* MeshAng(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at, const D3DXVECTOR3& angles)
{
    return Effect3D_SpawnAtAngles(count, id, slot, at, &angles);
}

Effect3DRecord* MeshDir(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at, const D3DXVECTOR3& dir)
{
    return Effect3D_SpawnAtVec(count, id, slot, at, &dir);
}

Effect3DRecord* MeshDirAng(s32 count, u16 id, s32 slot, const D3DXVECTOR3* at, const D3DXVECTOR3& dir,
                           const D3DXVECTOR3& angles)
{
    return Effect3D_SpawnAtVecAngles(count, id, slot, at, &dir, &angles);
}

void* Keep(EnemyRecord* enemy, void* record, bool reg)
{
    // A null record is passed through without being registered, so a spawn result can be handed in
    // unchecked. With reg false the enemy is not used.
    if (record != nullptr && reg) {
        Enemy_AddEffect(enemy, record);
    }
    return record;
}

void SpawnBand(EnemyRecord* enemy, const Band& b)
{
    // Filled by position, so the order must follow the members of PrgBandParams. Two swapped
    // floats would still build and just look wrong.
    const PrgBandParams params{b.fl,  b.ty,  b.tex, b.n,  b.m,  b.p,  b.rot.x, b.rot.y, b.rot.z, b.r0i, b.r0o,
                               b.r1i, b.r1o, b.hi,  b.ho, b.c1, b.c2, b.w0,    b.w1,    b.f,     b.d,   b.in,
                               b.h,   b.o,   b.x};
    Keep(enemy, PrgEffect_Spawn0(&params), b.reg);
}

void SpawnRing(EnemyRecord* enemy, const Ring& r)
{
    // Also filled by position; xs sits between the radii and the colours.
    const PrgRingParams params{r.fl, r.ty, r.tex, r.m, r.p, r.r0, r.r1, r.xs, r.c1,
                               r.c2, r.f,  r.d,   r.in, r.h, r.o,  r.x};
    Keep(enemy, PrgEffect_Spawn1(&params), r.reg);
}

void SpawnRibbons(EnemyRecord* enemy, const Ribbons& r)
{
    // Starts zeroed, so a member not set below stays 0. Index 0 of the arrays is one edge of the
    // ribbon and index 1 the other, each with its own matrix, offset and colour.
    PrgRibbonParams params{};
    params.flags = r.fl;
    params.blendMode = r.ty;
    params.texture = r.tex;
    params.segments = r.n;
    params.subSteps = r.sub;
    params.matrix[0] = r.m0;
    params.offset[0] = r.off0;
    params.colour[0] = r.c0;
    params.matrix[1] = r.m1;
    params.offset[1] = r.off1;
    params.colour[1] = r.cl;
    params.drift = r.drift;
    params.tailScale = r.tail;
    params.delay = r.d;
    params.fadeIn = r.in;
    params.hold = r.h;
    params.fadeOut = r.o;
    params.layers = r.x;
    Keep(enemy, PrgEffect_Spawn2(&params), r.reg);
}

void SpawnTrail(EnemyRecord* enemy, const Trail& t)
{
    // Unlike a ribbon, a trail has one matrix and offset and gets its breadth from a head and a
    // tail width. Its two colours run from centre to edge, not from one edge to the other.
    PrgTrailParams params{};
    params.flags = t.fl;
    params.blendMode = t.ty;
    params.texture = t.tex;
    params.segments = t.n;
    params.subSteps = t.sub;
    params.matrix = t.m;
    params.offset = t.off;
    params.headWidth = t.w0;
    params.tailWidth = t.w1;
    params.centreColour = t.c1;
    params.edgeColour = t.c2;
    params.drift = t.drift;
    params.delay = t.d;
    params.fadeIn = t.in;
    params.hold = t.h;
    params.fadeOut = t.o;
    params.layers = t.x;
    Keep(enemy, PrgEffect_Spawn3(&params), t.reg);
}

void SpawnSwirl(EnemyRecord* enemy, const PrgSwirlParams& params, bool reg)
{
    Keep(enemy, PrgEffect_Spawn4(&params), reg);
}

void SpawnEmitter(EnemyRecord* enemy, const PrgEmitterParams4& params, bool reg)
{
    Keep(enemy, PrgEffect_SpawnEmitter4(&params, 0), reg);
}

void SpawnArc(EnemyRecord* enemy, const PrgArcParams& params, bool reg)
{
    Keep(enemy, PrgEffect_Spawn5(&params), reg);
}

void SpawnCable(EnemyRecord* enemy, const PrgCableParams& params, bool reg)
{
    Keep(enemy, PrgEffect_Spawn6(&params), reg);
}

void SpawnLens(EnemyRecord* enemy, const PrgLensParams& params, bool reg)
{
    Keep(enemy, PrgEffect_Spawn7(&params), reg);
}

} // namespace enemyaction
