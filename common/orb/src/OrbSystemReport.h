// The start-up system report as text, made from a record of the machine's
// facts, so that what is printed does not depend on where it is gathered.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "OrbReportText.h"
#include "port/d3d9.h"
#include "port/sysinfo.h"

namespace Orb {

struct CpuidRegisters {
    u32 eax;
    u32 ebx;
    u32 ecx;
    u32 edx;
};

// The processor as GetSystemInfo and CPUID describe it. Functions the
// processor does not offer stay zero.
struct CpuFacts {
    u16 architecture; // SYSTEM_INFO::wProcessorArchitecture
    u16 level; // SYSTEM_INFO::wProcessorLevel
    bool wow64;
    bool hasCpuid;
    CpuidRegisters standard0; // function 0
    CpuidRegisters standard1; // function 1
    CpuidRegisters standard4; // function 4, sub-function 0
    CpuidRegisters extended0; // 0x80000000
    CpuidRegisters extended1; // 0x80000001
    CpuidRegisters brand[3]; // 0x80000002 to 0x80000004
    CpuidRegisters extended6; // 0x80000006
    CpuidRegisters extended8; // 0x80000008
    f64 clockMHz; // measured only when the time-stamp counter is usable
};

struct OsFacts {
    bool versionRead;
    OSVERSIONINFOA version;
    s32 bits; // System::getOsBits
    u32 lcid;
    u32 language;
    char country[80];
};

struct VgaFacts {
    D3DCAPS9 caps;
    D3DADAPTER_IDENTIFIER9 adapter;
    char displayMemory[128];
    D3DDISPLAYMODE current;
    // The adapter's modes of the current mode's format, by mode number.
    stl::sys::vector<D3DDISPLAYMODE, Memory::AREA_TYPE_SYS> modes;
};

struct SystemFacts {
    OsFacts os;
    char directXVersion[128];
    CpuFacts cpu;
    MEMORYSTATUSEX memory;
    VgaFacts vga;
};

namespace SystemReport {

// mOsType for a version, 0 ("Unknown") when it could not be read.
u32 OsType(const OsFacts& os);
// Function 1 reports a time-stamp counter.
bool HasTimeStampCounter(const CpuFacts& cpu);
// The CPU section; *coreCount keeps its value unless the processor tells it.
Text CpuInfo(const CpuFacts& cpu, u32* coreCount);
// The whole system report (OS, DirectX, CPU, memory, VGA); gives the OS
// type and updates the core count.
Text SystemInfo(const SystemFacts& facts, u32* osType, u32* coreCount);

} // namespace SystemReport

} // namespace Orb
