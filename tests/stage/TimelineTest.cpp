// The stage timelines: camera keys at their frames, the opening, the
// pause while a cut-scene runs, the random camera, the sea spray, the
// cut-scene step and scene keys, the stage-5 swing and the stage-6 dawn.
#include "Effect/Effect3D.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_StageTimeline.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "StageFixture.h"
#include "System.h"

namespace lvtest {
namespace {

// Calls the stage timelines directly, with no stage started: no meshes are loaded and TearDown has
// no stage to release. What a test sees comes from the timeline function and the global records
// alone.
class TimelineTest : public StageTest {
protected:
    // Sets the frame and makes one call, without counting on from there, so a test can jump to any
    // frame in any order. Records changed by one call stay changed for the next unless the test
    // resets them.
    void Run(u8 stage, u32 frame)
    {
        StageNo = stage;
        StageFrame = frame;
        StageTimelineTable[stage]();
    }
};

TEST_F(TimelineTest, CameraAndScrollKeysActOnTheirFramesOnly)
{
    struct Case {
        u8 stage;
        u32 frame;
        D3DXVECTOR3 eye;
        s32 duration, easing;
        f32 scroll; // 0: not set
    };
    const Case cases[] = {
        {0, 60, {-0.01f, 16, -4}, 120, 60, 0},
        {0, 540, {-3.24f, 6.05f, -6.95f}, 120, -4, -0.25f},
        {1, 5200, {6.7f, 10.49f, -10.21f}, 300, 150, -0.6f},
        {3, 1400, {-7.73f, -4.66f, -20.46f}, 180, 90, -1.2f},
        {4, 800, {-4.74f, 33.55f, -1.64f}, 200, 100, -0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << int(c.stage) << " frame " << c.frame);
        // Camera and stage record are cleared for each row, so a move flag or scroll speed from
        // the previous key cannot pass for this one. It is also why a row without a scroll key
        // expects 0.
        GameCamera_Reset();
        StageState = {};
        Run(c.stage, c.frame - 1);
        EXPECT_EQ(StgCamera.flags & GAMECAMERA_EYE_MOVE, 0u) << "nothing on the frame before";
        Run(c.stage, c.frame);
        EXPECT_TRUE(StgCamera.flags & GAMECAMERA_EYE_MOVE);
        EXPECT_TRUE(VecNear(StgCamera.eyeMove.goal, c.eye));
        EXPECT_EQ(StgCamera.eyeMove.duration, c.duration);
        EXPECT_EQ(StgCamera.eyeMove.easing, c.easing);
        EXPECT_FLOAT_EQ(StageState.scrollSpeedTarget.x, c.scroll);
    }
    // Stage 0's camera turns manual at frame 60 and rolls at 360.
    GameCamera_Reset();
    Run(0, 59);
    EXPECT_FALSE(StgCamera.flags & GAMECAMERA_MANUAL);
    Run(0, 60);
    EXPECT_TRUE(StgCamera.flags & GAMECAMERA_MANUAL);
    Run(0, 360);
    EXPECT_FLOAT_EQ(StgCamera.rollMove.goal.x, 90.0f);
}

TEST_F(TimelineTest, TheOpeningSetsTheViewStartsTheCutSceneAndFadesInFromWhiteAfterStageZero)
{
    struct Case {
        u8 stage;
        u32 view;
        s16 demo;
        bool fade;
    };
    // The cut-scene number is eight times the stage plus one: stage 3 gives 25 and stage 6 gives
    // 49.
    for (const Case& c : {Case{0, 0, 1, false}, Case{1, 1, 9, true}, Case{3, 0, 25, true}, Case{6, 2, 49, true}}) {
        // The previous opening leaves its cut-scene running, and stages 0 to 4 do nothing while
        // one runs, so it has to be reset before each row.
        Demo_Reset();
        ScreenFade.alpha = 0.0f;
        ScreenFade.target = 0.0f;
        // No opening sets view 7, so a view that was not written shows up.
        ViewMode = 7;
        Run(c.stage, 0);
        EXPECT_EQ(ViewMode, c.view) << int(c.stage);
        EXPECT_EQ(ScreenFade.alpha == 255.0f && ScreenFade.target == 0.0f, c.fade) << int(c.stage);
        EXPECT_TRUE(DemoState.flags & DF_RUN) << int(c.stage);
        EXPECT_EQ(DemoState.id, c.demo) << int(c.stage);
    }
}

TEST_F(TimelineTest, StagesZeroToFourWaitWhileACutSceneRunsAndFiveAndSixGoOn)
{
    DemoState.flags = DF_RUN;
    for (u8 stage = 0; stage < 7; ++stage) {
        GameCamera_Reset();
        ViewMode = 7;
        Run(stage, 0);
        EXPECT_EQ(ViewMode != 7, stage >= 5) << int(stage);
    }
    GameCamera_Reset();
    // The run flag is still set here, so this later key shows that stage 5 goes on during a
    // cut-scene beyond its opening too.
    Run(5, 1340);
    EXPECT_TRUE(ChrCamera.flags & GAMECAMERA_MANUAL);
}

TEST_F(TimelineTest, StageTwosRandomCameraStartsAt4700ThenEvery500Frames)
{
    // 4600 and 4800 rule out a shorter period around the first change, 4999 a change one frame
    // early, and 5250 a period of 250.
    for (u32 frame : {4600u, 4700u, 4800u, 4999u, 5000u, 5250u, 5500u}) {
        GameCamera_Reset();
        Run(2, frame);
        const bool moved = (StgCamera.flags & GAMECAMERA_TARGET_MOVE) != 0;
        EXPECT_EQ(moved, frame == 4700 || frame == 5000 || frame == 5500) << frame;
    }
    // From above the new depth stays within 8 of the current target's.
    ViewMode = 0;
    // The goal is random, so it is drawn 20 times and checked by range: with the target at 10, the
    // new depth must lie from 2 to 18. The eye goes to minus half of it, so a depth of 18 puts the
    // eye at -9.
    for (int i = 0; i < 20; ++i) {
        GameCamera_Reset();
        StgCamera.target.z = 10.0f;
        Run(2, 5000);
        const f32 z = StgCamera.targetMove.goal.z;
        EXPECT_GE(z, 2.0f);
        EXPECT_LE(z, 18.0f);
        EXPECT_FLOAT_EQ(StgCamera.eyeMove.goal.z, -z / 2.0f);
        EXPECT_EQ(StgCamera.rollMove.goal.x < 0.0f, z > 0.0f);
    }
}

TEST_F(TimelineTest, SeaSprayFollowsALowFighterAndThickensWithQuality)
{
    struct Case {
        u32 quality;
        f32 playerY;
        int spawned;
    };
    // Frames 1201 to 1300: every 8th, 4th or 2nd.
    for (const Case& c : {Case{0, -1, 12}, Case{1, -1, 25}, Case{2, -1, 50}, Case{2, 0, 0}}) {
        // Emptying the pool keeps the spray of one row out of the next row's count.
        Effect3D_Initialize();
        GameConfig.quality = c.quality;
        PlayerState.position = D3DXVECTOR3(1, c.playerY, 3);
        for (u32 frame = 1201; frame <= 1300; ++frame) {
            Run(1, frame);
        }
        EXPECT_EQ(Live(56), c.spawned) << "quality " << c.quality << " y " << c.playerY;
    }
    Effect3D_Initialize();
    PlayerState.position.y = -1;
    // 3400 divides by 2, 4 and 8, so the interval alone would allow spray here; its absence comes
    // from the end of the range.
    Run(1, 3400);
    EXPECT_EQ(Live(56), 0) << "the spray ends at 3399";
}

TEST_F(TimelineTest, StageThreeStepKeysActOnceAndTheLockOnPassageMovesTheFighter)
{
    // The key hangs on the cut-scene's step, not on the frame. Moving the step from 40 to 41 is
    // also what stops it acting again on the next call.
    DemoState.step = 40;
    Run(3, 5);
    EXPECT_EQ(DemoState.step, 41);
    EXPECT_EQ(ViewMode, 2u);
    EXPECT_EQ(PlayerState.flags, PLAYER_FLAG_PULL_X | PLAYER_FLAG_PULL_Y);
    EXPECT_FLOAT_EQ(PlayerState.pullGoal.y, -23.0f);
    EXPECT_TRUE(VecNear(ChrCamera.eyeMove.goal, D3DXVECTOR3(-10.8f, -22, 0)));
    Run(3, 6);
    EXPECT_EQ(DemoState.step, 41);

    DemoState.step = 44;
    DemoState.flags = DF_RUN;
    Run(3, 7);
    EXPECT_EQ(DemoState.step, 44) << "not while the cut-scene runs";
    DemoState.flags = 0;
    Run(3, 8);
    EXPECT_EQ(DemoState.step, 45);
    // The whole value is compared, so the two pull flags set at step 40 must be gone by now.
    EXPECT_EQ(PlayerState.flags, 0x4A00u);

    // The passage is planned from where the fighter stands: (-5, 2, 0) leads to a path point 5
    // higher and 3 nearer, (-5, 7, -3). The twist starts from the present 0.5 and ends at 290
    // degrees, 5.061455 in radians.
    PlayerState.position = D3DXVECTOR3(-5, 2, 0);
    PlayerState.twist = 0.5f;
    Run(3, 10001);
    EXPECT_TRUE(StageState.scrollFlags & STAGE_TILE_Z);
    EXPECT_TRUE(VecNear(StageState.scrollSpeedTarget, D3DXVECTOR3(-0.4f, 0, -0.08f)));
    EXPECT_EQ(PlayerState.moveMode, PLAYER_MOVE_EASED);
    EXPECT_TRUE(VecNear(PlayerState.pathPoint[1], D3DXVECTOR3(-5, 7, -3)));
    EXPECT_EQ(PlayerState.moveFrames, 300);
    EXPECT_EQ(PlayerState.rotMode, PLAYER_ROT_EASED);
    EXPECT_FLOAT_EQ(PlayerState.twistFrom, 0.5f);
    EXPECT_FLOAT_EQ(PlayerState.twistTo, 5.061455f);

    // Set by hand so that its removal at frame 10940 can be seen.
    PlayerState.flags |= PLAYER_FLAG_NOPAD;
    Run(3, 10820);
    EXPECT_TRUE(VecNear(PlayerState.pathPoint[0], D3DXVECTOR3(-18, 24, -16)));
    EXPECT_EQ(PlayerState.rotMode, PLAYER_ROT_NONE);
    EXPECT_FLOAT_EQ(PlayerState.twistFrom, -2.0f * 3.14159265f);
    Run(3, 10940);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_NOPAD);
}

TEST_F(TimelineTest, SceneKeysAdvanceTheSceneAndJumpTheTimeline)
{
    GameSceneNo = 1;
    Run(4, 123);
    // Run had set the frame to 123; the scene key overwrites it from inside the timeline, so code
    // after the call must not rely on the frame it passed in.
    EXPECT_EQ(StageFrame, 10000u);
    EXPECT_EQ(GameSceneNo, 2);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_PULL_X);
    EXPECT_TRUE(VecNear(StgCamera.eyeMove.goal, D3DXVECTOR3(10.28f, 5.53f, -5.62f)));
    Run(4, 124);
    EXPECT_EQ(GameSceneNo, 2) << "scene 2 has no key";
    GameSceneNo = 5;
    Run(4, 125);
    EXPECT_EQ(GameSceneNo, 6);
    EXPECT_EQ(ViewMode, 1u);
    // Both flags are masked and compared with one, which proves that the x pull left by scene 1
    // was taken off as the z pull went on.
    EXPECT_EQ(PlayerState.flags & (PLAYER_FLAG_PULL_X | PLAYER_FLAG_PULL_Z), PLAYER_FLAG_PULL_Z);
}

TEST_F(TimelineTest, StageFivesSwingCirclesBothCamerasThenHandsOver)
{
    DemoState.flags = DF_RUN;
    // Leftover values are planted, so the counter of 0 below shows that the scene key restarts the
    // swing.
    StageTimeline_SetSwing({50, 1, 2});
    GameSceneNo = 1;
    Run(5, 100);
    EXPECT_EQ(GameSceneNo, 2);
    EXPECT_EQ(StageTimeline_GetSwing().counter, 0);
    EXPECT_TRUE(VecNear(PlayerState.pullGoal, D3DXVECTOR3(-5, 0, 30)));
    // The swing takes 181 calls, counter 0 to 180. The eye circles at a distance of 16 about a
    // point pushed along z to 30: at 90 it stands at (-16, 0, 15), and at the end at 30 - 16 = 14
    // in front of it.
    for (int c = 0; c <= 90; ++c) {
        Run(5, 101 + c);
    }
    // Halfway: a quarter turn and half the push.
    EXPECT_TRUE(VecNear(StgCamera.eye, D3DXVECTOR3(-16, 0, 15), 1e-3f));
    EXPECT_TRUE(VecNear(ChrCamera.goalEye, StgCamera.eye));
    for (int c = 91; c <= 180; ++c) {
        Run(5, 101 + c);
    }
    EXPECT_EQ(GameSceneNo, 3);
    EXPECT_TRUE(VecNear(StgCamera.eyeMove.goal, D3DXVECTOR3(0, 0, 14)));
    EXPECT_NEAR(StageState.scrollRotSpeedTarget.y, 0.2f * 3.14159265f / 180.0f, 1e-7f);
}

TEST_F(TimelineTest, StageSixDawnsOver8000FramesUntilTheLastScenes)
{
    struct Case {
        u32 frame;
        f32 t;
    };
    // The blend is the frame over 8000, held at 1: frame 4000 gives 0.5 and so a darkness of 0.4,
    // a player red of 0.4 and a light green of 0.85, while 9000 stays at the full values.
    for (const Case& c : {Case{4000, 0.5f}, Case{9000, 1.0f}}) {
        Run(6, c.frame);
        EXPECT_FLOAT_EQ(StageState.darknessTarget, 0.8f * c.t);
        EXPECT_FLOAT_EQ(PlayerAmbientColour.r, 0.5f - 0.2f * c.t);
        EXPECT_FLOAT_EQ(EnemyAmbientColour.g, 0.2f + 0.1f * c.t);
        D3DLIGHT9 light{};
        ASSERT_EQ(mDevice->GetLight(1, &light), D3D_OK);
        EXPECT_FLOAT_EQ(light.Diffuse.g, 0.7f + 0.3f * c.t);
    }
    // Zeroed so that a dawn still running would show by writing 0.8 again.
    StageState.darknessTarget = 0;
    GameSceneNo = 6;
    Run(6, 9001);
    EXPECT_EQ(GameSceneNo, 7);
    EXPECT_EQ(ViewMode, 2u);
    EXPECT_EQ(StageState.darknessTarget, 0.0f) << "no dawn after scene 3";
    GameSceneNo = 5;
    // An eighth of a degree per frame makes a full turn 2880 frames long. The scene is set back by
    // hand because the call before moved it to 7.
    FrameCounter = 720; // 90 degrees
    Run(6, 9002);
    EXPECT_TRUE(VecNear(StgCamera.target, D3DXVECTOR3(10, 0, 50), 1e-3f));
    EXPECT_TRUE(StgCamera.flags & GAMECAMERA_MANUAL);
}

} // namespace
} // namespace lvtest
