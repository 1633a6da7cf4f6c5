// The module snapshot: the ELF objects mapped into this process, from
// /proc/self/maps.
#include "port/crash.h"

#include "../os/handle.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The module list as it was when the snapshot was taken, with the position of the next entry to
// hand out. Both Module32First and Module32Next move that position, so one handle supports one
// walk at a time.
struct ModuleSnapshot : os::OsObject {
    std::vector<MODULEENTRY32> modules;
    std::size_t next = 0;
};

// One mapping, or several merged into a module. The end address is exclusive.
struct Range {
    unsigned long long start;
    unsigned long long end;
    bool executable;
    std::string path;
};

std::vector<Range> ReadMappings()
{
    std::vector<Range> ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        char permissions[8] = {};
        int pathStart = 0;
        // The skipped fields are offset, device and inode. %n stores where the path begins and is
        // not counted in the result, so 3 is the full count; pathStart stays 0 if scanning stopped
        // before it.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, permissions, &pathStart) < 3 ||
            pathStart <= 0) {
            continue;
        }
        std::string path = line.substr(static_cast<std::size_t>(pathStart));
        // Only files still on disk can be read for symbols.
        if (path.empty() || path[0] != '/' || path.ends_with(" (deleted)")) {
            continue;
        }
        ranges.push_back(Range{start, end, permissions[2] == 'x', std::move(path)});
    }
    return ranges;
}

void Fill(MODULEENTRY32* entry, const Range& module)
{
    entry->th32ProcessID = static_cast<DWORD>(getpid());
    entry->modBaseAddr = reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(module.start));
    const unsigned long long size = module.end - module.start;
    // The field has 32 bits, so a larger span is reported as 0xFFFFFFFF instead of being cut to
    // its low bits.
    entry->modBaseSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    // ReadMappings keeps only paths that begin with "/", so a slash is found: "/usr/lib/libm.so"
    // gives the module name "libm.so". Names too long for the fields are cut.
    const std::size_t slash = module.path.rfind('/');
    std::snprintf(entry->szModule, sizeof(entry->szModule), "%s", module.path.c_str() + slash + 1);
    std::snprintf(entry->szExePath, sizeof(entry->szExePath), "%s", module.path.c_str());
}

BOOL Step(HANDLE snapshot, MODULEENTRY32* entry, bool first)
{
    auto* object = (snapshot && snapshot != INVALID_HANDLE_VALUE)
                       ? os::FindHandle<ModuleSnapshot>(snapshot)
                       : nullptr;
    if (!object || !entry) {
        errno = EBADF;
        return FALSE;
    }
    if (first) {
        object->next = 0;
    }
    if (object->next >= object->modules.size()) {
        errno = ENOENT;
        return FALSE;
    }
    // The stored entries have dwSize 0, so the caller's value is kept across the copy.
    const DWORD size = entry->dwSize;
    *entry = object->modules[object->next++];
    entry->dwSize = size;
    return TRUE;
}

} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId)
{
    // Process 0 means the calling process; another process's modules cannot be listed.
    if (!(flags & TH32CS_SNAPMODULE) || (processId != 0 && processId != static_cast<DWORD>(getpid()))) {
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    // Consecutive mappings of one file make one module; only objects with
    // code count, as only they are modules.
    std::vector<Range> modules;
    for (const Range& range : ReadMappings()) {
        // The kernel lists mappings by rising address, so comparing with the last module is
        // enough. A read-only part 0x1000-0x2000 and a code part 0x2000-0x5000 of one file become
        // 0x1000-0x5000, marked executable. Gaps between the parts count as part of the module.
        if (!modules.empty() && modules.back().path == range.path && range.start >= modules.back().end) {
            modules.back().end = range.end;
            modules.back().executable = modules.back().executable || range.executable;
        } else {
            modules.push_back(range);
        }
    }
    auto* snapshot = new ModuleSnapshot;
    for (const Range& module : modules) {
        if (module.executable) {
            MODULEENTRY32 entry {};
            Fill(&entry, module);
            snapshot->modules.push_back(entry);
        }
    }
    return os::RegisterHandle(snapshot);
}

BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry)
{
    return Step(snapshot, entry, true);
}

BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry)
{
    return Step(snapshot, entry, false);
}
