// The options hub of the title and two of its settings screens: the game
// settings (credits, initial shields, refill score, display switches) and
// the pre-game settings shown before every game start (cut-scene type and
// fighter), whose Accept starts the game. Also the small kit the settings
// screens share for their rows, selection bar and status message.
#pragma once

#include "Title/Title_Step.h"

void OPTION_Initialize(TitleState* state);
void OPTION_Update(TitleState* state);
void OPTION_Release(TitleState* state);
void GAMESET_Initialize(TitleState* state);
void GAMESET_Update(TitleState* state);
void GAMESET_Release(TitleState* state);
void GAMESET_ShowValues();
void PLAYSET_Initialize(TitleState* state);
void PLAYSET_Update(TitleState* state);
void PLAYSET_Release(TitleState* state);
void PLAYSET_ShowValues(TitleState* state);

// Menu items the settings screens share.
constexpr int TITLE_ITEM_HELP = 28;
constexpr int TITLE_ITEM_PANEL = 65;
constexpr int TITLE_ITEM_BAR = 66;

// The selected row pulses white and light blue; other rows are grey.
void Title_PulseRow(int item);
void Title_GreyRow(int item, int frames);
// A row that fades in from transparent grey.
void Title_FadeInGrey(int item, int frames);
// The selection bar under a row at y: it pulses and grows from zero width.
void Title_PlaceBar(int item, int y, int frames);
// A settings row's label and value slide from y 88 down to their places over
// `frames`; the first row is selected (pulses), the others fade in grey.
void Title_SlideInPair(int label, int labelX, int labelY, int value, int valueX, int valueY, int frames,
                       bool selected);
// A text row created at (x, y), shown at once.
void Title_TextRow(int item, int x, int y, const char* text);
// The short status message at the bottom left: green on success, red on
// failure; it slides away after 90 frames and is then removed.
void Title_StatusMessage(int item, bool success, int successText, int failureText);
