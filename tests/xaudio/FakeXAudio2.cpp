/*
 * Implements an engine and voices that store what they are asked in public fields and answer with
 * results a test can preset. Scope registers CreateCurrent for CLSID_XAudio2, so a request for
 * that class reaches the current engine's QueryInterface. The engine makes source voices, keeps
 * them in its own list and hands out plain pointers. DestroyVoice only marks a voice, so a test
 * can still read it until the engine goes. Reference counts on the engine are plain numbers; Scope
 * owns the object and frees it.
 */
#include "FakeXAudio2.h"

#include <cwchar>

#include <algorithm>
#include <bit>
#include <cstring>

namespace fake {

namespace {

// CreateCurrent takes no context argument, so it finds its engine here. There is room for one
// engine, so Scopes must not overlap.
Engine* s_current = nullptr;

HRESULT CreateCurrent(REFIID iid, void** object)
{
    return s_current->QueryInterface(iid, object);
}

} // namespace

// ---- voice -----------------------------------------------------------------------------

Voice::~Voice()
{
    if (effect) {
        effect->Release();
    }
}

HRESULT Voice::SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    // The held reference is given up first. A null chain, or one with no effects, then leaves
    // effect null and effectCount 0.
    if (effect) {
        effect->Release();
        effect = nullptr;
    }
    effectCount = effectChain ? effectChain->EffectCount : 0;
    if (effectCount > 0) {
        // Only the first effect is kept, with a reference of its own, so it stays readable after
        // the caller drops the chain.
        effect = effectChain->pEffectDescriptors[0].pEffect;
        effect->AddRef();
    }
    return S_OK;
}

HRESULT Voice::SetEffectParameters(UINT32, const void* parameters, UINT32 parametersByteSize, UINT32)
{
    const auto* bytes = static_cast<const std::uint8_t*>(parameters);
    // Copied before the preset result is returned, so a refused call still leaves its parameters
    // here.
    effectParameters.assign(bytes, bytes + parametersByteSize);
    return effectParameterResult;
}

HRESULT Voice::SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters, UINT32)
{
    filter = *parameters;
    return S_OK;
}

HRESULT Voice::SetVolume(float value, UINT32)
{
    volume = value;
    return S_OK;
}

HRESULT Voice::SetOutputMatrix(IXAudio2Voice*, UINT32 sourceChannels, UINT32 destinationChannels,
                               const float* levelMatrix, UINT32)
{
    ++matrixCalls;
    matrixSources = sourceChannels;
    matrixDestinations = destinationChannels;
    // One level for each pair of source and destination: 2 sources and 6 destinations give 12
    // floats.
    matrix.assign(levelMatrix, levelMatrix + sourceChannels * destinationChannels);
    return S_OK;
}

void Voice::DestroyVoice()
{
    destroyed = true;
    running = false;
}

HRESULT Voice::Start(UINT32, UINT32)
{
    running = true;
    ++starts;
    return S_OK;
}

HRESULT Voice::Stop(UINT32, UINT32)
{
    running = false;
    return S_OK;
}

HRESULT Voice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWMA)
{
    // A refused buffer leaves no trace: neither submitted nor queued changes.
    if (FAILED(submitResult)) {
        return submitResult;
    }
    Submitted record{buffer->Flags, buffer->AudioBytes, buffer->LoopCount, bufferWMA != nullptr, {}};
    record.data.assign(buffer->pAudioData, buffer->pAudioData + buffer->AudioBytes);
    submitted.push_back(std::move(record));
    // submitted keeps the whole history, while queued is what GetState reports; a flush clears
    // only queued.
    ++queued;
    return S_OK;
}

HRESULT Voice::FlushSourceBuffers()
{
    ++flushes;
    queued = 0;
    return S_OK;
}

void Voice::GetState(XAUDIO2_VOICE_STATE* voiceState)
{
    *voiceState = XAUDIO2_VOICE_STATE{nullptr, static_cast<UINT32>(queued), samplesPlayed};
}

HRESULT Voice::SetFrequencyRatio(float value, UINT32)
{
    ratio = value;
    return S_OK;
}

// ---- engine ----------------------------------------------------------------------------

HRESULT Engine::QueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IXAudio2 || iid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IXAudio2*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Engine::GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* deviceDetails)
{
    if (index != 0) {
        return XAUDIO2_E_INVALID_CALL;
    }
    *deviceDetails = XAUDIO2_DEVICE_DETAILS{};
    std::wcscpy(deviceDetails->DeviceID, L"fake:0");
    deviceDetails->OutputFormat.Format.nSamplesPerSec = 48000;
    deviceDetails->OutputFormat.Format.wBitsPerSample = 16;
    deviceDetails->OutputFormat.dwChannelMask = speakerMask;
    // One channel for each set speaker bit: 0x3F gives 6 and 0x33 gives 4.
    deviceDetails->OutputFormat.Format.nChannels = static_cast<WORD>(std::popcount(speakerMask));
    return S_OK;
}

HRESULT Engine::Initialize(UINT32, XAUDIO2_PROCESSOR)
{
    return failInitialize ? XAUDIO2_E_INVALID_CALL : S_OK;
}

HRESULT Engine::CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32,
                                  float, IXAudio2VoiceCallback* callback, const XAUDIO2_VOICE_SENDS*,
                                  const XAUDIO2_EFFECT_CHAIN*)
{
    if (failSourceVoices) {
        *sourceVoice = nullptr;
        return XAUDIO2_E_INVALID_CALL;
    }
    // Each voice has its own allocation, so pointers handed out stay valid while the list grows.
    auto voice = std::make_unique<Voice>();
    voice->format = *sourceFormat;
    voice->callback = callback;
    *sourceVoice = voice.get();
    voices.push_back(std::move(voice));
    return S_OK;
}

HRESULT Engine::CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels, UINT32,
                                     UINT32, UINT32, const XAUDIO2_EFFECT_CHAIN*)
{
    if (failMaster) {
        *masteringVoice = nullptr;
        return XAUDIO2_E_DEVICE_INVALIDATED;
    }
    // Zero input channels asks for the device's own count, taken from the speaker mask: 0x3 gives
    // 2.
    master.channels = inputChannels ? inputChannels : static_cast<UINT32>(std::popcount(speakerMask));
    masterCreated = true;
    *masteringVoice = &master;
    return S_OK;
}

void Engine::GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* perfData)
{
    ++performanceQueries;
    *perfData = performance;
}

int Engine::destroyedVoices() const
{
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const auto& v) { return v->destroyed; }));
}

// ---- scope -----------------------------------------------------------------------------

Scope::Scope() : mEngine(std::make_unique<Engine>())
{
    s_current = mEngine.get();
    mPrevious = OS_RegisterComClass(CLSID_XAudio2, CreateCurrent);
}

Scope::~Scope()
{
    // The old factory goes back before the pointer is cleared, so CreateCurrent is no longer
    // registered by this Scope when its engine is gone.
    OS_RegisterComClass(CLSID_XAudio2, mPrevious);
    s_current = nullptr;
}

} // namespace fake
