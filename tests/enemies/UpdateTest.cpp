/*
 * Drives Enemy_UpdateAll frame by frame and checks what it does to a record: counting, movement,
 * rotation, scale, falling, parent binding, clipping, effects, the script and contact with the
 * player. Tests spawn an enemy, write modes and speeds straight into its record, call Frames and
 * compare. Several modes end by themselves, so the number of frames is part of each expected
 * result.
 */
#include "EnemyFixture.h"

#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectTrail.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Enemy/Main_EnemyUpdate.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"

#include <cmath>

using namespace enemytest;

namespace {

D3DXMATRIX Scaling(f32 s)
{
    D3DXMATRIX m;
    KIV_MtxIdentity(&m);
    m._11 = s;
    m._22 = s;
    m._33 = s;
    return m;
}

class EnemyUpdateTest : public EnemyTest {
protected:
    // The base SetUp leaves ViewMode and StageState alone, and tests that switch to ViewMode 1
    // don't restore it, so both are reset here. The fall test lands on the floor at -5.
    void SetUp() override
    {
        EnemyTest::SetUp();
        KIV_InitSinTable();
        // Camera 0 maps world x -1..1 to screen 0..640 and y 1..-1 to 0..480.
        KIV_MtxIdentity(&KIV_ViewMtx[0]);
        KIV_MtxIdentity(&KIV_InvViewMtx[0]);
        KIV_MtxIdentity(&KIV_ProjMtx);
        ViewMode = 0;
        StageState = {};
        StageState.shadowFloor = -5.0f;
    }

    // Runs the pool's frame `frames` times.
    static void Frames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Enemy_UpdateAll();
        }
    }
};

::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, f32 tolerance = 1e-4f)
{
    // The tolerance is inclusive and applies per axis; a NaN on an axis counts as a failure.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST_F(EnemyUpdateTest, CountsLiveCountedEnemiesBeforeEachUpdate)
{
    Spawn(TYPE_SMALL);
    Spawn(TYPE_BONEQUADS);
    Spawn(TYPE_SHOT);
    Spawn(TYPE_NOCOUNT);
    EnemyRecord* dead = Spawn(TYPE_SMALL);
    dead->flags |= ENEMY_DEAD;
    // The 7 shows the order: an update moves the old count to CountedEnemiesPrev, then counts
    // anew. Only the small and the bone-quad enemy count; the shot-like, the uncounted and the
    // dead one don't.
    CountedEnemies = 7;

    Enemy_UpdateAll();
    EXPECT_EQ(2u, CountedEnemies);
    EXPECT_EQ(7u, CountedEnemiesPrev);
    Enemy_UpdateAll();
    EXPECT_EQ(2u, CountedEnemiesPrev);
}

TEST_F(EnemyUpdateTest, AFreedSlotIsReusedOnlyAfterTheNextUpdate)
{
    for (int i = 0; i < ENEMY_POOL_SIZE; ++i) {
        Spawn(TYPE_SMALL);
    }
    Enemy_Kill(&EnemyPool[3]);
    EXPECT_EQ(nullptr, Spawn(TYPE_SMALL));
    Enemy_UpdateAll();
    EXPECT_EQ(&EnemyPool[3], Spawn(TYPE_SMALL));
}

TEST_F(EnemyUpdateTest, MovementModes)
{
    struct Case {
        const char* name;
        void (*setUp)(EnemyRecord*);
        int frames;
        D3DXVECTOR3 expected;
        s32 modeAfter;
    };
    const Case cases[] = {
        {"velocity",
         [](EnemyRecord* e) {
             e->moveMode = 1;
             e->velocity = D3DXVECTOR3(0.5f, -0.25f, 1.0f);
         },
         4, D3DXVECTOR3(2.0f, -1.0f, 4.0f), 1},
        {"approach on masked axes",
         [](EnemyRecord* e) {
             // Here velocity isn't a step per frame: the result is 10 * 0.5 = 5 on the axes whose
             // bits are set, 1 for x and 4 for z. y has no bit and stays 0.
             e->moveMode = 4;
             e->velocity = D3DXVECTOR3(10.0f, 10.0f, 10.0f);
             e->moveValue = 0.5f;
             e->moveIndex = 1 | 4;
         },
         1, D3DXVECTOR3(5.0f, 0.0f, 5.0f), 4},
        {"ease ends after its duration",
         [](EnemyRecord* e) {
             // moveCount is the duration, 4 frames; after the fifth the enemy rests on point 1 and
             // the mode is 0.
             e->moveMode = 5;
             e->movePoints[0] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
             e->movePoints[1] = D3DXVECTOR3(4.0f, 0.0f, 0.0f);
             e->moveCount = 4;
             e->moveEase = 0;
         },
         5, D3DXVECTOR3(4.0f, 0.0f, 0.0f), 0},
        {"path ends after the last segment",
         [](EnemyRecord* e) {
             // moveCount counts segments, so 2 segments use points 0 to 2; moveSpeed is the step
             // of t per frame.
             e->moveMode = 6;
             for (int i = 0; i < 3; ++i) {
                 e->movePoints[i] = D3DXVECTOR3(static_cast<f32>(i) * 2.0f, 0.0f, 0.0f);
             }
             e->moveCount = 2;
             e->moveSpeed = 0.5f;
         },
         // t 0, 0.5, 1 in segment 0, then 0.5, 1 in segment 1; t passes 1 on frame 6.
         6, D3DXVECTOR3(4.0f, 0.0f, 0.0f), 0},
        {"a one-segment path curves toward point 2",
         [](EnemyRecord* e) {
             // These are Catmull-Rom weights at t = 0.5, with P0 used twice because no point
             // precedes it. x is 0.5625 * 2 = 1.125 and y is -0.0625 * 10 = -0.625.
             e->moveMode = 6;
             e->movePoints[1] = D3DXVECTOR3(2.0f, 0.0f, 0.0f);
             e->movePoints[2] = D3DXVECTOR3(0.0f, 10.0f, 0.0f);
             e->moveCount = 1;
             e->moveSpeed = 0.5f;
         },
         // t = 0.5 on the curve through P0, P0, P1, P2: 0.5625 P1 - 0.0625 P2.
         2, D3DXVECTOR3(1.125f, -0.625f, 0.0f), 6},
        {"a path of one point runs its segment to point 1",
         [](EnemyRecord* e) {
             e->moveMode = 6;
             e->movePoints[1] = D3DXVECTOR3(2.0f, 0.0f, 0.0f);
             e->movePoints[2] = D3DXVECTOR3(4.0f, 0.0f, 0.0f);
             e->moveCount = 0;
             e->moveSpeed = 0.5f;
         },
         // t 0, 0.5, then 1 lands on point 1 and the path ends.
         3, D3DXVECTOR3(2.0f, 0.0f, 0.0f), 0},
        {"circle 8 in x-y",
         [](EnemyRecord* e) {
             // Point 0 is the centre, point 1 holds the radii and moveValue is the angle in
             // degrees: x = 1 + 3 sin 90 = 4, y = 2 + 4 cos 90 = 2.
             e->moveMode = 8;
             e->movePoints[0] = D3DXVECTOR3(1.0f, 2.0f, 0.0f);
             e->movePoints[1] = D3DXVECTOR3(3.0f, 4.0f, 0.0f);
             e->moveValue = 90.0f;
         },
         1, D3DXVECTOR3(4.0f, 2.0f, 0.0f), 8},
        {"circle 9 in y-z",
         [](EnemyRecord* e) {
             // The same formula on other axes at angle 0: the sine term gives y = 1 + 0 = 1, the
             // cosine term z = 2 + 4 = 6.
             e->moveMode = 9;
             e->movePoints[0] = D3DXVECTOR3(1.0f, 2.0f, 0.0f);
             e->movePoints[1] = D3DXVECTOR3(3.0f, 4.0f, 0.0f);
         },
         1, D3DXVECTOR3(0.0f, 1.0f, 6.0f), 9},
        {"circle 7 from above runs in z-x",
         [](EnemyRecord* e) {
             // In ViewMode 0 the sine term goes to z, giving 1, and the cosine term to x, giving 2
             // + 4 = 6.
             e->moveMode = 7;
             e->movePoints[0] = D3DXVECTOR3(1.0f, 2.0f, 0.0f);
             e->movePoints[1] = D3DXVECTOR3(3.0f, 4.0f, 0.0f);
         },
         1, D3DXVECTOR3(6.0f, 0.0f, 1.0f), 7},
    };
    for (const Case& c : cases) {
        Enemy_ResetPool();
        EnemyRecord* enemy = Spawn(TYPE_SMALL);
        c.setUp(enemy);
        Frames(c.frames);
        EXPECT_TRUE(Near(enemy->localPosition, c.expected)) << c.name;
        EXPECT_TRUE(Near(enemy->position, c.expected)) << c.name;
        EXPECT_EQ(c.modeAfter, enemy->moveMode) << c.name;
    }
}

TEST_F(EnemyUpdateTest, CircleModeSevenRunsInTheScreenPlaneSeenFromTheSide)
{
    ViewMode = 1;
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->moveMode = 7;
    enemy->movePoints[0] = D3DXVECTOR3(1.0f, 2.0f, 0.0f);
    enemy->movePoints[1] = D3DXVECTOR3(3.0f, 4.0f, 0.0f);
    // The speed is added after the angle is used, so after two frames moveValue already holds the
    // third frame's angle, 180.
    enemy->moveSpeed = 90.0f;
    Frames(2);
    // Angle 0, then 90: x = 1 + 3 sin 90, y = 2 + 4 cos 90.
    EXPECT_TRUE(Near(enemy->position, D3DXVECTOR3(4.0f, 2.0f, 0.0f)));
    EXPECT_EQ(180.0f, enemy->moveValue);
}

// Position and offset add up to (2, 0, 0), which the quarter turn makes (0, 0, -2); the frame's
// translation then gives (10, 1, -2). If the scale of 3 were applied, z would be -6.
TEST_F(EnemyUpdateTest, ABoundChildFollowsItsParentFrameWithoutItsScale)
{
    D3DXMATRIX frame = Scaling(3.0f);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 1.5707963f);
    frame *= turn;
    // Set after the multiplication, so that the turn doesn't rotate the translation.
    frame._41 = 10.0f;
    frame._42 = 1.0f;

    EnemyRecord* enemy = Spawn(TYPE_SMALL, 1.0f, 0.0f, 0.0f);
    enemy->flags |= ENEMY_FIXPARENT;
    enemy->parentMatrix = &frame;
    enemy->parentOffset = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    Frames(1);
    // Local x turns to world -z.
    EXPECT_TRUE(Near(enemy->position, D3DXVECTOR3(10.0f, 1.0f, -2.0f)));
    EXPECT_TRUE(Near(enemy->localPosition, D3DXVECTOR3(1.0f, 0.0f, 0.0f)));
}

// Covers both ways of losing a parent: its slot is freed, or it is still in the pool but flagged
// dead.
TEST_F(EnemyUpdateTest, AChildDiesTheFrameAfterItsParentIsFreedOrDies)
{
    for (bool freed : {true, false}) {
        Enemy_ResetPool();
        EnemyRecord* parent = Spawn(TYPE_SMALL);
        EnemyRecord* child = Spawn(TYPE_SMALL, 0, 0, 0, parent, 0);
        Enemy_AddChild(parent, child);
        if (freed) {
            Enemy_Kill(parent);
        } else {
            parent->flags |= ENEMY_DEAD;
        }
        Frames(1);
        EXPECT_NE(0u, child->flags & ENEMY_DEAD) << freed;
        EXPECT_EQ(0, child->life) << freed;
    }
}

TEST_F(EnemyUpdateTest, ClippedEnemiesLeaveBeyondTheScreenMargin)
{
    // x 1.2 is screen x 704, the margin's edge.
    EnemyRecord* inside = Spawn(TYPE_SMALL, 1.2f, 0.0f, 0.0f);
    // Screen x is 320 + 320 * x, so 1.25 lands at 720, past the limit of 704. Only a living enemy
    // with the clipping flag is removed, so the unclipped and the dead one stay.
    EnemyRecord* outside = Spawn(TYPE_SMALL, 1.25f, 0.0f, 0.0f);
    EnemyRecord* unclipped = Spawn(TYPE_SMALL, 1.25f, 0.0f, 0.0f);
    EnemyRecord* dead = Spawn(TYPE_SMALL, 1.25f, 0.0f, 0.0f);
    for (EnemyRecord* e : {inside, outside, dead}) {
        e->flags |= ENEMY_CLIPPING;
    }
    dead->flags |= ENEMY_DEAD;
    Frames(1);
    EXPECT_EQ(TYPE_SMALL, inside->type);
    EXPECT_EQ(0, outside->type);
    EXPECT_EQ(ENEMY_FREEING, outside->flags);
    EXPECT_EQ(TYPE_SMALL, unclipped->type);
    EXPECT_EQ(TYPE_SMALL, dead->type);

    EXPECT_EQ(1, Enemy_IsOnScreen(inside, true));
    // The second argument decides whether the margin counts: 704 is inside with it, but beyond the
    // screen's own 640.
    EXPECT_EQ(0, Enemy_IsOnScreen(inside, false));
}

TEST_F(EnemyUpdateTest, TimersEndTheirModesAndZeroTheSpeeds)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->rotMode = 1;
    enemy->rotSpeed = D3DXVECTOR3(0.5f, 0.0f, 0.0f);
    enemy->rotFrames = 2;
    enemy->twistMode = 1;
    enemy->twistSpeed = 0.25f;
    enemy->twistFrames = 3;
    enemy->scaleMode = 1;
    enemy->scaleSpeed = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    enemy->scaleFrames = 1;
    // Four frames outlast the longest timer. Each value stops after its own count: rotation 2 *
    // 0.5 = 1, twist 3 * 0.25 = 0.75, scale 1 + 1 = 2.
    Frames(4);
    EXPECT_FLOAT_EQ(1.0f, enemy->rotation.x);
    EXPECT_EQ(0, enemy->rotMode);
    EXPECT_EQ(D3DXVECTOR3(0.0f, 0.0f, 0.0f), enemy->rotSpeed);
    EXPECT_FLOAT_EQ(0.75f, enemy->twist);
    EXPECT_EQ(0, enemy->twistMode);
    EXPECT_EQ(D3DXVECTOR3(2.0f, 2.0f, 2.0f), enemy->scale);
    EXPECT_EQ(0, enemy->scaleMode);
}

// Angles wrap in both directions: 6 + 0.5 loses a full turn, and 0.5 - 1 = -0.5 gains one.
TEST_F(EnemyUpdateTest, RotationWrapsWithinAFullTurn)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->rotMode = 1;
    enemy->rotation = D3DXVECTOR3(6.0f, 0.5f, 0.0f);
    enemy->rotSpeed = D3DXVECTOR3(0.5f, -1.0f, 0.0f);
    Frames(1);
    EXPECT_NEAR(6.5f - 6.2831853f, enemy->rotation.x, 1e-5f);
    EXPECT_NEAR(6.2831853f - 0.5f, enemy->rotation.y, 1e-5f);
}

TEST_F(EnemyUpdateTest, AccelerationModes)
{
    struct Case {
        s32 mode;
        D3DXVECTOR3 velocity;
        D3DXVECTOR3 accel;
        D3DXVECTOR3 expected;
    };
    // Modes 2 and 3 apply accel along the sign of each axis speed. In mode 3, -0.5 takes 1 to 0.5
    // and -1 to -0.5, while 0.25 stops at 0 instead of reaching -0.25.
    const Case cases[] = {
        {1, {1.0f, -1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.5f, -0.5f, 0.5f}},
        // Speeds grow away from 0; 0 counts as negative.
        {2, {1.0f, -1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.5f, -1.5f, -0.5f}},
        // Toward 0, never past it; steps away from 0 are refused.
        {3, {1.0f, -1.0f, 0.25f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.0f}},
        {3, {1.0f, -1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, -1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Enemy_ResetPool();
        EnemyRecord* enemy = Spawn(TYPE_SMALL);
        enemy->accelMode = c.mode;
        enemy->velocity = c.velocity;
        enemy->accel = c.accel;
        Frames(1);
        EXPECT_TRUE(Near(enemy->velocity, c.expected)) << c.mode;
    }
}

// A frame moves the enemy by fallSpeed and then lowers the speed by gravity, so the speeds used
// are -2, -2.5 and -3.
TEST_F(EnemyUpdateTest, AFallLandsOnTheShadowFloor)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL, 0.0f, 0.0f, 0.0f);
    KIV_MtxIdentity(&enemy->mesh.world);
    enemy->falling = 1;
    enemy->fallSpeed = -2.0f;
    enemy->gravity = 0.5f;
    Frames(1);
    EXPECT_EQ(-2.0f, enemy->position.y);
    EXPECT_EQ(1, enemy->falling);
    // The landing point still stands at the last frame's height (0): -2.5 + 0 > -5.
    Frames(1);
    EXPECT_EQ(-4.5f, enemy->position.y);
    EXPECT_EQ(1, enemy->falling);
    // The landing check adds the fall speed to this matrix height, not to position: -3 - 4.5 =
    // -7.5 is below -5, so the enemy is put on the floor. Gravity still acts in that frame, hence
    // the final -3.5.
    enemy->mesh.world._42 = -4.5f;
    Frames(1);
    EXPECT_EQ(-5.0f, enemy->position.y);
    EXPECT_EQ(0, enemy->falling);
    EXPECT_EQ(-3.5f, enemy->fallSpeed);
    Frames(1);
    EXPECT_EQ(-5.0f, enemy->position.y);
}

// The offset goes through the frame without its scale: y is 1, not 2.
TEST_F(EnemyUpdateTest, TheLockPointFollowsItsFrame)
{
    D3DXMATRIX frame = Scaling(2.0f);
    frame._41 = 5.0f;
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->lockMatrix = &frame;
    enemy->lockOffset = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    Frames(1);
    EXPECT_TRUE(Near(enemy->lockPoint, D3DXVECTOR3(5.0f, 1.0f, 0.0f)));
}

// The flash loses 0.02 a frame and stops at 0. The shown life closes a tenth of the gap, to 10 and
// then 10 + 9 = 19. Close to the real life it snaps, since a tenth of 0.5 would give just 99.55.
TEST_F(EnemyUpdateTest, HitFlashFadesAndTheShownLifeCatchesUp)
{
    EnemyRecord* enemy = Spawn(TYPE_DYING);
    enemy->hitFlash = 0.03f;
    enemy->shownLife = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(0.01f, enemy->hitFlash);
    EXPECT_FLOAT_EQ(10.0f, enemy->shownLife);
    Frames(1);
    EXPECT_EQ(0.0f, enemy->hitFlash);
    EXPECT_FLOAT_EQ(19.0f, enemy->shownLife);
    enemy->shownLife = 99.5f;
    Frames(1);
    EXPECT_EQ(100.0f, enemy->shownLife);
}

TEST_F(EnemyUpdateTest, FinishedEffectsLeaveTheirSlotsAndTheRestAreStoppedOnRelease)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    PrgRingRecord* running = &PrgEffectPool1[0];
    PrgTrailRecord* finished = &PrgEffectPool3[2];
    running->flags = 0;
    finished->flags = PRGEFFECT_FREE_FLAGS;
    Enemy_AddEffect(enemy, running);
    Enemy_AddEffect(enemy, finished);
    Frames(1);
    EXPECT_EQ(running, enemy->effects[0]);
    EXPECT_EQ(nullptr, enemy->effects[1]);

    Enemy_ReleaseEffects(enemy);
    EXPECT_EQ(nullptr, enemy->effects[0]);
    EXPECT_NE(0u, running->flags & PRGEFFECT_STOP);
    // The effect pools are global and the fixture doesn't reset them, so the record is handed back
    // as free.
    running->flags = PRGEFFECT_FREE_FLAGS;
}

} // namespace

namespace {

TEST_F(EnemyUpdateTest, TheScriptRunsAtSpawnAndThenEachFrame)
{
    // The wait is already 100000 after the spawn, so the script's first line ran there; each frame
    // then takes off 1.
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    EXPECT_EQ(100000, enemy->threads[0].wait);
    Frames(3);
    EXPECT_EQ(99997, enemy->threads[0].wait);
}

TEST_F(EnemyUpdateTest, TouchingTheFighterCostsTenLifeOncePerFrame)
{
    D3DXMATRIX fighter;
    KIV_MtxIdentity(&fighter);
    fighter._41 = 0.5f;
    HitShape_SetSphere(&PlayerState.hitShape, &fighter, nullptr, 0.25f);
    PlayerState.position = D3DXVECTOR3(0.5f, 0.0f, 0.0f);

    EnemyRecord* enemy = Spawn(TYPE_DYING);
    HitShape_SetSphere(&enemy->hits[0], enemy->worldMatrix, nullptr, 0.5f);
    HitShape_SetSphere(&enemy->hits[1], enemy->worldMatrix, nullptr, 0.5f);
    PlayerState.shields = 2;
    // The centres are 0.5 apart and the radii sum to 0.75, so both hit shapes touch the player.
    // Life still drops by 10 just once, and one shield is lost.
    Frames(1);
    EXPECT_EQ(90, enemy->life);
    EXPECT_EQ(0.25f, enemy->hitFlash);
    EXPECT_EQ(1, PlayerState.shields);

    // Either of these player flags, set alone, stops the contact damage.
    for (u32 flag : {0x20u, 0x40u}) {
        PlayerState.flags = flag;
        Frames(1);
        EXPECT_EQ(90, enemy->life) << flag;
    }
}

// One axis follows the player, chosen by ViewMode. In mode 0, y becomes a tenth of 10, which is 1;
// in mode 1, z becomes a tenth of 20, which is 2, and y keeps its 1.
TEST_F(EnemyUpdateTest, TheDepthPinFollowsThePlayersDepthAxis)
{
    PlayerState.position = D3DXVECTOR3(0.0f, 10.0f, 20.0f);
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->flags |= ENEMY_DEPTH0;
    Frames(1);
    EXPECT_TRUE(Near(enemy->position, D3DXVECTOR3(0.0f, 1.0f, 0.0f)));
    ViewMode = 1;
    Frames(1);
    EXPECT_TRUE(Near(enemy->position, D3DXVECTOR3(0.0f, 1.0f, 2.0f)));
}

TEST_F(EnemyUpdateTest, TurningToThePlayer)
{
    PlayerState.position = D3DXVECTOR3(0.0f, 0.0f, 5.0f);
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->rotMode = 5;
    // A rate of 1 makes the whole turn in one frame, so the checks see final angles.
    enemy->rotRate = 1.0f;
    Frames(1);
    // Straight along +z: yaw pi/2 - atan2(1, 0) = 0, no pitch.
    EXPECT_NEAR(0.0f, enemy->rotation.y, 1e-5f);
    EXPECT_NEAR(0.0f, enemy->rotation.x, 1e-5f);

    // Toward +x the yaw is pi/2. The player is 45 degrees above, which gives a pitch of -pi/4:
    // looking up is negative.
    PlayerState.position = D3DXVECTOR3(5.0f, 5.0f, 0.0f);
    Frames(1);
    EXPECT_NEAR(1.5707963f, enemy->rotation.y, 1e-5f);
    EXPECT_NEAR(-0.7853982f, enemy->rotation.x, 1e-5f);
}

} // namespace
