// The system and sound reports made from fixed facts records.
#include "OrbSoundReport.h"
#include "OrbSystemReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Orb;

// Spreads 16 bytes of text over the four registers, the way CPUID returns a piece of the brand
// string. No terminator is copied, and the text must hold at least 16 bytes.
CpuidRegisters Text4(const char* text)
{
    CpuidRegisters registers{};
    std::memcpy(&registers, text, 16);
    return registers;
}

// CPUID returns the vendor in the order ebx, edx, ecx, so "GenuineIntel" is stored as "Genu",
// "ineI" and "ntel" in that order. The id needs 12 characters. eax stays zero here; callers set it
// to the highest standard leaf.
CpuidRegisters Vendor(const char* id)
{
    CpuidRegisters registers{};
    std::memcpy(&registers.ebx, id, 4);
    std::memcpy(&registers.edx, id + 4, 4);
    std::memcpy(&registers.ecx, id + 8, 4);
    return registers;
}

// A desktop of its time: a quad-core processor with hyper-threading on a
// 64-bit system with a Japanese locale.
SystemFacts DesktopFacts()
{
    SystemFacts facts{};
    facts.os.versionRead = true;
    facts.os.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    facts.os.version.dwMajorVersion = 6;
    facts.os.version.dwMinorVersion = 1;
    facts.os.version.dwBuildNumber = 7601;
    std::strcpy(facts.os.version.szCSDVersion, "Service Pack 1");
    facts.os.bits = 3;
    facts.os.lcid = 1041;
    facts.os.language = 0;
    std::strcpy(facts.os.country, "Japan");
    std::strcpy(facts.directXVersion, "DirectX 9.0c");

    CpuFacts& cpu = facts.cpu;
    cpu.architecture = 9;
    cpu.level = 6;
    cpu.hasCpuid = true;
    cpu.standard0 = Vendor("GenuineIntel");
    // The highest standard leaf. It is above 4, so the core count in leaf 4 can be used.
    cpu.standard0.eax = 0xD;
    // The signature 0x306A9 splits into stepping 9, model A (printed as 10) and family 6; the
    // extended model digit 3 is not added. In the third value bits 0, 5, 9, 19, 20 and 28 stand
    // for SSE3, VT, SSSE3, SSE41, SSE42 and AVX. In the fourth, bits 4 and 5 are the time-stamp
    // counter and MSR, and bits 23, 25, 26 and 28 are MMX, SSE, SSE2 and HT.
    cpu.standard1 = {0x000306A9, 0x00100800, 0x10180221, 0x16800030};
    // The top six bits hold the number of cores less one: 0x0C000121 >> 26 is 3, which gives 4
    // cores.
    cpu.standard4 = {0x0C000121, 0, 0, 0};
    cpu.extended0 = {0x80000008, 0, 0, 0};
    // In the last value bit 20 is NX and bit 29 the 64-bit mode, shown as Intel64.
    cpu.extended1 = {0, 0, 0x00000001, 0x28100800};
    // Exactly 48 characters and the terminator, cut into three pieces of 16. The report drops the
    // seven leading blanks but keeps the two trailing ones.
    const char brand[49] = "       Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz  ";
    for (int i = 0; i < 3; ++i) {
        cpu.brand[i] = Text4(brand + i * 16);
    }
    // The upper half of the third value is the L2 size in KB: 0x0100 is 256. The L3 size sits from
    // bit 18 of the fourth value in units of 512 KB: 0x00400000 >> 18 is 16, which gives 8192 KB.
    cpu.extended6 = {0, 0, 0x01006040, 0x00400000};
    cpu.clockMHz = 3392.154;

    facts.memory.ullTotalPhys = 8589934592ull;
    // One byte more than 3146751 KB. Rounded up that is 3146752 KB, exactly 3073 MB; without the
    // rounding the report would show 3072.
    facts.memory.ullAvailPhys = 3222273025ull; // a started kilobyte counts
    facts.memory.ullTotalPageFile = 17179869184ull;
    facts.memory.ullAvailPageFile = 9663676416ull;
    facts.memory.ullTotalVirtual = 8796093022208ull;
    // Just under 8388608 MB. The step from kilobytes to megabytes rounds down, so 8388607 is
    // printed.
    facts.memory.ullAvailVirtual = 8796092000000ull;

    VgaFacts& vga = facts.vga;
    std::strcpy(vga.adapter.Description, "Example Graphics 9000");
    std::strcpy(vga.adapter.Driver, "exgfx.so");
    // Each half packs two 16-bit numbers. Together they print as 8.17.0012.6658, with the third
    // number padded to four digits.
    vga.adapter.DriverVersion.HighPart = (8 << 16) | 17;
    vga.adapter.DriverVersion.LowPart = (12u << 16) | 6658u;
    std::strcpy(vga.displayMemory, "2048 MB");
    D3DCAPS9& caps = vga.caps;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    // The 8 lies in the low bits, which hold a count of texture coordinates and not a flag, so the
    // FVFCaps line does not name it.
    caps.FVFCaps = D3DFVFCAPS_DONOTSTRIPELEMENTS | D3DFVFCAPS_PSIZE | 8;
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxPrimitiveCount = 1048575;
    caps.MaxVertexIndex = 16777215;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxVertexBlendMatrixIndex = 8;
    caps.TextureCaps =
        D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    caps.MaxTextureWidth = 8192;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureAspectRatio = 8192;
    caps.MaxTextureRepeat = 8192;
    caps.MaxAnisotropy = 16;
    // Larger than a signed 32-bit integer can hold; the report shows 2147483647.
    caps.MaxVertexW = 1.0e10f;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    vga.current = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    // The ID in the report is the index in this list. The 75 Hz mode is left out but keeps its
    // number, so the IDs run 0, 2, 3, 4.
    vga.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
                 {640, 480, 75, D3DFMT_X8R8G8B8},
                 {1280, 1024, 60, D3DFMT_X8R8G8B8},
                 {1366, 768, 60, D3DFMT_X8R8G8B8},
                 {1920, 1080, 60, D3DFMT_X8R8G8B8}};
    return facts;
}

TEST(SystemReport, DesktopFactsGiveTheGoldenReport)
{
    u32 osType = 0;
    u32 coreCount = 1;
    const SystemReport::Text text = SystemReport::SystemInfo(DesktopFacts(), &osType, &coreCount);
    EXPECT_EQ(osType, 12u);
    EXPECT_EQ(coreCount, 4u);
    // The whole text is compared, blanks included. The processor name, the feature list and the
    // 詳細スペック heading end in blanks, which an editor that trims line ends would remove and so break
    // the test.
    EXPECT_EQ(std::string(text.c_str()), R"(
=========================================================
	PCスペック
=========================================================
【 OS 】
  Windows 7 [64bit] Service Pack 1  [6.1 Build 7601]
  LCID:1041(Japan), 言語設定:0(JAPANESE)

【 DirectX 】
  DirectX 9.0c

【 CPU 】
  ベンダー         : Intel
  CPU名称          : Intel(R) Core(TM) i7-3770 CPU @ 3.40GHz  
  アーキテクチャ   : x64 [Family:6 Model:10 Stepping:9]
  物理コア数       : 4
  ハイパースレッド : 0
  クロック数       : 3392.15[MHz]
  対応機能         : MMX SSE SSE2 SSE3 SSSE3 SSE4 SSE41 SSE42 AVX HT VT Intel64 NX MSR 
  L2 cache         : 256 KB
  L3 cache         : 8192 KB

【 Memory 】
  物理メモリ :  3073 / 8192[MB]
  ページング :  9216 /16384[MB]
  仮想メモリ : 8388607 /8388608[MB]

【 VGA 】

 □ グラフィックスチップ
  Example Graphics 9000
  Driver : exgfx.so  version[8.17.0012.6658]

 □ 詳細スペック 
  VRAM                     : 2048 MB
  Vertex Shader Version    : 3.0
  Pixel Shader Version     : 2.0
  FVFCaps                 :  DONOTSTRIPELEMENTS PSIZE
  MaxVShaderInstructionsExecuted  : 65535
  MaxPShaderInstructionsExecuted  : 65535
  MaxPrimitiveCount        : 1048575
  MaxVertexIndex           : 16777215
  MaxStreams               : 16
  MaxStreamStride          : 255
  MaxVertexBlendMatrices   : 4
  MaxVertexBlendMatrixIndex: 8
  TextureCaps              :  ALPHA CUBEMAP NONPOW2CONDITIONAL POW2
  Max Texture Size         : 8192, 4096
  Max Texture Aspect Ratio : 8192
  MaxTextureRepeat         : 8192
  MaxTextureAspectRatio    : 8192
  MaxAnisotropy            : 16
  MaxVertexW               : 2147483647
  MaxTextureBlendStages    : 8
  MaxSimultaneousTextures  : 8

 □ ディスプレイモード
  ID: 0,  640* 480 (4:3)  , RefreshRate:60, Format:X8R8G8B8
  ID: 2, 1280*1024 (5:4)  , RefreshRate:60, Format:X8R8G8B8
  ID: 3, 1366* 768 (----) , RefreshRate:60, Format:X8R8G8B8
  ID: 4, 1920*1080 (16:9) , RefreshRate:60, Format:X8R8G8B8
)");
}

// The line of the report that starts with `prefix`.
std::string LineOf(const SystemReport::Text& text, const std::string& prefix)
{
    const std::string all(text.c_str());
    // The newline ties the prefix to the start of a line, and the first such line wins. A line at
    // the very start of the text could not be found, but the report opens with a newline.
    const size_t start = all.find("\n" + prefix);
    if (start == std::string::npos) {
        return "";
    }
    // On a last line without a newline the length wraps to a huge value, which substr cuts back to
    // the end of the text.
    return all.substr(start + 1, all.find('\n', start + 1) - start - 1);
}

TEST(SystemReport, OsTypeAndBitnessFollowTheVersion)
{
    struct Case {
        bool read;
        DWORD platform;
        DWORD major;
        DWORD minor;
        s32 bits;
        u32 osType;
        const char* line;
    };
    // The platform decides before the version: 4.0 is Windows 95 on one and NT 4.0 on the other,
    // and 6.1 is Windows 7, Linux or unknown. Minor versions without a row of their own give "9x"
    // for major 4 on the older platform and "Unknown" for NT 5 and 6. The three blanks before the
    // bracket are one before the empty service pack and two after it.
    const Case cases[] = {
        {true, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1, 2, "  Windows 95 [32bit]   [4.0 Build 0]"},
        {true, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1, 3, "  Windows 98 [32bit]   [4.10 Build 0]"},
        {true, VER_PLATFORM_WIN32_WINDOWS, 4, 90, 1, 4, "  Windows Me [32bit]   [4.90 Build 0]"},
        {true, VER_PLATFORM_WIN32_WINDOWS, 4, 3, 1, 5, "  Windows 9x [32bit]   [4.3 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 3, 51, 1, 6, "  Windows 3.x [32bit]   [3.51 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 4, 0, 1, 7, "  Windows NT 4.0 [32bit]   [4.0 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 5, 0, 1, 8, "  Windows 2000 [32bit]   [5.0 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 5, 1, 2, 9, "  Windows XP [64bit]   [5.1 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 5, 2, 3, 10, "  Windows Server 2003 [64bit]   [5.2 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 5, 3, 3, 0, "  Unknown [64bit]   [5.3 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 6, 0, 3, 11, "  Windows Vista [64bit]   [6.0 Build 0]"},
        // The NT 6 row knows Vista and 7 only; later majors are "Windows".
        {true, VER_PLATFORM_WIN32_NT, 6, 2, 3, 0, "  Unknown [64bit]   [6.2 Build 0]"},
        {true, VER_PLATFORM_WIN32_NT, 10, 0, 3, 1, "  Windows [64bit]   [10.0 Build 0]"},
        {true, VER_PLATFORM_LINUX, 6, 1, 3, 13, "  Linux [64bit]   [6.1 Build 0]"},
        {true, 7, 6, 1, 0, 0, "  Unknown [??bit]   [6.1 Build 0]"},
        {false, 0, 0, 0, 1, 0, "  Unknown [32bit]   [0.0 Build 0]"},
    };
    for (const Case& c : cases) {
        SystemFacts facts{};
        facts.os.versionRead = c.read;
        facts.os.version.dwPlatformId = c.platform;
        facts.os.version.dwMajorVersion = c.major;
        facts.os.version.dwMinorVersion = c.minor;
        facts.os.bits = c.bits;
        // No row expects 99, so a type of 0 proves that the report wrote it even for an unknown
        // system.
        u32 osType = 99;
        u32 coreCount = 1;
        const SystemReport::Text text = SystemReport::SystemInfo(facts, &osType, &coreCount);
        EXPECT_EQ(osType, c.osType) << c.line;
        // Two blanks are enough as the prefix, because the system line is the first indented one;
        // the title line before it starts with a tab.
        EXPECT_EQ(LineOf(text, "  "), c.line);
    }
}

TEST(SystemReport, OnlySixtyHertzModesAreListedWithTheirShapeAndFormat)
{
    SystemFacts facts{};
    // The 1280*720 mode has a common shape but runs at 59 Hz, so ID 3 is missing from the expected
    // list. Two shapes reduce exactly: 1200*576 divided by 48 is 25:12, and 1600*1024 divided by
    // 64 is 25:16. The mode of size zero must come through without a division by zero, and its
    // format, which has no name in the report, prints as unknown.
    facts.vga.modes = {{1280, 1024, 60, D3DFMT_A2B10G10R10}, {1280, 768, 60, D3DFMT_A8R8G8B8},
                       {1280, 800, 60, D3DFMT_R8G8B8},       {1280, 720, 59, D3DFMT_X8R8G8B8},
                       {1280, 675, 60, D3DFMT_A1R5G5B5},     {1200, 576, 60, D3DFMT_X1R5G5B5},
                       {1600, 1024, 60, D3DFMT_R5G6B5},      {0, 0, 60, D3DFMT_L8}};
    u32 osType = 0;
    u32 coreCount = 1;
    const std::string text(SystemReport::SystemInfo(facts, &osType, &coreCount).c_str());
    // Searched for as one block, so an extra or reordered mode inside the list fails the test as
    // well.
    EXPECT_NE(text.find("\n □ ディスプレイモード\n"
                        "  ID: 0, 1280*1024 (5:4)  , RefreshRate:60, Format:A2B10G10R10\n"
                        "  ID: 1, 1280* 768 (15:9) , RefreshRate:60, Format:A8R8G8B8\n"
                        "  ID: 2, 1280* 800 (16:10), RefreshRate:60, Format:R8G8B8\n"
                        "  ID: 4, 1280* 675 (17:9) , RefreshRate:60, Format:A1R5G5B5\n"
                        "  ID: 5, 1200* 576 (25:12), RefreshRate:60, Format:X1R5G5B5\n"
                        "  ID: 6, 1600*1024 (25:16), RefreshRate:60, Format:R5G6B5\n"
                        "  ID: 7,    0*   0 (----) , RefreshRate:60, Format:unknown\n"),
              std::string::npos)
        << text;
}

TEST(SystemReport, CapabilityTextsNameOnlyTheBitsThatAreSet)
{
    SystemFacts facts{};
    // Only the conditional bit is set. POW2 must not appear with it, although its name is part of
    // the longer one.
    facts.vga.caps.TextureCaps = D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    // 1.4 is a pixel shader version but not a vertex shader version, so the same numbers give
    // "unknown" on one line and 1.4 on the other.
    facts.vga.caps.VertexShaderVersion = D3DVS_VERSION(1, 4);
    facts.vga.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    u32 osType = 0;
    u32 coreCount = 1;
    const SystemReport::Text text = SystemReport::SystemInfo(facts, &osType, &coreCount);
    EXPECT_EQ(LineOf(text, "  TextureCaps"), "  TextureCaps              :  NONPOW2CONDITIONAL");
    // With no bit set the label stays, and the line ends in the blank after the colon.
    EXPECT_EQ(LineOf(text, "  FVFCaps"), "  FVFCaps                 : ");
    EXPECT_EQ(LineOf(text, "  Vertex Shader"), "  Vertex Shader Version    : unknown");
    EXPECT_EQ(LineOf(text, "  Pixel Shader"), "  Pixel Shader Version     : 1.4");
    // An empty driver name leaves its place blank, and the zero version still pads its third
    // number to 0000.
    EXPECT_EQ(LineOf(text, "  Driver"), "  Driver :   version[0.0.0000.0]");
}

TEST(SystemReport, ProcessorsOfEachVendorClassAreDescribed)
{
    struct Case {
        const char* name;
        CpuFacts cpu;
        u32 coreCount;
        const char* text;
    };
    // An AMD processor without a brand string: cores from 0x80000008, no
    // hyper-threads even with the HT bit, its own extended features.
    CpuFacts amd{};
    amd.architecture = 0;
    amd.level = 15;
    amd.hasCpuid = true;
    amd.standard0 = Vendor("AuthenticAMD");
    // The highest standard leaf is 1, so no core count can come from leaf 4.
    amd.standard0.eax = 1;
    // The signature ends in F32: family 15, model 3, stepping 2. In the last value bit 4, the
    // time-stamp counter, is set and the clock is shown; bit 5 is clear, so MSR is missing from
    // the features.
    amd.standard1 = {0x00020F32, 0x00020800, 0x00000001, 0x17800010};
    amd.extended0 = {0x80000008, 0, 0, 0};
    // In the third value bits 2, 6 and 11 give AmdV, SSE4A and SSE5. In the fourth, bits 22, 29,
    // 30 and 31 give MMXEx, AA64, 3DNowEx and 3DNow.
    amd.extended1 = {0, 0, 0x00000844, 0xE0400000};
    // 0x0200 in the upper half is an L2 cache of 512 KB. The L3 value is zero, so its line is left
    // out.
    amd.extended6 = {0, 0, 0x02000000, 0};
    // The low byte is the number of cores less one, here 1 for two cores.
    amd.extended8 = {0, 0, 0x00000001, 0};
    amd.clockMHz = 2000.5;
    // A dual-core Pentium 4 with hyper-threading and a blank brand string.
    CpuFacts pentium{};
    pentium.architecture = 0;
    pentium.level = 15;
    pentium.hasCpuid = true;
    pentium.standard0 = Vendor("GenuineIntel");
    pentium.standard0.eax = 5;
    // The signature 0xF47 is family 15, model 4, stepping 7. Bits 16 to 23 of the second value
    // count 4 logical processors; with the two cores from leaf 4 the hyper-threading line shows 2.
    pentium.standard1 = {0x00000F47, 0x00040800, 0x0000641D, 0xBFEBFBFF};
    pentium.standard4 = {0x04000121, 0, 0, 0};
    // Reaches the brand string leaves but not 0x80000006, so no cache lines are printed.
    pentium.extended0 = {0x80000004, 0, 0, 0};
    pentium.extended1 = {0, 0, 0, 0x20100000};
    for (CpuidRegisters& registers : pentium.brand) {
        // All blanks, so the name has to come from the family instead: 15 gives "Pentium 4系".
        registers = Text4("                ");
    }
    pentium.clockMHz = 3000.0;
    // A vendor the table does not know, in a 32-bit process on a 64-bit
    // system with an architecture number above the known ones.
    CpuFacts other{};
    other.architecture = 12;
    other.level = 7;
    // Together with the unknown architecture number this gives "unknown x64".
    other.wow64 = true;
    other.hasCpuid = true;
    other.standard0 = Vendor("VendorXYZabc");
    other.standard0.eax = 4;
    other.standard1 = {0x00000712, 0x00080000, 0, 0x10000000};
    // Read the way the Intel cases are, this would be 8 cores (0x1C000000 >> 26 is 7). The
    // expected count is 1, so the leaf is not used for an unknown vendor.
    other.standard4 = {0x1C000000, 0, 0, 0};
    other.clockMHz = 1234.0; // no time-stamp counter: not shown
    // No CPUID at all: only the counts, the clock and the feature list.
    CpuFacts none{};
    none.architecture = 0;
    none.level = 4;

    // Each expected text is the processor section alone, since CpuInfo is called directly. It
    // opens with a newline, and every feature name is followed by a blank, the last one too.
    const Case cases[] = {
        {"amd", amd, 2, R"(
【 CPU 】
  ベンダー         : AMD
  CPU名称          : UnKnown AMD CPU
  アーキテクチャ   : x86 [Family:15 Model:3 Stepping:2]
  物理コア数       : 2
  ハイパースレッド : 0
  クロック数       : 2000.50[MHz]
  対応機能         : MMX MMXEx SSE SSE2 SSE3 SSE4A SSE5 3DNow 3DNowEx HT AmdV AA64 
  L2 cache         : 512 KB
)"},
        {"pentium", pentium, 2, R"(
【 CPU 】
  ベンダー         : Intel
  CPU名称          : Pentium 4系
  アーキテクチャ   : x86 [Family:15 Model:4 Stepping:7]
  物理コア数       : 2
  ハイパースレッド : 2
  クロック数       : 3000.00[MHz]
  対応機能         : MMX SSE SSE2 SSE3 HT Intel64 NX MSR 
)"},
        {"other", other, 1, R"(
【 CPU 】
  ベンダー         : VendorXYZabc
  CPU名称          : UnKnown
  アーキテクチャ   : unknown x64 [Family:7 Model:1 Stepping:2]
  物理コア数       : 1
  ハイパースレッド : 0
  クロック数       : 0.00[MHz]
  対応機能         : HT 
)"},
        {"none", none, 1, R"(
【 CPU 】
CPUID未対応
  物理コア数       : 1
  ハイパースレッド : 0
  クロック数       : 0.00[MHz]
  対応機能         : 
)"},
    };
    for (const Case& c : cases) {
        // Starts at 1, which is also the result for a processor whose cores cannot be counted.
        u32 coreCount = 1;
        const SystemReport::Text text = SystemReport::CpuInfo(c.cpu, &coreCount);
        EXPECT_EQ(std::string(text.c_str()), c.text) << c.name;
        EXPECT_EQ(coreCount, c.coreCount) << c.name;
    }
}

TEST(SoundReport, DirectSoundAndTheHubAreDescribed)
{
    SoundFacts directSound{};
    directSound.directSound = true;
    std::strcpy(directSound.waveOutName, "Built-in Audio Analog Stereo");
    // The device name is filled in but the directSound flag is not, so the report must say the
    // sound system is disabled and leave the name out.
    SoundFacts disabled{};
    std::strcpy(disabled.waveOutName, "Built-in Audio Analog Stereo");
    SoundFacts hub{};
    hub.xaudio2 = true;
    hub.initialized = true;
    hub.detailsRead = true;
    std::strcpy(hub.deviceId, "{0.0.0.00000000}.{example}");
    std::strcpy(hub.waveOutName, "Speakers");
    hub.channels = 2;
    hub.sampleRate = 48000;
    hub.bitsPerSample = 16;
    hub.outputChannels = 6;
    // 0x3F sets the six low speaker bits, Left to Rs, and 0x20000 adds TopBackRight. The channel
    // line takes its 6 from outputChannels and does not count these seven bits.
    hub.speakerMask = 0x3F | 0x20000;
    SoundFacts hubOff{};
    hubOff.xaudio2 = true;
    // Differs from hub only in detailsRead. The layer runs, so nothing is reported as disabled,
    // but the report ends after the system line.
    SoundFacts hubNoDetails = hub;
    hubNoDetails.detailsRead = false;

    EXPECT_STREQ(SystemReport::SoundDeviceInfo(directSound).c_str(),
                 "\n【 Sound 】\n  System  : DirectSound\n  WaveOut : Built-in Audio Analog Stereo\n");
    EXPECT_STREQ(SystemReport::SoundDeviceInfo(disabled).c_str(),
                 "\n【 Sound 】\n  System  : DirectSound\n  Sound System Disable!\n");
    // An empty display name gives the wave-out device's name.
    EXPECT_STREQ(SystemReport::SoundDeviceInfo(hub).c_str(),
                 "\n【 Sound 】\n  System       : XAudio2\n"
                 "  DeviceID     : {0.0.0.00000000}.{example}\n"
                 "  DisplayName  : Speakers\n"
                 "  BasicFormat  : 2Channel, 48000Hz, 16bit\n"
                 "  Output       : 6Channel\n"
                 "  Speaker      : Left, Right, Center, LFE, Ls, Rs, TopBackRight,\n");
    // Set only now, because the comparison before it needs the empty name. Once present, the
    // display name is used in place of "Speakers".
    std::strcpy(hub.displayName, "Headphones");
    EXPECT_NE(std::string(SystemReport::SoundDeviceInfo(hub).c_str()).find("  DisplayName  : Headphones\n"),
              std::string::npos);
    EXPECT_STREQ(SystemReport::SoundDeviceInfo(hubOff).c_str(),
                 "\n【 Sound 】\n  System       : XAudio2\n  Sound System Disable!\n");
    EXPECT_STREQ(SystemReport::SoundDeviceInfo(hubNoDetails).c_str(), "\n【 Sound 】\n  System       : XAudio2\n");
}

} // namespace
