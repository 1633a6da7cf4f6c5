// The game step: the part of a game frame that advances the stage as a
// whole (bonus count-down, stage timeline, frame counters and the
// recording of the frame's input).
#pragma once

#include "Core/OrbTypes.h"

constexpr u32 STAGE_COUNT = 7;
// Points taken off the count-down bonus per step.
constexpr s32 BONUS_COUNTDOWN_STEP = 16;

using StageTimeline = void (*)();
// Each stage's timeline by StageNo; an empty entry is skipped.
extern StageTimeline StageTimelineTable[STAGE_COUNT];

// Clears the enemy-set controller.
void GameStep_Initialize();
void GameStep_Update();
// Stores and returns the view mode.
u32 Stage_SetViewMode(u32 mode);
