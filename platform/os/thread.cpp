// Thread ids, thread names and the debugger.
#include "port/os.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}

void OS_SetThreadName(DWORD threadId, const char* name)
{
    if (!name) {
        return;
    }
    // The kernel keeps 15 characters; writing comm works for any thread of
    // this process, which pthread_setname_np cannot do by id.
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%u/comm", static_cast<unsigned>(threadId));
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const size_t length = strnlen(name, 15);
    ssize_t written = write(fd, name, length);
    (void)written;
    close(fd);
}

BOOL IsDebuggerPresent()
{
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return FALSE;
    }
    char text[4096];
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (got <= 0) {
        return FALSE;
    }
    text[got] = '\0';
    const char* field = std::strstr(text, "TracerPid:");
    if (!field) {
        return FALSE;
    }
    field += std::strlen("TracerPid:");
    while (*field == ' ' || *field == '\t') {
        ++field;
    }
    return (*field != '\0' && *field != '0') ? TRUE : FALSE;
}

void DebugBreak()
{
    std::raise(SIGTRAP);
}
