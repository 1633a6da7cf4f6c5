/*
 * Turns a filled record of machine facts into the text of the system report, without querying the
 * machine itself. SystemInfo is the outer call: it writes the OS and DirectX parts, lets CpuInfo
 * decode the raw CPUID registers, then adds memory and, through AppendVga, the graphics part.
 * Besides the text, the OS type and the core count go out through pointers. Nothing is kept
 * between calls, so a report can be built twice from the same facts; only the core count also
 * depends on the value the caller passes in.
 */
#include "OrbSystemReport.h"

#include <cstring>

namespace Orb::SystemReport {

namespace {

constexpr const char* kRule = "=========================================================\n";

// mOsType 13 is ours: the game runs on Linux.
const char* const OsNameTable[] = {
    "Unknown",        "Windows",      "Windows 95", "Windows 98",          "Windows Me",    "Windows 9x", "Windows 3.x",
    "Windows NT 4.0", "Windows 2000", "Windows XP", "Windows Server 2003", "Windows Vista", "Windows 7",  "Linux",
};
// OsType returns indexes into OsNameTable and this is the last one, so the table's order and those
// return values have to change together.
constexpr u32 kOsTypeLinux = 13;

// The id is compared over 12 bytes without regard to a terminator, so each must be exactly as long
// as CPUID's vendor text, padding included, as in "UMC UMC UMC ".
struct CpuVendor {
    const char* id;
    const char* name;
};
const CpuVendor CpuVendorTable[] = {
    {"GenuineIntel", "Intel"}, {"AuthenticAMD", "AMD"},    {"GenuineTMx86", "Transmeta"}, {"CyrixInstead", "Cyrix"},
    {"CentaurHauls", "IDT"},   {"RiseRiseRise", "Rise"},   {"NexGenDriven", "NexGen"},    {"UMC UMC UMC ", "UMC"},
    {"Geode By NSC", "NSC"},   {"Compaq FX32!", "Compaq"},
};

// Decides how cores are counted, which fallback name is used and how the 64-bit feature is
// labelled; vendorName is for display only.
enum class VendorClass { Intel, Amd, Other };

// Bit i of the feature word prints name i; empty names are never set.
const char* const CpuFeatureNames[32] = {
    "MMX", "MMXEx", "SSE",     "SSE2", "SSE3",    "SSSE3", "SSE4", "SSE41", "SSE42", "SSE4A", "SSE5",
    "AVX", "3DNow", "3DNowEx", "HT",   "VT",      "AmdV",  "AA64", "IA64",  "",      "",      "",
    "",    "",      "",        "",     "Intel64", "NX",    "MSR",  "",      "",      "",
};

// `bit` must be below 32, as a wider shift of a u32 is undefined.
bool Bit(u32 word, u32 bit)
{
    return ((word >> bit) & 1u) != 0;
}

// Whole megabytes, a started kilobyte counting as one.
int Megabytes(u64 bytes)
{
    // Adding 1023 lets a started kilobyte complete a megabyte: 1,047,553 bytes give 1, while
    // 1,047,552 give 0. Larger remainders are cut off.
    return static_cast<int>((bytes + 1023u) / 1048576u);
}

// The value as an int, kept inside the int range.
int SaturatedInt(f32 value)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // lands here and becomes 0. Other values here are at or below the minimum.
    if (!(value > -2147483648.0f)) {
        return value != value ? 0 : -2147483647 - 1;
    }
    // 2147483647 has no exact float, so the test uses 2 to the 31st, which has. Casting a float
    // outside the int range is undefined, hence the early returns: 1e10 becomes 2147483647.
    if (value >= 2147483648.0f) {
        return 2147483647;
    }
    return static_cast<int>(value);
}

// Writes 16 bytes in the register order of the brand text and adds no terminator; the caller's
// buffer has to provide it.
void CopyRegisters(const CpuidRegisters& registers, char* out)
{
    std::memcpy(out, &registers.eax, 4);
    std::memcpy(out + 4, &registers.ebx, 4);
    std::memcpy(out + 8, &registers.ecx, 4);
    std::memcpy(out + 12, &registers.edx, 4);
}

// The cases are the Windows PROCESSOR_ARCHITECTURE numbers. `wow64` matters only for a number not
// listed, such as 12 for ARM64, where it chooses between the two unknown texts.
const char* ArchitectureName(u16 architecture, bool wow64)
{
    switch (architecture) {
    case 0:
        return "x86";
    case 1:
        return "MIPS";
    case 2:
        return "Alpha";
    case 3:
        return "PowerPC";
    case 6:
        return "IA64";
    case 9:
        return "x64";
    case 10:
        return "WOW64";
    case 4:
    case 5:
    case 7:
    case 8:
        return "not supported";
    default:
        return wow64 ? "unknown x64" : "unknown x86";
    }
}

const char* VertexShaderText(DWORD version)
{
    // The macro packs a shader type marker with the major and minor number, so 3.0 is 0xFFFE0300
    // and only whole values can be compared. Zeroed caps match nothing and print as unknown.
    if (version == D3DVS_VERSION(1, 1)) {
        return "  Vertex Shader Version    : 1.1\n";
    }
    if (version == D3DVS_VERSION(2, 0)) {
        return "  Vertex Shader Version    : 2.0\n";
    }
    if (version == D3DVS_VERSION(3, 0)) {
        return "  Vertex Shader Version    : 3.0\n";
    }
    return "  Vertex Shader Version    : unknown\n";
}

const char* PixelShaderText(DWORD version)
{
    // Pixel shader versions carry another marker than vertex shader ones: 1.4 is 0xFFFF0104.
    if (version == D3DPS_VERSION(1, 1)) {
        return "  Pixel Shader Version     : 1.1\n";
    }
    if (version == D3DPS_VERSION(1, 2)) {
        return "  Pixel Shader Version     : 1.2\n";
    }
    if (version == D3DPS_VERSION(1, 3)) {
        return "  Pixel Shader Version     : 1.3\n";
    }
    if (version == D3DPS_VERSION(1, 4)) {
        return "  Pixel Shader Version     : 1.4\n";
    }
    if (version == D3DPS_VERSION(2, 0)) {
        return "  Pixel Shader Version     : 2.0\n";
    }
    if (version == D3DPS_VERSION(3, 0)) {
        return "  Pixel Shader Version     : 3.0\n";
    }
    return "  Pixel Shader Version     : unknown\n";
}

// Height over width as a float, compared exactly with the known shapes.
const char* AspectText(UINT width, UINT height)
{
    // Avoids a division by zero for the zeroed modes that GatherVga stores when a mode cannot be
    // read.
    if (width == 0) {
        return "(----) ";
    }
    // 1280 by 720 gives 0.5625 and prints as 16:9. 1366 by 768 gives about 0.5622, which equals no
    // entry, and prints as dashes.
    const f32 ratio = static_cast<f32>(height) / static_cast<f32>(width);
    struct Shape {
        f32 ratio;
        const char* text;
    };
    // Exact comparison works because float division rounds to the nearest float, just as the
    // literals do: 1200 / 2000 is the same value as 0.6f. A new entry must be the exact quotient,
    // and its text seven characters wide to keep the columns aligned.
    static const Shape kShapes[] = {
        {0.75f, "(4:3)  "},  {0.8f, "(5:4)  "},        {0.6f, "(15:9) "},  {0.5625f, "(16:9) "},
        {0.625f, "(16:10)"}, {0.52734375f, "(17:9) "}, {0.48f, "(25:12)"}, {0.64f, "(25:16)"},
    };
    for (const Shape& shape : kShapes) {
        if (ratio == shape.ratio) {
            return shape.text;
        }
    }
    return "(----) ";
}

const char* FormatName(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A2B10G10R10:
        return "A2B10G10R10";
    case D3DFMT_A8R8G8B8:
        return "A8R8G8B8";
    case D3DFMT_R8G8B8:
        return "R8G8B8";
    case D3DFMT_X8R8G8B8:
        return "X8R8G8B8";
    case D3DFMT_A1R5G5B5:
        return "A1R5G5B5";
    case D3DFMT_X1R5G5B5:
        return "X1R5G5B5";
    case D3DFMT_R5G6B5:
        return "R5G6B5";
    default:
        return "unknown";
    }
}

void AppendVga(Text& text, const VgaFacts& vga)
{
    const D3DCAPS9& caps = vga.caps;
    text += "\n【 VGA 】\n";
    text += "\n □ グラフィックスチップ\n";
    Append(text, "  %s\n", vga.adapter.Description);
    // HighPart is signed, so it is made unsigned before the shift. Each half holds two 16-bit
    // numbers: 0x0006000E with 0x000A2D3C prints as 6.14.0010.11580.
    const u32 high = static_cast<u32>(vga.adapter.DriverVersion.HighPart);
    const u32 low = vga.adapter.DriverVersion.LowPart;
    Append(text, "  Driver : %s  version[%d.%d.%04d.%d]\n", vga.adapter.Driver, static_cast<int>(high >> 16),
           static_cast<int>(high & 0xFFFF), static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF));

    text += "\n □ 詳細スペック \n";
    Append(text, "  VRAM                     : %s\n", vga.displayMemory);
    text += VertexShaderText(caps.VertexShaderVersion);
    text += PixelShaderText(caps.PixelShaderVersion);
    // Each flag name brings its own leading space, so the parts join without separators and an
    // empty list leaves nothing after the colon.
    Text fvf;
    if (caps.FVFCaps & D3DFVFCAPS_DONOTSTRIPELEMENTS) {
        fvf += " DONOTSTRIPELEMENTS";
    }
    if (caps.FVFCaps & D3DFVFCAPS_PSIZE) {
        fvf += " PSIZE";
    }
    Append(text, "  FVFCaps                 : %s\n", fvf.c_str());
    Append(text, "  MaxVShaderInstructionsExecuted  : %d\n", static_cast<int>(caps.MaxVShaderInstructionsExecuted));
    Append(text, "  MaxPShaderInstructionsExecuted  : %d\n", static_cast<int>(caps.MaxPShaderInstructionsExecuted));
    Append(text, "  MaxPrimitiveCount        : %d\n", static_cast<int>(caps.MaxPrimitiveCount));
    Append(text, "  MaxVertexIndex           : %d\n", static_cast<int>(caps.MaxVertexIndex));
    Append(text, "  MaxStreams               : %d\n", static_cast<int>(caps.MaxStreams));
    Append(text, "  MaxStreamStride          : %d\n", static_cast<int>(caps.MaxStreamStride));
    Append(text, "  MaxVertexBlendMatrices   : %d\n", static_cast<int>(caps.MaxVertexBlendMatrices));
    Append(text, "  MaxVertexBlendMatrixIndex: %d\n", static_cast<int>(caps.MaxVertexBlendMatrixIndex));

    struct TextureCap {
        DWORD bit;
        const char* name;
    };
    // The order of the table is the order in which the names are printed.
    static const TextureCap kTextureCaps[] = {
        {D3DPTEXTURECAPS_ALPHA, " ALPHA"},
        {D3DPTEXTURECAPS_ALPHAPALETTE, " ALPHAPALETTE"},
        {D3DPTEXTURECAPS_CUBEMAP, " CUBEMAP"},
        {D3DPTEXTURECAPS_CUBEMAP_POW2, " CUBEMAP_POW2"},
        {D3DPTEXTURECAPS_NONPOW2CONDITIONAL, " NONPOW2CONDITIONAL"},
        {D3DPTEXTURECAPS_POW2, " POW2"},
        {D3DPTEXTURECAPS_SQUAREONLY, " SQUAREONLY"},
    };
    Text textureCaps;
    for (const TextureCap& cap : kTextureCaps) {
        if (caps.TextureCaps & cap.bit) {
            textureCaps += cap.name;
        }
    }
    Append(text, "  TextureCaps              : %s\n", textureCaps.c_str());
    Append(text, "  Max Texture Size         : %d, %d\n", static_cast<int>(caps.MaxTextureWidth),
           static_cast<int>(caps.MaxTextureHeight));
    Append(text, "  Max Texture Aspect Ratio : %d\n", static_cast<int>(caps.MaxTextureAspectRatio));
    Append(text, "  MaxTextureRepeat         : %d\n", static_cast<int>(caps.MaxTextureRepeat));
    Append(text, "  MaxTextureAspectRatio    : %d\n", static_cast<int>(caps.MaxTextureAspectRatio));
    Append(text, "  MaxAnisotropy            : %d\n", static_cast<int>(caps.MaxAnisotropy));
    // MaxVertexW is a float in D3DCAPS9 and may be far larger than an int, which is why it alone
    // goes through SaturatedInt.
    Append(text, "  MaxVertexW               : %d\n", SaturatedInt(caps.MaxVertexW));
    Append(text, "  MaxTextureBlendStages    : %d\n", static_cast<int>(caps.MaxTextureBlendStages));
    Append(text, "  MaxSimultaneousTextures  : %d\n", static_cast<int>(caps.MaxSimultaneousTextures));

    text += "\n □ ディスプレイモード\n";
    for (std::size_t number = 0; number < vga.modes.size(); ++number) {
        const D3DDISPLAYMODE& mode = vga.modes[number];
        // Only modes reported as exactly 60 Hz are listed. `number` also counts the skipped ones,
        // so the printed IDs can have gaps but remain valid mode numbers of the adapter.
        if (mode.RefreshRate != 60) {
            continue;
        }
        Append(text, "  ID:%2d, %4d*%4d %s, RefreshRate:%2d, Format:", static_cast<int>(number),
               static_cast<int>(mode.Width), static_cast<int>(mode.Height), AspectText(mode.Width, mode.Height),
               static_cast<int>(mode.RefreshRate));
        Append(text, "%s\n", FormatName(mode.Format));
    }
}

} // namespace

u32 OsType(const OsFacts& os)
{
    if (!os.versionRead) {
        return 0;
    }
    const OSVERSIONINFOA& version = os.version;
    switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        // In this family the minor number alone tells the releases apart; the major number is not
        // looked at.
        switch (version.dwMinorVersion) {
        case 0:
            return 2;
        case 10:
            return 3;
        case 90:
            return 4;
        default:
            return 5;
        }
    case VER_PLATFORM_WIN32_NT:
        switch (version.dwMajorVersion) {
        case 3:
            return 6;
        case 4:
            return 7;
        case 5:
            return version.dwMinorVersion == 0   ? 8
                   : version.dwMinorVersion == 1 ? 9
                   : version.dwMinorVersion == 2 ? 10
                                                 : 0;
        case 6:
            return version.dwMinorVersion == 0 ? 11 : version.dwMinorVersion == 1 ? 12 : 0;
        default:
            return 1;
        }
    case VER_PLATFORM_LINUX:
        return kOsTypeLinux;
    default:
        return 0;
    }
}

// Bit 4 of function 1's edx is the counter's flag. hasCpuid is tested too, so the registers count
// only when they were really read.
bool HasTimeStampCounter(const CpuFacts& cpu)
{
    return cpu.hasCpuid && Bit(cpu.standard1.edx, 4);
}

// *coreCount is read as well as written: it is printed, and kept when the processor does not tell,
// so the caller must have set it. Without CPUID the section still prints its summary lines, with
// that count, zero threads, a clock of 0.00 and no features.
Text CpuInfo(const CpuFacts& cpu, u32* coreCount)
{
    Text text;
    text += "\n【 CPU 】\n";
    u32 hyperThreads = 0;
    u32 l2Kilobytes = 0;
    u32 l3Kilobytes = 0;
    u32 features = 0;
    if (!cpu.hasCpuid) {
        text += "CPUID未対応\n";
    } else {
        // Only the basic four-bit fields are used: an eax of 0x000306C3 gives family 6, model 12
        // and stepping 3.
        const u32 family = (cpu.standard1.eax >> 8) & 0xF;
        const u32 model = (cpu.standard1.eax >> 4) & 0xF;
        const u32 stepping = cpu.standard1.eax & 0xF;
        const u32 maxStandard = cpu.standard0.eax;

        // CPUID spreads the vendor text over ebx, edx, ecx, in that order and not the alphabetical
        // one. The thirteenth byte stays zero as the terminator.
        char vendorId[13] = {};
        std::memcpy(vendorId, &cpu.standard0.ebx, 4);
        std::memcpy(vendorId + 4, &cpu.standard0.edx, 4);
        std::memcpy(vendorId + 8, &cpu.standard0.ecx, 4);
        // A vendor the table does not know is shown by its own name.
        const char* vendorName = vendorId[0] ? vendorId : "Unknown";
        for (const CpuVendor& vendor : CpuVendorTable) {
            if (std::memcmp(vendor.id, vendorId, 12) == 0) {
                vendorName = vendor.name;
                break;
            }
        }
        const VendorClass vendor = std::memcmp(vendorId, "GenuineIntel", 12) == 0   ? VendorClass::Intel
                                   : std::memcmp(vendorId, "AuthenticAMD", 12) == 0 ? VendorClass::Amd
                                                                                    : VendorClass::Other;
        Append(text, "  ベンダー         : %s\n", vendorName);

        const u32 maxExtended = cpu.extended0.eax;
        // Three blocks of 16 bytes plus a terminator. When the processor has no brand functions it
        // stays empty and a name is chosen from vendor and family below.
        char brand[49] = {};
        if (maxExtended >= 0x80000004u) {
            for (int i = 0; i < 3; ++i) {
                CopyRegisters(cpu.brand[i], brand + i * 16);
            }
        }
        const char* name = brand;
        // Brand texts can be padded on the left. The terminator ends the loop, so a blank text
        // counts as empty in the next test.
        while (*name == ' ') {
            ++name;
        }
        if (!*name) {
            if (vendor == VendorClass::Intel) {
                name = family == 6    ? "Core系(Core/Core2/Xeon/Core i7)"
                       : family == 7  ? "Itanium (Merced)"
                       : family == 15 ? "Pentium 4系"
                                      : "UnKnown Intel CPU";
            } else {
                name = vendor == VendorClass::Amd ? "UnKnown AMD CPU" : "UnKnown";
            }
        }
        Append(text, "  CPU名称          : %s\n", name);

        // Left at zero when there is no function 0x80000001, so the features taken from them read
        // as absent.
        u32 extendedEcx = 0;
        u32 extendedEdx = 0;
        if (maxExtended > 0x80000000u) {
            extendedEcx = cpu.extended1.ecx;
            extendedEdx = cpu.extended1.edx;
        }
        if (maxExtended >= 0x80000006u) {
            // The upper half of ecx is the L2 size in KB: 0x01006040 gives 256. edx counts L3 in
            // units of 512 KB from bit 18 up: 0x00400000 gives 16 units, 8192 KB.
            l2Kilobytes = cpu.extended6.ecx >> 16;
            l3Kilobytes = (cpu.extended6.edx >> 18) * 512u;
        }
        const u32 edx = cpu.standard1.edx;
        const u32 ecx = cpu.standard1.ecx;
        // The first number is the bit in `features`, and so the index into CpuFeatureNames; the
        // second value says whether CPUID reports the feature. SSE4 is set by either SSE41 or
        // SSE42. Extended edx bit 29 becomes Intel64 on Intel and AA64 elsewhere, never both.
        const struct {
            u32 bit;
            bool set;
        } sources[] = {
            {0, Bit(edx, 23)},
            {1, Bit(extendedEdx, 22)},
            {2, Bit(edx, 25)},
            {3, Bit(edx, 26)},
            {4, Bit(ecx, 0)},
            {5, Bit(ecx, 9)},
            {6, Bit(ecx, 19) || Bit(ecx, 20)},
            {7, Bit(ecx, 19)},
            {8, Bit(ecx, 20)},
            {9, Bit(extendedEcx, 6)},
            {10, Bit(extendedEcx, 11)},
            {11, Bit(ecx, 28)},
            {12, Bit(extendedEdx, 31)},
            {13, Bit(extendedEdx, 30)},
            {14, Bit(edx, 28)},
            {15, Bit(ecx, 5)},
            {16, Bit(extendedEcx, 2)},
            {17, Bit(extendedEdx, 29) && vendor != VendorClass::Intel},
            {18, Bit(edx, 30)},
            {26, Bit(extendedEdx, 29) && vendor == VendorClass::Intel},
            {27, Bit(extendedEdx, 20)},
            {28, Bit(edx, 5)},
        };
        for (const auto& source : sources) {
            if (source.set) {
                features |= 1u << source.bit;
            }
        }

        // Bits 16 to 23 of ebx hold the number of logical processors, which is used only on Intel
        // and when the HT feature is set.
        const u32 logical = (cpu.standard1.ebx >> 16) & 0xFF;
        const bool hyperThreading = Bit(features, 14);
        bool leaf4Step = false;
        // Intel family 15 treats the logical count as threads; other Intel processors with HT take
        // it as a provisional core count, which function 4 then replaces when available. AMD
        // stores cores minus one in the low byte of ecx. In the remaining cases the caller's count
        // stands.
        if (vendor == VendorClass::Intel && hyperThreading && family == 15) {
            hyperThreads = logical;
            leaf4Step = true;
        } else if (vendor == VendorClass::Intel && hyperThreading) {
            *coreCount = logical;
            leaf4Step = true;
        } else if (vendor == VendorClass::Amd) {
            if (maxExtended >= 0x80000008u) {
                *coreCount = (cpu.extended8.ecx & 0xFF) + 1;
            }
        } else if (vendor == VendorClass::Intel) {
            leaf4Step = true;
        }
        // The top six bits of function 4's eax hold the core count minus one: 0x1C004121 gives 7,
        // so 8 cores.
        if (leaf4Step && maxStandard >= 4) {
            *coreCount = ((cpu.standard4.eax >> 26) & 0x3F) + 1;
        }
        // Turns threads per processor into threads per core: 4 logical on 2 cores gives 2. It has
        // to follow the function 4 step, which settles the divisor, and the test for 2 or more
        // also rules out division by zero.
        if (*coreCount >= 2 && vendor == VendorClass::Intel && family == 15) {
            hyperThreads /= *coreCount;
        }

        // The Family shown is cpu.level, as GetSystemInfo gave it, whereas Model and Stepping are
        // decoded from function 1.
        Append(text, "  アーキテクチャ   : %s [Family:%d Model:%d Stepping:%d]\n",
               ArchitectureName(cpu.architecture, cpu.wow64), static_cast<int>(cpu.level), static_cast<int>(model),
               static_cast<int>(stepping));
    }
    const f64 clock = HasTimeStampCounter(cpu) ? cpu.clockMHz : 0.0;
    Append(text, "  物理コア数       : %d\n", static_cast<int>(*coreCount));
    Append(text, "  ハイパースレッド : %d\n", static_cast<int>(hyperThreads));
    Append(text, "  クロック数       : %0.2f[MHz]\n", clock);
    Text featureList;
    for (u32 bit = 0; bit < 32; ++bit) {
        if (Bit(features, bit)) {
            featureList += CpuFeatureNames[bit];
            featureList += ' ';
        }
    }
    Append(text, "  対応機能         : %s\n", featureList.c_str());
    // A size of zero means the processor did not report that cache, so the line is left out.
    if (l2Kilobytes != 0) {
        Append(text, "  L2 cache         : %d KB\n", static_cast<int>(l2Kilobytes));
    }
    if (l3Kilobytes != 0) {
        Append(text, "  L3 cache         : %d KB\n", static_cast<int>(l3Kilobytes));
    }
    return text;
}

// *osType is always overwritten and serves as the index for the OS name; *coreCount follows the
// rule of CpuInfo. When the clock is measured in the background this runs twice on the same facts,
// so it must not accumulate anything.
Text SystemInfo(const SystemFacts& facts, u32* osType, u32* coreCount)
{
    Text text;
    text += "\n";
    text += kRule;
    text += "\tPCスペック\n";
    text += kRule;

    text += "【 OS 】\n";
    *osType = OsType(facts.os);
    // Reads the codes of System::getOsBits: 1 is a 32-bit system, 2 and 3 are both 64-bit, and
    // anything else prints as question marks.
    const char* bits = facts.os.bits == 1 ? "32" : (facts.os.bits == 2 || facts.os.bits == 3) ? "64" : "??";
    Text name = "  ";
    name += OsNameTable[*osType];
    Append(text, "%s [%sbit] %s  [%d.%d Build %d]\n", name.c_str(), bits, facts.os.version.szCSDVersion,
           static_cast<int>(facts.os.version.dwMajorVersion), static_cast<int>(facts.os.version.dwMinorVersion),
           static_cast<int>(facts.os.version.dwBuildNumber));
    // Language 0 prints as JAPANESE and every other value as ENGLISH.
    Append(text, "  LCID:%d(%s), 言語設定:%d(%s)\n", static_cast<int>(facts.os.lcid), facts.os.country,
           static_cast<int>(facts.os.language), facts.os.language == 0 ? "JAPANESE" : "ENGLISH");

    text += "\n【 DirectX 】\n";
    Append(text, "  %s\n", facts.directXVersion);

    text += CpuInfo(facts.cpu, coreCount);

    const MEMORYSTATUSEX& memory = facts.memory;
    text += "\n【 Memory 】\n";
    // Each memory line shows the available amount first, then the total.
    Append(text, "  物理メモリ : %5d /%5d[MB]\n", Megabytes(memory.ullAvailPhys), Megabytes(memory.ullTotalPhys));
    Append(text, "  ページング : %5d /%5d[MB]\n", Megabytes(memory.ullAvailPageFile),
           Megabytes(memory.ullTotalPageFile));
    Append(text, "  仮想メモリ : %5d /%5d[MB]\n", Megabytes(memory.ullAvailVirtual), Megabytes(memory.ullTotalVirtual));

    AppendVga(text, facts.vga);
    return text;
}

} // namespace Orb::SystemReport
