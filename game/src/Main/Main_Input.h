// Replay-aware input: game code asks whether an action (a game function
// mapped to a button by the configuration) or a raw virtual button is held,
// up, pushed, released or repeating. During replay playback the answers
// come from the recorded frame unless the caller insists on live input.
#pragma once

#include "Core/OrbTypes.h"

constexpr u32 INPUT_ACTION_COUNT = 8;
// The recorded byte of each action in a replay frame; -1 none.
extern const s8 ReplaySlotTable[INPUT_ACTION_COUNT];

bool Input_ActionHeld(u32 action, bool live);
bool Input_ActionUp(u32 action, bool live);
bool Input_ActionPushed(u32 action, bool live);
bool Input_ActionReleased(u32 action, bool live);
bool Input_ActionPushedOrRepeat(u32 action, bool live);
bool Input_ButtonHeld(u32 button, bool live);
bool Input_ButtonUp(u32 button, bool live);
bool Input_ButtonPushed(u32 button, bool live);
bool Input_ButtonReleased(u32 button, bool live);
bool Input_ButtonPushedOrRepeat(u32 button, bool live);
