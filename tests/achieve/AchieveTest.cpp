/*
 * Checks the achievement table Orb::Achieve, both on its own and mirrored to Steam. Most tests
 * load a small JSON definition through LoadDefinitions, change statistics or unlock records, and
 * compare the table's state with what is expected. For Steam, a hook collects the text of each
 * call in s_calls, so the tests can check the exact calls and their order. Tests that use Steam
 * start it before they build a table, and a table must be destroyed before the next is made, since
 * only one may exist.
 */
#include "GameData.h"
#include "IO/OrbFileManager.h"
#include "IO/OrbJsonUtil.h"
#include "OrbSystem.h"
#include "Utility/Achieve/sOrbAchieve.h"
#include "port/steam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Orb::Achieve;
using Orb::AchData;

// Shaped like "data/param/Achieve.json": groups of API names, each holding
// its record objects. Two achievements follow one statistic.
constexpr const char* kDefinitions = R"({"-": [
  {"GameClear": [{"Id": "3", "NameEn": "All Clear", "NameJp": "全面クリア",
                  "CommentEn": "Clear every stage", "CommentJp": "全ステージをクリア"}],
   "S1_Missile": [{"Id": "2", "StatName": "StatS1_Missile", "StatIMax": "100", "NameEn": "Missiles"}]},
  {"S1_MissileFew": [{"Id": "1", "StatName": "StatS1_Missile", "StatIMax": "10", "Secret": true}],
   "Overkill": [{"Id": "4", "StatName": "StatOverkillScore", "StatIMax": "", "StatFMax": "2.5", "Secret": "yes"}]}
]})";

// A missing key reads as an empty string, so LoadDefinitions treats absent and empty fields alike.
std::string Text(const Orb::Json::value& record, const char* key)
{
    return record.contains(key) ? record.get(key).to_str() : std::string();
}

// Accepts the loose forms a definition may use: true, a number other than 0, or any text that is
// not empty. "yes" is therefore true, but so would "false" be. Other kinds of value are false.
bool IsTrue(const Orb::Json::value& value)
{
    if (value.is<bool>()) {
        return value.get<bool>();
    }
    if (value.is<double>()) {
        return value.get<double>() != 0.0;
    }
    return value.is<std::string>() && !value.get<std::string>().empty();
}

// Reads the definitions as the game's table does.
void LoadDefinitions(Achieve& table)
{
    Orb::JsonUtil document("data/param/Achieve.json");
    for (const Orb::Json::value& group : document.getArray("-")) {
        // A picojson object is a sorted map, so the names come in alphabetical order and not as
        // written: in the second group Overkill precedes S1_MissileFew. The Steam test depends on
        // this order.
        for (const auto& [apiName, records] : group.get<picojson::object>()) {
            for (const Orb::Json::value& record : records.get<picojson::array>()) {
                const u16 id = static_cast<u16>(std::atoi(Text(record, "Id").c_str()));
                const std::string statName = Text(record, "StatName");
                const std::string intMax = Text(record, "StatIMax");
                const std::string floatMax = Text(record, "StatFMax");
                AchData* data = nullptr;
                Orb::AchStat* stat = nullptr;
                // The integer maximum is tried first and an empty one does not count. Overkill has
                // an empty StatIMax and a StatFMax of 2.5, so it becomes a float record.
                if (!intMax.empty()) {
                    data = new Orb::AchDataI(std::atoi(intMax.c_str()), id, apiName, statName);
                    // A statistic is made only if it has a name and the table does not know it
                    // yet. S1_Missile creates StatS1_Missile, and S1_MissileFew then finds it and
                    // shares it.
                    stat = statName.empty() || table.findStat(statName) ? nullptr : new Orb::AchStatI(statName);
                } else if (!floatMax.empty()) {
                    data = new Orb::AchDataF(static_cast<f32>(std::atof(floatMax.c_str())), id, apiName, statName);
                    stat = statName.empty() || table.findStat(statName) ? nullptr : new Orb::AchStatF(statName);
                } else {
                    data = new AchData(id, apiName, statName);
                }
                if (stat) {
                    table.addStat(stat);
                }
                data->setNames(Text(record, "NameJp"), Text(record, "NameEn"));
                data->setComments(Text(record, "CommentJp"), Text(record, "CommentEn"));
                data->setSecret(record.contains("Secret") && IsTrue(record.get("Secret")));
                // The table takes the record over, as it does the statistic; nothing here deletes
                // them.
                table.addAchieve(data);
            }
        }
    }
}

// Emptied after each test: the memory areas are gone by the time statics die.
std::vector<std::string> s_calls;

// Gives each test a fresh definition file and an empty call list, and shuts Steam down afterwards
// whether or not the test started it.
class AchieveTest : public lvtest::GameDataTest {
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        Make("data/param/Achieve.json", kDefinitions);
        s_calls.clear();
    }
    void TearDown() override
    {
        // The hook goes first, so that the shutdown below cannot add to the list again.
        SteamStandIn_SetCallHook(nullptr);
        // Swapping with a temporary gives the vector's memory back now; clear() would keep the
        // capacity until static destruction.
        std::vector<std::string>().swap(s_calls);
        SteamAPI_Shutdown();
        GameDataTest::TearDown();
    }
    // The hook is a plain function pointer, so the lambda cannot capture and the list has to be a
    // global. Tests call this after SteamAPI_Init, which puts the table's own calls first in the
    // list.
    static void Record() { SteamStandIn_SetCallHook([](const char* call) { s_calls.emplace_back(call); }); }
    std::unique_ptr<Achieve> MakeTable(bool steam)
    {
        auto table = std::make_unique<Achieve>(steam);
        LoadDefinitions(*table);
        return table;
    }
};

TEST_F(AchieveTest, DefinitionsLoadThroughTheFileManagerAndTheJsonUtility)
{
    std::unique_ptr<Achieve> table = MakeTable(false);
    EXPECT_FALSE(Orb::IO::FileManager::IsExist("data/param/Achieve.json")); // released with the document

    auto* few = dynamic_cast<Orb::AchDataI*>(table->findAchieve("S1_MissileFew"));
    auto* overkill = dynamic_cast<Orb::AchDataF*>(table->findAchieve("Overkill"));
    AchData* clear = table->findAchieve("GameClear");
    // Stops the test if a record is missing or has the wrong type, before the pointers are used.
    // The casts thus also check which maximum decided the type.
    ASSERT_TRUE(few && overkill && clear);
    EXPECT_EQ(few->getThreshold(), 10);
    EXPECT_TRUE(few->isSecret());
    EXPECT_EQ(overkill->getThreshold(), 2.5f);
    EXPECT_TRUE(overkill->isSecret());
    EXPECT_FALSE(clear->isSecret());
    EXPECT_EQ(clear->getNameEn(), "All Clear");
    EXPECT_EQ(clear->getNameJp(), "全面クリア");
    EXPECT_EQ(table->findAchieve("Missing"), nullptr);
    // One statistic for the two records that follow it, of the record's type.
    EXPECT_NE(dynamic_cast<Orb::AchStatI*>(table->findStat("StatS1_Missile")), nullptr);
    EXPECT_NE(dynamic_cast<Orb::AchStatF*>(table->findStat("StatOverkillScore")), nullptr);
    EXPECT_EQ(table->findStat("Missing"), nullptr);

    // One value drives both records: 25 of 100 gives 0.25, and 25 of 10 would be 2.5. GameClear
    // has no statistic and stays at 0.
    table->findStat("StatS1_Missile")->setValueI(25);
    EXPECT_EQ(table->findAchieve("S1_Missile")->GetProgress(), 0.25f);
    EXPECT_EQ(few->GetProgress(), 1.0f); // clamped
    EXPECT_EQ(clear->GetProgress(), 0.0f);

    std::vector<u16> ids;
    for (const AchData* record : table->getAchieveList()) {
        ids.push_back(record->getId());
    }
    // The records were added as 3, 2, 4, 1, so this shows that the list is kept in order of id.
    EXPECT_EQ(ids, (std::vector<u16>{1, 2, 3, 4}));

    Orb::System system;
    // getComment takes no language argument; it follows the setting of the live System object, 1
    // giving English and 0 Japanese.
    system.mLanguage = 1;
    EXPECT_EQ(clear->getComment(), "Clear every stage");
    system.mLanguage = 0;
    EXPECT_EQ(clear->getComment(), "全ステージをクリア");
}

TEST_F(AchieveTest, StatisticsUnlockAtTheirThresholdsOnce)
{
    std::unique_ptr<Achieve> table = MakeTable(false);
    struct Step {
        s32 value;
        bool onlyIfGreater;
        s32 stored;
        bool fewDone; // threshold 10
        bool manyDone; // threshold 100
    };
    // All steps act on one table, so each starts from the value before it. A 5 is ignored after 7
    // when only greater values count, but stored otherwise. 10 unlocks by just reaching the
    // threshold, falling to 3 does not lock it again, and 150 unlocks the second record.
    const Step steps[] = {
        {7, true, 7, false, false},    {5, true, 7, false, false},   {7, true, 7, false, false},
        {5, false, 5, false, false},   {10, true, 10, true, false},  {3, false, 3, true, false},
        {150, false, 150, true, true},
    };
    for (const Step& step : steps) {
        table->setStatI("StatS1_Missile", step.value, step.onlyIfGreater);
        const auto* stat = static_cast<Orb::AchStatI*>(table->findStat("StatS1_Missile"));
        EXPECT_EQ(stat->getValue(), step.stored) << step.value;
        EXPECT_EQ(table->isAchieved("S1_MissileFew"), step.fewDone) << step.value;
        EXPECT_EQ(table->isAchieved("S1_Missile"), step.manyDone) << step.value;
    }
    EXPECT_GE(table->findAchieve("S1_MissileFew")->getUnlockTime().wYear, 2024);
    // A repeated unlock reports false and does not raise the count, which stays at the two missile
    // records.
    EXPECT_FALSE(table->unlock("S1_MissileFew"));
    EXPECT_EQ(table->getUnlockCount(), 2u);

    EXPECT_TRUE(table->unlock("GameClear"));
    EXPECT_FALSE(table->unlock("NoSuchAchievement"));
    table->setStatI("NoSuchStat", 5, false); // ignored

    // Each statistic type takes only its own setter.
    table->setStatI("StatOverkillScore", 9, false);
    // 9 is above the threshold of 2.5, so the record would be unlocked if the integer setter had
    // reached the float statistic.
    EXPECT_FALSE(table->isAchieved("Overkill"));
    table->setStatF("StatOverkillScore", 2.0f, false);
    // 2.0 of 2.5 is 0.8. The following 1.0 is smaller and must leave it there.
    EXPECT_EQ(table->findAchieve("Overkill")->GetProgress(), 0.8f);
    table->setStatF("StatOverkillScore", 1.0f, true);
    EXPECT_EQ(table->findAchieve("Overkill")->GetProgress(), 0.8f);
    table->setStatF("StatOverkillScore", 2.5f, true);
    EXPECT_TRUE(table->isAchieved("Overkill"));
    // The two missile records, GameClear and Overkill.
    EXPECT_EQ(table->getUnlockCount(), 4u);
}

TEST_F(AchieveTest, SteamMirrorsEveryChangeInOrder)
{
    ASSERT_TRUE(SteamAPI_Init());
    Record();
    std::unique_ptr<Achieve> table = MakeTable(true);
    EXPECT_TRUE(table->isSteam());
    // Construction, then each record as the definitions list it (API-name order within a group).
    EXPECT_EQ(s_calls, (std::vector<std::string>{
                           "SteamUtils", "GetAppID", "SteamUser", "SteamUserStats",
                           "GetAchievement GameClear", "GetAchievement S1_Missile", "GetStat StatS1_Missile",
                           "GetAchievement Overkill", "GetStat StatOverkillScore", "GetAchievement S1_MissileFew"}));
    // Drops the loading calls, so the next list holds only what the changes below cause.
    s_calls.clear();
    table->setStatI("StatS1_Missile", 12, true);
    table->setStatI("StatS1_Missile", 11, true); // smaller: no call
    table->setStatI("StatS1_Missile", 13, true); // already unlocked: never again
    EXPECT_TRUE(table->unlock("GameClear"));
    table->findAchieve("GameClear")->reset();
    table->findStat("StatOverkillScore")->reset();
    EXPECT_FALSE(table->unlock("NoSuchAchievement"));
    // 12 passes the threshold of 10, so the statistic is followed by the unlock and a store. 13
    // unlocks nothing and is sent without a store. Resetting an achievement stores as well, but
    // resetting a statistic only sends the 0.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"SetStat StatS1_Missile 12", "SetAchievement S1_MissileFew",
                                                 "StoreStats", "SetStat StatS1_Missile 13",
                                                 "SetAchievement GameClear", "StoreStats",
                                                 "ClearAchievement GameClear", "StoreStats",
                                                 "SetStat StatOverkillScore 0"}));
}

TEST_F(AchieveTest, WithoutSteamNothingReachesSteam)
{
    // Steam is running here, so an empty call list can only come from the table having been built
    // without it.
    ASSERT_TRUE(SteamAPI_Init());
    Record();
    {
        std::unique_ptr<Achieve> table = MakeTable(false);
        table->setStatI("StatS1_Missile", 100, true);
        table->setStatF("StatOverkillScore", 3.0f, false);
        table->unlock("GameClear");
        table->findAchieve("GameClear")->reset();
        table->findStat("StatS1_Missile")->reset();
        table->findLeaderboard(0);
        table->uploadScore(1000);
        EXPECT_EQ(table->getUserStats(), nullptr);
        // 100 unlocks both missile records and 3.0 unlocks Overkill. GameClear was reset and no
        // longer counts, while resetting the statistic leaves its two records unlocked.
        EXPECT_EQ(table->getUnlockCount(), 3u);
    }
    // Checked after the inner scope, so that calls made by the table's destructor would show up
    // too.
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(AchieveTest, UnlocksAndStatisticsSurviveARestart)
{
    ASSERT_TRUE(SteamAPI_Init());
    {
        std::unique_ptr<Achieve> table = MakeTable(true);
        table->setStatI("StatS1_Missile", 10, true); // unlocks, and so stores
        table->setStatF("StatOverkillScore", 1.5f, true); // set, never stored
    }
    // The first table is already gone at this point, as it must be before the second is made and
    // Steam is restarted.
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    std::unique_ptr<Achieve> table = MakeTable(true);
    EXPECT_TRUE(table->isAchieved("S1_MissileFew"));
    EXPECT_FALSE(table->isAchieved("S1_Missile"));
    EXPECT_EQ(static_cast<Orb::AchStatI*>(table->findStat("StatS1_Missile"))->getValue(), 10);
    // 1.5 stayed below 2.5, so no unlock caused a store and the value was lost with the shutdown.
    // The 10 above survived because its unlock stored it.
    EXPECT_EQ(static_cast<Orb::AchStatF*>(table->findStat("StatOverkillScore"))->getValue(), 0.0f);
    EXPECT_EQ(table->getUnlockCount(), 1u);
}

// Adding a second record or statistic under a name redirects lookups to the new one, but callers
// may still hold the old pointer, so the table must not free it at that moment.
TEST_F(AchieveTest, ARecordAddedTwiceKeepsTheFirstAlive)
{
    Achieve table(false);
    AchData* first = new AchData(1, "GameClear", "");
    table.addAchieve(first);
    table.addAchieve(new AchData(2, "GameClear", ""));
    Orb::AchStat* firstStat = new Orb::AchStatI("StatContinue");
    table.addStat(firstStat);
    table.addStat(new Orb::AchStatI("StatContinue"));
    EXPECT_EQ(table.findAchieve("GameClear")->getId(), 2);
    EXPECT_NE(table.findStat("StatContinue"), firstStat);
    // Uses the replaced objects through the old pointers, which would touch freed memory if adding
    // the second had deleted them.
    first->unlock(); // still a live record
    firstStat->setValueI(3);
    // The replaced record has left the list even though it is still alive.
    EXPECT_EQ(table.getAchieveList().size(), 1u);
    table.clear();
    EXPECT_EQ(table.findAchieve("GameClear"), nullptr);
}

TEST_F(AchieveTest, TheLeaderboardSearchBindsItsResult)
{
    ASSERT_TRUE(SteamAPI_Init());
    Record();
    {
        Achieve table(true);
        table.findLeaderboard(0);
        table.findLeaderboard(0); // the first search is dropped
        // Delivers the result of the second search. The uploads below need it, because it binds
        // the leaderboard they write to.
        SteamAPI_RunCallbacks();
        table.uploadScore(1200);
        table.uploadScore(900);
        table.findLeaderboard(1); // no such kind
        // Left without a callback run, so the destructor has to unregister it; the last expected
        // call shows that it does.
        table.findLeaderboard(0); // pending at destruction
    }
    // The numbers after the register calls identify the asynchronous calls. The searches have 1, 2
    // and 5, and the gap between them is the two uploads. The unknown kind 1 leaves no entry.
    EXPECT_EQ(s_calls, (std::vector<std::string>{
                           "SteamUtils", "GetAppID", "SteamUser", "SteamUserStats", "FindLeaderboard TotalScore",
                           "SteamAPI_RegisterCallResult 1", "FindLeaderboard TotalScore",
                           "SteamAPI_UnregisterCallResult 1", "SteamAPI_RegisterCallResult 2",
                           "UploadLeaderboardScore 1 1 1200 0", "UploadLeaderboardScore 1 1 900 0",
                           "FindLeaderboard TotalScore", "SteamAPI_RegisterCallResult 5",
                           "SteamAPI_UnregisterCallResult 5"}));
    // The lower score of 900, uploaded later, has not replaced 1200.
    EXPECT_NE(lvtest::ReadFile(UserFolder() + "/SteamStore.txt").find("leaderboard TotalScore 1200\n"),
              std::string::npos);
}

using AchieveDeathTest = AchieveTest;

TEST_F(AchieveDeathTest, OneTableAtATime)
{
    // In this style the child process runs the test again from its start instead of forking in the
    // middle, which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Achieve table(false);
    // The second table is built only in the child, which must die with this message; the parent's
    // table is unaffected.
    EXPECT_DEATH(Achieve second(false), "既にインスタンスが生成されています");
}

} // namespace
