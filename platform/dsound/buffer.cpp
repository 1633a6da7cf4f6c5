// Sound buffers: the bytes, the source voice playing them as a ring of
// segments, volume, pan, frequency and position notifications.
#include "dsound_internal.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "port/sync.h"
#include "../os/com_object.h"

namespace dsound {

namespace {

// Segments queued ahead: at least two, and enough frames for a few mixer
// passes when the segments are short.
constexpr int kMinQueued = 2;
// The cap bounds very short segments: with one-frame segments 64 are queued, although their frames
// stay far below kQueuedFrames.
constexpr int kMaxQueued = 64;
constexpr std::uint64_t kQueuedFrames = 4096;

// Amplitude of a level in hundredths of a decibel; the minimum is silence.
float Amplitude(LONG hundredthsDb)
{
    // Levels at or below the minimum give exact zero, because the power formula would still leave
    // a small amplitude. Above it, -2000 gives 10^-1 = 0.1 and -600 gives about 0.5.
    if (hundredthsDb <= DSBVOLUME_MIN) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// A segment's callback context: the play it belongs to and where it starts.
void* Context(std::uint32_t generation, DWORD start)
{
    // The generation takes the upper 32 bits and the byte offset the lower 32, so a pointer must
    // be 64 bits wide. GenerationOf and StartOf undo this packing.
    return reinterpret_cast<void*>((static_cast<std::uintptr_t>(generation) << 32) | start);
}
std::uint32_t GenerationOf(void* context) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(context) >> 32); }
DWORD StartOf(void* context) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(context)); }

// Only 8- or 16-bit mono or stereo PCM passes, and the block size must agree with the other
// fields: 16-bit stereo needs nBlockAlign 2 * 16 / 8 = 4. Later code divides by nBlockAlign and
// nSamplesPerSec, and relies on this check to keep both above zero.
bool ValidFormat(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
        (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
        format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
        format.nSamplesPerSec >= FAUDIO_MIN_SAMPLE_RATE && format.nSamplesPerSec <= FAUDIO_MAX_SAMPLE_RATE;
}

// Notify interface: sets the positions on its buffer.
class Notify final : public os::ComObject<IDirectSoundNotify, IID_IDirectSoundNotify> {
public:
    // The reference keeps the buffer alive as long as the notify object exists, even after the
    // caller has released the buffer itself.
    explicit Notify(Buffer* buffer) : mBuffer(buffer) { mBuffer->AddRef(); }
    HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override
    {
        return mBuffer->SetNotifications(count, positions);
    }

private:
    ~Notify() { mBuffer->Release(); }
    Buffer* mBuffer;
};

} // namespace

// Checks the description, allocates zeroed bytes and makes the source voice. The device reference
// is taken only after the voice exists, so the earlier failure paths just delete the object.
HRESULT Buffer::Create(Device* device, const DSBUFFERDESC& desc, Buffer** buffer)
{
    if (desc.dwSize != sizeof(DSBUFFERDESC) || !desc.lpwfxFormat) {
        return DSERR_INVALIDPARAM;
    }
    const WAVEFORMATEX& format = *desc.lpwfxFormat;
    if (!ValidFormat(format)) {
        return DSERR_BADFORMAT;
    }
    // At least one whole block is required, so mPlayable can't be zero; PlayCursor takes a
    // remainder by it.
    if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX ||
        desc.dwBufferBytes < format.nBlockAlign) {
        return DSERR_INVALIDPARAM;
    }

    auto* created = new (std::nothrow) Buffer();
    if (!created) {
        return DSERR_OUTOFMEMORY;
    }
    try {
        created->mData.assign(desc.dwBufferBytes, 0);
    } catch (const std::bad_alloc&) {
        delete created;
        return DSERR_OUTOFMEMORY;
    }
    created->mFlags = desc.dwFlags;
    created->mFormat = format;
    created->mFormat.cbSize = 0;
    // A trailing partial block is stored but not played: 1003 bytes with 4-byte blocks give
    // mPlayable 1000.
    created->mPlayable = desc.dwBufferBytes - desc.dwBufferBytes % format.nBlockAlign;
    // Offset 0 is a segment boundary from the start, so without notifications the whole playable
    // range is one segment.
    created->mBounds.push_back(0);

    FAudioWaveFormatEx voiceFormat{};
    voiceFormat.wFormatTag = FAUDIO_FORMAT_PCM;
    voiceFormat.nChannels = format.nChannels;
    voiceFormat.nSamplesPerSec = format.nSamplesPerSec;
    voiceFormat.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    voiceFormat.nBlockAlign = format.nBlockAlign;
    voiceFormat.wBitsPerSample = format.wBitsPerSample;
    const bool pitch = (desc.dwFlags & DSBCAPS_CTRLFREQUENCY) != 0;
    // The voice's highest ratio is fixed when it is made, so it must cover what SetFrequency
    // accepts later. A format rate above DSBFREQUENCY_MAX would give less than 1, which the
    // std::max in the call below raises to 1.
    const float maxRatio = pitch ? std::min(FAUDIO_MAX_FREQ_RATIO, float(DSBFREQUENCY_MAX) / format.nSamplesPerSec) : 1.0f;
    created->mCallback.owner = created;
    created->mCallback.base.OnBufferStart = &Buffer::OnBufferStart;
    created->mCallback.base.OnBufferEnd = &Buffer::OnBufferEnd;
    created->mCallback.base.OnVoiceProcessingPassStart = &Buffer::OnPassStart;
    // Without frequency control the voice is made with NOPITCH, which rules out later ratio
    // changes; SetFrequency rejects such buffers first.
    if (FAudio_CreateSourceVoice(device->Audio(), &created->mVoice, &voiceFormat, pitch ? 0 : FAUDIO_VOICE_NOPITCH,
                                 std::max(1.0f, maxRatio), &created->mCallback.base, nullptr, nullptr) != 0) {
        created->mVoice = nullptr;
        delete created;
        return DSERR_OUTOFMEMORY;
    }
    created->mDevice = device;
    device->AddRef();
    {
        Held held(created);
        // Must come after mDevice is set, since the matrix needs the device's channel count.
        created->ApplyOutputMatrix();
    }
    *buffer = created;
    return DS_OK;
}

Buffer::~Buffer()
{
    DestroyVoice();
}

// May run twice: Reap calls it and then deletes the buffer, whose destructor calls it again. The
// pointers are nulled so that the second call does nothing.
void Buffer::DestroyVoice()
{
    if (mVoice) {
        FAudioVoice_DestroyVoice(mVoice);
        mVoice = nullptr;
    }
    if (mReverb) {
        mReverb->Release(mReverb);
        mReverb = nullptr;
    }
}

HRESULT Buffer::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer || iid == IID_IDirectSoundBuffer8) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return S_OK;
    }
    // The notify interface is offered only to buffers created with position notification; others
    // get E_NOINTERFACE.
    if (iid == IID_IDirectSoundNotify && (mFlags & DSBCAPS_CTRLPOSITIONNOTIFY)) {
        auto* notify = new (std::nothrow) Notify(this);
        *object = notify ? static_cast<IDirectSoundNotify*>(notify) : nullptr;
        return notify ? S_OK : E_OUTOFMEMORY;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Buffer::AddRef()
{
    return mRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The last release stops the sound but doesn't delete the buffer, because a mixer callback may
// still be using it. The device deletes it once enough mixer passes have gone by.
ULONG Buffer::Release()
{
    const ULONG left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // Copied out first because Retire may already delete this buffer, after which mDevice
        // can't be read.
        Device* device = mDevice;
        {
            // The scope ends before Retire, so held is gone before the buffer can be.
            Held held(this);
            mDead = true;
            mPlaying = false;
            // Makes the end events raised by the flush in StopVoice stale, along with events still
            // waiting in the ring.
            ++mGeneration;
            StopVoice();
        }
        device->Retire(this);
        // Comes last because it may destroy the device, and Retire needs the device alive.
        device->Release();
    }
    return left;
}

// ---- playing -----------------------------------------------------------------------

DWORD Buffer::SegmentEnd(DWORD start) const
{
    // Finds the first boundary strictly after start, so the result is always greater for a start
    // inside the playable range. With bounds 0 and 1000 and mPlayable 4000, start 400 gives 1000
    // and start 1000 gives 4000.
    const auto next = std::upper_bound(mBounds.begin(), mBounds.end(), start);
    return next == mBounds.end() ? mPlayable : *next;
}

// Tops up the voice's queue from mSubmitPos. A looping buffer with one 1000-frame segment gets
// five copies, since four make only 4000 of the 4096 frames. Without looping it stops at the end
// of the data, and mQueued then falls to zero as the segments finish.
void Buffer::SubmitMore()
{
    while (mQueued < kMaxQueued && (mQueued < kMinQueued || mQueuedFrames < kQueuedFrames)) {
        if (mSubmitPos >= mPlayable) {
            if (!mLooping) {
                return;
            }
            mSubmitPos = 0;
        }
        const DWORD start = mSubmitPos;
        const DWORD end = SegmentEnd(start);
        FAudioBuffer segment{};
        // Each segment hands over the same whole memory block and picks its part by PlayBegin and
        // PlayLength in frames. The voice reads mData in place, so its storage must not move while
        // segments are queued.
        segment.AudioBytes = mPlayable;
        segment.pAudioData = mData.data();
        segment.PlayBegin = start / mFormat.nBlockAlign;
        segment.PlayLength = (end - start) / mFormat.nBlockAlign;
        segment.pContext = Context(mGeneration, start);
        if (FAudioSourceVoice_SubmitSourceBuffer(mVoice, &segment, nullptr) != 0) {
            return;
        }
        ++mQueued;
        mQueuedFrames += segment.PlayLength;
        mSubmitPos = end;
    }
}

// Stops and flushes, but leaves the generation alone: callers must raise it or clear mPlaying, or
// the end events from the flush would be counted against a new queue.
void Buffer::StopVoice()
{
    FAudioSourceVoice_Stop(mVoice, 0, FAUDIO_COMMIT_NOW);
    FAudioSourceVoice_FlushSourceBuffers(mVoice);
    mQueued = 0;
    mQueuedFrames = 0;
}

// A new play (or a jump) from `position`: older callbacks no longer count.
void Buffer::StartQueue(DWORD position)
{
    // Raised before SubmitMore, so that the new segments carry the new number and HandlePosts
    // drops events of the old ones.
    ++mGeneration;
    mQueued = 0;
    mQueuedFrames = 0;
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(mVoice, &state, 0);
    mCursor = position;
    // SamplesPlayed counts on across plays, so the current total is the baseline for PlayCursor
    // until the first start event arrives.
    mCursorSamples = state.SamplesPlayed;
    mCursorLimit = SegmentEnd(position);
    mSubmitPos = position;
    SubmitMore();
}

// Adds the samples played since the last baseline to mCursor. With cursor 0, baseline 10000, 10250
// samples played and 4-byte blocks, the result is 1000.
DWORD Buffer::PlayCursor()
{
    if (!mPlaying) {
        return mCursor;
    }
    FAudioVoiceState state{};
    FAudioSourceVoice_GetState(mVoice, &state, 0);
    const std::uint64_t played = state.SamplesPlayed > mCursorSamples ? state.SamplesPlayed - mCursorSamples : 0;
    const std::uint64_t cursor = mCursor + played * mFormat.nBlockAlign;
    // The next segment's start event may not be handled yet, so the estimate is held at the
    // current segment's end. An end equal to mPlayable wraps to 0.
    return static_cast<DWORD>(std::min<std::uint64_t>(cursor, mCursorLimit)) % mPlayable;
}

void Buffer::SignalAt(DWORD offset)
{
    // Several notifications may share one offset, and each of their events is set. The exact
    // comparison works because SetNotifications rounded the offsets down to block starts, as
    // segment starts are.
    for (const DSBPOSITIONNOTIFY& notification : mNotifications) {
        if (notification.dwOffset == offset) {
            SetEvent(notification.hEventNotify);
        }
    }
}

// Called from the voice callbacks on the mixer thread. It puts the event in a ring instead of
// waiting for the lock, then handles the ring at once if the lock is free.
void Buffer::Post(void* context, bool end)
{
    Posted posted{context, 0, end};
    // Only a start event needs the sample count; it becomes the baseline from which PlayCursor
    // measures within that segment.
    if (!end) {
        FAudioVoiceState state{};
        FAudioSourceVoice_GetState(mVoice, &state, 0);
        posted.samples = state.SamplesPlayed;
    }
    const std::size_t head = mPostHead.load(std::memory_order_relaxed);
    // Head and tail only grow, and the slot is taken modulo kPosts, so their difference is the
    // number of waiting events. When the ring is full the event is dropped and the flag makes
    // HandlePosts rebuild the queue.
    if (head - mPostTail.load(std::memory_order_acquire) >= kPosts) {
        mPostsLost.store(true, std::memory_order_release);
    } else {
        mPosts[head % kPosts] = posted;
        // The release store publishes the slot written just before it; HandlePosts pairs it with
        // an acquire load.
        mPostHead.store(head + 1, std::memory_order_release);
    }
    TryHandlePosts();
}

void Buffer::TryHandlePosts()
{
    // Never blocks the mixer. If the lock is taken, the events stay in the ring and OnPassStart
    // tries again at the next pass.
    if (mLock.try_lock()) {
        HandlePosts();
        mLock.unlock();
    }
}

void FAUDIOCALL Buffer::OnBufferStart(FAudioVoiceCallback* callback, void* context)
{
    // The cast needs base to be the first member of VoiceCallback, so that both share one address.
    reinterpret_cast<VoiceCallback*>(callback)->owner->Post(context, false);
}

void FAUDIOCALL Buffer::OnBufferEnd(FAudioVoiceCallback* callback, void* context)
{
    reinterpret_cast<VoiceCallback*>(callback)->owner->Post(context, true);
}

void FAUDIOCALL Buffer::OnPassStart(FAudioVoiceCallback* callback, std::uint32_t)
{
    reinterpret_cast<VoiceCallback*>(callback)->owner->TryHandlePosts();
}

// Must run with mLock held, as it changes the cursor and queue counts. Start events move the
// cursor and signal positions; end events refill the queue or finish the play.
void Buffer::HandlePosts()
{
    std::size_t tail = mPostTail.load(std::memory_order_relaxed);
    const std::size_t head = mPostHead.load(std::memory_order_acquire);
    for (; tail != head; ++tail) {
        const Posted& posted = mPosts[tail % kPosts];
        // Events of an earlier play or of a position before a jump carry an old generation;
        // counting them would spoil mQueued.
        if (mDead || !mPlaying || GenerationOf(posted.context) != mGeneration) {
            continue;
        }
        const DWORD start = StartOf(posted.context);
        if (!posted.end) {
            mCursor = start;
            mCursorSamples = posted.samples;
            mCursorLimit = SegmentEnd(start);
            // A play can begin inside a segment: with bounds 0 and 1000, a start at 400 submits
            // 400 to 1000 and passes no notification position at 400.
            if (std::binary_search(mBounds.begin(), mBounds.end(), start)) {
                SignalAt(start);
            }
            continue;
        }
        --mQueued;
        // Recomputes the length that was submitted. This matches only because SetNotifications
        // refuses to change mBounds during a play.
        mQueuedFrames -= (SegmentEnd(start) - start) / mFormat.nBlockAlign;
        SubmitMore();
        if (mQueued == 0) {
            // A play without looping has run out: the buffer stops by itself.
            mPlaying = false;
            ++mGeneration;
            mCursor = 0;
            FAudioSourceVoice_Stop(mVoice, 0, FAUDIO_COMMIT_NOW);
            SignalAt(DSBPN_OFFSETSTOP);
        }
    }
    // The slots are given back only after all of them have been read.
    mPostTail.store(tail, std::memory_order_release);
    // The exchange comes first in the condition, so the flag is cleared even when the buffer isn't
    // playing.
    if (mPostsLost.exchange(false, std::memory_order_acq_rel) && mPlaying && !mDead) {
        // Some segment events were dropped: queue again from where we are.
        const DWORD cursor = PlayCursor();
        StopVoice();
        StartQueue(cursor);
        FAudioSourceVoice_Start(mVoice, 0, FAUDIO_COMMIT_NOW);
    }
}

HRESULT Buffer::Play(DWORD, DWORD, DWORD flags)
{
    Held held(this);
    // Set before any submission, because SubmitMore reads it to decide whether to wrap at the end.
    mLooping = (flags & DSBPLAY_LOOPING) != 0;
    if (mPlaying) {
        // Only the looping flag changes; a play about to run out goes on.
        SubmitMore();
        return DS_OK;
    }
    mPlaying = true;
    // Starts at mCursor, so a play after Stop goes on where it stopped, and one after a natural
    // end begins at 0.
    StartQueue(mCursor);
    // Nothing queued means the voice refused the first segment; the buffer then goes back to the
    // stopped state.
    if (mQueued == 0 || FAudioSourceVoice_Start(mVoice, 0, FAUDIO_COMMIT_NOW) != 0) {
        StopVoice();
        mPlaying = false;
        return DSERR_INVALIDCALL;
    }
    return DS_OK;
}

HRESULT Buffer::Stop()
{
    Held held(this);
    if (!mPlaying) {
        return DS_OK;
    }
    // Read before the voice is stopped and mPlaying is cleared, since PlayCursor returns the
    // stored mCursor for a stopped buffer.
    const DWORD cursor = PlayCursor();
    ++mGeneration;
    StopVoice();
    mPlaying = false;
    mCursor = cursor;
    SignalAt(DSBPN_OFFSETSTOP);
    return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(DWORD position)
{
    Held held(this);
    if (position >= mData.size()) {
        return DSERR_INVALIDPARAM;
    }
    // Rounds down to a block start. In a 1003-byte buffer with 4-byte blocks, 1001 becomes 1000,
    // which is past the playable range and so turns into 0.
    position -= position % mFormat.nBlockAlign;
    if (position >= mPlayable) {
        position = 0;
    }
    if (!mPlaying) {
        mCursor = position;
        return DS_OK;
    }
    // Queue again from the new place, without a stop notification.
    StopVoice();
    StartQueue(position);
    FAudioSourceVoice_Start(mVoice, 0, FAUDIO_COMMIT_NOW);
    return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    Held held(this);
    const DWORD play = PlayCursor();
    if (playCursor) {
        *playCursor = play;
    }
    // While playing, the write cursor leads by a hundredth of a second: 44100 Hz with 4-byte
    // blocks gives 441 * 4 = 1764 bytes. When stopped, both cursors are equal.
    if (writeCursor) {
        // The mixer reads about 10 ms ahead of what is heard.
        DWORD lead = mFormat.nSamplesPerSec / 100 * mFormat.nBlockAlign;
        *writeCursor = mPlaying ? static_cast<DWORD>((std::uint64_t(play) + lead) % mPlayable) : play;
    }
    return DS_OK;
}

HRESULT Buffer::GetStatus(DWORD* status)
{
    if (!status) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    *status = mPlaying ? (DSBSTATUS_PLAYING | (mLooping ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
}

// ---- writing -----------------------------------------------------------------------

HRESULT Buffer::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                     DWORD flags)
{
    if (!first || !firstBytes || (second && !secondBytes)) {
        return DSERR_INVALIDPARAM;
    }
    const DWORD size = static_cast<DWORD>(mData.size());
    if (flags & ~DSBLOCK_ENTIREBUFFER) {
        return DSERR_INVALIDPARAM;
    }
    // The caller's offset and size are ignored for the entire buffer and replaced before the range
    // check.
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    // The part past the end wraps to the start, when the caller takes it.
    const DWORD head = std::min(bytes, size - offset);
    // With 1000 bytes, offset 900 and a request for 300, the first part is 100 bytes and the
    // second 200. Without a second pointer only the 100 are locked.
    const DWORD tail = second ? bytes - head : 0;
    *first = mData.data() + offset;
    *firstBytes = head;
    if (second) {
        *second = tail > 0 ? mData.data() : nullptr;
    }
    if (secondBytes) {
        *secondBytes = tail;
    }
    // Only counts open locks. The caller writes straight into the memory the voice reads, so
    // nothing has to be copied on Unlock.
    ++mLocks;
    return DS_OK;
}

HRESULT Buffer::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes)
{
    const BYTE* begin = mData.data();
    const BYTE* end = begin + mData.size();
    // A null pointer is accepted only with a zero size, which is what Lock hands out for an unused
    // second part.
    const auto inside = [&](void* pointer, DWORD bytes) {
        const BYTE* p = static_cast<const BYTE*>(pointer);
        return !pointer ? bytes == 0 : (p >= begin && p <= end && bytes <= static_cast<DWORD>(end - p));
    };
    if (!first || !inside(first, firstBytes) || !inside(second, secondBytes)) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    if (mLocks == 0) {
        return DSERR_INVALIDPARAM;
    }
    --mLocks;
    return DS_OK;
}

// ---- controls ----------------------------------------------------------------------

void Buffer::ApplyOutputMatrix()
{
    // DirectSound's pan turns the far side down and leaves the near one.
    const float left = mPan > 0 ? Amplitude(-mPan) : 1.0f;
    // Pan -1000 gives the right side 10^-0.5, about 0.32, and leaves the left at 1.
    const float right = mPan < 0 ? Amplitude(mPan) : 1.0f;
    const std::uint32_t inputs = mFormat.nChannels;
    const std::uint32_t outputs = mDevice ? mDevice->OutputChannels() : 2;
    // One row per output, indexed output * inputs + input. Outputs beyond the first two stay at
    // zero and get no sound from this buffer.
    std::vector<float> matrix(inputs * outputs, 0.0f);
    if (outputs == 1) {
        for (std::uint32_t in = 0; in < inputs; ++in) {
            // With a single output the sides are averaged: a mono source gets the mean of both
            // gains, and each stereo channel contributes half of its own.
            matrix[in] = (inputs == 1 ? (left + right) : (in == 0 ? left : right)) * 0.5f;
        }
    } else if (inputs == 1) {
        matrix[0 * inputs] = left;
        matrix[1 * inputs] = right;
    } else {
        matrix[0 * inputs + 0] = left;
        matrix[1 * inputs + 1] = right;
    }
    FAudioVoice_SetOutputMatrix(mVoice, nullptr, inputs, outputs, matrix.data(), FAUDIO_COMMIT_NOW);
}

HRESULT Buffer::SetVolume(LONG volume)
{
    if (!(mFlags & DSBCAPS_CTRLVOLUME)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    mVolume = volume;
    FAudioVoice_SetVolume(mVoice, Amplitude(volume), FAUDIO_COMMIT_NOW);
    return DS_OK;
}

HRESULT Buffer::GetVolume(LONG* volume)
{
    if (!(mFlags & DSBCAPS_CTRLVOLUME)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (!volume) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    *volume = mVolume;
    return DS_OK;
}

HRESULT Buffer::SetPan(LONG pan)
{
    if (!(mFlags & DSBCAPS_CTRLPAN)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    mPan = pan;
    ApplyOutputMatrix();
    return DS_OK;
}

HRESULT Buffer::SetFrequency(DWORD frequency)
{
    if (!(mFlags & DSBCAPS_CTRLFREQUENCY)) {
        return DSERR_CONTROLUNAVAIL;
    }
    // Replaced before the range check, because the marker isn't a frequency in the accepted range.
    if (frequency == DSBFREQUENCY_ORIGINAL) {
        frequency = mFormat.nSamplesPerSec;
    }
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    // The ratio is relative to the format's own rate: 22050 on a 44100 Hz buffer gives 0.5.
    FAudioSourceVoice_SetFrequencyRatio(mVoice, float(frequency) / float(mFormat.nSamplesPerSec), FAUDIO_COMMIT_NOW);
    return DS_OK;
}

// Builds the new list and segment boundaries in locals, so a rejected entry leaves the old ones in
// force. Offsets 2002 and 1000 with 4-byte blocks give bounds 0, 1000 and 2000.
HRESULT Buffer::SetNotifications(DWORD count, LPCDSBPOSITIONNOTIFY positions)
{
    if (count > 0 && !positions) {
        return DSERR_INVALIDPARAM;
    }
    std::vector<DSBPOSITIONNOTIFY> notifications(positions, positions + count);
    std::vector<DWORD> bounds{0};
    for (const DSBPOSITIONNOTIFY& notification : notifications) {
        if (!notification.hEventNotify) {
            return DSERR_INVALIDPARAM;
        }
        // The stop marker isn't an offset, so it makes no boundary; Stop and HandlePosts signal
        // it.
        if (notification.dwOffset == DSBPN_OFFSETSTOP) {
            continue;
        }
        if (notification.dwOffset >= mData.size()) {
            return DSERR_INVALIDPARAM;
        }
        const DWORD aligned = notification.dwOffset - notification.dwOffset % mFormat.nBlockAlign;
        if (aligned < mPlayable) {
            bounds.push_back(aligned);
        }
    }
    for (DSBPOSITIONNOTIFY& notification : notifications) {
        if (notification.dwOffset != DSBPN_OFFSETSTOP) {
            notification.dwOffset -= notification.dwOffset % mFormat.nBlockAlign;
        }
    }
    // SegmentEnd and HandlePosts search mBounds by bisection, which needs it sorted.
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    Held held(this);
    // Queued segments were cut by the old bounds, and HandlePosts recomputes their lengths from
    // mBounds.
    if (mPlaying) {
        return DSERR_INVALIDCALL;
    }
    mNotifications = std::move(notifications);
    mBounds = std::move(bounds);
    return DS_OK;
}

} // namespace dsound
