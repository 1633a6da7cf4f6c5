// Score awards, shield refills, bonus time, filing of ended games into the
// high-score tables, the combined tables and the new-best test.
#include "Effect/Effect2D.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "sAppAchieve.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds points, kills and ended games into the score code and checks the global records they land
// in. Score_Add changes RunScore and the StageScores entry chosen by StageNo; Score_GameClear
// files both into GameRanking, which the Ranking_ functions then read. GameMode chooses the
// ranking table, and within a table group 0 holds whole games, group 1 scenes and group 2 boss
// rushes, with stage s filed as scene entry 1 + s. Since these globals outlive a test, SetUp
// clears them, and Effect2D_Initialize empties the effect pool that LiveEffects counts.
class ScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&GameConfig), 0, sizeof(GameConfig));
        std::memset(static_cast<void*>(&GameRanking), 0, sizeof(GameRanking));
        std::memset(static_cast<void*>(&DemoState), 0, sizeof(DemoState));
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        // Must come before Score_InitRecord, which copies this name into each record; six bytes
        // take in the terminator.
        std::memcpy(GameConfig.playerName, "PILOT", 6);
        GameModeFlags = 0;
        GameMode = 0;
        StageNo = 0;
        Score_InitRecord(&RunScore);
        for (ScoreRecord& stage : StageScores) {
            Score_InitRecord(&stage);
        }
        Effect2D_Initialize();
    }
    void TearDown() override { AppAchieve_Destroy(); }

    static RankingEntry* Group(u32 table, u32 group) { return GameRanking.tables[table].groups[group]; }
    // The second of the time stamp serves as a tag: it travels with the entry, so a test can tell
    // equal scores apart after a shift or merge. The initialiser follows SYSTEMTIME, where the
    // weekday (3) stands before the day (1).
    static void SetEntry(RankingEntry* entry, u32 score, u16 second)
    {
        std::memset(entry, 0, sizeof(*entry));
        entry->flags = RANKING_ENTRY_USED;
        entry->ranked.score = score;
        entry->time = {2020, 1, 3, 1, 12, 0, second, 0};
    }
    static u32 LiveEffects()
    {
        u32 n = 0;
        for (const Effect2DRecord& record : Effect2DPool) {
            // Compared as u16 because id is signed, and sign extension could make a free record
            // look used.
            n += static_cast<u16>(record.id) != EFFECT2D_FREE;
        }
        return n;
    }
};

TEST_F(ScoreTest, InitRecordZeroesAndCopiesTheName)
{
    RunScore.score = 5;
    RunScore.framesPlayed = 9;
    Score_InitRecord(&RunScore);
    EXPECT_STREQ(RunScore.name, "PILOT");
    EXPECT_EQ(RunScore.score, 0u);
    EXPECT_EQ(RunScore.framesPlayed, 0u);
}

TEST_F(ScoreTest, PointsAreClampedToTheScoreRangeOnRunAndStage)
{
    StageNo = 2;
    GameConfig.refillStep = 4;
    // 99999990 + 100 would be 100000090, so the sum stops at 99999999; the large negative award
    // below stops at 0 instead of wrapping the unsigned score.
    Score_Add(0, 99999990);
    Score_Add(0, 100);
    EXPECT_EQ(RunScore.score, 99999999u);
    EXPECT_EQ(StageScores[2].score, 99999999u);
    Score_Add(0, -200000000);
    EXPECT_EQ(RunScore.score, 0u);
    EXPECT_EQ(StageScores[2].score, 0u);
    EXPECT_EQ(StageScores[0].score, 0u);
}

TEST_F(ScoreTest, ShieldsRefillOncePerCrossedStepAndStopAtNine)
{
    PlayerState.shields = 7;
    // Step index 0 refills at each multiple of 600000: 599999 gives nothing and one more point
    // gives a shield.
    GameConfig.refillStep = 0;
    Score_Add(0, 599999);
    EXPECT_EQ(PlayerState.shields, 7);
    Score_Add(0, 1);
    EXPECT_EQ(PlayerState.shields, 8);
    EXPECT_EQ(LiveEffects(), 4u);
    // Two steps crossed at once still give one shield.
    Score_Add(0, 1200000);
    EXPECT_EQ(PlayerState.shields, 9);
    Score_Add(0, 600000);
    EXPECT_EQ(PlayerState.shields, 9);
    EXPECT_EQ(RunScore.score, 2400000u);

    // A cut-scene holding the screen keeps the effects away.
    Effect2D_Initialize();
    // Lowered from nine so that the refill at 3000000 can show.
    PlayerState.shields = 1;
    DemoState.flags = DF_RUN;
    Score_Add(0, 600000);
    EXPECT_EQ(PlayerState.shields, 2);
    EXPECT_EQ(LiveEffects(), 0u);

    // Index 4 never refills.
    GameConfig.refillStep = 4;
    Score_Add(0, 5000000);
    EXPECT_EQ(PlayerState.shields, 2);
}

TEST_F(ScoreTest, KindBitsCountOnRunAndStage)
{
    StageNo = 1;
    GameConfig.refillStep = 4;
    // Bits combine in one call: 0x1 gatling, 0x2 winder and 0x4 lock-on hits, 0x8 kills, while
    // 0x20 raises a counter in GameConfig. Points are paid for all five calls, hence 50, even
    // though the 0x10 item is not counted.
    Score_Add(0x1, 10);
    Score_Add(0x2 | 0x8, 10);
    Score_Add(0x4, 10);
    Score_Add(0x8 | 0x20, 10);
    Score_Add(0x10, 10); // not bonus time: not counted
    for (const ScoreRecord* r : {&RunScore, &StageScores[1]}) {
        EXPECT_EQ(r->gatlingHits, 1u);
        EXPECT_EQ(r->winderHits, 1u);
        EXPECT_EQ(r->lockonHits, 1u);
        EXPECT_EQ(r->destroyed, 2u);
        EXPECT_EQ(r->bonusItems, 0u);
        EXPECT_EQ(r->score, 50u);
    }
    EXPECT_EQ(GameConfig.statChargeGatling, 1u);
}

TEST_F(ScoreTest, BonusTimeCountsItemsAndPaysThemAtItsEnd)
{
    StageNo = 3;
    GameConfig.refillStep = 4;
    EXPECT_EQ(Score_StartBonusTime(1234), &StageScores[3]);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_BONUS_TIME);
    for (int i = 0; i < 5; ++i) {
        // The item counts though it brings no points now; the end pays 5 x 1234 = 6170 to both run
        // and stage.
        Score_Add(0x10, 0);
    }
    Score_EndBonusTime();
    EXPECT_FALSE(GameModeFlags & GAMEMODE_BONUS_TIME);
    EXPECT_EQ(StageScores[3].bonusItems, 5u);
    EXPECT_EQ(StageScores[3].score, 6170u);
    EXPECT_EQ(RunScore.score, 6170u);
    // The banner and four digits.
    EXPECT_EQ(LiveEffects(), 5u);
}

TEST_F(ScoreTest, CountDownWithoutBossTimeRefusesPoints)
{
    GameConfig.refillStep = 4;
    GameModeFlags = GAMEMODE_BONUS_COUNTDOWN;
    // With no boss time left the whole call is refused, the kill count included; a boss time of 1
    // is enough to let points through.
    StageScores[0].bossTime = 0;
    Score_Add(0x8, 100);
    EXPECT_EQ(RunScore.score, 0u);
    EXPECT_EQ(RunScore.destroyed, 0u);
    StageScores[0].bossTime = 1;
    Score_Add(0x8, 100);
    EXPECT_EQ(RunScore.score, 100u);
}

TEST_F(ScoreTest, StageResultPaysForKillsAndReportsTheScores)
{
    GameConfig.refillStep = 4;
    StageNo = 1;
    // Boss time is reported times three, 12345 x 3 = 37035, but not added to the scores. The kills
    // pay 7 x 300 = 2100, which raises the stage from 1000 to 3100 and the run from 5000 to 7100.
    StageScores[1].bossTime = 12345;
    StageScores[1].destroyed = 7;
    StageScores[1].score = 1000;
    RunScore.score = 5000;
    s32 out[4] = {};
    Score_StageResult(out);
    EXPECT_EQ(out[0], 37035);
    EXPECT_EQ(out[1], 2100);
    EXPECT_EQ(out[2], 3100);
    EXPECT_EQ(out[3], 7100);
}

TEST_F(ScoreTest, PlayTimeCountsOnRunAndCurrentStage)
{
    StageNo = 4;
    Score_CountPlayTime();
    Score_CountPlayTime();
    EXPECT_EQ(RunScore.framesPlayed, 2u);
    EXPECT_EQ(StageScores[4].framesPlayed, 2u);
    EXPECT_EQ(StageScores[3].framesPlayed, 0u);
}

TEST_F(ScoreTest, ATieIsFiledAboveTheOlderEntry)
{
    // The new 700 enters at index 2 and pushes the old 700, tagged 2, to index 3 and the 600 to
    // index 4. The filler entry tagged 8 ends at index 9 and the one tagged 9 falls off.
    RankingEntry* group = Group(0, 0);
    const u32 scores[] = {900, 800, 700, 600};
    for (u32 i = 0; i < 4; ++i) {
        SetEntry(&group[i], scores[i], static_cast<u16>(i));
    }
    group[1].flags |= RANKING_ENTRY_NEW;
    for (u32 i = 4; i < RANKING_GROUP_ENTRIES; ++i) {
        SetEntry(&group[i], 100, static_cast<u16>(i));
    }
    RunScore.score = 700;
    RunScore.framesPlayed = 4321;
    StageNo = 3;
    Score_GameClear();

    EXPECT_EQ(group[2].flags, RANKING_ENTRY_USED | RANKING_ENTRY_NEW);
    EXPECT_EQ(group[2].framesPlayed, 4321u);
    EXPECT_EQ(group[2].ranked.stagesPlayed, 4u);
    EXPECT_EQ(group[2].records[0].score, 700u);
    EXPECT_EQ(group[3].ranked.score, 700u);
    EXPECT_EQ(group[3].time.wSecond, 2);
    EXPECT_EQ(group[4].ranked.score, 600u);
    EXPECT_EQ(group[1].flags, RANKING_ENTRY_USED); // the old new flag is gone
    EXPECT_EQ(group[9].time.wSecond, 8); // the last one dropped out
}

TEST_F(ScoreTest, FilingFollowsThePlayModeAndFighterType)
{
    struct {
        u32 flags;
        u32 fighter;
        bool wholeGame;
        bool bossRush;
    } const cases[] = {
        {0, 1, true, false},
        {GAMEMODE_SCENE, 2, false, false},
        {GAMEMODE_BOSSRUSH, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::memset(static_cast<void*>(&GameRanking), 0, sizeof(GameRanking));
        GameModeFlags = c.flags;
        GameMode = c.fighter;
        RunScore.score = 50;
        Score_GameClear();
        const u32 fighterBit = c.fighter == 1 ? RANKING_ENTRY_FIGHTER1 : c.fighter == 2 ? RANKING_ENTRY_FIGHTER2 : 0;
        EXPECT_EQ(Group(c.fighter, 0)[0].flags != 0, c.wholeGame);
        EXPECT_EQ(Group(c.fighter, 2)[0].flags != 0, c.bossRush);
        // The scene is filed in all three modes. The stage score is 0 here, and it still replaces
        // an empty entry because an equal score is enough.
        EXPECT_EQ(Group(c.fighter, 1)[1].flags, RANKING_ENTRY_USED | RANKING_ENTRY_NEW | fighterBit);
    }
}

TEST_F(ScoreTest, GameOverUpdatesOnlyThePlayedScenesWhereTheyReachTheBest)
{
    RankingEntry* scenes = Group(0, 1);
    for (u32 i = 0; i < RANKING_GROUP_ENTRIES; ++i) {
        SetEntry(&scenes[i], 500, 1);
    }
    StageNo = 3;
    // Against a stored 500, stages 0, 1 and 3 replace their entries with 600, 500 and 900, while
    // 499 falls short. The 9999 belongs to stage 4, beyond StageNo, and must reach neither the
    // scenes nor LastRunEntry.
    const u32 stageScores[] = {600, 500, 499, 900, 9999};
    for (u32 s = 0; s < 5; ++s) {
        StageScores[s].score = stageScores[s];
        StageScores[s].framesPlayed = 100 + s;
    }
    Score_GameClear();
    EXPECT_EQ(scenes[1].ranked.score, 600u);
    EXPECT_EQ(scenes[1].framesPlayed, 100u);
    EXPECT_TRUE(scenes[2].flags & RANKING_ENTRY_NEW); // an equal score replaces
    EXPECT_EQ(scenes[3].ranked.score, 500u);
    EXPECT_FALSE(scenes[3].flags & RANKING_ENTRY_NEW);
    EXPECT_EQ(scenes[4].ranked.score, 900u);
    EXPECT_EQ(scenes[5].ranked.score, 500u); // stage 4 was not played
    EXPECT_EQ(scenes[0].ranked.score, 500u);

    EXPECT_EQ(LastRunEntry.records[4].score, 900u);
    EXPECT_EQ(LastRunEntry.records[5].score, 0u);
}

TEST_F(ScoreTest, GameClearAddsPlayStatisticsAndUnlocksAchievements)
{
    AppAchieve_Create(false);
    const char* names[] = {"GameClear", "GameClearNoContinue", "GameClearOD", "GameClearEX", "BossrushClear",
                           "S7_NoMiss"};
    u16 id = 1;
    for (const char* name : names) {
        AppAchieve_Get()->addAchieve(new Orb::AchData(id++, name, ""));
    }
    // Sixteen below the 32-bit limit, so adding 100 has to carry: 0xFFFFFFF0 + 0x64 = 0x100000054.
    GameConfig.totalScore = 0xFFFFFFF0ull;
    GameModeFlags = GAMEMODE_COMPLETED;
    // Fighter 1 selects GameClearOD over GameClearEX, and reaching stage 6 without
    // GAMEMODE_STAGE6_HIT earns S7_NoMiss.
    GameMode = 1;
    StageNo = 6;
    RunScore.score = 100;
    RunScore.destroyed = 3;
    RunScore.gatlingHits = 4;
    RunScore.framesPlayed = 60;
    Score_GameClear();

    EXPECT_EQ(GameConfig.totalScore, 0x100000054ull);
    EXPECT_EQ(GameConfig.totalDestroyed, 3u);
    EXPECT_EQ(GameConfig.totalGatlingHits, 4u);
    EXPECT_EQ(GameConfig.totalPlayTime, 60u);
    EXPECT_EQ(GameConfig.gamesPlayed, 1u);
    EXPECT_EQ(GameConfig.gamesCleared, 1u);
    EXPECT_EQ(GameConfig.optionFlags, CONFIG_OPTION_GAME_ENDED | CONFIG_OPTION_CHECK_REWARDS |
                                          CONFIG_OPTION_CLEARED_NO_CONTINUE | CONFIG_OPTION_CLEARED_OVERDRIVE);
    const AppAchieve* table = AppAchieve_Get();
    EXPECT_TRUE(table->isAchieved("GameClear"));
    EXPECT_TRUE(table->isAchieved("GameClearNoContinue"));
    EXPECT_TRUE(table->isAchieved("GameClearOD"));
    EXPECT_TRUE(table->isAchieved("S7_NoMiss"));
    EXPECT_FALSE(table->isAchieved("GameClearEX"));
    EXPECT_FALSE(table->isAchieved("BossrushClear"));
}

TEST_F(ScoreTest, AGameOverWithAContinueAndAHitUnlocksNothing)
{
    AppAchieve_Create(false);
    AppAchieve_Get()->addAchieve(new Orb::AchData(1, "GameClearNoContinue", ""));
    AppAchieve_Get()->addAchieve(new Orb::AchData(2, "S7_NoMiss", ""));
    GameModeFlags = GAMEMODE_COMPLETED | GAMEMODE_CONTINUE_USED | GAMEMODE_STAGE6_HIT;
    Score_GameClear();
    EXPECT_FALSE(AppAchieve_Get()->isAchieved("GameClearNoContinue"));
    EXPECT_FALSE(AppAchieve_Get()->isAchieved("S7_NoMiss"));
    EXPECT_EQ(GameConfig.gamesCleared, 1u);
}

TEST_F(ScoreTest, MergedWholeGameTableKeepsTableOrderOnTies)
{
    SetEntry(&Group(0, 0)[0], 900, 0);
    SetEntry(&Group(0, 0)[1], 500, 1);
    SetEntry(&Group(1, 0)[0], 500, 2);
    SetEntry(&Group(2, 0)[0], 950, 3);
    SetEntry(&Group(2, 0)[1], 100, 4);
    // Left uninitialised: the merge itself has to clear the entries it does not fill, as out[5]
    // shows.
    RankingEntry out[RANKING_MERGED_ENTRIES];
    Ranking_MergeGroup0(out);
    // Tags by falling score: 950, 900, then 500 from table 0 ahead of 500 from table 1, then 100.
    const u16 order[] = {3, 0, 1, 2, 4};
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].time.wSecond, order[i]) << i;
    }
    EXPECT_EQ(out[5].flags, 0u);

    // Full tables: later entries that beat none are skipped.
    for (u32 t = 0; t < RANKING_TABLE_COUNT; ++t) {
        for (u32 i = 0; i < RANKING_GROUP_ENTRIES; ++i) {
            // The tables interleave as 1000, 999, 998, 990, 989, 988 and so on, which puts 970
            // from table 0 at index 9.
            SetEntry(&Group(t, 2)[i], 1000 - 10 * i - t, static_cast<u16>(t));
        }
    }
    Ranking_MergeGroup2(out);
    EXPECT_EQ(out[0].ranked.score, 1000u);
    EXPECT_EQ(out[1].ranked.score, 999u);
    EXPECT_EQ(out[2].ranked.score, 998u);
    EXPECT_EQ(out[9].ranked.score, 970u);
}

TEST_F(ScoreTest, MergedSceneTableTakesTheHighestPerScene)
{
    for (u32 t = 0; t < RANKING_TABLE_COUNT; ++t) {
        for (u32 i = 0; i < RANKING_GROUP_ENTRIES; ++i) {
            SetEntry(&Group(t, 1)[i], 100, static_cast<u16>(t));
        }
    }
    Group(1, 1)[0].ranked.score = 999; // entries 0, 8, 9 come from table 0 only
    // The tag is the table number here. Scene 2 compares 100, 300 and 200 and takes table 1; scene
    // 7 takes table 2 for its 101.
    Group(1, 1)[2].ranked.score = 300;
    Group(2, 1)[2].ranked.score = 200;
    Group(2, 1)[7].ranked.score = 101;
    Group(2, 1)[8].ranked.score = 999;
    RankingEntry out[RANKING_MERGED_ENTRIES];
    Ranking_MergeGroup1(out);
    EXPECT_EQ(out[0].time.wSecond, 0);
    EXPECT_EQ(out[1].time.wSecond, 0); // ties keep table 0
    EXPECT_EQ(out[2].time.wSecond, 1);
    EXPECT_EQ(out[7].time.wSecond, 2);
    EXPECT_EQ(out[8].time.wSecond, 0);
}

TEST_F(ScoreTest, NewBestNeedsTheLastSceneFiledToo)
{
    StageNo = 1;
    RunScore.score = 1000;
    StageScores[0].score = 400;
    StageScores[1].score = 600;
    Score_GameClear();
    EXPECT_TRUE(Ranking_IsNewBest());

    // Best whole game, but the last stage stays below its stored best.
    SetEntry(&Group(0, 1)[2], 5000, 7);
    // Stage 1 scores 600 again, below the 5000 in its scene entry, so topping the whole-game table
    // is not enough.
    RunScore.score = 2000;
    Score_GameClear();
    EXPECT_EQ(Group(0, 0)[0].ranked.score, 2000u);
    EXPECT_FALSE(Ranking_IsNewBest());

    // Another fighter type's better run is the top of the merged table.
    SetEntry(&Group(0, 1)[2], 0, 0);
    // With the scene entry back at 0, stage 1 is filed again, so only table 2's 3000 stands above
    // this run of 2500.
    SetEntry(&Group(2, 0)[0], 3000, 0);
    RunScore.score = 2500;
    Score_GameClear();
    EXPECT_FALSE(Ranking_IsNewBest());
}

} // namespace
