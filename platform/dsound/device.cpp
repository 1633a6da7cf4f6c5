// The DirectSound object: one FAudio engine and its mastering voice, and the
// retirement of released buffers.
#include "dsound_internal.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

const IID IID_IDirectSound8 = {0x4c6d1a01, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x01}};
const IID IID_IDirectSoundBuffer = {0x4c6d1a01, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x02}};
const IID IID_IDirectSoundBuffer8 = {0x4c6d1a01, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x03}};
const IID IID_IDirectSoundNotify = {0x4c6d1a01, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x04}};
const IID IID_IDirectSoundFXI3DL2Reverb8 = {0x4c6d1a01, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x05}};
const GUID GUID_DSFX_STANDARD_I3DL2REVERB = {0x4c6d1a01, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x02, 0x01}};

namespace dsound {

HRESULT Device::Create(Device** device)
{
    auto* created = new (std::nothrow) Device();
    if (!created) {
        return DSERR_OUTOFMEMORY;
    }
    // On this and the next failure the pointer is set to null, which tells the destructor what
    // there is to close.
    if (FAudioCreate(&created->mAudio, 0, FAUDIO_DEFAULT_PROCESSOR) != 0) {
        created->mAudio = nullptr;
        created->Release();
        return DSERR_NODRIVER;
    }
    if (FAudio_CreateMasteringVoice(created->mAudio, &created->mMaster, FAUDIO_DEFAULT_CHANNELS,
                                    FAUDIO_DEFAULT_SAMPLERATE, 0, 0, nullptr) != 0) {
        created->mMaster = nullptr;
        created->Release();
        return DSERR_NODRIVER;
    }
    FAudioVoiceDetails details{};
    FAudioVoice_GetVoiceDetails(created->mMaster, &details);
    // The mastering voice's input channels are the outputs that each buffer's matrix must fill.
    created->mOutputChannels = details.InputChannels;

    created->mEngineCallback.base.OnProcessingPassEnd = [](FAudioEngineCallback* callback) {
        // Counts finished mixer passes, the clock by which Reap decides when a retired buffer can
        // go. The cast needs base to be the first member of EngineCallback.
        reinterpret_cast<EngineCallback*>(callback)->owner->mPasses.fetch_add(1, std::memory_order_acq_rel);
    };
    created->mEngineCallback.owner = created;
    if (FAudio_RegisterForCallbacks(created->mAudio, &created->mEngineCallback.base) != 0) {
        // A failed registration doesn't fail the device. The null owner keeps the destructor from
        // unregistering and Reap from waiting for passes that won't be counted.
        created->mEngineCallback.owner = nullptr;
    }
    *device = created;
    return DS_OK;
}

Device::~Device()
{
    // Source voices must go before the mastering voice they play into. Live buffers hold a
    // reference on the device, so only retired ones can be left here.
    Reap(true);
    if (mMaster) {
        // Closes the output and ends the mixer thread.
        FAudioVoice_DestroyVoice(mMaster);
    }
    if (mAudio) {
        if (mEngineCallback.owner) {
            FAudio_UnregisterForCallbacks(mAudio, &mEngineCallback.base);
        }
        FAudio_Release(mAudio);
    }
}

HRESULT Device::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDirectSound8) {
        AddRef();
        *object = static_cast<IDirectSound8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef()
{
    return mRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG Device::Release()
{
    // Release and acquire ordering make the other threads' earlier writes visible to the thread
    // that deletes the object.
    const ULONG left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT Device::SetCooperativeLevel(HWND, DWORD level)
{
    // One program mixing through the system's mixer: every level behaves the
    // same, but only the known ones are accepted.
    return (level >= DSSCL_NORMAL && level <= DSSCL_WRITEPRIMARY) ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT Device::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer)
{
    if (!buffer) {
        return DSERR_INVALIDPARAM;
    }
    *buffer = nullptr;
    // Aggregation isn't supported, so an outer object is refused.
    if (!desc || outer) {
        return DSERR_INVALIDPARAM;
    }
    // Buffers retired earlier get another chance to be freed here, since no timer does it.
    Reap(false);
    Buffer* created = nullptr;
    const HRESULT result = Buffer::Create(this, *desc, &created);
    if (SUCCEEDED(result)) {
        *buffer = created;
    }
    return result;
}

void Device::Retire(Buffer* buffer)
{
    {
        std::lock_guard<std::mutex> guard(mRetireLock);
        // Notes the pass count at retirement. The guard's scope ends before Reap, which locks the
        // same mutex and would otherwise deadlock.
        mRetired.push_back({buffer, mPasses.load(std::memory_order_acquire)});
    }
    Reap(false);
}

// Frees retired buffers that at least two counted passes have gone by: one retired at count 10
// goes at 12. The first of them may have been running already at retirement, the second began
// after it. With everything set, it waits for that point for a limited time and then frees them
// all.
void Device::Reap(bool everything)
{
    std::vector<Retired> done;
    if (everything) {
        // Give the mixer a moment to finish its passes; if it has stalled, no
        // callback is running either.
        bool any = false;
        std::uint64_t newest = 0;
        {
            std::lock_guard<std::mutex> guard(mRetireLock);
            for (const Retired& retired : mRetired) {
                any = true;
                // Waiting for the latest retirement covers all the earlier ones.
                newest = std::max(newest, retired.pass);
            }
        }
        // The limit keeps shutdown from hanging when the mixer no longer runs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (any && mEngineCallback.owner && mPasses.load(std::memory_order_acquire) < newest + 2 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    {
        std::lock_guard<std::mutex> guard(mRetireLock);
        const std::uint64_t now = mPasses.load(std::memory_order_acquire);
        for (size_t i = 0; i < mRetired.size();) {
            if (everything || now >= mRetired[i].pass + 2) {
                done.push_back(mRetired[i]);
                // The last entry fills the gap, so the order isn't kept, and i stays where it is
                // to check the entry moved in.
                mRetired[i] = mRetired.back();
                mRetired.pop_back();
            } else {
                ++i;
            }
        }
    }
    // The entries were taken off the list under the lock, so no other call can free them too.
    // Destroying voices after the lock is dropped keeps a wait for the mixer from blocking other
    // Retire calls.
    for (const Retired& retired : done) {
        retired.buffer->DestroyVoice();
        delete retired.buffer;
    }
}

} // namespace dsound

HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* sound, LPUNKNOWN outer)
{
    if (!sound) {
        return DSERR_INVALIDPARAM;
    }
    *sound = nullptr;
    // Only the default device is offered, asked for by a null pointer or GUID_NULL; any other
    // device id is refused.
    if (outer || (device && !IsEqualGUID(*device, GUID_NULL))) {
        return DSERR_INVALIDPARAM;
    }
    dsound::Device* created = nullptr;
    const HRESULT result = dsound::Device::Create(&created);
    if (SUCCEEDED(result)) {
        *sound = created;
    }
    return result;
}
