// The process switch's state: the running process and the process frame
// counter, and the frame pacer's step.
#pragma once

#include "Core/OrbTypes.h"

// ProcessMode values.
constexpr u32 PROCESS_GAME = 0;
constexpr u32 PROCESS_TITLE = 2;
constexpr u32 PROCESS_EXIT = 4;

// The running process: 0 game, 1 model test, 2 title, 3 debug menu, 4 exit.
extern u32 ProcessMode;
// Milliseconds per frame; 16 unless a cut-scene changes it.
extern u32 FrameStep;
// Frames of the running process: 0 at its initialisation, +1 per update.
extern u32 FrameCounter;
