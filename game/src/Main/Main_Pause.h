// The pause with its help panel, the continue screen after the last shield
// is lost, and the credits left shown on it. Main thread only.
#pragma once

#include "Core/OrbTypes.h"

// PauseRequest word 0 bits.
constexpr u32 PAUSE_REQ_INPUT_LOCKED = 0x1; // continue input not taken yet
constexpr u32 PAUSE_REQ_PANEL = 0x2; // the continue panel is showing
constexpr u32 PAUSE_REQ_HELP = 0x8; // the pause help panel is shown

// Word 0: request bits; word 1: frames of the pause or continue screen.
extern u32 PauseRequest[2];

void Main_Pause();
// Each paused frame: Gatling toggles the help, Pause leaves.
void Main_UpdatePause();
void Main_Unpause();
void Main_StartContinue();
void Main_EndContinue();
// The continue screen's frame, run in place of the game's update.
void Continue_Update();
void Pause_Draw();
void Credits_Draw();
void Main_ClearPauseRequests();
// Nothing to free; kept for the game's and the model test's release.
void Main_ReleasePause();
