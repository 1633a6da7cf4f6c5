// XAudio2 2.7 as the engine's second sound system calls it, with its reverb
// effect, carried out on FAudio (the same voice model: an engine, one
// mastering voice, source voices with buffer queues, output matrices and
// effect chains).
//
// The engine is made through COM (CoCreateInstance of CLSID_XAudio2, as
// XAudio2Create does); with no audio output the mastering voice cannot be
// created. Calls are checked as XAudio2 checks them, so a bad argument
// fails with XAUDIO2_E_INVALID_CALL instead of reaching the mixer. Only PCM
// sources (8 or 16 bits, 1 to 8 channels) are played: xWMA is refused.
#pragma once

#include "port/com.h"
#include "port/mmsystem.h"

using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;

// ---- results -------------------------------------------------------------------
constexpr HRESULT XAUDIO2_E_INVALID_CALL = static_cast<HRESULT>(0x88960001u);
constexpr HRESULT XAUDIO2_E_XAPO_CREATION_FAILED = static_cast<HRESULT>(0x88960003u);
constexpr HRESULT XAUDIO2_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88960004u);

// ---- classes and interfaces ----------------------------------------------------------
extern const CLSID CLSID_XAudio2;
extern const CLSID CLSID_XAudio2_Debug;
extern const CLSID CLSID_AudioReverb;
extern const CLSID CLSID_AudioReverb_Debug;
extern const IID IID_IXAudio2;

// ---- constants -----------------------------------------------------------------------
constexpr UINT32 XAUDIO2_DEBUG_ENGINE = 0x1;
constexpr UINT32 XAUDIO2_COMMIT_NOW = 0;
constexpr UINT32 XAUDIO2_DEFAULT_CHANNELS = 0;
constexpr UINT32 XAUDIO2_DEFAULT_SAMPLERATE = 0;
constexpr float XAUDIO2_DEFAULT_FREQ_RATIO = 2.0f;
constexpr float XAUDIO2_MAX_FREQ_RATIO = 1024.0f;
constexpr float XAUDIO2_MIN_FREQ_RATIO = 1.0f / 1024.0f;
constexpr UINT32 XAUDIO2_MIN_SAMPLE_RATE = 1000;
constexpr UINT32 XAUDIO2_MAX_SAMPLE_RATE = 200000;
constexpr UINT32 XAUDIO2_MAX_QUEUED_BUFFERS = 64;
constexpr UINT32 XAUDIO2_MAX_LOOP_COUNT = 254;
constexpr UINT32 XAUDIO2_LOOP_INFINITE = 255;
constexpr UINT32 XAUDIO2_END_OF_STREAM = 0x40;
constexpr UINT32 XAUDIO2_VOICE_USEFILTER = 0x8;
constexpr UINT32 XAUDIO2_PLAY_TAILS = 0x20;

using XAUDIO2_PROCESSOR = UINT32;
constexpr XAUDIO2_PROCESSOR XAUDIO2_DEFAULT_PROCESSOR = 0xFFFFFFFFu;

// Speaker positions of a channel mask.
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
constexpr DWORD SPEAKER_FRONT_CENTER = 0x4;
constexpr DWORD SPEAKER_LOW_FREQUENCY = 0x8;
constexpr DWORD SPEAKER_BACK_LEFT = 0x10;
constexpr DWORD SPEAKER_BACK_RIGHT = 0x20;

// ---- records -------------------------------------------------------------------------
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};

enum XAUDIO2_DEVICE_ROLE : UINT32 {
    NotDefaultDevice = 0x0,
    DefaultConsoleDevice = 0x1,
    DefaultMultimediaDevice = 0x2,
    DefaultCommunicationsDevice = 0x4,
    DefaultGameDevice = 0x8,
    GlobalDefaultDevice = 0xF,
};

struct XAUDIO2_DEVICE_DETAILS {
    WCHAR DeviceID[256];
    WCHAR DisplayName[256];
    XAUDIO2_DEVICE_ROLE Role;
    WAVEFORMATEXTENSIBLE OutputFormat;
};

struct XAUDIO2_PERFORMANCE_DATA {
    UINT64 AudioCyclesSinceLastQuery;
    UINT64 TotalCyclesSinceLastQuery;
    UINT32 MinimumCyclesPerQuantum;
    UINT32 MaximumCyclesPerQuantum;
    UINT32 MemoryUsageInBytes;
    UINT32 CurrentLatencyInSamples;
    UINT32 GlitchesSinceEngineStarted;
    UINT32 ActiveSourceVoiceCount;
    UINT32 TotalSourceVoiceCount;
    UINT32 ActiveSubmixVoiceCount;
    UINT32 ActiveResamplerCount;
    UINT32 ActiveMatrixMixCount;
    UINT32 ActiveXmaSourceVoices;
    UINT32 ActiveXmaStreams;
};

// One effect of a chain: the effect object (the voice keeps a reference of
// its own), whether it starts enabled, and the channels it puts out.
struct XAUDIO2_EFFECT_DESCRIPTOR {
    IUnknown* pEffect;
    BOOL InitialState;
    UINT32 OutputChannels;
};

struct XAUDIO2_EFFECT_CHAIN {
    UINT32 EffectCount;
    XAUDIO2_EFFECT_DESCRIPTOR* pEffectDescriptors;
};

enum XAUDIO2_FILTER_TYPE : UINT32 {
    LowPassFilter,
    BandPassFilter,
    HighPassFilter,
    NotchFilter,
};

struct XAUDIO2_FILTER_PARAMETERS {
    XAUDIO2_FILTER_TYPE Type;
    float Frequency;
    float OneOverQ;
};

// Play and loop regions are sample frames; zero lengths mean "to the end".
struct XAUDIO2_BUFFER {
    UINT32 Flags;
    UINT32 AudioBytes;
    const BYTE* pAudioData;
    UINT32 PlayBegin;
    UINT32 PlayLength;
    UINT32 LoopBegin;
    UINT32 LoopLength;
    UINT32 LoopCount;
    void* pContext;
};

struct XAUDIO2_BUFFER_WMA {
    const UINT32* pDecodedPacketCumulativeBytes;
    UINT32 PacketCount;
};

struct XAUDIO2_VOICE_STATE {
    void* pCurrentBufferContext;
    UINT32 BuffersQueued;
    UINT64 SamplesPlayed;
};

// Voices send to the mastering voice only, so a send list is never given.
struct XAUDIO2_VOICE_SENDS;

// ---- interfaces ------------------------------------------------------------------------
struct IXAudio2Voice {
    // An empty chain (null) removes the effects; the last effect must put out
    // as many channels as the voice did before.
    virtual HRESULT SetEffectChain(const XAUDIO2_EFFECT_CHAIN* effectChain) = 0;
    virtual HRESULT SetEffectParameters(UINT32 effectIndex, const void* parameters, UINT32 parametersByteSize,
                                        UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // Only voices made with XAUDIO2_VOICE_USEFILTER filter; on others it is
    // accepted and has no effect.
    virtual HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* parameters,
                                        UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual HRESULT SetVolume(float volume, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // levelMatrix[destination * sourceChannels + source]; the counts must be
    // the voice's output channels and the destination's input channels.
    virtual HRESULT SetOutputMatrix(IXAudio2Voice* destinationVoice, UINT32 sourceChannels,
                                    UINT32 destinationChannels, const float* levelMatrix,
                                    UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // Once it returns, no callback of the voice runs any more.
    virtual void DestroyVoice() = 0;

protected:
    ~IXAudio2Voice() = default;
};

struct IXAudio2SourceVoice : IXAudio2Voice {
    virtual HRESULT Start(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // XAUDIO2_PLAY_TAILS lets effects ring out.
    virtual HRESULT Stop(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // The bytes stay the caller's until the buffer has played or been
    // flushed. xWMA packet tables are refused with the format.
    virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA* bufferWMA = nullptr) = 0;
    virtual HRESULT FlushSourceBuffers() = 0;
    virtual void GetState(XAUDIO2_VOICE_STATE* voiceState) = 0;
    // Limited to XAUDIO2_MIN_FREQ_RATIO and the voice's maximum.
    virtual HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;

protected:
    ~IXAudio2SourceVoice() = default;
};

struct IXAudio2MasteringVoice : IXAudio2Voice {
protected:
    ~IXAudio2MasteringVoice() = default;
};

// Called on the mixer thread. OnVoiceProcessingPassStart tells how many
// bytes the voice needs at once (0 while enough is queued); buffers may be
// submitted from inside it.
struct IXAudio2VoiceCallback {
    virtual void OnVoiceProcessingPassStart(UINT32 bytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void* bufferContext) = 0;
    virtual void OnBufferEnd(void* bufferContext) = 0;
    virtual void OnLoopEnd(void* bufferContext) = 0;
    virtual void OnVoiceError(void* bufferContext, HRESULT error) = 0;

protected:
    ~IXAudio2VoiceCallback() = default;
};

struct IXAudio2 : IUnknown {
    virtual HRESULT GetDeviceDetails(UINT32 index, XAUDIO2_DEVICE_DETAILS* deviceDetails) = 0;
    virtual HRESULT Initialize(UINT32 flags = 0, XAUDIO2_PROCESSOR processor = XAUDIO2_DEFAULT_PROCESSOR) = 0;
    // Sends go to the mastering voice, which must exist (sendList null).
    virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** sourceVoice, const WAVEFORMATEX* sourceFormat,
                                      UINT32 flags = 0, float maxFrequencyRatio = XAUDIO2_DEFAULT_FREQ_RATIO,
                                      IXAudio2VoiceCallback* callback = nullptr,
                                      const XAUDIO2_VOICE_SENDS* sendList = nullptr,
                                      const XAUDIO2_EFFECT_CHAIN* effectChain = nullptr) = 0;
    // One mastering voice per engine; it opens the output device.
    virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** masteringVoice,
                                         UINT32 inputChannels = XAUDIO2_DEFAULT_CHANNELS,
                                         UINT32 inputSampleRate = XAUDIO2_DEFAULT_SAMPLERATE, UINT32 flags = 0,
                                         UINT32 deviceIndex = 0, const XAUDIO2_EFFECT_CHAIN* effectChain = nullptr) = 0;
    virtual void GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* perfData) = 0;

protected:
    ~IXAudio2() = default;
};

// CoCreateInstance of CLSID_XAudio2 (CLSID_XAudio2_Debug with
// XAUDIO2_DEBUG_ENGINE), then Initialize; the object is released again when
// Initialize fails.
HRESULT XAudio2Create(IXAudio2** xaudio2, UINT32 flags = 0, XAUDIO2_PROCESSOR processor = XAUDIO2_DEFAULT_PROCESSOR);

// ---- the reverb effect ------------------------------------------------------------------
// Its native parameters: 52 bytes, as SetEffectParameters takes them.
struct XAUDIO2FX_REVERB_PARAMETERS {
    float WetDryMix;
    UINT32 ReflectionsDelay;
    BYTE ReverbDelay;
    BYTE RearDelay;
    BYTE PositionLeft;
    BYTE PositionRight;
    BYTE PositionMatrixLeft;
    BYTE PositionMatrixRight;
    BYTE EarlyDiffusion;
    BYTE LateDiffusion;
    BYTE LowEQGain;
    BYTE LowEQCutoff;
    BYTE HighEQGain;
    BYTE HighEQCutoff;
    float RoomFilterFreq;
    float RoomFilterMain;
    float RoomFilterHF;
    float ReflectionsGain;
    float ReverbGain;
    float DecayTime;
    float Density;
    float RoomSize;
};
static_assert(sizeof(XAUDIO2FX_REVERB_PARAMETERS) == 52);

// An I3DL2 environment, as the published presets give it.
struct XAUDIO2FX_REVERB_I3DL2_PARAMETERS {
    float WetDryMix;
    INT Room;
    INT RoomHF;
    float RoomRolloffFactor;
    float DecayTime;
    float DecayHFRatio;
    INT Reflections;
    float ReflectionsDelay;
    INT Reverb;
    float ReverbDelay;
    float Diffusion;
    float Density;
    float HFReference;
};

// The 30 I3DL2 presets in their published order, with FAudioFX's values.
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_DEFAULT;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_GENERIC;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_PADDEDCELL;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_ROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_BATHROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_LIVINGROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_STONEROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_AUDITORIUM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_CONCERTHALL;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_CAVE;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_ARENA;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_HANGAR;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_CARPETEDHALLWAY;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_HALLWAY;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_STONECORRIDOR;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_ALLEY;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_FOREST;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_CITY;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_MOUNTAINS;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_QUARRY;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_PLAIN;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_PARKINGLOT;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_SEWERPIPE;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_UNDERWATER;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_SMALLROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_MEDIUMROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_LARGEROOM;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_MEDIUMHALL;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_LARGEHALL;
extern const XAUDIO2FX_REVERB_I3DL2_PARAMETERS XAUDIO2FX_I3DL2_PRESET_PLATE;

// FAudioFX's conversion of an I3DL2 environment to native parameters.
void ReverbConvertI3DL2ToNative(const XAUDIO2FX_REVERB_I3DL2_PARAMETERS* i3dl2, XAUDIO2FX_REVERB_PARAMETERS* native);

// CoCreateInstance of CLSID_AudioReverb (CLSID_AudioReverb_Debug with flag
// 0x1) for IID_IUnknown: an effect for one XAUDIO2_EFFECT_DESCRIPTOR, with
// 1 or 2 input channels and as many (or 6) output channels, at 20000 to
// 48000 Hz.
HRESULT XAudio2CreateReverb(IUnknown** apo, UINT32 flags = 0);

// ---- test hook -------------------------------------------------------------------------
// The speaker layout device 0 reports from now on (its channel mask; the
// channel count follows from it), and so the channels of a mastering voice
// made with XAUDIO2_DEFAULT_CHANNELS. 0 restores the device's own layout.
void XAudio2StandIn_SetSpeakerMask(DWORD channelMask);
