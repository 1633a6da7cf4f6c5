// The machine queries of the system report against what the system says.
#include "port/sysinfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Gives the first line that starts with key, or an empty string when the file cannot be read or
// has no such line.
std::string ProcLine(const char* path, const std::string& key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Searching backwards from position 0 can only match at the start of the line.
        if (line.rfind(key, 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(SysInfo, VersionIsTheKernelsReleaseAndTheDistributionsName)
{
    OSVERSIONINFOA version{};
    EXPECT_FALSE(GetVersionExA(&version)); // the size must be given
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExA(&version));
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    // Two numbers are enough: a release such as 6.8-rc1 leaves build at 0, and dwBuildNumber has
    // to be 0 then too.
    ASSERT_GE(std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build), 2);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_EQ(version.dwMajorVersion, major);
    EXPECT_EQ(version.dwMinorVersion, minor);
    EXPECT_EQ(version.dwBuildNumber, build);
    const std::string pretty = ProcLine("/etc/os-release", "PRETTY_NAME=");
    // A system without this file or entry skips the name check.
    if (!pretty.empty()) {
        // PRETTY_NAME= is 12 characters long, so the value starts at index 12.
        std::string name = pretty.substr(12);
        if (!name.empty() && name.front() == '"') {
            // Takes off the first and last character: "Debian" with its quotes has 8, and the 6
            // from index 1 on are kept.
            name = name.substr(1, name.size() - 2);
        }
        EXPECT_EQ(std::string(version.szCSDVersion), name);
    }
}

TEST(SysInfo, BitnessIsTheMachinesAndAProcessOfItsOwnBuildIsNoCompatibilityProcess)
{
    // Starts as TRUE, so the FALSE expected below must have been written by the call.
    BOOL wow64 = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    SYSTEM_INFO native{};
    GetNativeSystemInfo(&native);
#if defined(__x86_64__)
    EXPECT_FALSE(wow64);
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#endif
    EXPECT_FALSE(IsWow64Process(nullptr, &wow64));
}

TEST(SysInfo, MemoryFiguresComeFromProc)
{
    MEMORYSTATUSEX status{};
    // As with the version query, a size field of 0 is refused before anything is filled in.
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    unsigned long long kilobytes = 0;
    ASSERT_EQ(std::sscanf(ProcLine("/proc/meminfo", "MemTotal:").c_str(), "MemTotal: %llu", &kilobytes), 1);
    // /proc/meminfo counts in units of 1024 bytes: 1000 there must be reported as 1024000.
    EXPECT_EQ(status.ullTotalPhys, kilobytes * 1024u);
    EXPECT_GT(status.ullAvailPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    // The total has to reach the physical memory even on a machine without swap.
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
    EXPECT_LE(status.ullAvailPageFile, status.ullTotalPageFile);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GT(status.ullAvailVirtual, 0u);
    // The running process already occupies address space, so the two can never be equal.
    EXPECT_LT(status.ullAvailVirtual, status.ullTotalVirtual);
}

TEST(SysInfo, CountryNamesFollowTheLocaleAndTheBufferSize)
{
    char name[32];
    // The result counts the terminating zero: five letters and one make 6.
    EXPECT_EQ(GetLocaleInfoA(LCID_JAPANESE, LOCALE_SCOUNTRY, name, sizeof(name)), 6);
    EXPECT_STREQ(name, "Japan");
    // A null buffer of size 0 only asks for the size needed.
    EXPECT_EQ(GetLocaleInfoA(LCID_ENGLISH_US, LOCALE_SCOUNTRY, nullptr, 0), 14);
    // 13 is one byte short of the 14 just reported. The call fails with ENOBUFS and does not cut
    // the name.
    EXPECT_EQ(GetLocaleInfoA(LCID_ENGLISH_US, LOCALE_SCOUNTRY, name, 13), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOBUFS));
    // A locale without an entry is told apart from a small buffer by its error code, EINVAL.
    EXPECT_EQ(GetLocaleInfoA(1031, LOCALE_SCOUNTRY, name, sizeof(name)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
}

TEST(SysInfo, TheTimeStampCounterAdvances)
{
#if defined(__x86_64__)
    ASSERT_TRUE(OS_HasCpuid());
    const ULONGLONG first = OS_ReadTimeStampCounter();
    EXPECT_GT(OS_ReadTimeStampCounter(), first);
#else
    GTEST_SKIP() << "no time-stamp counter on this processor";
#endif
}

TEST(SysInfo, CpuidNamesTheVendorProcSees)
{
    if (!OS_HasCpuid()) {
        // Filled with ones, so the zeros expected below must come from OS_Cpuid.
        DWORD registers[4] = {1, 1, 1, 1};
        OS_Cpuid(0, 0, registers);
        EXPECT_EQ(registers[0] | registers[1] | registers[2] | registers[3], 0u);
        return;
    }
    DWORD registers[4];
    OS_Cpuid(0, 0, registers);
    char vendor[13] = {};
    // The array holds EAX, EBX, ECX and EDX in that order, but the vendor's twelve letters run
    // through EBX, EDX and ECX. The thirteenth byte of vendor stays zero and ends the string.
    std::memcpy(vendor, &registers[1], 4);
    std::memcpy(vendor + 4, &registers[3], 4);
    std::memcpy(vendor + 8, &registers[2], 4);
    const std::string line = ProcLine("/proc/cpuinfo", "vendor_id");
    // Skips the colon and the blank after it.
    EXPECT_EQ(line.substr(line.find(':') + 2), vendor);
    // The processor level is the family as Windows reports it.
    OS_Cpuid(1, 0, registers);
    // Bits 8 to 11 hold the base family. The extended family in bits 20 to 27 is added only when
    // the base is 15: 15 with 10 gives 25, while 6 stays 6.
    const DWORD family = (registers[0] >> 8) & 0xF;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorLevel, family == 0xF ? family + ((registers[0] >> 20) & 0xFF) : family);
}

} // namespace
