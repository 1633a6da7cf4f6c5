// The DirectSound objects behind the interfaces of port/dsound.h.
#pragma once

#include "port/dsound.h"

#include <FAPO.h>
#include <FAudio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>


namespace dsound {

class Buffer;

// One FAudio engine with its mastering voice.
class Device final : public IDirectSound8 {
public:
    // DSERR_NODRIVER when FAudio finds no output device.
    static HRESULT Create(Device** device);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;

    FAudio* Audio() const { return mAudio; }
    std::uint32_t OutputChannels() const { return mOutputChannels; }

    // Takes a released buffer whose voice is stopped and empty. The voice is
    // destroyed and the buffer deleted only after the mixer has finished two
    // passes since, so no callback of it can still be running whatever the
    // mixer does inside DestroyVoice.
    void Retire(Buffer* buffer);

private:
    Device() = default;
    ~Device();
    void Reap(bool everything);

    struct EngineCallback {
        FAudioEngineCallback base;
        Device* owner;
    };
    struct Retired {
        Buffer* buffer;
        std::uint64_t pass;
    };

    std::atomic<ULONG> mRefs{1};
    FAudio* mAudio = nullptr;
    FAudioMasteringVoice* mMaster = nullptr;
    std::uint32_t mOutputChannels = 2;
    EngineCallback mEngineCallback{};
    std::atomic<std::uint64_t> mPasses{0};
    std::mutex mRetireLock;
    std::vector<Retired> mRetired;
};

// A secondary buffer: the sound's bytes and the source voice that plays them.
class Buffer final : public IDirectSoundBuffer8 {
public:
    static HRESULT Create(Device* device, const DSBUFFERDESC& desc, Buffer** buffer);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override;
    HRESULT SetFX(DWORD effectCount, LPDSEFFECTDESC effects, DWORD* resultCodes) override;
    HRESULT GetObjectInPath(REFGUID objectClass, DWORD index, REFGUID interfaceId, void** object) override;

    // For the notify interface and the reverb object.
    HRESULT SetNotifications(DWORD count, LPCDSBPOSITIONNOTIFY positions);
    HRESULT SetReverbPreset(DWORD preset);

    // Called by the device once no callback can reach this buffer any more.
    void DestroyVoice();
    ~Buffer();

private:
    Buffer() = default;

    struct VoiceCallback {
        FAudioVoiceCallback base;
        Buffer* owner;
    };

    // The mixer thread never waits for mLock: FAudio may hold its own voice
    // locks while it calls back, and the other threads call FAudio with mLock
    // held. A callback posts what happened and handles the posts only when
    // the lock is free; otherwise the holder handles them before it lets go.
    struct Posted {
        void* context;
        std::uint64_t samples; // played by the voice when a segment started
        bool end;
    };
    static constexpr std::size_t kPosts = 256;

    static void FAUDIOCALL OnBufferStart(FAudioVoiceCallback* callback, void* context);
    static void FAUDIOCALL OnBufferEnd(FAudioVoiceCallback* callback, void* context);
    static void FAUDIOCALL OnPassStart(FAudioVoiceCallback* callback, std::uint32_t bytes);
    void Post(void* context, bool end);
    void TryHandlePosts();

    // Locks mLock and brings the play state up to date.
    class Held {
    public:
        explicit Held(Buffer* buffer) : mBuffer(buffer)
        {
            mBuffer->mLock.lock();
            mBuffer->HandlePosts();
        }
        // Posts that came while the lock was held are handled at once.
        ~Held()
        {
            mBuffer->mLock.unlock();
            if (mBuffer->mPostHead.load(std::memory_order_acquire) != mBuffer->mPostTail.load(std::memory_order_acquire)) {
                mBuffer->TryHandlePosts();
            }
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        Buffer* mBuffer;
    };

    // All below with mLock held.
    void HandlePosts();
    DWORD SegmentEnd(DWORD start) const;
    void StartQueue(DWORD position);
    void SubmitMore();
    DWORD PlayCursor();
    void ApplyOutputMatrix();
    void SignalAt(DWORD offset);
    void StopVoice();

    std::atomic<ULONG> mRefs{1};
    Device* mDevice = nullptr;
    DWORD mFlags = 0;
    WAVEFORMATEX mFormat{};
    std::vector<BYTE> mData;
    DWORD mPlayable = 0; // whole sample frames, in bytes
    FAudioSourceVoice* mVoice = nullptr;
    VoiceCallback mCallback{};

    std::mutex mLock;
    LONG mVolume = 0;
    LONG mPan = 0;
    int mLocks = 0;
    std::vector<DSBPOSITIONNOTIFY> mNotifications;
    std::vector<DWORD> mBounds; // segment starts, ascending, first 0
    FAPO* mReverb = nullptr;

    bool mPlaying = false;
    bool mLooping = false;
    bool mDead = false;
    std::uint32_t mGeneration = 0; // a play's id: callbacks of older plays are ignored
    int mQueued = 0;               // segments handed to the voice and not ended
    std::uint64_t mQueuedFrames = 0;
    DWORD mSubmitPos = 0;          // where the next segment starts
    DWORD mCursor = 0;             // play cursor while stopped; while playing, where
    std::uint64_t mCursorSamples = 0; // ... it was when the voice had played this many
    DWORD mCursorLimit = 0;        // end of the segment the cursor is in

    Posted mPosts[kPosts];
    std::atomic<std::size_t> mPostHead{0}; // written by the mixer thread only
    std::atomic<std::size_t> mPostTail{0}; // written with mLock held
    std::atomic<bool> mPostsLost{false};
};

} // namespace dsound
