// Virtual memory regions for the engine's heaps, as anonymous mappings.
#include "port/os.h"
#include "port/sysinfo.h"

#include <atomic>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<int> s_failAllocs{0};

// The processor family as Windows gives it for x86 processors: CPUID's
// family, plus the extended family when the family is 15.
WORD ProcessorFamily()
{
    if (!OS_HasCpuid()) {
        return 6;
    }
    DWORD registers[4];
    OS_Cpuid(1, 0, registers);
    const DWORD family = (registers[0] >> 8) & 0xF;
    return static_cast<WORD>(family == 0xF ? family + ((registers[0] >> 20) & 0xFF) : family);
}
} // namespace

void GetSystemInfo(SYSTEM_INFO* info)
{
    const long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096u;
    // Windows hands out regions in 64 KiB units; keeping that unit keeps the
    // heaps from splitting into many page-sized segments.
    info->dwAllocationGranularity = 65536u > info->dwPageSize ? 65536u : info->dwPageSize;
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1u;
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->wProcessorLevel = ProcessorFamily();
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->wProcessorLevel = ProcessorFamily();
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    info->wProcessorLevel = 0;
#endif
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect)
{
    (void)allocationType;
    if (size == 0 || protect != PAGE_READWRITE) {
        return nullptr;
    }
    int pending = s_failAllocs.load();
    while (pending > 0) {
        if (s_failAllocs.compare_exchange_weak(pending, pending - 1)) {
            return nullptr;
        }
    }
    // Like Windows, a given address is taken exactly or not at all.
    const int fixed = address ? MAP_FIXED_NOREPLACE : 0;
    void* p = mmap(address, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | fixed, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    if (address && p != address) {
        munmap(p, size);
        return nullptr;
    }
    return p;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType)
{
    if (!address || size == 0 || freeType != MEM_RELEASE) {
        return FALSE;
    }
    return munmap(address, size) == 0 ? TRUE : FALSE;
}

void OS_FailNextVirtualAllocs(int count)
{
    s_failAllocs.store(count);
}
