// The running executable and the working directory.
#include "port/os.h"

#include "os_path.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

DWORD GetModuleFileNameA(HANDLE module, LPSTR path, DWORD size)
{
    if (module || !path || size == 0) {
        return 0;
    }
    const ssize_t length = readlink("/proc/self/exe", path, size);
    if (length <= 0 || static_cast<DWORD>(length) >= size) {
        path[0] = '\0';
        return 0;
    }
    path[length] = '\0';
    return static_cast<DWORD>(length);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (!path) {
        return FALSE;
    }
    return chdir(os::ToSystemSeparators(path).c_str()) == 0 ? TRUE : FALSE;
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-3));
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

// The arguments as one line joined by single blanks, built once. Windows
// quotes arguments with blanks; the game only splits at blanks and defines no
// option, so the words are passed on as they are.
LPCSTR GetCommandLineA()
{
    static const std::string line = [] {
        std::string text;
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        std::string argument;
        while (std::getline(file, argument, '\0')) {
            if (!text.empty()) {
                text += ' ';
            }
            text += argument;
        }
        return text;
    }();
    return line.c_str();
}
