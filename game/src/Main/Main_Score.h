// Score records and high-score entries: the bytes of these records are
// stored in the ranking file, so their layouts are fixed.
#pragma once

#include "Core/OrbTypes.h"
#include "port/types.h"

#include <cstddef>

struct PlayerShotRecord;

constexpr u32 PLAYER_NAME_SIZE = 16;

// One run's or one stage's score: 19 little-endian words.
struct ScoreRecord {
    char name[PLAYER_NAME_SIZE];
    u32 reserved16[4];
    u32 stagesPlayed; // run record only
    u32 score;
    u32 gatlingHits;
    u32 winderHits;
    u32 lockonHits;
    u32 destroyed;
    s32 bossTime;
    u32 reserved60;
    u32 bonusItems;
    u32 bonusPoints;
    u32 framesPlayed;
};
static_assert(sizeof(ScoreRecord) == 76);
static_assert(offsetof(ScoreRecord, stagesPlayed) == 32);
static_assert(offsetof(ScoreRecord, score) == 36);
static_assert(offsetof(ScoreRecord, bossTime) == 56);
static_assert(offsetof(ScoreRecord, framesPlayed) == 72);

// RankingEntry flags.
constexpr u32 RANKING_ENTRY_USED = 0x1;
constexpr u32 RANKING_ENTRY_NEW = 0x2;
constexpr u32 RANKING_ENTRY_FIGHTER1 = 0x4;
constexpr u32 RANKING_ENTRY_FIGHTER2 = 0x8;

// The run record followed by the stage records 0 to 6.
constexpr u32 RANKING_ENTRY_RECORDS = 8;

struct RankingEntry {
    u32 flags;
    SYSTEMTIME time; // local time when filed
    u32 framesPlayed;
    ScoreRecord ranked; // the run, or the stage of a per-scene entry
    ScoreRecord records[RANKING_ENTRY_RECORDS];
};
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(RankingEntry) == 708);
static_assert(offsetof(RankingEntry, time) == 4);
static_assert(offsetof(RankingEntry, framesPlayed) == 20);
static_assert(offsetof(RankingEntry, ranked) == 24);
static_assert(offsetof(RankingEntry, records) == 100);

// The score steps of the shield refill by the configuration's refill
// index; -1 is no refill.
constexpr u32 EXTEND_STEP_COUNT = 5;
extern const s32 ExtendStepTable[EXTEND_STEP_COUNT];

// The game just ended, as the new-best test and the result screen read it.
extern RankingEntry LastRunEntry;
// Set when Score_GameClear files the run of the game that runs now; a game
// start forgets the last run.
extern bool LastRunFiled;
void Score_ForgetLastRun();

// Zeroes the record and gives it the configured player name.
void Score_InitRecord(ScoreRecord* record);
// The run record and the record of the current stage.
void Score_GetRecords(ScoreRecord** run, ScoreRecord** stage);
// Score_Add kind bits.
constexpr u32 SCORE_KIND_GATLING = 0x1;
constexpr u32 SCORE_KIND_WINDER = 0x2;
constexpr u32 SCORE_KIND_LOCKON = 0x4;
constexpr u32 SCORE_KIND_KILL = 0x8;
constexpr u32 SCORE_KIND_ITEM = 0x10;
constexpr u32 SCORE_KIND_CHARGED = 0x20;

// Every award of points; kind bits count hits (0x1 Gatling, 0x2 Winder,
// 0x4 Lock-on), kills (0x8, with 0x20 a charged Gatling kill) and bonus
// items (0x10). Refills one shield when a score step is crossed.
void Score_Add(u32 kind, s32 points);
// The weapon kind bits a player shot earns (its flags 0x2, 0x4, 0x8 as
// 0x1, 0x2, 0x4); none without a shot or while the lock-on cursor is active.
u32 Score_WeaponKind(const PlayerShotRecord* shot);
// Once per game frame.
void Score_CountPlayTime();
ScoreRecord* Score_StartBonusTime(u32 pointsPerItem);
void Score_EndBonusTime();
// out: boss time bonus, destruction bonus (added to the score), stage
// score, run score.
void Score_StageResult(s32 out[4]);
// Files the ended game into the tables and the play statistics and
// reports its achievements.
void Score_GameClear();
// Stage starts need no score work; kept as the cut-scene controllers'
// hook.
void Score_BeginStage(u32 stage);

constexpr u32 RANKING_MERGED_ENTRIES = 10;
// The three fighter types' tables combined, ten entries each.
void Ranking_MergeGroup0(RankingEntry* out);
void Ranking_MergeGroup1(RankingEntry* out);
void Ranking_MergeGroup2(RankingEntry* out);
// Whether the last filed game tops the combined whole-game table.
bool Ranking_IsNewBest();
