// The player name entry: a cursor over a grid of 70 characters types the
// name stored with every score, with "Space", "Backspace" and "Ok" below
// it. Opened from the options and left back to them. Main thread only.
#pragma once

#include "Title/Title_Step.h"

constexpr int NAME_GRID_COLUMNS = 14;
constexpr int NAME_GRID_ROWS = 5;
// The characters of the grid, row by row.
extern const char NameGrid[NAME_GRID_COLUMNS * NAME_GRID_ROWS + 1];

void PNAME_Initialize(TitleState* state);
void PNAME_Update(TitleState* state);
void PNAME_Release(TitleState* state);
// Shows the current name, its cells and the caret.
void PNAME_ShowName();
