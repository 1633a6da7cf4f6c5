// The frame clock: when the next frame is due, and how long the last step
// of the clock was. It polls and never sleeps; the caller decides.
#pragma once

#include "Core/OrbTypes.h"
#include "port/mmsystem.h"
#include "port/types.h"

// Starts the clock: counter mode when the timer period can be raised to the
// device minimum, else millisecond mode with a period of 1 ms. Registers the
// frame time with game time.
void OXDX_InitTimer();
// Ends the timer period the clock began.
void OXDX_ReleaseTimer();
// True while the frame is not yet due; false when it took the frame and
// advanced the clock (always false with SYSTEM_FLAG_NO_FRAME_WAIT).
bool OXDX_WaitFrame();
// Seconds of the last clock step, at most 1/30; exactly one frame of the
// settings' rate while Present waits for vertical sync.
float OXDX_GetFrameTime();
s64 OXDX_GetPerformanceFrequency();

// Where the clock reads its time: the system's timer calls unless a test
// sets its own. Null brings the system's back. Set before OXDX_InitTimer.
struct OXDX_CLOCK_SOURCE_T {
    MMRESULT (*getDevCaps)(LPTIMECAPS caps, UINT size);
    MMRESULT (*beginPeriod)(UINT period);
    MMRESULT (*endPeriod)(UINT period);
    BOOL (*queryCounter)(LARGE_INTEGER* count);
    BOOL (*queryFrequency)(LARGE_INTEGER* frequency);
    DWORD (*getTime)();
};
void OXDX_SetClockSource(const OXDX_CLOCK_SOURCE_T* source);
