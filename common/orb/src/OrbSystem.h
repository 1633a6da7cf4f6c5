// The engine's system object: the settings block that the device, the
// frame clock, the pad, the sound layers and the renderer read.
#pragma once

#include "Core/OrbTypes.h"

#include <cstddef>

namespace Orb {

enum SYSTEM_FLAG : u32 {
    SYSTEM_FLAG_ASK_FULLSCREEN = 0x2,
    SYSTEM_FLAG_FULLSCREEN = 0x4,
    SYSTEM_FLAG_VSYNC = 0x8,
    SYSTEM_FLAG_NO_FRAME_WAIT = 0x10,
    SYSTEM_FLAG_HAT_TO_STICK = 0x20,
    SYSTEM_FLAG_VIBRATION = 0x40,
    SYSTEM_FLAG_NO_COMPOSITION = 0x80,
    SYSTEM_FLAG_GLOW = 0x100,
    SYSTEM_FLAG_SOUND_FX = 0x200,
    SYSTEM_FLAG_STEREO_ONLY = 0x800,
    SYSTEM_FLAG_REDIRECT_LFE = 0x1000,
};

struct DisplayModeSize {
    u32 width;
    u32 height;
};
struct AspectRatio {
    s32 width;
    s32 height;
};

constexpr u32 DISPLAY_MODE_COUNT = 10;
constexpr u32 ASPECT_TYPE_COUNT = 6;
constexpr u32 MULTI_SAMPLE_COUNT = 6;
constexpr u32 TEXTURE_FILTER_COUNT = 3;
constexpr u32 SOUND_CHANNEL_TYPE_COUNT = 7;

// The display modes, followed by an end mark (-1, -1).
extern const DisplayModeSize DisplayModeTable[DISPLAY_MODE_COUNT + 1];
// Entry 0 (-1, -1) accepts any aspect.
extern const AspectRatio AspectTable[ASPECT_TYPE_COUNT];
// Sample counts; 0 is no multisampling.
extern const u32 MultiSampleTable[MULTI_SAMPLE_COUNT];
// D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC.
extern const u32 TextureFilterTable[TEXTURE_FILTER_COUNT];
// One-shot sound channel counts.
extern const u32 SoundChannelTable[SOUND_CHANNEL_TYPE_COUNT];

class System {
public:
    System();
    virtual ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // The object lives in the system memory area.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    static System* getInstance() { return mpInstance; }

    // Mode 0 to 9; any other mode is refused with a warning and mode 1 is
    // used, since the mode comes from the configuration file.
    void setResolution(u32 mode);
    // Index of the sample count in MultiSampleTable, stored; 0 and no
    // change when the count is not in the table.
    u32 setAntialiasType(u32 sampleCount);
    void setBaseSize(u32 width, u32 height);
    void updateRate();
    bool isWideMode() const;
    u32 checkFlag(u32 mask) const { return mFlags & mask; }
    s32 getAspectWidth() const;
    s32 getAspectHeight() const;
    u32 getTextureFilter() const;

    // Start-up reports to the log. printSystemInfo sets mOsType and, through
    // the CPU report, mCoreCount; the CPU report measures the processor's
    // clock for one second. printSoundDeviceInfo deletes the DirectX
    // diagnostics reader. Both return true.
    bool printSystemInfo();
    void printCpuInfo();
    bool printSoundDeviceInfo();
    // The clock measurement's second can pass beside the rest of the
    // start-up: once it is begun, printSystemInfo sets its settings at once
    // but leaves the report's text to finishSystemInfo, which prints it when
    // the second is over (at once, or waiting for it with `wait`). True when
    // no report is left waiting.
    void beginClockMeasurement();
    bool finishSystemInfo(bool wait);
    // 1 on a 32-bit system, 3 on a 64-bit one (2 when a 32-bit process runs
    // on a 64-bit system whose architecture is not known).
    int getOsBits() const;
    // 1 when the machine's own architecture is 64-bit.
    int isNative64Bit() const;
    // 1 when this is a 32-bit process on a 64-bit system.
    int isWow64Process() const;

    // Table entries by index. Fields the game writes from its configuration
    // may hold any value, so an index outside a table gives that field's
    // default entry.
    static const DisplayModeSize& getDisplayMode(u32 index);
    static const AspectRatio& getAspect(u32 index);
    static u32 getMultiSample(u32 index);
    static u32 getTextureFilterValue(u32 index);
    static u32 getSoundChannelCount(u32 index);

    // The byte every scrambled pack member is combined with by exclusive
    // or, shared by the pack reader and the pack writer. The environment
    // variable LUMIVEX_PACK_SCRAMBLE_KEY (0 to 255, decimal or 0x hex)
    // overrides the built-in value; any other text is ignored with a warning.
    static u8 GetPackScrambleKey();
    static constexpr u8 kDefaultPackScrambleKey = 0xA7;

    static System* mpInstance;

    u32 mFlags;
    u32 mOsType;
    u32 mLcid;
    u32 mLanguage;
    u32 mFrameRate;
    u32 mDisplayMode;
    u32 mBaseWidth;
    u32 mBaseHeight;
    f32 mRateX;
    f32 mRateY;
    u32 mAspectType;
    u32 mAntialiasType;
    u32 mTextureFilter;
    u32 mSoundChannelType;
    u32 mVolume[5];
    u32 mPadButtonMask[5];
    u32 mCoreCount;

    struct ClockMeasurement;
    ClockMeasurement* mClockMeasurement;
};

} // namespace Orb
