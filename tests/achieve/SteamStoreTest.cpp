// The Steam stand-in's local store.
#include "TestSupport.h"
#include "port/steam.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The API's running state and the forced init failure are global, not part of the fixture, so
// TearDown resets both even when a test stops early at an ASSERT. Without that, the next test
// could start with an initialized API or a refused init.
class SteamStoreTest : public lvtest::UserFolderTest {
protected:
    void TearDown() override
    {
        SteamAPI_Shutdown();
        SteamStandIn_FailInit(false);
        lvtest::UserFolderTest::TearDown();
    }
    std::string StorePath() const { return UserFolder() + "/SteamStore.txt"; }
    // The end of one run and the start of the next.
    static bool Restart()
    {
        SteamAPI_Shutdown();
        return SteamAPI_Init();
    }
};

TEST_F(SteamStoreTest, StoredValuesSurviveARestartAndUnstoredOnesDoNot)
{
    ASSERT_TRUE(SteamAPI_Init());
    ISteamUserStats* stats = SteamUserStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_NE(SteamUtils()->GetAppID(), 0u);
    EXPECT_NE(SteamUser(), nullptr);
    // The odd start value shows that a failed GetStat leaves the output untouched.
    std::int32_t count = -1;
    bool achieved = true;
    EXPECT_FALSE(stats->GetStat("StatContinue", &count)); // unknown so far
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(stats->GetAchievement("GameClear", &achieved));
    EXPECT_TRUE(stats->SetStat("StatContinue", 3));
    EXPECT_TRUE(stats->SetStat("StatRatio", 0.1f));
    EXPECT_TRUE(stats->SetAchievement("GameClear"));
    EXPECT_TRUE(stats->SetAchievement("S2_Human"));
    // A cleared achievement remains known: after the restart GetAchievement succeeds and yields
    // false, unlike the name never set above, for which the call itself fails.
    EXPECT_TRUE(stats->ClearAchievement("S2_Human"));
    EXPECT_TRUE(stats->StoreStats());
    // Shutdown does not save by itself, so this 9 is lost and the restart brings back the 3
    // written by StoreStats.
    EXPECT_TRUE(stats->SetStat("StatContinue", 9)); // never stored

    ASSERT_TRUE(Restart());
    stats = SteamUserStats();
    EXPECT_TRUE(stats->GetStat("StatContinue", &count));
    EXPECT_EQ(count, 3);
    float ratio = 0.0f;
    EXPECT_TRUE(stats->GetStat("StatRatio", &ratio));
    // 0.1 has no exact binary form, so the store must write enough digits to give back the
    // identical float.
    EXPECT_EQ(ratio, 0.1f); // exactly
    EXPECT_TRUE(stats->GetAchievement("GameClear", &achieved));
    EXPECT_TRUE(achieved);
    EXPECT_TRUE(stats->GetAchievement("S2_Human", &achieved));
    EXPECT_FALSE(achieved);
}

TEST_F(SteamStoreTest, RefusesBadNamesAndMixedTypes)
{
    ASSERT_TRUE(SteamAPI_Init());
    ISteamUserStats* stats = SteamUserStats();
    // Store lines are fields parted by spaces, such as "stat i StatContinue 4", so a name holding
    // a space or line break could not be read back.
    EXPECT_FALSE(stats->SetStat("two words", 1));
    EXPECT_FALSE(stats->SetStat("", 1));
    EXPECT_FALSE(stats->SetStat(nullptr, 1));
    EXPECT_FALSE(stats->SetAchievement("line\nbreak"));
    EXPECT_FALSE(stats->SetStat(std::string(129, 'x').c_str(), 1));
    EXPECT_TRUE(stats->SetStat("StatScore", 1));
    // The first successful SetStat fixes the type: StatScore is an integer, and both writing and
    // reading it as a float are refused.
    EXPECT_FALSE(stats->SetStat("StatScore", 1.5f));
    float value = 0.0f;
    EXPECT_FALSE(stats->GetStat("StatScore", &value));
}

TEST_F(SteamStoreTest, InitFailsWhenAskedOrWhenTheStoreIsDamaged)
{
    SteamStandIn_FailInit(true);
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamUserStats(), nullptr);
    SteamStandIn_FailInit(false);

    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_TRUE(SteamUserStats()->SetStat("StatContinue", 3));
    ASSERT_TRUE(SteamUserStats()->StoreStats());
    SteamAPI_Shutdown();
    // StoreStats has already written StatContinue, so the added line names it a second time. Init
    // must refuse the file rather than choose between 3 and 4.
    const std::string damaged = lvtest::ReadFile(StorePath()) + "stat i StatContinue 4\n"; // twice
    ASSERT_TRUE(lvtest::WriteFile(StorePath(), damaged));
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(lvtest::ReadFile(StorePath()), damaged); // left for the player to mend
    for (const char* bad : {"stat i StatContinue x\n", "stat q A 1\n", "achievement A 2 0\n", "nonsense\n"}) {
        // The valid first line ensures that the refusal comes from the bad line after it; the
        // wrong first line is tried separately below.
        ASSERT_TRUE(lvtest::WriteFile(StorePath(), std::string("LumiVexSteamStore 1\n") + bad));
        EXPECT_FALSE(SteamAPI_Init()) << bad;
    }
    ASSERT_TRUE(lvtest::WriteFile(StorePath(), "something else\n"));
    EXPECT_FALSE(SteamAPI_Init());

    // A zero byte would cut a name or number short when the store is written
    // back: two names that differ after it would be saved as one, and the
    // next start would refuse the game's own save.
    using namespace std::string_literals;
    // The s suffix keeps the bytes after \0; building a string from a plain literal would end at
    // the first zero and lose the part under test.
    for (const std::string& bad : {"stat i StatA\0X 3\nstat i StatA\0Y 4\n"s, "achievement Clear\0A 1 0\n"s,
                                   "leaderboard Board\0B\n"s, "stat i StatB 3\0junk\n"s}) {
        const std::string store = "LumiVexSteamStore 1\n"s + bad;
        ASSERT_TRUE(lvtest::WriteFile(StorePath(), store));
        EXPECT_FALSE(SteamAPI_Init()) << bad;
        EXPECT_EQ(lvtest::ReadFile(StorePath()), store) << "left for the player to mend";
    }
}

// Receives a leaderboard search result. Both fields keep their defaults until OnFind runs, so
// found == false also covers a search that was never answered.
class BoardWatcher {
public:
    void OnFind(LeaderboardFindResult_t* result, bool ioFailure)
    {
        found = result->m_bLeaderboardFound != 0 && !ioFailure;
        board = result->m_hSteamLeaderboard;
    }
    bool found = false;
    SteamLeaderboard_t board = 0;
    CCallResult<BoardWatcher, LeaderboardFindResult_t> search;
};

TEST_F(SteamStoreTest, LeaderboardsKeepTheBestScore)
{
    ASSERT_TRUE(SteamAPI_Init());
    ISteamUserStats* stats = SteamUserStats();
    BoardWatcher watcher;
    // FindLeaderboard only starts the search. The result reaches OnFind from
    // SteamAPI_RunCallbacks, which is why the search is active before that call and inactive after
    // it.
    watcher.search.Set(stats->FindLeaderboard("TotalScore"), &watcher, &BoardWatcher::OnFind);
    EXPECT_TRUE(watcher.search.IsActive());
    SteamAPI_RunCallbacks();
    EXPECT_FALSE(watcher.search.IsActive());
    ASSERT_TRUE(watcher.found);

    EXPECT_NE(stats->UploadLeaderboardScore(watcher.board, k_ELeaderboardUploadScoreMethodKeepBest, 100, nullptr, 0),
              k_uAPICallInvalid);
    // KeepBest with 50 leaves the stored 100, while ForceUpdate below replaces it with the lower
    // 50. Uploads reach the file without StoreStats, so it can be read at once.
    stats->UploadLeaderboardScore(watcher.board, k_ELeaderboardUploadScoreMethodKeepBest, 50, nullptr, 0);
    EXPECT_NE(lvtest::ReadFile(StorePath()).find("leaderboard TotalScore 100\n"), std::string::npos);
    stats->UploadLeaderboardScore(watcher.board, k_ELeaderboardUploadScoreMethodForceUpdate, 50, nullptr, 0);
    EXPECT_NE(lvtest::ReadFile(StorePath()).find("leaderboard TotalScore 50\n"), std::string::npos);
    // No search returned the handle 99, so the upload is refused with the invalid call value.
    EXPECT_EQ(stats->UploadLeaderboardScore(99, k_ELeaderboardUploadScoreMethodKeepBest, 1, nullptr, 0),
              k_uAPICallInvalid);

    // A search cancelled before its result arrives is never answered.
    BoardWatcher cancelled;
    cancelled.search.Set(stats->FindLeaderboard("TotalScore"), &cancelled, &BoardWatcher::OnFind);
    cancelled.search.Cancel();
    SteamAPI_RunCallbacks();
    EXPECT_FALSE(cancelled.found);
}

} // namespace
