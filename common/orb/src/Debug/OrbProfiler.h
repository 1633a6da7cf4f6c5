// The frame profiler: the frame rate in the window's caption and a summary
// in the log at exit, and named sections of a frame timed with the
// high-resolution performance counter.
#pragma once

#include "Core/OrbTypes.h"
#include "port/types.h"

// Keeps the window's caption and starts the rate measurement.
void OXPERF_Init(HWND window);
// Once per frame, after presenting.
void OXPERF_Update();
// "<kept caption> - fps<rate> ave:<average>".
void OXPERF_SetWindowTitle(HWND window);
// Logs the maximum, minimum and average rates.
void OXPERF_Exit();

// Sections are recorded from the tenth frame on, so start-up frames do not
// count; each frame starts with an empty set.
void OXPERF_BeginFrame();
void OXPERF_Begin(const char* name, u32 colour);
void OXPERF_End(const char* name);
// The section's time in this frame in whole milliseconds; 0 when it was not
// recorded.
u64 OXPERF_GetTime(const char* name);

struct _OXPERF_RATE_T {
    s32 current;
    f32 average;
    f32 minimum;
    f32 maximum;
};
_OXPERF_RATE_T OXPERF_GetRate();

// Where the profiler reads its counter and frequency (ticks per second):
// unless set, the performance counter and the frame clock's frequency (the
// counter's own while the clock has none). A null counter or a frequency of
// 0 restores that default.
using OXPERF_COUNTER_FUNC = u64 (*)();
void OXPERF_SetCounter(OXPERF_COUNTER_FUNC counter, s64 frequency);
