// Starting, running, skipping and ending a demo.
#include "DemoFixture.h"

#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Player/Player.h"
#include "SaveData.h"

namespace demotest {

namespace {

// Demo ids without handlers run on their script alone.
constexpr s32 kScriptOnly = 4;

} // namespace

TEST_F(DemoTest, StartRunsTheScriptAtOnceAndTheEndRestoresThePlayer)
{
    SetScript(2, "plr_posset 1.0, 2.0, 3.0;\nplr_dispoff ;\nwait 2;\nend ;\n");
    PlayerState.flags = PLAYER_FLAG_SHADOWS;
    EnemySetController.flags = 1;
    Demo_Start(kScriptOnly, 2);

    EXPECT_EQ(DemoState.flags & (DF_RUN | DF_STARTFRAME), DF_RUN | DF_STARTFRAME);
    EXPECT_EQ(PlayerState.position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(PlayerState.flags, PLAYER_FLAG_SHADOWS | PLAYER_FLAG_NODISP | PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT);
    EXPECT_EQ(EnemySetController.flags & 1u, 0u) << "the wave script stops";
    EXPECT_EQ(DemoState.thread[0].wait, 2);

    Frames(1);
    EXPECT_TRUE(DemoState.flags & DF_RUN);
    EXPECT_EQ(DemoState.frame, 1u);
    Frames(1);
    EXPECT_FALSE(DemoState.flags & DF_RUN) << "end ran in the second update";
    EXPECT_TRUE(DemoState.flags & DF_END);
    EXPECT_EQ(PlayerState.flags, PLAYER_FLAG_SHADOWS) << "pad control, hits and display come back";
}

TEST_F(DemoTest, LinkedEndRestoresNothing)
{
    SetScript(0, "linknext ;\nend ;\n");
    Demo_Start(kScriptOnly, 0);
    Frames(1);
    EXPECT_TRUE(DemoState.flags & DF_RUN);
    EXPECT_FALSE(DemoState.flags & DF_LINKNEXT);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_NOPAD);
}

TEST_F(DemoTest, SkipIsTakenFromTheSixtiethFrame)
{
    for (const u32 pressFrame : {59u, 60u}) {
        SetUp();
        SetScript(0, "wait 1000;\n");
        Demo_Start(kScriptOnly, 0);
        Frames(static_cast<s32>(pressFrame));
        ASSERT_EQ(DemoState.frame, pressFrame);
        Press(5);
        Frames(1);
        Press(5, false);
        EXPECT_EQ((DemoState.flags & DF_RUN) == 0, pressFrame == 60u) << "press on frame " << pressFrame;
        EXPECT_EQ((DemoState.flags & DF_SKIPPED) != 0, pressFrame == 60u);
    }
}

TEST_F(DemoTest, SkipOffAndDemonstrationPlayRefuseTheSkip)
{
    struct Case {
        const char* script;
        u32 modeFlags;
    } cases[] = {{"skip_off ;\nwait 1000;\n", 0}, {"wait 1000;\n", GAMEMODE_DEMO | GAMEMODE_REPLAY}};
    for (const Case& c : cases) {
        SetUp();
        SetScript(0, c.script);
        GameModeFlags = c.modeFlags;
        Demo_Start(kScriptOnly, 0);
        Frames(70);
        Press(5);
        Frames(1);
        EXPECT_TRUE(DemoState.flags & DF_RUN) << c.script;
    }
}

TEST_F(DemoTest, InputWaitHoldsTheFrameUntilAccept)
{
    SetScript(0, "inputwait ;\nstep_set 7;\nwait 100;\n");
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(DemoState.frame, 1u) << "inputwait counts the frame it starts in";
    DemoState.image[0].flags = CHARA_SHOWN | CHARA_AIMED;
    DemoState.image[0].moving = 1;
    Frames(10);
    EXPECT_EQ(DemoState.frame, 1u);
    EXPECT_EQ(DemoState.image[0].easeFrame, 0);
    EXPECT_EQ(DemoState.step, 0);

    Press(0);
    Frames(1);
    EXPECT_EQ(DemoState.step, 7) << "the thread runs again in the frame of the press";
    EXPECT_EQ(DemoState.frame, 2u);
    EXPECT_EQ(DemoState.image[0].easeFrame, 1);
}

// A replay records no Accept: the one watching the playback gives it.
TEST_F(DemoTest, InputWaitTakesTheLiveAcceptInAPlayback)
{
    GameModeFlags = GAMEMODE_REPLAY;
    SetScript(0, "inputwait ;\nstep_set 7;\nwait 100;\n");
    Demo_Start(kScriptOnly, 0);
    Frames(10);
    EXPECT_EQ(DemoState.step, 0);
    Press(0);
    Frames(1);
    EXPECT_EQ(DemoState.step, 7);
}

TEST_F(DemoTest, MessageWaitIsReleasedOnceHalfTheMessageIsTyped)
{
    const std::string message(40, 'a');
    for (const u32 language : {0u, 1u}) {
        SetUp();
        GameConfig.language = language;
        SetScript(0, "text \"" + message + "\";\nmsgwait ;\nstep_set 1;\nwait 1000;\n");
        Demo_Start(kScriptOnly, 0);
        s32 frames = 0;
        while (DemoState.thread[0].flags & THREAD_MSGWAIT) {
            ASSERT_LT(frames, 1000);
            ASSERT_LE(DemoState.typeCount, 20.0f);
            Frames(1);
            ++frames;
        }
        EXPECT_GT(DemoState.typeCount, 20.0f);
        const s32 wait = language == 1 ? 100 : 75;
        EXPECT_EQ(DemoState.thread[0].wait, wait - 1) << "the frame of the release counts";
        Frames(wait - 2);
        EXPECT_EQ(DemoState.step, 0);
        Frames(1);
        EXPECT_EQ(DemoState.step, 1);
    }
}

TEST_F(DemoTest, EmptyMessageNeverReleasesTheWait)
{
    SetScript(0, "text \"\";\nmsgwait ;\n");
    Demo_Start(kScriptOnly, 0);
    Frames(500);
    EXPECT_TRUE(DemoState.thread[0].flags & THREAD_MSGWAIT);
    EXPECT_EQ(DemoState.typeSpeed, 0.0f);
}

TEST_F(DemoTest, RequestWaitsForItsConditionAndKeepsItsBits)
{
    SetScript(3, "wait 1000;\n");
    CountedEnemies = 2;
    Demo_Request(DF_REQCLEAR | DF_NOSKIP, 12, 3);
    Demo_StartPending();
    EXPECT_FALSE(DemoState.flags & DF_RUN);

    CountedEnemies = 0;
    Demo_StartPending();
    EXPECT_TRUE(DemoState.flags & DF_RUN);
    EXPECT_EQ(DemoState.id, 12);
    EXPECT_EQ(DemoState.thread[0].text, &DemoScriptSlots[3]);
    EXPECT_TRUE(DemoState.flags & DF_NOSKIP);
    EXPECT_EQ(DemoState.flags & (DF_REQNOW | DF_REQCLEAR), 0u);
    EXPECT_EQ(DemoState.requestId, DEMO_NO_REQUEST);
}

TEST_F(DemoTest, RequestWithoutStartBitStaysPending)
{
    Demo_Request(0, 5, 0xFFFF);
    Demo_StartPending();
    EXPECT_FALSE(DemoState.flags & DF_RUN);
    EXPECT_EQ(DemoState.requestId, 5);
}

TEST_F(DemoTest, GameOverCannotBeInterrupted)
{
    SetScript(0, "wait 1;\n");
    Demo_Start(0, -1);
    Frames(1);
    EXPECT_TRUE(DemoState.flags & DF_NOINTERRUPT);
    EXPECT_TRUE(DemoState.flags & DF_NOSKIP);
    Demo_Start(kScriptOnly, 0);
    EXPECT_EQ(DemoState.id, 0);
    EXPECT_EQ(DemoState.thread[0].text, nullptr);
}

TEST_F(DemoTest, WindowFadesInWhileRunningAndOutAfterwards)
{
    SetScript(0, "wait 100;\nnoblack ;\nwait 1000;\n");
    Demo_Start(kScriptOnly, 0);
    Frames(70);
    EXPECT_EQ(DemoState.windowAlpha, 255.0f);
    Frames(40);
    EXPECT_LT(DemoState.windowAlpha, 255.0f);
    Frames(60);
    EXPECT_EQ(DemoState.windowAlpha, 0.0f);
}

} // namespace demotest
