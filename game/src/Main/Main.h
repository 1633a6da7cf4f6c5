// The global play state of the running game.
#pragma once

#include "Core/OrbTypes.h"

// GameModeFlags bit: input comes from the replay.
constexpr u32 GAMEMODE_REPLAY = 0x2;

extern u32 GameModeFlags;
// The current stage, 0 to 6.
extern u8 StageNo;
// The scene number inside the current stage.
extern u8 GameSceneNo;
// Frames of the current stage; drives the stage's timeline.
extern u32 StageFrame;
// 0 view from above, 1 from the side, 2 from behind.
extern u32 ViewMode;
