// What the start-up system report asks of the machine: the operating
// system's version and bitness, memory, the locale's country and the
// processor's identification.
#pragma once

#include "port/file.h"
#include "port/os.h"
#include "port/types.h"

// ---- version --------------------------------------------------------------------
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// Ours: the system is Linux.
constexpr DWORD VER_PLATFORM_LINUX = 0x10;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

// The kernel's release as major, minor and build (its first three numbers),
// platform VER_PLATFORM_LINUX, and the distribution's name (PRETTY_NAME of
// os-release) in szCSDVersion. The size field must be set; FALSE (EINVAL)
// otherwise.
BOOL GetVersionExA(OSVERSIONINFOA* info);

constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;

// The machine's own architecture (the kernel's), whatever this process was
// built for.
void GetNativeSystemInfo(SYSTEM_INFO* info);
// TRUE in *wow64 when a 32-bit process runs on a 64-bit kernel. Only the
// current process can be asked.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// ---- memory -------------------------------------------------------------------------
struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};

// Physical memory from /proc/meminfo (available = MemAvailable); the "page
// file" is memory plus swap, as the commit limit is on Windows; virtual is
// this process's address space (the user address range or RLIMIT_AS) less
// what it has mapped. dwLength must be set; FALSE (EINVAL) otherwise.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// ---- locale ---------------------------------------------------------------------------
using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x6;

// The country name of the two locales GetUserDefaultLCID gives ("Japan",
// "United States"). Returns the characters written, terminator included, or
// with size 0 the size needed; 0 with ENOBUFS when the buffer is too small
// and EINVAL for another locale or item.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// ---- processor identification ------------------------------------------------------------
// True when the processor has the CPUID instruction (x86 processors that
// let the flags' ID bit be toggled; never on other architectures).
bool OS_HasCpuid();
// CPUID of a function and sub-function: EAX, EBX, ECX, EDX in that order.
// All zero without CPUID. The caller keeps to the functions the processor
// reports (function 0 and 0x80000000 give the highest ones).
void OS_Cpuid(DWORD function, DWORD subFunction, DWORD registers[4]);
// The time-stamp counter, read after a serialising CPUID; 0 without one.
ULONGLONG OS_ReadTimeStampCounter();
