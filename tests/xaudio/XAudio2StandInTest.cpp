// The XAudio2, reverb and X3DAudio stand-ins over FAudio, on SDL's dummy
// (or disk) audio driver.
#include "TestSupport.h"

#include "port/com.h"
#include "port/x3daudio.h"
#include "port/xaudio2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Drives the audio layer through its XAudio2 and X3DAudio calls and checks results, refusals and,
// in one test, the mixed samples themselves. Tests on the fixture share one order: COM comes up
// first, then the engine, then the mastering voice, then source voices, and teardown runs the
// other way. The class registry test and the mix test bring COM up and down themselves, and the
// X3DAudio test needs no engine at all. Mixing goes on beside the test thread, so results that
// depend on it are polled against a deadline instead of being expected at once.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits = 16)
{
    // Bytes in one frame over all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at
    // 48000 Hz the byte rate becomes 192000.
    const WORD align = WORD(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Holds the engine and the mastering voice a test opens. Both start as null and are checked on the
// way down, so a test may stop at any point, or never get a mastering voice, and still be cleaned
// up.
class XAudio2Test : public ::testing::Test {
protected:
    // SUCCEEDED also accepts S_FALSE, which COM returns for a thread that is already initialised.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override
    {
        // The voice belongs to the engine, so it goes first, and the engine goes before COM does.
        // Source voices are not tracked here; the tests destroy their own, which must happen
        // before the mastering voice they feed is gone.
        if (mMaster) {
            mMaster->DestroyVoice();
        }
        if (mEngine) {
            mEngine->Release();
        }
        // The speaker mask is set without an engine and so does not end with one. Without this
        // reset the six-speaker layout of one test would carry over into the next.
        XAudio2StandIn_SetSpeakerMask(0);
        CoUninitialize();
    }
    void Open(UINT32 channels = XAUDIO2_DEFAULT_CHANNELS)
    {
        ASSERT_EQ(XAudio2Create(&mEngine), S_OK);
        ASSERT_EQ(mEngine->CreateMasteringVoice(&mMaster, channels), S_OK);
    }
    // The caller owns the returned voice and checks it for null. EXPECT is used because the ASSERT
    // macros return without a value and cannot stand in a function that returns one.
    IXAudio2SourceVoice* Voice(WORD channels, IXAudio2VoiceCallback* callback = nullptr)
    {
        const WAVEFORMATEX format = Pcm(channels, 48000);
        IXAudio2SourceVoice* voice = nullptr;
        EXPECT_EQ(mEngine->CreateSourceVoice(&voice, &format, 0, 2.0f, callback), S_OK);
        return voice;
    }

    IXAudio2* mEngine = nullptr;
    IXAudio2MasteringVoice* mMaster = nullptr;
};

// Uses no fixture, because the first check needs a thread on which COM has not been initialised
// yet.
TEST(XAudio2Com, EnginesComeFromTheClassRegistryOfAThreadWithCom)
{
    IXAudio2* engine = nullptr;
    EXPECT_EQ(XAudio2Create(&engine), CO_E_NOTINITIALIZED);
    EXPECT_EQ(engine, nullptr);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // Starts as a non-null pointer, so the null check after the failed call proves that the call
    // cleared it.
    void* object = &engine;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // The outer object is a dummy that must never be dereferenced. Being non-null is enough to ask
    // for aggregation, which the class has to refuse.
    EXPECT_EQ(CoCreateInstance(CLSID_XAudio2, reinterpret_cast<IUnknown*>(1), CLSCTX_INPROC_SERVER, IID_IXAudio2,
                               &object),
              CLASS_E_NOAGGREGATION);
    IUnknown* reverb = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, unknown, &object),
              E_NOINTERFACE);
    EXPECT_EQ(XAudio2CreateReverb(&reverb), S_OK);
    ASSERT_NE(reverb, nullptr);
    // A count of 0 shows that the creator held the only reference.
    EXPECT_EQ(reverb->Release(), 0u);

    // A registration replaces the class until the old factory is put back.
    const auto refuse = [](REFIID, void** out) -> HRESULT {
        *out = nullptr;
        return E_OUTOFMEMORY;
    };
    // Registering hands back the factory it replaces. The test keeps that pointer, sees its own
    // factory fail the creation, then registers the old one and gets its own back. Leaving this
    // out would make later reverb creations in the same process fail.
    const OS_ComClassFactory previous = OS_RegisterComClass(CLSID_AudioReverb, refuse);
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(XAudio2CreateReverb(&reverb), E_OUTOFMEMORY);
    EXPECT_EQ(OS_RegisterComClass(CLSID_AudioReverb, previous), refuse);
    EXPECT_EQ(XAudio2CreateReverb(&reverb), S_OK);
    reverb->Release();
    CoUninitialize();
}

TEST_F(XAudio2Test, WithoutAnAudioOutputTheMasteringVoiceFailsCleanly)
{
    // Set before the engine exists, so that the missing driver is what the device query and the
    // mastering voice meet. Creating the engine itself must still succeed.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    ASSERT_EQ(XAudio2Create(&mEngine), S_OK);
    XAUDIO2_DEVICE_DETAILS details{};
    EXPECT_TRUE(FAILED(mEngine->GetDeviceDetails(0, &details)));
    EXPECT_TRUE(FAILED(mEngine->CreateMasteringVoice(&mMaster)));
    EXPECT_EQ(mMaster, nullptr);
    const WAVEFORMATEX format = Pcm(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    // A source voice needs a mastering voice to play into, and creating that one has just failed.
    EXPECT_EQ(mEngine->CreateSourceVoice(&voice, &format), XAUDIO2_E_INVALID_CALL);
}

TEST_F(XAudio2Test, DeviceDetailsGiveTheSpeakerLayoutAndTheMasterMixesToIt)
{
    // The mask has to be in place before Open, which asks for the default channel count and so
    // takes the layout from the device. The six flags are the bits 0x01 to 0x20, which add up to
    // 0x3F and give six channels.
    XAudio2StandIn_SetSpeakerMask(SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_FRONT_CENTER |
                                  SPEAKER_LOW_FREQUENCY | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT);
    Open();
    XAUDIO2_DEVICE_DETAILS details{};
    ASSERT_EQ(mEngine->GetDeviceDetails(0, &details), S_OK);
    EXPECT_EQ(details.OutputFormat.dwChannelMask, 0x3Fu);
    EXPECT_EQ(details.OutputFormat.Format.nChannels, 6);
    EXPECT_NE(details.DisplayName[0], 0);
    IXAudio2MasteringVoice* second = nullptr;
    // An engine takes one mastering voice; a second is refused while the first lives.
    EXPECT_EQ(mEngine->CreateMasteringVoice(&second), XAUDIO2_E_INVALID_CALL);

    IXAudio2SourceVoice* voice = Voice(2);
    ASSERT_NE(voice, nullptr);
    // Levels are stored by output speaker, with one entry per source channel: entry = 2 * speaker
    // + source. Entry 0 sends left to left and entry 3 (2 * 1 + 1) sends right to right, and the
    // other four speakers stay silent.
    const float six[12] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(voice->SetOutputMatrix(mMaster, 2, 6, six), S_OK);
    // A null destination stands for the voice's single output, here the mastering voice. The three
    // calls after it each break one thing: the speaker count, the source channel count, and a
    // destination the voice does not send to.
    EXPECT_EQ(voice->SetOutputMatrix(nullptr, 2, 6, six), S_OK);
    EXPECT_EQ(voice->SetOutputMatrix(mMaster, 2, 2, six), XAUDIO2_E_INVALID_CALL);
    EXPECT_EQ(voice->SetOutputMatrix(mMaster, 1, 6, six), XAUDIO2_E_INVALID_CALL);
    EXPECT_EQ(voice->SetOutputMatrix(voice, 2, 6, six), XAUDIO2_E_INVALID_CALL);
    voice->DestroyVoice();
}

TEST_F(XAudio2Test, SourceVoicesTakeOnlyPcmAndWellFormedBuffers)
{
    ASSERT_EQ(XAudio2Create(&mEngine), S_OK);
    const WAVEFORMATEX mono = Pcm(1, 22050);
    IXAudio2SourceVoice* voice = nullptr;
    EXPECT_EQ(mEngine->CreateSourceVoice(&voice, &mono), XAUDIO2_E_INVALID_CALL); // no mastering voice yet
    ASSERT_EQ(mEngine->CreateMasteringVoice(&mMaster), S_OK);

    WAVEFORMATEX xwma = Pcm(2, 44100);
    xwma.wFormatTag = 0x161;
    // Each format has one fault: a tag other than PCM, 24-bit samples, nine channels, a rate of
    // 500 Hz, and a block size of 2 where two 16-bit channels need 4.
    const WAVEFORMATEX refused[] = {xwma, Pcm(2, 44100, 24), Pcm(9, 44100), Pcm(1, 500),
                                    WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}};
    for (const WAVEFORMATEX& format : refused) {
        SCOPED_TRACE(format.wFormatTag);
        EXPECT_EQ(mEngine->CreateSourceVoice(&voice, &format), XAUDIO2_E_INVALID_CALL);
        EXPECT_EQ(voice, nullptr);
    }
    // The highest frequency ratio XAudio2 allows is 1024.
    EXPECT_EQ(mEngine->CreateSourceVoice(&voice, &mono, 0, 2000.0f), XAUDIO2_E_INVALID_CALL);

    ASSERT_EQ(mEngine->CreateSourceVoice(&voice, &mono), S_OK);
    std::vector<BYTE> data(2000);
    const UINT32 packets[] = {1000};
    const XAUDIO2_BUFFER_WMA table = {packets, 1};
    // One fault a row: no bytes, no data pointer, 1999 bytes where a mono 16-bit frame takes 2, a
    // loop start without a loop count, and a packet table on a PCM voice.
    const struct {
        UINT32 bytes;
        const BYTE* pointer;
        UINT32 loopBegin;
        UINT32 loopCount;
        const XAUDIO2_BUFFER_WMA* wma;
    } bad[] = {{0, data.data(), 0, 0, nullptr},    {2000, nullptr, 0, 0, nullptr}, {1999, data.data(), 0, 0, nullptr},
               {2000, data.data(), 10, 0, nullptr}, {2000, data.data(), 0, 0, &table}};
    for (const auto& b : bad) {
        const XAUDIO2_BUFFER buffer = {0, b.bytes, b.pointer, 0, 0, b.loopBegin, 0, b.loopCount, nullptr};
        EXPECT_EQ(voice->SubmitSourceBuffer(&buffer, b.wma), XAUDIO2_E_INVALID_CALL);
    }
    // The voice is never started successfully and the loop has no end, so the queue cannot empty
    // through playback. Only the flush can bring the count from 1 to 0.
    const XAUDIO2_BUFFER looping = {XAUDIO2_END_OF_STREAM, 2000, data.data(), 0, 0, 0, 0, XAUDIO2_LOOP_INFINITE,
                                    nullptr};
    EXPECT_EQ(voice->SubmitSourceBuffer(&looping), S_OK);
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_EQ(state.BuffersQueued, 1u);
    EXPECT_EQ(voice->FlushSourceBuffers(), S_OK);
    // The mixer takes flushed buffers off at its next pass.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    do {
        std::this_thread::sleep_for(5ms);
        voice->GetState(&state);
    } while (state.BuffersQueued > 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state.BuffersQueued, 0u);
    // Start takes no flags, so any bit set is refused.
    EXPECT_EQ(voice->Start(0x1), XAUDIO2_E_INVALID_CALL);
    // NaN makes every ordered comparison false, so a plain test against a minimum and a maximum
    // would let it pass.
    EXPECT_EQ(voice->SetFrequencyRatio(std::nanf("")), XAUDIO2_E_INVALID_CALL);
    voice->DestroyVoice();
}

TEST_F(XAudio2Test, ReverbChainsAndParametersAreCheckedAsTheReverbTakesThem)
{
    Open();
    IXAudio2SourceVoice* mono = Voice(1);
    IXAudio2SourceVoice* stereo = Voice(2);
    ASSERT_TRUE(mono && stereo);
    XAUDIO2FX_REVERB_PARAMETERS parameters{};
    ReverbConvertI3DL2ToNative(&XAUDIO2FX_I3DL2_PRESET_UNDERWATER, &parameters);
    EXPECT_EQ(mono->SetEffectParameters(0, &parameters, sizeof(parameters)), XAUDIO2_E_INVALID_CALL); // no chain

    IUnknown* reverb = nullptr;
    ASSERT_EQ(XAudio2CreateReverb(&reverb), S_OK);
    // The last field is the number of channels the effect puts out. One suits the mono voice,
    // while the same chain on the stereo voice would turn two channels into one and is refused.
    XAUDIO2_EFFECT_DESCRIPTOR descriptor = {reverb, TRUE, 1};
    const XAUDIO2_EFFECT_CHAIN chain = {1, &descriptor};
    EXPECT_EQ(stereo->SetEffectChain(&chain), XAUDIO2_E_INVALID_CALL); // two channels in, one out
    ASSERT_EQ(mono->SetEffectChain(&chain), S_OK);
    EXPECT_EQ(reverb->Release(), 1u); // the voice keeps its own reference

    EXPECT_EQ(mono->SetEffectParameters(0, &parameters, sizeof(parameters)), S_OK);
    // The chain has one effect, so 0 is its only index. The next call gives a size that differs
    // from the structure's.
    EXPECT_EQ(mono->SetEffectParameters(1, &parameters, sizeof(parameters)), XAUDIO2_E_INVALID_CALL);
    EXPECT_EQ(mono->SetEffectParameters(0, &parameters, 48), XAUDIO2_E_INVALID_CALL);
    XAUDIO2FX_REVERB_PARAMETERS wrong = parameters;
    // The mix is a percentage, so 150 lies above its limit of 100 while the other parameters stay
    // valid.
    wrong.WetDryMix = 150.0f;
    EXPECT_EQ(mono->SetEffectParameters(0, &wrong, sizeof(wrong)), XAUDIO2_E_INVALID_CALL);

    // Only the layer's own effects go into a chain.
    struct Foreign : IUnknown {
        HRESULT QueryInterface(REFIID, void** object) override
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The object lives on the stack, so the counts are constant and nothing ever deletes it.
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } foreign;
    // Two output channels match the stereo voice, which leaves the foreign effect as the only
    // ground for refusal.
    XAUDIO2_EFFECT_DESCRIPTOR other = {&foreign, TRUE, 2};
    const XAUDIO2_EFFECT_CHAIN otherChain = {1, &other};
    EXPECT_EQ(stereo->SetEffectChain(&otherChain), XAUDIO2_E_INVALID_CALL);

    // A null chain removes the effects, after which index 0 is refused just as it was before a
    // chain was set.
    EXPECT_EQ(mono->SetEffectChain(nullptr), S_OK);
    EXPECT_EQ(mono->SetEffectParameters(0, &parameters, sizeof(parameters)), XAUDIO2_E_INVALID_CALL);
    mono->DestroyVoice();
    stereo->DestroyVoice();
}

// Counts the passes that asked for data and feeds each one buffer.
class Feeder : public IXAudio2VoiceCallback {
public:
    // Runs on the mixer's thread while the test reads the counters, hence the atomics. The pass is
    // counted even when no data is wanted, because the test later uses the count to see whether
    // calls still arrive.
    void OnVoiceProcessingPassStart(UINT32 bytesRequired) override
    {
        ++passes;
        // The callback has to be given when the voice is created, so passes may come before the
        // test has stored the voice here. Those passes submit nothing.
        if (bytesRequired > 0 && voice.load()) {
            requests.fetch_add(1);
            const XAUDIO2_BUFFER buffer = {0, UINT32(data.size()), data.data(), 0, 0, 0, 0, 0, nullptr};
            voice.load()->SubmitSourceBuffer(&buffer);
        }
    }
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void*) override { ends.fetch_add(1); }
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, HRESULT) override {}

    std::atomic<IXAudio2SourceVoice*> voice{nullptr};
    // 960 bytes are 480 mono 16-bit frames, or 10 ms at 48000 Hz. Submitted buffers point into
    // this one vector, so it must stay unchanged and outlive the voice.
    std::vector<BYTE> data = std::vector<BYTE>(960);
    std::atomic<int> passes{0};
    std::atomic<int> requests{0};
    std::atomic<int> ends{0};
};

TEST_F(XAudio2Test, VoiceCallbacksAskForDataAndStopWithTheVoice)
{
    Open();
    Feeder feeder;
    IXAudio2SourceVoice* voice = Voice(1, &feeder);
    ASSERT_NE(voice, nullptr);
    feeder.voice = voice;
    ASSERT_EQ(voice->Start(), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // A buffer can end only after a request has submitted it, so three ends imply at least three
    // requests.
    while (feeder.ends.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(feeder.requests.load(), 3);
    XAUDIO2_VOICE_STATE state{};
    voice->GetState(&state);
    EXPECT_GT(state.SamplesPlayed, 0u);
    voice->DestroyVoice();
    // Read after DestroyVoice has returned, from when no callback may run. The 50 ms pause spans
    // several mixer passes of 10 ms, enough for a stray call to show up in the count.
    const int passes = feeder.passes.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(feeder.passes.load(), passes);
}

TEST(XAudio2Mix, VolumeAndOutputMatrixReachTheMix)
{
    const std::string folder = lvtest::MakeTempFolder();
    // The disk driver writes the mix to a file in place of a device. Both variables must be set
    // before the mastering voice opens the output.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder + "/mix.raw").c_str(), 1);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(XAudio2Create(&engine), S_OK);
    // The same rate as the source voice, so no resampling alters the constant sample value the
    // test looks for.
    ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000), S_OK);
    const WAVEFORMATEX format = Pcm(1, 48000);
    IXAudio2SourceVoice* voice = nullptr;
    ASSERT_EQ(engine->CreateSourceVoice(&voice, &format), S_OK);
    std::vector<std::int16_t> samples(4800, 16384); // 100 ms at half scale
    const XAUDIO2_BUFFER buffer = {XAUDIO2_END_OF_STREAM, UINT32(samples.size() * 2),
                                   reinterpret_cast<const BYTE*>(samples.data()), 0, 0, 0, 0, 0, nullptr};
    // One source channel into two speakers, so entry 0 is the left level and entry 1 the right.
    const float matrix[2] = {0.25f, 0.75f};
    ASSERT_EQ(voice->SetOutputMatrix(master, 1, 2, matrix), S_OK);
    ASSERT_EQ(voice->SetVolume(0.5f), S_OK);
    ASSERT_EQ(voice->SubmitSourceBuffer(&buffer), S_OK);
    ASSERT_EQ(voice->Start(), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    XAUDIO2_VOICE_STATE state{};
    do {
        std::this_thread::sleep_for(5ms);
        voice->GetState(&state);
    } while (state.BuffersQueued > 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state.BuffersQueued, 0u);
    // Everything is shut down before the file is read, so that the driver has finished writing it.
    voice->DestroyVoice();
    master->DestroyVoice();
    engine->Release();
    CoUninitialize();

    const std::string raw = lvtest::ReadFile(folder + "/mix.raw");
    std::vector<float> mix(raw.size() / sizeof(float));
    std::memcpy(mix.data(), raw.data(), mix.size() * sizeof(float));
    // Matching frames are counted wherever they stand, because silence may surround the sound in
    // the file. A left sample is 0.5 * 0.5 * 0.25 = 0.0625 and a right one 0.5 * 0.5 * 0.75 =
    // 0.1875. The check below tolerates up to 799 missing frames.
    size_t held = 0;
    for (size_t i = 0; i + 1 < mix.size(); i += 2) {
        if (std::fabs(mix[i] - 0.0625f) < 1e-4f && std::fabs(mix[i + 1] - 0.1875f) < 1e-4f) {
            ++held;
        }
    }
    EXPECT_GT(held, 4000u); // most of the 4800 frames at 0.5 x 0.5 x (0.25, 0.75)
    lvtest::RemoveTree(folder);
}

TEST(X3DAudio, PlacesAnEmitterForTheListenerAndRefusesBadArguments)
{
    X3DAUDIO_HANDLE stereo;
    X3DAudioInitialize(SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT, X3DAUDIO_SPEED_OF_SOUND, stereo);
    X3DAUDIO_LISTENER listener{};
    // The listener sits at the origin facing +Z with +Y up. X3DAudio is left-handed, so +X is to
    // the right, and the emitter at x = 4 is 4 units away on that side.
    listener.OrientFront = {0.0f, 0.0f, 1.0f};
    listener.OrientTop = {0.0f, 1.0f, 0.0f};
    X3DAUDIO_EMITTER emitter{};
    emitter.ChannelCount = 1;
    emitter.OrientFront = {0.0f, 0.0f, 1.0f};
    emitter.OrientTop = {0.0f, 1.0f, 0.0f};
    emitter.Position = {4.0f, 0.0f, 0.0f};
    emitter.Velocity = {-10.0f, 0.0f, 0.0f}; // towards the listener
    emitter.CurveDistanceScaler = 1.0f;
    emitter.DopplerScaler = 1.0f;
    float matrix[12] = {};
    float delays[2] = {};
    // The structure only points at the level and delay arrays, so the caller's arrays must outlive
    // the calculation.
    const auto settings = [](float* levels, float* delayTimes, std::uint32_t sources, std::uint32_t speakers) {
        X3DAUDIO_DSP_SETTINGS out{};
        out.pMatrixCoefficients = levels;
        out.pDelayTimes = delayTimes;
        out.SrcChannelCount = sources;
        out.DstChannelCount = speakers;
        return out;
    };
    X3DAUDIO_DSP_SETTINGS dsp = settings(matrix, delays, 1, 2);
    const std::uint32_t flags = X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER | X3DAUDIO_CALCULATE_DELAY;
    X3DAudioCalculate(stereo, &listener, &emitter, flags, &dsp);
    EXPECT_FLOAT_EQ(dsp.EmitterToListenerDistance, 4.0f);
    EXPECT_GT(matrix[1], matrix[0]); // to the right
    EXPECT_GT(dsp.DopplerFactor, 1.0f);

    // Arguments X3DAudio would refuse leave the settings alone.
    X3DAUDIO_DSP_SETTINGS untouched = settings(matrix, delays, 2, 2);
    // A marker that no calculation here would produce, so finding it unchanged shows that the call
    // wrote nothing. Each case below puts the previous fault right before making its own, which
    // leaves one reason for refusal at a time.
    untouched.DopplerFactor = -1.0f;
    emitter.ChannelCount = 2; // without azimuths
    X3DAudioCalculate(stereo, &listener, &emitter, flags, &untouched);
    EXPECT_EQ(untouched.DopplerFactor, -1.0f);
    emitter.ChannelCount = 1;
    untouched.SrcChannelCount = 1;
    untouched.DstChannelCount = 6; // not the layout's
    X3DAudioCalculate(stereo, &listener, &emitter, flags, &untouched);
    EXPECT_EQ(untouched.DopplerFactor, -1.0f);
    untouched.DstChannelCount = 2;
    X3DAudioCalculate(stereo, &listener, &emitter, flags | X3DAUDIO_CALCULATE_REDIRECT_TO_LFE, &untouched);
    EXPECT_EQ(untouched.DopplerFactor, -1.0f); // no LFE speaker

    // With 5.1 the redirection feeds the LFE row.
    X3DAUDIO_HANDLE surround;
    X3DAudioInitialize(0x3F, X3DAUDIO_SPEED_OF_SOUND, surround);
    float six[6] = {};
    // The delay pointer may be null because these calls do not ask for delays.
    X3DAUDIO_DSP_SETTINGS dsp6 = settings(six, nullptr, 1, 6);
    X3DAudioCalculate(surround, &listener, &emitter, X3DAUDIO_CALCULATE_MATRIX, &dsp6);
    // In the 0x3F layout index 3 is the LFE speaker, after front left, front right and centre. It
    // must be silent here, so that the level found after the next call can only come from the
    // redirection.
    EXPECT_EQ(six[3], 0.0f);
    X3DAudioCalculate(surround, &listener, &emitter, X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_REDIRECT_TO_LFE,
                      &dsp6);
    EXPECT_GT(six[3], 0.0f);
}

} // namespace
