// The XAudio2 engine over FAudio: its COM class, device details, the
// mastering voice and the checks made before a source voice is created.
#include "xaudio2_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

const CLSID CLSID_XAudio2 = {0x4c6d1a02, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x01}};
const CLSID CLSID_XAudio2_Debug = {0x4c6d1a02, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x02}};
const IID IID_IXAudio2 = {0x4c6d1a02, 0x7a51, 0x4f0e, {0x9b, 0x61, 0x10, 0x2e, 0x5d, 0x33, 0x01, 0x03}};

namespace xaudio2 {

namespace {

// The XAudio2 version FAudio imitates.
constexpr std::uint8_t kXAudio2Version = 7;
constexpr UINT32 kMaxChannels = 8;

// Replaces the channel layout that GetDeviceDetails reports for device 0; a mask of 0 leaves the
// device's own layout in place.
std::atomic<DWORD> s_speakerMask{0};

// The variable exists for its initializer, which registers the class before CoCreateInstance is
// asked for it. Both CLSIDs lead to the same Engine.
[[maybe_unused]] const bool s_registered = [] {
    OS_RegisterComClass(CLSID_XAudio2, &Engine::Create);
    OS_RegisterComClass(CLSID_XAudio2_Debug, &Engine::Create);
    return true;
}();

// The sources FAudio mixes: PCM of 8 or 16 bits, whole frames.
bool PlayableFormat(const WAVEFORMATEX& format)
{
    // Block align must match the other fields: 2 channels of 16 bits need 2 * 16 / 8 = 4. A header
    // that disagrees with itself is refused before FAudio sees it.
    return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels >= 1 && format.nChannels <= kMaxChannels &&
        (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
        format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
        format.nSamplesPerSec >= XAUDIO2_MIN_SAMPLE_RATE && format.nSamplesPerSec <= XAUDIO2_MAX_SAMPLE_RATE;
}

} // namespace

// QueryInterface adds the caller's reference and the Release after it drops the one held during
// creation. If the interface is unknown, that Release is the last and deletes the engine.
HRESULT Engine::Create(REFIID iid, void** object)
{
    auto* engine = new (std::nothrow) Engine();
    if (!engine) {
        return E_OUTOFMEMORY;
    }
    if (FAudioCOMConstructEXT(&engine->mAudio, kXAudio2Version) != 0) {
        // The destructor releases mAudio when it is set, so it is cleared after a failed
        // construction.
        engine->mAudio = nullptr;
        engine->Release();
        return E_OUTOFMEMORY;
    }
    const HRESULT result = engine->QueryInterface(iid, object);
    engine->Release();
    return result;
}

Engine::~Engine()
{
    if (mAudio) {
        FAudio_Release(mAudio);
    }
}

HRESULT Engine::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IXAudio2) {
        // Both interface IDs give the same IXAudio2 pointer, and the reference is taken before the
        // pointer is handed out.
        AddRef();
        *object = static_cast<IXAudio2*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Engine::AddRef()
{
    // Taking a reference needs no ordering, as the caller already holds one. Release uses acquire
    // and release, so the thread that deletes the engine sees what others wrote before letting go.
    return mRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG Engine::Release()
{
    const ULONG left = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT Engine::GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* deviceDetails)
{
    if (!deviceDetails) {
        return E_INVALIDARG;
    }
    FAudioDeviceDetails details{};
    const std::uint32_t result = FAudio_GetDeviceDetails(mAudio, index, &details);
    if (result != 0) {
        return static_cast<HRESULT>(result);
    }
    *deviceDetails = XAUDIO2_DEVICE_DETAILS{};
    // The strings are copied one element at a time with a cast, so FAudio's character type need
    // not be WCHAR.
    for (int i = 0; i < 256; ++i) {
        deviceDetails->DeviceID[i] = static_cast<WCHAR>(details.DeviceID[i]);
        deviceDetails->DisplayName[i] = static_cast<WCHAR>(details.DisplayName[i]);
    }
    // Ends both strings even if FAudio filled all 256 elements.
    deviceDetails->DeviceID[255] = 0;
    deviceDetails->DisplayName[255] = 0;
    deviceDetails->Role = static_cast<XAUDIO2_DEVICE_ROLE>(details.Role);
    WAVEFORMATEXTENSIBLE& out = deviceDetails->OutputFormat;
    const FAudioWaveFormatExtensible& in = details.OutputFormat;
    out.Format.wFormatTag = in.Format.wFormatTag;
    out.Format.nChannels = in.Format.nChannels;
    out.Format.nSamplesPerSec = in.Format.nSamplesPerSec;
    out.Format.nAvgBytesPerSec = in.Format.nAvgBytesPerSec;
    out.Format.nBlockAlign = in.Format.nBlockAlign;
    out.Format.wBitsPerSample = in.Format.wBitsPerSample;
    out.Format.cbSize = in.Format.cbSize;
    out.Samples.wValidBitsPerSample = in.Samples.wValidBitsPerSample;
    out.dwChannelMask = in.dwChannelMask;
    out.SubFormat = {in.SubFormat.Data1, in.SubFormat.Data2, in.SubFormat.Data3, {}};
    std::copy(std::begin(in.SubFormat.Data4), std::end(in.SubFormat.Data4), out.SubFormat.Data4);
    const DWORD mask = s_speakerMask.load(std::memory_order_relaxed);
    // The fields that depend on the channel count are worked out again so the format stays
    // consistent. A mask of 0x3F has 6 bits set: with 16-bit samples at 48000 Hz that makes 6
    // channels, a block of 12 bytes and 576000 bytes per second.
    if (index == 0 && mask != 0) {
        out.dwChannelMask = mask;
        out.Format.nChannels = static_cast<WORD>(std::popcount(mask));
        out.Format.nBlockAlign = static_cast<WORD>(out.Format.nChannels * out.Format.wBitsPerSample / 8);
        out.Format.nAvgBytesPerSec = out.Format.nBlockAlign * out.Format.nSamplesPerSec;
    }
    return S_OK;
}

HRESULT Engine::Initialize(UINT32 flags, XAUDIO2_PROCESSOR)
{
    // An engine is initialized once, and the debug flag is the one flag let through.
    if ((flags & ~XAUDIO2_DEBUG_ENGINE) != 0 || mInitialized) {
        return XAUDIO2_E_INVALID_CALL;
    }
    // FAudio picks its own mixing thread and has no debug engine.
    FAudio_Initialize(mAudio, 0, FAUDIO_DEFAULT_PROCESSOR);
    mInitialized = true;
    return S_OK;
}

HRESULT Engine::CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice, UINT32 inputChannels,
                                     UINT32 inputSampleRate, UINT32 flags, UINT32 deviceIndex,
                                     const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (!masteringVoice) {
        return E_INVALIDARG;
    }
    *masteringVoice = nullptr;
    // The engine has to be initialized and can have one mastering voice at a time; DestroyVoice
    // makes room for another. An empty effect chain is accepted like none.
    if (!mInitialized || mMaster || flags != 0 || (effectChain && effectChain->EffectCount > 0) ||
        inputChannels > kMaxChannels ||
        (inputSampleRate != XAUDIO2_DEFAULT_SAMPLERATE &&
         (inputSampleRate < XAUDIO2_MIN_SAMPLE_RATE || inputSampleRate > XAUDIO2_MAX_SAMPLE_RATE))) {
        return XAUDIO2_E_INVALID_CALL;
    }
    XAUDIO2_DEVICE_DETAILS details{};
    // Asked even when the caller names a channel count, so a bad device index fails here before a
    // voice is made.
    const HRESULT known = GetDeviceDetails(deviceIndex, &details);
    if (FAILED(known)) {
        return known;
    }
    // The default takes the device's count, including the speaker mask for device 0, kept within 1
    // to 8: a device reporting 0 gets 1, one reporting 12 gets 8.
    const UINT32 channels = inputChannels != XAUDIO2_DEFAULT_CHANNELS
        ? inputChannels
        : std::clamp<UINT32>(details.OutputFormat.Format.nChannels, 1, kMaxChannels);
    FAudioMasteringVoice* voice = nullptr;
    const std::uint32_t result =
        FAudio_CreateMasteringVoice(mAudio, &voice, channels, inputSampleRate, 0, deviceIndex, nullptr);
    if (result != 0 || !voice) {
        // FAudio may report success without a voice, and that must not reach the caller as
        // success.
        return result != 0 ? static_cast<HRESULT>(result) : XAUDIO2_E_DEVICE_INVALIDATED;
    }
    FAudioVoiceDetails voiceDetails{};
    FAudioVoice_GetVoiceDetails(voice, &voiceDetails);
    // The channel count is read back from the voice that was made. If the wrapper cannot be
    // allocated, the FAudio voice is destroyed, as nothing else would own it.
    auto* master = new (std::nothrow) MasteringVoice(this, voice, voiceDetails.InputChannels);
    if (!master) {
        FAudioVoice_DestroyVoice(voice);
        return E_OUTOFMEMORY;
    }
    mMaster = master;
    *masteringVoice = master;
    return S_OK;
}

HRESULT Engine::CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat, UINT32 flags,
                                  float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                                  const XAUDIO2_VOICE_SENDS* sendList, const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    if (!sourceVoice) {
        return E_INVALIDARG;
    }
    *sourceVoice = nullptr;
    // A source voice needs the mastering voice as its output, and a send list of its own is
    // refused. The ratio tests are negated so that NaN, for which each comparison is false, is
    // refused too.
    if (!mMaster || sendList || !sourceFormat || !PlayableFormat(*sourceFormat) ||
        (flags & ~XAUDIO2_VOICE_USEFILTER) != 0 || !(maxFrequencyRatio >= XAUDIO2_MIN_FREQ_RATIO) ||
        !(maxFrequencyRatio <= XAUDIO2_MAX_FREQ_RATIO)) {
        return XAUDIO2_E_INVALID_CALL;
    }
    SourceVoice* voice = nullptr;
    const HRESULT created =
        SourceVoice::Create(mAudio, mMaster, *sourceFormat, flags, maxFrequencyRatio, callback, &voice);
    if (FAILED(created)) {
        return created;
    }
    if (effectChain) {
        // The voice already exists at this point, so a refused chain has to destroy it;
        // sourceVoice stays null.
        const HRESULT chained = voice->SetEffectChain(effectChain);
        if (FAILED(chained)) {
            voice->DestroyVoice();
            return chained;
        }
    }
    *sourceVoice = voice;
    return S_OK;
}

void Engine::GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* perfData)
{
    if (!perfData) {
        return;
    }
    // The result below is filled by position, so the order of the values has to follow the fields
    // of XAUDIO2_PERFORMANCE_DATA.
    FAudioPerformanceData data{};
    FAudio_GetPerformanceData(mAudio, &data);
    *perfData = XAUDIO2_PERFORMANCE_DATA{data.AudioCyclesSinceLastQuery,
                                         data.TotalCyclesSinceLastQuery,
                                         data.MinimumCyclesPerQuantum,
                                         data.MaximumCyclesPerQuantum,
                                         data.MemoryUsageInBytes,
                                         data.CurrentLatencyInSamples,
                                         data.GlitchesSinceEngineStarted,
                                         data.ActiveSourceVoiceCount,
                                         data.TotalSourceVoiceCount,
                                         data.ActiveSubmixVoiceCount,
                                         data.ActiveResamplerCount,
                                         data.ActiveMatrixMixCount,
                                         data.ActiveXmaSourceVoices,
                                         data.ActiveXmaStreams};
}

// ---- the mastering voice ----------------------------------------------------------------

MasteringVoice::MasteringVoice(Engine* engine, FAudioMasteringVoice* voice, UINT32 channels)
    : mEngine(engine), mVoice(voice), mChannels(channels)
{
    // The voice holds a reference to the engine, so the engine and its FAudio object outlive a
    // caller's last Release until DestroyVoice.
    mEngine->AddRef();
}

HRESULT MasteringVoice::SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain)
{
    // No effects on the output: only an empty chain is accepted.
    return (!effectChain || effectChain->EffectCount == 0) ? S_OK : XAUDIO2_E_INVALID_CALL;
}

HRESULT MasteringVoice::SetEffectParameters(UINT32, const void*, UINT32, UINT32)
{
    // SetEffectChain accepts no effects, so there is none whose parameters could be set.
    return XAUDIO2_E_INVALID_CALL;
}

HRESULT MasteringVoice::SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS*, UINT32)
{
    // Filters apply to source voices only; XAudio2 ignores them here.
    return S_OK;
}

HRESULT MasteringVoice::SetVolume(float volume, UINT32)
{
    // NaN is stopped here so that it does not get into the mix as a factor.
    if (std::isnan(volume)) {
        return XAUDIO2_E_INVALID_CALL;
    }
    return static_cast<HRESULT>(FAudioVoice_SetVolume(mVoice, volume, FAUDIO_COMMIT_NOW));
}

HRESULT MasteringVoice::SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32)
{
    // The output sends nowhere.
    return XAUDIO2_E_INVALID_CALL;
}

void MasteringVoice::DestroyVoice()
{
    // The FAudio voice goes first, while the engine still exists. ForgetMaster has to come before
    // Release, because Release may delete the engine, and no member may be used after the delete.
    FAudioVoice_DestroyVoice(mVoice);
    mEngine->ForgetMaster();
    mEngine->Release();
    delete this;
}

} // namespace xaudio2

HRESULT XAudio2Create(IXAudio2** xaudio2, UINT32 flags, XAUDIO2_PROCESSOR processor)
{
    if (!xaudio2) {
        return E_INVALIDARG;
    }
    *xaudio2 = nullptr;
    IXAudio2* engine = nullptr;
    // The debug flag picks the CLSID and is also passed on to Initialize, which accepts it.
    HRESULT result = CoCreateInstance((flags & XAUDIO2_DEBUG_ENGINE) ? CLSID_XAudio2_Debug : CLSID_XAudio2, nullptr,
                                      CLSCTX_INPROC_SERVER, IID_IXAudio2, reinterpret_cast<void**>(&engine));
    if (FAILED(result)) {
        return result;
    }
    result = engine->Initialize(flags, processor);
    if (FAILED(result)) {
        // An engine that failed to initialize is given back, and the caller's pointer stays null.
        engine->Release();
        return result;
    }
    *xaudio2 = engine;
    return S_OK;
}

// Takes effect the next time device details are read. A mastering voice that already exists keeps
// the channel count it was made with.
void XAudio2StandIn_SetSpeakerMask(DWORD channelMask)
{
    xaudio2::s_speakerMask.store(channelMask, std::memory_order_relaxed);
}
