/*
 * Drives the fighter frame by frame and compares PlayerState with values worked out by hand, from
 * pad movement and hits to scripted moves, turns and textures. A test writes its inputs straight
 * into the global state or holds a pad button, lets Frames run the updates and reads the fields
 * back. Modes, timers and flags carry over from frame to frame, so the steps inside a test build
 * on each other and reset what the next step must not see. Where the fighter's own axes or mesh
 * matter, GiveFighterFrame comes first.
 */
#include "PlayerFixture.h"

#include "Effect/Effect3D.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Camera.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"
#include "SaveData.h"

#include <cmath>

namespace lvtest {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

TEST_F(PlayerTest, StartsClearedWithConfiguredShields)
{
    EXPECT_EQ(PlayerState.shields, 2);
    EXPECT_FLOAT_EQ(PlayerState.damageFactor, 1.0f);
    EXPECT_EQ(PlayerState.hitChargeTimer, -120);
    // The starting yaw of a quarter turn points the fighter along +x.
    EXPECT_FLOAT_EQ(PlayerState.rotation.y, kHalfPi);
    EXPECT_EQ(PlayerState.fighterType, 0);
    EXPECT_FLOAT_EQ(PlayerState.bit[0].keptSpreadGoal, -30.0f);
    EXPECT_FLOAT_EQ(PlayerState.bit[1].orbitGoal, 180.0f);
    EXPECT_EQ(PlayerState.lockOn.flags, 0u);
}

// The cases below show the directions: buttons 0 and 1 move up and down, 2 and 3 left and right.
// Screen y grows downwards while world y grows upwards, so button 0 near the top edge gives a
// positive dy.
struct PadCase {
    int button;
    s32 screenX;
    s32 screenY;
    float dx;
    float dy;
};

// The bounds are strict: at 24 or 616 (456 below) the push outwards stops.
TEST_F(PlayerTest, PadMovesUntilTheScreenBounds)
{
    const PadCase cases[] = {
        {2, 24, 240, 0.0f, 0.0f},  {2, 25, 240, -0.12f, 0.0f}, {3, 616, 240, 0.0f, 0.0f}, {3, 615, 240, 0.12f, 0.0f},
        {0, 320, 24, 0.0f, 0.0f},  {0, 320, 25, 0.0f, 0.12f},  {1, 320, 456, 0.0f, 0.0f}, {1, 320, 455, 0.0f, -0.12f},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "button " << c.button << " at " << c.screenX << ", " << c.screenY);
        KIV_Vec3Zero(&PlayerState.position);
        // The update checks the screen position it finds, so it can be planted here while the
        // world position stays at zero.
        PlayerState.screenX = c.screenX;
        PlayerState.screenY = c.screenY;
        Hold(c.button);
        Frames(1);
        // Released so that the next case pushes in one direction only.
        Up(c.button);
        EXPECT_FLOAT_EQ(PlayerState.position.x, c.dx);
        EXPECT_FLOAT_EQ(PlayerState.position.y, c.dy);
    }
}

TEST_F(PlayerTest, HeldDirectionStopsAtTheRightEdge)
{
    Hold(3);
    // More frames than the way to the edge takes, so the last 53 have to change nothing.
    Frames(300);
    // 247 steps of 0.12 bring the fighter to screen x 616.
    EXPECT_EQ(PlayerState.screenX, 616);
    EXPECT_NEAR(PlayerState.position.x, 29.64f, 1e-3f);
}

TEST_F(PlayerTest, BanksWithSidewaysInputAndLevelsOut)
{
    Hold(2);
    Frames(1);
    // One frame adds three degrees (0.05235988) and then levels the sum by the factor 0.925, in
    // that order.
    EXPECT_NEAR(PlayerState.rotation.z, 0.05235988f * 0.925f, 1e-6f);

    // Pressed while banked the other way: a whole extra turn.
    PlayerState.rotation.z = -0.6f;
    Press(2);
    Frames(1);
    // -0.6 less a whole turn plus three degrees is -6.8308, and levelling brings it to -6.3185.
    EXPECT_NEAR(PlayerState.rotation.z, (-0.6f - kTwoPi + 0.05235988f) * 0.925f, 1e-5f);

    Up(2);
    PlayerState.rotation.z = 0.009f;
    Frames(1);
    // Levelling leaves so small an angle alone; otherwise it would be 0.008325 now.
    EXPECT_FLOAT_EQ(PlayerState.rotation.z, 0.009f);
    PlayerState.flags |= PLAYER_FLAG_NOAUTOBANK;
    PlayerState.rotation.z = 1.0f;
    Frames(1);
    // Without the flag one frame would have levelled this to 0.925.
    EXPECT_FLOAT_EQ(PlayerState.rotation.z, 1.0f);
}

TEST_F(PlayerTest, SideViewBanksWithVerticalInput)
{
    // In this view buttons 0 and 1 bank the fighter, by five degrees (0.08726646) a frame.
    ViewMode = 1;
    Hold(0);
    Frames(1);
    EXPECT_NEAR(PlayerState.rotation.z, 0.08726646f * 0.925f, 1e-6f);
    Up(0);
    PlayerState.rotation.z = 1.0f;
    Press(1);
    Frames(1);
    // The mirror image of the extra turn in the other view: banked to the positive side, a whole
    // turn is added before the five degrees come off.
    EXPECT_NEAR(PlayerState.rotation.z, (1.0f + kTwoPi - 0.08726646f) * 0.925f, 1e-5f);
}

TEST_F(PlayerTest, WorldAxisPadAndPull)
{
    PlayerState.flags |= PLAYER_FLAG_PAD_WORLD_Z;
    Hold(3);
    Frames(1);
    // With this flag button 3 moves along -z and leaves x alone.
    EXPECT_FLOAT_EQ(PlayerState.position.z, -0.12f);
    EXPECT_FLOAT_EQ(PlayerState.position.x, 0.0f);
    Up(3);

    // A plain assignment, so the world-axis flag from the first half is gone.
    PlayerState.flags = PLAYER_FLAG_PULL_X | PLAYER_FLAG_PULL_Z;
    KIV_Vec3Set(&PlayerState.pullGoal, 10.0f, 10.0f, 0.0f);
    PlayerState.position.z = 0.0f;
    Frames(1);
    // One frame closes 0.5 of the distance of 10. The goal is just as far off in y, but without a
    // flag for that axis nothing moves there.
    EXPECT_FLOAT_EQ(PlayerState.position.x, 0.5f);
    EXPECT_FLOAT_EQ(PlayerState.position.y, 0.0f);
}

TEST_F(PlayerTest, FloorLimitStopsDownInputAboveTheShadowFloor)
{
    PlayerState.flags |= PLAYER_FLAG_FLOOR_LIMIT;
    StageState.shadowFloor = 0.0f;
    PlayerState.position.y = 1.05f;
    Hold(1);
    Frames(3);
    // Only the first of three steps is taken, from 1.05 to 0.93. The limit therefore lies above
    // the floor itself, and the remaining input is ignored.
    EXPECT_FLOAT_EQ(PlayerState.position.y, 1.05f - 0.12f);
}

struct HitCase {
    u32 flags;
    s32 shields;
    s32 shieldsAfter;
    // The whole flag word is compared. 0x28 is knock-back with invincibility, and 0x29 adds the
    // destroyed flag.
    u32 flagsAfter;
    s32 timer;
};

TEST_F(PlayerTest, HitsTakeShieldsUnlessIgnored)
{
    // Losing the last shield is survived: 1 goes to 0 with a timer of 180. Only a hit at 0 shields
    // destroys the fighter, leaving -1 and a timer of 120.
    const HitCase cases[] = {
        {0, 1, 0, 0x28, 180},
        {0, 0, -1, 0x29, 120},
        {PLAYER_FLAG_NOHIT, 1, 1, PLAYER_FLAG_NOHIT, 0},
        {PLAYER_FLAG_INVINCIBLE, 1, 1, PLAYER_FLAG_INVINCIBLE, 0},
        {PLAYER_FLAG_DEMO_NOHIT, 1, 1, PLAYER_FLAG_DEMO_NOHIT, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " shields " << c.shields);
        // The cases share one state, so every field a hit can change is set anew.
        PlayerState.flags = c.flags;
        PlayerState.shields = c.shields;
        PlayerState.invincibleTimer = 0;
        PlayerState.rotation.z = 0.0f;
        Player_Hit(&PlayerState);
        EXPECT_EQ(PlayerState.shields, c.shieldsAfter);
        EXPECT_EQ(PlayerState.flags, c.flagsAfter);
        EXPECT_EQ(PlayerState.invincibleTimer, c.timer);
        // A hit that counts sets the bank to three quarters of a turn (1.5 pi). An ignored one
        // leaves it at zero.
        EXPECT_FLOAT_EQ(PlayerState.rotation.z, c.timer ? 4.712389f : 0.0f);
    }
}

// Explosions bound to the fighter: three, and two smoke clouds above the
// lowest graphics quality.
TEST_F(PlayerTest, HitExplosionsFollowTheFighter)
{
    struct {
        u32 quality;
        int bombs;
        int smoke;
    } const cases[] = {{0, 3, 0}, {1, 3, 2}};
    // Mesh records for the two slots; nothing is drawn.
    tagKIVMESH bomb{};
    tagKIVMESH cloud{};
    Effect3DMeshes[2] = &bomb;
    Effect3DMeshes[11] = &cloud;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        GameConfig.quality = c.quality;
        // Empties the pool, so that the counts below come from this case's hit alone.
        Effect3D_Initialize();
        // Without this the invincibility from the first case would make the second hit count for
        // nothing.
        Player_ClearInvincible(&PlayerState);
        Player_Hit(&PlayerState);
        int bombs = 0;
        int smoke = 0;
        for (s32 i = 0; i < Effect3DPoolSize; ++i) {
            const Effect3DRecord& record = Effect3DPool[i];
            // The record must hold the address of the fighter's position, not a copy, which is how
            // the explosion moves along with it.
            bombs += record.id == 3 && record.slot == 2 && record.follow == &PlayerState.position ? 1 : 0;
            smoke += record.id == 27 && record.slot == 11 ? 1 : 0;
        }
        EXPECT_EQ(bombs, c.bombs);
        EXPECT_EQ(smoke, c.smoke);
    }
    // Both meshes are locals, so the pool is emptied and the slots are cleared before they go out
    // of scope.
    Effect3D_Initialize();
    Effect3DMeshes[2] = nullptr;
    Effect3DMeshes[11] = nullptr;
}

TEST_F(PlayerTest, HitOnTheLastStageIsRecorded)
{
    StageNo = 5;
    Player_Hit(&PlayerState);
    EXPECT_EQ(GameModeFlags & GAMEMODE_STAGE6_HIT, 0u);
    // The hit on stage 5 made the fighter invincible; the next one would be ignored.
    Player_ClearInvincible(&PlayerState);
    StageNo = 6;
    Player_Hit(&PlayerState);
    EXPECT_NE(GameModeFlags & GAMEMODE_STAGE6_HIT, 0u);
}

TEST_F(PlayerTest, InvincibilityAndKnockBackTimers)
{
    Player_Hit(&PlayerState);
    // The hit sets the timer to 180 and each frame takes one off, so 59 frames leave 121.
    // Knock-back ends on the 60th, at 120.
    Frames(59);
    EXPECT_EQ(PlayerState.invincibleTimer, 121);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_KNOCKBACK);
    Frames(1);
    EXPECT_EQ(PlayerState.invincibleTimer, 120);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_KNOCKBACK);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_INVINCIBLE);
    Frames(120);
    EXPECT_EQ(PlayerState.invincibleTimer, 0);
    // The flag outlasts the timer by one frame: it is still set at 0 and falls on the 181st frame
    // after the hit.
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_INVINCIBLE);
    Frames(1);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_INVINCIBLE);
}

// Knock-back ignores the pad and drifts the fighter backwards for 60 frames.
TEST_F(PlayerTest, KnockBackDriftsAgainstTheForwardAxis)
{
    GiveFighterFrame(); // yaw pi/2: forward is +x
    PlayerState.screenX = 320;
    PlayerState.screenY = 240;
    Player_Hit(&PlayerState);
    Hold(3);
    Frames(60);
    // Sixty frames add up to -0.36, an average of 0.006 a frame. The held button has no part in
    // it, or x would have grown.
    EXPECT_NEAR(PlayerState.position.x, -0.36f, 1e-5f);
    Frames(1);
    // The first frame after knock-back obeys the pad again: -0.36 + 0.12.
    EXPECT_NEAR(PlayerState.position.x, -0.24f, 1e-5f);
}

TEST_F(PlayerTest, DestroyedDuringPlaybackEndsTheGame)
{
    GameModeFlags = GAMEMODE_REPLAY;
    // With no shields left the hit destroys the fighter and starts the 120-frame timer.
    PlayerState.shields = 0;
    Player_Hit(&PlayerState);
    Hold(3);
    // One frame short of the timer, to show that the end does not come early.
    Frames(119);
    EXPECT_EQ(GameModeFlags & GAMEMODE_END, 0u);
    EXPECT_FLOAT_EQ(PlayerState.position.x, 0.0f); // no pad input while destroyed
    Frames(1);
    EXPECT_NE(GameModeFlags & GAMEMODE_END, 0u);
    // Untouchable through its last frame, as in the recorded game, so that
    // the enemies' update after it cannot score a contact the recording had not.
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_INVINCIBLE);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_DESTROYED);
}

// At the end of the destroyed fighter's 120 frames: the continue screen while
// credits remain, else the game-over cut-scene.
TEST_F(PlayerTest, DestroyedInPlayLeadsToTheContinueScreenOrTheGameOver)
{
    for (u32 credits : {1u, 0u}) {
        SCOPED_TRACE(credits);
        // The second pass reuses the globals of the first, so the mode flags, the cut-scene, the
        // invincibility and the destroyed flag are all undone before the next hit.
        GameModeFlags = 0;
        ContinueCredits = credits;
        Demo_Reset();
        Player_ClearInvincible(&PlayerState);
        PlayerState.flags &= ~PLAYER_FLAG_DESTROYED;
        PlayerState.shields = 0;
        Player_Hit(&PlayerState);
        Frames(119);
        EXPECT_EQ(GameModeFlags & GAMEMODE_CONTINUE, 0u);
        EXPECT_FALSE(DemoState.flags & DF_RUN);
        Frames(1);
        // Exactly one of the two outcomes may happen: the continue screen with 1 credit, the
        // cut-scene with 0.
        EXPECT_EQ((GameModeFlags & GAMEMODE_CONTINUE) != 0, credits > 0);
        EXPECT_EQ((DemoState.flags & DF_RUN) != 0, credits == 0);
        EXPECT_EQ(DemoState.id, 0);
        EXPECT_EQ(GameModeFlags & GAMEMODE_END, 0u);
        // Out of the enemies' reach for the rest of the frame, as a playback
        // leaves it at this point.
        EXPECT_TRUE(PlayerState.flags & (PLAYER_FLAG_INVINCIBLE | PLAYER_FLAG_DEMO_NOHIT));
    }
}

TEST_F(PlayerTest, ContinueRevivesWithFullShields)
{
    PlayerState.shields = 0;
    Player_Hit(&PlayerState);
    PlayerState.flags |= PLAYER_FLAG_SHADOWS;
    // Differs from the fixture's 2, so the 3 below must be read from the configuration at the time
    // of the call.
    GameConfig.initialShields = 3;
    Player_Continue(&PlayerState);
    // The destroyed flag is dropped and unrelated flags such as the shadows stay. The fighter
    // returns with the knock-back, invincibility and 180 frames of an ordinary hit.
    EXPECT_EQ(PlayerState.flags, PLAYER_FLAG_SHADOWS | PLAYER_FLAG_KNOCKBACK | PLAYER_FLAG_INVINCIBLE);
    EXPECT_EQ(PlayerState.shields, 3);
    EXPECT_EQ(PlayerState.invincibleTimer, 180);
}

TEST_F(PlayerTest, MoveWorldCameraAndModel)
{
    PlayerState.moveMode = PLAYER_MOVE_WORLD;
    KIV_Vec3Set(&PlayerState.moveVector, 0.25f, 0.0f, 0.0f);
    Frames(4);
    // The vector is added once a frame: 4 times 0.25.
    EXPECT_FLOAT_EQ(PlayerState.position.x, 1.0f);

    // A camera whose right is -z.
    KIV_MtxIdentity(&KIV_InvViewMtx[0]);
    // The first row of the inverse view matrix is the camera's right in world space, here (0, 0,
    // -1). The unchanged vector of 0.25 to the right, taken twice, gives z = -0.5.
    KIV_InvViewMtx[0]._11 = 0.0f;
    KIV_InvViewMtx[0]._13 = -1.0f;
    KIV_InvViewMtx[0]._31 = 1.0f;
    KIV_InvViewMtx[0]._33 = 0.0f;
    KIV_Vec3Zero(&PlayerState.position);
    PlayerState.moveMode = PLAYER_MOVE_CAMERA;
    Frames(2);
    EXPECT_FLOAT_EQ(PlayerState.position.x, 0.0f);
    EXPECT_FLOAT_EQ(PlayerState.position.z, -0.5f);

    GiveFighterFrame();
    KIV_Vec3Zero(&PlayerState.position);
    PlayerState.moveMode = PLAYER_MOVE_MODEL;
    // Model space: the yaw of a quarter turn carries the vector's +z onto world +x, so two frames
    // give x = 1.
    KIV_Vec3Set(&PlayerState.moveVector, 0.0f, 0.0f, 0.5f);
    Frames(2);
    EXPECT_NEAR(PlayerState.position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(PlayerState.position.z, 0.0f, 1e-6f);
}

TEST_F(PlayerTest, MoveTowardsTargetAndEased)
{
    PlayerState.moveMode = PLAYER_MOVE_TARGET;
    KIV_Vec3Set(&PlayerState.moveVector, 8.0f, 0.0f, 0.0f);
    // In this mode the field is the share of the remaining distance covered each frame: 0 to 4,
    // then 4 to 6.
    PlayerState.pathParam = 0.5f;
    Frames(2);
    EXPECT_FLOAT_EQ(PlayerState.position.x, 6.0f);

    KIV_Vec3Zero(&PlayerState.position);
    PlayerState.moveMode = PLAYER_MOVE_EASED;
    KIV_Vec3Set(&PlayerState.pathPoint[0], 0.0f, 0.0f, 0.0f);
    KIV_Vec3Set(&PlayerState.pathPoint[1], 10.0f, 0.0f, 0.0f);
    PlayerState.moveFrame = 0;
    PlayerState.moveFrames = 10;
    PlayerState.moveEase = 0;
    Frames(6); // frames 0 to 5 of a straight ease
    // The sixth update uses frame 5 of 10, halfway from 0 to 10.
    EXPECT_FLOAT_EQ(PlayerState.position.x, 5.0f);
    Frames(4);
    EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_EASED);
    // Ten move frames take eleven updates, because frame 0 and frame 10 both count. The last one
    // lands on the end point and ends the mode.
    Frames(1);
    EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_NONE);
    EXPECT_FLOAT_EQ(PlayerState.position.x, 10.0f);
}

// Catmull-Rom through 0, 1, 2, 3 on x with the end points repeated; a
// parameter of exactly 1.0 stays in its segment for that frame.
TEST_F(PlayerTest, PathMoveFollowsItsSegments)
{
    for (int i = 0; i < 4; ++i) {
        KIV_Vec3Set(&PlayerState.pathPoint[i], static_cast<f32>(i), 0.0f, 0.0f);
    }
    PlayerState.moveMode = PLAYER_MOVE_PATH;
    // Here the count is one of segments, not of frames: four points make three segments.
    PlayerState.moveFrames = 3;
    PlayerState.pathSpeed = 0.5f;
    // At half a segment per frame, the first and last segments bend because of the repeated end
    // points: their middles lie at 0.4375 and 2.5625. The middle segment is even, with 1.5 at its
    // centre.
    const float expected[] = {0.0f, 0.4375f, 1.0f, 1.5f, 2.0f, 2.5625f, 3.0f};
    for (float x : expected) {
        // Tested before each update, so the mode has to last through all seven and end with the
        // seventh.
        EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_PATH);
        Frames(1);
        EXPECT_NEAR(PlayerState.position.x, x, 1e-5f);
    }
    EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_NONE);
}

TEST_F(PlayerTest, RotationAddRunsForItsTimer)
{
    PlayerState.rotMode = PLAYER_ROT_ADD;
    PlayerState.rotFrames = 3;
    KIV_Vec3Set(&PlayerState.rotVector, 0.1f, 0.2f, 0.0f);
    Frames(3);
    EXPECT_EQ(PlayerState.rotMode, PLAYER_ROT_NONE);
    // When the timer runs out the vector is cleared too. The extra frame below shows that the turn
    // stays at three steps, 0.3 and 0.6.
    EXPECT_FLOAT_EQ(PlayerState.rotVector.y, 0.0f);
    Frames(1);
    EXPECT_NEAR(PlayerState.rotation.x, 0.3f, 1e-6f);
    EXPECT_NEAR(PlayerState.rotation.y, kHalfPi + 0.6f, 1e-6f);
}

TEST_F(PlayerTest, TargetModesWithoutTimerEndWithinTolerance)
{
    // The starting yaw is not zero and would be one more distance to close before the mode could
    // end.
    KIV_Vec3Zero(&PlayerState.rotation);
    PlayerState.rotMode = PLAYER_ROT_TARGET;
    // -1 means no timer: the mode runs until the angle is close enough, and the value is still -1
    // afterwards.
    PlayerState.rotFrames = -1;
    KIV_Vec3Set(&PlayerState.rotVector, 1.0f, 0.0f, 0.0f);
    PlayerState.rotRate = 0.5f;
    PlayerState.twistMode = PLAYER_TWIST_TARGET;
    PlayerState.twistFrames = -1;
    PlayerState.twistValue = 1.0f;
    PlayerState.twistRate = 0.5f;
    // A rate of 0.5 halves the rest each frame. The tolerance lies between 1/64 and 1/128.
    Frames(6); // 1/64 left
    EXPECT_EQ(PlayerState.rotMode, PLAYER_ROT_TARGET);
    EXPECT_EQ(PlayerState.twistMode, PLAYER_TWIST_TARGET);
    Frames(1); // 1/128 left
    EXPECT_EQ(PlayerState.rotMode, PLAYER_ROT_NONE);
    EXPECT_EQ(PlayerState.twistMode, PLAYER_TWIST_NONE);
    EXPECT_EQ(PlayerState.rotFrames, -1);
    // The angle is not moved onto the target at the end; the last 1/128 remains.
    EXPECT_FLOAT_EQ(PlayerState.rotation.x, 1.0f - 1.0f / 128.0f);
}

TEST_F(PlayerTest, TwistSpinWrapsAndEasedTwistEnds)
{
    PlayerState.twistMode = PLAYER_TWIST_SPIN;
    PlayerState.twist = 6.2f;
    PlayerState.twistValue = 0.2f;
    Frames(1);
    // 6.2 + 0.2 passes a whole turn, so 2 pi is taken off and about 0.117 is left.
    EXPECT_NEAR(PlayerState.twist, 6.4f - kTwoPi, 1e-5f);

    PlayerState.twistMode = PLAYER_TWIST_EASED;
    PlayerState.twistFrom = 0.0f;
    PlayerState.twistTo = 2.0f;
    PlayerState.twistFrame = 0;
    PlayerState.twistFrameCount = 4;
    PlayerState.twistEase = -3; // the eighth-power curve
    Frames(3); // frames 0 to 2
    // Frame 2 of 4 is half the time: 1 - 0.5 to the eighth power is 255/256, and times 2 that is 2
    // - 2/256.
    EXPECT_FLOAT_EQ(PlayerState.twist, 2.0f - 2.0f / 256.0f);
    // Frames 3 and 4; the latter reaches the end value and switches the mode off.
    Frames(2);
    EXPECT_EQ(PlayerState.twistMode, PLAYER_TWIST_NONE);
    EXPECT_FLOAT_EQ(PlayerState.twist, 2.0f);
}

TEST_F(PlayerTest, FacesItsDirectionOfTravel)
{
    GiveFighterFrame();
    PlayerState.moveMode = PLAYER_MOVE_WORLD;
    KIV_Vec3Set(&PlayerState.moveVector, 0.0f, 0.0f, 0.1f);
    PlayerState.rotMode = PLAYER_ROT_FACE_TRAVEL;
    Frames(1);
    // Travel along +z means yaw 0, down from the starting quarter turn.
    EXPECT_NEAR(PlayerState.rotation.y, 0.0f, 1e-6f);

    // With flag 0x100 the frame itself turns along the travel.
    PlayerState.rotMode = PLAYER_ROT_NONE;
    // The yaw goes back to a quarter turn and the rotation mode is off, so only the flag can turn
    // the frame. The move mode keeps the fighter travelling along +z.
    KIV_Vec3Set(&PlayerState.rotation, 0.0f, kHalfPi, 0.0f);
    PlayerState.flags |= PLAYER_FLAG_FACEMOVE;
    Frames(1);
    // The third row of the world matrix is the forward axis and the fourth is the position.
    EXPECT_NEAR(mFighterMesh.world._31, 0.0f, 1e-6f);
    EXPECT_NEAR(mFighterMesh.world._33, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(mFighterMesh.world._43, PlayerState.position.z);
}

TEST_F(PlayerTest, FighterTexturesFollowTheType)
{
    GiveFighterFrame();
    // An invented address that is only compared. Nothing in this test may use it as a texture.
    IDirect3DTexture9* own = reinterpret_cast<IDirect3DTexture9*>(0x100);
    IDirect3DTexture9* textures[1] = {own};
    mFighterMesh.textures = textures;
    mFighterMesh.materialCount = 1;
    // Type 2 takes the mesh's own texture back from this field after type 1 has replaced it.
    PlayerState.meshTexture0 = own;
    tagKIV2DOBJ standardB{};
    standardB.texture = reinterpret_cast<IDirect3DTexture9*>(0x200);
    PlayerState.texStandardB = &standardB;

    Player_SetFighterTextures(1);
    EXPECT_EQ(textures[0], standardB.texture);
    Player_SetFighterTextures(2);
    EXPECT_EQ(textures[0], own);
    EXPECT_EQ(PlayerState.fighterType, 2);
    // The same type again changes nothing.
    textures[0] = nullptr;
    Player_SetFighterTextures(2);
    EXPECT_EQ(textures[0], nullptr);

    // These fields point at locals of this test and must not outlive it.
    PlayerState.texStandardB = nullptr;
    mFighterMesh.textures = nullptr;
    mFighterMesh.materialCount = 0;
}

} // namespace
} // namespace lvtest
