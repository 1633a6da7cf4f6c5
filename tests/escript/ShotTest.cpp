// Enemy shots: the pool and its slots, spawning from a type and a request,
// and the flight of projectiles and beams frame by frame.
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Drives the enemy shot code directly, with no game loop around it. The fixture puts the global
// pools, cameras, player and stage into a known state; a test then adjusts the shot type, spawns
// shots and steps them, either one at a time or with a pass over the whole pool. Shots keep a
// pointer to their type, so editing it also reaches shots already in flight. A second fixture adds
// an owner for beams to follow, and the last tests look at the effects and the score that shots
// leave behind.
constexpr s32 kNoHits[4] = {-1, -1, -1, -1};

class EnemyShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All of this is global and outlives a test, so it is put back here before each one. The
        // mesh table entry is filled after the pool reset, because a spawn without a loaded mesh
        // returns null.
        EnemyShot_ResetPool();
        for (EnemyRecord& e : EnemyPool) {
            e = EnemyRecord{};
        }
        mMesh = tagKIVMESH{};
        ShotMeshTable[0] = &mMesh;
        // Identity views: a world point (x, y) lands on the screen at
        // (320 + 320 x, 240 - 240 y); the box ahead of the camera is centred
        // on the origin.
        KIV_MtxIdentity(&KIV_ViewMtx[0]);
        KIV_MtxIdentity(&KIV_InvViewMtx[0]);
        KIV_MtxIdentity(&KIV_ProjMtx);
        ChrCamera = GameCamera{};
        ChrCamera.eye = D3DXVECTOR3(0, 0, -16);
        PlayerState = PlayerRecord{};
        // Parks the player far from shots fired near the origin, so that only tests which move the
        // player see hits, pinning or homing towards a near target.
        PlayerState.position = D3DXVECTOR3(100, 100, 100);
        StageState = StageStateRecord{};
        StageState.shadowFloor = -5.0f;
        ViewMode = 0;
        KIV_SetRandSeed(1, 99);

        mType = ShotParamRecord{};
        mType.kind = 1;
        mType.life = -1;
        // The acceleration is a factor applied each frame, so 1 keeps the speed constant; 0 would
        // stop the shot on its first update.
        mType.accel = 1.0f;
        mType.maxSpeed = 10.0f;
        mType.minSpeed = -10.0f;
        mType.scale = D3DXVECTOR3(1, 1, 1);
        // -1 marks an unused hit shape entry. 0 is a real shape, so a zeroed record alone would
        // give the shot four of them.
        std::copy(std::begin(kNoHits), std::end(kNoHits), mType.hitShapes);
        // Without this flag a shot that leaves the box ahead of the camera ends, which would cut
        // the longer flights short. The box test clears it.
        mType.flags = SHOTF_NOCLIP;
    }

    // A shot of mType at `at` flying along +z (or turned by `rotation`).
    ShotRecord* Fire(D3DXVECTOR3 at = D3DXVECTOR3(0, 0, 0), D3DXVECTOR3 rotation = D3DXVECTOR3(0, 0, 0),
                     EnemyRecord* owner = nullptr)
    {
        // The request lives only for this call, so nothing that outlasts the spawn may point into
        // it. The result is null when the pool is full, the kind is neither projectile nor beam,
        // or the mesh is missing.
        ShotRequest request{};
        request.position = at;
        request.rotation = rotation;
        return EnemyShot_Spawn(mType.kind, owner, &mType, &request);
    }

    // A killed shot stays readable: its kind is cleared at once, while its slot remains marked as
    // released until the next pool pass.
    static bool Live(const ShotRecord* shot) { return shot->kind != 0; }

    tagKIVMESH mMesh;
    ShotParamRecord mType;
};

TEST_F(EnemyShotTest, PoolSlotsAreReusedOnlyAfterAnUpdatePass)
{
    // Fills the pool completely, so that slot 5, killed below, is the only one a later spawn can
    // be given.
    for (s32 n = 0; n < ENEMY_SHOT_POOL_SIZE; ++n) {
        ASSERT_NE(Fire(), nullptr) << n;
    }
    EXPECT_EQ(Fire(), nullptr);
    EnemyShot_Kill(&EnemyShotPool[5]);
    EXPECT_EQ(EnemyShotPool[5].flags, SHOT_RELEASED);
    EXPECT_EQ(Fire(), nullptr);
    // The pool pass turns the released slot into a free one. Updating a single shot is not what
    // this test relies on for that.
    EnemyShot_UpdateAll();
    ShotRecord* again = Fire();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->index, 5);

    // A type that is neither projectile nor beam takes no slot.
    EnemyShot_ResetPool();
    // The mesh is put in place again after the reset, so that the null below can only come from
    // the kind.
    ShotMeshTable[0] = &mMesh;
    mType.kind = 0;
    EXPECT_EQ(Fire(), nullptr);
    EXPECT_EQ(EnemyShotPool[0].flags, 0u);
}

TEST_F(EnemyShotTest, SpawnTakesTheTypeAndTheRequest)
{
    mType.speed = 0.1f;
    mType.maxSpeed = 0.2f;
    mType.minSpeed = -1.0f;
    mType.drift = 0.5f;
    mType.life = 300;
    mType.scale = D3DXVECTOR3(2, 2, 2);
    mType.hitShapes[0] = 1;
    mType.hitShapes[1] = 3;
    ShotRequest request{};
    request.position = D3DXVECTOR3(1, 2, 3);
    request.offset = D3DXVECTOR3(0, 0, 1);
    // The addition raises both the speed and its upper limit: 0.1 + 0.05 = 0.15 and 0.2 + 0.05 =
    // 0.25. The lower limit stays at -1.
    request.speedAdd = 0.05f;
    request.driftAdd = 0.25f;
    EnemyRecord owner{};
    ShotRecord* shot = EnemyShot_Spawn(1, &owner, &mType, &request);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->owner, &owner);
    EXPECT_EQ(shot->param, &mType);
    EXPECT_FLOAT_EQ(shot->speed, 0.15f);
    EXPECT_FLOAT_EQ(shot->maxSpeed, 0.25f);
    EXPECT_FLOAT_EQ(shot->minSpeed, -1.0f);
    EXPECT_FLOAT_EQ(shot->drift, 0.75f);
    EXPECT_EQ(shot->life, 300);
    EXPECT_EQ(shot->offset, D3DXVECTOR3(0, 0, 1));
    // The flight frame is the unscaled placement, the mesh the scaled one.
    EXPECT_FLOAT_EQ(shot->flightMatrix._11, 1.0f);
    EXPECT_FLOAT_EQ(shot->mesh.world._11, 2.0f);
    EXPECT_FLOAT_EQ(shot->flightMatrix._42, 2.0f);
    // Two spheres bound to the mesh matrix, marked as the shot's own.
    EXPECT_EQ(shot->hitKind, 0);
    for (s32 n = 0; n < 2; ++n) {
        EXPECT_EQ(shot->hits[n].flags & (HITSHAPE_DEFINED | HITSHAPE_ENABLED), HITSHAPE_DEFINED | HITSHAPE_ENABLED);
        EXPECT_EQ(shot->hits[n].sphere.frame, &shot->mesh.world);
        EXPECT_EQ(shot->hits[n].tag, 1u);
    }
    // The second entry asked for shape 3, whose sphere sits 0.2 behind the shot's origin. The
    // third entry is still -1 from the fixture, so its slot stays empty.
    EXPECT_FLOAT_EQ(shot->hits[1].sphere.offset.z, -0.2f);
    EXPECT_EQ(shot->hits[2].flags, 0u);

    EnemyShot_Kill(shot);
    EXPECT_EQ(shot->hits[0].flags & HITSHAPE_DEFINED, 0u);

    // A mesh that is not loaded makes no shot.
    ShotMeshTable[0] = nullptr;
    EXPECT_EQ(EnemyShot_Spawn(1, &owner, &mType, &request), nullptr);
}

TEST_F(EnemyShotTest, OnScreenTestWithAndWithoutMargin)
{
    struct Case {
        f32 x, y;
        s32 plain, margin;
    };
    // The margin is 32 pixels on each side and the edges count as inside. Across, 640 + 32 = 672
    // passes and 675 fails; down, 480 + 32 = 512 lies between the passing 511 and the failing 513.
    const Case cases[] = {
        {1.0f, -1.0f, 1, 1}, // (640, 480)
        {-1.0f, 1.0f, 1, 1}, // (0, 0)
        {1.004f, 0.0f, 0, 1}, // x 641
        {-1.004f, 0.0f, 0, 1}, // x -1
        {1.1f, 0.0f, 0, 1}, // x 672
        {-1.1f, 0.0f, 0, 1}, // x -32
        {1.11f, 0.0f, 0, 0}, // x 675
        {0.0f, -1.13f, 0, 1}, // y 511
        {0.0f, -1.14f, 0, 0}, // y 513
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A record outside the pool is enough here, as only its position is filled in.
        ShotRecord shot{};
        shot.position = D3DXVECTOR3(c.x, c.y, 0);
        EXPECT_EQ(EnemyShot_IsOnScreen(&shot, false), c.plain);
        EXPECT_EQ(EnemyShot_IsOnScreen(&shot, true), c.margin);
    }
}

TEST_F(EnemyShotTest, SpeedProfileAndDrift)
{
    mType.speed = 0.1f;
    mType.accel = 1.02f;
    mType.maxSpeed = 0.2f;
    mType.drift = 0.2f;
    mType.driftDecay = 0.5f;
    ShotRecord* shot = Fire();
    f32 speed = 0.1f;
    f32 drift = 0.2f;
    D3DXVECTOR3 expected(0, 0, 0);
    s32 capped = -1;
    s32 falling = -1;
    for (s32 n = 1; n <= 60; ++n) {
        EnemyShot_Update(shot);
        // Speed and drift change before the shot moves, so the first step is already 0.102 forward
        // and 0.195 up. The sums are built in the same order as the flight to keep the rounding
        // close.
        speed = std::min(speed * 1.02f, 0.2f);
        drift -= 0.005f;
        expected += D3DXVECTOR3(0, drift, speed);
        if (capped < 0 && shot->speed == 0.2f) {
            capped = n;
        }
        if (falling < 0 && shot->drift < 0.0f) {
            falling = n;
        }
    }
    // 1.02 to the 35th is just under 2, so the speed reaches its limit of 0.2 on frame 36. The
    // drift loses 0.005 a frame, is used up after 40 frames and is first negative on frame 41.
    EXPECT_EQ(capped, 36);
    EXPECT_EQ(falling, 41);
    EXPECT_FLOAT_EQ(shot->position.z, expected.z);
    EXPECT_FLOAT_EQ(shot->position.y, expected.y);
    EXPECT_EQ(shot->age, 60);
}

TEST_F(EnemyShotTest, ShotsLeavingTheBoxAheadOfTheCameraEnd)
{
    // Clears the no-clip flag so that the box applies. It reaches 15 units from the origin, edge
    // included: 15.0 stays and 15.001 ends.
    mType.flags = 0;
    ShotRecord* inside = Fire(D3DXVECTOR3(15.0f, 0, 0));
    ShotRecord* outside = Fire(D3DXVECTOR3(0, -15.001f, 0));
    EnemyShot_UpdateAll();
    EXPECT_TRUE(Live(inside));
    EXPECT_FALSE(Live(outside));
}

TEST_F(EnemyShotTest, LifetimeEndRequestAndFadeOut)
{
    // A life of 3 survives three updates and ends on the fourth. A life of 0, used next, never
    // runs out, so only an end request stops that shot.
    mType.life = 3;
    ShotRecord* shot = Fire();
    for (s32 n = 0; n < 3; ++n) {
        EnemyShot_Update(shot);
    }
    EXPECT_TRUE(Live(shot));
    EnemyShot_Update(shot);
    EXPECT_FALSE(Live(shot));

    mType.life = 0;
    shot = Fire();
    for (s32 n = 0; n < 500; ++n) {
        EnemyShot_Update(shot);
    }
    EXPECT_TRUE(Live(shot));
    shot->flags |= SHOT_ENDREQ;
    EnemyShot_Update(shot);
    EXPECT_FALSE(Live(shot));

    // A fading type ends 50 frames after its life, without hit shapes.
    mType.life = 120;
    mType.flags |= SHOTF_FADE;
    // Gives the shot a hit shape, so that its removal at the start of the fade can be seen.
    mType.hitShapes[0] = 0;
    shot = Fire();
    s32 updates = 0;
    // On update 121 the life of 120 has run out: the shot starts fading and its life grows by 50
    // to 170. It then ends on update 171, one past the new life, as with the short life above. The
    // cap of 1000 keeps a shot that never ends from hanging the test.
    while (Live(shot) && updates < 1000) {
        EnemyShot_Update(shot);
        ++updates;
        if (updates == 121) {
            EXPECT_NE(shot->flags & SHOT_FADING, 0u);
            EXPECT_EQ(shot->life, 170);
            EXPECT_EQ(shot->hits[0].flags & HITSHAPE_DEFINED, 0u);
        }
    }
    EXPECT_EQ(updates, 171);
}

TEST_F(EnemyShotTest, FloorAndPinning)
{
    mType.flags |= SHOTF_FLOOR;
    mType.speed = 1.0f;
    // A quarter turn about x points the flight axis straight down. At speed 1 the shot goes from
    // -3.5 to -4.5, above the floor at -5, and then to -5.5, below it.
    ShotRecord* shot = Fire(D3DXVECTOR3(0, -3.5f, 0), D3DXVECTOR3(1.5707964f, 0, 0));
    EnemyShot_Update(shot);
    EXPECT_TRUE(Live(shot));
    EnemyShot_Update(shot);
    EXPECT_FALSE(Live(shot));

    mType.flags = SHOTF_NOCLIP | SHOTF_PIN;
    // With no speed of its own, the shot can only reach the player's coordinates through the pin:
    // y is checked in view mode 0 and z in view mode 1.
    mType.speed = 0.0f;
    PlayerState.position = D3DXVECTOR3(1, 2, 3);
    shot = Fire();
    EnemyShot_Update(shot);
    EXPECT_FLOAT_EQ(shot->position.y, 2.0f);
    ViewMode = 1;
    EnemyShot_Update(shot);
    EXPECT_FLOAT_EQ(shot->position.z, 3.0f);
}

TEST_F(EnemyShotTest, HomingWindowsAndTurnRate)
{
    mType.flags = SHOTF_NOCLIP | SHOTF_HOMING;
    mType.turnRate = 1.0f;
    // Fires a fresh shot, sets its age by hand to land inside or outside a window, and returns the
    // flight axis after one update. The kill and the pool pass give the slot back, so the calls do
    // not use up the pool.
    auto forwardAfterOneUpdate = [&](s32 windows0, s32 windows1, s32 windows2, s32 windows3, D3DXVECTOR3 player,
                                     s32 age) {
        mType.homingWindows[0] = windows0;
        mType.homingWindows[1] = windows1;
        mType.homingWindows[2] = windows2;
        mType.homingWindows[3] = windows3;
        PlayerState.position = player;
        ShotRecord* shot = Fire();
        shot->age = age;
        EnemyShot_Update(shot);
        D3DXVECTOR3 forward(shot->flightMatrix._31, shot->flightMatrix._32, shot->flightMatrix._33);
        EnemyShot_Kill(shot);
        EnemyShot_UpdateAll();
        return forward;
    };
    const D3DXVECTOR3 ahead(0, 0, 1);
    // Window 1 turns only within 45 degrees of the flight axis.
    const D3DXVECTOR3 at44(std::sin(44.0f * 0.01745329f), 0, std::cos(44.0f * 0.01745329f));
    const D3DXVECTOR3 at46(std::sin(46.0f * 0.01745329f), 0, std::cos(46.0f * 0.01745329f));
    D3DXVECTOR3 f = forwardAfterOneUpdate(0, 10, 0, 0, at44 * 5.0f, 0);
    EXPECT_NEAR(f.x, at44.x, 1e-4f);
    f = forwardAfterOneUpdate(0, 10, 0, 0, at46 * 5.0f, 0);
    EXPECT_EQ(f, ahead);
    // Window 2 turns at any angle, and only inside its ages.
    const D3DXVECTOR3 behind(0, 0, -5);
    // A window includes its first age and excludes its last: 30 to 31 turns the shot at age 30 but
    // not at 31. Equal ends, as in the 0, 0 pairs, make an empty window.
    f = forwardAfterOneUpdate(0, 0, 30, 31, D3DXVECTOR3(5, 0, 0), 30);
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    f = forwardAfterOneUpdate(0, 0, 30, 31, D3DXVECTOR3(5, 0, 0), 31);
    EXPECT_EQ(f, ahead);

    // Close to the player the turn is complete whatever the rate.
    mType.flags |= SHOTF_CLOSETURN;
    // At half rate one update cannot finish the sideways turn, so the two results differ only by
    // the close-turn flag.
    mType.turnRate = 0.5f;
    f = forwardAfterOneUpdate(0, 0, 0, 10, D3DXVECTOR3(0.1f, 0, 0), 0);
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    mType.flags &= ~SHOTF_CLOSETURN;
    f = forwardAfterOneUpdate(0, 0, 0, 10, D3DXVECTOR3(0.1f, 0, 0), 0);
    EXPECT_LT(f.x, 0.9f);
}

TEST_F(EnemyShotTest, WanderingDrawsEveryTwentyFrames)
{
    mType.flags = SHOTF_NOCLIP | SHOTF_HOMING | SHOTF_WANDER;
    // Neither homing window is open during the 21 updates of this test, which cover ages 0 to 20,
    // so any change of heading comes from wandering.
    mType.homingWindows[0] = 60;
    mType.homingWindows[1] = 9999;
    mType.homingWindows[2] = 30;
    mType.homingWindows[3] = 60;
    ShotRecord* shot = Fire();
    const u32 start = KIV_RandSeed[1];
    EnemyShot_Update(shot);
    u32 expected = start;
    // Steps the generator by hand three times, wrapping at 32 bits, because one new heading takes
    // three draws from stream 1.
    for (s32 n = 0; n < 3; ++n) {
        expected = expected * 214013u + 2531011u;
    }
    EXPECT_EQ(KIV_RandSeed[1], expected);
    // The new heading lies in the forward cone.
    EXPECT_GT(shot->flightMatrix._33, 0.0f);
    // These 19 updates complete the first twenty without another draw; the 21st update draws
    // again.
    for (s32 n = 1; n < 20; ++n) {
        EnemyShot_Update(shot);
    }
    EXPECT_EQ(KIV_RandSeed[1], expected);
    EnemyShot_Update(shot);
    EXPECT_NE(KIV_RandSeed[1], expected);
}

TEST_F(EnemyShotTest, ShotsThatHitThePlayerEndUnlessTheyPierce)
{
    D3DXMATRIX playerFrame;
    KIV_MtxIdentity(&playerFrame);
    HitShape_SetSphere(&PlayerState.hitShape, &playerFrame, nullptr, 0.25f);
    mType.hitShapes[0] = 0;
    ShotRecord* shot = Fire(D3DXVECTOR3(0.2f, 0, 0));
    ShotRecord* far = Fire(D3DXVECTOR3(1.0f, 0, 0));
    // A separate copy is needed because shots point at their type: setting the flag on the shared
    // one would make the other two shots pierce as well.
    ShotParamRecord pierce = mType;
    pierce.flags |= SHOTF_PIERCE;
    ShotRequest request{};
    request.position = D3DXVECTOR3(-0.2f, 0, 0);
    ShotRecord* piercing = EnemyShot_Spawn(1, nullptr, &pierce, &request);
    // Two shields tell one counted hit from two: one leaves 1, two would leave 0. Both shots
    // overlap the player in the same pool pass.
    PlayerState.shields = 2;
    EnemyShot_UpdateAll();
    EXPECT_FALSE(Live(shot));
    EXPECT_TRUE(Live(far));
    EXPECT_TRUE(Live(piercing));
    // The first hit counts; the second finds the fighter invincible.
    EXPECT_EQ(PlayerState.shields, 1);
}

// Prepares a beam type and the owner whose matrix the beam follows. The base setup has to run
// first, since it wipes both the enemy pool and the type. The owner's matrix pointer leads to its
// own mesh matrix, so a test moves or turns the beam's origin by editing that mesh.
class EnemyBeamTest : public EnemyShotTest {
protected:
    void SetUp() override
    {
        EnemyShotTest::SetUp();
        mType.kind = 2;
        mType.speed = 10.0f;
        mType.flags = SHOTF_NOCLIP | SHOTF_PIERCE | SHOTF_AXIS_Z;
        mType.hitShapes[0] = 12;
        mOwner = &EnemyPool[3];
        mOwner->type = 1;
        KIV_MtxIdentity(&mOwner->mesh.world);
        mOwner->worldMatrix = &mOwner->mesh.world;
    }
    EnemyRecord* mOwner = nullptr;
};

TEST_F(EnemyBeamTest, BeamsGrowFromTheirOwnerUpToForty)
{
    mOwner->mesh.world._41 = 2.0f; // the owner stands at x = 2
    ShotRequest request{};
    request.offset = D3DXVECTOR3(0, 1, 0);
    ShotRecord* beam = EnemyShot_Spawn(2, mOwner, &mType, &request);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->hitKind, 1);
    for (s32 n = 1; n <= 5; ++n) {
        EnemyShot_Update(beam);
        // The beam grows by its speed: 10, 20, 30, 40, then stays at 40. Its position is the far
        // tip, the owner's place plus the offset plus the length along z, while the flight matrix
        // stays at the base.
        const f32 length = std::min(10.0f * static_cast<f32>(n), 40.0f);
        EXPECT_FLOAT_EQ(beam->length, length);
        EXPECT_EQ(beam->position, D3DXVECTOR3(2, 1, length));
    }
    EXPECT_FLOAT_EQ(beam->flightMatrix._42, 1.0f);

    // Turned by its yaw offset about the followed frame's own y axis.
    request.yawOffset = 90.0f;
    ShotRecord* turned = EnemyShot_Spawn(2, mOwner, &mType, &request);
    EnemyShot_Update(turned);
    // The offset is in degrees: 90 swings the tip from z onto the x axis, 10 units from the owner.
    // Either side is accepted.
    EXPECT_NEAR(std::fabs(turned->position.x - 2.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(turned->position.z, 0.0f, 1e-4f);

    // A beam whose owner is gone ends before it moves again.
    mOwner->flags |= ENEMY_DEAD;
    EnemyShot_Update(beam);
    EXPECT_FALSE(Live(beam));
}

TEST_F(EnemyBeamTest, BeamsOfShadowedOwnersStopAtTheFloor)
{
    // The owner's z axis points down.
    mOwner->mesh.world._22 = 0.0f;
    // Together these four entries form a pure quarter turn about x, so the beam keeps its true
    // length while its z axis becomes (0, -1, 0).
    mOwner->mesh.world._23 = 1.0f;
    mOwner->mesh.world._32 = -1.0f;
    mOwner->mesh.world._33 = 0.0f;
    ShotRequest request{};
    ShotRecord* passing = EnemyShot_Spawn(2, mOwner, &mType, &request);
    EnemyShot_Update(passing);
    EnemyShot_Update(passing);
    EXPECT_FLOAT_EQ(passing->position.y, -20.0f);

    // A shadow frame on the owner is what makes the floor at -5 stop the beam; the one fired
    // before it reached -20. The cut is only checked within a band around the floor, and the
    // length must shrink along with the tip.
    mOwner->shadows[0].frame = mOwner->worldMatrix;
    ShotRecord* cut = EnemyShot_Spawn(2, mOwner, &mType, &request);
    EnemyShot_Update(cut);
    EnemyShot_Update(cut);
    EXPECT_GT(cut->position.y, -5.4f);
    EXPECT_LT(cut->position.y, -4.8f);
    EXPECT_NEAR(cut->length, -cut->position.y, 1e-4f);
}

} // namespace

#include "Effect/Effect3D.h"
#include "SaveData.h"

namespace {

s32 Live3DEffects(u16 id)
{
    s32 count = 0;
    for (s32 n = 0; n < Effect3DPoolSize; ++n) {
        count += Effect3DPool[n].id == id ? 1 : 0;
    }
    return count;
}

TEST_F(EnemyShotTest, MuzzleFlashAndSparksInFlight)
{
    GameConfig.quality = 2;
    Effect3D_Initialize();
    tagKIVMESH effectMesh{};
    // Every effect mesh slot points at a local variable, so the effects are cleared and the slots
    // emptied before the test returns.
    for (tagKIVMESH*& slot : Effect3DMeshes) {
        slot = &effectMesh;
    }
    mType.effectBits = 0x1 | 0x400;
    ShotRecord* shot = Fire(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(Live3DEffects(54), 1);
    EXPECT_EQ(Live3DEffects(55), 1);
    EnemyShot_Update(shot);
    EnemyShot_Update(shot);
    // Two updates leave four of these effects, two for each frame of flight.
    EXPECT_EQ(Live3DEffects(104), 4);
    // The flash keeps a point of its own, not the caller's copy.
    for (s32 n = 0; n < Effect3DPoolSize; ++n) {
        if (Effect3DPool[n].id == 54 && Effect3DPool[n].follow) {
            EXPECT_EQ(*Effect3DPool[n].follow, D3DXVECTOR3(1, 2, 3));
        }
    }
    Effect3D_Initialize();
    for (tagKIVMESH*& slot : Effect3DMeshes) {
        slot = nullptr;
    }
}

} // namespace

#include "Player/PlayerShot.h"

namespace {

TEST_F(EnemyShotTest, PlayerShotsDestroyWhatTheirKindAllows)
{
    PlayerShotRecord normal{};
    normal.flags = PSHOT_GATLING;
    PlayerShotRecord charge{};
    charge.flags = PSHOT_CHARGE;
    // Scored as a destroyed shot (a kill), with the weapon of the player
    // shot while the lock-on cursor is off.
    struct Case {
        s32 kind;
        u32 typeFlags;
        const PlayerShotRecord* by;
        bool destroyed;
        u32 points;
        u32 gatlingHits;
        bool lockOnCursor;
    };
    // A destructible projectile is worth 10, even with no player shot given; the gatling hit is
    // counted only while the cursor is off. One that is not destructible falls only to a charge
    // shot, for 100. A beam survives even that.
    const Case cases[] = {
        {1, SHOTF_DESTRUCTIBLE, &normal, true, 10, 1, false},
        {1, SHOTF_DESTRUCTIBLE, &normal, true, 10, 0, true},
        {1, SHOTF_DESTRUCTIBLE | SHOTF_BURST, nullptr, true, 10, 0, false},
        {1, 0, &normal, false, 0, 0, false},
        {1, 0, &charge, true, 100, 0, false},
        {2, SHOTF_DESTRUCTIBLE, &charge, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.typeFlags << " " << c.lockOnCursor);
        // Each case starts from a fresh fixture. The lock-on flag and the type must be set after
        // this call, as it wipes both; the score is not part of it and is cleared separately.
        SetUp();
        RunScore = ScoreRecord{};
        PlayerState.lockOn.flags = c.lockOnCursor ? LOCKON_FLAG_ACTIVE : 0;
        mType.kind = c.kind;
        mType.flags = SHOTF_NOCLIP | c.typeFlags;
        ShotRecord* shot = Fire(D3DXVECTOR3(1, 2, 3));
        ASSERT_NE(shot, nullptr);
        EnemyShot_DestroyByPlayer(shot, c.by);
        EXPECT_EQ(!Live(shot), c.destroyed);
        EXPECT_EQ(shot->position, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(RunScore.score, c.points);
        EXPECT_EQ(RunScore.destroyed, c.destroyed ? 1u : 0u);
        EXPECT_EQ(RunScore.gatlingHits, c.gatlingHits);
    }
    PlayerState.lockOn.flags = 0;
}

} // namespace
