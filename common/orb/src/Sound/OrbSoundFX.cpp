/*
 * Places channels in 3D through X3DAudio and prepares the reverb effect and its parameters. With
 * the listener fetched from its callback, calculate turns a channel's position, velocity and
 * scalers into speaker levels, a Doppler factor and a filter setting, hands them to the voice and
 * writes results back into the channel. The layout chosen at initialisation must fit the hub's
 * output channel count. The reverb part stands apart: one class owns the effect and its one-entry
 * chain, the other fills native parameters from a preset and a wet level.
 */
#include "Sound/OrbSoundFX.h"

#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "Sound/OrbSound.h"
#include "Sound/OrbSoundChannel.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace Orb {

namespace {

constexpr f32 kPi = 3.14159265358979f;

// The speakers of each output channel count the hub mixes to.
u32 LayoutMask(u32 outputChannels)
{
    // The bits of a mask must add up to the output channel count that calculate passes to
    // X3DAudio: 4 gives two front and two back speakers.
    switch (outputChannels) {
    case 3:
        return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER;
    case 4:
        return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;
    case 6:
        return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER | SPEAKER_LOW_FREQUENCY |
            SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;
    default:
        return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    }
}

// All channels of an emitter sit at its centre (its radius is 0); X3DAudio
// needs their azimuths all the same.
f32 s_azimuths[SoundChannel::MATRIX_SIZE] = {};

// The I3DL2 presets in their published order; entry 0 is never used.
const XAUDIO2FX_REVERB_I3DL2_PARAMETERS* const kPresets[] = {
    &XAUDIO2FX_I3DL2_PRESET_DEFAULT,    &XAUDIO2FX_I3DL2_PRESET_GENERIC,    &XAUDIO2FX_I3DL2_PRESET_PADDEDCELL,
    &XAUDIO2FX_I3DL2_PRESET_ROOM,       &XAUDIO2FX_I3DL2_PRESET_BATHROOM,   &XAUDIO2FX_I3DL2_PRESET_LIVINGROOM,
    &XAUDIO2FX_I3DL2_PRESET_STONEROOM,  &XAUDIO2FX_I3DL2_PRESET_AUDITORIUM, &XAUDIO2FX_I3DL2_PRESET_CONCERTHALL,
    &XAUDIO2FX_I3DL2_PRESET_CAVE,       &XAUDIO2FX_I3DL2_PRESET_ARENA,      &XAUDIO2FX_I3DL2_PRESET_HANGAR,
    &XAUDIO2FX_I3DL2_PRESET_CARPETEDHALLWAY, &XAUDIO2FX_I3DL2_PRESET_HALLWAY, &XAUDIO2FX_I3DL2_PRESET_STONECORRIDOR,
    &XAUDIO2FX_I3DL2_PRESET_ALLEY,      &XAUDIO2FX_I3DL2_PRESET_FOREST,     &XAUDIO2FX_I3DL2_PRESET_CITY,
    &XAUDIO2FX_I3DL2_PRESET_MOUNTAINS,  &XAUDIO2FX_I3DL2_PRESET_QUARRY,     &XAUDIO2FX_I3DL2_PRESET_PLAIN,
    &XAUDIO2FX_I3DL2_PRESET_PARKINGLOT, &XAUDIO2FX_I3DL2_PRESET_SEWERPIPE,  &XAUDIO2FX_I3DL2_PRESET_UNDERWATER,
    &XAUDIO2FX_I3DL2_PRESET_SMALLROOM,  &XAUDIO2FX_I3DL2_PRESET_MEDIUMROOM, &XAUDIO2FX_I3DL2_PRESET_LARGEROOM,
    &XAUDIO2FX_I3DL2_PRESET_MEDIUMHALL, &XAUDIO2FX_I3DL2_PRESET_LARGEHALL,  &XAUDIO2FX_I3DL2_PRESET_PLATE,
};
constexpr u32 kPresetCount = sizeof(kPresets) / sizeof(kPresets[0]);
static_assert(kPresetCount == 30);

} // namespace

// ---- the sound field ---------------------------------------------------------------------

SoundField::SoundField()
{
    mEmitter.ChannelCount = 1;
    mEmitter.OrientFront = {0.0f, 0.0f, 1.0f};
    mEmitter.OrientTop = {0.0f, 1.0f, 0.0f};
    // X3DAudio wants a scaler above zero; calculate replaces it in its copy with the channel's
    // own.
    mEmitter.CurveDistanceScaler = FLT_MIN;
    mListener.OrientFront = {0.0f, 0.0f, -1.0f};
    mListener.OrientTop = {0.0f, -1.0f, 0.0f};
}

void SoundField::initialize(u32 speakerMask)
{
    // X3DAudio gives one level per speaker of its layout, so it is set up
    // for exactly the channels the hub mixes to.
    const Sound* hub = Sound::getInstance();
    mSpeakerMask = speakerMask;
    const u32 layout = hub ? LayoutMask(hub->getOutputChannels()) : LayoutMask(2);
    X3DAudioInitialize(layout, X3DAUDIO_SPEED_OF_SOUND, mInstance);
}

void SoundField::update()
{
    // Without a callback the listener stays as built and calculate returns early, so nothing is
    // placed.
    if (mpListenerCallback) {
        mpListenerCallback(&mListener, mListenerVector);
    }
}

u32 SoundField::getCalculateFlags(const SoundChannel* channel) const
{
    const Sound* hub = Sound::getInstance();
    u32 flags = X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER;
    // Goes with the delay array in calculate, which exists for two outputs only; asking for delays
    // without it would have X3DAudio write through a null pointer.
    if (hub->getOutputChannels() == 2) {
        flags |= X3DAUDIO_CALCULATE_DELAY;
    }
    if (channel->getVoiceFlags() & XAUDIO2_VOICE_USEFILTER) {
        flags |= X3DAUDIO_CALCULATE_LPF_DIRECT;
    }
    const System* system = System::getInstance();
    // Bass is redirected only when the system flag asks for it and both the stored mask and the
    // mix have a low-frequency speaker: a four-channel mix has none, so the flag stays off.
    if (system && system->checkFlag(SYSTEM_FLAG_REDIRECT_LFE) && (mSpeakerMask & SPEAKER_LOW_FREQUENCY) &&
        (LayoutMask(hub->getOutputChannels()) & SPEAKER_LOW_FREQUENCY)) {
        flags |= X3DAUDIO_CALCULATE_REDIRECT_TO_LFE;
    }
    return flags;
}

void SoundField::calculate(SoundChannel* channel)
{
    Sound* hub = Sound::getInstance();
    IXAudio2SourceVoice* voice = channel->getVoice();
    const u32 sources = static_cast<u32>(channel->getSourceChannels());
    const u32 outputs = hub->getOutputChannels();
    // The matrix holds 12 levels: stereo into six outputs fills it, while three sources into six
    // would need 18 and are left alone, as is a channel without a voice. The channel then keeps
    // its earlier levels and distance.
    if (!mpListenerCallback || !voice || sources == 0 || sources * outputs > SoundChannel::MATRIX_SIZE) {
        return;
    }
    X3DAUDIO_EMITTER emitter = mEmitter;
    emitter.Position = channel->mWorldPosition;
    emitter.Velocity = channel->mVelocity;
    emitter.ChannelCount = sources;
    emitter.pChannelAzimuths = sources > 1 ? s_azimuths : nullptr;
    emitter.CurveDistanceScaler = channel->mCurveDistanceScaler;
    emitter.DopplerScaler = channel->mDopplerScaler;
    f32 delays[2] = {};
    X3DAUDIO_DSP_SETTINGS dsp{};
    dsp.pMatrixCoefficients = channel->mOutputMatrix;
    dsp.SrcChannelCount = sources;
    dsp.DstChannelCount = outputs;
    dsp.pDelayTimes = outputs == 2 ? delays : nullptr;
    const u32 flags = getCalculateFlags(channel);
    X3DAudioCalculate(mInstance, &mListener, &emitter, flags, &dsp);
    voice->SetOutputMatrix(hub->getMasteringVoice(), sources, outputs, channel->mOutputMatrix, XAUDIO2_COMMIT_NOW);
    // The clamp covers the channel's own ratio; Doppler is multiplied in afterwards, so 1.5 with a
    // factor of 1.2 gives 1.8.
    const f32 ratio = std::clamp(channel->mFrequency.getCurrent(), 0.01f, 2.0f);
    voice->SetFrequencyRatio(ratio * dsp.DopplerFactor, XAUDIO2_COMMIT_NOW);
    if (channel->getVoiceFlags() & XAUDIO2_VOICE_USEFILTER) {
        // Maps the coefficient to the filter's frequency scale: 1 gives 2 * sin(30 degrees) = 1,
        // fully open, 0.5 gives about 0.52 and 0 gives 0.
        const XAUDIO2_FILTER_PARAMETERS filter = {LowPassFilter,
                                                  2.0f * std::sin(kPi / 6.0f * dsp.LPFDirectCoefficient), 1.0f};
        voice->SetFilterParameters(&filter, XAUDIO2_COMMIT_NOW);
    }
    channel->mDistance = dsp.EmitterToListenerDistance;
    channel->mDopplerFactor = dsp.DopplerFactor;
    const f32* m = channel->mOutputMatrix;
    // For a mono source m[0] is left and m[1] right: 0.2 and 0.8 give 0.6, positive to the right.
    // With six outputs the front and back pairs are averaged. Other counts leave the balance as it
    // was.
    if (outputs == 2) {
        channel->mBalance = m[1] - m[0];
    } else if (outputs == 6) {
        channel->mBalance = (m[1] + m[5]) * 0.5f - (m[0] + m[4]) * 0.5f;
    }
}

// ---- reverb --------------------------------------------------------------------------------

SoundFX::SoundFX()
{
    const HRESULT result = XAudio2CreateReverb(&mpEffect, 0);
    if (FAILED(result)) {
        mpEffect = nullptr;
        Logger::Warning("SoundFX: 作成失敗 0x%x", static_cast<u32>(result));
        Logger::BreakPoint(__FILE__, __LINE__);
        return;
    }
    // The effect starts enabled with one output channel. The chain points at the descriptor inside
    // this object, so a copied or moved object would still refer to the old one.
    mDescriptor = {mpEffect, TRUE, 1};
    mChain = {1, &mDescriptor};
}

SoundFX::~SoundFX()
{
    release();
}

void SoundFX::release()
{
    if (mpEffect) {
        mpEffect->Release();
    }
    mpEffect = nullptr;
}

SoundFXParam::SoundFXParam()
{
    setPreset(0, 1.0f);
}

void SoundFXParam::setPreset(int preset, float wet)
{
    wet = std::clamp(wet, 0.0f, 1.0f);
    // The cast turns a negative preset into a huge index, so the single range check below rejects
    // it too and leaves the parameters alone: -1 becomes 4294967295.
    const u32 index = static_cast<u32>(preset);
    if (index == 0) {
        XAUDIO2FX_REVERB_PARAMETERS& p = mParameters;
        p.WetDryMix = 100.0f * wet;
        p.ReflectionsDelay = 5;
        p.ReverbDelay = 5;
        p.RearDelay = 5;
        p.PositionLeft = 6;
        p.PositionRight = 6;
        p.PositionMatrixLeft = 27;
        p.PositionMatrixRight = 27;
        p.EarlyDiffusion = 8;
        p.LateDiffusion = 8;
        p.LowEQGain = 8;
        p.LowEQCutoff = 4;
        p.HighEQGain = 8;
        p.HighEQCutoff = 4;
        p.RoomFilterFreq = 5000.0f;
        p.RoomFilterMain = 0.0f;
        p.RoomFilterHF = 0.0f;
        p.ReflectionsGain = 0.0f;
        p.ReverbGain = 0.0f;
        p.DecayTime = 1.0f;
        p.Density = 100.0f;
        p.RoomSize = 100.0f;
        return;
    }
    if (index >= kPresetCount) {
        return;
    }
    ReverbConvertI3DL2ToNative(kPresets[index], &mParameters);
    XAUDIO2FX_REVERB_PARAMETERS& p = mParameters;
    p.WetDryMix *= wet;
    // Negative gains are scaled down, the high-frequency filter less so.
    if (p.RoomFilterMain < 0.0f) {
        p.RoomFilterMain *= 0.01f;
    }
    if (p.ReflectionsGain < 0.0f) {
        p.ReflectionsGain *= 0.01f;
    }
    if (p.ReverbGain < 0.0f) {
        p.ReverbGain *= 0.01f;
    }
    // A gain of -10 dB ends at -0.5 dB here but at -0.1 dB in the three above; zero and positive
    // gains pass unchanged.
    if (p.RoomFilterHF < 0.0f) {
        p.RoomFilterHF *= 0.05f;
    }
}

} // namespace Orb
