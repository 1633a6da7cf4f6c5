// Local time, the millisecond tick, the performance counter and the timer
// period for the engine's clocks.
#include "port/mmsystem.h"
#include "port/os.h"

#include <ctime>
#include <map>
#include <mutex>
#include <time.h>

void GetLocalTime(SYSTEMTIME* out)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

DWORD timeGetTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec / 1000000);
    return static_cast<DWORD>(ms);
}

void Sleep(DWORD milliseconds)
{
    timespec span{};
    span.tv_sec = milliseconds / 1000;
    span.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&span, &span) != 0) {
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

// Periods begun and not yet ended, by period; only the balance is checked.
std::mutex s_periodLock;
std::map<UINT, unsigned> s_periods;

} // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS)) {
        return TIMERR_NOCANDO;
    }
    caps->wPeriodMin = kPeriodMin;
    caps->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    if (period < kPeriodMin || period > kPeriodMax) {
        return TIMERR_NOCANDO;
    }
    std::lock_guard<std::mutex> lock(s_periodLock);
    ++s_periods[period];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    std::lock_guard<std::mutex> lock(s_periodLock);
    auto found = s_periods.find(period);
    if (found == s_periods.end()) {
        return TIMERR_NOCANDO;
    }
    if (--found->second == 0) {
        s_periods.erase(found);
    }
    return TIMERR_NOERROR;
}
