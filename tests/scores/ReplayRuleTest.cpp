// What the end of a game does with this installation's replay: a new best
// run keeps its replay, a best run reached with a continue drops the stored
// one, and a playback leaves the file alone.
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Replay.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "TestSupport.h"
#include "sAppAchieve.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class ReplayRuleTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        std::memset(static_cast<void*>(&GameConfig), 0, sizeof(GameConfig));
        std::memset(static_cast<void*>(&GameRanking), 0, sizeof(GameRanking));
        std::memset(static_cast<void*>(&DemoState), 0, sizeof(DemoState));
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        GameConfig.installId = 0xABC;
        GameModeFlags = 0;
        StageNo = 0;
        Score_InitRecord(&RunScore);
        for (ScoreRecord& stage : StageScores) {
            Score_InitRecord(&stage);
        }
        REPLAY_Initialize(0, -1);
    }
    void TearDown() override
    {
        AppAchieve_Destroy();
        UserFolderTest::TearDown();
    }
    std::string ReplayPath() const { return UserFolder() + "/abc.rep"; }
    bool ReplayExists() const
    {
        std::FILE* file = std::fopen(ReplayPath().c_str(), "rb");
        if (file) {
            std::fclose(file);
        }
        return file != nullptr;
    }
    // A finished game whose run is the best so far.
    static void EndBestGame(u32 flags)
    {
        RunScore.score = 5000;
        StageScores[0].score = 5000;
        GameModeFlags = flags;
        Score_GameClear();
        ASSERT_TRUE(Ranking_IsNewBest());
        Main_Release();
    }
};

TEST_F(ReplayRuleTest, ANewBestRunSavesItsReplay)
{
    EndBestGame(0);
    EXPECT_TRUE(ReplayExists());
}

TEST_F(ReplayRuleTest, ABestRunWithAContinueDropsTheStoredReplay)
{
    EndBestGame(0);
    ASSERT_TRUE(ReplayExists());
    Score_InitRecord(&RunScore);
    REPLAY_Initialize(0, -1);
    RunScore.score = 9000;
    StageScores[0].score = 9000;
    GameModeFlags = GAMEMODE_CONTINUE_USED;
    Score_GameClear();
    ASSERT_TRUE(Ranking_IsNewBest());
    Main_Release();
    EXPECT_FALSE(ReplayExists());
}

TEST_F(ReplayRuleTest, APlaybackLeavesTheStoredReplayAlone)
{
    EndBestGame(0);
    ASSERT_TRUE(ReplayExists());
    GameModeFlags = GAMEMODE_REPLAY | GAMEMODE_CONTINUE_USED;
    Main_Release();
    EXPECT_TRUE(ReplayExists());
}

} // namespace
