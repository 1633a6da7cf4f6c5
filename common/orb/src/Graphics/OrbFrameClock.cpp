/*
 * Polls a clock against a due time and, when a frame is taken, moves the due time one frame period
 * past the present. One record, s_frame, holds the state of both modes: performance-counter ticks,
 * or milliseconds where the timer period could not be raised. OXDX_InitTimer picks the mode and
 * has to run before frames are polled. It also hands OXDX_GetFrameTime to game time, until
 * OXDX_ReleaseTimer takes it back.
 */
#include "Graphics/OrbFrameClock.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"
#include "Utility/OrbGameTime.h"
#include "port/os.h"

namespace {

constexpr OXDX_CLOCK_SOURCE_T kSystemClock = {
    timeGetDevCaps, timeBeginPeriod, timeEndPeriod, QueryPerformanceCounter, QueryPerformanceFrequency, timeGetTime,
};
const OXDX_CLOCK_SOURCE_T* s_clock = &kSystemClock;

struct FrameClock {
    bool counterMode;
    s64 frequency;
    s64 nextTick;
    s64 previousTick;
    u32 nextMs;
    u32 previousMs;
    u32 timerPeriod;
    bool periodBegun;
};
FrameClock s_frame{};

constexpr float kLongestFrame = 1.0f / 30.0f;

const Orb::System& Settings()
{
    ORB_ASSERT(Orb::System::mpInstance);
    return *Orb::System::mpInstance;
}

bool NoFrameWait()
{
    return Settings().checkFlag(Orb::SYSTEM_FLAG_NO_FRAME_WAIT) != 0;
}

u32 FrameRate()
{
    return Settings().mFrameRate;
}

// With a call name, a refusal is logged and the clock drops to millisecond mode; with null it
// passes in silence. periodBegun is set on success alone, so OXDX_ReleaseTimer ends just a period
// that was begun.
void BeginPeriod(u32 period, const char* failedCall)
{
    if (s_clock->beginPeriod(period) == TIMERR_NOERROR) {
        s_frame.timerPeriod = period;
        s_frame.periodBegun = true;
    } else if (failedCall) {
        Orb::Logger::Print("%sが失敗しました。", failedCall);
        s_frame.counterMode = false;
    }
}

} // namespace

void OXDX_SetClockSource(const OXDX_CLOCK_SOURCE_T* source)
{
    s_clock = source ? source : &kSystemClock;
}

void OXDX_InitTimer()
{
    s_frame = FrameClock{};
    s_frame.counterMode = true;
    TIMECAPS caps{};
    if (s_clock->getDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) {
        Orb::Logger::Print("%sが失敗しました。", "timeGetDevCaps()");
        s_frame.counterMode = false;
    } else {
        BeginPeriod(caps.wPeriodMin, "timeBeginPeriod()");
        LARGE_INTEGER frequency{};
        s_clock->queryFrequency(&frequency);
        s_frame.frequency = frequency.QuadPart;
    }
    // Counter mode starts with both times 0, so the first frame is due at once.
    if (!s_frame.counterMode) {
        if (!s_frame.periodBegun) {
            BeginPeriod(1, nullptr);
        }
        s_frame.nextMs = s_clock->getTime() + 1000 / FrameRate();
    }
    Orb::GameTime::SetFrameTimeSource(OXDX_GetFrameTime);
}

void OXDX_ReleaseTimer()
{
    Orb::GameTime::SetFrameTimeSource(nullptr);
    if (s_frame.periodBegun) {
        s_clock->endPeriod(s_frame.timerPeriod);
        s_frame.periodBegun = false;
    }
}

bool OXDX_WaitFrame()
{
    const bool wait = !NoFrameWait();
    if (s_frame.counterMode) {
        LARGE_INTEGER now{};
        s_clock->queryCounter(&now);
        if (wait && s_frame.nextTick > now.QuadPart) {
            return true;
        }
        s_frame.previousTick = s_frame.nextTick;
        // Counted from now, not from the old due time, so lateness is not made up by shorter
        // frames. At 10,000,000 ticks a second and 60 frames this adds 166,666 ticks.
        s_frame.nextTick = now.QuadPart + s_frame.frequency / FrameRate();
        return false;
    }
    const u32 now = s_clock->getTime();
    // By signed difference, so the due time keeps working across the wrap of
    // the 32-bit millisecond count.
    if (wait && static_cast<s32>(s_frame.nextMs - now) > 0) {
        return true;
    }
    s_frame.previousMs = s_frame.nextMs;
    s_frame.nextMs = s_clock->getTime() + 1000 / FrameRate();
    return false;
}

float OXDX_GetFrameTime()
{
    if (OXDX_GetPresentParameters()->PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT) {
        return 1.0f / static_cast<float>(FrameRate());
    }
    float seconds;
    if (s_frame.counterMode) {
        // Both ends are due times one period after their polls, so at a steady rate the difference
        // is the time between those polls. The first frame measures from 0 and is cut to 1/30
        // below.
        const s64 ticks = s_frame.nextTick - s_frame.previousTick;
        const auto milliseconds = static_cast<float>(static_cast<double>(ticks) * 1000.0 /
                                                     static_cast<double>(s_frame.frequency));
        seconds = milliseconds / 1000.0f;
    } else {
        seconds = static_cast<float>(static_cast<double>(s_frame.nextMs - s_frame.previousMs) / 1000.0);
    }
    return seconds > kLongestFrame ? kLongestFrame : seconds;
}

s64 OXDX_GetPerformanceFrequency()
{
    return s_frame.frequency;
}
