// The title's main menu, where every choice begins; the scene select for
// single-scene play; and the replay start, a copy of the splash screen that
// leads to the logo.
#pragma once

#include "Title/Title_Step.h"

#include <string>

void TMENU_Initialize(TitleState* state);
void TMENU_Update(TitleState* state);
void TMENU_Release(TitleState* state);
void SCENESEL_Initialize(TitleState* state);
void SCENESEL_Update(TitleState* state);
void SCENESEL_Release(TitleState* state);
void TitleReplay_Initialize(TitleState* state);
void TitleReplay_Update(TitleState* state);
void TitleReplay_Release(TitleState* state);

// The application's active flag; an inactive application waits for messages.
void Title_SetAppActive(u8 value);
// The extras page on the maker's web site: the host is the setting
// LUMIVEX_WEB_HOST; empty (no page) unless set.
std::string TMENU_GetExtrasAddress();
// The picture of scene 0 to 6: its image and source rectangle.
void SCENESEL_ScenePicture(int scene, tagKIV2DOBJ** image, int* sx, int* sy, int* sw, int* sh);
