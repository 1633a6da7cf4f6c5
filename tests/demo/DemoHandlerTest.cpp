// The per-demo handlers and the hooks around them.
#include "DemoFixture.h"

#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "SaveData.h"

namespace demotest {

TEST_F(DemoTest, BossModeCountsDownAndEnds)
{
    StageNo = 2;
    Demo_BossModeStart(90000);
    EXPECT_EQ(StageScores[2].bossTime, 90000);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_BONUS_COUNTDOWN);
    RunScore = ScoreRecord{};
    Demo_BossModeEnd(0);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_BONUS_COUNTDOWN);
    EXPECT_EQ(RunScore.score, 0u) << "an escaped boss pays nothing";

    // A destroyed boss pays three points a count left; a count no bonus
    // could pay stops at the largest score.
    const struct {
        s32 count;
        u32 score;
    } cases[] = {{90000, 270000u}, {2000000000, 99999999u}};
    for (const auto& c : cases) {
        RunScore = ScoreRecord{};
        Demo_BossModeStart(c.count);
        Demo_BossModeEnd(1);
        EXPECT_EQ(RunScore.score, c.score) << c.count;
    }
}

TEST_F(DemoTest, BossEndMarksTheStageResultAndRequestsNothingUntilItEnds)
{
    SetScript(0, "wait 1000;\n");
    Demo_Start(3, 0);
    Frames(1);
    EXPECT_EQ(DemoState.flags & (DF_STAGERESULT | DF_SKIPMUSIC), DF_STAGERESULT | DF_SKIPMUSIC);
}

// The enemy bonus of a paid boss end: counted by the tally, or at the end of
// a demo skipped before it; never twice.
TEST_F(DemoTest, TheStageResultIsPaidOnceTalliedOrSkipped)
{
    struct Case {
        const char* script;
        bool skip;
    };
    for (const Case& c : {Case{"wait 61;\neft_result ;\nwait 5;\nend ;\n", false}, Case{"wait 100;\nend ;\n", true}}) {
        SCOPED_TRACE(c.script);
        GameModeFlags = GAMEMODE_SCENE;
        StageNo = 0;
        RunScore = {};
        StageScores[0] = {};
        StageScores[0].destroyed = 10;
        StageScores[0].bossTime = 1500;
        SetScript(3, c.script);
        Demo_Start(3, 3);
        Frames(61);
        if (c.skip) {
            Press(5);
        }
        Frames(1);
        if (!c.skip) {
            EXPECT_TRUE(DemoState.flags & DF_RESULT);
            EXPECT_STREQ(DemoState.resultLine[0], "    1.50 x 3000 = 4500\n");
            EXPECT_STREQ(DemoState.resultLine[1], "      10 x 300  = 3000\n");
            EXPECT_STREQ(DemoState.resultLine[4], "  3000\n");
        }
        Press(5, false);
        Frames(10);
        EXPECT_FALSE(DemoState.flags & DF_RUN);
        EXPECT_EQ(RunScore.score, 3000u);
    }
}

TEST_F(DemoTest, StageChangeEndsASingleStageGame)
{
    GameModeFlags = GAMEMODE_SCENE;
    StageNo = 0;
    SetScript(0, "end ;\n");
    Demo_Start(3, 0);
    Frames(1);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_END);
    EXPECT_TRUE(LastRunFiled) << "the played stage is filed";
    EXPECT_EQ(StageNo, 0) << "the played stage stays";
    EXPECT_EQ(DemoState.requestId, DEMO_NO_REQUEST);
}

TEST_F(DemoTest, EndHandlersChainTheNextDemo)
{
    struct Case {
        s32 id;
        u16 next;
        u16 slot;
        u32 bits;
    } cases[] = {
        {10, 11, 2, DF_REQCLEAR | DF_NOSKIP},
        {18, 19, 2, DF_REQCLEAR},
        {42, 43, 2, DF_REQNOW},
    };
    for (const Case& c : cases) {
        SetUp();
        SetScript(0, "end ;\n");
        Demo_Start(c.id, 0);
        Frames(1);
        EXPECT_EQ(DemoState.requestId, c.next) << "demo " << c.id;
        EXPECT_EQ(DemoState.requestSlot, c.slot);
        EXPECT_EQ(DemoState.flags & c.bits, c.bits);
    }
}

TEST_F(DemoTest, LastDemoCompletesTheGame)
{
    for (const u32 mode : {0u, GAMEMODE_SCENE}) {
        SetUp();
        GameModeFlags = mode;
        SetScript(0, "end ;\n");
        Demo_Start(52, 0);
        Frames(1);
        EXPECT_TRUE(GameModeFlags & GAMEMODE_END);
        EXPECT_EQ(GameModeFlags & (GAMEMODE_COMPLETED | GAMEMODE_COMPLETED_TRUE),
                  mode ? GAMEMODE_COMPLETED_TRUE : GAMEMODE_COMPLETED);
    }
}

TEST_F(DemoTest, FightingDemoHandsThePadBackUntilItsLastFrames)
{
    SetScript(1, "wait 7000;\n");
    EnemySetController.flags = 0;
    Demo_Start(42, 1);
    Frames(1);
    EXPECT_EQ(DemoState.flags & (DF_GAMERUNS | DF_PLAYERCTRL | DF_TEXTSOLID | DF_TEXTCENTER),
              DF_GAMERUNS | DF_PLAYERCTRL | DF_TEXTSOLID | DF_TEXTCENTER);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_NOPAD);
    EXPECT_TRUE(EnemySetController.flags & 1u) << "the waves run";
    Frames(6069);
    EXPECT_TRUE(DemoState.flags & DF_PLAYERCTRL);
    Frames(1);
    EXPECT_FALSE(DemoState.flags & DF_PLAYERCTRL);
    EXPECT_EQ(PlayerState.flags & (PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT),
              PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT);
}

TEST_F(DemoTest, SkipSnapsTheCamerasBackUnlessKept)
{
    for (const bool keep : {false, true}) {
        SetUp();
        SetScript(0, "view_manual ;\nviewstg_posstart 1.0, 1.0, 1.0, 9.0, 9.0, 9.0, 100, 0;\nwait 1000;\n");
        Demo_Start(keep ? 18 : 4, 0);
        Frames(60);
        Press(5);
        Frames(1);
        EXPECT_FALSE(DemoState.flags & DF_RUN);
        EXPECT_EQ((StgCamera.flags & (GAMECAMERA_MANUAL | GAMECAMERA_EYE_MOVE)) != 0, keep) << "keep " << keep;
        EXPECT_FALSE(ChrCamera.flags & GAMECAMERA_MANUAL);
        EXPECT_EQ(DemoState.windowAlpha, 0.0f);
    }
}

} // namespace demotest
