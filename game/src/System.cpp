/*
 * Runs one process at a time through ProcessTable, indexed by ProcessMode, and paces and times its
 * frames. System_Update stamps the start time, reads input and updates the process; System_Render
 * draws it, then the debug view, and closes the measurement, so the update has to come first in a
 * frame. FramePacer only tells whether a frame is due and leaves the waiting to its caller.
 */
#include "System.h"

#include "Core/OrbMemory.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/DebugMenu.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "Main/ModelTest.h"
#include "SaveData.h"
#include "Title/Title_Step.h"
#include "_Initialize.h"
#include "port/keyboard.h"
#include "port/os.h"
#include "port/window.h"
#include "sAppAchieve.h"

u32 ProcessMode = PROCESS_GAME;
u32 FrameStep = FRAME_STEP_DEFAULT;
u32 FrameCounter = 0;

u32 PacerNextFrameTime = 0;
u32 PacerNextSecond = 0;
u32 PacerSecondFrames = 0;
u32 FrameUpdatesPerSecond = 0;
u32 PacerFrameCount = 0;
u32 PacerSpinCount = 0;

s64 CpuMeterStart = 0;
s64 CpuMeterEnd = 0;
s64 CpuMeterFrequency = 0;
u32 CpuTimeHistory[CPU_HISTORY_SIZE] = {};
f32 CpuLoadPercent = 0.0f;

namespace {

PacerClock s_pacerClock = timeGetTime;

// ProcessMode is still PROCESS_EXIT here, so the release reaches System_ExitProcess through the
// table and the save is done before the quit message is posted.
void ExitUpdate()
{
    System_ReleaseProcess();
    PostQuitMessage(0);
}

} // namespace

// Rows stand in the order of the PROCESS_ values.
ProcessEntry ProcessTable[PROCESS_COUNT] = {
    {Main_Update, Main_Render, Main_Release, Main_OnDeviceLost, Main_OnDeviceRestored},
    {ModelTest_Update, ModelTest_Render, ModelTest_Release, ModelTest_OnDeviceLost, ModelTest_OnDeviceRestored},
    {Title_Update, Title_Render, Title_Release, Title_OnDeviceLost, Title_OnDeviceRestored},
    {DebugMenu_Update, DebugMenu_Render, DebugMenu_Release, nullptr, nullptr},
    {ExitUpdate, nullptr, System_ExitProcess, nullptr, nullptr},
};

int System_Update()
{
    LARGE_INTEGER stamp{};
    QueryPerformanceCounter(&stamp);
    CpuMeterStart = stamp.QuadPart;
    KIV_UpdateInput();
    if (ProcessMode < PROCESS_COUNT && ProcessTable[ProcessMode].update) {
        ProcessTable[ProcessMode].update();
    }
    return 1;
}

int System_Render()
{
    if (ProcessMode < PROCESS_EXIT && ProcessTable[ProcessMode].render) {
        ProcessTable[ProcessMode].render();
    }
    DebugView_Draw();
    System_CpuMeterEnd();
    return 1;
}

void System_ReleaseProcess()
{
    if (ProcessMode < PROCESS_COUNT && ProcessTable[ProcessMode].release) {
        ProcessTable[ProcessMode].release();
    }
    Orb::Memory::Allocater::ReturnFreeSystemMemory();
}

void System_OnDeviceLost()
{
    ScreenFade_Release();
    if (ProcessMode <= PROCESS_TITLE && ProcessTable[ProcessMode].deviceLost) {
        ProcessTable[ProcessMode].deviceLost();
    }
}

void System_OnDeviceRestored()
{
    KIV_CreateFont();
    KIV_SetDefaultRenderStates();
    ScreenFade_Init();
    KIV_SetOrthoProjection(1);
    KIV_SetProjection(0.7853982f, 0.1f, 3000.0f);
    if (ProcessMode <= PROCESS_TITLE && ProcessTable[ProcessMode].deviceRestored) {
        ProcessTable[ProcessMode].deviceRestored();
    }
}

// System_ReleaseProcess acts on the current ProcessMode, so a process being left has to be
// released before this changes the mode.
void System_EnterTitle()
{
    ProcessMode = PROCESS_TITLE;
    Title_Initialize();
}

void System_ExitProcess()
{
    SaveData_Save(&GameConfig, true);
    CommonImages_Release();
    Font_Release();
    if (AppAchieve_Get()) {
        AppAchieve_Destroy();
    }
}

void FramePacer_SetClock(PacerClock clock)
{
    s_pacerClock = clock ? clock : timeGetTime;
}

void FramePacer_Start()
{
    PacerNextFrameTime = s_pacerClock();
    PacerNextSecond = PacerNextFrameTime;
}

bool FramePacer()
{
    const u32 now = s_pacerClock();
    if (now < PacerNextFrameTime) {
        return true;
    }
    // With a frame due at 1000 and a step of 16, a call at 1050 still catches up and sets the next
    // to 1016; a call at 1051 drops the backlog and sets it to 1067.
    if (now > PacerNextFrameTime + FRAME_PACER_MAX_LATE) {
        PacerNextFrameTime = now;
    }
    const bool fastForward = (GameConfig.flags & CONFIG_FLAG_FAST_FORWARD) && (GetAsyncKeyState(VK_TAB) & 0x8000);
    // In fast forward the due time stays put, so the following calls keep finding a frame due.
    if (!fastForward) {
        PacerNextFrameTime += FrameStep;
    }
    if (PacerNextSecond < now) {
        PacerNextSecond += 1000;
        FrameUpdatesPerSecond = PacerSecondFrames;
        PacerSecondFrames = 0;
    }
    ++PacerSecondFrames;
    ++PacerFrameCount;
    return false;
}

void System_CpuMeterEnd()
{
    LARGE_INTEGER stamp{};
    QueryPerformanceCounter(&stamp);
    CpuMeterEnd = stamp.QuadPart;
    // Goes from the oldest entry down, so each value is copied before it is overwritten.
    for (u32 i = CPU_HISTORY_SIZE - 1; i > 0; --i) {
        CpuTimeHistory[i] = CpuTimeHistory[i - 1];
    }
    CpuTimeHistory[0] = static_cast<u32>(CpuMeterEnd - CpuMeterStart);
    f32 sum = 0.0f;
    for (u32 span : CpuTimeHistory) {
        sum += static_cast<f32>(span);
    }
    // Counter ticks in one frame of the current step; a step above one
    // second leaves no whole frames per second to measure against.
    const u32 framesPerSecond = FrameStep ? 1000 / FrameStep : 0;
    // With a step of 16, 1000 / 16 gives 62 frames; at 10,000,000 ticks a second one frame is
    // 161290 ticks. A frequency still at 0 gives 0 and so a load of 0.
    const u32 ticksPerFrame = framesPerSecond ? static_cast<u32>(CpuMeterFrequency) / framesPerSecond : 0;
    if (ticksPerFrame == 0) {
        CpuLoadPercent = 0.0f;
        return;
    }
    // 0.03125 is 1/32, which makes the sum a mean: 80645 ticks against 161290 is 50 percent. The
    // history starts as zeros, so the load climbs over the first 32 frames.
    const f32 load = sum * 0.03125f / static_cast<f32>(ticksPerFrame) * 100.0f;
    CpuLoadPercent = load < 0.0f ? 0.0f : load;
}
