// The global play state of the running game.
#pragma once

#include "Core/OrbTypes.h"

struct tagKIV2DOBJ;

// GameModeFlags bit: input comes from the replay.
constexpr u32 GAMEMODE_REPLAY = 0x2;

extern u32 GameModeFlags;
// The current stage, 0 to 6.
extern u8 StageNo;
// The view: 0 from above, 1 from the side, 2 from behind.
extern u32 ViewMode;
// The copy of the finished world image that effects draw from.
extern tagKIV2DOBJ* SceneWorkTexture;
