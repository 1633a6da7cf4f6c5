/*
 * Holds the engine's settings in one object, published through mpInstance by the constructor and
 * withdrawn by the destructor. Several settings are stored as indexes into the tables here, and
 * the static getters turn an index into its value, replacing one out of range by the default. The
 * scale rates are derived from the display mode and the base size, so they must be recomputed when
 * either changes.
 */
#include "OrbSystem.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "port/file.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace Orb {

namespace {

// Defaults are table indexes, not values: filter 1 means linear and sound type 2 means 32
// channels. They serve both as starting settings and as the fallback for an index out of range.
constexpr u32 kDefaultDisplayMode = 1;
constexpr u32 kDefaultAspectType = 0;
constexpr u32 kDefaultAntialiasType = 0;
constexpr u32 kDefaultTextureFilter = 1;
constexpr u32 kDefaultSoundChannelType = 2;

} // namespace

// Modes 6 to 9 are the wide ones. The range checks stop at DISPLAY_MODE_COUNT, so the end mark is
// not handed out as a size.
const DisplayModeSize DisplayModeTable[DISPLAY_MODE_COUNT + 1] = {
    {320, 240},  {640, 480},  {800, 600},  {1024, 768}, {1280, 960},  {1600, 1200},
    {640, 360},  {848, 480},  {1280, 720}, {1920, 1080}, {0xFFFFFFFFu, 0xFFFFFFFFu},
};
const AspectRatio AspectTable[ASPECT_TYPE_COUNT] = {{-1, -1}, {4, 3}, {5, 4}, {15, 9}, {16, 9}, {16, 10}};
const u32 MultiSampleTable[MULTI_SAMPLE_COUNT] = {0, 2, 4, 6, 8, 16};
// D3DTEXF_POINT, D3DTEXF_LINEAR and D3DTEXF_ANISOTROPIC keep their Direct3D
// numbers; the device stand-in reads them.
const u32 TextureFilterTable[TEXTURE_FILTER_COUNT] = {1, 2, 3};
const u32 SoundChannelTable[SOUND_CHANNEL_TYPE_COUNT] = {16, 24, 32, 40, 48, 56, 64};

System* System::mpInstance = nullptr;

void* System::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void System::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

System::System()
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    mpInstance = this;
    mFlags = 0;
    mOsType = 0;
    mLcid = 0;
    mLanguage = 0;
    mFrameRate = 60;
    mDisplayMode = kDefaultDisplayMode;
    mBaseWidth = 960;
    mBaseHeight = 720;
    // 640/960 and 480/720, the rates of the default mode; setResolution computes them again below.
    mRateX = 0.6667f;
    mRateY = 0.6667f;
    mAspectType = kDefaultAspectType;
    mAntialiasType = kDefaultAntialiasType;
    mTextureFilter = kDefaultTextureFilter;
    mSoundChannelType = kDefaultSoundChannelType;
    for (u32& volume : mVolume) {
        volume = 100;
    }
    const u32 masks[5] = {0x1, 0x2, 0x40, 0x80, 0x100};
    for (u32 i = 0; i < 5; ++i) {
        mPadButtonMask[i] = masks[i];
    }
    mCoreCount = 1;
    mClockMeasurement = nullptr;
    // Must follow the base size, which updateRate divides by.
    setResolution(kDefaultDisplayMode);
    mLcid = GetUserDefaultLCID();
    // 0 for a Japanese user locale, 1 for any other.
    mLanguage = mLcid == LCID_JAPANESE ? 0 : 1;
}

System::~System()
{
    ORB_ASSERT(mpInstance && "Already instance destructed.");
    // Waits for a clock measurement still running, so its report is finished while the instance is
    // still published.
    finishSystemInfo(true);
    mpInstance = nullptr;
}

void System::setResolution(u32 mode)
{
    if (mode >= DISPLAY_MODE_COUNT) {
        Logger::Warning("System::setResolution: 解像度モードが範囲外です。[%u]", mode);
        mode = kDefaultDisplayMode;
    }
    mDisplayMode = mode;
    // Comes after mDisplayMode is stored, because the rates are computed from that field and
    // logged below.
    updateRate();
    const DisplayModeSize& size = DisplayModeTable[mode];
    Logger::Log("setResolution: %d, %d*%d, Rate(X:%0.3f, Y:%0.3f)", static_cast<int>(mode),
                static_cast<int>(size.width), static_cast<int>(size.height), static_cast<double>(mRateX),
                static_cast<double>(mRateY));
}

u32 System::setAntialiasType(u32 sampleCount)
{
    for (u32 i = 0; i < MULTI_SAMPLE_COUNT; ++i) {
        // A count of 4 stores and returns index 2; a count of 3 returns 0 and leaves the stored
        // index alone.
        if (MultiSampleTable[i] == sampleCount) {
            mAntialiasType = i;
            return i;
        }
    }
    return 0;
}

void System::setBaseSize(u32 width, u32 height)
{
    // The rates keep their old values until updateRate or setResolution runs. Both sizes must be
    // non-zero, as they become divisors.
    mBaseWidth = width;
    mBaseHeight = height;
}

void System::updateRate()
{
    // Looked up through the checked getter because mDisplayMode is a public field. With a 960x720
    // base, mode 8 (1280x720) gives 1.3333 and 1.0.
    const DisplayModeSize& size = getDisplayMode(mDisplayMode);
    mRateX = static_cast<f32>(size.width) / static_cast<f32>(mBaseWidth);
    mRateY = static_cast<f32>(size.height) / static_cast<f32>(mBaseHeight);
}

bool System::isWideMode() const
{
    const DisplayModeSize& size = getDisplayMode(mDisplayMode);
    // Compares exact sizes rather than a ratio: 848x480 is not quite 16:9 and would fail an exact
    // ratio test.
    return (size.width == 640 && size.height == 360) || (size.width == 848 && size.height == 480) ||
           (size.width == 1280 && size.height == 720) || (size.width == 1920 && size.height == 1080);
}

s32 System::getAspectWidth() const
{
    return getAspect(mAspectType).width;
}

s32 System::getAspectHeight() const
{
    return getAspect(mAspectType).height;
}

u32 System::getTextureFilter() const
{
    // Gives the Direct3D filter number, not the stored index: index 1 returns 2.
    return getTextureFilterValue(mTextureFilter);
}

const DisplayModeSize& System::getDisplayMode(u32 index)
{
    return DisplayModeTable[index < DISPLAY_MODE_COUNT ? index : kDefaultDisplayMode];
}

const AspectRatio& System::getAspect(u32 index)
{
    // An index out of range gives (-1, -1), which accepts any aspect.
    return AspectTable[index < ASPECT_TYPE_COUNT ? index : kDefaultAspectType];
}

u32 System::getMultiSample(u32 index)
{
    return MultiSampleTable[index < MULTI_SAMPLE_COUNT ? index : kDefaultAntialiasType];
}

u32 System::getTextureFilterValue(u32 index)
{
    return TextureFilterTable[index < TEXTURE_FILTER_COUNT ? index : kDefaultTextureFilter];
}

u32 System::getSoundChannelCount(u32 index)
{
    return SoundChannelTable[index < SOUND_CHANNEL_TYPE_COUNT ? index : kDefaultSoundChannelType];
}

u8 System::GetPackScrambleKey()
{
    const char* text = std::getenv("LUMIVEX_PACK_SCRAMBLE_KEY");
    // An empty variable counts as unset and gives no warning.
    if (!text || !*text) {
        return kDefaultPackScrambleKey;
    }
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it, so an older error would otherwise be
    // taken for its own.
    errno = 0;
    // Base 0 lets the prefix choose: "31" and "0x1F" both give 31, while a leading 0 means octal,
    // so "010" gives 8.
    const unsigned long value = std::strtoul(text, &end, 0);
    // The end check rejects text with no number and trailing characters such as "12x". The sign is
    // tested separately because strtoul accepts a minus and wraps the value round.
    if (errno != 0 || *end != '\0' || value > 0xFF || *text == '-') {
        Logger::Warning("System::GetPackScrambleKey: LUMIVEX_PACK_SCRAMBLE_KEY が不正です[%s]", text);
        return kDefaultPackScrambleKey;
    }
    return static_cast<u8>(value);
}

} // namespace Orb
