// The process switch: which process runs (game, model test, title, debug
// menu, exit), the dispatch of its per-frame and per-event calls, the
// fixed-step frame pacer and the CPU meter.
#pragma once

#include "Core/OrbTypes.h"
#include "port/types.h"

enum : u32 {
    PROCESS_GAME = 0,
    PROCESS_MODEL_TEST = 1,
    PROCESS_TITLE = 2,
    PROCESS_DEBUG_MENU = 3,
    PROCESS_EXIT = 4,
};

constexpr u32 FRAME_STEP_DEFAULT = 16;
// The pacer stops catching up when it is further behind than this.
constexpr u32 FRAME_PACER_MAX_LATE = 50;
constexpr u32 CPU_HISTORY_SIZE = 32;

extern u32 ProcessMode;
// Milliseconds per frame.
extern u32 FrameStep;
// Frames of the running process.
extern u32 FrameCounter;

// Frame pacer state.
extern u32 PacerNextFrameTime;
extern u32 PacerNextSecond;
extern u32 PacerSecondFrames;
extern u32 FrameUpdatesPerSecond;
extern u32 PacerFrameCount;
extern u32 PacerSpinCount;

// CPU meter.
extern s64 CpuMeterStart;
extern s64 CpuMeterEnd;
extern s64 CpuMeterFrequency;
extern u32 CpuTimeHistory[CPU_HISTORY_SIZE];
extern f32 CpuLoadPercent;

// One row of the process table; an empty entry does nothing.
struct ProcessEntry {
    void (*update)();
    void (*render)();
    void (*release)();
    void (*deviceLost)();
    void (*deviceRestored)();
};
constexpr u32 PROCESS_COUNT = 5;
extern ProcessEntry ProcessTable[PROCESS_COUNT];

// Both always 1.
int System_Update();
int System_Render();
void System_ReleaseProcess();
void System_OnDeviceLost();
void System_OnDeviceRestored();
// Mode 2: enters the title process.
void System_EnterTitle();
// Mode 4's release: saves the configuration and the ranking, frees the
// common images, the font and the achievement table. Safe to run twice.
void System_ExitProcess();

// True while the next frame is not due (wait), false when a frame is due.
bool FramePacer();
// Starts the pacer: the first frame is due at once.
void FramePacer_Start();
// The pacer's clock (timeGetTime by default); tests give a fake one.
using PacerClock = DWORD (*)();
void FramePacer_SetClock(PacerClock clock);

void System_CpuMeterEnd();
