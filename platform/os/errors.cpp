// The calling thread's last system error and its text.
#include "port/os.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

DWORD GetLastError()
{
    return static_cast<DWORD>(errno);
}

void SetLastError(DWORD code)
{
    errno = static_cast<int>(code);
}

void OS_GetErrorText(DWORD code, char* buffer, DWORD size)
{
    if (!buffer || size == 0) {
        return;
    }
    char text[256];
    // GNU strerror_r may return a static string instead of filling ours.
    const char* message = strerror_r(static_cast<int>(code), text, sizeof(text));
    std::snprintf(buffer, size, "%s", message ? message : "");
}
