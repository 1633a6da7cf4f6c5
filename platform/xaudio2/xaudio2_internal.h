// The XAudio2 objects behind the interfaces of port/xaudio2.h.
#pragma once

#include "port/xaudio2.h"

#include <FAPO.h>
#include <FAudio.h>

#include <atomic>
#include <vector>

namespace xaudio2 {

// What the layer's effect objects offer the voices besides IUnknown.
struct Effect : IUnknown {
    // A new reference to the effect's processor.
    virtual FAPO* AcquireProcessor() = 0;
    virtual UINT32 ParameterBytes() const = 0;
    // The block as the effect's SetParameters would take it.
    virtual bool ParametersValid(const void* parameters) const = 0;

protected:
    ~Effect() = default;
};
// Asked for by QueryInterface; only the layer's own effects answer it.
extern const IID IID_StandInEffect;

class MasteringVoice;

// One FAudio engine. The mastering voice keeps a reference to it.
class Engine final : public IXAudio2 {
public:
    // The class factory of CLSID_XAudio2.
    static HRESULT Create(REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* deviceDetails) override;
    HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR processor) override;
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32 flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                              const XAUDIO2_VOICE_SENDS* sendList, const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels,
                                 UINT32 inputSampleRate, UINT32 flags, UINT32 deviceIndex,
                                 const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    void GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* perfData) override;

    // Called by the mastering voice as it goes.
    void ForgetMaster() { mMaster = nullptr; }

private:
    Engine() = default;
    ~Engine();

    std::atomic<ULONG> mRefs{1};
    FAudio* mAudio = nullptr;
    bool mInitialized = false;
    MasteringVoice* mMaster = nullptr;
};

class MasteringVoice final : public IXAudio2MasteringVoice {
public:
    MasteringVoice(Engine* engine, FAudioMasteringVoice* voice, UINT32 channels);

    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize,
                                UINT32 operationSet) override;
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32 operationSet) override;
    HRESULT SetVolume(float volume, UINT32 operationSet) override;
    HRESULT SetOutputMatrix(IXAudio2Voice* destinationVoice, UINT32 sourceChannels, UINT32 destinationChannels,
                            const float* levelMatrix, UINT32 operationSet) override;
    void DestroyVoice() override;

    FAudioMasteringVoice* Voice() const { return mVoice; }
    UINT32 Channels() const { return mChannels; }

private:
    ~MasteringVoice() = default;

    Engine* mEngine;
    FAudioMasteringVoice* mVoice;
    UINT32 mChannels;
};

class SourceVoice final : public IXAudio2SourceVoice {
public:
    // The format is checked by the engine; the voice sends to `master`.
    static HRESULT Create(FAudio* audio, const MasteringVoice* master, const WAVEFORMATEX& format, UINT32 flags,
                          float maxFrequencyRatio, IXAudio2VoiceCallback* callback, SourceVoice** voice);

    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize,
                                UINT32 operationSet) override;
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32 operationSet) override;
    HRESULT SetVolume(float volume, UINT32 operationSet) override;
    HRESULT SetOutputMatrix(IXAudio2Voice* destinationVoice, UINT32 sourceChannels, UINT32 destinationChannels,
                            const float* levelMatrix, UINT32 operationSet) override;
    void DestroyVoice() override;
    HRESULT Start(UINT32 flags, UINT32 operationSet) override;
    HRESULT Stop(UINT32 flags, UINT32 operationSet) override;
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWMA) override;
    HRESULT FlushSourceBuffers() override;
    void GetState(XAUDIO2_VOICE_STATE* voiceState) override;
    HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet) override;

    // FAudio calls back through this record.
    struct Callback {
        FAudioVoiceCallback base;
        IXAudio2VoiceCallback* target;
    };

private:
    SourceVoice() = default;
    ~SourceVoice();
    void ReleaseEffects();

    // The voice holds a reference to both.
    struct ChainEntry {
        Effect* effect;
        FAPO* processor;
    };

    FAudioSourceVoice* mVoice = nullptr;
    FAudioMasteringVoice* mMaster = nullptr;
    UINT32 mMasterChannels = 0;
    WAVEFORMATEX mFormat{};
    float mMaxRatio = 0.0f;
    UINT32 mOutputChannels = 0; // the input channels, or the last effect's
    Callback mCallback{};
    std::vector<ChainEntry> mEffects;
};

} // namespace xaudio2
