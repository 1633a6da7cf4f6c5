// The XAudio2 sound system's 3D sound field (X3DAudio: one listener,
// levels, Doppler and filtering per placed channel) and its reverb: an
// effect ready for a voice's chain and the parameter sets it is given.
// Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/x3daudio.h"
#include "port/xaudio2.h"

namespace Orb {

class SoundChannel;

class SoundField {
public:
    // Writes the listener's position, orientation and velocity for this
    // frame; `vector` is three floats of the field kept for the callback.
    using ListenerCallback = void (*)(X3DAUDIO_LISTENER* listener, float* vector);

    SoundField();
    virtual ~SoundField() = default;
    SoundField(const SoundField&) = delete;
    SoundField& operator=(const SoundField&) = delete;

    // The X3DAudio instance for the speakers the hub mixes to.
    void initialize(u32 speakerMask);
    // Asks the listener callback for this frame's listener.
    void update();
    // Places one channel: its output matrix, frequency ratio with Doppler
    // and, for filtered voices, its low-pass filter. Nothing happens while
    // no listener callback is set.
    void calculate(SoundChannel* channel);
    // The X3DAudio flags calculate uses for that channel.
    u32 getCalculateFlags(const SoundChannel* channel) const;

    void setListenerCallback(ListenerCallback callback) { mpListenerCallback = callback; }

private:
    X3DAUDIO_HANDLE mInstance{};
    u32 mSpeakerMask = 0;
    X3DAUDIO_EMITTER mEmitter{};
    X3DAUDIO_LISTENER mListener{};
    f32 mListenerVector[3]{};
    ListenerCallback mpListenerCallback = nullptr;
};

// One reverb effect for a voice's effect chain. The voice keeps its own
// reference once the chain is set, so this object may go right after.
class SoundFX {
public:
    // Logs a warning and holds no effect when the reverb cannot be made.
    SoundFX();
    virtual ~SoundFX();
    SoundFX(const SoundFX&) = delete;
    SoundFX& operator=(const SoundFX&) = delete;

    IUnknown* getEffect() const { return mpEffect; }
    XAUDIO2_EFFECT_CHAIN* getEffectChain() { return &mChain; }
    void release();

private:
    IUnknown* mpEffect = nullptr;
    XAUDIO2_EFFECT_DESCRIPTOR mDescriptor{};
    XAUDIO2_EFFECT_CHAIN mChain{};
};

// One set of reverb parameters.
class SoundFXParam {
public:
    SoundFXParam();
    virtual ~SoundFXParam() = default;

    // Preset 0 is the reverb's defaults, 1 to 29 the I3DL2 presets from
    // GENERIC to PLATE; wet (0..1) scales the wet/dry mix. Any other preset
    // leaves the parameters as they are.
    void setPreset(int preset, float wet);
    XAUDIO2FX_REVERB_PARAMETERS* getParameters() { return &mParameters; }

private:
    XAUDIO2FX_REVERB_PARAMETERS mParameters{};
};

} // namespace Orb
