// The high-score screen (title step 7): the local tables by fighter as
// whole games, by scene and boss rush, and the online ranking, with a
// detail panel for the row under the cursor and the online registration.
// Also the record lines of the scene select. Main thread only.
#pragma once

#include "Title/Title_Step.h"

#include <string>

// The screen's views (TitleState::startStage while step 7 runs).
enum : s32 {
    RANKING_VIEW_TOTAL = 0,
    RANKING_VIEW_SCENES = 1,
    RANKING_VIEW_BOSSRUSH = 2,
    RANKING_VIEW_ONLINE = 3,
};

void RANKING_Initialize(TitleState* state);
void RANKING_Update(TitleState* state);
void RANKING_Release(TitleState* state);

// Draws the current view; with detailOnly only the names and the detail.
void RankingView_Draw(TitleState* state, bool detailOnly);
// kind 0 "Total", 1 "Boss Rush".
void RankingView_DrawTable(TitleState* state, bool detailOnly, s32 kind);
void RankingView_DrawScenes(TitleState* state, bool detailOnly);
// Downloads the page first unless detailOnly.
void RankingView_DrawOnline(TitleState* state, bool detailOnly);
void RankingView_EnterTotal(TitleState* state);
void RankingView_EnterScenes(TitleState* state);
void RankingView_EnterBossRush(TitleState* state);
void RankingView_EnterOnline(TitleState* state);

// The scene select's record lines for the scene `state->startStage`.
void SceneRecord_ShowDetail(TitleState* state);

// "%02d/%02d/%02d\n" appended to `text` in the order of the user's locale
// (1033 month/day/year, 1041 year/month/day, else day/month/year); the
// short form writes the year modulo 100.
void Ranking_AppendDate(std::string* text, const SYSTEMTIME& time, u32 locale, bool shortYear);
