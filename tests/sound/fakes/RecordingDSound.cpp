/*
 * Implements DirectSound without any audio: calls change plain fields and add a line to the
 * owner's journal, which tests read back. The layer obtains the device through Create, which hands
 * out the RecordingDSound constructed last, so a test must construct one before the layer starts.
 * The device owns its buffers and keeps them until it is destroyed, so their last Release only
 * marks them. Nothing advances with time: a buffer plays until it is stopped, released or its flag
 * is cleared by a test.
 */
#include "RecordingDSound.h"

#include <algorithm>
#include <cstring>

namespace lvtest {

namespace {

// Holds a reference to its buffer from construction to its own last Release, so a notify object
// the layer forgets to release shows up as a buffer that never reaches zero.
class RecordingNotify final : public IDirectSoundNotify {
public:
    explicit RecordingNotify(RecordingBuffer* buffer) : mBuffer(buffer) { mBuffer->AddRef(); }
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        if (--mRefs == 0) {
            mBuffer->Release();
            delete this;
            return 0;
        }
        return mRefs;
    }
    HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY) override
    {
        // Accepts exactly three positions, so a caller that asks for another number gets an error.
        return count == 3 ? DS_OK : DSERR_INVALIDPARAM;
    }

private:
    ~RecordingNotify() = default;
    RecordingBuffer* mBuffer;
    ULONG mRefs = 1;
};

// Passes the preset on to the buffer's field, where a test can read it. It takes no reference on
// the buffer and relies on the device keeping it alive.
class RecordingReverb final : public IDirectSoundFXI3DL2Reverb8 {
public:
    explicit RecordingReverb(RecordingBuffer* buffer) : mBuffer(buffer) {}
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override
    {
        if (--mRefs == 0) {
            delete this;
            return 0;
        }
        return mRefs;
    }
    HRESULT SetPreset(DWORD preset) override
    {
        mBuffer->reverbPreset = static_cast<long>(preset);
        return DS_OK;
    }

private:
    ~RecordingReverb() = default;
    RecordingBuffer* mBuffer;
    ULONG mRefs = 1;
};

} // namespace

RecordingDSound* RecordingDSound::sCurrent = nullptr;

// Copies the description, since the caller's structure need not outlive the call. The data starts
// as zeros in the requested size.
RecordingBuffer::RecordingBuffer(RecordingDSound* owner, int bufferId, const DSBUFFERDESC& desc)
    : id(bufferId), caps(desc.dwFlags), format(*desc.lpwfxFormat), bytes(desc.dwBufferBytes), mOwner(owner)
{
}

void RecordingBuffer::Note(const std::string& call)
{
    mOwner->journal.push_back("b" + std::to_string(id) + " " + call);
}

HRESULT RecordingBuffer::QueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IDirectSoundBuffer || iid == IID_IDirectSoundBuffer8 || iid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return DS_OK;
    }
    // The notify interface is offered only to buffers created with the matching flag, so a
    // forgotten flag shows as a failure.
    if (iid == IID_IDirectSoundNotify && (caps & DSBCAPS_CTRLPOSITIONNOTIFY)) {
        *object = static_cast<IDirectSoundNotify*>(new RecordingNotify(this));
        return DS_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Does not delete, because the device owns the buffer. The count may fall below zero, which a test
// can see in refs, while the caller gets 0. "Released" is noted only on reaching zero exactly.
ULONG RecordingBuffer::Release()
{
    if (--refs == 0) {
        playing = false;
        Note("Released");
    }
    return static_cast<ULONG>(std::max(refs, 0));
}

// The cursors stay at 0 because no data is consumed.
HRESULT RecordingBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    *playCursor = 0;
    if (writeCursor) {
        *writeCursor = 0;
    }
    return DS_OK;
}

HRESULT RecordingBuffer::GetStatus(DWORD* status)
{
    *status = (playing ? DSBSTATUS_PLAYING : 0) | (playing && looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT RecordingBuffer::GetVolume(LONG* level)
{
    *level = volume;
    return DS_OK;
}

HRESULT RecordingBuffer::Lock(DWORD offset, DWORD count, void** first, DWORD* firstBytes, void** second,
                              DWORD* secondBytes, DWORD flags)
{
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        count = static_cast<DWORD>(bytes.size());
    }
    // A range past the end is refused, not wrapped: with 1000 bytes, offset 900 and count 200
    // fail. The second part is therefore empty in each successful lock.
    if (offset + count > bytes.size()) {
        return DSERR_INVALIDPARAM;
    }
    *first = bytes.data() + offset;
    *firstBytes = count;
    if (second) {
        *second = nullptr;
    }
    if (secondBytes) {
        *secondBytes = 0;
    }
    return DS_OK;
}

HRESULT RecordingBuffer::Play(DWORD, DWORD, DWORD flags)
{
    playing = true;
    looping = (flags & DSBPLAY_LOOPING) != 0;
    ++plays;
    Note("Play " + std::to_string(flags));
    return DS_OK;
}

HRESULT RecordingBuffer::SetCurrentPosition(DWORD position)
{
    Note("SetCurrentPosition " + std::to_string(position));
    return DS_OK;
}

HRESULT RecordingBuffer::SetFrequency(DWORD hertz)
{
    // Without the control flag the call fails and leaves neither a new frequency nor a journal
    // line.
    if (!(caps & DSBCAPS_CTRLFREQUENCY)) {
        return DSERR_CONTROLUNAVAIL;
    }
    frequency = hertz;
    Note("SetFrequency " + std::to_string(hertz));
    return DS_OK;
}

HRESULT RecordingBuffer::SetPan(LONG level)
{
    pan = level;
    Note("SetPan " + std::to_string(level));
    return DS_OK;
}

HRESULT RecordingBuffer::SetVolume(LONG level)
{
    volume = level;
    Note("SetVolume " + std::to_string(level));
    return DS_OK;
}

HRESULT RecordingBuffer::Stop()
{
    playing = false;
    Note("Stop");
    return DS_OK;
}

HRESULT RecordingBuffer::Unlock(void*, DWORD, void*, DWORD)
{
    return DS_OK;
}

HRESULT RecordingBuffer::SetFX(DWORD effectCount, LPDSEFFECTDESC effects, DWORD*)
{
    // Accepts a single effect, the I3DL2 reverb, on a buffer created for effects. GetObjectInPath
    // finds the reverb only after this has succeeded.
    if (!(caps & DSBCAPS_CTRLFX) || effectCount != 1 || !(effects[0].guidDSFXClass == GUID_DSFX_STANDARD_I3DL2REVERB)) {
        return DSERR_CONTROLUNAVAIL;
    }
    hasReverb = true;
    Note("SetFX");
    return DS_OK;
}

HRESULT RecordingBuffer::GetObjectInPath(REFGUID objectClass, DWORD, REFGUID interfaceId, void** object)
{
    if (!hasReverb || !(objectClass == GUID_DSFX_STANDARD_I3DL2REVERB) ||
        !(interfaceId == IID_IDirectSoundFXI3DL2Reverb8)) {
        *object = nullptr;
        return DSERR_OBJECTNOTFOUND;
    }
    *object = static_cast<IDirectSoundFXI3DL2Reverb8*>(new RecordingReverb(this));
    return DS_OK;
}

RecordingDSound::RecordingDSound()
{
    sCurrent = this;
}

RecordingDSound::~RecordingDSound()
{
    sCurrent = nullptr;
}

// Gives out the current device with one more reference, or fails as if no driver were present when
// a test has constructed none.
HRESULT RecordingDSound::Create(LPCGUID, LPDIRECTSOUND8* sound, LPUNKNOWN)
{
    *sound = sCurrent;
    if (!sCurrent) {
        return DSERR_NODRIVER;
    }
    sCurrent->AddRef();
    return DS_OK;
}

HRESULT RecordingDSound::QueryInterface(REFIID, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT RecordingDSound::SetCooperativeLevel(HWND, DWORD)
{
    return DS_OK;
}

HRESULT RecordingDSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN)
{
    // Numbers start at 1 and match the "b1" prefix in the journal.
    const int id = static_cast<int>(buffers.size()) + 1;
    if (id == failCreation) {
        // The failure happens once. No buffer is stored, so the next creation gets the same number
        // and succeeds.
        failCreation = 0;
        *buffer = nullptr;
        return DSERR_OUTOFMEMORY;
    }
    buffers.push_back(std::make_unique<RecordingBuffer>(this, id, *desc));
    journal.push_back("b" + std::to_string(id) + " Create " + std::to_string(desc->dwFlags) + " " +
                      std::to_string(desc->dwBufferBytes));
    *buffer = buffers.back().get();
    return DS_OK;
}

std::vector<std::string> RecordingDSound::CallsOf(int bufferId) const
{
    // The space after the number keeps buffer 1 from matching the lines of buffer 10. "b1 Play 1"
    // is returned as "Play 1".
    const std::string prefix = "b" + std::to_string(bufferId) + " ";
    std::vector<std::string> calls;
    for (const std::string& line : journal) {
        if (line.rfind(prefix, 0) == 0) {
            calls.push_back(line.substr(prefix.size()));
        }
    }
    return calls;
}

} // namespace lvtest
