/*
 * Turns an explosion kind into a fixed set of sounds, mesh bursts, rings, bands and emitters
 * around an enemy. Enemy_Explosion picks one helper by kind, and the helper hands the enemy's
 * position and literal parameter records to the spawn calls of the action kit. Quality decides how
 * many extras the small, medium and large kinds add, while the build-up and both boss kinds do not
 * look at it. Random angles are drawn as a helper runs, so two explosions of one kind can differ.
 * Parts that take the enemy's world matrix are left out when World gives null.
 */
#include "Main/Enemy/Main_EnemyExplosion.h"

#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_EnemyActionKit.h"
#include "Main/Main_Camera.h"

#include <bit>

using namespace enemyaction;

namespace {

// Draws x, y and z in three separate statements, so the random numbers are used up in that order.
D3DXVECTOR3 RandomDegrees()
{
    const f32 x = Rand(0, 360);
    const f32 y = Rand(0, 360);
    const f32 z = Rand(0, 360);
    return {x, y, z};
}

// Quality adds bursts in steps: one at 0, a second from 1 and a third at exactly 2. The meshes get
// a pointer to the enemy's own position, the sound gets the value.
void Small(EnemyRecord* e)
{
    const D3DXVECTOR3* p = &e->position;
    Sound(4, *p);
    MeshAng(2, 2, 2, p, RND);
    if (Quality() >= 1) {
        MeshAng(2, 28, 11, p, RND);
    }
    if (Quality() == 2) {
        MeshAng(8, 46, 6, p, RND);
    }
}

// P is a copy of the position for the ring and band, p a pointer to the enemy's field for the
// meshes. The band takes a random rotation, so its plane changes from one explosion to the next.
void Medium(EnemyRecord* e)
{
    const D3DXVECTOR3 P = e->position;
    const D3DXVECTOR3* p = &e->position;
    Sound(5, P);
    SpawnRing(e, {.fl = 0x21, .p = P, .r0 = 4, .r1 = 4, .c1 = 0xFFFFD080, .c2 = 0x00FF4020, .f = 1.05f, .h = 10,
                  .o = 20});
    SpawnBand(e, {.fl = 0x20, .n = 32, .p = P, .rot = RandomDegrees(), .r0i = 0.5f, .r0o = 2, .r1i = 7, .r1o = 7,
                  .c1 = 0x00FF8040, .c2 = 0xFFFFC080, .f = 1.02f, .h = 8, .o = 12});
    MeshAng(3, 3, 2, p, RND);
    if (Quality() >= 1) {
        MeshAng(2, 27, 11, p, RND);
    }
    if (Quality() == 2) {
        MeshAng(2, 47, 2, p, RND);
        MeshAng(8, 48, 6, p, RND);
    } else {
        // This branch covers quality 0 and 1, so quality 1 gets both this burst and the one above.
        MeshAng(2, 13, 2, p, RND);
    }
}

// The ring, the first band, three bursts and the camera shake come at any quality; the second
// band, the emitter and two more bursts need quality 1.
void Large(EnemyRecord* e)
{
    const D3DXVECTOR3 P = e->position;
    const D3DXVECTOR3* p = &e->position;
    Sound(6, P);
    SpawnBand(e, {.fl = 0x60, .ty = 8, .n = 28, .p = P, .r0i = 3, .r0o = 6, .r1i = 16, .r1o = 16, .c1 = 0x00FFFFFF,
                  .c2 = 0xFFFFFFFF, .f = 0.98f, .h = 20, .o = 20});
    if (Quality() >= 1) {
        SpawnBand(e, {.fl = 0x60, .ty = 8, .n = 28, .p = P, .r0i = 1, .r0o = 5, .r1i = 5, .r1o = 6, .c1 = 0xFFFFFFFF,
                      .c2 = 0x00FFFFFF, .f = 1.02f, .d = 30, .in = 20, .h = 40, .o = 30});
    }
    SpawnRing(e, {.fl = 0x21, .p = P, .r0 = 6, .r1 = 8, .c1 = 0xFFFFC080, .c2 = 0x00FF4020, .f = 1.05f, .h = 10,
                  .o = 40});
    if (Quality() >= 1) {
        // The wide ring is spawned only with the camera eye within 24 units of the blast, the
        // limit included. At a distance of 25 it is left out.
        if (KIV_Vec3Distance(&ChrCamera.eye, &P) <= 24.0f) {
            SpawnRing(e, {.fl = 0x20, .ty = 8, .p = P, .r0 = 20, .r1 = 20, .c1 = 0x00FFFFFF, .c2 = 0xFFFFFFFF,
                          .f = 1.05f, .h = 30, .o = 30});
        }
        // These angles are drawn before the Rand inside the emitter record. At quality 0 none of
        // the four numbers is drawn.
        const D3DXVECTOR3 angles = RandomDegrees();
        const PrgEmitterParams4 emitter{
            0,
            {0x41, 1, PrgEffectTextures[5], 31, 1, nullptr, P, {0, 0, 0}, angles.x, angles.y, angles.z, 2, 3, 2, 8,
             Rand(0, 360), 0, 1.5f, 0xFFFFD040, 0x00FF8020, 0, 0, 30, 30, 2},
            {0, 360, 0, 360, 0, 360, 0, 360},
            0,
            60,
            12,
            1,
            nullptr,
            {0, 0, 0},
            {0, 0, 0}};
        SpawnEmitter(e, emitter, false);
    }
    MeshAng(1, 4, 2, p, RND);
    MeshAng(16, 24, 4, p, RND);
    MeshAng(20, 25, 18, p, RND);
    if (Quality() >= 1) {
        MeshAng(1, 31, 11, p, RND);
        MeshAng(3, 26, 11, p, RND);
    }
    if (Quality() == 2) {
        Mesh(1, 49, 18, p);
    }
    GameCamera_Shake(&ChrCamera, 0.3f, 0.1f, 0, 4, 50);
}

// Only this kind uses time. The first band sits at a copy of the position, while the next band and
// the ring are given the world matrix.
void ReadyLarge(EnemyRecord* e, s32 time)
{
    const D3DXVECTOR3 P = e->position;
    const D3DXVECTOR3* p = &e->position;
    Sound(5, P);
    SpawnBand(e, {.fl = 0x60, .ty = 16, .n = 20, .p = P, .r0i = 0, .r0o = 2, .r1i = 12, .r1o = 14, .c1 = 0x00FFFFFF,
                  .c2 = 0xFFFFFFFF, .f = 1.2f, .h = 12, .o = 4, .x = 2});
    if (const D3DXMATRIX* w = World(e)) {
        // Both parts are timed to the same frame: with time 60 the band has d 51 and in 10, the
        // ring below in 30 and h 31, and each pair adds up to 61. The band's d turns negative
        // below a time of 9, the ring's h below 29.
        SpawnBand(e, {.fl = 0xC0, .tex = nullptr, .n = 24, .m = w, .r0i = 10, .r0o = 10, .r1i = 0, .r1o = 12,
                      .c1 = 0xFFFFE0C0, .c2 = 0x00FF8040, .f = 1.02f, .d = time - 9, .in = 10, .reg = true});
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 5, .r1 = 5, .c1 = 0xC0FFC040, .c2 = 0x00FF4020, .f = 1.05f, .in = 30,
                      .h = time - 29, .reg = true});
    }
    MeshAng(1, 3, 2, p, RND);
    MeshAng(4, 13, 2, p, RND);
    MeshAng(1, 29, 2, p, RND);
}

// The swirl emitter of the boss explosions.
void BossEmitter(EnemyRecord* e, const D3DXVECTOR3& P, f32 radius0, f32 radius1)
{
    // The tilt about x and z stays within 10 degrees while y may be any angle, so the swirl lies
    // nearly level but starts at a random heading.
    const f32 ax = Rand(-10, 10);
    const f32 ay = Rand(0, 360);
    const f32 az = Rand(-10, 10);
    const PrgEmitterParams4 emitter{
        0,
        {0xC1, 1, PrgEffectTextures[5], 16, 1, nullptr, P, {0, 0, 0}, ax, ay, az, radius0, radius1, 0, 12,
         Rand(0, 360), 0, 1.5f, 0xFFFFD040, 0x00FF8020, 0, 0, 30, 30, 2},
        {-10, 10, 0, 360, 10, 10, 0, 360},
        0,
        120,
        12,
        1,
        nullptr,
        {0, 0, 0},
        {0, 0, 0}};
    SpawnEmitter(e, emitter, false);
}

// Everything is spawned in this one call; the later stages of the blast are set by d values from
// 100 up to 270. The sound is the unplaced one, so it gets no position.
void Boss(EnemyRecord* e)
{
    const D3DXVECTOR3 P = e->position;
    const D3DXVECTOR3* p = &e->position;
    const D3DXVECTOR3 tilt(12, 0, 0);
    SoundUnplaced(7);
    SpawnBand(e, {.fl = 0x21, .n = 28, .p = P, .rot = tilt, .r0i = 3, .r0o = 6, .r1i = 18, .r1o = 20,
                  .c1 = 0x00FF40FF, .c2 = 0xFFD0E0FF, .f = 0.98f, .h = 90, .o = 40});
    SpawnBand(e, {.fl = 0x21, .n = 28, .p = P, .rot = tilt, .r0i = 3, .r0o = 6, .r1i = 8, .r1o = 11,
                  .c1 = 0xFFFFFFFF, .c2 = 0x00FF4020, .f = 1.05f, .d = 120, .in = 60, .h = 60, .o = 60});
    SpawnBand(e, {.fl = 0x60, .n = 24, .p = P, .r0i = 7, .r0o = 8, .r1i = 9, .r1o = 10, .c1 = 0x00FF4020,
                  .c2 = 0xFFFFC080, .f = 0.98f, .h = 180, .o = 60});
    SpawnBand(e, {.fl = 0x60, .n = 24, .p = P, .r0i = 8, .r0o = 9, .r1i = 10, .r1o = 11, .c1 = 0xFFFFC080,
                  .c2 = 0x00FF4020, .f = 0.98f, .h = 180, .o = 60});
    SpawnBand(e, {.fl = 0x40, .ty = 16, .n = 24, .p = P, .r0i = 4, .r0o = 6, .r1i = 7, .r1o = 8, .c1 = 0x00000000,
                  .c2 = 0x80000000, .f = 0.98f, .h = 60, .o = 60});
    SpawnBand(e, {.fl = 0x40, .ty = 16, .n = 24, .p = P, .r0i = 6, .r0o = 8, .r1i = 8, .r1o = 10, .c1 = 0x80000000,
                  .c2 = 0x00000000, .f = 0.98f, .h = 60, .o = 60});
    SpawnBand(e, {.fl = 0x60, .n = 24, .p = P, .r0i = 3, .r0o = 5, .r1i = 6, .r1o = 8, .c1 = 0x00FF4020,
                  .c2 = 0x80FFC080, .f = 1.05f, .d = 160, .in = 40, .h = 40, .o = 80});
    SpawnBand(e, {.fl = 0x60, .n = 24, .p = P, .r0i = 5, .r0o = 7, .r1i = 8, .r1o = 10, .c1 = 0x80FFC080,
                  .c2 = 0x00FF4020, .f = 1.05f, .d = 160, .in = 40, .h = 40, .o = 80});
    SpawnRing(e, {.fl = 0x21, .p = P, .r0 = 4, .r1 = 7, .c1 = 0xFFFFC080, .c2 = 0x00FF4020, .f = 1.05f, .h = 60,
                  .o = 90});
    SpawnRing(e, {.fl = 0x20, .p = P, .r0 = 4, .r1 = 6, .c1 = 0xFFFFFFFF, .c2 = 0x00FF8020, .f = 1.05f, .d = 100,
                  .in = 30, .h = 40, .o = 60});
    BossEmitter(e, P, 2, 7);
    // Three equal bands follow one another 20 apart; the larger band after the loop, at 270,
    // carries the same step on.
    const s32 delays[3] = {210, 230, 250};
    for (s32 delay : delays) {
        SpawnBand(e, {.fl = 0x21, .ty = 16, .n = 32, .p = P, .rot = tilt, .r0i = 0, .r0o = 2, .r1i = 10, .r1o = 10,
                      .c1 = 0x00FFFFFF, .c2 = 0xFFFFFFFF, .f = 0.95f, .d = delay, .h = 30, .o = 30});
    }
    SpawnBand(e, {.fl = 0x21, .ty = 16, .n = 32, .p = P, .rot = tilt, .r0i = 0, .r0o = 3, .r1i = 14, .r1o = 16,
                  .c1 = 0x00FFFFFF, .c2 = 0xFFFFFFFF, .f = 0.95f, .d = 270, .h = 40, .o = 30});
    const PrgScreenParams quad{0, 16, 16, 608, 448, 0x40FFFFFF, 0, 0, 10, 30, 1};
    PrgEffect_Spawn8(&quad);
    Mesh(1, 15, 16, p);
    Mesh(1, 16, 16, p);
    MeshAng(1, 17, 2, p, RND);
    Mesh(1, 39, 18, p);
    GameCamera_Shake(&ChrCamera, 0.3f, 0.3f, 0, 4, 30);
}

// The two rings on the world matrix and the first band are spawned with reg set. The shock bands
// further down leave it unset.
void LastBoss(EnemyRecord* e)
{
    const D3DXVECTOR3 P = e->position;
    Sound(7, P, 0.85f);
    if (const D3DXMATRIX* w = World(e)) {
        SpawnRing(e, {.fl = 1, .m = w, .r0 = 7, .r1 = 7, .c1 = 0x80FFFFFF, .c2 = 0x00FFC080, .f = 1.05f, .h = -1,
                      .reg = true});
        SpawnRing(e, {.fl = 0x20, .m = w, .r0 = 10, .r1 = 10, .c1 = 0xFFFFC040, .c2 = 0x00FF4020, .f = 1.05f,
                      .h = -1, .reg = true});
    }
    SpawnBand(e, {.fl = 0, .n = 24, .p = P, .r0i = 0, .r0o = 10, .r1i = 0, .r1o = 10, .c1 = 0xFFFFC020,
                  .c2 = 0x00FF4020, .f = 1.05f, .h = 99999, .reg = true});
    struct Tier {
        f32 height, r0i, r0o, r1;
        s32 delay;
    };
    // The tiers rise as they narrow and start later: the lowest is 2 above the enemy, reaches r1
    // 40 and has no delay, the top one is 20 above, reaches 10 and waits 30.
    const Tier tiers[4] = {{2, 12, 20, 40, 0}, {10, 9, 17, 32, 10}, {16, 6, 14, 22, 20}, {20, 2, 10, 10, 30}};
    for (const Tier& t : tiers) {
        SpawnBand(e, {.fl = 1, .n = 24, .p = {P.x, P.y + t.height, P.z}, .r0i = t.r0i, .r0o = t.r0o, .r1i = t.r1,
                      .r1o = t.r1, .c1 = 0x00FF4020, .c2 = 0xFFFFC080, .f = 0.95f, .d = t.delay, .in = 10, .h = 120,
                      .o = 30});
    }
    SpawnBand(e, {.fl = 1, .n = 32, .p = P, .r0i = 100, .r0o = 120, .r1i = 300, .r1o = 350, .c1 = 0x00FF8020,
                  .c2 = 0xFFFFFFFF, .f = 0.98f, .d = 120, .in = 4, .h = 10});
    SpawnBand(e, {.fl = 0x61, .n = 32, .p = P, .r0i = 100, .r0o = 120, .r1i = 500, .r1o = 550, .c1 = 0x00FF8020,
                  .c2 = 0xFFFFFFFF, .f = 0.98f, .d = 120, .in = 4, .h = 10, .o = 20});
    // The last values are read by no draw; they are kept as given.
    const PrgWobbleParams wobble{0,
                                 {0, 30, 30, 0},
                                 {0, std::bit_cast<u32>(0.002f), std::bit_cast<u32>(0.001f), 0, 0,
                                  std::bit_cast<u32>(120.0f), std::bit_cast<u32>(10.0f), 0, 0xFFFF8040},
                                 120,
                                 10,
                                 0,
                                 90,
                                 1};
    // bit_cast passes the bits of each float through an integer slot: 120.0f travels as
    // 0x42F00000. A plain conversion would turn 0.002f into 0.
    PrgEffect_Spawn9(&wobble);
    BossEmitter(e, P, 4, 20);
}

} // namespace

// The enemy must not be null for kinds 0 to 5, since each helper reads its position at once. time
// is passed on for kind 3 alone.
void Enemy_Explosion(EnemyRecord* enemy, s32 kind, s32 time)
{
    switch (kind) {
    case 0:
        Small(enemy);
        break;
    case 1:
        Medium(enemy);
        break;
    case 2:
        Large(enemy);
        break;
    case 3:
        ReadyLarge(enemy, time);
        break;
    case 4:
        Boss(enemy);
        break;
    case 5:
        LastBoss(enemy);
        break;
    default:
        break;
    }
}
