// The system report of the system object: gathers the machine's facts and
// prints them through the log.
#include "OrbSystem.h"
#include "OrbSystemReport.h"

#include "Graphics/OrbGraphics.h"
#include "Utility/OrbDirectXDialog.h"
#include "port/d3d9.h"
#include "port/sysinfo.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Orb {

namespace {

CpuidRegisters Cpuid(u32 function, u32 subFunction = 0)
{
    DWORD registers[4];
    OS_Cpuid(function, subFunction, registers);
    return CpuidRegisters{registers[0], registers[1], registers[2], registers[3]};
}

void CopyText(char* out, std::size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text);
}

// The clock: the time-stamp counter's advance over a one-second sleep.
f64 MeasureClockMHz()
{
    // The counter is taken to tick at the clock rate, so ticks per second divided by 1,000,000 are
    // MHz: an advance of 3,000,000,000 gives 3000.0. The calling thread is blocked for the whole
    // second.
    const u64 before = OS_ReadTimeStampCounter();
    Sleep(1000);
    const u64 after = OS_ReadTimeStampCounter();
    return static_cast<f64>(after - before) / 1000000.0;
}

// With `measureClock`, takes about a second when the processor has a
// time-stamp counter.
void GatherCpu(CpuFacts* cpu, bool wow64, bool measureClock)
{
    // Everything not filled in below stays zero, clockMHz included, so a reader can tell a
    // function the processor lacks from one that answered.
    std::memset(cpu, 0, sizeof(*cpu));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    cpu->architecture = info.wProcessorArchitecture;
    cpu->level = info.wProcessorLevel;
    cpu->wow64 = wow64;
    cpu->hasCpuid = OS_HasCpuid();
    if (!cpu->hasCpuid) {
        return;
    }
    cpu->standard0 = Cpuid(0);
    cpu->standard1 = Cpuid(1);
    // Function 0 returns the highest standard function in eax. Asking beyond it can return data of
    // another function, so function 4 is guarded.
    if (cpu->standard0.eax >= 4) {
        cpu->standard4 = Cpuid(4, 0);
    }
    cpu->extended0 = Cpuid(0x80000000u);
    // The same rule for the extended range. With a highest function of 0x80000004, extended1 and
    // the three brand blocks are read, while extended6 and extended8 stay zero.
    const u32 maxExtended = cpu->extended0.eax;
    if (maxExtended > 0x80000000u) {
        cpu->extended1 = Cpuid(0x80000001u);
    }
    if (maxExtended >= 0x80000004u) {
        for (u32 i = 0; i < 3; ++i) {
            cpu->brand[i] = Cpuid(0x80000002u + i);
        }
    }
    if (maxExtended >= 0x80000006u) {
        cpu->extended6 = Cpuid(0x80000006u);
    }
    if (maxExtended >= 0x80000008u) {
        cpu->extended8 = Cpuid(0x80000008u);
    }
    // Has to come after standard1 is read, because HasTimeStampCounter looks at its edx.
    if (measureClock && SystemReport::HasTimeStampCounter(*cpu)) {
        cpu->clockMHz = MeasureClockMHz();
    }
}

// Adapter 0 as the device module's Direct3D object describes it; zeroed
// values when it cannot tell or there is none.
void GatherVga(IDirect3D9* direct3D, VgaFacts* vga)
{
    std::memset(&vga->caps, 0, sizeof(vga->caps));
    std::memset(&vga->adapter, 0, sizeof(vga->adapter));
    std::memset(&vga->current, 0, sizeof(vga->current));
    vga->modes.clear();
    // printSoundDeviceInfo deletes this reader, so its text is copied into the record here instead
    // of being kept as a pointer.
    const DirectXDialog* reader = DirectXDialog::mpInstance;
    CopyText(vga->displayMemory, sizeof(vga->displayMemory), reader ? reader->getDisplayMemory() : "");
    if (!direct3D) {
        return;
    }
    // A failed call may leave the structure partly written, so each of the three queries clears
    // its own target again on failure.
    if (FAILED(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &vga->caps))) {
        std::memset(&vga->caps, 0, sizeof(vga->caps));
    }
    if (FAILED(direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &vga->adapter))) {
        std::memset(&vga->adapter, 0, sizeof(vga->adapter));
    }
    if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &vga->current))) {
        std::memset(&vga->current, 0, sizeof(vga->current));
    }
    // Modes are counted for the current format, so GetAdapterDisplayMode has to run first.
    const UINT count = direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, vga->current.Format);
    for (UINT number = 0; number < count; ++number) {
        D3DDISPLAYMODE mode{};
        // A mode that cannot be read is still pushed, zeroed, so that the index in the vector
        // stays equal to the adapter's mode number, which the report prints as the ID.
        if (FAILED(direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, vga->current.Format, number, &mode))) {
            mode = D3DDISPLAYMODE{};
        }
        vga->modes.push_back(mode);
    }
}

} // namespace

// Shared between the measuring thread and the System object. The thread writes only clockMHz and
// done; factsHeld and facts are touched only by System's own methods.
struct System::ClockMeasurement {
    std::thread thread;
    // Set after clockMHz is written, so whoever sees true may also read the clock.
    std::atomic<bool> done{false};
    f64 clockMHz = 0.0;
    bool factsHeld = false;
    SystemFacts facts{};
};

// Gathers the CPU facts without the clock first, which is quick, and starts the thread only when
// there is a counter to measure. Otherwise mClockMeasurement stays null and printSystemInfo prints
// at once.
void System::beginClockMeasurement()
{
    if (mClockMeasurement) {
        return;
    }
    CpuFacts cpu;
    GatherCpu(&cpu, isWow64Process() != 0, false);
    if (!SystemReport::HasTimeStampCounter(cpu)) {
        return;
    }
    // The thread works through this raw pointer, so the object must outlive it; finishSystemInfo
    // joins before it deletes.
    ClockMeasurement* measurement = new ClockMeasurement();
    measurement->thread = std::thread([measurement] {
        measurement->clockMHz = MeasureClockMHz();
        measurement->done = true;
    });
    mClockMeasurement = measurement;
}

// False means only that the thread is still measuring and `wait` was not asked for. True means
// nothing is pending, also when no measurement was ever started.
bool System::finishSystemInfo(bool wait)
{
    ClockMeasurement* measurement = mClockMeasurement;
    if (!measurement) {
        return true;
    }
    if (!wait && !measurement->done) {
        return false;
    }
    measurement->thread.join();
    // Without held facts there is no report to complete, so the measured clock is dropped.
    if (measurement->factsHeld) {
        measurement->facts.cpu.clockMHz = measurement->clockMHz;
        SystemReport::Print(SystemReport::SystemInfo(measurement->facts, &mOsType, &mCoreCount));
    }
    delete measurement;
    mClockMeasurement = nullptr;
    return true;
}

int System::isWow64Process() const
{
    BOOL wow64 = FALSE;
    // && binds tighter than ?:, so a failed call counts as not WOW64.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? 1 : 0;
}

int System::isNative64Bit() const
{
    // GetSystemInfo would show a WOW64 process the emulated processor; the native call shows the
    // real one.
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                   info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
                   info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64
               ? 1
               : 0;
}

int System::getOsBits() const
{
    // The system's own bitness, whatever this process was built for.
    if (isWow64Process()) {
        return isNative64Bit() ? 3 : 2;
    }
    return isNative64Bit() ? 3 : 1;
}

void System::printCpuInfo()
{
    CpuFacts cpu;
    GatherCpu(&cpu, isWow64Process() != 0, true);
    SystemReport::Print(SystemReport::CpuInfo(cpu, &mCoreCount));
}

bool System::printSystemInfo()
{
    SystemFacts facts{};
    facts.os.version.dwOSVersionInfoSize = sizeof(facts.os.version);
    // The call needs the size field set beforehand. On failure the cleared version and versionRead
    // make OsType return 0.
    facts.os.versionRead = GetVersionExA(&facts.os.version) != FALSE;
    if (!facts.os.versionRead) {
        std::memset(&facts.os.version, 0, sizeof(facts.os.version));
    }
    facts.os.bits = getOsBits();
    facts.os.lcid = mLcid;
    facts.os.language = mLanguage;
    if (GetLocaleInfoA(mLcid, LOCALE_SCOUNTRY, facts.os.country, static_cast<int>(sizeof(facts.os.country))) == 0) {
        facts.os.country[0] = '\0';
    }
    const DirectXDialog* reader = DirectXDialog::mpInstance;
    CopyText(facts.directXVersion, sizeof(facts.directXVersion), reader ? reader->getDirectXVersion() : "");
    // A clock measurement already running gives the clock later.
    GatherCpu(&facts.cpu, isWow64Process() != 0, !mClockMeasurement);
    facts.memory.dwLength = sizeof(facts.memory);
    if (!GlobalMemoryStatusEx(&facts.memory)) {
        std::memset(&facts.memory, 0, sizeof(facts.memory));
    }
    GatherVga(OXDX_GetDirect3D(), &facts.vga);
    // This first pass is made for mOsType and mCoreCount alone and its text is thrown away.
    // finishSystemInfo builds the text again from the held facts once the clock is known.
    if (mClockMeasurement && !mClockMeasurement->factsHeld) {
        // The settings now, the text with the clock.
        SystemReport::SystemInfo(facts, &mOsType, &mCoreCount);
        mClockMeasurement->facts = facts;
        mClockMeasurement->factsHeld = true;
        return true;
    }
    SystemReport::Print(SystemReport::SystemInfo(facts, &mOsType, &mCoreCount));
    return true;
}

} // namespace Orb
