// The global play state of the running game.
#pragma once

#include "Core/OrbTypes.h"

struct tagKIV2DOBJ;

// GameModeFlags bit: input comes from the replay.
constexpr u32 GAMEMODE_REPLAY = 0x2;
// GameModeFlags bit: the game is paused.
constexpr u32 GAMEMODE_PAUSE = 0x40;

extern u32 GameModeFlags;
// The current stage, 0 to 6.
extern u8 StageNo;
// The screen-sized copy of the finished world image, made once per frame
// unless blur effects are off.
extern tagKIV2DOBJ* SceneWorkTexture;
