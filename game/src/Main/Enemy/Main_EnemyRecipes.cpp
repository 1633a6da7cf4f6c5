// The recipe of every enemy action -1 to 108: fixed lists of effects and
// sounds around the enemy, spawned in the order written. A part that needs
// a frame the enemy lacks (a bone, a skinned model, a parent) is left out.
#include "Effect/Effect2D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Screen.h"
#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_EnemyAction.h"
#include "Main/Enemy/Main_EnemyActionKit.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Script.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "System.h"

using namespace enemyaction;

namespace {

using Vec = D3DXVECTOR3;
using Recipe = void (*)(EnemyRecord*);

// A reference to the shared script arguments, so a recipe sees the values they hold at the moment
// it runs. The recipes read i from slot 1 upwards and f from slot 0.
const ScriptArgRecord& A = ScriptArgs;

// The index is not checked; the recipes pass 0, 2, 3, 5 and 8.
tagKIV2DOBJ* Tex(int n)
{
    return PrgEffectTextures[n];
}

// The first three float arguments as one vector. The recipe decides what they mean: R26 uses them
// as an offset in a bone's frame, R49 as a point with no frame.
Vec F012()
{
    return {A.f[0], A.f[1], A.f[2]};
}

// The frame of script argument bone i, for skinned enemies.
const D3DXMATRIX* BoneArg(const EnemyRecord* e, int slot)
{
    // A null from Bone is passed straight on, so each recipe tests the result before it builds on
    // it.
    return Bone(e, A.i[slot]);
}

// Spawns thinned by FrameCounter at low quality: every 8th frame at 0,
// every 4th at 1, always at 2.
bool ThinnedFrame()
{
    // Quality is read once so that the three tests judge the same value. Anything outside 0 to 2
    // gives false.
    const s32 q = Quality();
    return q == 2 || (q == 1 && EveryKth(4)) || (q == 0 && EveryKth(8));
}

// Two random wave angles drawn one after the other, for one band or a pair.
struct Waves {
    f32 w0, w1;
};
// w0 comes from a and w1 from b. Recipes that lay two bands together make one call and give both
// bands the result, which keeps their waves alike; a call for each band would break the match.
Waves RandWaves(f32 a, f32 b)
{
    const f32 w0 = RandWave(a);
    const f32 w1 = RandWave(b);
    return {w0, w1};
}

// The three draws are separate statements, which fixes their order as x, y, z.
Vec RandomDegrees()
{
    const f32 x = Rand(0, 360);
    const f32 y = Rand(0, 360);
    const f32 z = Rand(0, 360);
    return {x, y, z};
}

// (0, a, b) with a and b random degrees in [-range, range), in radians.
Vec RandomTilt(f32 range)
{
    // The range is in degrees and the result in radians: a draw of 30 comes out as about 0.524.
    // MeshDirAng gets these tilts, one fresh tilt for each mesh.
    const f32 a = Rand(-range, range) * DEG_TO_RAD;
    const f32 b = Rand(-range, range) * DEG_TO_RAD;
    return {0.0f, a, b};
}

// A named object because R98 passes its address to Mesh, which a temporary would not allow.
const Vec ORIGIN(0.0f, 0.0f, 0.0f);

// Action -1 lands here through slot 0 of the table. It spawns nothing and hands the enemy to
// Enemy_ReleaseEffects.
void RmStop(EnemyRecord* e)
{
    Enemy_ReleaseEffects(e);
}

// Row 0 of a world matrix is the enemy's own x axis. Normalizing it takes out any scale the matrix
// carries, so only the direction reaches MeshDir.
void R0(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        MeshDir(1, 37, 0, &e->position, Normalized(Row(w, 0)));
    }
}

// Two ribbons from the wing tips of the world frame, + side then - side.
void WingRibbons(EnemyRecord* e, const Vec& inner, const Vec& outer, u32 flags, u8 n, u8 sub, const Vec& drift,
                 const D3DXMATRIX* m)
{
    // Only x is multiplied by the side, so y and z are the same on both wings: an inner x of 0.7
    // gives 0.7 and then -0.7. The caller tests the matrix if it can be null.
    for (f32 side : {1.0f, -1.0f}) {
        SpawnRibbons(e, {.fl = flags, .n = n, .sub = sub, .m0 = m, .off0 = {side * inner.x, inner.y, inner.z},
                         .c0 = 0x0080A0FF, .m1 = m, .off1 = {side * outer.x, outer.y, outer.z}, .cl = 0x80FFFFFF,
                         .drift = drift, .tail = 10, .in = 30, .h = -1, .o = 30, .reg = true});
    }
}

// Narrow ribbons at the wing tips, with inner and outer points 0.02 apart in x. R3 makes the same
// call with the drift turned round, +2 in place of -2.
void R1(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        WingRibbons(e, {0.7f, 0, 0}, {0.72f, 0, 0.1f}, 0x141, 4, 2, {-2, 0, 0}, w);
    }
}

// Four ribbons on the world frame, two on each side. The points are written out because the sides
// do not share their z values, so WingRibbons could not produce them by mirroring.
void R2(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    const Vec pairs[4][2] = {{{1.2f, 0, 0.5f}, {1.22f, 0, 0.5f}},
                             {{2, 0, 0.2f}, {2.02f, 0, 0.2f}},
                             {{-1.2f, 0, 0.5f}, {-1.22f, 0, 0.5f}},
                             {{-2, 0, 0.5f}, {-2.02f, 0, 0.5f}}};
    // off0 and off1 of a pair differ by 0.02 in x and have the same y and z.
    for (const auto& pair : pairs) {
        SpawnRibbons(e, {.fl = 0x141, .n = 4, .sub = 2, .m0 = w, .off0 = pair[0], .c0 = 0x0080A0FF, .m1 = w,
                         .off1 = pair[1], .cl = 0x80FFFFFF, .drift = {-2, 0, 0}, .tail = 10, .in = 30, .h = -1,
                         .o = 30, .reg = true});
    }
}

// R1 with a drift of +2 along x; the wing points and the other values are the same.
void R3(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        WingRibbons(e, {0.7f, 0, 0}, {0.72f, 0, 0.1f}, 0x141, 4, 2, {2, 0, 0}, w);
    }
}

// A ribbon along bone 5, from z 4 to z 1, with its length and timing taken from the script: i[1]
// for n, i[2] for h and i[3] for o. Quality 0 or a missing bone spawns nothing.
void R4(EnemyRecord* e)
{
    const D3DXMATRIX* b5 = Bone(e, 5);
    if (b5 == nullptr || Quality() < 1) {
        return;
    }
    // The cast to u8 keeps the low byte only: a script value of 260 becomes 4 and -1 becomes 255.
    // The script has to stay within 0 to 255.
    SpawnRibbons(e, {.fl = 0x61, .n = static_cast<u8>(A.i[1]), .sub = 4, .m0 = b5, .off0 = {0, -0.07f, 4},
                     .c0 = 0xFFFFFFFF, .m1 = b5, .off1 = {0, -0.07f, 1}, .cl = 0x00FFFFFF, .tail = 0, .h = A.i[2],
                     .o = A.i[3], .reg = true});
    // Two thin ribbons around the end point at z 4: one runs from 3.98 to 4.1, the other from 4.02
    // to 3.9, so they overlap there.
    if (Quality() == 2) {
        SpawnRibbons(e, {.fl = 0xE1, .n = 8, .sub = 4, .m0 = b5, .off0 = {0, -0.07f, 3.98f}, .c0 = 0x80FFFFFF,
                         .m1 = b5, .off1 = {0, -0.07f, 4.1f}, .cl = 0x00FFFFFF, .tail = 10, .h = A.i[2], .o = A.i[3],
                         .reg = true});
        SpawnRibbons(e, {.fl = 0xE1, .n = 8, .sub = 4, .m0 = b5, .off0 = {0, -0.07f, 4.02f}, .c0 = 0x80FFFFFF,
                         .m1 = b5, .off1 = {0, -0.07f, 3.9f}, .cl = 0x00FFFFFF, .tail = 10, .h = A.i[2], .o = A.i[3],
                         .reg = true});
    }
}

// Tries four bones in turn. A bone the enemy lacks is passed over and the others still get their
// ribbon.
void R5(EnemyRecord* e)
{
    for (s32 bone : {3, 5, 10, 12}) {
        if (const D3DXMATRIX* b = Bone(e, bone)) {
            SpawnRibbons(e, {.fl = 0x41, .n = 30, .sub = 2, .m0 = b, .off0 = ORIGIN, .c0 = 0x0080A0FF, .m1 = b,
                             .off1 = {0, 0, 0.1f}, .cl = 0x80FFFFFF, .drift = {-0.2f, 0, 0}, .tail = 10, .in = 30,
                             .h = 30, .o = 30});
        }
    }
}

// The sound comes before the bone test, so it is heard even from an enemy without bone 5.
void R6(EnemyRecord* e)
{
    Sound(27, e->position);
    if (const D3DXMATRIX* b5 = Bone(e, 5)) {
        // The point is worked out in world space, 3 along the bone's z axis. The ring takes that
        // point alone; the band takes it together with the bone matrix.
        const Vec p = At(b5, {0, 0, 3});
        SpawnRing(e, {.fl = 0x20, .p = p, .r0 = 2, .r1 = 2, .c1 = 0xFFFFD080, .c2 = 0x00FF4020, .f = 1.05f, .h = 10,
                      .o = 30});
        SpawnBand(e, {.fl = 0x421, .n = 32, .m = b5, .p = p, .r0i = 0.5f, .r0o = 2, .r1i = 3, .r1o = 3,
                      .c1 = 0x00FF8040, .c2 = 0xFFFFC080, .f = 1.02f, .h = 8, .o = 12});
    }
}

// The same order as R6: sound first, then a small ring if bone 2 exists. The ring is placed once
// from the bone and is not given its matrix.
void R7(EnemyRecord* e)
{
    Sound(10, e->position);
    if (const D3DXMATRIX* b2 = Bone(e, 2)) {
        SpawnRing(e, {.fl = 0, .p = At(b2, {0, -0.3f, 1.5f}), .r0 = 0.5f, .r1 = 0.8f, .c1 = 0x80FFD080,
                      .c2 = 0x00FF4020, .f = 1.05f, .h = 2, .o = 4});
    }
}

// Six streaks near the enemy's x axis and one mesh at each of two points given in its frame. R8
// puts those points on the z axis, R9 on the x axis.
void Sparks(EnemyRecord* e, const Vec& left, const Vec& right)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    for (int i = 0; i < 6; ++i) {
        // r and r2 are drawn in this order, then added with a fixed 1 in x. With an unturned enemy
        // the sum is (2, r, r2), so a draw of 0.7 leans the streak about 19 degrees.
        const f32 r = Rand(-0.7f, 0.7f);
        const f32 r2 = Rand(-0.7f, 0.7f);
        MeshDir(1, 51, 15, &e->position, Row(w, 0) + Vec(1, r, r2));
    }
    // The points turn with the enemy but the direction does not: it stays the world's x axis.
    MeshDir(1, 52, 15, Point(At(w, left)), {1, 0, 0});
    MeshDir(1, 52, 15, Point(At(w, right)), {1, 0, 0});
}

// Places the two end meshes 0.6 either side of the centre along the enemy's z axis.
void R8(EnemyRecord* e)
{
    Sparks(e, {0, 0, -0.6f}, {0, 0, 0.6f});
}

// Places the two end meshes 1.2 either side of the centre along the enemy's x axis.
void R9(EnemyRecord* e)
{
    Sparks(e, {-1.2f, 0, 0}, {1.2f, 0, 0});
}

// One trail tied to the mesh model's matrix, starting at z -0.5 and slightly below the centre. The
// equal drift in x, y and z is part of the call and not turned by this code.
void R10(EnemyRecord* e)
{
    SpawnTrail(e, {.fl = 0x62A1, .n = 16, .sub = 1, .m = ObjectMatrix(e), .off = {0, -0.05f, -0.5f}, .w0 = 0.2f,
                   .w1 = 0.4f, .c1 = 0xFFFFFFFF, .c2 = 0x002040FF, .drift = {-0.1f, -0.1f, -0.1f}, .h = -1, .o = 30,
                   .reg = true});
}

// The engine trails of the mesh model, + side then - side.
void EngineTrails(EnemyRecord* e, u32 flags, u8 n, const Vec& drift)
{
    // x changes sign with the side, 0.28 and then -0.28; height and z stay the same.
    for (f32 side : {1.0f, -1.0f}) {
        SpawnTrail(e, {.fl = flags, .n = n, .sub = 2, .m = ObjectMatrix(e), .off = {side * 0.28f, -0.04f, 0.12f},
                       .w0 = 0.1f, .w1 = 0.2f, .c1 = 0xFFFFFFFF, .c2 = 0x00FF4020, .drift = drift, .h = -1,
                       .reg = true});
    }
}

// Both parts hang on ObjectMatrix, so ribbons and trails share one frame. R42 spawns the same
// trails without the ribbons, and R31 repeats both with other flags and larger n.
void R11(EnemyRecord* e)
{
    WingRibbons(e, {0.58f, 0, 0.18f}, {0.62f, 0, 0.28f}, 0x61, 8, 2, {-1, 0, 0}, ObjectMatrix(e));
    EngineTrails(e, 0x2A1, 4, {-0.3f, 0, 0});
}

// Two loops, so that both trails are spawned before both rings. Merging them would change the
// spawn order. The rings sit at z 0.3, a little short of the trails at 0.5.
void R12(EnemyRecord* e)
{
    const D3DXMATRIX* b0 = Bone(e, 0);
    if (b0 == nullptr) {
        return;
    }
    for (f32 x : {-0.8f, 0.8f}) {
        SpawnTrail(e, {.fl = 0x202A1, .n = 4, .sub = 2, .m = b0, .off = {x, -3, 0.5f}, .w0 = 0.4f, .w1 = 0.6f,
                       .c1 = 0xFFFFFFFF, .c2 = 0x00FF4020, .drift = {-0.5f, -0.5f, -0.5f}, .h = -1, .reg = true});
    }
    for (f32 x : {-0.8f, 0.8f}) {
        SpawnRing(e, {.fl = 1, .m = b0, .p = {x, -3, 0.3f}, .r0 = 2, .r1 = 2, .c1 = 0x80FFFFFF, .c2 = 0x00FF4020,
                      .f = 1.05f, .h = -1, .o = 10, .reg = true});
    }
}

// A splash on the water surface below a low-flying enemy.
void R13(EnemyRecord* e)
{
    const Vec P = e->position;
    // Enemies at a height of -3 or more make no splash. The surface itself is taken as -10.9
    // whatever the enemy's height.
    if (!(P.y < -3.0f)) {
        return;
    }
    const Vec surface(P.x, -10.9f, P.z);
    // A nonzero i[1] asks for one spreading band instead of the splash mesh. It returns before the
    // quality test, so the band comes at quality 0 too.
    if (A.i[1] != 0) {
        SpawnBand(e, {.fl = 0x21, .ty = 16, .n = 24, .p = surface, .r0i = 0.5f, .r0o = 2, .r1i = 8, .r1o = 12,
                      .c1 = 0x00FFFFFF, .c2 = 0xFFFFFFFF, .f = 1.05f, .in = 6, .h = 6, .o = 6});
        return;
    }
    const s32 q = Quality();
    // The splash mesh is left out at quality 0 and thinned to every 8th frame at quality 1.
    if (q == 0 || (q == 1 && EveryKth(8))) {
        return;
    }
    // Mesh can return null, so the record is changed only after this test.
    if (Effect3DRecord* splash = Mesh(1, 100, 0, Point(surface))) {
        // Fades the splash in with depth. At a height of -5.5 the sum is -2.5, and divided by -5
        // that gives 0.5; from -8 downwards the limit of -5 holds it at 1. The factor shrinks both
        // the size and the alpha.
        const f32 s = KIV_AddClampF(P.y, 3.0f, -5.0f, 0.0f) / -5.0f;
        splash->scale *= s;
        splash->alpha *= s;
    }
}

// The two rings differ only in timing: one has in 60 and h 30, the other h 2 and o 4 with no in.
// Both need the world frame, while the sound and the band use the position and come without it.
void R14(EnemyRecord* e)
{
    const Vec P = e->position;
    Sound(5, P);
    if (const D3DXMATRIX* w = World(e)) {
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 8, .r1 = 8, .c1 = 0xFFFFD080, .c2 = 0x00FF4020, .f = 1.05f, .in = 60,
                      .h = 30, .o = 60});
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 8, .r1 = 8, .c1 = 0xFFFFD080, .c2 = 0x00FF4020, .f = 1.05f, .h = 2,
                      .o = 4});
    }
    SpawnBand(e, {.fl = 0x60, .ty = 16, .n = 20, .p = P, .r0i = 0, .r0o = 2, .r1i = 18, .r1o = 20, .c1 = 0x00FFFFFF,
                  .c2 = 0xFFFFFFFF, .f = 1.2f, .h = 12, .o = 4, .x = 2});
}

// No part depends on quality. The four bursts at the end are the ones the medium explosion makes
// at quality 2.
void R15(EnemyRecord* e)
{
    const Vec P = e->position;
    Sound(5, P);
    SpawnBand(e, {.fl = 0x60, .ty = 16, .n = 20, .p = P, .r0i = 0, .r0o = 2, .r1i = 12, .r1o = 14, .c1 = 0x00FFFFFF,
                  .c2 = 0xFFFFFFFF, .f = 1.2f, .h = 12, .o = 4, .x = 2});
    // Three equal bands through one centre, turned 0, 45 and -45 degrees about z.
    for (f32 z : {0.0f, 45.0f, -45.0f}) {
        SpawnBand(e, {.fl = 0x21, .n = 32, .p = P, .rot = {0, 0, z}, .r0i = 0.5f, .r0o = 2, .r1i = 18, .r1o = 20,
                      .c1 = 0x00FF8040, .c2 = 0xFFFFC080, .f = 1.02f, .h = 8, .o = 12});
    }
    MeshAng(3, 3, 2, &e->position, RND);
    MeshAng(2, 27, 11, &e->position, RND);
    MeshAng(2, 47, 2, &e->position, RND);
    MeshAng(8, 48, 6, &e->position, RND);
}

// Tied to ObjectMatrix at z -0.4. tex is set to null on purpose here, where R10 leaves it at its
// default.
void R16(EnemyRecord* e)
{
    SpawnTrail(e, {.fl = 0x21881, .ty = 8, .tex = nullptr, .n = 40, .sub = 1, .m = ObjectMatrix(e),
                   .off = {0, 0, -0.4f}, .w0 = 0.15f, .w1 = 0.8f, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF,
                   .drift = {-0.15f, -0.15f, -0.15f}, .in = 10, .h = -1, .o = 30, .reg = true});
}

// A dark ring, a stack of five swirls and two trails. Ring and swirls stay at the position the
// enemy had at the call; the trails are given bone 0 and are left out without it.
void R17(EnemyRecord* e)
{
    const Vec P = e->position;
    SpawnRing(e, {.fl = 0, .ty = 16, .p = P, .r0 = 6, .r1 = 8, .c1 = 0xFF000000, .c2 = 0x00000000, .f = 1.05f,
                  .h = 120, .o = 60});
    // One row for each swirl, bottom to top. The rows are symmetric about the middle one, and the
    // last value changes sign from row to row.
    const f32 shape[5][4] = {
        {2.5f, 3, 3, -16}, {3, 3.5f, 3, 16}, {3.5f, 4, 3, -16}, {3, 3.5f, 3, 16}, {2.5f, 3, 3, -16}};
    for (int k = 0; k < 5; ++k) {
        // k spaces the swirls 1.5 apart around the enemy's height: k 0 is 3 below, k 2 level with
        // it and k 4 is 3 above. The Rand in the record gives each its own angle.
        const PrgSwirlParams swirl{0xC1, 2, Tex(5), 16, 1, nullptr, {P.x, P.y - 3 + 1.5f * static_cast<f32>(k), P.z},
                                   {0, 0, 0}, 0, 0, 0, shape[k][0], shape[k][1], shape[k][2], shape[k][3],
                                   Rand(0, 360), 0, 0.8f, 0xFFFFFFFF, 0x00000000, 110, 0, 15, 15, 2};
        SpawnSwirl(e, swirl, false);
    }
    if (const D3DXMATRIX* b0 = Bone(e, 0)) {
        for (f32 x : {2.5f, -2.5f}) {
            SpawnTrail(e, {.fl = 0x6281, .tex = nullptr, .n = 24, .sub = 3, .m = b0, .off = {x, 1, 0}, .w0 = 0.5f,
                           .w1 = 0, .c1 = 0xC0FFFF40, .c2 = 0x00FF8020, .drift = {-0.2f, -0.2f, -0.2f}, .in = 10,
                           .h = -1, .o = 30, .reg = true});
        }
    }
}

// Quality has to be exactly 2 here. The ribbon lies along bone 8's z axis, from 35 down to 3, both
// ends at x -1.
void R18(EnemyRecord* e)
{
    const D3DXMATRIX* b8 = Bone(e, 8);
    if (b8 == nullptr || Quality() != 2) {
        return;
    }
    SpawnRibbons(e, {.fl = 0x41, .n = 64, .sub = 1, .m0 = b8, .off0 = {-1, 0, 35}, .c0 = 0xFFFFC040, .m1 = b8,
                     .off1 = {-1, 0, 3}, .cl = 0x00FF8020, .tail = 0.1f, .in = 30, .h = -1, .o = 30, .x = 2,
                     .reg = true});
}

// The trail starts at z 3 in the frame of bone 0. Nothing is spawned for an enemy without that
// bone.
void R19(EnemyRecord* e)
{
    if (const D3DXMATRIX* b0 = Bone(e, 0)) {
        SpawnTrail(e, {.fl = 0x6280, .tex = nullptr, .n = 24, .sub = 2, .m = b0, .off = {0, 0, 3}, .w0 = 3, .w1 = 0,
                       .c1 = 0xFFFFFF40, .c2 = 0x00FF8020, .drift = {-0.3f, -0.3f, -0.3f}, .in = 10, .h = -1,
                       .o = 30, .reg = true});
    }
}

// The lock-on point, with a guide line along one axis of its frame.
void R20(EnemyRecord* e)
{
    // The bone is used only for a skinned enemy with i[1] at 0 or above; otherwise the world frame
    // serves. So a script value of -1 asks for the world frame on a skinned enemy too.
    const bool skinned = (e->typeRecord->flags & ENEMYTYPE_SKINNED) != 0;
    const D3DXMATRIX* frame = skinned && A.i[1] >= 0 ? BoneArg(e, 1) : World(e);
    // With no frame the lock fields are left exactly as they were.
    if (frame == nullptr) {
        return;
    }
    // The pointer is stored, not a copy of the matrix, so it must stay valid for as long as the
    // lock fields are used.
    e->lockMatrix = frame;
    e->lockOffset = F012();
    // The point is worked out on an orthonormal version of the frame, so a scaled model does not
    // stretch the offset: an offset of 2 lies 2 units away at any scale.
    const D3DXMATRIX unit = Orthonormal(frame);
    e->lockPoint = At(&unit, e->lockOffset);
    // 0, 1 and 2 pick the x, y and z row of the frame for the guide line. Any other value sets the
    // lock point but draws no line.
    if (A.i[2] >= 0 && A.i[2] <= 2) {
        MeshDir(1, 53, 22, &e->lockPoint, Normalized(Row(frame, A.i[2])));
    }
}

// Two rings at x 1 and then -1, both at z -2.3, on the world frame.
void R21(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        for (f32 x : {1.0f, -1.0f}) {
            SpawnRing(e, {.fl = 0x21, .m = w, .p = {x, 0, -2.3f}, .r0 = 1.5f, .r1 = 1.5f, .c1 = 0xFFFFFFFF,
                          .c2 = 0x004080FF, .f = 1.05f, .h = -1, .o = 10, .reg = true});
        }
    }
}

// A long sequence spawned in one go, with the later stages held back by d values from 114 up to
// 240. No part needs the enemy's frame; each is placed at the copied position.
void R22(EnemyRecord* e)
{
    const Vec P = e->position;
    SoundUnplaced(35);
    SpawnLens(e, {0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, P, 16, 16, 0, 0.24f, 0.16f, -3, 640, 8, 8,
                  0xE0FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0, 20, 95, 0, 1},
              false);
    SpawnLens(e, {0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, P, 16, 16, 0, 0.24f, 0.16f, -3, 640, 6, 0,
                  0xE0FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 114, 0, 7, 0, 1},
              false);
    SpawnBand(e, {.fl = 0x60, .n = 32, .p = P, .r0i = 1, .r0o = 2, .r1i = 10, .r1o = 11, .c1 = 0x004080FF,
                  .c2 = 0xFF80E0FF, .f = 0.95f, .d = 118, .h = 10, .o = 10});
    SpawnRing(e, {.fl = 0x21, .p = P, .r0 = 7, .r1 = 7, .c1 = 0xFF80D0FF, .c2 = 0x002040FF, .f = 1.05f, .d = 120,
                  .h = 30, .o = 160, .x = 2});
    // This pair of waves serves the two bands at d 120. The later bands at 240 have their own, so
    // a change here does not reach them.
    const Waves first = RandWaves(1, 2);
    SpawnBand(e, {.fl = 0x21, .n = 32, .p = P, .rot = {12, 0, 0}, .r0i = 6, .r0o = 7, .r1i = 7, .r1o = 8,
                  .c1 = 0xFF80E0FF, .c2 = 0x004080FF, .w0 = first.w0, .w1 = first.w1, .f = 0.95f, .d = 120, .h = 60,
                  .o = 60});
    SpawnBand(e, {.fl = 0x21, .n = 32, .p = P, .rot = {12, 0, 0}, .r0i = 5, .r0o = 6, .r1i = 6, .r1o = 7,
                  .c1 = 0x00FF8040, .c2 = 0xFFFFE080, .w0 = first.w0, .w1 = first.w1, .f = 0.95f, .d = 120, .h = 60,
                  .o = 60});
    SpawnRing(e, {.fl = 0x21, .ty = 8, .p = P, .r0 = 30, .r1 = 30, .c1 = 0xC0FFFFFF, .c2 = 0xC0FFFFFF, .f = 1.04f,
                  .d = 160, .in = 60, .h = 60, .o = 120});
    // Drawn after the first pair, with larger ranges; moving it up would change which random
    // numbers each pair of bands receives.
    const Waves second = RandWaves(6, 8);
    SpawnBand(e, {.fl = 0x21, .n = 32, .p = P, .rot = {12, 0, 0}, .r0i = 6, .r0o = 7, .r1i = 7, .r1o = 8,
                  .c1 = 0xFF80E0FF, .c2 = 0x004080FF, .w0 = second.w0, .w1 = second.w1, .f = 0.95f, .d = 240,
                  .in = 60, .h = 60, .o = 60});
    SpawnBand(e, {.fl = 0x21, .n = 32, .p = P, .rot = {12, 0, 0}, .r0i = 5, .r0o = 6, .r1i = 6, .r1o = 7,
                  .c1 = 0x004080FF, .c2 = 0xFF80E0FF, .w0 = second.w0, .w1 = second.w1, .f = 0.95f, .d = 240,
                  .in = 60, .h = 60, .o = 60});
    // With no matrix the arc takes P as its place, and the last argument is false. Where a recipe
    // ties its arc to a frame, as R69 does, the point is zero and that argument is true.
    SpawnArc(e, {0x41, 1, Tex(2), nullptr, P, {1, 0, 0}, 0, 180, 16, 40, 0, 0, 0.4f, 0.8f, 0xFFFFFFFF, 0x00FFFFFF, 0,
                 2, 0.1f, 0.2f, 35, 1, 6, 6, 90, 2, 3, 1, 1, 26, 30, 1},
             false);
}

void R23(EnemyRecord* e)
{
    // Needs no frame and no quality level, so the mesh is spawned at each call.
    Mesh(1, 121, 17, &e->position);
}

// Runs on thinned frames and only at a height of 0 or below.
void R24(EnemyRecord* e)
{
    const Vec P = e->position;
    if (ThinnedFrame() && P.y <= 0.0f) {
        // The mesh stays at height -4 and is moved along z by twice the enemy's height: an enemy
        // at height -3 and z 10 gives z 4. The deeper the enemy, the larger the shift.
        MeshDir(1, 56, 23, Point({P.x, -4, P.z + 2 * P.y}), {-1, 0, 0});
    }
}

// The projection of R24, moved 3 along x. It is not thinned by frame: quality 0 gets nothing, 1
// and 2 get a mesh at each call.
void R25(EnemyRecord* e)
{
    const Vec P = e->position;
    if (Quality() >= 1 && P.y <= 0.0f) {
        MeshDir(1, 57, 23, Point({P.x + 3, -4, P.z + 2 * P.y}), {-1, 0, 0});
    }
}

// The ring is given the bone matrix together with the offset from the script, not a finished world
// point.
void R26(EnemyRecord* e)
{
    if (const D3DXMATRIX* b = BoneArg(e, 1)) {
        SpawnRing(e, {.fl = 0x21, .m = b, .p = F012(), .r0 = 0.8f, .r1 = 0.8f, .c1 = 0xFFFFFFFF, .c2 = 0x004080FF,
                      .f = 1.05f, .h = -1, .o = 10, .reg = true});
    }
}

// The script supplies the bone in i[1], n in i[2], h in i[3] and o in i[4], besides the offset. n
// is cut to its low byte, so 256 would become 0.
void R27(EnemyRecord* e)
{
    if (const D3DXMATRIX* b = BoneArg(e, 1)) {
        SpawnTrail(e, {.fl = 0x60A1, .n = static_cast<u8>(A.i[2]), .sub = 1, .m = b, .off = F012(), .w0 = 0.2f,
                       .w1 = 0.4f, .c1 = 0xFFFFFFFF, .c2 = 0x002040FF, .drift = {-0.1f, -0.1f, -0.1f}, .h = A.i[3],
                       .o = A.i[4], .reg = true});
    }
}

// At turns the offset into a world point at the time of the call, and only that point is passed
// on. R26 passes the matrix itself.
void R28(EnemyRecord* e)
{
    if (const D3DXMATRIX* b = BoneArg(e, 1)) {
        Mesh(1, 58, 17, Point(At(b, F012())));
    }
}

// The place comes from the script's bone but the direction from the enemy's world frame, so both
// are needed.
void R29(EnemyRecord* e)
{
    const D3DXMATRIX* b = BoneArg(e, 1);
    const D3DXMATRIX* w = World(e);
    if (b == nullptr || w == nullptr || Quality() < 1) {
        return;
    }
    // Drawn after the guard, in this order, so a call that spawns nothing uses up no random
    // numbers.
    const f32 r = Rand(-0.2f, 0.2f);
    const f32 r2 = Rand(-0.2f, 0.2f);
    const f32 r3 = Rand(-0.2f, 0.2f);
    // The axis is normalized before the jitter is added, so 0.2 weighs the same on a scaled enemy.
    // The sum is normalized again because the jitter changes its length.
    MeshDir(2, 59, 17, Point(At(b, F012())), Normalized(Normalized(Row(w, 2)) + Vec(r, r2, r3)));
}

// Uses only the enemy's position, so it works for an enemy that has no frame.
void R30(EnemyRecord* e)
{
    SpawnRing(e, {.fl = 0x21, .ty = 8, .p = e->position, .r0 = 8, .r1 = 8, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF,
                  .f = 1.05f, .h = 10, .o = 100, .x = 2});
}

// The same wing and engine points as R11, with other flags, n 24 and 16 in place of 8 and 4, and a
// drift equal on all three axes.
void R31(EnemyRecord* e)
{
    WingRibbons(e, {0.58f, 0, 0.18f}, {0.62f, 0, 0.28f}, 0x1061, 24, 2, {-0.1f, -0.1f, -0.1f}, ObjectMatrix(e));
    EngineTrails(e, 0x42A1, 16, {-0.1f, -0.1f, -0.1f});
}

// The wing points of R1, but on the mesh model's matrix instead of the world frame, and with the
// drift of R31.
void R32(EnemyRecord* e)
{
    WingRibbons(e, {0.7f, 0, 0}, {0.72f, 0, 0.1f}, 0x1061, 24, 2, {-0.1f, -0.1f, -0.1f}, ObjectMatrix(e));
}

// The 4 is added to z in world space, so the enemy's own turn does not move it. x and y angles are
// held at zero and only z is taken from RND.
void R33(EnemyRecord* e)
{
    const Vec P = e->position;
    if (ThinnedFrame()) {
        MeshAng(1, 85, 14, Point({P.x, P.y, P.z + 4}), {0, 0, RND.z});
    }
}

// One mesh under the enemy and one under the player, both at the fixed height -6. One thinning
// test decides for both, so they appear on the same frames.
void R34(EnemyRecord* e)
{
    const Vec P = e->position;
    if (ThinnedFrame()) {
        MeshAng(1, 85, 14, Point({P.x, -6, P.z}), {0, 0, RND.z});
        MeshAng(1, 85, 14, Point({PlayerState.position.x, -6, PlayerState.position.z}), {0, 0, RND.z});
    }
}

void R35(EnemyRecord* e)
{
    const s32 q = Quality();
    const D3DXMATRIX* w = World(e);
    if (w == nullptr || !(q == 2 || (q == 1 && EveryKth(15)) || (q == 0 && EveryKth(10)))) {
        return;
    }
    // Kept in a variable because the visibility test needs its address. The test comes last, and a
    // point off screen spawns no mesh.
    const Vec p = At(w, F012());
    if (Screen_IsPointVisible(0, &p)) {
        MeshAng(1, 86, 11, Point(p), RND);
    }
}

// The offset comes from the script and is given in the world frame. Quality 0 is left out; R37
// adds a larger, fainter ring and needs quality 2.
void R36(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() >= 1) {
        SpawnRing(e, {.fl = 0x21, .m = w, .p = F012(), .r0 = 3, .r1 = 3, .c1 = 0xC080C0FF, .c2 = 0x002040FF,
                      .f = 1.05f, .h = -1, .o = 10, .x = 2, .reg = true});
    }
}

// The comparison is with exactly 2, so this ring is the first to go when quality drops.
void R37(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() == 2) {
        SpawnRing(e, {.fl = 0x20, .m = w, .p = F012(), .r0 = 5, .r1 = 5, .c1 = 0x8080C0FF, .c2 = 0x002040FF,
                      .f = 1.05f, .h = -1, .o = 10, .reg = true});
    }
}

// The lens is tied to the world frame at x -2. Its own point is zero because the offset already
// says where it sits in the frame.
void R38(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() == 2) {
        SpawnLens(e, {0x5, 8, SceneWorkTexture, w, {-2, 0, 0}, {0, 0, 0}, 16, 16, 0, 0.03f, 0.01f, -2, 960, 6, 6,
                      0x00FFFFFF, 0x80FFFFFF, 0x00FFFFFF, 0, 20, -1, 0, 1},
                  true);
    }
}

// Two meshes and a ring at one spot on bone 4. The meshes get the world point, the ring gets the
// bone and the same offset (0, 0.25, 0.3); the two must be changed together.
void R39(EnemyRecord* e)
{
    const D3DXMATRIX* b4 = Bone(e, 4);
    if (b4 == nullptr) {
        return;
    }
    const Vec* p = Point(At(b4, {0, 0.25f, 0.3f}));
    Mesh(1, 87, 18, p);
    Mesh(1, 88, 1, p);
    SpawnRing(e, {.fl = 0x20, .m = b4, .p = {0, 0.25f, 0.3f}, .r0 = 1.5f, .r1 = 1.5f, .c1 = 0xFFFF4020,
                  .c2 = 0x00FF2010, .f = 1.05f, .in = 4, .h = 40, .o = 40});
}

// A muzzle flash at a bone chosen by the script. The sound plays at any quality, so only the
// picture gets cheaper.
void R40(EnemyRecord* e)
{
    const D3DXMATRIX* b = BoneArg(e, 1);
    if (b == nullptr) {
        return;
    }
    // Both forms are kept: the rings take the offset v with the bone matrix, the sound and the
    // meshes take the world point p.
    const Vec v = F012();
    const Vec p = At(b, v);
    Sound(10, p);
    // Quality 0 gets one small ring and stops here, so it uses no random tilts.
    if (Quality() == 0) {
        SpawnRing(e, {.fl = 0, .m = b, .p = v, .r0 = 0.6f, .r1 = 0.8f, .c1 = 0xFFFFD080, .c2 = 0x00FF4020,
                      .f = 1.05f, .h = 2, .o = 4});
        return;
    }
    SpawnRing(e, {.fl = 0x20, .m = b, .p = v, .r0 = 2, .r1 = 2, .c1 = 0x80FFFFFF, .c2 = 0x00FFFFFF, .f = 1.05f,
                  .h = 6, .o = 16});
    // The reverse of the bone's z axis. The eight meshes start along it, each tilted by its own
    // draw of up to 60 degrees in y and z.
    const Vec back = -Row(b, 2);
    const Vec* at = Point(p);
    for (int i = 0; i < 8; ++i) {
        MeshDirAng(1, 45, 18, at, back, RandomTilt(60));
    }
}

// Four meshes leave the bone against its y axis, each with a tilt of up to 45 degrees. Here the
// sound comes last, and nothing depends on quality.
void R41(EnemyRecord* e)
{
    const D3DXMATRIX* b = BoneArg(e, 1);
    if (b == nullptr) {
        return;
    }
    const Vec p = At(b, F012());
    const Vec down = -Row(b, 1);
    const Vec* at = Point(p);
    for (int i = 0; i < 4; ++i) {
        MeshDirAng(1, 90, 6, at, down, RandomTilt(45));
    }
    Sound(16, p);
}

// The engine trails of R11 on their own, with the same flags, n and drift.
void R42(EnemyRecord* e)
{
    EngineTrails(e, 0x2A1, 4, {-0.3f, 0, 0});
}

// A cable from the enemy to a bone of its parent, hanging to the floor.
void R43(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    // i[1] counts the bones of the parent, not of this enemy. Without a parent bone there is no
    // cable.
    const D3DXMATRIX* pb = ParentBone(e, A.i[1]);
    if (w == nullptr || pb == nullptr) {
        return;
    }
    // The floor height is passed by address, so the cable record refers to the stage's own value
    // and not to a number copied here.
    PrgCableParams cable{0x2101, 16, SceneWorkTexture, 1, 1, 0, 0.02f, 0.02f, 5, 24, w, {0, 0, 0}, 0xFF000000, pb,
                         F012(), 0xFF000000, &StageState.shadowFloor, 0, 0, -1, 10, 1};
    SpawnCable(e, cable, true);
    if (Quality() >= 1) {
        // The same record is used again with only sag and lag changed, so the second strand keeps
        // both ends and the colours of the first. Quality 0 has the one strand.
        cable.sag = 2.5f;
        cable.lag = 16;
        SpawnCable(e, cable, true);
    }
}

// A heavy landing on the stage floor.
void R44(EnemyRecord* e)
{
    const Vec P = e->position;
    // This mesh stays with the enemy's position; the meshes and rings that follow go to the floor
    // below it.
    Mesh(1, 95, 4, &e->position);
    // 0.1 above the floor, so flat effects do not lie in the same plane as it.
    const Vec p(P.x, StageState.shadowFloor + 0.1f, P.z);
    const Vec* at = Point(p);
    Mesh(1, 89, 0, at);
    Mesh(1, 98, 18, at);
    const s32 q = Quality();
    if (q >= 1) {
        SpawnRing(e, {.fl = 0x20, .p = p, .r0 = 8, .r1 = 8, .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .f = 1.02f, .h = 10,
                      .o = 30});
        SpawnRing(e, {.fl = 0x20, .p = p, .r0 = 20, .r1 = 20, .c1 = 0x00FFC040, .c2 = 0x40FF8040, .f = 1.02f,
                      .h = 10, .o = 180});
    }
    if (q == 2) {
        Mesh(16, 96, 18, at);
        for (int i = 0; i < 32; ++i) {
            // r is drawn before the tilt. It spreads the 32 meshes up to 3 above and below the
            // floor point, and each takes its own tilt of up to 10 degrees.
            const f32 r = Rand(-3, 3);
            const Vec tilt = RandomTilt(10);
            MeshDirAng(1, 97, 6, Point({P.x, p.y + r, P.z}), {0, -1, 0}, tilt);
        }
    }
}

// Sixteen meshes on an oval around the enemy, at floor level.
void R45(EnemyRecord* e)
{
    const Vec P = e->position;
    for (int k = 0; k < 16; ++k) {
        // Sixteen steps of 22.5 degrees make one full turn. k 0 lies 3 along z from the enemy and
        // k 4, at 90 degrees, lies 5 along x, so the oval is wider in x.
        const f32 theta = 22.5f * static_cast<f32>(k);
        MeshAng(1, 99, 14, Point({P.x + 5 * SinDeg(theta), StageState.shadowFloor, P.z + 3 * CosDeg(theta)}),
                {0, 0, RND.z});
    }
}

// The band is laid at the floor below the enemy, raised by 0.1, however high the enemy is.
void R46(EnemyRecord* e)
{
    const Vec P = e->position;
    SpawnBand(e, {.fl = 0x21, .ty = 16, .n = 32, .p = {P.x, StageState.shadowFloor + 0.1f, P.z}, .r0i = 0, .r0o = 5,
                  .r1i = 18, .r1o = 20, .c1 = 0xFFFFFFFF, .c2 = 0xFFFFFFFF, .f = 0.98f, .h = 20});
}

// Band and ring share the spot 4 along the z axis of bone 3. The band is the shorter: in, h and o
// add up to 140 against 150 for the ring.
void R47(EnemyRecord* e)
{
    if (const D3DXMATRIX* b3 = Bone(e, 3)) {
        SpawnBand(e, {.fl = 0xE1, .n = 32, .m = b3, .p = {0, 0, 4}, .r0i = 2, .r0o = 3, .r1i = 2.2f, .r1o = 3.2f,
                      .c1 = 0xFF4040FF, .c2 = 0x004040FF, .f = 1.02f, .in = 20, .h = 100, .o = 20});
        SpawnRing(e, {.fl = 1, .m = b3, .p = {0, 0, 4}, .r0 = 2, .r1 = 2, .c1 = 0xFFFFE0E0, .c2 = 0x00FFC040,
                      .f = 1.02f, .in = 10, .h = 120, .o = 20});
    }
}

// The twin of R0 along row 2, the enemy's z axis, with the same mesh.
void R48(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        MeshDir(1, 37, 0, &e->position, Normalized(Row(w, 2)));
    }
}

// The centre comes from the script alone; the enemy's position plays no part.
void R49(EnemyRecord* e)
{
    const Vec p = F012();
    struct Ripple {
        f32 r1;
        s32 d, o;
    };
    // Each ripple reaches twice as far as the one before and starts 4 later, with o shortened by
    // 6. in, h and o make 46, 40 and 34, so the widest is the briefest.
    for (const Ripple& r : {Ripple{4, 0, 36}, Ripple{8, 4, 30}, Ripple{16, 8, 24}}) {
        SpawnBand(e, {.fl = 0x41, .n = 32, .p = p, .r0i = 0.8f, .r0o = 0.9f, .r1i = r.r1, .r1o = r.r1 + 0.1f,
                      .c1 = 0x004080FF, .c2 = 0xFFFFFFFF, .f = 1.05f, .d = r.d, .in = 2, .h = 8, .o = r.o});
    }
    if (Quality() == 2) {
        SpawnLens(e, {0x1, 1, SceneWorkTexture, nullptr, {0, 0, 0}, p, 16, 16, 0, 0.015f, 0.015f, -2, 960, 10, 10,
                      0x40FFC080, 0xFF4080FF, 0x00FF4020, 0, 10, 20, 30, 1},
                  false);
    }
}

// A six-sided setting of n on the world frame, placed at the enemy's distance from a fixed target.
void R50(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    const Vec target(10, -20, 0);
    // The distance becomes the z offset in the enemy's frame: at (10, -20, 30) it is 30, so the
    // band lands on the target if the enemy's z axis points at it. It is measured once, at the
    // call.
    const f32 d = KIV_Vec3Distance(&e->position, &target);
    const f32 r = A.f[0];
    SpawnBand(e, {.fl = 0x1A1, .n = 6, .m = w, .p = {0, 0, d}, .r0i = r, .r0o = r + 0.1f, .r1i = r + 0.1f,
                  .r1o = r + 0.2f, .c1 = 0x00FF8040, .c2 = 0xFFFFC040, .f = 1.02f, .in = 10, .h = 999, .reg = true});
}

// A muzzle blast at bone 28, with the point worked out once and shared by the meshes.
void R51(EnemyRecord* e)
{
    const D3DXMATRIX* b = Bone(e, 28);
    if (b == nullptr) {
        return;
    }
    const Vec p = At(b, {0, 0.9f, 12.25f});
    const Vec* at = Point(p);
    Mesh(1, 102, 1, at);
    SpawnRing(e, {.fl = 1, .p = p, .r0 = 3, .r1 = 3, .c1 = 0xFFFFFFFF, .c2 = 0x00FFC040, .f = 1.02f, .h = 8, .o = 30});
    // Points from the fixed spot (10, -20, 0) towards the muzzle. A muzzle at (10, -20, 50) gives
    // (0, 0, 1), and the 32 meshes scatter around that by up to 10 degrees.
    const Vec dir = Normalized(p - Vec(10, -20, 0));
    for (int i = 0; i < 32; ++i) {
        MeshDirAng(1, 103, 6, at, dir, RandomTilt(10));
    }
}

// Shared by R52 and R53, so the blast and its later sound come from one place. Neither recipe
// reads the enemy's position.
const Vec IMPACT(-14, -23, 0);

// The band starts at once and the ring has d 20. The enemy is only handed on to the spawn calls.
void R52(EnemyRecord* e)
{
    Sound(6, IMPACT);
    SpawnBand(e, {.fl = 0x61, .n = 32, .p = IMPACT, .r0i = 0, .r0o = 2, .r1i = 20, .r1o = 20, .c1 = 0x00FFFFFF,
                  .c2 = 0xFFFFFFFF, .f = 0.95f, .h = 10});
    SpawnRing(e, {.fl = 0x20, .p = IMPACT, .r0 = 16, .r1 = 16, .c1 = 0xFFFFFFFF, .c2 = 0x00FFC040, .f = 1.05f,
                  .d = 20, .in = 30, .h = 90, .o = 60});
}

// Only a sound, so the enemy is not used and the parameter has no name.
void R53(EnemyRecord*)
{
    Sound(7, IMPACT, 0.9f);
}

// A small ring at z -0.9 on the world frame, spawned at quality 2 only.
void R54(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() == 2) {
        SpawnRing(e, {.fl = 0x21, .m = w, .p = {0, 0, -0.9f}, .r0 = 1.5f, .r1 = 1.5f, .c1 = 0xFF80C0FF,
                      .c2 = 0x004080FF, .f = 1.05f, .h = -1, .o = 10, .reg = true});
    }
}

// The emitter stays at the copied position, while the ring and the lens are given the world frame.
// Without a frame the emitter still runs.
void R55(EnemyRecord* e)
{
    const Vec P = e->position;
    // Three numbers are drawn here and a fourth inside the emitter record, in that order.
    const Vec angles = RandomDegrees();
    const PrgEmitterParams4 emitter{
        0,
        {0x41, 1, Tex(5), 31, 1, nullptr, P, {0, 0, 0}, angles.x, angles.y, angles.z, 1, 1.6f, 1, 16, Rand(0, 360), 0,
         1.5f, 0xFFFFFFFF, 0x0080C0FF, 0, 0, 10, 40, 1},
        {0, 360, 0, 360, 0, 360, 0, 360},
        0,
        30,
        10,
        1,
        nullptr,
        {0, 0, 0},
        {0, 0, 0}};
    SpawnEmitter(e, emitter, false);
    if (const D3DXMATRIX* w = World(e)) {
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 1, .r1 = 1, .c1 = 0xFFFFFFFF, .c2 = 0x004080FF, .f = 1.05f, .in = 30,
                      .h = -1, .reg = true});
        SpawnLens(e, {0x1, 1, SceneWorkTexture, w, {0, 0, 0}, {0, 0, 0}, 24, 8, 0, 0.08f, 0.08f, -3, 480, 2, 2,
                      0xC080C0FF, 0xFFFFFFFF, 0x00FF4080, 0, 20, -1, 0, 1},
                  true);
    }
}

// A linked child: a glowing knot and a cable to its parent.
void R56(EnemyRecord* e)
{
    // Without its own world frame the enemy gets none of these parts, the cable included.
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 3, .r1 = 3, .c1 = 0xFFFFFFFF, .c2 = 0x004080FF, .f = 1.05f, .h = 30,
                  .o = 40});
    SpawnBand(e, {.fl = 0xC1, .n = 32, .m = w, .r0i = 1.2f, .r0o = 1.5f, .r1i = 1.6f, .r1o = 1.7f, .c1 = 0x004080FF,
                  .c2 = 0xFFFFFFFF, .f = 1.05f, .h = 8, .o = 8});
    SpawnBand(e, {.fl = 0xC1, .n = 32, .m = w, .r0i = 0.4f, .r0o = 0.6f, .r1i = 2.6f, .r1o = 2.7f, .c1 = 0x004080FF,
                  .c2 = 0xFFFFFFFF, .f = 1.05f, .h = 8, .o = 8});
    // The cable runs from the centre of this enemy to the centre of its parent. With no parent the
    // glow and the quality 2 parts are still spawned.
    if (const D3DXMATRIX* pw = ParentWorld(e)) {
        PrgCableParams cable{0x3021, 1,    Tex(8), 0.05f, 2,  0.01f, 0.2f, 0.2f, 0.1f, 16, w,
                             {0, 0, 0}, 0xFF4040FF, pw, {0, 0, 0}, 0xC0FF0000, nullptr, 0, 60, -1, 10, 1};
        SpawnCable(e, cable, true);
        if (Quality() >= 1) {
            // Reuses the first cable's record. Fields not set here, such as both ends and their
            // colours, stay as they are, so the second strand joins the same two points; lag is
            // the value that was 16 before or given by the first record.
            cable.uScale = 0.1f;
            cable.vSize = 2;
            cable.scrollSpeed = 0.003f;
            cable.width0 = 0.2f;
            cable.width1 = 0.2f;
            cable.sag = 0.2f;
            cable.lag = 29;
            SpawnCable(e, cable, true);
        }
    }
    // Outside the parent test on purpose of order: the trail and the late ring depend on quality
    // and the enemy's own frame only.
    if (Quality() == 2) {
        SpawnTrail(e, {.fl = 0x22A1, .n = 40, .sub = 1, .m = w, .off = {0, 0, -0.3f}, .w0 = 0.3f, .w1 = 0.05f,
                       .c1 = 0xFFFFFFFF, .c2 = 0x004080FF, .h = -1, .o = 10, .reg = true});
        SpawnRing(e, {.fl = 0x20, .m = w, .p = {0, 0, -0.3f}, .r0 = 1.2f, .r1 = 1.2f, .c1 = 0xFFFFFFFF,
                      .c2 = 0x004080FF, .f = 1.05f, .d = 45, .in = 30, .h = -1, .o = 10, .reg = true});
    }
}

void R57(EnemyRecord* e)
{
    // Returns before the first draw, so lower qualities use up no random numbers.
    if (Quality() != 2) {
        return;
    }
    // hold and out are drawn once and given to both bands, which keeps the pair in step.
    const s32 hold = KIV_RandInt(0, 12, 24);
    const s32 out = KIV_RandInt(0, 12, 24);
    const Vec rot = RandomDegrees();
    const Vec P = e->position;
    // The two bands join: r0o of this one equals r0i of the next, both 1, and c2 here equals c1
    // there. They share the rotation too. A change to one side of the join needs the same change
    // on the other.
    SpawnBand(e, {.fl = 0x21, .n = 24, .p = P, .rot = rot, .r0i = 0.5f, .r0o = 1, .r1i = 2.2f, .r1o = 2.2f,
                  .c1 = 0x00FF2020, .c2 = 0xFFFFFFFF, .w0 = 360, .w1 = 720, .f = 1.05f, .in = 10, .h = hold, .o = out});
    SpawnBand(e, {.fl = 0x21, .n = 24, .p = P, .rot = rot, .r0i = 1, .r0o = 1.5f, .r1i = 2.2f, .r1o = 2.2f,
                  .c1 = 0xFFFFFFFF, .c2 = 0x00FF2020, .w0 = 360, .w1 = 720, .f = 1.05f, .in = 10, .h = hold, .o = out});
}

// The first ring gets the bone matrix with the offset v, the later parts the finished point p.
// Those later parts have d 10, while the first ring has h 11, so they begin as it ends.
void R58(EnemyRecord* e)
{
    const D3DXMATRIX* b = BoneArg(e, 1);
    if (b == nullptr) {
        return;
    }
    const Vec v = F012();
    const Vec p = At(b, v);
    SpawnRing(e, {.fl = 0x20, .m = b, .p = v, .r0 = 0.5f, .r1 = 2, .c1 = 0xFFFFFFFF, .c2 = 0x0040FF80, .f = 1.05f,
                  .h = 11});
    SpawnRing(e, {.fl = 0, .p = p, .r0 = 3, .r1 = 3, .c1 = 0xC0C0FFE0, .c2 = 0x0000FF40, .f = 1.05f, .d = 10, .h = 1,
                  .o = 3});
    // Two bands with equal shape and colours, apart in timing only: the second has in 6 and longer
    // h and o.
    SpawnBand(e, {.fl = 0x421, .n = 24, .m = b, .p = p, .r0i = 0.5f, .r0o = 1, .r1i = 3, .r1o = 3, .c1 = 0x0040FF80,
                  .c2 = 0xFFFFFFFF, .w0 = 360, .w1 = 720, .f = 1.02f, .d = 10, .h = 6, .o = 6});
    SpawnBand(e, {.fl = 0x421, .n = 24, .m = b, .p = p, .r0i = 0.5f, .r0o = 1, .r1i = 3, .r1o = 3, .c1 = 0x0040FF80,
                  .c2 = 0xFFFFFFFF, .w0 = 360, .w1 = 720, .f = 1.02f, .d = 10, .in = 6, .h = 10, .o = 10});
    // The wide ring is an extra for quality 2; the rest of the recipe comes at any quality.
    if (Quality() == 2) {
        SpawnRing(e, {.fl = 0x20, .ty = 16, .p = p, .r0 = 6, .r1 = 6, .c1 = 0xC0FFFFFF, .c2 = 0x00FFFFFF, .f = 1.05f,
                      .d = 10, .in = 2, .h = 10, .o = 40});
    }
}

// i[1] is given as h to both the trail and the ring, so one script value sets how long the pair
// lasts.
void R59(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnTrail(e, {.fl = 0x1280, .n = 12, .sub = 1, .m = w, .w0 = 0.3f, .w1 = 0.05f, .c1 = 0xFFFFFFFF,
                       .c2 = 0x0020FF80, .h = A.i[1], .reg = true});
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 1.2f, .r1 = 1.2f, .c1 = 0xFFFFFFFF, .c2 = 0x002040FF, .f = 1.05f,
                      .h = A.i[1]});
    }
}

// Works from the position alone. The two bands have one shape; the second differs by in 6 with h
// and o at 10 instead of 6.
void R60(EnemyRecord* e)
{
    const Vec P = e->position;
    SpawnRing(e, {.fl = 0, .p = P, .r0 = 2, .r1 = 2, .c1 = 0xFFFFFFFF, .c2 = 0x002040FF, .f = 1.05f, .h = 1, .o = 3});
    SpawnBand(e, {.fl = 0x60, .n = 24, .p = P, .r0i = 0.5f, .r0o = 1, .r1i = 3, .r1o = 3, .c1 = 0x004080FF,
                  .c2 = 0xFFFFFFFF, .w0 = 360, .w1 = 720, .f = 1.02f, .h = 6, .o = 6});
    SpawnBand(e, {.fl = 0x60, .n = 24, .p = P, .r0i = 0.5f, .r0o = 1, .r1i = 3, .r1o = 3, .c1 = 0x004080FF,
                  .c2 = 0xFFFFFFFF, .w0 = 360, .w1 = 720, .f = 1.02f, .in = 6, .h = 10, .o = 10});
}

// The two flash bands of a muzzle, on the world frame at p.
void MuzzleBands(EnemyRecord* e, const D3DXMATRIX* w, const Vec& p)
{
    // w has to be valid: the recipes that call this test it first. p is a world point although the
    // matrix is passed along with it. The two bands differ in timing only.
    SpawnBand(e, {.fl = 0x421, .n = 24, .m = w, .p = p, .r0i = 1.5f, .r0o = 3, .r1i = 5, .r1o = 5, .c1 = 0x00FF8040,
                  .c2 = 0xFFFFC080, .w0 = 360, .w1 = 720, .f = 1.02f, .h = 6, .o = 6});
    SpawnBand(e, {.fl = 0x421, .n = 24, .m = w, .p = p, .r0i = 1.5f, .r0o = 3, .r1i = 5, .r1o = 5, .c1 = 0x00FF8040,
                  .c2 = 0xFFFFC080, .w0 = 360, .w1 = 720, .f = 1.02f, .in = 6, .h = 10, .o = 10});
}

// The sound, both rings and the burst use the enemy's position. Only the muzzle bands need the
// world frame and drop out without it.
void R61(EnemyRecord* e)
{
    const Vec P = e->position;
    Sound(37, P);
    SpawnRing(e, {.fl = 0x20, .ty = 16, .p = P, .r0 = 6, .r1 = 6, .c1 = 0xC0FFFFFF, .c2 = 0x00FFFFFF, .f = 1.05f,
                  .h = 8, .o = 22});
    SpawnRing(e, {.fl = 0, .p = P, .r0 = 4, .r1 = 4, .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .f = 1.05f, .h = 1, .o = 3});
    if (const D3DXMATRIX* w = World(e)) {
        MuzzleBands(e, w, P);
    }
    MeshAng(8, 105, 18, &e->position, RND);
}

// The sound plays before the guard, so it is heard at quality 0 where nothing is drawn.
void R62(EnemyRecord* e)
{
    Sound(17, e->position);
    const D3DXMATRIX* w = World(e);
    if (w == nullptr || Quality() < 1) {
        return;
    }
    // A world point at z -1.2 in the enemy's frame, used for the rings, bands and burst. The trail
    // starts elsewhere, at z 2, and gets the matrix with that offset.
    const Vec p = At(w, {0, 0, -1.2f});
    SpawnTrail(e, {.fl = 0x5281, .n = 4, .sub = 1, .m = w, .off = {0, 0, 2}, .w0 = 1, .w1 = 0.1f, .c1 = 0xFFFFC080,
                   .c2 = 0x00FF4020, .drift = {-20, 0, 0}, .h = 10, .o = 30, .x = 2, .reg = true});
    SpawnRing(e, {.fl = 0, .p = p, .r0 = 4, .r1 = 4, .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .f = 1.05f, .h = 1, .o = 10});
    MuzzleBands(e, w, p);
    MeshAng(8, 105, 18, Point(p), RND);
    if (Quality() == 2) {
        SpawnRing(e, {.fl = 0x20, .p = p, .r0 = 16, .r1 = 16, .c1 = 0x40FF4040, .c2 = 0xFFFF4040, .f = 1.05f, .h = 4,
                      .o = 30});
    }
}

// i[1] chooses between a mesh burst and a band. The burst needs only the position; the band needs
// the world frame and is the same band as in R78.
void R63(EnemyRecord* e)
{
    if (Quality() < 1) {
        return;
    }
    if (A.i[1] != 0) {
        MeshAng(1, 106, 12, &e->position, RND);
    } else if (const D3DXMATRIX* w = World(e)) {
        // Drawn in this branch only, so the burst branch uses none of these random numbers.
        const Waves waves = RandWaves(1, 2);
        SpawnBand(e, {.fl = 0x401, .n = 24, .m = w, .p = e->position, .r0i = 1, .r0o = 2, .r1i = 5, .r1o = 5,
                      .c1 = 0x00FF8040, .c2 = 0xFFFFC080, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 3, .o = 3});
    }
}

// Here the frame is tested before the sound, because the sound is placed at a point worked out
// from it. With no frame the recipe is silent, unlike R62.
void R64(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    // The muzzle lies at z -3.2 in the enemy's frame, and the later parts of the recipe share this
    // one world point.
    const Vec p = At(w, {0, 0, -3.2f});
    Sound(37, p);
    SpawnRing(e, {.fl = 0, .p = p, .r0 = 4, .r1 = 4, .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .f = 1.05f, .h = 1, .o = 10});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 3.5f, .r0o = 4, .r1i = 4.5f, .r1o = 4.5f, .c1 = 0x00FF8040,
                  .c2 = 0xFFFFC080, .w0 = 360, .w1 = 720, .f = 1.02f, .h = 10, .o = 10});
    MuzzleBands(e, w, p);
    MeshAng(8, 105, 18, Point(p), RND);
    if (Quality() == 2) {
        SpawnRing(e, {.fl = 0x20, .ty = 16, .p = p, .r0 = 6, .r1 = 6, .c1 = 0xC0FFFFFF, .c2 = 0x00FFFFFF, .f = 1.05f,
                      .h = 8, .o = 22});
    }
}

// A single ring centred on the enemy's frame, with no quality test.
void R65(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnRing(e, {.fl = 0x21, .m = w, .r0 = 3, .r1 = 3, .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .f = 1.05f, .in = 10,
                      .h = -1, .o = 10, .reg = true});
    }
}

// Needs neither a frame nor a quality level. Both rings and the first band start together; the
// last band has d 4.
void R66(EnemyRecord* e)
{
    const Vec P = e->position;
    SpawnRing(e, {.fl = 0x20, .ty = 16, .p = P, .r0 = 14, .r1 = 14, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF, .f = 1.04f,
                  .h = 4, .o = 50});
    SpawnRing(e, {.fl = 1, .p = P, .r0 = 3, .r1 = 3, .c1 = 0xFFFFFFFF, .c2 = 0x00FF4020, .f = 1.05f, .h = 2, .o = 10});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .r0i = 2.5f, .r0o = 3, .r1i = 3.5f, .r1o = 3.5f, .c1 = 0x00FF4020,
                  .c2 = 0xFFFF8040, .w0 = 360, .w1 = 720, .f = 1.02f, .h = 6, .o = 6});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .r0i = 0.5f, .r0o = 1.5f, .r1i = 4, .r1o = 4, .c1 = 0x00FF40FF,
                  .c2 = 0xFFFF80FF, .w0 = 360, .w1 = 720, .f = 1.02f, .d = 4, .h = 5, .o = 5, .x = 2});
    MeshAng(8, 105, 18, &e->position, RND);
}

// A wide white ring at the enemy's position, for quality 2 only.
void R67(EnemyRecord* e)
{
    if (Quality() == 2) {
        SpawnRing(e, {.fl = 0, .p = e->position, .r0 = 14, .r1 = 14, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF, .f = 1.04f,
                      .h = 20, .o = 150});
    }
}

// The second band has d 6, which is the h of the first, so it starts as the first band's h runs
// out.
void R68(EnemyRecord* e)
{
    const Vec P = e->position;
    SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 1.5f, .r1 = 1.5f, .c1 = 0xFFFFFFFF, .c2 = 0x002020FF, .f = 1.04f,
                  .h = 30, .o = 30});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .r0i = 1.5f, .r0o = 2, .r1i = 2, .r1o = 2.5f, .c1 = 0x002040FF,
                  .c2 = 0xFF4080FF, .w0 = 360, .w1 = 720, .f = 1.02f, .h = 6, .o = 6});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .r0i = 0.5f, .r0o = 1, .r1i = 3, .r1o = 3.5f, .c1 = 0x002040FF,
                  .c2 = 0xFF4080FF, .w0 = 360, .w1 = 720, .f = 1.02f, .d = 6, .h = 6, .o = 6});
}

// The arc of actions 94 and 100 on a frame.
PrgArcParams SparkArc(const D3DXMATRIX* m)
{
    // The place is zero because the matrix already puts the arc on the enemy. R69 writes its own
    // record, which differs only in having 4 and 6 where this one has 2 and 3.
    return {0x41, 1, Tex(2), m, {0, 0, 0}, {1, 0, 0}, 0, 180, 12, 40, 0, 0, 0.1f, 0.8f, 0xFFFFFFFF, 0x80FFFFFF, 0,
            2,    0.1f, 0.2f, -1, 1, 2, 3, 0, 2, 3, 1, 1, 4, 12, 1};
}

// Arc and ring both hang on bone 1. Quality 0 gets neither of them.
void R69(EnemyRecord* e)
{
    const D3DXMATRIX* b1 = Bone(e, 1);
    if (b1 == nullptr || Quality() < 1) {
        return;
    }
    SpawnArc(e, {0x41, 1, Tex(2), b1, {0, 0, 0}, {1, 0, 0}, 0, 180, 12, 40, 0, 0, 0.1f, 0.8f, 0xFFFFFFFF, 0x80FFFFFF,
                 0, 2, 0.1f, 0.2f, -1, 1, 4, 6, 0, 2, 3, 1, 1, 4, 12, 1},
             true);
    SpawnRing(e, {.fl = 0x20, .m = b1, .r0 = 10, .r1 = 10, .c1 = 0xC0FFFFFF, .c2 = 0x00FF8020, .f = 1.02f, .h = -1,
                  .reg = true});
}

void R70(EnemyRecord* e)
{
    // A different bone may be picked at each call. If the enemy lacks that bone the call spawns
    // nothing and does not try again.
    const s32 bone = KIV_RandInt(0, 0, 24);
    const D3DXMATRIX* b = Bone(e, bone);
    if (b == nullptr) {
        return;
    }
    // Transforming the zero vector gives the bone's own origin, which the three bursts share.
    const Vec* p = Point(At(b, ORIGIN));
    MeshAng(1, 36, 11, p, RND);
    // The two larger bursts come on every 20th frame only, at the bone drawn for this call.
    if (EveryKth(20)) {
        MeshAng(2, 2, 2, p, RND);
        MeshAng(8, 46, 6, p, RND);
    }
}

// Built up in tiers by early returns: the parts down to the first arc come at any quality, the
// next two need 1 and the last four need 2. A new part belongs in the tier that matches its cost.
void R71(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    const Vec P = e->position;
    SpawnRing(e, {.fl = 0x21, .m = w, .r0 = 10, .r1 = 10, .c1 = 0xFFFFFFFF, .c2 = 0x00FF8040, .f = 1.05f, .h = -1,
                  .reg = true});
    // Placed in world space 16.5 below the enemy's position at the call. The ring above is given
    // the matrix instead.
    SpawnBand(e, {.fl = 1, .n = 16, .p = {P.x, P.y - 16.5f, P.z}, .r0i = 0, .r0o = 12, .r1i = 0, .r1o = 12,
                  .c1 = 0xFFFFFFFF, .c2 = 0x0040FF40, .f = 1.02f, .h = -1, .reg = true});
    SpawnArc(e, {0x41, 1, Tex(3), w, {0, -20, 0}, {0, 1, 0}, 3, 0, 50, 5, 0, 0, 0.6f, 0.8f, 0xFFFFFFFF, 0x80FFFFFF, 0,
                 2, 0.1f, 0.2f, -1, 1, 8, 8, 0, 8, 8, 2, 2, 10, 10, 1},
             true);
    if (Quality() < 1) {
        return;
    }
    SpawnBand(e, {.fl = 1, .n = 16, .p = {P.x, P.y - 16.5f, P.z}, .r0i = 3.5f, .r0o = 4, .r1i = 3.5f, .r1o = 4,
                  .hi = 0, .ho = 3, .c1 = 0x80FF8080, .c2 = 0x00FF4040, .f = 1.02f, .h = -1, .reg = true});
    SpawnLens(e, {0x1, 8, SceneWorkTexture, w, {0, 0, 0}, {0, 0, 0}, 24, 8, 0, 0.04f, 0.04f, -1, 720, 12, 12,
                  0x80FF4040, 0xFF408040, 0x00FF4040, 0, 20, -1, 0, 1},
              true);
    if (Quality() < 2) {
        return;
    }
    SpawnBand(e, {.fl = 0x21, .n = 8, .p = {P.x, P.y - 17.5f, P.z}, .r0i = 2.5f, .r0o = 2.6f, .r1i = 2.5f,
                  .r1o = 2.6f, .hi = 0, .ho = 16, .c1 = 0xC0FF8080, .c2 = 0x008080FF, .f = 0.95f, .h = -1,
                  .reg = true});
    SpawnBand(e, {.fl = 0x21, .n = 8, .p = {P.x, 17.5f - P.y, P.z}, .r0i = 2.5f, .r0o = 2.6f, .r1i = 2.5f,
                  .r1o = 2.6f, .hi = 0, .ho = -16, .c1 = 0xC0FF8080, .c2 = 0x008080FF, .f = 0.95f, .h = -1,
                  .reg = true});
    // This ring and the next mirror each other: 0.3 times 80 is 24, and 24 times 0.0125 is 0.3.
    // Changing r0 or xs in one calls for the matching change in the other.
    SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 0.3f, .r1 = 0.3f, .xs = 80, .c1 = 0x80FFFFFF, .c2 = 0x00FFFFFF,
                  .f = 1.02f, .h = -1, .reg = true});
    SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 24, .r1 = 24, .xs = 0.0125f, .c1 = 0x80FFFFFF, .c2 = 0x00FFFFFF,
                  .f = 1.02f, .h = -1, .reg = true});
}

void R72(EnemyRecord* e)
{
    if (Quality() < 1) {
        return;
    }
    // One draw of each serves both bands, so the quality 2 band lasts as long as the first.
    const s32 hold = KIV_RandInt(0, 10, 12);
    const s32 out = KIV_RandInt(0, 10, 12);
    // The frame counter is used directly as the angle in degrees, so a call one frame later makes
    // a band turned one degree further about x and z. No random number is needed.
    const f32 g = static_cast<f32>(FrameCounter);
    const Vec P = e->position;
    SpawnBand(e, {.fl = 0x21, .n = 24, .p = P, .rot = {g, 0, g}, .r0i = 7, .r0o = 9, .r1i = 9, .r1o = 10,
                  .c1 = 0x00FFFF20, .c2 = 0xC0FFFFFF, .w0 = 360, .w1 = 432, .f = 1.05f, .in = 10, .h = hold, .o = out});
    // Lies around the first band: its r0i of 9 and r1i of 10 are the other's r0o and r1o, and its
    // colours are swapped to meet at the same value.
    if (Quality() == 2) {
        SpawnBand(e, {.fl = 0x21, .n = 24, .p = P, .rot = {g, 0, g}, .r0i = 9, .r0o = 10, .r1i = 10, .r1o = 12,
                      .c1 = 0xC0FFFFFF, .c2 = 0x00FFFF20, .w0 = 360, .w1 = 432, .f = 1.05f, .in = 10, .h = hold,
                      .o = out});
    }
}

// A single trail on the world frame, with fixed values for h and o.
void R73(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnTrail(e, {.fl = 0x1281, .n = 31, .sub = 1, .m = w, .w0 = 0.3f, .w1 = 0.1f, .c1 = 0xFFFFC080,
                       .c2 = 0x00FF4020, .h = 45, .o = 8, .reg = true});
    }
}

PrgArcParams ChargeArc(const D3DXMATRIX* w, f32 speed)
{
    // Only the frame and the speed vary. R74 passes 5 and R76 passes 3.
    return {0x41, 1, Tex(0), w, {0, 0, 0}, {1, 0, 0}, 0, 180, speed, 40, 0, 0, 0.1f, 0.4f, 0xFFFFFFFF, 0x80FFFFFF, 0,
            2,    0.1f, 0.2f, -1, 1, 4, 4, 0, 2, 3, 1, 1, 4, 5, 1};
}

// The sound, meshes, ring and bands use the position, and only the arc needs the world frame. The
// ring has h -1 while both bands take theirs from i[1].
void R74(EnemyRecord* e)
{
    const Vec P = e->position;
    Sound(18, P, 0.8f);
    // Two copies of one mesh crossed at 45 degrees either way about z, both leaning 10 about x.
    MeshAng(1, 107, 0, &e->position, {10, 0, 45});
    MeshAng(1, 107, 0, &e->position, {10, 0, -45});
    SpawnRing(e, {.fl = 0x21, .p = P, .r0 = 5, .r1 = 5, .c1 = 0xFFFFE0C0, .c2 = 0x00FF8040, .f = 1.02f, .h = -1,
                  .o = 16, .reg = true});
    SpawnBand(e, {.fl = 0x61, .n = 32, .p = P, .r0i = 2.2f, .r0o = 2.52f, .r1i = 2.2f, .r1o = 2.52f,
                  .c1 = 0x00FF8040, .c2 = 0xFFFFC080, .w0 = 360, .w1 = 1440, .f = 1.05f, .h = A.i[1], .o = 16,
                  .reg = true});
    // Overlaps the band before it slightly, starting at 2.48 where the other stops at 2.52, so no
    // gap shows between them.
    SpawnBand(e, {.fl = 0x61, .n = 32, .p = P, .r0i = 2.48f, .r0o = 2.7f, .r1i = 2.48f, .r1o = 2.7f,
                  .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .w0 = 360, .w1 = 1440, .f = 1.05f, .h = A.i[1], .o = 16,
                  .reg = true});
    if (const D3DXMATRIX* w = World(e)) {
        SpawnArc(e, ChargeArc(w, 5), true);
    }
}

// The place follows the enemy's turn, at z -0.4 in its frame, but the direction is the world's x
// axis.
void R75(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() >= 1) {
        MeshDir(1, 108, 4, Point(At(w, {0, 0, -0.4f})), {1, 0, 0});
    }
}

// The ring and the slower form of the arc from R74, both on the world frame.
void R76(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnRing(e, {.fl = 0x21, .m = w, .r0 = 5, .r1 = 5, .c1 = 0xFFFFFFFF, .c2 = 0x00FF8040, .f = 1.02f, .in = 60,
                      .h = -1, .reg = true});
        SpawnArc(e, ChargeArc(w, 3), true);
    }
}

// A beam's firing: its trail along the enemy's heading, a flash band and
// the sparks of the arc.
void R77(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    const Vec P = e->position;
    // The stored rotation is in radians and SinDeg and CosDeg take degrees.
    const f32 a = e->rotation.y * RAD_TO_DEG;
    const f32 b = e->rotation.x * RAD_TO_DEG;
    Sound(17, P);
    // The drift is 20 along the reverse of the heading. With a and b at 0 it is (0, 0, -20), with
    // a at 90 it is (-20, 0, 0), and a b of 30 adds 10 in y.
    SpawnTrail(e, {.fl = 0x1221, .n = 4, .sub = 1, .m = w, .w0 = 3, .w1 = 1, .c1 = 0xFFFFC080, .c2 = 0x00FF4020,
                   .drift = {-20 * SinDeg(a), 20 * SinDeg(b), -20 * CosDeg(a)}, .h = -1, .o = 60, .reg = true});
    const Waves waves = RandWaves(1, 2);
    SpawnBand(e, {.fl = 0x401, .n = 24, .m = w, .p = P, .r0i = 3, .r0o = 4, .r1i = 4.5f, .r1o = 4.5f,
                  .c1 = 0x00FF8040, .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 6, .o = 12});
    // The swirls need both quality 1 and a nonzero i[2], so the script can turn them off.
    if (Quality() >= 1 && A.i[2] != 0) {
        // One random start for all three, which keeps them 120 degrees apart: 50 gives 50, 170 and
        // 290. Angles above 360 are passed on unreduced.
        const f32 g = Rand(0, 360);
        for (f32 angle : {g, g + 120, g + 240}) {
            SpawnSwirl(e, {0x41, 1, Tex(5), 31, 1, nullptr, {-12, 0, 0}, {0, 0.4f, 0}, 0, 90, -90, 2.5f, 0.1f, 0, 12,
                           angle, 0, 1.3f, 0xFFFFFFFF, 0x00FF4020, 0, 0, 10, 80, 1},
                       false);
        }
    }
    if (Quality() == 2) {
        SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 16, .r1 = 16, .c1 = 0x40FF4040, .c2 = 0xFFFF4040, .f = 1.05f, .h = 4,
                      .o = 30});
        // The arc runs in the direction of the trail's drift, without the factor 20.
        SpawnArc(e, {0x41, 1, Tex(2), w, {0, 0, 0}, {-SinDeg(a), SinDeg(b), -CosDeg(a)}, 0.6f, 0, 24, 4, 0, 0, 0.1f,
                     0.8f, 0xFFFFFFFF, 0x00FFFFFF, 0, 2, 0.1f, 0.2f, 20, 1, 2, 2, 0, 0, 0, 1, 1, 8, 8, 1},
                 false);
    }
}

// The same band as in the second branch of R63, here with no script argument to choose it.
void R78(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() >= 1) {
        const Waves waves = RandWaves(1, 2);
        SpawnBand(e, {.fl = 0x401, .n = 24, .m = w, .p = e->position, .r0i = 1, .r0o = 2, .r1i = 5, .r1o = 5,
                      .c1 = 0x00FF8040, .c2 = 0xFFFFC080, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 3, .o = 3});
    }
}

// A relative of R77 with a longer trail, n 60 instead of 4, and no drift. The frame test comes
// before the sound, so an enemy without a frame is silent.
void R79(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    const Vec P = e->position;
    const f32 a = e->rotation.y * RAD_TO_DEG;
    SpawnRing(e, {.fl = 0x21, .m = w, .r0 = 5, .r1 = 5, .c1 = 0xC0FFFFFF, .c2 = 0x00FF8040, .f = 1.02f, .h = -1,
                  .reg = true});
    Sound(17, P);
    SpawnTrail(e, {.fl = 0x1221, .n = 60, .sub = 1, .m = w, .w0 = 3, .w1 = 0, .c1 = 0xFFFFC080, .c2 = 0x00FF4020,
                   .h = -1, .o = 30, .reg = true});
    if (Quality() == 2) {
        SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 24, .r1 = 24, .c1 = 0x40FF4040, .c2 = 0xFFFF4040, .f = 1.05f, .h = 4,
                      .o = 30});
        // The vertical part of the direction comes from the script's f[0] in degrees, not from the
        // enemy's own pitch as in R77. The heading still follows the enemy.
        SpawnArc(e, {0x41, 1, Tex(2), w, {0, 0, 0}, {-SinDeg(a), SinDeg(A.f[0]), -CosDeg(a)}, 0.6f, 5, 40, 30, 0, 0,
                     0.1f, 0.8f, 0x00FFFFFF, 0xFFFFFFFF, 0, 2, 0.1f, 0.2f, 20, 1, 2, 2, 0, 0, 0, 2, 2, 8, 8, 1},
                 false);
    }
}

// The flash band of R77 on its own. It has no quality test, so the frame is the only condition.
void R80(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        const Waves waves = RandWaves(1, 2);
        SpawnBand(e, {.fl = 0x401, .n = 24, .m = w, .p = e->position, .r0i = 3, .r0o = 4, .r1i = 4.5f, .r1o = 4.5f,
                      .c1 = 0x00FF8040, .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 6, .o = 12});
    }
}

// The ring sits at the point the script gives; the enemy's position is not read.
void R81(EnemyRecord* e)
{
    SpawnRing(e, {.fl = 0, .p = F012(), .r0 = 1, .r1 = 10, .c1 = 0xFFFFFFFF, .c2 = 0x00FF4040, .f = 1.05f, .h = 30,
                  .o = 15});
}

// Spawned at the fixed point (0, 0, 35), wherever the enemy is.
void R82(EnemyRecord* e)
{
    SpawnRing(e, {.fl = 0x21, .ty = 8, .p = {0, 0, 35}, .r0 = 30, .r1 = 30, .c1 = 0xFFFF0000, .c2 = 0x000000FF,
                  .f = 1.05f, .in = 30, .h = 180, .o = 60});
}

// Scattered blasts around a wreck.
void R83(EnemyRecord* e)
{
    // The blast centre moves up to 12 in x and z and up to 10 in y, drawn in that order. Repeated
    // calls fill that box around the wreck.
    const f32 r = Rand(-12, 12);
    const f32 r2 = Rand(-10, 10);
    const f32 r3 = Rand(-12, 12);
    const Vec p = e->position - Vec(r, r2, r3);
    const Vec* at = Point(p);
    MeshAng(2, 2, 2, at, RND);
    MeshAng(8, 46, 6, at, RND);
    // The sound and the larger blast are rolled separately, so either can come without the other.
    if (KIV_RandInt(0, 0, 4) == 0) {
        Sound(4, p);
    }
    if (KIV_RandInt(0, 0, 8) == 0) {
        MeshAng(3, 3, 2, at, RND);
        // The same choice as at the end of the medium explosion: quality 0 and 1 share the single
        // burst.
        if (Quality() == 2) {
            MeshAng(2, 47, 2, at, RND);
            MeshAng(8, 48, 6, at, RND);
        } else {
            MeshAng(2, 13, 2, at, RND);
        }
    }
}

void R84(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() == 2) {
        // The ribbon ends at the enemy's centre and starts 50 away in its own x and z plane, at
        // the script's angle: 0 gives (0, 0, 50) and 90 gives (50, 0, 0).
        SpawnRibbons(e, {.fl = 0x441, .n = 8, .sub = 1, .m0 = w, .off0 = {50 * SinDeg(A.f[0]), 0, 50 * CosDeg(A.f[0])},
                         .c0 = 0xFFFF8040, .m1 = w, .off1 = ORIGIN, .cl = 0xFFFF4020, .drift = {0.2f, 0, 0},
                         .tail = 1, .d = 30, .in = 30, .h = -1, .o = 30, .reg = true});
    }
}

// Takes the sound, the two big bursts, the quality 2 mesh and the camera shake of the large
// explosion, with the same values, and leaves out its rings and bands.
void R85(EnemyRecord* e)
{
    Sound(6, e->position);
    MeshAng(16, 24, 4, &e->position, RND);
    MeshAng(20, 25, 18, &e->position, RND);
    if (Quality() == 2) {
        Mesh(1, 49, 18, &e->position);
    }
    GameCamera_Shake(&ChrCamera, 0.3f, 0.1f, 0, 4, 50);
}

// The sound is played before the frame and quality tests, so it does not depend on them.
void R86(EnemyRecord* e)
{
    Sound(17, e->position);
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() >= 1) {
        SpawnTrail(e, {.fl = 0x1281, .n = 96, .sub = 1, .m = w, .off = {0, 0, 2}, .w0 = 1, .w1 = 1, .c1 = 0xC0FFC080,
                       .c2 = 0x00FF4020, .h = 100, .o = 30, .reg = true});
    }
}

// The lock-on warning on the fighter.
void R87(EnemyRecord*)
{
    // Sound and sprite both belong to the player, which is why the enemy parameter has no name.
    // The sound takes the world position, the sprite the screen position.
    Sound(28, PlayerState.position);
    Effect2D_Spawn(34, static_cast<f32>(PlayerState.screenX), static_cast<f32>(PlayerState.screenY), 0);
}

// A small ring at z -0.72 in the enemy's frame. Quality 0 leaves it out.
void R88(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w != nullptr && Quality() >= 1) {
        SpawnRing(e, {.fl = 0x21, .m = w, .p = {0, 0, -0.72f}, .r0 = 1, .r1 = 1, .c1 = 0xFFC0C0FF, .c2 = 0x002040FF,
                      .f = 1.05f, .h = -1, .x = 2, .reg = true});
    }
}

// Like R73, a lone trail on the world frame, but with h -1 instead of a fixed 45.
void R89(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnTrail(e, {.fl = 0x1281, .n = 16, .sub = 1, .m = w, .w0 = 0.5f, .w1 = 0, .c1 = 0xC0FFC080,
                       .c2 = 0x00FF4020, .h = -1, .o = 10, .reg = true});
    }
}

void R90(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    // Slots 1 to 9 are three colours of three values each: 1 to 3 for the ring, 4 to 6 and 7 to 9
    // for the trail. The script has to fill all nine before this action.
    const s32* i = A.i;
    SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 1, .r1 = 1, .c1 = 0xFFFFFFFF, .c2 = KIV_MakeARGB(i[1], i[2], i[3], 0),
                  .f = 1.05f, .in = 10, .h = -1, .reg = true});
    // The fourth value is set here and not by the script: 192 is 0xC0, the top byte R89 writes in
    // its c1, and 0 matches its c2.
    SpawnTrail(e, {.fl = 0x1280, .n = 16, .sub = 1, .m = w, .w0 = 0.5f, .w1 = 0,
                   .c1 = KIV_MakeARGB(i[4], i[5], i[6], 192), .c2 = KIV_MakeARGB(i[7], i[8], i[9], 0), .in = 10,
                   .h = -1, .o = 10, .reg = true});
}

// The ring needs only the enemy's own frame. The cable also needs a parent, and joins the centres
// of the two.
void R91(EnemyRecord* e)
{
    const D3DXMATRIX* w = World(e);
    if (w == nullptr) {
        return;
    }
    SpawnRing(e, {.fl = 0, .m = w, .r0 = 1, .r1 = 1, .c1 = 0xFF4040FF, .c2 = 0x002020FF, .f = 1.05f, .in = 10, .h = -1,
                  .o = 10, .reg = true});
    if (const D3DXMATRIX* pw = ParentWorld(e)) {
        SpawnCable(e, {0x2020, 1, Tex(8), 0.05f, 2, 0.01f, 0.2f, 0.2f, 10, 16, w, {0, 0, 0}, 0xFF4040FF, pw, {0, 0, 0},
                       0xC0FFFFFF, nullptr, 0, 10, -1, 10, 1},
                   true);
    }
}

// The sound has no place and comes first, so it plays without a frame as well. The arc and ring
// are those of R100, which is silent.
void R94(EnemyRecord* e)
{
    SoundUnplaced(36);
    if (const D3DXMATRIX* w = World(e)) {
        SpawnArc(e, SparkArc(w), true);
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 10, .r1 = 10, .c1 = 0xC0FFFFFF, .c2 = 0x00FF8020, .f = 1.02f, .h = -1,
                      .reg = true});
    }
}

// Four pairs of bands at one centre, listed as data so that one loop can spawn them.
void R95(EnemyRecord* e)
{
    const Vec P = e->position;
    struct Part {
        u32 fl;
        f32 rotX;
        f32 r0i, r0o, r1i, r1o;
        u32 c1, c2;
        s32 d, in, h, o;
        bool reg;
    };
    // The rows are in spawn order, and the waves are drawn row by row. Moving a row therefore also
    // changes which random waves the others get.
    const Part pairs[4][2] = {
        {{0x61, 0, 4, 4.5f, 5, 5.5f, 0x00FF4040, 0xFFFFC0C0, 0, 30, 210, 0, true},
         {0x61, 0, 4.5f, 5, 5.5f, 6, 0xFFFFC0C0, 0x00FF4040, 0, 30, 210, 0, true}},
        {{0x21, 15, 6, 7, 7, 8, 0x004040FF, 0xFFC0C0FF, 20, 30, 190, 0, false},
         {0x21, 15, 6.5f, 7.5f, 7.5f, 8.5f, 0x004040FF, 0xFFC0C0FF, 20, 30, 190, 0, true}},
        {{0x21, -30, 3, 4, 8, 9, 0x004040FF, 0xFFFFFFFF, 120, 5, 10, 5, true},
         {0x21, -30, 4, 5, 9, 10, 0xFFFFFFFF, 0x004040FF, 120, 5, 10, 5, true}},
        {{0x21, 50, 2, 4, 6, 10, 0x004040FF, 0xFFFFFFFF, 170, 30, 40, 0, true},
         {0x21, 50, 4, 6, 10, 16, 0xFFFFFFFF, 0x004040FF, 170, 30, 40, 0, true}},
    };
    for (const auto& pair : pairs) {
        // Drawn once for a pair, outside the inner loop, so both bands of the pair ripple alike.
        const Waves waves = RandWaves(1, 2);
        for (const Part& b : pair) {
            SpawnBand(e, {.fl = b.fl, .n = 32, .p = P, .rot = {b.rotX, 0, 0}, .r0i = b.r0i, .r0o = b.r0o,
                          .r1i = b.r1i, .r1o = b.r1o, .c1 = b.c1, .c2 = b.c2, .w0 = waves.w0, .w1 = waves.w1,
                          .f = 1.02f, .d = b.d, .in = b.in, .h = b.h, .o = b.o, .reg = b.reg});
        }
    }
}

// The bone number is in i[2] here, because i[1] holds the time. Most other recipes with a bone
// argument have it in i[1].
void R96(EnemyRecord* e)
{
    const D3DXMATRIX* b = BoneArg(e, 2);
    if (b == nullptr) {
        return;
    }
    const Vec p = At(b, F012());
    // The same hold goes to both rings and both bands, and in and o are 30 throughout, so the
    // group comes and goes together.
    const s32 hold = A.i[1];
    SpawnRing(e, {.fl = 0x20, .p = p, .r0 = 8, .r1 = 8, .c1 = 0xC0FFFFFF, .c2 = 0x00FF8020, .f = 1.05f, .in = 30,
                  .h = hold, .o = 30, .reg = true});
    SpawnRing(e, {.fl = 0, .p = p, .r0 = 1, .r1 = 1, .c1 = 0x804080FF, .c2 = 0x002080FF, .f = 1.05f, .in = 30,
                  .h = hold, .o = 30, .reg = true});
    // Shared by the two bands, which join at r0 2 and r1 2.5 with the same colour on either side.
    const Waves waves = RandWaves(6, 10);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 1.5f, .r0o = 2, .r1i = 2, .r1o = 2.5f, .c1 = 0x004080FF,
                  .c2 = 0xFFC0C0FF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .in = 30, .h = hold, .o = 30,
                  .reg = true});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 2, .r0o = 3, .r1i = 2.5f, .r1o = 3.5f, .c1 = 0xFFC0C0FF,
                  .c2 = 0x004080FF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .in = 30, .h = hold, .o = 30,
                  .reg = true});
}

// The parts hang on a point taken once from bone 0. In each ring and band d, in and h add up to
// 182: 30 and 152, then 120, 61 and 1, then 90, 30 and 62. Keep that sum when changing one of
// them.
void R97(EnemyRecord* e)
{
    const D3DXMATRIX* b0 = Bone(e, 0);
    if (b0 == nullptr) {
        return;
    }
    const Vec p = At(b0, {0, 4, -2});
    SpawnRing(e, {.fl = 1, .p = p, .r0 = 12, .r1 = 12, .c1 = 0x608080FF, .c2 = 0x00FF4020, .f = 1.05f, .in = 30,
                  .h = 152});
    SpawnRing(e, {.fl = 0x21, .p = p, .r0 = 8, .r1 = 8, .c1 = 0xFFFFFFFF, .c2 = 0x002040FF, .f = 1.05f, .in = 30,
                  .h = 152});
    SpawnRing(e, {.fl = 0x20, .p = p, .r0 = 24, .r1 = 24, .c1 = 0xFFFFFFFF, .c2 = 0x00FF8040, .f = 1.05f, .d = 120,
                  .in = 61, .h = 1});
    const Waves first = RandWaves(6, 10);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 4.5f, .r0o = 5, .r1i = 5, .r1o = 5.5f, .c1 = 0x004080FF,
                  .c2 = 0xFFC0C0FF, .w0 = first.w0, .w1 = first.w1, .f = 1.02f, .in = 30, .h = 152});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 5, .r0o = 6, .r1i = 5.5f, .r1o = 6.5f, .c1 = 0xFFC0C0FF,
                  .c2 = 0x004080FF, .w0 = first.w0, .w1 = first.w1, .f = 1.02f, .in = 30, .h = 152});
    // A second draw with the same ranges, so the outer pair of bands ripples differently from the
    // inner one.
    const Waves second = RandWaves(6, 10);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 7.5f, .r0o = 8, .r1i = 8, .r1o = 8.5f, .c1 = 0x0040FF40,
                  .c2 = 0xFFFFFFFF, .w0 = second.w0, .w1 = second.w1, .f = 1.02f, .d = 90, .in = 30, .h = 62});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = p, .r0i = 8, .r0o = 9, .r1i = 8.5f, .r1o = 10, .c1 = 0xFFFFFFFF,
                  .c2 = 0x0040FF40, .w0 = second.w0, .w1 = second.w1, .f = 1.02f, .d = 90, .in = 30, .h = 62});
    // The point p appears twice, in the swirl part and again near the end of the record; the two
    // have to stay equal. The Rand here is drawn after both pairs of waves.
    const PrgEmitterParams4 emitter{0,
                                    {0x21, 1, SceneWorkTexture, 31, 1, nullptr, p, {0, 0, 0}, 0, 0, 0, 6, 0, 0, 12,
                                     Rand(0, 360), 0, 0.8f, 0xFFFFFFFF, 0x004080FF, 0, 0, 30, 30, 1},
                                    {0, 360, 0, 360, 0, 360, 0, 360},
                                    0,
                                    120,
                                    8,
                                    1,
                                    nullptr,
                                    p,
                                    {0, 0, 0}};
    SpawnEmitter(e, emitter, false);
    SpawnArc(e, {0x41, 1, Tex(0), nullptr, p, {1, 0, 0}, 0, 180, 16, 40, 0, 0, 1, 1.2f, 0xFFFFFFFF, 0x80FFFFFF, 0, 2,
                 0.1f, 0.2f, 90, 2, 2, 2, 90, 1, 1, 1, 1, 2, 4, 1},
             false);
}

// Takes place at the world's origin, wherever the enemy is.
void R98(EnemyRecord* e)
{
    SpawnRing(e, {.fl = 0, .p = ORIGIN, .r0 = 16, .r1 = 16, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF, .f = 1.05f, .d = 4,
                  .in = 8, .h = 30, .o = 120});
    SpawnRing(e, {.fl = 0x20, .p = ORIGIN, .r0 = 6, .r1 = 6, .c1 = 0xFFFFC080, .c2 = 0x00FF8040, .f = 1.05f, .d = 12,
                  .h = 30, .o = 120});
    // One pair of waves for the two bands that follow. The third band is given none.
    const Waves waves = RandWaves(1, 2);
    SpawnBand(e, {.fl = 0x41, .n = 32, .p = ORIGIN, .r0i = 1, .r0o = 2, .r1i = 10, .r1o = 10, .c1 = 0x00FF8040,
                  .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 8});
    SpawnBand(e, {.fl = 0x41, .n = 32, .p = ORIGIN, .r0i = 2, .r0o = 3, .r1i = 10, .r1o = 10, .c1 = 0xFFFFFFFF,
                  .c2 = 0x00FF8040, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 8});
    SpawnBand(e, {.fl = 0x60, .ty = 16, .n = 20, .p = ORIGIN, .r0i = 0, .r0o = 2, .r1i = 12, .r1o = 14,
                  .c1 = 0x00FFFFFF, .c2 = 0xFFFFFFFF, .f = 1.2f, .h = 12, .o = 4, .x = 2});
    SpawnLens(e, {0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, {0, 0, 0}, 16, 16, 0, 0.24f, 0.16f, -3, 640, 6, 10,
                  0x40FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 12, 0, 4, 30, 1},
              false);
    Mesh(1, 49, 18, &ORIGIN);
}

// R101 at the world's origin, with the inner radii starting at 1 and 2 instead of 0.5 and 1. The
// timing and both colours are the same.
void R99(EnemyRecord* e)
{
    const Waves waves = RandWaves(6, 10);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = ORIGIN, .r0i = 1, .r0o = 2, .r1i = 8, .r1o = 8, .c1 = 0x00FF8040,
                  .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .in = 10, .h = 4, .o = 10});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = ORIGIN, .r0i = 2, .r0o = 3, .r1i = 8, .r1o = 9, .c1 = 0xFFFFFFFF,
                  .c2 = 0x00FF8040, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .in = 10, .h = 4, .o = 10});
}

// R94 without its sound.
void R100(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnArc(e, SparkArc(w), true);
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 10, .r1 = 10, .c1 = 0xC0FFFFFF, .c2 = 0x00FF8020, .f = 1.02f, .h = -1,
                      .reg = true});
    }
}

// Spawned around the enemy's position. The two bands join at r0 1 and r1 8 and share one pair of
// waves.
void R101(EnemyRecord* e)
{
    const Vec P = e->position;
    const Waves waves = RandWaves(6, 10);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .r0i = 0.5f, .r0o = 1, .r1i = 8, .r1o = 8, .c1 = 0x00FF8040,
                  .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .in = 10, .h = 4, .o = 10});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .r0i = 1, .r0o = 2, .r1i = 8, .r1o = 9, .c1 = 0xFFFFFFFF,
                  .c2 = 0x00FF8040, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .in = 10, .h = 4, .o = 10});
}

// The final boss's end.
void R102(EnemyRecord* e)
{
    // Copied once, so the whole sequence stays where the enemy was at this call. Only the first
    // arc needs the world frame.
    const Vec P = e->position;
    if (const D3DXMATRIX* w = World(e)) {
        SpawnArc(e, {0x41, 1, Tex(2), w, {0, 0, 0}, {1, 0, 0}, 0, 180, 80, 40, 0, 0, 1, 1.8f, 0xFFFFFFFF, 0x80FFFFFF,
                     0, 2, 0.1f, 0.2f, 30, 1, 1, 1, 150, 2, 3, 1, 1, 4, 12, 1},
                 false);
    }
    // The first act has h 180, and most later parts have d 180, so the second act begins as this
    // ring ends. Moving that moment means changing both sets of numbers.
    SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 20, .r1 = 20, .c1 = 0xFFFFFFFF, .c2 = 0x002080FF, .f = 1.02f, .h = 180,
                  .x = 2});
    SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 50, .r1 = 60, .c1 = 0xFFFFFFFF, .c2 = 0x002080FF, .f = 1.02f, .d = 180,
                  .h = 240, .o = 120});
    SpawnRing(e, {.fl = 0, .p = P, .r0 = 1, .r1 = 1, .xs = 70, .c1 = 0xFFFFFFFF, .c2 = 0x00FF8020, .f = 1.02f,
                  .d = 180, .h = 60, .o = 120});
    SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 80, .r1 = 80, .c1 = 0x00FFFF20, .c2 = 0xFF2020FF, .f = 1.05f, .d = 180,
                  .in = 210, .h = 0, .o = 90});
    struct Part {
        Vec rot;
        f32 r0i, r0o, r1i, r1o;
        u32 c1, c2;
        s32 d, in, h, o;
        u32 x;
    };
    // Two bands and the ranges for the waves they share.
    struct Pair {
        f32 waveA, waveB;
        Part first, second;
    };
    const Vec tilt(105, 20, 0);
    const Vec side(0, 0, -45);
    // The pairs run in spawn order, which is also the order of the random draws. Within a pair the
    // first band's c2 equals the second's c1, and the outer edge of the one is the inner edge of
    // the other at r0.
    const Pair pairs[5] = {
        {6, 10, {tilt, 40, 44, 44, 48, 0x004080FF, 0xFFFFFFFF, 0, 0, 180, 0, 1},
         {tilt, 44, 48, 48, 52, 0xFFFFFFFF, 0x004080FF, 0, 0, 180, 0, 1}},
        {6, 10, {tilt, 0, 4, 44, 48, 0x004080FF, 0xFFFFFFFF, 0, 0, 180, 0, 1},
         {tilt, 4, 8, 48, 92, 0xFFFFFFFF, 0x004080FF, 0, 0, 180, 0, 1}},
        {1, 2, {side, 0, 5, 110, 115, 0x00FF8040, 0xFFFFFFFF, 170, 0, 10, 0, 2},
         {side, 5, 10, 115, 120, 0xFFFFFFFF, 0x00FF8040, 170, 0, 10, 0, 2}},
        {6, 8, {side, 30, 35, 35, 40, 0x00FF8040, 0xFFFFFFFF, 180, 0, 180, 60, 1},
         {side, 35, 45, 40, 50, 0xFFFFFFFF, 0x00FF8040, 180, 0, 180, 60, 1}},
        {2, 2, {side, 10, 12, 30, 30, 0x00FF8040, 0xFFFFFFFF, 390, 60, 1, 60, 1},
         {side, 12, 14, 30, 30, 0xFFFFFFFF, 0x00FF8040, 390, 60, 1, 60, 1}},
    };
    for (const Pair& pair : pairs) {
        // One draw for each pair: both of its bands get it, the next pair gets a new one.
        const Waves waves = RandWaves(pair.waveA, pair.waveB);
        // The braces copy the two parts into a list that lives for the length of the loop, so the
        // reference stays valid.
        for (const Part& b : {pair.first, pair.second}) {
            SpawnBand(e, {.fl = 0x21, .n = 24, .p = P, .rot = b.rot, .r0i = b.r0i, .r0o = b.r0o, .r1i = b.r1i,
                          .r1o = b.r1o, .c1 = b.c1, .c2 = b.c2, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .d = b.d,
                          .in = b.in, .h = b.h, .o = b.o, .x = b.x});
        }
    }
    // This pair has fl 0x61, while the loop above writes 0x21 for its bands, so it is spelled out
    // here.
    const Waves waves = RandWaves(6, 8);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .rot = side, .r0i = 20, .r0o = 22, .r1i = 22, .r1o = 25,
                  .c1 = 0x004080FF, .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .d = 180, .h = 180,
                  .o = 60});
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = P, .rot = side, .r0i = 22, .r0o = 25, .r1i = 25, .r1o = 30,
                  .c1 = 0xFFFFFFFF, .c2 = 0x004080FF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .d = 180, .h = 180,
                  .o = 60});
    // The position is given both in the swirl part and near the end of the record, as in R97.
    const PrgEmitterParams4 emitter{0,
                                    {0x21, 1, SceneWorkTexture, 31, 1, nullptr, P, {0, 0, 0}, 0, 0, 0, 16, 24, 0.2f,
                                     12, Rand(0, 360), 0, 6, 0xFF4080FF, 0x004080FF, 0, 0, 25, 25, 1},
                                    {0, 360, 0, 360, 0, 360, 0, 360},
                                    180,
                                    180,
                                    8,
                                    1,
                                    nullptr,
                                    P,
                                    {0, 0, 0}};
    SpawnEmitter(e, emitter, false);
    Mesh(1, 117, 17, Point(P));
}

// A sound and one mesh at the enemy's position, with no condition on frame or quality.
void R103(EnemyRecord* e)
{
    Sound(8, e->position);
    Mesh(1, 115, 17, Point(e->position));
}

// One arc tied to the world frame, with its own point left at zero.
void R104(EnemyRecord* e)
{
    if (const D3DXMATRIX* w = World(e)) {
        SpawnArc(e, {0x41, 1, Tex(2), w, {0, 0, 0}, {1, 0, 0}, 0, 180, 16, 40, 0, 0, 0.4f, 0.8f, 0xFFFFFFFF,
                     0x00FFFFFF, 0, 2, 0.1f, 0.2f, 30, 1, 6, 6, 0, 2, 3, 1, 1, 26, 30, 1},
                 true);
    }
}

// The fixed middle of the sequence R105 to R108. Those recipes do not read the enemy's position,
// so the enemy may stand anywhere.
const Vec CENTRE(5, 0, 0);

// Two steps: a lens and a band at once, then a lens and a band 6 later. The lenses stand at x 3, a
// little apart from the bands at x 5.
void R105(EnemyRecord* e)
{
    SpawnLens(e, {0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, {3, 0, 0}, 16, 16, 0, 0.24f, 0.16f, -1, 640, 1, 4,
                  0xE0FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 7, 0, 1},
              true);
    SpawnBand(e, {.fl = 0x60, .ty = 16, .n = 32, .p = CENTRE, .r0i = 0, .r0o = 4, .r1i = 11, .r1o = 11,
                  .c1 = 0xFFFFFFFF, .c2 = 0xFFFFFFFF, .f = 1.02f, .h = 8, .o = 8, .reg = true});
    SpawnLens(e, {0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, {3, 0, 0}, 16, 16, 0, 0.24f, 0.16f, 3, 640, 4.5f, 5,
                  0xE0FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 6, 0, 51, 0, 1},
              true);
    SpawnBand(e, {.fl = 0x61, .ty = 16, .n = 32, .p = CENTRE, .r0i = 5, .r0o = 6, .r1i = 7, .r1o = 7,
                  .c1 = 0xFFFFFFFF, .c2 = 0xFFFFFFFF, .f = 1.02f, .d = 6, .h = 20, .o = 20, .reg = true});
}

// A ring first, then a stretched ring, two bands and a lens that start at 10, when the first
// ring's in is over.
void R106(EnemyRecord* e)
{
    SpawnRing(e, {.fl = 0, .p = CENTRE, .r0 = 10, .r1 = 10, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF, .f = 1.05f, .in = 10,
                  .h = 0, .o = 30, .reg = true});
    SpawnRing(e, {.fl = 0, .p = {2, 0, 0}, .r0 = 0.1f, .r1 = 0.1f, .xs = 120, .c1 = 0xFFFFFFFF, .c2 = 0x00FFFFFF,
                  .f = 1.05f, .d = 10, .h = 10, .o = 20, .reg = true});
    const Waves first = RandWaves(6, 8);
    SpawnBand(e, {.fl = 0x21, .n = 32, .p = CENTRE, .rot = {-60, 0, 0}, .r0i = 4, .r0o = 6, .r1i = 9, .r1o = 11,
                  .c1 = 0xFFFFFFFF, .c2 = 0x00FF20C0, .w0 = first.w0, .w1 = first.w1, .f = 1.02f, .d = 10, .in = 30,
                  .h = 30, .o = 30, .reg = true});
    // Drawn anew, so the two bands, tilted -60 and 15 degrees about x, ripple differently.
    const Waves second = RandWaves(6, 8);
    SpawnBand(e, {.fl = 0x21, .n = 32, .p = CENTRE, .rot = {15, 0, 0}, .r0i = 6, .r0o = 8, .r1i = 7, .r1o = 9,
                  .c1 = 0xFFFFFFFF, .c2 = 0x00FF20C0, .w0 = second.w0, .w1 = second.w1, .f = 1.02f, .d = 10,
                  .in = 30, .h = 30, .o = 30, .reg = true});
    SpawnLens(e, {0x5, 16, SceneWorkTexture, nullptr, {0, 0, 0}, {1.5f, 0, 0}, 16, 16, 0, 0.06f, 0.02f, -6, 1280,
                  4.5f, 9, 0x80FFFFFF, 0xFFFFFFFF, 0x00FF8080, 10, 0, 61, 0, 2},
              true);
}

// The first lens and the band start at once; the ring and the second lens follow at 5.
void R107(EnemyRecord* e)
{
    SpawnLens(e, {0x5, 16, SceneWorkTexture, nullptr, {0, 0, 0}, {2, 0, 0}, 16, 16, 0, 0.06f, 0.02f, -6, 1280, 9, 0,
                  0xFF8080FF, 0xFFFF8080, 0x00FFFFFF, 0, 0, 6, 0, 2},
              true);
    const Waves waves = RandWaves(1, 2);
    SpawnBand(e, {.fl = 0x61, .n = 24, .p = CENTRE, .r0i = 0, .r0o = 3, .r1i = 0, .r1o = 18, .c1 = 0x00FFFFFF,
                  .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.02f, .h = 10, .o = 20});
    SpawnRing(e, {.fl = 0x20, .ty = 16, .p = CENTRE, .r0 = 18, .r1 = 18, .c1 = 0x00FFFFFF, .c2 = 0xC0FFFFFF,
                  .f = 1.05f, .d = 5, .h = 30, .o = 40, .x = 2, .reg = true});
    SpawnLens(e, {0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, {3, 0, 0}, 16, 16, 0, 0.06f, 0.06f, -3, 360, 5, 8,
                  0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 5, 0, 30, 30, 2},
              true);
}

// A single band at CENTRE, whose waves are the only random part.
void R108(EnemyRecord* e)
{
    const Waves waves = RandWaves(6, 8);
    SpawnBand(e, {.fl = 0x64, .ty = 16, .n = 24, .p = CENTRE, .r0i = 3, .r0o = 5, .r1i = 10, .r1o = 10,
                  .c1 = 0xFFFFFFFF, .c2 = 0xFFFFFFFF, .w0 = waves.w0, .w1 = waves.w1, .f = 1.1f, .h = 10, .x = 2});
}

// The fighter's own frame.
const D3DXMATRIX* FighterFrame()
{
    // Null while the player has no mesh, so callers test it. The pointer leads into the mesh
    // itself and must not outlive it.
    return PlayerState.mesh != nullptr ? &PlayerState.mesh->world : nullptr;
}

// The enemy only owns the spawn call; the ring is placed at an offset in the fighter's frame. It
// stands after R108 because FighterFrame has to be declared first.
void R92(EnemyRecord* e)
{
    if (const D3DXMATRIX* plm = FighterFrame()) {
        SpawnRing(e, {.fl = 0x20, .m = plm, .p = {0.43f, 0.09f, -0.52f}, .r0 = 2, .r1 = 4, .c1 = 0xFFFFFFFF,
                      .c2 = 0xFF2020FF, .f = 1.05f, .in = 30, .h = 1});
    }
}

void R93(EnemyRecord* e)
{
    const D3DXMATRIX* plm = FighterFrame();
    if (plm == nullptr) {
        return;
    }
    const Waves waves = RandWaves(1, 2);
    // Takes the fighter's matrix together with its world position, the same pairing of matrix and
    // world point as in MuzzleBands.
    SpawnBand(e, {.fl = 0x421, .n = 24, .m = plm, .p = PlayerState.position, .r0i = 1, .r0o = 2, .r1i = 5, .r1o = 5,
                  .c1 = 0x002020FF, .c2 = 0xFFC0C0FF, .w0 = waves.w0, .w1 = waves.w1, .f = 0.95f, .h = 6, .o = 24});
    // The second band lies around the first, joining it at r0 2 and sharing its waves. Quality 0
    // keeps the first band alone.
    if (Quality() >= 1) {
        SpawnBand(e, {.fl = 0x421, .n = 24, .m = plm, .p = PlayerState.position, .r0i = 2, .r0o = 3, .r1i = 5,
                      .r1o = 5, .c1 = 0xFFC0C0FF, .c2 = 0x002020FF, .w0 = waves.w0, .w1 = waves.w1, .f = 0.95f,
                      .h = 6, .o = 24});
    }
}

// The index is the action plus 1: slot 0 is action -1 and slot 109 is action 108. The order here
// counts, not the order of the functions. A new action needs a larger size and a wider test below;
// an entry missing from the list would be a null pointer.
const Recipe Recipes[110] = {
    RmStop, R0,   R1,   R2,   R3,   R4,   R5,   R6,    R7,    R8,    R9,    R10,   R11,   R12,   R13,   R14,
    R15,    R16,  R17,  R18,  R19,  R20,  R21,  R22,   R23,   R24,   R25,   R26,   R27,   R28,   R29,   R30,
    R31,    R32,  R33,  R34,  R35,  R36,  R37,  R38,   R39,   R40,   R41,   R42,   R43,   R44,   R45,   R46,
    R47,    R48,  R49,  R50,  R51,  R52,  R53,  R54,   R55,   R56,   R57,   R58,   R59,   R60,   R61,   R62,
    R63,    R64,  R65,  R66,  R67,  R68,  R69,  R70,   R71,   R72,   R73,   R74,   R75,   R76,   R77,   R78,
    R79,    R80,  R81,  R82,  R83,  R84,  R85,  R86,   R87,   R88,   R89,   R90,   R91,   R92,   R93,   R94,
    R95,    R96,  R97,  R98,  R99,  R100, R101, R102,  R103,  R104,  R105,  R106,  R107,  R108,
};

} // namespace

// Looks the action up and runs it at once with the current script arguments, which therefore have
// to be set before this call.
void Enemy_ActionRecipe(EnemyRecord* enemy, s32 action)
{
    // Numbers outside -1 to 108 do nothing. The test guards the index, since the table has exactly
    // 110 slots.
    if (action >= -1 && action <= 108) {
        Recipes[action + 1](enemy);
    }
}
