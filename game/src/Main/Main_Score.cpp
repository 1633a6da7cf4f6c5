/*
 * Keeps the running score and files finished games into the ranking tables. During play, points
 * and hits go through Score_Add, which updates the run record and the current stage's record side
 * by side and grants shields. At the end Score_GameClear copies both into the table of the current
 * GameMode, remembers the game in LastRunEntry and adds it to the lifetime totals. The merge
 * functions later combine the tables into a caller's ten-entry array, and Ranking_IsNewBest
 * compares the top of one with LastRunEntry, so it has meaning only after Score_GameClear.
 */
#include "Main/Main_Score.h"

#include "Debug/OrbLogger.h"
#include "Effect/Effect2D.h"
#include "IO/OrbFile.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "port/os.h"
#include "sAppAchieve.h"

#include <cstdio>
#include <cstring>

const s32 ExtendStepTable[EXTEND_STEP_COUNT] = {600000, 1000000, 1500000, 2000000, -1};

RankingEntry LastRunEntry = {};
bool LastRunFiled = false;

namespace {

constexpr s64 kScoreMax = 99999999;
constexpr s32 kShieldMax = 9;
constexpr u32 kStageCount = 7;

constexpr u32 kKindGatling = SCORE_KIND_GATLING;
constexpr u32 kKindWinder = SCORE_KIND_WINDER;
constexpr u32 kKindLockon = SCORE_KIND_LOCKON;
constexpr u32 kKindKill = SCORE_KIND_KILL;
constexpr u32 kKindBonusItem = SCORE_KIND_ITEM;
constexpr u32 kKindCharged = SCORE_KIND_CHARGED;

constexpr int kSeExtend = 3;

// Stage slots beyond the seven stages are never written.
u32 StageIndex()
{
    return StageNo < kStageCount ? StageNo : kStageCount - 1;
}

// The sum is made in 64 bits so that it can neither wrap below zero nor overflow: 100 with -300
// gives 0, and 99999000 with 5000 gives 99999999.
u32 AddClamped(u32 score, s32 points)
{
    s64 value = static_cast<s64>(score) + points;
    if (value < 0) {
        value = 0;
    }
    if (value > kScoreMax) {
        value = kScoreMax;
    }
    return static_cast<u32>(value);
}

// Does nothing when there is no achievement object, so callers need no test of their own. SetStat
// works the same way.
void Unlock(const char* name)
{
    if (AppAchieve* achieve = AppAchieve_Get()) {
        achieve->unlock(name);
    }
}

void SetStat(const char* name, u32 value)
{
    if (AppAchieve* achieve = AppAchieve_Get()) {
        achieve->setStatI(name, static_cast<s32>(value), true);
    }
}

void CountKind(ScoreRecord* record, u32 kind)
{
    if (kind & kKindGatling) {
        ++record->gatlingHits;
    }
    if (kind & kKindWinder) {
        ++record->winderHits;
    }
    if (kind & kKindLockon) {
        ++record->lockonHits;
    }
    if (kind & kKindKill) {
        ++record->destroyed;
    }
    // Items count only while bonus time runs; outside it the kind bit is ignored.
    if ((kind & kKindBonusItem) && (GameModeFlags & GAMEMODE_BONUS_TIME)) {
        ++record->bonusItems;
    }
}

// At nine shields the count stays at nine, but the sound and effects still play.
void Extend()
{
    if (PlayerState.shields + 1 <= kShieldMax) {
        ++PlayerState.shields;
    } else {
        PlayerState.shields = kShieldMax;
    }
    OXSND_Play(1, kSeExtend, false, false);
    // A running demo suppresses the effects unless it has DF_NOWINDOW set.
    const bool demoHoldsScreen = (DemoState.flags & DF_RUN) && !(DemoState.flags & DF_NOWINDOW);
    if (!demoHoldsScreen) {
        Effect2D_Spawn(31, 0.0f, 0.0f, 0);
        Effect2D_Spawn(30, 0.0f, 0.0f, 0);
        // Uses the count after the increase, so the effect lands at the new shield: 3 shields give
        // x = 56, and 9 give 104.
        const f32 x = static_cast<f32>(8 * PlayerState.shields + 32);
        Effect2D_Spawn(32, x, 462.0f, 0);
        Effect2D_Spawn(33, x, 462.0f, 0);
    }
}

u32 EntryFlags(u32 flags)
{
    // Bits are added to those already there. An entry filled again in place keeps its fighter bit,
    // which still fits because each table belongs to one GameMode.
    flags |= RANKING_ENTRY_USED | RANKING_ENTRY_NEW;
    if (GameMode == 1) {
        flags |= RANKING_ENTRY_FIGHTER1;
    } else if (GameMode == 2) {
        flags |= RANKING_ENTRY_FIGHTER2;
    }
    return flags;
}

void FillEntry(RankingEntry* entry, const ScoreRecord& ranked, u32 frames, const SYSTEMTIME& now)
{
    entry->flags = EntryFlags(entry->flags);
    entry->ranked = ranked;
    // Record 0 is the run and stage s goes to record 1 + s, whichever of them the entry is ranked
    // by.
    entry->records[0] = RunScore;
    for (u32 s = 0; s < kStageCount; ++s) {
        entry->records[1 + s] = StageScores[s];
    }
    entry->time = now;
    entry->framesPlayed = frames;
}

// Files the run into a ten-entry group; a tie puts the newer run first.
// Returns the entry examined last: where the run went, else the tenth.
RankingEntry* FileRun(RankingEntry* group, const SYSTEMTIME& now)
{
    for (u32 i = 0; i < RANKING_GROUP_ENTRIES; ++i) {
        if (group[i].ranked.score <= RunScore.score) {
            // Makes room by dropping the tenth entry. For i = 2, seven entries move from places 2
            // to 8 into 3 to 9; for i = 9 nothing moves and the tenth is simply replaced.
            std::memmove(&group[i + 1], &group[i], (RANKING_GROUP_ENTRIES - 1 - i) * sizeof(RankingEntry));
            // The moved entry's old contents are still here, and FillEntry would otherwise keep
            // its flags.
            std::memset(&group[i], 0, sizeof(RankingEntry));
            FillEntry(&group[i], RunScore, RunScore.framesPlayed, now);
            return &group[i];
        }
    }
    return &group[RANKING_GROUP_ENTRIES - 1];
}

// Inserts each of a table's entries before the first lower one; equal
// scores stay behind those already listed.
void MergeOrdered(RankingEntry* out, u32 group)
{
    // The first table's group is already in order and fills all ten places, so it serves as the
    // starting list. The output must have room for ten entries.
    std::memcpy(out, GameRanking.tables[0].groups[group], RANKING_GROUP_ENTRIES * sizeof(RankingEntry));
    for (u32 t = 1; t < RANKING_TABLE_COUNT; ++t) {
        for (const RankingEntry& entry : GameRanking.tables[t].groups[group]) {
            for (u32 i = 0; i < RANKING_MERGED_ENTRIES; ++i) {
                if (out[i].ranked.score < entry.ranked.score) {
                    std::memmove(&out[i + 1], &out[i], (RANKING_MERGED_ENTRIES - 1 - i) * sizeof(RankingEntry));
                    out[i] = entry;
                    // Without leaving the loop the same entry would be inserted again, since the
                    // places below now hold lower scores.
                    break;
                }
            }
        }
    }
}

} // namespace

void Score_InitRecord(ScoreRecord* record)
{
    std::memset(record, 0, sizeof(*record));
    std::memcpy(record->name, GameConfig.playerName, PLAYER_NAME_SIZE);
}

// The pointers lead to the live records. The stage pointer is chosen from StageNo at the time of
// the call, so fetch it again after a stage change.
void Score_GetRecords(ScoreRecord** run, ScoreRecord** stage)
{
    *run = &RunScore;
    *stage = &StageScores[StageIndex()];
}

void Score_Add(u32 kind, s32 points)
{
    ScoreRecord* stage = &StageScores[StageIndex()];
    // An index outside the table falls back to its last step, -1, which turns the refill off.
    const u32 refill = GameConfig.refillStep < EXTEND_STEP_COUNT ? GameConfig.refillStep : EXTEND_STEP_COUNT - 1;
    const s32 step = ExtendStepTable[refill];
    // Once the boss time has run out in a countdown, the whole award is dropped: no points, no hit
    // counts and no shield.
    if ((GameModeFlags & GAMEMODE_BONUS_COUNTDOWN) && stage->bossTime <= 0) {
        return;
    }

    const u32 before = RunScore.score;
    RunScore.score = AddClamped(RunScore.score, points);
    stage->score = AddClamped(stage->score, points);
    // Compares how many whole steps fit before and after. With a step of 600000, going from 599900
    // to 600100 changes 0 to 1 and refills. One award that crosses two steps still gives one
    // shield.
    if (step > 0 && RunScore.score / static_cast<u32>(step) > before / static_cast<u32>(step)) {
        Extend();
    }

    CountKind(&RunScore, kind);
    CountKind(stage, kind);
    // Kept out of CountKind, which runs once for the run and once for the stage and would count
    // the kill twice.
    if ((kind & kKindKill) && (kind & kKindCharged)) {
        ++GameConfig.statChargeGatling;
        SetStat("StatChargeGatling", GameConfig.statChargeGatling);
    }
}

// The bits add up, so a shot with two weapon flags counts as a hit for both. A result of 0 passed
// to Score_Add still awards the points but counts no weapon hit.
u32 Score_WeaponKind(const PlayerShotRecord* shot)
{
    if (!shot || (PlayerState.lockOn.flags & LOCKON_FLAG_ACTIVE)) {
        return 0;
    }
    u32 kind = 0;
    if (shot->flags & PSHOT_GATLING) {
        kind |= kKindGatling;
    }
    if (shot->flags & PSHOT_WINDER) {
        kind |= kKindWinder;
    }
    if (shot->flags & PSHOT_LOCKON) {
        kind |= kKindLockon;
    }
    return kind;
}

void Score_CountPlayTime()
{
    ++RunScore.framesPlayed;
    ++StageScores[StageIndex()].framesPlayed;
}

// Clears only the stage's item count, as the bonus is worked out from it; the run's count carries
// on over several bonus times.
ScoreRecord* Score_StartBonusTime(u32 pointsPerItem)
{
    ScoreRecord* stage = &StageScores[StageIndex()];
    GameModeFlags |= GAMEMODE_BONUS_TIME;
    stage->bonusItems = 0;
    stage->bonusPoints = pointsPerItem;
    return stage;
}

void Score_EndBonusTime()
{
    ScoreRecord* stage = &StageScores[StageIndex()];
    GameModeFlags &= ~GAMEMODE_BONUS_TIME;
    // 12 items at 500 points give 6000. Kind 0 adds the points without raising any hit or item
    // counter.
    const s32 bonus = static_cast<s32>(stage->bonusItems * stage->bonusPoints);
    Score_Add(0, bonus);

    Effect2D_Spawn(28, -64.0f, 64.0f, 0);
    char text[16];
    std::snprintf(text, sizeof(text), "%8d", bonus);
    const int length = static_cast<int>(std::strlen(text));
    // Walks the text from its last character, so the units digit sits at x -24 and each further
    // one 14 to the left. Padding spaces are skipped, and at most seven digits are shown.
    for (int j = 0; j < 7 && j < length; ++j) {
        const char c = text[length - 1 - j];
        if (c >= '0' && c <= '9') {
            const int d = c - '0';
            // The digit is split by five: 7 is passed as 2 and 1, and 3 as 3 and 0.
            Effect2D_SpawnRotated(29, static_cast<f32>(-24 - 14 * j), 68.0f, 0.0f, static_cast<u8>(d % 5),
                                  static_cast<u8>(d > 4 ? 1 : 0), 0);
        }
    }

    if (DemoState.id == 2) {
        SetStat("StatS1_Missile", stage->bonusItems);
    }
    if (DemoState.id == 26) {
        SetStat("StatS4_Ship", stage->bonusItems);
    }
    if (StageNo == 5) {
        SetStat("StatS6_Bonus", stage->bonusItems);
    }
}

// Call once per stage: each call adds the destruction bonus to the score again. With 40 destroyed,
// that is 12000 points.
void Score_StageResult(s32 out[4])
{
    ScoreRecord* stage = &StageScores[StageIndex()];
    // Comes to about three points per unit of bossTime, cut to a whole number. It is only reported
    // here, not added.
    out[0] = static_cast<s32>(stage->bossTime * 0.001 * 3000);
    out[1] = static_cast<s32>(stage->destroyed * 300);
    Score_Add(0, out[1]);
    // Read after Score_Add, so both totals already include the destruction bonus.
    out[2] = static_cast<s32>(stage->score);
    out[3] = static_cast<s32>(RunScore.score);
}

void Score_GameClear()
{
    // Leaves before anything is changed: neither the tables nor the lifetime totals take this
    // game, and LastRunFiled is not set.
    if (GameMode >= RANKING_TABLE_COUNT) {
        Orb::Logger::Warning("Score_GameClear: fighter type %u has no ranking table", GameMode);
        return;
    }
    RankingTable& table = GameRanking.tables[GameMode];
    const u32 lastStage = StageIndex();
    SYSTEMTIME now{};
    GetLocalTime(&now);

    // Must be set before filing, since FillEntry copies RunScore as it stands.
    RunScore.stagesPlayed = StageNo + 1u;
    // Old marks in the whole-game group are dropped first, so that only an entry filed now carries
    // the new mark there.
    for (RankingEntry& entry : table.groups[0]) {
        entry.flags &= ~RANKING_ENTRY_NEW;
    }

    if (!(GameModeFlags & (GAMEMODE_SCENE | GAMEMODE_BOSSRUSH))) {
        FileRun(table.groups[0], now);
    }

    RankingEntry* examined = nullptr;
    for (u32 s = 0; s <= lastStage; ++s) {
        // The per-stage group has one fixed place per stage, not an order by score: stage 0 uses
        // place 1 and stage 6 place 7. A tie replaces the older entry.
        RankingEntry* entry = &table.groups[1][s + 1];
        if (StageScores[s].score >= entry->ranked.score) {
            FillEntry(entry, StageScores[s], StageScores[s].framesPlayed, now);
        }
        // The loop runs at least once, for stage 0, so this pointer is never null when its time is
        // read below.
        examined = entry;
    }

    if (GameModeFlags & GAMEMODE_BOSSRUSH) {
        examined = FileRun(table.groups[2], now);
    }

    // The kept time is that of the entry looked at last, filed or not: the
    // new-best test compares it with the top entry's.
    std::memset(&LastRunEntry, 0, sizeof(LastRunEntry));
    LastRunEntry.time = examined->time;
    LastRunEntry.framesPlayed = RunScore.framesPlayed;
    // The run is kept in ranked only; the flags and record 0 of this entry stay zero, as do the
    // records of stages not reached.
    LastRunEntry.ranked = RunScore;
    for (u32 s = 0; s <= lastStage; ++s) {
        LastRunEntry.records[1 + s] = StageScores[s];
    }

    LastRunFiled = true;
    // From here on the lifetime totals grow, so calling this twice for one game would count it
    // twice.
    GameConfig.totalPlayTime += RunScore.framesPlayed;
    GameConfig.optionFlags |= CONFIG_OPTION_GAME_ENDED | CONFIG_OPTION_CHECK_REWARDS;
    ++GameConfig.gamesPlayed;
    GameConfig.totalScore += RunScore.score;
    GameConfig.totalDestroyed += RunScore.destroyed;
    GameConfig.totalGatlingHits += RunScore.gatlingHits;
    GameConfig.totalWinderHits += RunScore.winderHits;
    GameConfig.totalLockonHits += RunScore.lockonHits;

    // Clears and their rewards need a completed game; the totals above and the two statistics
    // below also cover games that were lost.
    if (GameModeFlags & GAMEMODE_COMPLETED) {
        ++GameConfig.gamesCleared;
        Unlock("GameClear");
        if (!(GameModeFlags & GAMEMODE_CONTINUE_USED)) {
            GameConfig.optionFlags |= CONFIG_OPTION_CLEARED_NO_CONTINUE;
            Unlock("GameClearNoContinue");
        }
        if (GameMode == 1) {
            GameConfig.optionFlags |= CONFIG_OPTION_CLEARED_OVERDRIVE;
            Unlock("GameClearOD");
        }
        if (GameMode == 2) {
            Unlock("GameClearEX");
        }
        if (GameModeFlags & GAMEMODE_BOSSRUSH) {
            Unlock("BossrushClear");
        }
    }

    SetStat("StatTotalScore", static_cast<u32>(GameConfig.totalScore));
    SetStat("StatTotalDestruction", GameConfig.totalDestroyed);

    if ((GameModeFlags & (GAMEMODE_COMPLETED | GAMEMODE_COMPLETED_TRUE)) && !(GameModeFlags & GAMEMODE_STAGE6_HIT)) {
        Unlock("S7_NoMiss");
    }
}

void Score_ForgetLastRun()
{
    std::memset(&LastRunEntry, 0, sizeof(LastRunEntry));
    LastRunFiled = false;
}

void Score_BeginStage(u32)
{
}

void Ranking_MergeGroup0(RankingEntry* out)
{
    MergeOrdered(out, 0);
}

// Compares place by place, since each place belongs to one stage. Places 0, 8 and 9 are taken from
// the first table unchanged, and on equal scores the lower-numbered table keeps its entry.
void Ranking_MergeGroup1(RankingEntry* out)
{
    std::memcpy(out, GameRanking.tables[0].groups[1], RANKING_GROUP_ENTRIES * sizeof(RankingEntry));
    for (u32 t = 1; t < RANKING_TABLE_COUNT; ++t) {
        for (u32 i = 1; i <= kStageCount; ++i) {
            const RankingEntry& entry = GameRanking.tables[t].groups[1][i];
            if (entry.ranked.score > out[i].ranked.score) {
                out[i] = entry;
            }
        }
    }
}

void Ranking_MergeGroup2(RankingEntry* out)
{
    MergeOrdered(out, 2);
}

bool Ranking_IsNewBest()
{
    RankingEntry merged[RANKING_MERGED_ENTRIES];
    Ranking_MergeGroup0(merged);
    // The used flag rules out an empty table, where a score of 0 could match. The time is compared
    // too because an older run may have the same score.
    return (merged[0].flags & RANKING_ENTRY_USED) && merged[0].ranked.score == LastRunEntry.ranked.score &&
           Orb::IO::File::SystemTimeToTime(&merged[0].time) == Orb::IO::File::SystemTimeToTime(&LastRunEntry.time);
}
