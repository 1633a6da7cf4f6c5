// The global play state of the running game.
#pragma once

#include "Core/OrbTypes.h"

struct tagKIV2DOBJ;

// GameModeFlags bit: input comes from the replay.
constexpr u32 GAMEMODE_REPLAY = 0x2;

extern u32 GameModeFlags;
// The current stage, 0 to 6.
extern u8 StageNo;

// The screen-sized work image that programmed effects read; the running
// process makes it and copies the finished world image into it.
extern tagKIV2DOBJ* SceneWorkTexture;
