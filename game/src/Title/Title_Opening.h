// The title steps that show something and wait: the splash screen, the
// language choice, the unlock and reward notices, the title logo that hands
// over to the attract demonstration, the notice that no player name is set
// and the rating screen.
#pragma once

#include "Title/Title_Step.h"

void SPLASH_Initialize(TitleState* state);
void SPLASH_Update(TitleState* state);
void SPLASH_Release(TitleState* state);
void LANGSEL_Initialize(TitleState* state);
void LANGSEL_Update(TitleState* state);
void LANGSEL_Release(TitleState* state);
void UNLOCK_Initialize(TitleState* state);
void UNLOCK_Update(TitleState* state);
void UNLOCK_Release(TitleState* state);
// Shows the first pending notice and clears its bit; false when none is left.
bool UNLOCK_ShowNext(TitleState* state);
void TLOGO_Initialize(TitleState* state);
void TLOGO_Update(TitleState* state);
void TLOGO_Release(TitleState* state);
// The blinking Accept prompt of the logo step, drawn over the menu items.
void TLOGO_DrawPrompt();
void NONAME_Initialize(TitleState* state);
void NONAME_Update(TitleState* state);
void NONAME_Release(TitleState* state);
void ESRB_Initialize(TitleState* state);
void ESRB_Update(TitleState* state);
void ESRB_Release(TitleState* state);

// The splash picture over a white screen (shared with the replay start).
void SPLASH_Build();
// The splash timeline: the previous picture dissolves, input from frame 10,
// the white gives way at 120 and `next` is requested at 180 or on Accept.
void SPLASH_Run(TitleState* state, s32 next);
