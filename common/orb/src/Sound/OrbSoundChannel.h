// One channel of the XAudio2 sound system: a decoded sound of the pool on
// one source voice, with volume, pan, front/rear and frequency fades,
// pause and resume, a keep-alive for looping sounds, 3D placement through
// the sound field and a reverb. The hub owns a fixed array of them and
// advances each once per frame. Also the hub's record of recently started
// sound ids.
#pragma once

#include "Core/OrbTypes.h"
#include "Sound/OrbSoundPool.h"
#include "Utility/OrbMtxRef.h"
#include "Utility/OrbTransValue.h"
#include "port/d3dxmath.h"
#include "port/xaudio2.h"

#include <atomic>
#include <cstddef>

namespace Orb {

class SoundChannel {
public:
    // Channel flags.
    enum FLAG : u32 {
        FLAG_FEEDING = 0x1, // a stream still decodes more data
        FLAG_PAUSING = 0x2,
        FLAG_PAUSED = 0x4, // paused with the voice stopped
        FLAG_3D = 0x8,
        FLAG_LOOP = 0x10,
        FLAG_KEEP_ALIVE = 0x20,
        FLAG_KEPT = 0x40, // kept alive since the last update
        FLAG_CENTER = 0x80,
    };
    enum STATE : u8 {
        STATE_FREE = 0,
        STATE_START = 1, // start pending
        STATE_PLAY = 2,
        STATE_PAUSE = 3,
    };
    // Flags of a play.
    enum PLAY_FLAG : int {
        PLAY_LOOP = 0x1,
        PLAY_KEEP_ALIVE = 0x2, // loops while kept alive every frame
        PLAY_CENTER = 0x4,     // on the centre speaker only
        PLAY_NO_HISTORY = 0x8, // the hub skips the recently-played check
    };
    // Levels of the output matrix: source channels x output channels.
    static constexpr int MATRIX_SIZE = 12;

    SoundChannel();
    virtual ~SoundChannel();
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    // The hub's channel arrays live in the system area.
    static void* operator new[](std::size_t size);
    static void operator delete[](void* p);

    // Back to free; the voice and the last sound stay for reuse.
    virtual void reset();
    virtual void destroyVoice();
    // Plays one-shot database entry id (see PLAY_FLAG); the sound must be
    // loaded in the pool.
    virtual bool play(int id, int flags);
    // fadeFrames > 0 fades out first, otherwise the channel is freed now.
    virtual void stop(int fadeFrames);
    virtual bool isStream() const { return false; }
    // 0 without a sound.
    virtual u32 getSampleRate() const;
    // Whole seconds; -1 when free or without a sound.
    virtual int getLength() const;
    // Whole seconds played since the voice last started; -1 when free,
    // without a voice or before the first sample.
    virtual int getPosition() const;
    virtual void start();

    // Once per frame, on the main thread.
    void update();

    // frames > 0 fades from the current value; 0 sets it and ends a fade;
    // < 0 changes only the current value. Nothing on a free channel.
    void setVolume(float volume, int frames);
    void setPan(float pan, int frames);
    void setFrontRear(float value, int frames);
    void setFrequencyRatio(float ratio, int frames);
    void pause(int fadeFrames);
    void resume(int fadeFrames);
    // Needed before every update once armed (PLAY_KEEP_ALIVE or a first
    // call); the second update without it stops the sound over fadeFrames.
    void keepAlive(int fadeFrames);
    // Puts the reverb of the hub's parameter set `index` on the voice, its
    // wet/dry mix scaled by level (needs SYSTEM_FLAG_SOUND_FX).
    void setFX(int index, float level);

    // offset is in the reference's frame (the world without a reference).
    void setPosition3D(const D3DXVECTOR3* offset, const MTXREF_T* reference, float curveScaler, float dopplerScaler);
    // Stays where it is now and stops following the reference.
    void fixPosition3D();
    D3DXVECTOR3* getWorldPosition(D3DXVECTOR3* out) const;

    // The level handed to the voice.
    float getEffectiveVolume() const;

    bool isActive() const { return getState() != STATE_FREE; }
    u8 getState() const { return std::atomic_ref<u8>(const_cast<u8&>(mState)).load(std::memory_order_acquire); }
    u32 getFlags() const { return std::atomic_ref<u32>(const_cast<u32&>(mFlags)).load(std::memory_order_acquire); }
    int getId() const { return mId; }
    int getCategory() const { return mCategory; }
    u32 getSerial() const { return mSerial; }
    float getElapsed() const { return mElapsed; }
    IXAudio2SourceVoice* getVoice() const { return mpVoice; }
    u32 getVoiceFlags() const { return mVoiceFlags; }
    int getSourceChannels() const { return mSourceChannels; }
    const SoundPool::DecodeData* getCurrentSound() const { return mpCurrentSound; }
    bool is3D() const { return (getFlags() & FLAG_3D) != 0; }
    bool isLoop() const { return (getFlags() & FLAG_LOOP) != 0; }
    float getVolume() const { return mVolume.getCurrent(); }
    float getPan() const { return mPan.getCurrent(); }
    float getFrontRear() const { return mFrontRear.getCurrent(); }
    float getFrequencyRatio() const { return mFrequency.getCurrent(); }
    float getEffectiveFrequencyRatio() const { return mFrequency.getCurrent() * mDopplerFactor; }
    // The volume moves toward silence.
    bool isFadingOut() const;
    // Holds that id and is not fading out.
    bool isPlaying(int id) const;
    float getDisplayVolume() const;
    float getDisplayPan() const;
    const float* getOutputMatrix() const { return mOutputMatrix; }
    const D3DXVECTOR3& getVelocity() const { return mVelocity; }
    float getCurveDistanceScaler() const { return mCurveDistanceScaler; }
    float getDopplerScaler() const { return mDopplerScaler; }
    float getDistance() const { return mDistance; }
    float getDopplerFactor() const { return mDopplerFactor; }
    float getBalance() const { return mBalance; }

protected:
    friend class SoundField;

    // Flags and state are also written by XAudio2's thread for streams.
    void setFlags(u32 bits) { std::atomic_ref<u32>(mFlags).fetch_or(bits, std::memory_order_acq_rel); }
    void clearFlags(u32 bits) { std::atomic_ref<u32>(mFlags).fetch_and(~bits, std::memory_order_acq_rel); }
    void setState(u8 state) { std::atomic_ref<u8>(mState).store(state, std::memory_order_release); }
    // Builds the output matrix from the current pan and front/rear and
    // hands it to the voice.
    void applyPan();
    // Starts a fade of `value` to `target` over frames.
    static void fade(TransFloat* value, float from, float target, int frames);

    u32 mFlags = 0;
    u8 mState = STATE_FREE;
    u8 mSourceChannels = 0;
    s8 mCategory = 0;
    s32 mId = -1;
    u32 mSerial = 0;
    f32 mElapsed = 0.0f;
    f32 mSavedVolume = 1.0f;
    s32 mKeepAliveFade = 0;
    TransFloat mVolume;
    TransFloat mPan;
    TransFloat mFrontRear;
    TransFloat mFrequency;
    MTXREF_T mReference{};
    D3DXVECTOR3 mOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 mWorldPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 mVelocity{0.0f, 0.0f, 0.0f};
    f32 mCurveDistanceScaler;
    f32 mDopplerScaler = 1.0f;
    f32 mDistance = 0.0f;
    f32 mDopplerFactor = 1.0f;
    f32 mBalance = 0.0f;
    f32 mOutputMatrix[MATRIX_SIZE]{};
    SoundPool::DecodeData* mpCurrentSound = nullptr;
    IXAudio2SourceVoice* mpVoice = nullptr;
    u32 mVoiceFlags = 0;

private:
    // The channel fields a reset and the constructor put back.
    void clearFields();
};

// Ids started in the last three hub updates.
class SoundHistory {
public:
    SoundHistory();
    virtual ~SoundHistory() = default;

    // False when id was recorded within the last three updates. A full
    // history (or an id beyond 16 bits) records nothing and says true.
    bool record(int id);
    // Ages every entry; an entry goes after its third update.
    void update();

private:
    static constexpr int SLOT_COUNT = 32;
    struct Slot {
        s16 id; // negative: free
        u8 age;
    };
    Slot mSlots[SLOT_COUNT];
};

} // namespace Orb
