// Score records and high-score entries: the bytes of these records are
// stored in the ranking file, so their layouts are fixed.
#pragma once

#include "Core/OrbTypes.h"
#include "port/types.h"

#include <cstddef>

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
