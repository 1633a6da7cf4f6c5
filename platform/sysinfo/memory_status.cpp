// Memory figures from /proc, in the shape of Windows' memory status.
#include "port/sysinfo.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Values of "Name:   123 kB" lines, in bytes; false when a name is missing.
bool ReadKilobyteLines(const char* path, const char* const* names, ULONGLONG* values, int count)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        return false;
    }
    int found = 0;
    bool seen[8] = {};
    char line[256];
    while (found < count && std::fgets(line, sizeof(line), file)) {
        for (int i = 0; i < count; ++i) {
            const size_t length = std::strlen(names[i]);
            unsigned long long kilobytes = 0;
            if (!seen[i] && std::strncmp(line, names[i], length) == 0 && line[length] == ':' &&
                std::sscanf(line + length + 1, "%llu", &kilobytes) == 1) {
                values[i] = kilobytes * 1024u;
                seen[i] = true;
                ++found;
            }
        }
    }
    std::fclose(file);
    return found == count;
}

// The user part of the address space a process of this build gets.
ULONGLONG AddressSpace()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return limit.rlim_cur;
    }
#if defined(__x86_64__)
    return 1ull << 47;
#elif defined(__aarch64__)
    return 1ull << 48;
#else
    return 3ull << 30;
#endif
}

} // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(EINVAL);
        return FALSE;
    }
    static const char* const kMemory[] = {"MemTotal", "MemAvailable", "SwapTotal", "SwapFree"};
    ULONGLONG memory[4] = {};
    if (!ReadKilobyteLines("/proc/meminfo", kMemory, memory, 4)) {
        SetLastError(EIO);
        return FALSE;
    }
    static const char* const kProcess[] = {"VmSize"};
    ULONGLONG mapped = 0;
    ReadKilobyteLines("/proc/self/status", kProcess, &mapped, 1);

    status->ullTotalPhys = memory[0];
    status->ullAvailPhys = memory[1] < memory[0] ? memory[1] : memory[0];
    status->dwMemoryLoad = memory[0] ? static_cast<DWORD>((memory[0] - status->ullAvailPhys) * 100u / memory[0]) : 0u;
    status->ullTotalPageFile = memory[0] + memory[2];
    status->ullAvailPageFile = status->ullAvailPhys + memory[3];
    status->ullTotalVirtual = AddressSpace();
    status->ullAvailVirtual = mapped < status->ullTotalVirtual ? status->ullTotalVirtual - mapped : 0u;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}
