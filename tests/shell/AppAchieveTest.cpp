// The game's achievement table: the sample definitions hold every name the
// game reports, unlocking goes through the table, malformed definitions are
// skipped, and only a table made with Steam talks to it.
#include "GameData.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "sAppAchieve.h"
#include "port/steam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by the hook that Record installs. The hook's lambda captures nothing, so the list needs
// static storage to be reached from it.
std::vector<std::string> s_calls;

class AppAchieveTest : public lvtest::GameDataTest {
protected:
    // The table goes first, while Steam is still up, and the hook is removed before the list is
    // emptied, so the shutdown cannot add to it. Destroying also works when a test has left no
    // table.
    void TearDown() override
    {
        AppAchieve_Destroy();
        SteamStandIn_SetCallHook(nullptr);
        // Swapping with an empty temporary gives the memory back too, which clear() would not
        // promise.
        std::vector<std::string>().swap(s_calls);
        SteamAPI_Shutdown();
        GameDataTest::TearDown();
    }
    void UseSampleDefinitions()
    {
        Make("data/param/Achieve.json", lvtest::ReadFile(std::string(SAMPLE_DATA_DIR) + "/param/Achieve.json"));
    }
    static void Record()
    {
        SteamStandIn_SetCallHook([](const char* call) { s_calls.emplace_back(call); });
    }
};

TEST_F(AppAchieveTest, TheSampleDefinitionsHoldEveryNameTheGameReports)
{
    UseSampleDefinitions();
    AppAchieve_Create(false);
    AppAchieve_LoadJson();
    AppAchieve* table = AppAchieve_Get();
    ASSERT_NE(table, nullptr);
    // The game's table and the engine's singleton must be one object, so that code asking through
    // either finds the same achievements.
    EXPECT_EQ(static_cast<Orb::Achieve*>(table), Orb::Achieve::getInstance());

    for (const char* stat : {"StatContinue", "StatChargeGatling", "StatChargeWinder", "StatChargeLockon",
                             "StatS1_Missile", "StatS4_Ship", "StatS6_Bonus", "StatTotalScore",
                             "StatTotalDestruction", "StatOverkillScore"}) {
        // The cast yields null for a missing statistic and also for one of another type, so a
        // floating statistic under one of these names fails as well.
        EXPECT_NE(dynamic_cast<Orb::AchStatI*>(table->findStat(stat)), nullptr) << stat;
    }
    for (const char* name : {"GameClear", "GameClearNoContinue", "GameClearOD", "GameClearEX", "BossrushClear",
                             "S7_NoMiss", "S2_Human", "S3_FarEnemy", "S5_RocketPunch"}) {
        EXPECT_NE(table->findAchieve(name), nullptr) << name;
    }
    // The text is the opening of a Japanese warning tag; loading the sample must log none.
    EXPECT_FALSE(Logged("[警告")) << Log();
}

TEST_F(AppAchieveTest, AchievementsUnlockThroughTheTable)
{
    UseSampleDefinitions();
    AppAchieve_Create(false);
    AppAchieve_LoadJson();
    AppAchieve* table = AppAchieve_Get();

    EXPECT_TRUE(table->unlock("GameClear"));
    EXPECT_FALSE(table->unlock("GameClear")) << "once";
    EXPECT_FALSE(table->unlock("NoSuchAchievement"));

    table->setStatI("StatChargeGatling", 25, true);
    // A quarter of the way at 25 means a threshold of 100. The value 0.25 is exact in binary, so
    // it can be compared without a tolerance.
    EXPECT_EQ(table->findAchieve("ChargeGatling")->GetProgress(), 0.25f);
    // The values 9 and 10 lie on either side of the threshold: the first leaves the achievement
    // locked, and the second unlocks it without a call to unlock.
    table->setStatI("StatContinue", 9, true);
    EXPECT_FALSE(table->isAchieved("Continue"));
    table->setStatI("StatContinue", 10, true);
    EXPECT_TRUE(table->isAchieved("Continue"));
    table->setStatI("StatContinue", 3, true);
    EXPECT_EQ(static_cast<Orb::AchStatI*>(table->findStat("StatContinue"))->getValue(), 10) << "only if greater";
}

TEST_F(AppAchieveTest, OnlyATableMadeWithSteamTalksToIt)
{
    UseSampleDefinitions();
    // Steam is up and the hook is set for both halves, so the flag given to AppAchieve_Create is
    // the only thing that differs. The second table starts with nothing unlocked, so the same two
    // steps can be repeated on it.
    ASSERT_TRUE(SteamAPI_Init());
    Record();
    AppAchieve_Create(false);
    AppAchieve_LoadJson();
    AppAchieve_Get()->unlock("S2_Human");
    AppAchieve_Get()->setStatI("StatOverkillScore", 6000, true);
    EXPECT_TRUE(AppAchieve_Get()->isAchieved("Overkill"));
    // The message is evaluated only when the check fails, and then the list holds at least one
    // call, so front() is valid.
    EXPECT_TRUE(s_calls.empty()) << s_calls.front();
    AppAchieve_Destroy();

    AppAchieve_Create(true);
    AppAchieve_LoadJson();
    // Calls made while the table was created and loaded are dropped, so the checks below see only
    // what unlock and setStatI cause.
    s_calls.clear();
    AppAchieve_Get()->unlock("S2_Human");
    AppAchieve_Get()->setStatI("StatOverkillScore", 6000, true);
    const auto called = [](const std::string& call) {
        for (const std::string& c : s_calls) {
            // A search backwards from position 0 can match only at the start, so this tests for a
            // prefix and accepts whatever follows it in the recorded call.
            if (c.rfind(call, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(called("SetAchievement S2_Human"));
    EXPECT_TRUE(called("SetStat StatOverkillScore 6000"));
    // Nothing here unlocks Overkill by name: the 6000 set above reaches its threshold, and that
    // unlock has to be passed on to Steam as well.
    EXPECT_TRUE(called("SetAchievement Overkill"));
}

TEST_F(AppAchieveTest, MalformedDefinitionsAreSkipped)
{
    // Three pieces have the wrong JSON type: a string where an object belongs, an object where a
    // list belongs, and a bare 7 beside the object in Good's list. The entries around them must
    // still load, with ids given both as text and as a number.
    Make("data/param/Achieve.json", R"({"-": [
        "not an object",
        {"NotAList": {"Id": "1"}},
        {"Good": [{"Id": "5", "StatName": "StatShared", "StatIMax": "4"}, 7],
         "AlsoGood": [{"Id": 6, "StatName": "StatShared", "StatIMax": "8", "Secret": 1}],
         "Plain": [{"Id": "7", "StatName": "StatUnused"}],
         "Floating": [{"StatName": "StatF", "StatIMax": "", "StatFMax": "2.5", "Secret": ""}]}
    ]})");
    AppAchieve_Create(false);
    AppAchieve_LoadJson();
    AppAchieve* table = AppAchieve_Get();
    EXPECT_EQ(CountLogged("AppAchieve_LoadJson:"), 3u) << Log();

    auto* good = dynamic_cast<Orb::AchDataI*>(table->findAchieve("Good"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->getId(), 5);
    EXPECT_EQ(good->getThreshold(), 4);
    auto* also = dynamic_cast<Orb::AchDataI*>(table->findAchieve("AlsoGood"));
    ASSERT_NE(also, nullptr);
    EXPECT_EQ(also->getId(), 6) << "a number is read as its text";
    EXPECT_TRUE(also->isSecret());
    // Both entries name StatShared, so the second must pick up the statistic made for the first,
    // although their maxima, 4 and 8, differ.
    EXPECT_EQ(also->getStat(), good->getStat()) << "one statistic for both";
    EXPECT_EQ(table->findStat("StatUnused"), nullptr) << "no maximum, no statistic";
    auto* floating = dynamic_cast<Orb::AchDataF*>(table->findAchieve("Floating"));
    ASSERT_NE(floating, nullptr);
    EXPECT_FALSE(floating->isSecret());
    EXPECT_NE(dynamic_cast<Orb::AchStatF*>(table->findStat("StatF")), nullptr);
    EXPECT_EQ(table->findAchieve("NotAList"), nullptr);
}

TEST_F(AppAchieveTest, UnreadableDefinitionsLeaveAnEmptyTable)
{
    // The text breaks off inside the list, so parsing fails as a whole. The table must still exist
    // and be usable afterwards, only empty; the logged words are Japanese for a JSON parse error.
    Make("data/param/Achieve.json", "{\"-\": [");
    AppAchieve_Create(false);
    AppAchieve_LoadJson();
    EXPECT_TRUE(AppAchieve_Get()->getAchieveList().empty());
    EXPECT_TRUE(Logged("Jsonパースエラー")) << Log();
}

TEST_F(AppAchieveTest, TheOutputListsAchievementsByNameWithTheirTimes)
{
    UseSampleDefinitions();
    AppAchieve_Create(false);
    AppAchieve_LoadJson();
    AppAchieve* table = AppAchieve_Get();
    table->unlock("Continue");
    AppAchieve::OutputSlot output[AppAchieve::OUTPUT_SLOTS];
    table->createOutput(output);

    EXPECT_EQ(std::string(output[0].name), "BossrushClear");
    EXPECT_EQ(std::string(output[1].name), "ChargeGatling");
    EXPECT_EQ(std::string(output[4].name), "Continue");
    // The time tells the unlocked from the locked: a year of 0 stands for an achievement not yet
    // unlocked, as in slot 0.
    EXPECT_EQ(output[4].time.wYear, table->findAchieve("Continue")->getUnlockTime().wYear);
    EXPECT_NE(output[4].time.wYear, 0);
    EXPECT_EQ(output[0].time.wYear, 0);
    // The sample fills slots 0 to 18, and the first slot after them is marked by an empty name.
    EXPECT_EQ(std::string(output[18].name), "TotalScore");
    EXPECT_EQ(output[19].name[0], '\0');

    // The list holds 50; more are refused with a warning.
    for (int i = 0; i < 40; ++i) {
        table->addAchieve(new Orb::AchData(static_cast<u16>(100 + i), FormatString("Z%02d", i), ""));
    }
    table->createOutput(output);
    // The sample's 19 and the 40 added make 59. "Z00" sorts behind "TotalScore" into slot 19, so
    // slot 49 gets "Z30", and "Z31" to "Z39" find no room.
    EXPECT_EQ(std::string(output[49].name), "Z30");
    EXPECT_TRUE(Logged("AppAchieve::createOutput: 実績最大数オーバー"));
}

TEST(AppAchieveSingleton, OneTableAtATime)
{
    AppAchieve_Destroy(); // nothing to delete
    AppAchieve_Create(false);
    // A death test runs its statement in a child process, so the table made above lives on in this
    // one and still has to be destroyed.
    EXPECT_DEATH(AppAchieve_Create(false), "既にインスタンスが生成されています");
    AppAchieve_Destroy();
    EXPECT_EQ(AppAchieve_Get(), nullptr);
}

} // namespace
