// The player shot pool: creation, the motion of every type, the homing
// paths, the view test and how each type ends.
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every record free (the shot meshes stay unloaded).
void ClearPool()
{
    // A type of 0 marks a free record, so zeroing the pool frees all of it. It also drops the hit
    // shapes and any matrix pointers of earlier cases.
    std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));
}

constexpr f32 kPi = 3.14159265f;

void ExpectVec(const D3DXVECTOR3& actual, f32 x, f32 y, f32 z, f32 tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// The translation of the shot's mesh matrix.
D3DXVECTOR3 Row3(const PlayerShotRecord* shot)
{
    // Direct3D matrices act on row vectors, so the translation stands in the fourth row.
    return D3DXVECTOR3(shot->mesh.world._41, shot->mesh.world._42, shot->mesh.world._43);
}

// Starts each test with empty shot, enemy and enemy shot pools and a zeroed player. The state is
// global, so a test with several cases has to call ClearPool between them to get a fresh record 0.
class PlayerShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KIV_InitSinTable();
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        std::memset(static_cast<void*>(EnemyPool), 0, sizeof(EnemyPool));
        std::memset(static_cast<void*>(EnemyShotPool), 0, sizeof(EnemyShotPool));
        ClearPool();
        // A view mode without a view test unless a test picks one.
        ViewMode = 3;
        LookFrom(D3DXVECTOR3(0.0f, 0.0f, -30.0f));
    }

    // Camera 0 and the character camera at `eye`, looking along +z.
    static void LookFrom(const D3DXVECTOR3& eye)
    {
        const D3DXVECTOR3 at(eye.x, eye.y, eye.z + 1.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &at, &up);
        // The inverse is kept in step with the view matrix by hand here, as the matrices are
        // written directly.
        D3DXMatrixInverse(&KIV_InvViewMtx[0], nullptr, &KIV_ViewMtx[0]);
        D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, kPi / 4.0f, 4.0f / 3.0f, 1.0f, 150.0f);
        ChrCamera.eye = eye;
    }

    // Block for the types that do not home, with a zero yaw unless the caller sets one. The radius
    // of 2 shows up again as the size of a blast sphere and as the height of a trail shot's wave.
    static PlayerShotParams Straight(u32 flags, const D3DXVECTOR3& position, f32 speed, f32 phaseStep = 0.0f)
    {
        PlayerShotParams p{};
        p.flags = flags;
        p.meshSlot = 1;
        p.position = position;
        p.speed = speed;
        p.damage = 3;
        p.phaseStep = phaseStep;
        p.radius = 2.0f;
        return p;
    }

    static void Update(PlayerShotRecord* shot, int times)
    {
        // Stops as soon as the record is free, so a shot that ends early is not updated as a free
        // record. Tests that care check the type afterwards.
        for (int i = 0; i < times && shot->type != 0; ++i) {
            PlayerShot_Update(shot);
        }
    }

    // Updates until the shot is free; the number of updates it took.
    static int UpdatesUntilFree(PlayerShotRecord* shot, int limit = 400)
    {
        // Counts from 1, so the update that frees the shot is included. -1 means that it outlived
        // the limit, which keeps a shot that never ends from hanging the test.
        for (int i = 1; i <= limit; ++i) {
            PlayerShot_Update(shot);
            if (shot->type == 0) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(PlayerShotTest, FullPoolRefusesAndTheLowestFreeRecordIsReused)
{
    const PlayerShotParams p = Straight(0x1, D3DXVECTOR3(0, 0, 0), 0.4f);
    for (u32 i = 0; i < PLAYER_SHOT_POOL_SIZE; ++i) {
        ASSERT_EQ(PlayerShot_Create(1, &p), &PlayerShotPool[i]);
    }
    EXPECT_EQ(PlayerShot_Create(1, &p), nullptr);
    // Ended in the order 40, 5, so that getting 5 back first shows a search from the start of the
    // pool and not a list of the last freed records.
    PlayerShot_End(&PlayerShotPool[40]);
    PlayerShot_End(&PlayerShotPool[5]);
    EXPECT_EQ(PlayerShot_Create(2, &p), &PlayerShotPool[5]);
    EXPECT_EQ(PlayerShot_Create(2, &p), &PlayerShotPool[40]);
    EXPECT_EQ(PlayerShot_Create(2, &p), nullptr);
}

TEST_F(PlayerShotTest, UnknownTypesCreateNothing)
{
    const PlayerShotParams p = Straight(0, D3DXVECTOR3(0, 0, 0), 0.4f);
    EXPECT_EQ(PlayerShot_Create(0, &p), nullptr);
    // The types run from 1 to 16, so 0 and 17 are the nearest values outside. A refused creation
    // must also leave the record free.
    EXPECT_EQ(PlayerShot_Create(17, &p), nullptr);
    EXPECT_EQ(PlayerShotPool[0].type, 0);
}

TEST_F(PlayerShotTest, CreationFlagsFollowTypeBlockAndWeaponMode)
{
    struct Case {
        s32 type;
        u32 blockFlags;
        u8 weaponMode;
        u32 expected;
    };
    // For types 1 and 2, weapon mode 0 adds 0x2, mode 1 adds 0x4 and mode 2 adds nothing. Type 2
    // with block 0x2 in mode 1 gives 0x20 of its own + 0x2 + 0x4 = 0x26. Type 3 drops the 0x6 of
    // its block and ends up with 0x20 in mode 2.
    const Case cases[] = {
        {1, 0x1, 0, 0x3},        {1, 0x1, 1, 0x5},         {1, 0x1, 2, 0x1},          {2, 0x2, 1, 0x26},
        {2, 0x1, 2, 0x21},       {3, 0x6, 2, 0x20},        {3, 0x0, 1, 0x24},         {5, 0x0, 1, 0x120022},
        {6, 0x200000, 0, 0x2E0024}, {8, 0x0, 0, 0xA0028},  {9, 0x3, 2, 0x400022},     {10, 0x4, 0, 0x400026},
        {12, 0x4, 1, 0x22},      {13, 0x2, 0, 0xA0022},    {15, 0x240004, 0, 0x2E0024},
    };
    for (const Case& c : cases) {
        ClearPool();
        PlayerState.weaponMode = c.weaponMode;
        const PlayerShotParams p = Straight(c.blockFlags, D3DXVECTOR3(1, 2, 3), 0.5f);
        PlayerShotRecord* shot = PlayerShot_Create(c.type, &p);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->flags, c.expected) << "type " << c.type;
        EXPECT_EQ(shot->sphere.tag, 1u);
        // The mesh matrix is placed by the creation itself, before any update, so a shot drawn at
        // once is in the right place.
        ExpectVec(Row3(shot), 1, 2, 3);
    }
}

TEST_F(PlayerShotTest, HomingCreationTakesTheTargetKindAndPathFlags)
{
    EnemyPool[0].type = 1;
    struct Case {
        u32 blockFlags;
        u32 expected;
    };
    // Each expected value is the block's flags with 0x90 added: 0x4008 becomes 0x4098, and the
    // path bits such as 0x1000 or 0x400 pass through unchanged.
    const Case cases[] = {{0x4008, 0x4098}, {0x8008, 0x8098}, {0x5008, 0x5098}, {0x6C08, 0x6C98}, {0x204C08, 0x204C98}};
    for (const Case& c : cases) {
        ClearPool();
        PlayerShotHomingParams p{};
        p.flags = c.blockFlags;
        p.target = &EnemyPool[0];
        p.targetPoint = &EnemyPool[0].position;
        p.p0 = D3DXVECTOR3(1, 1, 1);
        p.speed = 0.1f;
        p.homingTrailLength = 48;
        PlayerShotRecord* shot = PlayerShot_Create(4, &p);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->flags, c.expected);
        // No hits during the first three segments.
        EXPECT_TRUE(shot->sphere.flags & HITSHAPE_DEFINED);
        EXPECT_FALSE(shot->sphere.flags & HITSHAPE_ENABLED);
        // The oldest of the 48 trail points already holds the start point. Left at zero, the trail
        // would stretch back to the world's origin at first.
        ExpectVec(shot->trail[47], 1, 1, 1);
        EXPECT_EQ(shot->alpha, 1.0f);
    }
}

TEST_F(PlayerShotTest, StraightTypesFlyAlongTheirForwardAxis)
{
    struct Case {
        s32 type;
        f32 yaw;
        int updates;
        D3DXVECTOR3 expected;
    };
    // The expected place is speed x updates along the turned +z axis. Type 3 makes 4 x 0.5 = 2
    // units, and its yaw of 90 degrees turns them onto +x.
    const Case cases[] = {
        {1, 0.0f, 5, D3DXVECTOR3(0, 0, 2.5f)},       {2, 0.0f, 3, D3DXVECTOR3(0, 0, 1.5f)},
        {3, kPi / 2, 4, D3DXVECTOR3(2.0f, 0, 0)},    {5, 0.0f, 2, D3DXVECTOR3(0, 0, 1.0f)},
        {12, -kPi / 2, 2, D3DXVECTOR3(-1.0f, 0, 0)}, {14, 0.0f, 10, D3DXVECTOR3(0, 0, 5.0f)},
    };
    for (const Case& c : cases) {
        ClearPool();
        // The phase step stays 0, so the sine of the wave is 0 and the trail types follow the
        // plain line as well.
        PlayerShotParams p = Straight(0, D3DXVECTOR3(0, 0, 0), 0.5f);
        p.angles = D3DXVECTOR3(0, c.yaw, 0);
        PlayerShotRecord* shot = PlayerShot_Create(c.type, &p);
        ASSERT_NE(shot, nullptr);
        Update(shot, c.updates);
        ASSERT_NE(shot->type, 0) << "type " << c.type;
        ExpectVec(shot->position, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_EQ(shot->frame, c.updates);
        if (c.type != 1) {
            // The newest trail point is the position without a wave.
            ExpectVec(shot->trail[0], c.expected.x, c.expected.y, c.expected.z);
        }
        ExpectVec(Row3(shot), c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(PlayerShotTest, TrailShotsWaveAboutTheirPathAndKeepTheirRecentPoints)
{
    // Phase 90 degrees first: the wave puts the newest point 2 ahead.
    const PlayerShotParams p = Straight(0x2, D3DXVECTOR3(0, 0, 0), 1.0f, 90.0f);
    PlayerShotRecord* shot = PlayerShot_Create(2, &p);
    Update(shot, 1);
    // The position keeps to the straight path; the wave goes into the trail and the mesh. The path
    // gives z = 1, and the wave adds 2 x sin 90 = 2 for the trail point at 3.
    ExpectVec(shot->position, 0, 0, 1);
    ExpectVec(shot->trail[0], 0, 0, 3);
    ExpectVec(shot->trail[1], 0, 0, 0);
    Update(shot, 1);
    // sin 180 = 0, then sin 270 = -1.
    ExpectVec(shot->trail[0], 0, 0, 2);
    Update(shot, 1);
    ExpectVec(shot->trail[0], 0, 0, 1);
    ExpectVec(shot->trail[1], 0, 0, 2);
    // The points move back by one place per update, so after three updates the list reads newest
    // to oldest: 1, 2, 3 and then the start at 0.
    ExpectVec(shot->trail[2], 0, 0, 3);
    ExpectVec(shot->trail[3], 0, 0, 0);
    // The mesh stands at the waved place.
    ExpectVec(Row3(shot), 0, 0, 1);
}

TEST_F(PlayerShotTest, BlastSpheresStayPutAndLiveOneUpdate)
{
    // The speed of 3 in the block is there to be ignored: the sphere is still at (4, 5, 6) after
    // its update. The first update keeps the record, so hits can be tested in that frame, and the
    // second frees it together with its hit shape.
    for (s32 type : {6, 8, 13, 15}) {
        ClearPool();
        const PlayerShotParams p = Straight(0x4, D3DXVECTOR3(4, 5, 6), 3.0f);
        PlayerShotRecord* shot = PlayerShot_Create(type, &p);
        ASSERT_NE(shot, nullptr);
        PlayerShot_Update(shot);
        EXPECT_EQ(shot->type, type);
        ExpectVec(shot->position, 4, 5, 6);
        PlayerShot_Update(shot);
        EXPECT_EQ(shot->type, 0) << "type " << type;
        EXPECT_FALSE(shot->sphere.flags & HITSHAPE_DEFINED);
    }
    const PlayerShotParams p = Straight(0x4, D3DXVECTOR3(0, 0, 0), 0.0f);
    EXPECT_EQ(PlayerShot_Create(13, &p)->sphere.sphere.radius, 2.0f);
}

TEST_F(PlayerShotTest, BeamsGrowToFortyAndEndThirtyUpdatesAfterTheEndingFlag)
{
    for (s32 type : {9, 10}) {
        ClearPool();
        const PlayerShotParams p = Straight(0x2, D3DXVECTOR3(0, 0, 0), 0.8f);
        PlayerShotRecord* shot = PlayerShot_Create(type, &p);
        ASSERT_NE(shot, nullptr);
        // The radius is the beams' own and not the 2.0 of the block.
        EXPECT_EQ(shot->capsule.capsule.radius, 0.3f);
        // As a BIT does: the beam starts at the BIT's own frame.
        D3DXMATRIX bit;
        KIV_MtxIdentity(&bit);
        // The shot keeps the pointers and reads the matrix in later updates, so the matrix has to
        // live as long as the beam is updated.
        shot->capsule.capsule.frameA = &bit;
        shot->capsule.capsule.frameB = &bit;
        Update(shot, 5);
        // The tip starts 0.3 ahead and gains the speed per update: 0.3 + 5 x 0.8 = 4.3.
        EXPECT_NEAR(shot->capsule.capsule.offsetB.z, 4.3f, 1e-4f);
        // The position is the tip.
        ExpectVec(shot->position, 0, 0, 4.3f);
        // Sixty more steps would reach 4.3 + 48 = 52.3, well past the limit, so the exact
        // comparison proves that the length is clamped.
        Update(shot, 60);
        EXPECT_EQ(shot->capsule.capsule.offsetB.z, PLAYER_SHOT_BEAM_MAX_LENGTH);

        shot->flags |= PSHOT_ENDING;
        // The ending beam can still hit for nine updates and loses its capsule on the tenth. The
        // record stays in use until 9 + 1 + 19 + 1 = 30 updates have passed.
        Update(shot, 9);
        EXPECT_TRUE(shot->capsule.flags & HITSHAPE_DEFINED);
        Update(shot, 1);
        EXPECT_FALSE(shot->capsule.flags & HITSHAPE_DEFINED);
        Update(shot, 19);
        EXPECT_EQ(shot->type, type);
        Update(shot, 1);
        EXPECT_EQ(shot->type, 0);
    }
}

TEST_F(PlayerShotTest, BeamsFollowTheMatrixTheirOwnerPointsThemAt)
{
    const PlayerShotParams p = Straight(0x4, D3DXVECTOR3(0, 0, 0), 1.0f);
    PlayerShotRecord* shot = PlayerShot_Create(10, &p);
    D3DXMATRIX bit;
    // A frame at x = 10 with a yaw of 90 degrees, so its +z axis points along world +x. Two
    // updates at speed 1 put the tip at 10 + 0.3 + 2 = 12.3.
    KIV_MtxRotationZXY(&bit, 10.0f, 0.0f, 0.0f, 0.0f, kPi / 2, 0.0f);
    shot->capsule.capsule.frameA = &bit;
    shot->capsule.capsule.frameB = &bit;
    Update(shot, 2);
    ExpectVec(shot->position, 12.3f, 0, 0);
}

TEST_F(PlayerShotTest, EndingTrailShotsShrinkAway)
{
    const PlayerShotParams p = Straight(0x2, D3DXVECTOR3(0, 0, 0), 1.0f);
    PlayerShotRecord* shot = PlayerShot_Create(2, &p);
    shot->flags |= PSHOT_ENDING;
    // The first ending update takes the width from 0.5 to 0.4. With the rounding described below,
    // five more are needed where exact arithmetic would need four.
    Update(shot, 1);
    EXPECT_NEAR(shot->width, 0.4f, 1e-6f);
    // 0.5 less five steps of 0.1 stays a hair above 0 in single precision.
    EXPECT_EQ(UpdatesUntilFree(shot), 5);
}

TEST_F(PlayerShotTest, LeavingTheViewEndsOrDrainsByType)
{
    ViewMode = 1;
    // From (0, 0, -30) the side view's band ends at z = 1: the third
    // update (z = 1.2) leaves it.
    struct Case {
        s32 type;
        int updatesToFree;
    };
    // Type 1 is freed in the very update that leaves the view. The types that draw a trail stay in
    // the pool for 4 or 6 updates more while it drains.
    const Case cases[] = {{1, 3}, {2, 3 + 4}, {3, 3 + 6}, {12, 3 + 6}, {5, 3 + 4}};
    for (const Case& c : cases) {
        ClearPool();
        const PlayerShotParams p = Straight(0x1, D3DXVECTOR3(0, 0, 0), 0.4f);
        PlayerShotRecord* shot = PlayerShot_Create(c.type, &p);
        EXPECT_EQ(UpdatesUntilFree(shot), c.updatesToFree) << "type " << c.type;
    }
}

TEST_F(PlayerShotTest, ViewTestByViewMode)
{
    // Reference point: 16 ahead of the eye at (0, 0, -30), that is z = -14.
    struct Case {
        u32 viewMode;
        D3DXVECTOR3 position;
        bool inside;
    };
    // Modes 1 and 2 limit the distance in z from the reference point: in mode 1, z = -28 is 14
    // away and kept, while z = 2 is 16 away and ended. Mode 0 leaves z free, so 60 is fine, but it
    // limits x and y: 14.5 up is kept and 15.5 is not. In mode 7 even z = -100 is kept.
    const Case cases[] = {
        {0, D3DXVECTOR3(0, 0, 0), true},      {0, D3DXVECTOR3(0, 14.5f, 60), true},
        {0, D3DXVECTOR3(0, 15.5f, 60), false}, {0, D3DXVECTOR3(20, 0, 0), false},
        {1, D3DXVECTOR3(0, 0, -28), true},    {1, D3DXVECTOR3(0, 0, 2), false},
        {2, D3DXVECTOR3(0, 0, 1), true},      {2, D3DXVECTOR3(0, 0, 3), false},
        {7, D3DXVECTOR3(0, 0, -100), true},
    };
    for (const Case& c : cases) {
        ClearPool();
        ViewMode = c.viewMode;
        // With speed 0 the update tests exactly the position of the case.
        const PlayerShotParams p = Straight(0x1, c.position, 0.0f);
        PlayerShotRecord* shot = PlayerShot_Create(1, &p);
        PlayerShot_Update(shot);
        EXPECT_EQ(shot->type != 0, c.inside) << "view " << c.viewMode << " at " << c.position.x << ", "
                                             << c.position.y << ", " << c.position.z;
    }
}

TEST_F(PlayerShotTest, ShotsCreatedDuringTheUpdateAreUpdatedInTheSameFrame)
{
    const PlayerShotParams p = Straight(0x1, D3DXVECTOR3(0, 0, 0), 0.5f);
    PlayerShotRecord* first = PlayerShot_Create(1, &p);
    PlayerShotRecord* blast = PlayerShot_Create(13, &p);
    // Both shots exist before the pass, the blast in the later record. One pass moves each on by
    // exactly one frame, and the next frees the blast while the bullet flies on.
    PlayerShot_UpdateAll();
    EXPECT_EQ(first->frame, 1);
    EXPECT_EQ(blast->frame, 1);
    PlayerShot_UpdateAll();
    EXPECT_EQ(blast->type, 0);
    EXPECT_EQ(first->frame, 2);
}

// Adds a live enemy at (10, 0, 0) as the target, and a path around three sides of a square: up to
// (0, 10, 0), across to (10, 10, 0) and down to the enemy. Each side is 10 units long, which keeps
// the expected speeds and curve points simple.
class PlayerShotHomingTest : public PlayerShotTest {
protected:
    void SetUp() override
    {
        PlayerShotTest::SetUp();
        EnemyPool[0].type = 3;
        EnemyPool[0].position = D3DXVECTOR3(10, 0, 0);
    }

    PlayerShotRecord* Fire(s32 type, u32 flags, f32 speed)
    {
        PlayerShotHomingParams p{};
        p.flags = flags;
        p.meshSlot = 1;
        p.target = &EnemyPool[0];
        // Points into the enemy's record, so a test that moves the enemy also moves the end of the
        // path. P3 below is a copy of where it stood at the shot.
        p.targetPoint = &EnemyPool[0].position;
        p.p0 = D3DXVECTOR3(0, 0, 0);
        p.p1 = D3DXVECTOR3(0, 10, 0);
        p.p2 = D3DXVECTOR3(10, 10, 0);
        p.p3 = EnemyPool[0].position;
        p.speed = speed;
        p.damage = 20;
        p.homingTrailLength = 48;
        return PlayerShot_Create(type, &p);
    }
};

TEST_F(PlayerShotHomingTest, FirstSegmentFollowsTheSplineAtTheCreationSpeed)
{
    PlayerShotRecord* shot = Fire(4, 0x4008, 0.25f);
    // An update places the shot at the current parameter and then steps it. The first one
    // therefore evaluates t = 0 and leaves the shot at P0.
    Update(shot, 1);
    ExpectVec(shot->position, 0, 0, 0);
    Update(shot, 1);
    // Quadratic B-spline of (P0, P0, P1) at 0.25: 0.5 x 0.25^2 x P1.
    ExpectVec(shot->position, 0, 0.3125f, 0);
    Update(shot, 2);
    // The fourth step reaches t = 1: segment 1 at one unit per frame over
    // its 10 units, capped by the creation speed.
    EXPECT_EQ(shot->stage, 1);
    // The new segment starts from 0 again, and the speed becomes the smaller of 1 / 10 and 0.25.
    EXPECT_NEAR(shot->pathParam, 0.0f, 1e-6f);
    EXPECT_NEAR(shot->speed, 0.1f, 1e-6f);
    // The point before the newest comes from the third update, at t = 0.5: 0.5 x 0.25 x 10 = 1.25.
    ExpectVec(shot->trail[1], 0, 1.25f, 0);
}

TEST_F(PlayerShotHomingTest, ReachesTheTargetHitsOnlyAtTheEndAndEnds)
{
    PlayerShotRecord* shot = Fire(4, 0x4008, 0.2f);
    bool enabledBeforeStage3 = false;
    int frames = 0;
    // The frame limit ends the loop if the shot never gets there; the ASSERT on the stage then
    // reports it.
    while (shot->type != 0 && shot->stage < 3 && frames < 400) {
        // Sampled before the update, so the one that enters stage 3 and switches the sphere on is
        // not counted as too early.
        enabledBeforeStage3 |= (shot->sphere.flags & HITSHAPE_ENABLED) != 0;
        PlayerShot_Update(shot);
        ++frames;
    }
    EXPECT_FALSE(enabledBeforeStage3);
    ASSERT_EQ(shot->stage, 3);
    EXPECT_TRUE(shot->sphere.flags & HITSHAPE_ENABLED);
    // The target moves: the end of the path follows it.
    EnemyPool[0].position = D3DXVECTOR3(12, 0, 0);
    while (shot->type != 0 && shot->stage < 4 && frames < 400) {
        PlayerShot_Update(shot);
        ++frames;
    }
    ASSERT_EQ(shot->stage, 4);
    EXPECT_TRUE(shot->flags & PSHOT_ENDING);
    // The last control point was taken again from the moved enemy, not from the P3 of the
    // creation.
    ExpectVec(shot->control[3], 12, 0, 0);
    // Hovering at the end, fading out by 0.1 per frame.
    const int left = UpdatesUntilFree(shot);
    // A full alpha of 1.0 at 0.1 per frame lasts ten updates, plus one more if rounding leaves a
    // trace above 0.
    EXPECT_GE(left, 1);
    EXPECT_LE(left, 11);
}

TEST_F(PlayerShotHomingTest, TargetLostEarlySwitchesToTheDirectPathAndFadesSlowly)
{
    PlayerShotRecord* shot = Fire(4, 0x4008, 0.05f);
    // Three steps of 0.05 keep the shot in its first segment, which is what makes the loss an
    // early one.
    Update(shot, 3);
    EnemyPool[0].flags |= ENEMY_DEAD;
    // The loss takes two updates: this one only notes that the target is gone, and the next one
    // acts on the note by changing the path and starting to end the shot.
    Update(shot, 1);
    EXPECT_TRUE(shot->flags & PSHOT_TARGET_GONE);
    Update(shot, 1);
    EXPECT_EQ(shot->flags & 0x10600, 0x10600u);
    Update(shot, 9);
    // The fade starts in the update that switches the path, so ten updates have passed: 1 - 10 x
    // 0.02 = 0.8. At that rate the rest takes about 40 more, give or take one for rounding.
    EXPECT_NEAR(shot->alpha, 0.8f, 1e-4f);
    const int left = UpdatesUntilFree(shot);
    EXPECT_GE(left, 39);
    EXPECT_LE(left, 41);
}

TEST_F(PlayerShotHomingTest, ShotTargetLostEarlyTakesTheDirectPathWithoutEnding)
{
    // An enemy shot is live while its kind is not 0; clearing the kind further down is how the
    // target gets lost.
    EnemyShotPool[0].kind = 1;
    EnemyShotPool[0].position = D3DXVECTOR3(10, 0, 0);
    PlayerShotHomingParams p{};
    p.flags = 0x8008;
    p.target = &EnemyShotPool[0];
    p.targetPoint = &EnemyShotPool[0].position;
    p.p1 = D3DXVECTOR3(0, 10, 0);
    p.p2 = D3DXVECTOR3(10, 10, 0);
    p.p3 = EnemyShotPool[0].position;
    p.speed = 0.05f;
    p.homingTrailLength = 48;
    PlayerShotRecord* shot = PlayerShot_Create(11, &p);
    Update(shot, 2);
    EnemyShotPool[0].kind = 0;
    Update(shot, 2);
    // Compared with a lost enemy just the 0x200 bit is absent, so the shot takes the direct path
    // but does not start to end, and its alpha stays full.
    EXPECT_EQ(shot->flags & 0x10600, 0x10400u);
    EXPECT_EQ(shot->alpha, 1.0f);
}

TEST_F(PlayerShotHomingTest, TargetLostLateKeepsThePathToTheLastPoint)
{
    PlayerShotRecord* shot = Fire(4, 0x4008, 0.5f);
    while (shot->type != 0 && shot->stage < 3) {
        PlayerShot_Update(shot);
    }
    // The enemy is freed and its position changed as well, so a shot that still read the record
    // would be drawn to (50, 50, 50).
    EnemyPool[0].type = 0;
    EnemyPool[0].position = D3DXVECTOR3(50, 50, 50);
    Update(shot, 1);
    EXPECT_FALSE(shot->flags & PSHOT_DIRECT_PATH);
    ExpectVec(shot->control[3], 10, 0, 0);
}

TEST_F(PlayerShotHomingTest, FollowFlagKeepsTrackingADeadEnemysPoint)
{
    PlayerShotRecord* shot = Fire(4, 0x6C08, 0.05f);
    Update(shot, 2);
    EnemyPool[0].flags |= ENEMY_DEAD;
    EnemyPool[0].position = D3DXVECTOR3(20, 0, 0);
    Update(shot, 2);
    // With these flags the dead enemy's record is still read, so the path's end moves from 10 to
    // 20, and the shot is not ended for the loss.
    ExpectVec(shot->control[3], 20, 0, 0);
    EXPECT_FALSE(shot->flags & PSHOT_ENDING);
}

TEST_F(PlayerShotHomingTest, BonusFighterShotsTakeTwoStepsUnlessHeldBack)
{
    struct Case {
        s32 fighterType;
        s32 type;
        u32 flags;
        bool lockOn;
        bool twoSteps;
    };
    // The first row is the one that steps twice. Each of the others changes a single condition:
    // the 0x1000 flag, an active lock-on, another fighter type or another shot type.
    const Case cases[] = {
        {2, 16, 0x4008, false, true},  {2, 16, 0x5008, false, false}, {2, 16, 0x4008, true, false},
        {1, 16, 0x4008, false, false}, {2, 4, 0x4008, false, false},
    };
    for (const Case& c : cases) {
        ClearPool();
        PlayerState.fighterType = c.fighterType;
        PlayerState.lockOn.flags = c.lockOn ? LOCKON_FLAG_ACTIVE : 0;
        PlayerShotRecord* shot = Fire(c.type, c.flags, 0.5f);
        Update(shot, 1);
        // One step stays at P0; a second one reaches t = 0.5 (0.125 x P1).
        ExpectVec(shot->position, 0, c.twoSteps ? 1.25f : 0.0f, 0);
    }
}

TEST_F(PlayerShotHomingTest, DirectPathRunsPastTheTargetAndSlowsDown)
{
    // The 0x400 bit puts the shot on the direct path from its creation. At 0.5 per update a
    // segment takes two updates.
    PlayerShotRecord* shot = Fire(4, 0x4408, 0.5f);
    // Segments 0 and 1 restart t; from segment 2 the parameter runs on.
    Update(shot, 2);
    EXPECT_EQ(shot->stage, 1);
    Update(shot, 2);
    EXPECT_EQ(shot->stage, 2);
    Update(shot, 2);
    EXPECT_EQ(shot->stage, 3);
    EXPECT_NEAR(shot->pathParam, 1.0f, 1e-6f);
    // Entering stage 3 halves the speed from 0.5 to 0.25, and entering stage 4 halves it again.
    EXPECT_NEAR(shot->speed, 0.25f, 1e-6f);
    EXPECT_TRUE(shot->sphere.flags & HITSHAPE_ENABLED);
    // These four updates evaluate t = 1, 1.25, 1.5 and 1.75, beyond the normal end of the segment,
    // and the last one enters stage 4.
    Update(shot, 4);
    EXPECT_EQ(shot->stage, 4);
    EXPECT_TRUE(shot->flags & PSHOT_ENDING);
    EXPECT_NEAR(shot->speed, 0.125f, 1e-6f);
    // The curve of (P1, P2, P3) run on to t = 1.75, past P3.
    ExpectVec(shot->position, 7.1875f, -5.3125f, 0);
}

TEST_F(PlayerShotHomingTest, TypeFourFacesItsTravel)
{
    PlayerShotRecord* shot = Fire(4, 0x4008, 0.25f);
    // The first update leaves the shot at P0, so there is no direction of travel until the later
    // ones.
    Update(shot, 3);
    D3DXVECTOR3 travel = shot->position - shot->prevPosition;
    D3DXVec3Normalize(&travel, &travel);
    // The third row is the mesh's forward axis. It is compared with a unit vector, so the matrix
    // must not carry a scale.
    ExpectVec(D3DXVECTOR3(shot->mesh.world._31, shot->mesh.world._32, shot->mesh.world._33), travel.x, travel.y,
              travel.z);
    ExpectVec(Row3(shot), shot->position.x, shot->position.y, shot->position.z);
}

} // namespace
