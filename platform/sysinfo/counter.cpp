// The performance counter: CLOCK_MONOTONIC in nanoseconds.
#include "port/sysinfo.h"

#include <time.h>

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) {
        return FALSE;
    }
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) {
        return FALSE;
    }
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}
