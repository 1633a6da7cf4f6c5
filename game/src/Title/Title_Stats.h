// Two title steps that only show numbers: the play statistics kept in the
// configuration (step 9) and the result of the game just ended (step 8).
// Neither writes anything. Main thread only.
#pragma once

#include "Title/Title_Step.h"

void STATS_Initialize(TitleState* state);
void STATS_Update(TitleState* state);
void STATS_Release(TitleState* state);
// Writes the five value items from the configuration's statistics.
void Stats_SetValues();

void RESULT_Initialize(TitleState* state);
void RESULT_Update(TitleState* state);
void RESULT_Release(TitleState* state);
