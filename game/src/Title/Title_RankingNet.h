// The online ranking client: the best local run and its replay go to the
// ranking server, and the ranking documents come back into the online
// table that the high-score screen shows. Requests block; main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "SaveData.h"
#include "Title/Title_Step.h"
#include "port/types.h"

#include <string>

constexpr int RANKING_URL_COUNT = 5;
enum : int {
    RANKING_URL_UPLOAD = 0,
    RANKING_URL_DOCUMENT = 1,
    RANKING_URL_SCORE = 2,
    RANKING_URL_PAGE = 3,
    RANKING_URL_END_PAGE = 4,
};
// The paths on the ranking server; the host is the setting
// LUMIVEX_RANKING_HOST ("name" or "name:port"), empty by default.
extern const char* const RankingUrlTable[RANKING_URL_COUNT];
// "http://" + host + path; empty while no host is set.
std::string Ranking_Url(int index);

// Local time of the last accepted score upload; all zero lets the next one go.
extern SYSTEMTIME LastUploadTime;

constexpr int ONLINE_PAGE_ROWS = 10;
// The shown page: entry k of group 0 is document row page * 10 + k.
extern RankingTable OnlineRankingTable;
// Document row of this installation's record; -1 when there is none.
extern s32 OnlineOwnRow;
extern std::string OnlineRowLocale[ONLINE_PAGE_ROWS];
extern std::string OnlineRowId[ONLINE_PAGE_ROWS];
extern bool OnlineRowReplay[ONLINE_PAGE_ROWS];
extern s32 OnlineRowShield[ONLINE_PAGE_ROWS];
// 0 standard, 1 overdrive, 2 bonus fighter.
extern s32 OnlineRowFighter[ONLINE_PAGE_ROWS];

// Sends the replay, then the score record of the best local run. True when
// the score record's POST went through.
bool Ranking_Upload();
// Mode 0 standard, 1 overdrive, 2 bonus fighter, 3 all. Fills the page
// `state->startFlags` and the last page `state->stepWords[0]`. False for a
// bad mode or a reply that is not a ranking document.
bool Ranking_Download(TitleState* state, s32 mode);
// Fetches the replay of the online row with that id ("%x" of its install
// number) into the user folder and leaves the title to play it. A bad id or
// a failed download changes nothing.
void Ranking_DownloadReplay(TitleState* state, const char* id);

// The local clock the repost guard reads; null restores GetLocalTime.
using RankingClockFunc = void (*)(SYSTEMTIME*);
void Ranking_SetClock(RankingClockFunc clock);
