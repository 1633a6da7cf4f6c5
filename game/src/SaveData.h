// The configuration and the local high-score tables: raw records kept in
// memory for the whole run and stored whole, as their bytes lie in memory,
// in "DATA/config.dat" and "DATA/ranking.dat" of the user folder. Also the
// locked whole-file helpers these files and the replays are written with.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Score.h"

#include <cstddef>
#include <string>

constexpr u32 CONFIG_VERSION = 208;
// Files of this version or older are upgraded on load.
constexpr u32 CONFIG_LAST_OLD_VERSION = 103;

// ConfigRecord flags.
constexpr u32 CONFIG_FLAG_SHOW_FPS = 0x01;
constexpr u32 CONFIG_FLAG_FAST_FORWARD = 0x04;
constexpr u32 CONFIG_FLAG_BLUR_OFF = 0x08;
constexpr u32 CONFIG_FLAG_EFFECTS_OFF = 0x10;
constexpr u32 CONFIG_FLAG_FULLSCREEN = 0x40;
constexpr u32 CONFIG_FLAG_NEW = 0x80;
constexpr u32 CONFIG_FLAG_ANAGLYPH = 0x100;

// ConfigRecord option and notice flags.
constexpr u32 CONFIG_OPTION_GAME_ENDED = 0x01;
constexpr u32 CONFIG_OPTION_HITBOX = 0x02;
constexpr u32 CONFIG_OPTION_PORTRAITS = 0x04;
constexpr u32 CONFIG_OPTION_CHECK_REWARDS = 0x08;
constexpr u32 CONFIG_OPTION_CLEARED_NO_CONTINUE = 0x10;
constexpr u32 CONFIG_OPTION_STORY_OFF = 0x20;
constexpr u32 CONFIG_OPTION_CLEARED_OVERDRIVE = 0x40;
constexpr u32 CONFIG_OPTION_RANKING_CONVERTED = 0x8000;

// ConfigRecord unlocked features.
constexpr u32 CONFIG_UNLOCK_OVERDRIVE = 0x01;
constexpr u32 CONFIG_UNLOCK_BOSS_RUSH = 0x02;
constexpr u32 CONFIG_UNLOCK_EXTRA_FIGHTER = 0x04;
constexpr u32 CONFIG_UNLOCK_EXTRAS_PAGE = 0x08;

// Actions 0 to 7: Accept, Cancel, Gatling, Winder, Lock-on, BIT, Pause and
// one without a control.
constexpr u32 CONFIG_ACTION_COUNT = 8;

struct ConfigRecord {
    u32 version;
    u32 installId; // names the replay file and the online records
    u32 flags; // CONFIG_FLAG_*
    u8 buttons[CONFIG_ACTION_COUNT]; // the virtual button of each action
    u32 reserved20;
    u32 resolution; // 0 to 4: display modes 1 to 5
    f32 musicVolume; // 0.0 to 1.0
    f32 seVolume; // 0.0 to 1.0
    u32 reserved36; // written 2
    u32 quality; // 0 to 2
    u32 reserved44;
    u32 optionFlags; // CONFIG_OPTION_*
    u32 unlockFlags; // CONFIG_UNLOCK_*
    char playerName[PLAYER_NAME_SIZE];
    u32 furthestStage; // 0 to 6
    u32 gamesPlayed;
    u32 gamesCleared;
    u32 reserved84;
    u64 totalScore;
    u32 totalDestroyed;
    u32 totalGatlingHits;
    u32 totalWinderHits;
    u32 totalLockonHits;
    u32 totalPlayTime; // frames
    u32 rewardPlayTime; // total play time at the last reward check
    u32 reserved120; // written 2
    u32 credits; // continues per game, 0 to 99
    u32 initialShields;
    u32 maxInitialShields; // 0 to 9
    u32 refillStep; // 0 to 4
    u32 reserved140;
    u32 antialias; // 0 to 5
    u32 language; // 0 Japanese, 1 English
    u32 cutsceneType; // 0 "Original", 1 "Remaster"
    u32 fighterType; // 0 to 2
    u32 continuesUsed; // statistic "StatContinue"
    u32 statChargeGatling;
    u32 statChargeWinder;
    u32 statChargeLockon;
    u8 reserved176[228]; // kept as read
    u8 vibration; // 1 on
    u8 padding[3];
};
static_assert(sizeof(ConfigRecord) == 408);
static_assert(offsetof(ConfigRecord, installId) == 4);
static_assert(offsetof(ConfigRecord, flags) == 8);
static_assert(offsetof(ConfigRecord, buttons) == 12);
static_assert(offsetof(ConfigRecord, reserved20) == 20);
static_assert(offsetof(ConfigRecord, resolution) == 24);
static_assert(offsetof(ConfigRecord, musicVolume) == 28);
static_assert(offsetof(ConfigRecord, quality) == 40);
static_assert(offsetof(ConfigRecord, optionFlags) == 48);
static_assert(offsetof(ConfigRecord, playerName) == 56);
static_assert(offsetof(ConfigRecord, furthestStage) == 72);
static_assert(offsetof(ConfigRecord, totalScore) == 88);
static_assert(offsetof(ConfigRecord, totalDestroyed) == 96);
static_assert(offsetof(ConfigRecord, totalPlayTime) == 112);
static_assert(offsetof(ConfigRecord, credits) == 124);
static_assert(offsetof(ConfigRecord, refillStep) == 136);
static_assert(offsetof(ConfigRecord, antialias) == 144);
static_assert(offsetof(ConfigRecord, language) == 148);
static_assert(offsetof(ConfigRecord, fighterType) == 156);
static_assert(offsetof(ConfigRecord, continuesUsed) == 160);
static_assert(offsetof(ConfigRecord, statChargeLockon) == 172);
static_assert(offsetof(ConfigRecord, reserved176) == 176);
static_assert(offsetof(ConfigRecord, vibration) == 404);

// Per fighter type: group 0 whole games, group 1 per scene (entry n for
// scene n - 1), group 2 boss rush.
constexpr u32 RANKING_TABLE_COUNT = 3;
constexpr u32 RANKING_GROUP_COUNT = 3;
constexpr u32 RANKING_GROUP_ENTRIES = 10;

struct RankingTable {
    u32 reserved;
    RankingEntry groups[RANKING_GROUP_COUNT][RANKING_GROUP_ENTRIES];
};
static_assert(sizeof(RankingTable) == 21244);

struct RankingData {
    RankingTable tables[RANKING_TABLE_COUNT];
};
static_assert(sizeof(RankingData) == 63732);

// Older ranking files: two tables of two groups, and two whole tables.
constexpr u32 RANKING_V1_TABLE_SIZE = 4 + 2 * RANKING_GROUP_ENTRIES * sizeof(RankingEntry);
constexpr u32 RANKING_V1_FILE_SIZE = 2 * RANKING_V1_TABLE_SIZE;
constexpr u32 RANKING_V2_FILE_SIZE = 2 * sizeof(RankingTable);
static_assert(RANKING_V1_FILE_SIZE == 28328);
static_assert(RANKING_V2_FILE_SIZE == 42488);

extern ConfigRecord GameConfig;
extern RankingData GameRanking;

// "<application-data folder>/LumiVex/". Without an application-data folder
// it warns "ユーザーフォルダ取得失敗", leaves the folder empty (paths are then
// relative to the working folder) and returns false.
bool SaveData_GetUserFolder(std::string* folder);
// Fills GameConfig and GameRanking from their files at start-up, upgrading
// older forms, and writes the files back when anything was made or changed.
// A damaged file is logged, kept beside the original with ".bad" added (a
// number after it when that name is taken), and replaced by defaults. A file
// that is there but cannot be read is moved to such a name, or, when it
// cannot be moved, left as it is and not saved over until the next load.
void SaveData_Load();
// Writes the record as the configuration and GameRanking as the ranking;
// true only when both were written whole (a file kept unreadable at load
// is not written). With clearNewFlag the record's
// new flag is cleared first.
bool SaveData_Save(ConfigRecord* record, bool clearNewFlag);

// Writes the file whole under a lock: into a temporary file beside it that
// then replaces it, so a failed write leaves the old file as it was.
bool LockedFile_Write(const char* path, const void* data, u32 size);
// Reads at most `capacity` bytes under a lock; `bytesRead` (may be null)
// receives how many came. False when the file cannot be opened or read.
bool LockedFile_Read(const char* path, void* buffer, u32 capacity, u32* bytesRead);
