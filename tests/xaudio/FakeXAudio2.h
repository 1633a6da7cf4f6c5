// An XAudio2 engine that records what the sound classes ask of it, put in
// place of CLSID_XAudio2 for a test. Voices never play by themselves: a
// test ends a sound by emptying its queue and drives a stream by calling
// the voice's callback.
#pragma once

#include "port/xaudio2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fake {

struct Submitted {
    UINT32 flags;
    UINT32 bytes;
    UINT32 loopCount;
    bool wma;
    std::vector<std::uint8_t> data; // a copy, made when it was submitted
};

class Voice : public IXAudio2SourceVoice {
public:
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

    // What the sound classes set.
    WAVEFORMATEX format{};
    IXAudio2VoiceCallback* callback = nullptr;
    bool running = false;
    bool destroyed = false;
    int flushes = 0;
    int starts = 0;
    std::vector<Submitted> submitted;
    int queued = 0; // buffers submitted and not yet played out or flushed
    float volume = 1.0f;
    float ratio = 1.0f;
    std::vector<float> matrix;
    UINT32 matrixSources = 0;
    UINT32 matrixDestinations = 0;
    int matrixCalls = 0;
    UINT32 effectCount = 0;
    IUnknown* effect = nullptr; // the chain's effect (a reference is held)
    std::vector<std::uint8_t> effectParameters;
    XAUDIO2_FILTER_PARAMETERS filter{};
    UINT64 samplesPlayed = 0;
    // Answer of SetEffectParameters.
    HRESULT effectParameterResult = S_OK;
    // Answer of SubmitSourceBuffer.
    HRESULT submitResult = S_OK;

    ~Voice();
};

class Master : public IXAudio2MasteringVoice {
public:
    HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN*) override { return S_OK; }
    HRESULT SetEffectParameters(UINT32, const void*, UINT32, UINT32) override { return XAUDIO2_E_INVALID_CALL; }
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    HRESULT SetVolume(float, UINT32) override { return S_OK; }
    HRESULT SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) override
    {
        return XAUDIO2_E_INVALID_CALL;
    }
    void DestroyVoice() override { destroyed = true; }

    UINT32 channels = 0;
    bool destroyed = false;
};

class Engine : public IXAudio2 {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* deviceDetails) override;
    HRESULT Initialize(UINT32 flags, XAUDIO2_PROCESSOR processor) override;
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32 flags,
                              float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                              const XAUDIO2_VOICE_SENDS* sendList, const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels,
                                 UINT32 inputSampleRate, UINT32 flags, UINT32 deviceIndex,
                                 const XAUDIO2_EFFECT_CHAIN* effectChain) override;
    void GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* perfData) override;

    // The device.
    DWORD speakerMask = 0x3;
    bool failInitialize = false;
    bool failMaster = false;
    bool failSourceVoices = false;
    XAUDIO2_PERFORMANCE_DATA performance{};
    int performanceQueries = 0;

    // What was made.
    ULONG refs = 1;
    Master master;
    bool masterCreated = false;
    std::vector<std::unique_ptr<Voice>> voices;
    int destroyedVoices() const;
};

// Puts a fresh fake engine in place of CLSID_XAudio2 for its life.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Engine& engine() { return *mEngine; }

private:
    std::unique_ptr<Engine> mEngine;
    OS_ComClassFactory mPrevious;
};

} // namespace fake
