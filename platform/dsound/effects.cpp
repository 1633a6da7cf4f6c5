// The I3DL2 reverb of effect buffers: FAudioFX's reverb on the buffer's
// voice, set from DirectSound's presets through FAudioFX's conversion.
#include "dsound_internal.h"
#include "../os/com_object.h"

#include <FAudioFX.h>

#include <new>

namespace dsound {

namespace {

// Gives a secondary buffer one reverb. SetFX builds the effect and puts it on the buffer's voice,
// GetObjectInPath wraps the buffer in an object for the caller, and that object's SetPreset comes
// back to the buffer, which converts a preset and writes it to the effect. SetFX has to succeed
// first, since the other two fail while mReverb is null. The buffer methods touch mReverb only
// with the play lock taken through Held. The preset number is used as the index into this table,
// so the order of its entries matters.
const FAudioFXReverbI3DL2Parameters kPresets[] = {
    FAUDIOFX_I3DL2_PRESET_DEFAULT,    FAUDIOFX_I3DL2_PRESET_GENERIC,    FAUDIOFX_I3DL2_PRESET_PADDEDCELL,
    FAUDIOFX_I3DL2_PRESET_ROOM,       FAUDIOFX_I3DL2_PRESET_BATHROOM,   FAUDIOFX_I3DL2_PRESET_LIVINGROOM,
    FAUDIOFX_I3DL2_PRESET_STONEROOM,  FAUDIOFX_I3DL2_PRESET_AUDITORIUM, FAUDIOFX_I3DL2_PRESET_CONCERTHALL,
    FAUDIOFX_I3DL2_PRESET_CAVE,       FAUDIOFX_I3DL2_PRESET_ARENA,      FAUDIOFX_I3DL2_PRESET_HANGAR,
    FAUDIOFX_I3DL2_PRESET_CARPETEDHALLWAY, FAUDIOFX_I3DL2_PRESET_HALLWAY, FAUDIOFX_I3DL2_PRESET_STONECORRIDOR,
    FAUDIOFX_I3DL2_PRESET_ALLEY,      FAUDIOFX_I3DL2_PRESET_FOREST,     FAUDIOFX_I3DL2_PRESET_CITY,
    FAUDIOFX_I3DL2_PRESET_MOUNTAINS,  FAUDIOFX_I3DL2_PRESET_QUARRY,     FAUDIOFX_I3DL2_PRESET_PLAIN,
    FAUDIOFX_I3DL2_PRESET_PARKINGLOT, FAUDIOFX_I3DL2_PRESET_SEWERPIPE,  FAUDIOFX_I3DL2_PRESET_UNDERWATER,
    FAUDIOFX_I3DL2_PRESET_SMALLROOM,  FAUDIOFX_I3DL2_PRESET_MEDIUMROOM, FAUDIOFX_I3DL2_PRESET_LARGEROOM,
    FAUDIOFX_I3DL2_PRESET_MEDIUMHALL, FAUDIOFX_I3DL2_PRESET_LARGEHALL,  FAUDIOFX_I3DL2_PRESET_PLATE,
};
// Catches a missing or extra entry, such as 29 in place of 30, but not two entries that changed
// places.
static_assert(sizeof(kPresets) / sizeof(kPresets[0]) == DSFX_I3DL2_ENVIRONMENT_PRESET_PLATE + 1);

// The reverb of one buffer, as GetObjectInPath hands it out.
class Reverb final : public os::ComObject<IDirectSoundFXI3DL2Reverb8, IID_IDirectSoundFXI3DL2Reverb8> {
public:
    // Keeps the buffer alive, not the effect: after a later SetFX, SetPreset works on whatever
    // reverb the buffer has by then.
    explicit Reverb(Buffer* buffer) : mBuffer(buffer) { mBuffer->AddRef(); }
    HRESULT SetPreset(DWORD preset) override { return mBuffer->SetReverbPreset(preset); }

private:
    ~Reverb() { mBuffer->Release(); }
    Buffer* mBuffer;
};

} // namespace

HRESULT Buffer::SetFX(DWORD effectCount, LPDSEFFECTDESC effects, DWORD* resultCodes)
{
    if (!(mFlags & DSBCAPS_CTRLFX)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (effectCount > 0 && !effects) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    if (mPlaying || mLocks > 0) {
        return DSERR_INVALIDCALL;
    }
    if (effectCount == 0) {
        // The voice lets go of the effect before our own reference is dropped, so the mixer is not
        // left with a freed one.
        FAudioVoice_SetEffectChain(mVoice, nullptr);
        if (mReverb) {
            mReverb->Release(mReverb);
            mReverb = nullptr;
        }
        ApplyOutputMatrix();
        return DS_OK;
    }
    // One reverb is all this layer offers.
    const bool supported = effectCount == 1 && effects[0].dwSize == sizeof(DSEFFECTDESC) &&
        effects[0].guidDSFXClass == GUID_DSFX_STANDARD_I3DL2REVERB;
    FAPO* reverb = nullptr;
    if (supported && FAudioCreateReverb(&reverb, 0) == 0) {
        FAudioEffectDescriptor descriptor{};
        descriptor.pEffect = reverb;
        descriptor.InitialState = 1;
        descriptor.OutputChannels = mFormat.nChannels;
        FAudioEffectChain chain{1, &descriptor};
        // FAudio takes its own reference to the effect. The one from FAudioCreateReverb stays
        // ours: it is released here on failure and kept in mReverb on success.
        if (FAudioVoice_SetEffectChain(mVoice, &chain) != 0) {
            reverb->Release(reverb);
            reverb = nullptr;
        }
    }
    if (resultCodes) {
        for (DWORD i = 0; i < effectCount; ++i) {
            // Only a request for exactly one effect can leave a reverb here; a request for two
            // marks both entries unknown.
            resultCodes[i] = reverb && i == 0 ? DSFXR_LOCSOFTWARE : DSFXR_UNKNOWN;
        }
    }
    // After an unsupported request the voice's chain and mReverb are still what they were before
    // the call.
    if (!reverb) {
        return DSERR_FXUNAVAILABLE;
    }
    if (mReverb) {
        mReverb->Release(mReverb);
    }
    mReverb = reverb;
    ApplyOutputMatrix();
    return DS_OK;
}

HRESULT Buffer::GetObjectInPath(REFGUID objectClass, DWORD index, REFGUID interfaceId, void** object)
{
    if (!object) {
        return DSERR_INVALIDPARAM;
    }
    *object = nullptr;
    {
        // The lock ends with this block, before the new object calls AddRef on the buffer.
        Held held(this);
        if (!mReverb || index != 0 || !(objectClass == GUID_DSFX_STANDARD_I3DL2REVERB)) {
            return DSERR_OBJECTNOTFOUND;
        }
    }
    if (!(interfaceId == IID_IDirectSoundFXI3DL2Reverb8) && !(interfaceId == IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    auto* reverb = new (std::nothrow) Reverb(this);
    if (!reverb) {
        return DSERR_OUTOFMEMORY;
    }
    *object = static_cast<IDirectSoundFXI3DL2Reverb8*>(reverb);
    return DS_OK;
}

HRESULT Buffer::SetReverbPreset(DWORD preset)
{
    if (preset > DSFX_I3DL2_ENVIRONMENT_PRESET_PLATE) {
        return DSERR_INVALIDPARAM;
    }
    Held held(this);
    // Reached when a Reverb object outlives its effect, because SetFX with no effects clears
    // mReverb.
    if (!mReverb) {
        return DSERR_INVALIDCALL;
    }
    FAudioFXReverbParameters native{};
    ReverbConvertI3DL2ToNative(&kPresets[preset], &native);
    // Straight to the effect: its parameter blocks are made to be written
    // from any thread while the mixer reads them (the voice's own route
    // keeps a copy it never frees).
    mReverb->SetParameters(mReverb, &native, sizeof(native));
    return DS_OK;
}

} // namespace dsound
