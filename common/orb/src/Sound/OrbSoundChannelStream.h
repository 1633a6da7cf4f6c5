// A channel of the XAudio2 sound system that streams an Ogg Vorbis file of
// the stream database: whenever XAudio2 asks for data, its voice callback
// hands over the next decoded buffer and decodes the one after, in a ring
// of three, looping between the points of the ".sli" file beside the Ogg
// file. The main thread plays, stops and updates it; XAudio2's thread runs
// the callback.
#pragma once

#include "Core/OrbTypes.h"
#include "Sound/OrbSoundChannel.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "Thread/OrbThread.h"
#include "port/xaudio2.h"

#include <atomic>
#include <string>

namespace Orb {

class SoundChannelStream : public SoundChannel {
public:
    // Two seconds of 16-bit stereo at 44,100 Hz.
    static constexpr u32 BUFFER_BYTES = 352800;
    static constexpr int BUFFER_COUNT = 3;
    // Stream flags.
    enum STREAM_FLAG : u32 {
        STREAM_FLAG_OPEN = 0x1, // the decoder holds an open file
    };

    class VoiceCB : public IXAudio2VoiceCallback {
    public:
        VoiceCB() = default;
        virtual ~VoiceCB() = default;
        VoiceCB(const VoiceCB&) = delete;
        VoiceCB& operator=(const VoiceCB&) = delete;

        // Hands the voice the current buffer (decoding it first when it is
        // empty) and decodes the next one ahead.
        void OnVoiceProcessingPassStart(UINT32 bytesRequired) override;
        void OnVoiceProcessingPassEnd() override {}
        void OnStreamEnd() override {}
        void OnBufferStart(void*) override {}
        void OnBufferEnd(void*) override {}
        void OnLoopEnd(void*) override {}
        void OnVoiceError(void*, HRESULT) override {}

        // Owner null, first buffer, nothing decoded.
        void reset();
        // Decodes at most one buffer into the current one, when it is empty.
        void fill(u32 bytes);
        // Queues the current buffer on the owner's voice and moves on.
        void submit();
        void setOwner(SoundChannelStream* owner);
        u8 getBufferIndex() const { return mIndex.load(std::memory_order_relaxed); }
        // Held while the decoder is used.
        Thread::LockObject* getLock() { return &mLock; }

    private:
        SoundChannelStream* mpOwner = nullptr;
        Thread::MutexLock mLock;
        std::atomic<u8> mIndex{0}; // read by the displays on the main thread
        u8 mBuffers[BUFFER_COUNT][BUFFER_BYTES];
        s32 mFilled = 0;
    };

    SoundChannelStream();
    ~SoundChannelStream() override;

    void reset() override;
    void destroyVoice() override;
    // Plays stream database entry id; only PLAY_CENTER of the flags applies,
    // looping comes from the loop file.
    bool play(int id, int flags) override;
    // 0 frees the channel now; otherwise it fades out over fadeFrames, or
    // goes silent at once for a negative count, and the update frees it.
    void stop(int fadeFrames) override;
    bool isStream() const override { return true; }
    u32 getSampleRate() const override { return mFormat.nSamplesPerSec; }
    int getLength() const override;
    int getPosition() const override;
    // The voice runs from play on; the callback marks the channel playing.
    void start() override {}

    // Opens the file and makes the voice ready (stopped).
    bool open(const std::string& path);
    // Reads the ".sli" file beside the open Ogg file, if there is one, and
    // marks the channel feeding.
    void loadLoopFile();

    int getLoopCount() const { return std::atomic_ref<s32>(const_cast<s32&>(mLoopCount)).load(); }
    int getLoopStart() const { return mLoopStart; }
    int getLoopEnd() const { return mLoopEnd; }
    u8 getBufferIndex() const { return mCallback.getBufferIndex(); }

private:
    u32 mStreamFlags = 0;
    VoiceCB mCallback;
    WAVEFORMATEX mFormat{};
    OGG_DECODER_T mDecoder{};
    std::string mPath;
    s32 mLoopCount = 0;
    s32 mLoopStart = 0;
    s32 mLoopEnd = 0;
};

} // namespace Orb
