// Thread priority levels as nice values of the calling thread.
#include "port/file.h"

#include "port/os.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Nice value of the thread when it first set a level.
thread_local bool t_known = false;
thread_local int t_baseNice = 0;
thread_local bool t_canApply = false;
thread_local int t_level = THREAD_PRIORITY_NORMAL;

// True when the nice value may go down to `nice` again after going up.
bool MayLowerNiceTo(int nice)
{
    if (geteuid() == 0) {
        return true;
    }
    rlimit limit {};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) {
        return false;
    }
    // RLIMIT_NICE allows nice values down to 20 - limit.
    return limit.rlim_cur == RLIM_INFINITY || 20 - static_cast<long>(limit.rlim_cur) <= nice;
}

} // namespace

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != GetCurrentThread()) {
        errno = EINVAL;
        return FALSE;
    }
    if (priority < THREAD_PRIORITY_LOWEST) {
        priority = THREAD_PRIORITY_LOWEST;
    } else if (priority > THREAD_PRIORITY_HIGHEST) {
        priority = THREAD_PRIORITY_HIGHEST;
    }
    const id_t self = static_cast<id_t>(GetCurrentThreadId());
    if (!t_known) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, self);
        t_baseNice = errno == 0 ? nice : 0;
        t_canApply = errno == 0 && MayLowerNiceTo(t_baseNice - THREAD_PRIORITY_HIGHEST);
        t_known = true;
    }
    if (t_canApply && setpriority(PRIO_PROCESS, self, t_baseNice - priority) != 0) {
        return FALSE;
    }
    t_level = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    return thread == GetCurrentThread() ? t_level : THREAD_PRIORITY_NORMAL;
}
