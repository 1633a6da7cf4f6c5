// The hub of the engine's second sound system, over XAudio2 and X3DAudio:
// the engine and its mastering voice, fixed arrays of one-shot and stream
// channels, the recently-played history, the sound pool, the 3D sound
// field and the reverb parameter sets. It plays sounds by database id,
// stops, pauses and resumes them by category and advances everything once
// per frame. Main thread only; XAudio2's own thread feeds the streams.
#pragma once

#include "Core/OrbTypes.h"
#include "Sound/OrbSoundChannel.h"
#include "Sound/OrbSoundFX.h"
#include "Sound/OrbSoundPool.h"
#include "port/xaudio2.h"

#include <cstddef>

namespace Orb {

class SoundChannelStream;

class Sound {
public:
    // Sound categories: a database entry's type, a channel's category.
    enum CATEGORY : int {
        CATEGORY_INVALID = 0,
        CATEGORY_BGM = 1,
        CATEGORY_SE = 2,
        CATEGORY_VOICE = 3,
        CATEGORY_AMBIENT = 4,
        CATEGORY_MASTER = 5, // scales categories 1 to 4; never a sound's type
        CATEGORY_COUNT = 6,
    };
    // Keep-mask bits of stopAll, pauseAll and resumeAll.
    enum KEEP : u32 {
        KEEP_BGM = 0x1,
        KEEP_SE = 0x2,
        KEEP_VOICE = 0x4,
        KEEP_AMBIENT = 0x8,
    };

    // maxLevel is the highest user level and must be at least 1. A step
    // that fails leaves the hub uninitialised, and every call then does
    // nothing.
    Sound(int channelCount, int streamCount, int decodeCapacity, int maxLevel);
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    static Sound* getInstance() { return mpInstance; }
    // A type outside the six categories counts as CATEGORY_INVALID.
    static int toCategory(int type) { return type >= 0 && type < CATEGORY_COUNT ? type : CATEGORY_INVALID; }

    // Once per frame, on the main thread.
    virtual void update();

    bool isInitialized() const { return mInitialized; }
    u32 getOutputChannels() const { return mOutputChannels; }
    // The speaker mask (SPEAKER_* bits) of the output device.
    u32 getChannelMask() const { return mSpeakerMask; }
    IXAudio2* getXAudio2() const { return mpXAudio2; }
    IXAudio2MasteringVoice* getMasteringVoice() const { return mpMasteringVoice; }
    bool hasCenterSpeaker() const { return (mSpeakerMask & SPEAKER_FRONT_CENTER) != 0; }
    bool hasRearSpeakers() const
    {
        return (mSpeakerMask & (SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT)) == (SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT);
    }
    bool hasLFE() const { return (mSpeakerMask & SPEAKER_LOW_FREQUENCY) != 0; }
    u32 nextSerial() { return ++mSerial; }

    // Null outside 0..count-1.
    SoundChannel* getChannel(int index);
    SoundChannelStream* getStream(int index);
    int getChannelCount() const { return mChannelCount; }
    int getStreamCount() const { return mStreamCount; }
    SoundFXParam* getFXParam(int index);
    int getFXParamCount() const { return mFXParamCount; }
    // Replaces the reverb parameter sets with `count` sets of the reverb's
    // defaults.
    void setFXParamCount(int count);
    SoundPool* getPool() { return &mPool; }
    SoundField* getField() { return &mField; }

    float getCategoryVolume(int category) const;
    // The user level of a category over the highest level.
    float getUserVolume(int category) const;
    int getUserVolumeMax() const { return mLevelCount - 1; }
    void setUserVolumeMax(int max) { mLevelCount = max + 1; }
    void setCategoryVolume(int category, float factor);
    // level is kept between 0 and the highest level.
    void setUserVolume(int category, int level);

    // Plays one-shot entry id on a free channel, or on the one that has
    // played longest without looping. Null when nothing started, also for
    // an id started in the last three updates unless flags has
    // PLAY_NO_HISTORY.
    SoundChannel* play(int id, int flags);
    // The stream channel of the entry's category; null when that channel
    // plays the same id (not fading out) and noRestart is set. The id must
    // be below the stream database's size (the container's range error).
    SoundChannelStream* getChannelStream(int id, bool noRestart);
    SoundChannelStream* playStream(int id, bool noRestart, int flags);
    SoundChannel* findFreeChannel();

    // Every active channel, one-shots first, whose category is not kept.
    void stopAll(int fadeFrames, u32 keepMask);
    void pauseAll(int fadeFrames, u32 keepMask);
    void resumeAll(int fadeFrames, u32 keepMask);
    // setVolume on every channel of that category.
    void setCategoryChannelVolume(int category, float volume, int frames);

    // While on, update samples XAudio2's performance data every frame.
    void setProfile(bool enable) { mProfile = enable; }
    bool isProfile() const { return mProfile; }
    const XAUDIO2_PERFORMANCE_DATA& getPerformanceData() const { return mPerformance; }
    // Means of the last 16 frames' audio and total cycles.
    void getCycleAverages(u32* audio, u32* total) const;

    // Debug text at (x, y), on a translucent backdrop when the renderer
    // exists; they change nothing. The one-shot channels in columns of 16
    // (with the renderer: bars of volume, pan, front/rear and frequency, and
    // a cross at a 3D channel's place), the stream channels, and the
    // profile of the last 16 frames.
    void drawChannelInfo(float x, float y);
    void drawStreamInfo(float x, float y);
    void drawProfile(float x, float y);
    // The display name of a category ("INVALID", "BGM", "SE", "VOICE",
    // "AMBIENT", "MASTER"); "INVALID" outside them.
    static const char* getCategoryName(int category);

    static Sound* mpInstance;

private:
    static constexpr int HISTORY_FRAMES = 16;

    bool isKept(int category, u32 keepMask) const;
    template <class Operation>
    void forEachActive(u32 keepMask, Operation operation);

    bool mInitialized = false;
    u32 mOutputChannels = 0;
    u32 mSpeakerMask = 0;
    u32 mSerial = 0;
    f32 mCategoryVolume[CATEGORY_COUNT]{};
    s32 mUserLevel[CATEGORY_COUNT]{};
    s32 mLevelCount = 0;
    IXAudio2* mpXAudio2 = nullptr;
    IXAudio2MasteringVoice* mpMasteringVoice = nullptr;
    SoundChannel* mpChannels = nullptr;
    int mChannelCount = 0;
    SoundChannelStream* mpStreams = nullptr;
    int mStreamCount = 0;
    s32 mStreamSlot[CATEGORY_COUNT]{};
    SoundHistory mHistory;
    SoundPool mPool;
    SoundField mField;
    SoundFXParam* mpFXParams = nullptr;
    int mFXParamCount = 0;
    XAUDIO2_PERFORMANCE_DATA mPerformance{};
    bool mProfile = false;
    u32 mAudioCycles[HISTORY_FRAMES]{};
    u32 mTotalCycles[HISTORY_FRAMES]{};
    bool mComInitialized = false;
};

} // namespace Orb
