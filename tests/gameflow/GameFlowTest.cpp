// One whole game on the sample data, driven through the real program with
// pad input: from the stage's opening to the high-score table, and the
// stored replay of that game played back to the same end.
#include "Application.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Replay.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"
#include "System.h"
#include "GraphicsSupport.h"
#include "TestSupport.h"
#include "Title/Title_Step.h"
#include "_Initialize.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr u32 kActionAccept = 0;
constexpr u32 kActionCancel = 1;
constexpr u32 kActionGatling = 2;
constexpr u32 kActionSkip = 5;
constexpr u32 kActionPause = 6;

class GameFlowTest : public lvtest::UserFolderTest {
protected:
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    void SetUp() override
    {
        UserFolderTest::SetUp();
        // Made once the user folder is set, so the log and saves go there.
        mApplication = std::make_unique<Orb::Application>(ProductName);
        ASSERT_TRUE(mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        // The Japanese script set, one shield, one continue.
        GameConfig.language = 0;
        GameConfig.cutsceneType = 0;
        GameConfig.fighterType = 0;
        GameConfig.credits = 1;
        GameConfig.initialShields = 0;
        std::snprintf(GameConfig.playerName, sizeof(GameConfig.playerName), "Tester");
    }
    void TearDown() override
    {
        lvtest::CloseApplication(*mApplication);
        mApplication.reset();
        UserFolderTest::TearDown();
    }

    // What the title does when a game or a playback is chosen.
    static void StartGame(u32 flags, u32 stageOrReplay)
    {
        System_ReleaseProcess();
        Main_Initialize(flags, stageOrReplay, GameConfig.fighterType, -1);
        ProcessMode = PROCESS_GAME;
    }

    // One frame with the pad as it stands; a pressed button is held after.
    // The game draws one frame in 60 (and the frame that leaves it): its
    // drawing changes nothing of the play and costs the most.
    void Frame()
    {
        // The gatling fires a burst each time its button is let go.
        if (mFire) {
            Hold(kActionGatling, (mFrames / 4) % 2 == 0);
        }
        mGameFrames += ProcessMode == PROCESS_GAME && !(GameModeFlags & GAMEMODE_REPLAY);
        mApplication->UpdateAll();
        if (ProcessMode == PROCESS_GAME) {
            mLastScore = RunScore.score;
            mLastReplayFrame = ReplayFrameIndex;
        }
        if (ProcessMode != PROCESS_GAME || mFrames % 60 == 0 || (GameModeFlags & GAMEMODE_END)) {
            mApplication->RenderAll();
        }
        for (u8& state : KIV_PadState) {
            if (state == KIV_BUTTON_PRESSED) {
                state = KIV_BUTTON_HELD;
            }
        }
        ++mFrames;
        CountKills();
    }
    static void Hold(u32 action, bool down)
    {
        KIV_PadState[GameConfig.buttons[action]] = down ? KIV_BUTTON_HELD : KIV_BUTTON_UP;
    }
    // Pressed for one frame, then let go.
    void Press(u32 action)
    {
        KIV_PadState[GameConfig.buttons[action]] = KIV_BUTTON_PRESSED;
        Frame();
        Hold(action, false);
    }
    // Frames until `done`; false when `limit` frames pass first.
    bool RunUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            Frame();
        }
        return done();
    }
    // Enemies of the wave types that died since the last frame.
    void CountKills()
    {
        for (u32 i = 0; i < ENEMY_POOL_SIZE; ++i) {
            const bool dead = EnemyPool[i].type != 0 && (EnemyPool[i].flags & ENEMY_DEAD);
            mKills += dead && !mDead[i];
            mDead[i] = dead;
        }
    }
    static std::string ReplayPath()
    {
        std::string folder;
        SaveData_GetUserFolder(&folder);
        char name[32];
        std::snprintf(name, sizeof(name), "%x.rep", GameConfig.installId);
        return folder + name;
    }
    static bool InRanking(u32 score)
    {
        for (const RankingEntry& entry : GameRanking.tables[0].groups[0]) {
            if ((entry.flags & RANKING_ENTRY_USED) && entry.ranked.score == score &&
                std::strcmp(entry.ranked.name, "Tester") == 0) {
                return true;
            }
        }
        return false;
    }

    // Plays the stored replay from the title to its end; the score and the
    // replay frame of its last game frame.
    void PlayBack(u32* score, u32* endFrame)
    {
        StartGame(GAMEMODE_REPLAY, GameConfig.installId);
        // The playback leaves where the recording met the continue panel, so
        // it never needs more frames than the recorded game took.
        EXPECT_TRUE(RunUntil([] { return ProcessMode == PROCESS_TITLE; }, mGameFrames))
            << "the playback ends by itself";
        *score = mLastScore;
        *endFrame = mLastReplayFrame;
    }

    std::unique_ptr<Orb::Application> mApplication;
    int mFrames = 0;
    int mKills = 0;
    // Frames spent in games that were not playbacks.
    int mGameFrames = 0;
    bool mFire = false;
    u32 mLastScore = 0;
    u32 mLastReplayFrame = 0;
    bool mDead[ENEMY_POOL_SIZE] = {};
};

TEST_F(GameFlowTest, OneGameRunsFromItsOpeningToTheHighScoresAndPlaysBackTheSame)
{
    StartGame(0, 0);
    mFire = true;

    // The opening cut-scene loads the stage's enemies, then the waves come.
    Frame();
    EXPECT_TRUE(DemoState.flags & DF_RUN);
    EXPECT_EQ(DemoState.id, 1);
    EXPECT_GT(EnemyScriptSlots[1].size, 0);
    EXPECT_EQ(ScreenFade.alpha, 255.0f) << "the opening fades in from the title's white";
    ASSERT_TRUE(RunUntil([] { return CountedEnemies > 0; }, 400)) << Log();
    EXPECT_FALSE(DemoState.flags & DF_RUN);
    EXPECT_EQ(ScreenFade.alpha, 0.0f);

    // The guardian's cut-scene, its fight and the stage's end with the tally.
    ASSERT_TRUE(RunUntil([] { return DemoState.id == 2; }, 1500)) << Log();
    EXPECT_GT(mKills, 0) << "the gatling brought down some of the wave";
    EXPECT_GT(RunScore.score, 0u) << "kills score";
    ASSERT_TRUE(RunUntil([] { return (HudState.flags & HUD_BOSS_SHOWN) != 0; }, 600)) << "the guardian's gauge";
    const u32 beforeGuardianFalls = RunScore.score;
    ASSERT_TRUE(RunUntil([] { return DemoState.id == 3; }, 1500)) << Log();
    EXPECT_GT(RunScore.score, beforeGuardianFalls) << "the guardian's fall and its bonus score";
    const u32 beforeTally = RunScore.score;
    ASSERT_TRUE(RunUntil([] { return (DemoState.flags & DF_RESULT) != 0; }, 200));
    const u32 destroyed = StageScores[0].destroyed;
    EXPECT_GT(destroyed, 0u) << "the tally counts the kills";
    EXPECT_EQ(RunScore.score, beforeTally + destroyed * 300) << "the enemy bonus is paid";
    EXPECT_NE(std::string(DemoState.resultLine[1]).find(" x 300  = "), std::string::npos) << DemoState.resultLine[1];
    EXPECT_FALSE(DemoState.flags & DF_STAGERESULT);

    // The stage links into stage 1 and its opening starts its waves.
    ASSERT_TRUE(RunUntil([] { return StageNo == 1; }, 300));
    EXPECT_TRUE(Logged("Stage_LinkLoad stage 1"));
    EXPECT_NE(StageModels[2], nullptr) << "stage 1's sky";
    EXPECT_NE(StageModels[6], nullptr) << "stage 1's sea";
    ASSERT_TRUE(RunUntil([] { return DemoState.id == 9 && (DemoState.flags & DF_RUN); }, 10));
    ASSERT_TRUE(RunUntil([] { return !(DemoState.flags & DF_RUN); }, 600));
    EXPECT_EQ(StageModels[2], StageState.bgModel);

    // Without fire the fighter's last shield soon goes.
    mFire = false;
    Hold(kActionGatling, false);
    ASSERT_TRUE(RunUntil([] { return (PlayerState.flags & PLAYER_FLAG_DESTROYED) != 0; }, 1500));
    const u32 finalScore = RunScore.score;
    ASSERT_TRUE(RunUntil([] { return (GameModeFlags & GAMEMODE_CONTINUE) != 0; }, 130));
    const u32 recordedEnd = ReplayFrameIndex;

    // Declined once the panel takes input: the game-over cut-scene, then the
    // title's result with the run filed.
    Press(kActionCancel);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_CONTINUE) << "the panel ignores its first 60 frames";
    ASSERT_TRUE(RunUntil([] { return !(PauseRequest[0] & PAUSE_REQ_INPUT_LOCKED); }, 80));
    Press(kActionCancel);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_CONTINUE);
    EXPECT_EQ(DemoState.id, 0);
    Frame();
    EXPECT_TRUE(DemoState.flags & DF_NOINTERRUPT) << "the game-over cut-scene cannot be interrupted";
    ASSERT_TRUE(RunUntil([] { return ProcessMode == PROCESS_TITLE; }, 600));
    EXPECT_EQ(Title.step, TITLE_STEP_RESULT);
    EXPECT_TRUE(LastRunFiled);
    EXPECT_EQ(LastRunEntry.ranked.score, finalScore);
    EXPECT_TRUE(Ranking_IsNewBest());
    EXPECT_TRUE(InRanking(finalScore)) << "the high-score table";
    EXPECT_EQ(GameConfig.gamesPlayed, 1u) << "the statistics";
    const std::string stored = lvtest::ReadFile(ReplayPath());
    ASSERT_GT(stored.size(), sizeof(ReplayHeader)) << "the best run's replay is stored";
    ReplayHeader header{};
    std::memcpy(&header, stored.data(), sizeof(header));
    EXPECT_EQ(header.frameCount, recordedEnd);
    EXPECT_STREQ(header.playerName, "Tester");
    // The result takes Accept from its 30th frame on.
    RunUntil([] { return false; }, 35);
    Press(kActionAccept);
    ASSERT_TRUE(RunUntil([] { return Title.step == TITLE_STEP_LOGO; }, 120)) << Title.step;

    // The stored replay plays back to the same end, also drawn another way.
    u32 score = 0;
    u32 end = 0;
    PlayBack(&score, &end);
    EXPECT_EQ(score, finalScore);
    EXPECT_EQ(end, recordedEnd);
    GameConfig.flags |= CONFIG_FLAG_BLUR_OFF | CONFIG_FLAG_ANAGLYPH;
    PlayBack(&score, &end);
    EXPECT_EQ(score, finalScore);
    EXPECT_EQ(end, recordedEnd);
}

// Stage 1's opening lets its waves loose when it ends, watched to its end or
// skipped at the first chance; never while it still plays.
TEST_F(GameFlowTest, StageOnesWavesStartWhenItsOpeningEnds)
{
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skipped" : "watched");
        StartGame(0, 1);
        ASSERT_TRUE(RunUntil([] { return DemoState.id == 9 && DemoState.frame >= DEMO_SKIP_FIRST_FRAME; }, 200));
        if (skip) {
            // The sample scripts hold the skip off through this opening; a
            // set that allows it must not lose the waves.
            DemoState.flags &= ~DF_NOSKIP;
            Press(kActionSkip);
            ASSERT_FALSE(DemoState.flags & DF_RUN) << "skipped";
        }
        ASSERT_TRUE(RunUntil(
            [] { return !(DemoState.flags & DF_RUN) || (EnemySetController.flags & ENEMYSET_RUNNING) != 0; }, 3000));
        EXPECT_FALSE(DemoState.flags & DF_RUN) << "the waves started under the cut-scene";
        EXPECT_TRUE(EnemySetController.flags & ENEMYSET_RUNNING) << "the waves run";
        EXPECT_TRUE(RunUntil([] { return CountedEnemies > 0; }, 1200)) << "the first wave comes";
    }
}

// Stage 1's last cut-scene ends on a white screen and the game links into
// stage 2, whose opening never runs the stage's own fade from white: the
// link clears the picture, watched or skipped.
TEST_F(GameFlowTest, TheStageAfterALinkIsSeen)
{
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "watched");
        StartGame(0, 1);
        ASSERT_TRUE(RunUntil([] { return DemoState.id == 9 && (DemoState.flags & DF_RUN); }, 10));
        // The boss has fallen: the stage's last cut-scene from its own script.
        Demo_Start(13, 4);
        if (skip) {
            ASSERT_TRUE(RunUntil([] { return DemoState.frame >= DEMO_SKIP_FIRST_FRAME; }, 200));
            DemoState.flags &= ~DF_NOSKIP;
            Press(kActionSkip);
        }
        ASSERT_TRUE(RunUntil([] { return StageNo == 2; }, 3000));
        EXPECT_GT(ScreenFade.alpha, 0.0f) << "the cut-scene ended on a full-screen colour";
        RunUntil([] { return false; }, 240);
        mApplication->RenderAll();
        UINT width = 0;
        const std::vector<lvtest::Pixel> picture = lvtest::ReadRenderTarget(&width);
        ASSERT_FALSE(picture.empty());
        double sum = 0.0;
        for (const lvtest::Pixel p : picture) {
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
        const double mean = sum / (picture.size() * 3.0 * 255.0);
        EXPECT_LT(mean, 0.9) << "stage 2 under a white screen, 240 frames after the link";
        EXPECT_EQ(ScreenFade.alpha, 0.0f);
    }
}

// A game that ends unfiled, left from the pause or after a continue, leaves
// the stored best replay of an earlier game as it was.
TEST_F(GameFlowTest, AGameLeftBeforeItsEndKeepsTheStoredBestReplay)
{
    // An earlier game, filed as the best run: its replay is stored.
    StartGame(0, 0);
    Frame();
    RunScore.score = 5000;
    Score_GameClear();
    GameModeFlags |= GAMEMODE_END;
    Frame();
    ASSERT_EQ(ProcessMode, PROCESS_TITLE);
    const std::string stored = lvtest::ReadFile(ReplayPath());
    ASSERT_FALSE(stored.empty());

    // Left from the pause with Escape.
    StartGame(0, 0);
    mFire = true;
    RunUntil([] { return false; }, 20);
    Press(kActionPause);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_PAUSE);
    SendMessageA(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    EXPECT_EQ(lvtest::ReadFile(ReplayPath()), stored);

    // Left with Escape after a continue, which would drop a best run's replay.
    StartGame(0, 0);
    Frame();
    GameModeFlags |= GAMEMODE_CONTINUE_USED;
    SendMessageA(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(lvtest::ReadFile(ReplayPath()), stored);
}

} // namespace
