/*
 * Measures the frame rate over short windows of frames and adds up the time of named sections
 * within a frame. OXPERF_Init takes the first counter value, and each OXPERF_Update measures from
 * the previous one. Sections live in a map that OXPERF_BeginFrame empties, so OXPERF_GetTime must
 * be read before the next frame begins. Both halves share one counter and one frequency, which
 * OXPERF_SetCounter can replace.
 */
#include "Debug/OrbProfiler.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbFrameClock.h"
#include "port/os.h"
#include "port/window.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// start is the counter at the latest OXPERF_Begin; total adds up ticks, so a section opened
// several times in a frame reports the sum. depth is the nesting level at opening, and sequence
// the running order, which is not reset between frames.
struct PerfSection {
    u64 start;
    u64 total;
    u32 colour;
    u32 depth;
    u32 sequence;
};

// Sections are not counted during the first frames of a run.
constexpr u32 kFirstRecordedFrame = 10;
// The rate is taken over this many frames plus the one that triggers it.
constexpr s32 kFramesPerRate = 10;

using SectionMap = stl::sys::map<stl::sys::string, PerfSection, std::less<>, Orb::Memory::AREA_TYPE_DBG>;
// std::less<> lets find compare a plain char pointer without first building a string key.
SectionMap s_sections;

OXPERF_COUNTER_FUNC s_counter = nullptr;
s64 s_frequency = 0;

u64 s_lastCounter = 0;
f64 s_accumulated = 0.0;
s32 s_countedFrames = 0;
s32 s_currentRate = 0;
f32 s_averageRate = 60.0f;
f32 s_minimumRate = 60.0f;
f32 s_maximumRate = 60.0f;
char s_caption[256] = {};

u32 s_frameNumber = 0;
u32 s_depth = 0;
u32 s_sequence = 0;

u64 Now()
{
    if (s_counter) {
        return s_counter();
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<u64>(counter.QuadPart);
}

// Tries the set frequency, the frame clock, then the system's own. The result is at least 1, so
// callers can divide by it.
s64 Frequency()
{
    if (s_frequency > 0) {
        return s_frequency;
    }
    if (const s64 clock = OXDX_GetPerformanceFrequency(); clock > 0) {
        return clock;
    }
    // The frame clock is not running (or counts milliseconds).
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

bool Recording()
{
    return s_frameNumber >= kFirstRecordedFrame;
}

} // namespace

// s_lastCounter is not read again here, so change the counter before OXPERF_Init; otherwise the
// next frame time mixes two counters.
void OXPERF_SetCounter(OXPERF_COUNTER_FUNC counter, s64 frequency)
{
    s_counter = counter;
    s_frequency = frequency > 0 ? frequency : 0;
}

void OXPERF_Init(HWND window)
{
    // A new start measures afresh, from the rates a new process starts with.
    s_accumulated = 0.0;
    s_countedFrames = 0;
    s_currentRate = 0;
    s_averageRate = 60.0f;
    s_minimumRate = 60.0f;
    s_maximumRate = 60.0f;
    s_lastCounter = Now();
    s_caption[0] = '\0';
    GetWindowTextA(window, s_caption, static_cast<int>(sizeof(s_caption)));
}

void OXPERF_Update()
{
    const u64 now = Now();
    const f64 frameTime = static_cast<f64>(now - s_lastCounter) * 1000.0 / static_cast<f64>(Frequency());
    // Two updates on the same tick show a rate of 0 and do not count as a frame.
    if (frameTime == 0.0) {
        s_currentRate = 0;
    } else {
        ++s_countedFrames;
        // Closes on the eleventh counted frame. In a running window at a steady 20 ms the sum is
        // 220, and 1000 * 11 / 220 gives 50.
        if (s_countedFrames > kFramesPerRate) {
            // 1000 / (time / frames), in the order that keeps whole rates whole.
            const f64 rate = 1000.0 * s_countedFrames / s_accumulated;
            // Casting a double beyond the s32 range is undefined, so the rate is capped first.
            s_currentRate = rate < 2147483647.0 ? static_cast<s32>(rate) : 2147483647;
            s_accumulated = 0.0;
            s_countedFrames = 0;
            // Each new rate weighs as much as all earlier ones together: from 60, two rates of 50
            // give 55 and then 52.5.
            s_averageRate = (s_averageRate + static_cast<f32>(s_currentRate)) * 0.5f;
            if (s_maximumRate < static_cast<f32>(s_currentRate)) {
                s_maximumRate = static_cast<f32>(s_currentRate);
            }
            // A rate cut down to 0 is kept out of the minimum. As both extremes start at 60, the
            // minimum cannot end above it nor the maximum below.
            if (s_currentRate > 0 && s_minimumRate > static_cast<f32>(s_currentRate)) {
                s_minimumRate = static_cast<f32>(s_currentRate);
            }
        }
        // The frame that closed a window starts the next one.
        s_accumulated += frameTime;
    }
    s_lastCounter = now;
}

void OXPERF_SetWindowTitle(HWND window)
{
    char caption[sizeof(s_caption) + 64];
    // Built from the kept caption each time, so the rate text does not pile up.
    std::snprintf(caption, sizeof(caption), "%s - fps%3d ave:%.1f", s_caption, s_currentRate,
                  static_cast<f64>(s_averageRate));
    SetWindowTextA(window, caption);
}

void OXPERF_Exit()
{
    Orb::Logger::Print("\n FPS : Max[%.1f] Min[%.1f] Ave[%.1f]\n", static_cast<f64>(s_maximumRate),
                       static_cast<f64>(s_minimumRate), static_cast<f64>(s_averageRate));
}

void OXPERF_BeginFrame()
{
    ++s_frameNumber;
    if (Recording()) {
        s_sections.clear();
    }
}

void OXPERF_Begin(const char* name, u32 colour)
{
    if (!Recording()) {
        return;
    }
    auto found = s_sections.find(name);
    if (found == s_sections.end()) {
        found = s_sections.emplace(stl::sys::string(name), PerfSection{}).first;
    }
    PerfSection& section = found->second;
    section.start = Now();
    section.colour = colour;
    section.depth = s_depth++;
    section.sequence = s_sequence++;
}

void OXPERF_End(const char* name)
{
    if (!Recording()) {
        return;
    }
    auto found = s_sections.find(name);
    if (found == s_sections.end()) {
        // Never opened in this frame: its time means nothing, as it is kept.
        found = s_sections.emplace(stl::sys::string(name), PerfSection{}).first;
    }
    found->second.total += Now() - found->second.start;
    --s_depth;
}

u64 OXPERF_GetTime(const char* name)
{
    const auto found = s_sections.find(name);
    if (found == s_sections.end()) {
        return 0;
    }
    // Whole milliseconds, rounded down: 166,667 ticks at 10,000,000 per second give 16.
    return found->second.total * 1000u / static_cast<u64>(Frequency());
}

_OXPERF_RATE_T OXPERF_GetRate()
{
    return _OXPERF_RATE_T{s_currentRate, s_averageRate, s_minimumRate, s_maximumRate};
}
