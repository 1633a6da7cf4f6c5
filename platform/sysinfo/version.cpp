// The system's version and bitness from uname and os-release.
#include "port/sysinfo.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// PRETTY_NAME of an os-release file, unquoted; false when missing.
bool ReadPrettyName(const char* path, char* name, size_t size)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        return false;
    }
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof(line), file)) {
        if (std::strncmp(line, "PRETTY_NAME=", 12) != 0) {
            continue;
        }
        const char* value = line + 12;
        const char quote = (*value == '"' || *value == '\'') ? *value++ : '\0';
        size_t length = 0;
        for (; *value && *value != '\n' && *value != quote && length + 1 < size; ++value) {
            // Shell-style escapes keep the character after the backslash.
            if (*value == '\\' && value[1] != '\0' && value[1] != '\n') {
                ++value;
            }
            name[length++] = *value;
        }
        name[length] = '\0';
        found = true;
    }
    std::fclose(file);
    return found;
}

WORD ArchitectureOf(const char* machine)
{
    if (std::strcmp(machine, "x86_64") == 0) {
        return PROCESSOR_ARCHITECTURE_AMD64;
    }
    if (std::strcmp(machine, "aarch64") == 0) {
        return PROCESSOR_ARCHITECTURE_ARM64;
    }
    if (std::strlen(machine) == 4 && machine[0] == 'i' && std::strcmp(machine + 2, "86") == 0) {
        return PROCESSOR_ARCHITECTURE_INTEL;
    }
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

WORD NativeArchitecture()
{
    utsname names{};
    return uname(&names) == 0 ? ArchitectureOf(names.machine) : PROCESSOR_ARCHITECTURE_UNKNOWN;
}

} // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(EINVAL);
        return FALSE;
    }
    utsname names{};
    if (uname(&names) != 0) {
        return FALSE;
    }
    unsigned numbers[3] = {};
    std::sscanf(names.release, "%u.%u.%u", &numbers[0], &numbers[1], &numbers[2]);
    info->dwMajorVersion = numbers[0];
    info->dwMinorVersion = numbers[1];
    info->dwBuildNumber = numbers[2];
    info->dwPlatformId = VER_PLATFORM_LINUX;
    info->szCSDVersion[0] = '\0';
    if (!ReadPrettyName("/etc/os-release", info->szCSDVersion, sizeof(info->szCSDVersion))) {
        ReadPrettyName("/usr/lib/os-release", info->szCSDVersion, sizeof(info->szCSDVersion));
    }
    return TRUE;
}

void GetNativeSystemInfo(SYSTEM_INFO* info)
{
    GetSystemInfo(info);
    info->wProcessorArchitecture = NativeArchitecture();
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64)
{
    if (process != GetCurrentProcess() || !wow64) {
        SetLastError(EINVAL);
        return FALSE;
    }
    const WORD native = NativeArchitecture();
    const bool native64 = native == PROCESSOR_ARCHITECTURE_AMD64 || native == PROCESSOR_ARCHITECTURE_ARM64;
    *wow64 = (sizeof(void*) == 4 && native64) ? TRUE : FALSE;
    return TRUE;
}
