// The game cameras: view-mode presets and the approach to them, timed moves
// and their frames, pause and freeze, following the player, the shake's
// delay, strength and end, and which KIV camera receives which camera.
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KivFixture.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/Player.h"

#include <cmath>

namespace lvtest {
namespace {

::testing::AssertionResult VecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-4f)
{
    // The check is per axis, so a vector passes when x, y and z are each within the tolerance,
    // whatever the length of the whole difference.
    if (std::fabs(actual.x - expected.x) > tolerance || std::fabs(actual.y - expected.y) > tolerance ||
        std::fabs(actual.z - expected.z) > tolerance) {
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                             << ") is not (" << expected.x << ", " << expected.y << ", "
                                             << expected.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Starts each test from the same state: no mode or debug flags, a zeroed player and both cameras
// resting on preset 1, with the eye at (-0.01, 0, -16). The expected numbers in the tests are
// worked out from that eye.
class GameCameraTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        GameModeFlags = 0;
        DebugViewFlags = 0;
        // Must be set before GameCamera_Reset, which snaps the cameras to the preset of the
        // current view mode.
        ViewMode = 1;
        PlayerState = {};
        GameCamera_Reset();
    }
    void TearDown() override
    {
        // ViewMode is a global, so it goes back to 0 for whatever test runs next.
        ViewMode = 0;
        KivLayerTest::TearDown();
    }
    // One frame of both cameras, in the game's order.
    static void Frame()
    {
        // The second argument is the index of the KIV camera that receives the result: 0 for
        // ChrCamera, 1 for StgCamera.
        GameCamera_Update(&ChrCamera, 0);
        GameCamera_Update(&StgCamera, 1);
    }
};

TEST_F(GameCameraTest, ResetSnapsBothCamerasToTheViewModePreset)
{
    struct Case {
        u32 viewMode;
        D3DXVECTOR3 eye;
    };
    const Case cases[] = {{0, {-0.01f, 16.0f, 0.0f}}, {1, {-0.01f, 0.0f, -16.0f}}, {2, {-12.0f, 2.0f, 0.0f}}};
    for (const Case& c : cases) {
        ViewMode = c.viewMode;
        GameCamera_Reset();
        for (const GameCamera* camera : {&ChrCamera, &StgCamera}) {
            EXPECT_TRUE(VecNear(camera->eye, c.eye)) << "view mode " << c.viewMode;
            EXPECT_TRUE(VecNear(camera->goalEye, c.eye));
            EXPECT_TRUE(VecNear(camera->target, {0.0f, 0.0f, 0.0f}));
            EXPECT_TRUE(VecNear(camera->up, {0.0f, 1.0f, 0.0f}));
            EXPECT_EQ(camera->flags, 0u);
        }
    }
}

TEST_F(GameCameraTest, AnAutomaticCameraApproachesTheNewPresetByEightPercentAFrame)
{
    ViewMode = 2;
    Frame();
    // -0.01 - (-0.01 + 12) x 0.08, 0 - (0 - 2) x 0.08, -16 - (-16) x 0.08
    EXPECT_TRUE(VecNear(ChrCamera.eye, {-0.01f - 11.99f * 0.08f, 0.16f, -16.0f * 0.92f}));
    // No shake is running, so nothing is added to the eye on its way to finalEye.
    EXPECT_TRUE(VecNear(ChrCamera.finalEye, ChrCamera.eye));
    // Each frame leaves 92% of the gap. After 401 frames the 16 units on z have shrunk far below
    // the 0.02 allowed.
    for (int i = 0; i < 400; ++i) {
        Frame();
    }
    EXPECT_TRUE(VecNear(StgCamera.eye, {-12.0f, 2.0f, 0.0f}, 0.02f));
}

TEST_F(GameCameraTest, ViewModesOutsideThePresetsLeaveTheGoals)
{
    // The camera is automatic here, so a preset would overwrite this goal. Mode 3 has none, and
    // the hand-set value has to survive the update.
    ChrCamera.goalEye = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    ViewMode = 3;
    Frame();
    EXPECT_TRUE(VecNear(ChrCamera.goalEye, {1.0f, 2.0f, 3.0f}));
}

TEST_F(GameCameraTest, AOneFrameMoveReachesItsGoalOnTheSecondFrameAndEnds)
{
    // The manual flag keeps the view mode's preset from replacing the goals while the move runs.
    ChrCamera.flags |= GAMECAMERA_MANUAL;
    const D3DXVECTOR3 goal(4.0f, 5.0f, 6.0f);
    // A move of length n shows frames 0 to n, which takes n + 1 updates. Length 1 therefore needs
    // two: the start, then the goal.
    GameCamera_MoveEye(&ChrCamera, &goal, 1, 0);
    Frame();
    EXPECT_TRUE(VecNear(ChrCamera.eye, {-0.01f, 0.0f, -16.0f})) << "frame 0 is the start";
    EXPECT_NE(ChrCamera.flags & GAMECAMERA_EYE_MOVE, 0u);
    Frame();
    EXPECT_TRUE(VecNear(ChrCamera.eye, goal));
    EXPECT_EQ(ChrCamera.flags & GAMECAMERA_EYE_MOVE, 0u);
    // A manual camera stays where the move left it.
    Frame();
    // The approach also runs for a manual camera, so an old preset left in goalEye would have
    // drawn the eye 8% back by now.
    EXPECT_TRUE(VecNear(ChrCamera.eye, goal));
}

TEST_F(GameCameraTest, ANewMoveStartsFromWhereTheRunningOneHasGot)
{
    ChrCamera.flags |= GAMECAMERA_MANUAL;
    const D3DXVECTOR3 first(0.0f, 0.0f, 0.0f);
    GameCamera_MoveTarget(&ChrCamera, &first, 10, 0);
    ChrCamera.target = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    // Replaces the move begun above with one that starts at (10, 0, 0). The start pointer is the
    // camera's own target, the same field the move goes on to write.
    GameCamera_MoveTargetFromTo(&ChrCamera, &ChrCamera.target, &first, 10, 0);
    Frame();
    Frame();
    // Kept as a copy, because the frames that follow change the target.
    const D3DXVECTOR3 midway = ChrCamera.target;
    const D3DXVECTOR3 second(0.0f, 8.0f, 0.0f);
    GameCamera_MoveTarget(&ChrCamera, &second, 4, 0);
    // The start is the target as last shown, not the first move's start, so changing course causes
    // no jump. The frame count begins again at 0.
    EXPECT_TRUE(VecNear(ChrCamera.targetMove.start, midway));
    EXPECT_EQ(ChrCamera.targetMove.frame, 0);
    // Five updates for a move of length 4, frames 0 to 4.
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_TRUE(VecNear(ChrCamera.target, second));
}

TEST_F(GameCameraTest, PauseHoldsMovesAndShakeButNotTheApproach)
{
    ChrCamera.flags |= GAMECAMERA_MANUAL;
    // No timed move touches the roll, so it shows the approach by itself.
    ChrCamera.goalRoll = D3DXVECTOR3(50.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 goal(0.0f, 0.0f, 0.0f);
    GameCamera_MoveEye(&ChrCamera, &goal, 10, 0);
    GameCamera_Shake(&ChrCamera, 1.0f, 1.0f, 0, 10, 10);
    Frame();
    const D3DXVECTOR3 eye = ChrCamera.eye;
    // Both counters are read after one running frame, so a hold that reset them to 0 would not
    // pass for one that keeps them.
    const s32 moveFrame = ChrCamera.eyeMove.frame;
    const s32 shakeFrame = ChrCamera.shakeFrame;
    GameModeFlags |= GAMEMODE_PAUSE;
    // Two paused frames follow one running frame. The roll still gets three steps of 8%, from 0 to
    // about 11.07 of 50.
    Frame();
    Frame();
    EXPECT_TRUE(VecNear(ChrCamera.eye, eye));
    EXPECT_EQ(ChrCamera.eyeMove.frame, moveFrame);
    EXPECT_EQ(ChrCamera.shakeFrame, shakeFrame);
    // 50 x 0.92^3 after the three frames.
    EXPECT_NEAR(ChrCamera.roll.x, 50.0f * (1.0f - 0.92f * 0.92f * 0.92f), 1e-3f);
    // The freeze switch of the debug overlay holds them the same way.
    GameModeFlags = 0;
    // The pause flag is already cleared, so the freeze alone has to hold the move here.
    DebugViewFlags = DEBUGVIEW_FREEZE;
    Frame();
    EXPECT_EQ(ChrCamera.eyeMove.frame, moveFrame);
}

TEST_F(GameCameraTest, TheGoalTargetFollowsThePlayer)
{
    ChrCamera.flags |= GAMECAMERA_FOLLOW_PLAYER;
    PlayerState.position = D3DXVECTOR3(3.0f, -2.0f, 1.0f);
    Frame();
    // The goal takes the player's position at once, while the target covers only 8% of the way: 3
    // x 0.08 = 0.24.
    EXPECT_TRUE(VecNear(ChrCamera.goalTarget, PlayerState.position));
    EXPECT_TRUE(VecNear(ChrCamera.target, {0.24f, -0.16f, 0.08f}));
    // The player has not moved, yet the goal target is back at the origin after the next frame, so
    // clearing the moves also ends the following.
    GameCamera_ClearMoves(&ChrCamera);
    Frame();
    EXPECT_TRUE(VecNear(ChrCamera.goalTarget, {0.0f, 0.0f, 0.0f}));
}

TEST_F(GameCameraTest, AShakeRunsThroughItsDelayStrengthAndFade)
{
    // Identity inverse view: the offset is the raw sine pair.
    GameCamera_Shake(&StgCamera, 1.0f, 0.5f, 1, 2, 2);
    Frame();
    EXPECT_TRUE(VecNear(StgCamera.shakeOffset, {0.0f, 0.0f, 0.0f})) << "the delay";
    // Keeps the shake bit and drops all other flags.
    StgCamera.flags &= GAMECAMERA_SHAKE;
    // The update turns the offset by the inverse view and then sends the camera, which writes that
    // matrix again. It has to be reset to identity before each update for x and y to stay
    // readable.
    KIV_MtxIdentity(&KIV_InvViewMtx[1]);
    GameCamera_Update(&StgCamera, 1);
    EXPECT_TRUE(VecNear(StgCamera.shakeOffset, {0.0f, 0.0f, 0.0f})) << "n = 0";
    // The delay frame is not counted: shakeFrame is 1 only after the update that showed n = 0.
    EXPECT_EQ(StgCamera.shakeFrame, 1);
    // Strengths for n = 1 to 4. The duration of 2 is at full strength, then the fade of 2 gives 1
    // - 1/2 and 1 - 2/2.
    const float strengths[] = {1.0f, 1.0f, 0.5f, 0.0f};
    for (int n = 1; n <= 4; ++n) {
        KIV_MtxIdentity(&KIV_InvViewMtx[1]);
        const D3DXVECTOR3 eye = StgCamera.eye;
        GameCamera_Update(&StgCamera, 1);
        const float s = strengths[n - 1];
        // The two axes step by 77 and 69 degrees a frame. At n = 3, x is sin(231) x 0.5, about
        // -0.389, and y is sin(207) x 0.5 x 0.5, about -0.113.
        const float x = std::sin(77.0f * n * 3.14159265f / 180.0f) * s;
        const float y = std::sin(69.0f * n * 3.14159265f / 180.0f) * 0.5f * s;
        EXPECT_TRUE(VecNear(StgCamera.shakeOffset, {x, y, 0.0f}, 1e-3f)) << "n = " << n;
        // The offset goes into finalEye only. The eye rests on its goal, so the value read before
        // the update still holds.
        EXPECT_TRUE(VecNear(StgCamera.finalEye, eye + StgCamera.shakeOffset, 1e-3f));
    }
    EXPECT_EQ(StgCamera.flags & GAMECAMERA_SHAKE, 0u) << "over after duration + fade";
    GameCamera_Update(&StgCamera, 1);
    EXPECT_TRUE(VecNear(StgCamera.shakeOffset, {0.0f, 0.0f, 0.0f}));
}

TEST_F(GameCameraTest, WithoutFadeTheShakeEndsRightAfterItsDuration)
{
    GameCamera_Shake(&ChrCamera, 1.0f, 1.0f, 0, 3, 0);
    // The flag is set before each of the four updates, n = 0 to 3, and the fourth clears it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(ChrCamera.flags & GAMECAMERA_SHAKE, 0u) << i;
        Frame();
    }
    EXPECT_EQ(ChrCamera.flags & GAMECAMERA_SHAKE, 0u);
    GameCamera_Shake(&ChrCamera, 1.0f, 1.0f, 0, 3, 0);
    // Stopping takes effect without an update, and clears the amplitude along with the flag.
    GameCamera_StopShake(&ChrCamera);
    EXPECT_EQ(ChrCamera.flags & GAMECAMERA_SHAKE, 0u);
    EXPECT_EQ(ChrCamera.shakeAmplitudeX, 0.0f);
}

TEST_F(GameCameraTest, EachCameraReachesItsOwnKivCamera)
{
    ViewMode = 0;
    ChrCamera.flags |= GAMECAMERA_MANUAL;
    ChrCamera.eye = D3DXVECTOR3(0.0f, 0.0f, -5.0f);
    // With the goal on the eye the approach has nothing to cover, so the manual camera stays at -5
    // through the frame.
    ChrCamera.goalEye = ChrCamera.eye;
    Frame();
    EXPECT_TRUE(VecNear(GetCamera(0)->eye, {0.0f, 0.0f, -5.0f}));
    EXPECT_TRUE(VecNear(GetCamera(1)->eye, StgCamera.finalEye));
    // Row 3 of the inverse view is the eye.
    EXPECT_NEAR(KIV_InvViewMtx[0]._43, -5.0f, 1e-4f);
    // SetCurrent sends only a camera that is not the current one, unless forced.
    ChrCamera.finalEye = D3DXVECTOR3(0.0f, 0.0f, -7.0f);
    // Makes StgCamera the current camera, so the next call sees ChrCamera as a change and sends
    // it.
    GameCamera_SetCurrent(&StgCamera, 0);
    EXPECT_TRUE(VecNear(GetCamera(0)->eye, {0.0f, 0.0f, -5.0f}));
    GameCamera_SetCurrent(&ChrCamera, 0);
    EXPECT_TRUE(VecNear(GetCamera(0)->eye, {0.0f, 0.0f, -7.0f}));
    ChrCamera.finalEye = D3DXVECTOR3(0.0f, 0.0f, -9.0f);
    GameCamera_SetCurrent(&ChrCamera, 0);
    // ChrCamera is already current, so its new finalEye of -9 is held back until the forced call
    // below.
    EXPECT_TRUE(VecNear(GetCamera(0)->eye, {0.0f, 0.0f, -7.0f}));
    GameCamera_SetCurrent(&ChrCamera, 1);
    EXPECT_TRUE(VecNear(GetCamera(0)->eye, {0.0f, 0.0f, -9.0f}));
}

} // namespace
} // namespace lvtest
