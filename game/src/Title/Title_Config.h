// The options' two hardware screens: the controller settings, which assign
// pad buttons to the seven actions and switch vibration, and the system
// settings for language, display, graphics and volumes. Both change the
// configuration in place; the options screen saves it.
#pragma once

#include "Title/Title_Step.h"

void CONPAD_Initialize(TitleState* state);
void CONPAD_Update(TitleState* state);
void CONPAD_Release(TitleState* state);
// The button icons of the seven actions and the vibration value.
void CONPAD_ShowButtons();
// Assigns the lowest pad button (virtual 4 to 18) pressed this frame to the
// slot; a slot of the same group (menu 0-1, game 2-6) holding it swaps.
void CONPAD_AssignButton(TitleState* state, int slot);
void CONSYS_Initialize(TitleState* state);
void CONSYS_Update(TitleState* state);
void CONSYS_Release(TitleState* state);
void CONSYS_ShowValues();
