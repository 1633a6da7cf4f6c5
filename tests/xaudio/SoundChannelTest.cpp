// One-shot channels of the XAudio2 sound system on the recording engine:
// voice reuse, the end of a sound, keep-alive, stop, pause and resume, the
// output matrix of pan and front/rear, frequency limits, reverb and 3D
// placement through the sound field.
#include "FakeXAudio2.h"
#include "SoundHubFixture.h"

#include "Utility/OrbMtxRef.h"

#include "Utility/OrbVectorMath.h"

#include <cfloat>
#include <cstring>

namespace {

using Orb::Sound;
using Orb::SoundChannel;

// Runs a real hub against the fake engine. The engine is in place once the fixture is constructed,
// before any test calls Start and makes its hub.
class ChannelTest : public xatest::SoundHubTest {
protected:
    // A hub over the SE sounds: "mono" and "mono2" (22,050 Hz), "fast"
    // (44,100 Hz mono), "stereo" and "quad" (22,050 Hz).
    Sound* Start(DWORD speakerMask = 0x3, int channels = 4)
    {
        // Set before the hub is made, so whatever the hub asks of the device already sees this
        // speaker layout.
        mFake.engine().speakerMask = speakerMask;
        Sound* hub = MakeHub(channels);
        Wav("mono", 1, 22050, 2205);
        Wav("mono2", 1, 22050, 4410);
        Wav("fast", 1, 44100, 4410);
        Wav("stereo", 2, 22050, 2205);
        Wav("quad", 4, 22050, 2205);
        Wav8("bytes", 22050, 2206);
        // The order of the names fixes the ids the tests play, so it must match enum Id.
        OneShots(hub, {"mono", "mono2", "fast", "stereo", "quad", "bytes"}, {2, 2, 2, 2, 2, 2});
        LoadAll(hub);
        return hub;
    }
    // The cast holds because source voices come from the fake engine, which makes nothing but
    // fake::Voice. A null voice stays null.
    static fake::Voice* VoiceOf(const SoundChannel* channel) { return static_cast<fake::Voice*>(channel->getVoice()); }

    // Values 0 to 5 follow the list given to OneShots; 7, used below, lies outside it.
    enum Id { MONO, MONO2, FAST, STEREO, QUAD, BYTES };
    fake::Scope mFake;
};

// Follows one channel through plays of equal and differing formats, counting the voices the engine
// has made. The list also holds destroyed voices, so it only grows.
TEST_F(ChannelTest, AVoiceIsReusedForTheSameFormatAndRemadeForAnother)
{
    Sound* hub = Start();
    SoundChannel* channel = hub->getChannel(0);
    ASSERT_TRUE(channel->play(MONO, 0));
    fake::Voice* first = VoiceOf(channel);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->flushes, 0);
    ASSERT_EQ(first->submitted.size(), 1u);
    EXPECT_EQ(first->submitted[0].flags, XAUDIO2_END_OF_STREAM);
    // 2,205 mono frames of 2 bytes each make 4,410 bytes.
    EXPECT_EQ(first->submitted[0].bytes, 2205u * 2);
    EXPECT_EQ(first->submitted[0].loopCount, 0u);
    EXPECT_FALSE(first->running); // started by the next update

    ASSERT_TRUE(channel->play(MONO2, SoundChannel::PLAY_LOOP));
    EXPECT_EQ(VoiceOf(channel), first);
    // A reused voice is flushed once, so what was left of the first sound is not queued ahead of
    // the second.
    EXPECT_EQ(first->flushes, 1);
    EXPECT_FALSE(first->destroyed);
    EXPECT_EQ(first->submitted.back().loopCount, XAUDIO2_LOOP_INFINITE);
    EXPECT_TRUE(channel->isLoop());

    ASSERT_TRUE(channel->play(FAST, 0));
    // FAST differs in sample rate. The comparison is sound because the engine still owns the first
    // voice, so the new one cannot get its address.
    EXPECT_NE(VoiceOf(channel), first);
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(VoiceOf(channel)->format.nSamplesPerSec, 44100u);
    EXPECT_EQ(mFake.engine().voices.size(), 2u);

    // Samples of another size need a voice of their own too.
    ASSERT_TRUE(channel->play(MONO, 0));
    // The rate is 22,050 Hz in both sounds; the sample width of 8 instead of 16 bits is what
    // forces a new voice.
    ASSERT_TRUE(channel->play(BYTES, 0));
    EXPECT_EQ(VoiceOf(channel)->format.wBitsPerSample, 8);
    // Two voices from before, one for going back from FAST to MONO and one for BYTES.
    EXPECT_EQ(mFake.engine().voices.size(), 4u);

    // A refused submit leaves the channel free; an unloaded id changes nothing.
    VoiceOf(channel)->submitResult = XAUDIO2_E_INVALID_CALL;
    // The same format is played again, so the voice that was told to refuse is the one reused.
    EXPECT_FALSE(channel->play(BYTES, 0));
    EXPECT_FALSE(channel->isActive());
    EXPECT_FALSE(channel->play(7, 0));
}

TEST_F(ChannelTest, ASoundEndsWhenItsVoiceHasNothingQueued)
{
    Sound* hub = Start();
    SoundChannel* channel = hub->play(MONO, 0);
    ASSERT_NE(channel, nullptr);
    // Playing only queues the buffer; the voice is started by the update that moves the state to
    // STATE_PLAY.
    EXPECT_EQ(channel->getState(), SoundChannel::STATE_START);
    hub->update();
    EXPECT_EQ(channel->getState(), SoundChannel::STATE_PLAY);
    EXPECT_TRUE(VoiceOf(channel)->running);
    EXPECT_EQ(channel->getLength(), 0); // 0.1 s
    // With no samples played yet the position reads -1, not 0.
    EXPECT_EQ(channel->getPosition(), -1);
    VoiceOf(channel)->samplesPlayed = 44100;
    // Positions are in seconds: 44,100 samples at 22,050 Hz give 2.
    EXPECT_EQ(channel->getPosition(), 2);
    // The fake never consumes buffers, so emptying the count stands for the sound having played
    // out. The channel notices at the next update.
    VoiceOf(channel)->queued = 0;
    hub->update();
    EXPECT_FALSE(channel->isActive());
    EXPECT_EQ(channel->getId(), -1);
    EXPECT_EQ(channel->getLength(), -1);
    // The voice and the sound stay for the next play.
    EXPECT_NE(channel->getVoice(), nullptr);
    EXPECT_NE(channel->getCurrentSound(), nullptr);
}

// Covers both ways a kept-alive sound ends: without one request it stops outright, and after
// requests with a fade length it fades over that length.
TEST_F(ChannelTest, KeepAliveLoopsOnlyWhileItIsAskedForEveryFrame)
{
    Sound* hub = Start();
    SoundChannel* neglected = hub->play(MONO, SoundChannel::PLAY_KEEP_ALIVE);
    ASSERT_NE(neglected, nullptr);
    EXPECT_TRUE(neglected->isLoop());
    // The first update after play is survived without a request; the second ends the channel.
    hub->update();
    EXPECT_TRUE(neglected->isActive());
    hub->update();
    EXPECT_FALSE(neglected->isActive());

    SoundChannel* kept = hub->play(MONO2, SoundChannel::PLAY_KEEP_ALIVE);
    ASSERT_NE(kept, nullptr);
    for (int frame = 0; frame < 100; ++frame) {
        // Asked before each update. The argument is the length in frames of the fade that starts
        // once the requests stop.
        kept->keepAlive(30);
        hub->update();
    }
    ASSERT_TRUE(kept->isActive());
    hub->update(); // no keepAlive since the last update: a fade of 30 frames starts
    EXPECT_TRUE(kept->isFadingOut());
    // The update that started the fade and these 28 make 29, still inside the 30 frames. Three
    // more take it past the end.
    Frames(hub, 28);
    EXPECT_TRUE(kept->isActive());
    Frames(hub, 3);
    EXPECT_FALSE(kept->isActive());
}

TEST_F(ChannelTest, StopAtOnceOrAfterAFadeAndSilenceEndsAChannel)
{
    Sound* hub = Start();
    // Zero and negative counts both stop at once, with no update needed.
    for (int frames : {0, -5}) {
        SoundChannel* channel = hub->play(MONO, SoundChannel::PLAY_NO_HISTORY);
        hub->update();
        channel->stop(frames);
        EXPECT_FALSE(channel->isActive()) << frames;
    }
    SoundChannel* silent = hub->play(MONO, SoundChannel::PLAY_NO_HISTORY);
    hub->update();
    // A volume of zero does not free the channel by itself; the next update sees the silence and
    // ends it.
    silent->setVolume(0.0f, 0);
    EXPECT_TRUE(silent->isActive());
    hub->update();
    EXPECT_FALSE(silent->isActive());

    SoundChannel* faded = hub->play(MONO, SoundChannel::PLAY_NO_HISTORY);
    faded->stop(10);
    EXPECT_TRUE(faded->isFadingOut());
    // A sound fading out no longer counts as playing, although its channel stays active.
    EXPECT_FALSE(faded->isPlaying(MONO));
    // A fade of n frames needs n + 1 updates to finish: after 10 the channel is still active, and
    // the eleventh frees it. Other tests here rely on the same count.
    Frames(hub, 10);
    EXPECT_TRUE(faded->isActive());
    hub->update();
    EXPECT_FALSE(faded->isActive());
    // Setters do nothing on a free channel.
    faded->setVolume(0.5f, 0);
    // Reads 1.0, so neither the refused 0.5 nor the end of the fade shows on the freed channel.
    EXPECT_FLOAT_EQ(faded->getVolume(), 1.0f);
}

TEST_F(ChannelTest, PauseStopsTheVoiceAfterItsFadeAndResumeFadesBackIn)
{
    Sound* hub = Start();
    SoundChannel* channel = hub->play(MONO, 0);
    Frames(hub, 3);
    // This becomes the level that resume has to return to; the pause fade must not overwrite it.
    channel->setVolume(0.8f, 0);
    channel->pause(10);
    Frames(hub, 10);
    EXPECT_EQ(channel->getState(), SoundChannel::STATE_PLAY);
    // The eleventh update after pause(10) completes the fade, and only then does the voice stop.
    hub->update();
    EXPECT_EQ(channel->getState(), SoundChannel::STATE_PAUSE);
    EXPECT_FALSE(VoiceOf(channel)->running);
    const float elapsed = channel->getElapsed();
    Frames(hub, 5);
    // Exact equality, because elapsed time stands still during a pause instead of advancing by
    // small steps.
    EXPECT_EQ(channel->getElapsed(), elapsed);

    channel->resume(10);
    EXPECT_EQ(channel->getState(), SoundChannel::STATE_PLAY);
    EXPECT_TRUE(VoiceOf(channel)->running);
    // The fade in starts just above zero; a volume of zero would end the channel at the next
    // update, as the stop test shows.
    EXPECT_FLOAT_EQ(channel->getVolume(), 0.001f);
    Frames(hub, 11);
    EXPECT_FLOAT_EQ(channel->getVolume(), 0.8f);
    EXPECT_GT(channel->getElapsed(), elapsed);

    // A paused channel that is stopped with a fade plays on to silence.
    channel->pause(0);
    hub->update();
    ASSERT_EQ(channel->getState(), SoundChannel::STATE_PAUSE);
    channel->stop(5);
    // The channel goes back to playing so that its fade can run. Five frames of fade are over at
    // the sixth update.
    EXPECT_EQ(channel->getState(), SoundChannel::STATE_PLAY);
    Frames(hub, 6);
    EXPECT_FALSE(channel->isActive());
}

TEST_F(ChannelTest, PanAndFrontRearBuildTheOutputMatrix)
{
    // A mono sound with pan p gets (1 - p) / 2 on the left and (1 + p) / 2 on the right, so 0.5
    // gives 0.25 and 0.75. A negative front/rear value f scales the front pair by 1 + f, a
    // positive one scales the rear pair by 1 - f, and zero leaves both full. With f = -0.5 the
    // front gets 0.125 and 0.375 while the rear keeps 0.25 and 0.75.
    const struct {
        DWORD speakers;
        int id;
        float pan;
        float frontRear;
        bool center;
        std::vector<float> matrix; // destination-major
    } cases[] = {
        {0x3, MONO, 0.5f, 0.0f, false, {0.25f, 0.75f}},
        {0x3, MONO, -1.0f, -0.5f, false, {1.0f, 0.0f}}, // no rear speakers: front/rear plays no part
        {0x3F, MONO, 0.5f, -0.5f, false, {0.125f, 0.375f, 0.0f, 0.0f, 0.25f, 0.75f}},
        {0x3F, MONO, 0.5f, 0.0f, true, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
        {0x3, MONO, 0.5f, 0.0f, true, {0.25f, 0.75f}}, // no centre speaker
        {0x33, MONO, 0.0f, 0.5f, false, {0.5f, 0.5f, 0.25f, 0.25f}},
        {0x3F, STEREO, 0.0f, 0.0f, false, {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speakers << " pan " << c.pan << " front/rear " << c.frontRear);
        // Each case needs a hub of its own, since the speaker layout differs.
        Sound* hub = Start(c.speakers);
        SoundChannel* channel =
            hub->play(c.id, SoundChannel::PLAY_NO_HISTORY | (c.center ? SoundChannel::PLAY_CENTER : 0));
        ASSERT_NE(channel, nullptr);
        channel->setFrontRear(c.frontRear, 0);
        channel->setPan(c.pan, 0);
        hub->update(); // the update hands the front/rear value on
        // The levels can be compared exactly because each is a binary fraction, such as 0.125 or
        // 0.75, that a float holds without rounding.
        EXPECT_EQ(VoiceOf(channel)->matrix, c.matrix);
        EXPECT_EQ(VoiceOf(channel)->matrixDestinations, hub->getOutputChannels());
    }
}

// Four sources on four speakers need 16 levels, over the limit of 12. The refusal comes before the
// voice is called, so its count stays 0. Stereo on six speakers needs exactly 12 and is accepted
// in the tests around this one.
TEST_F(ChannelTest, AMatrixOfMoreThanTwelveLevelsIsRefused)
{
    Sound* hub = Start(0x33);
    SoundChannel* channel = hub->play(QUAD, 0);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(VoiceOf(channel)->matrixCalls, 0);
    EXPECT_TRUE(Logged("SoundChannel::setPan: 出力限界 (In:4, Out:4, Max:12)"));
}

TEST_F(ChannelTest, PanAndVolumeFadeOverFrames)
{
    Sound* hub = Start();
    SoundChannel* channel = hub->play(MONO, 0);
    channel->setPan(1.0f, 10);
    channel->setVolume(0.5f, 10);
    Frames(hub, 5);
    // The first update of a fade still gives the start value, so five updates cover 4 of 10 steps:
    // pan is 0.4 and volume is 1 - 0.5 * 0.4 = 0.8.
    EXPECT_NEAR(channel->getPan(), 0.4f, 1e-5);
    EXPECT_NEAR(channel->getVolume(), 0.8f, 1e-5);
    Frames(hub, 6);
    EXPECT_FLOAT_EQ(channel->getPan(), 1.0f);
    // Index 1 is the right speaker, which takes the whole sound at pan 1.
    EXPECT_FLOAT_EQ(VoiceOf(channel)->matrix[1], 1.0f);
    EXPECT_FLOAT_EQ(VoiceOf(channel)->volume, 0.5f);
    // A negative count changes the current value and lets the fade go on.
    channel->setVolume(1.0f, 10);
    Frames(hub, 2);
    channel->setVolume(0.2f, -1);
    EXPECT_FLOAT_EQ(channel->getVolume(), 0.2f);
    // The voice has the new volume already, without an update in between.
    EXPECT_FLOAT_EQ(VoiceOf(channel)->volume, 0.2f);
}

TEST_F(ChannelTest, FrequencyRatiosStayWithinTheVoicesRange)
{
    Sound* hub = Start();
    SoundChannel* channel = hub->play(MONO, 0);
    // Pairs of the ratio asked for and the one expected: 3.0 is cut to 2.0, 0.0 is raised to 0.01,
    // and 1.5 passes unchanged.
    const std::pair<float, float> cases[] = {{3.0f, 2.0f}, {0.0f, 0.01f}, {1.5f, 1.5f}};
    for (const auto& [asked, given] : cases) {
        channel->setFrequencyRatio(asked, 0);
        EXPECT_FLOAT_EQ(channel->getFrequencyRatio(), given);
        EXPECT_FLOAT_EQ(VoiceOf(channel)->ratio, given);
    }
    channel->setFrequencyRatio(0.5f, 4);
    // Five updates complete the four-frame fade from 1.5, the last ratio set above.
    Frames(hub, 5);
    EXPECT_FLOAT_EQ(VoiceOf(channel)->ratio, 0.5f);
    // The channel has no 3D position here, so no Doppler shift separates the effective ratio from
    // the one set.
    EXPECT_FLOAT_EQ(channel->getEffectiveFrequencyRatio(), 0.5f);
}

TEST_F(ChannelTest, ReverbIsPutOnTheVoiceWithTheScaledWetMix)
{
    Sound* hub = Start();
    // Two sets give the indices 0 and 1, so index 2 below has no set behind it.
    hub->setFXParamCount(2);
    hub->getFXParam(1)->setPreset(23, 1.0f);
    SoundChannel* channel = hub->play(MONO, 0);
    fake::Voice* voice = VoiceOf(channel);

    channel->setFX(1, 0.5f); // off in the settings
    EXPECT_EQ(voice->effectCount, 0u);
    mSystem->mFlags = Orb::SYSTEM_FLAG_SOUND_FX;
    channel->setFX(2, 1.0f);
    // The effect is switched on by now, so this call is refused for its tiny wet value alone, and
    // the one before it for its index.
    channel->setFX(1, 0.00001f);
    EXPECT_EQ(voice->effectCount, 0u);

    channel->setFX(1, 0.5f);
    ASSERT_EQ(voice->effectCount, 1u);
    ASSERT_EQ(voice->effectParameters.size(), sizeof(XAUDIO2FX_REVERB_PARAMETERS));
    XAUDIO2FX_REVERB_PARAMETERS given{};
    std::memcpy(&given, voice->effectParameters.data(), sizeof(given));
    // The set's own wet mix of 100 is scaled by the 0.5 passed here. The other parameters go
    // through unscaled, as the gain below shows.
    EXPECT_FLOAT_EQ(given.WetDryMix, 50.0f);
    EXPECT_FLOAT_EQ(given.ReverbGain, hub->getFXParam(1)->getParameters()->ReverbGain);
    channel->setFX(0, 2.0f);
    std::memcpy(&given, voice->effectParameters.data(), sizeof(given));
    // Set 0 still has its default mix of 100; doubled it would be 200, so it is held at 100.
    EXPECT_FLOAT_EQ(given.WetDryMix, 100.0f);

    voice->effectParameterResult = XAUDIO2_E_INVALID_CALL;
    channel->setFX(0, 1.0f);
    // The number is the value of XAUDIO2_E_INVALID_CALL, the result preset on the voice.
    EXPECT_TRUE(Logged("SoundChannel::setFX: 0x88960001"));

    // The next play takes the chain away.
    ASSERT_TRUE(channel->play(MONO2, 0));
    // MONO2 has the format of MONO, so the channel keeps this voice and the pointer still names
    // the one in use.
    EXPECT_EQ(voice->effectCount, 0u);
}

// Where the listener of the field is, for its callback.
D3DVECTOR s_listenerPosition{};

void ListenerAt(X3DAUDIO_LISTENER* listener, float*)
{
    // Only the position is written. A test sets it before the update that calls back here.
    listener->Position = s_listenerPosition;
}

TEST_F(ChannelTest, ThreeDChannelsAreLevelledByTheFieldOnceItHasAListener)
{
    Sound* hub = Start();
    SoundChannel* channel = hub->play(MONO, 0);
    hub->update();
    D3DXMATRIX owner;
    MTX_Identity(&owner);
    owner._41 = -10.0f; // the owner stands 10 to the listener's left
    MTXREF_T reference{};
    // The reference follows the matrix instead of a snapshot: later writes to owner move the
    // sound, so owner must outlive its use by the channel.
    MTXREF_SetMatrix(&reference, &owner);
    const D3DXVECTOR3 offset(2.0f, 0.0f, 0.0f);
    channel->setPosition3D(&offset, &reference, 0.0f, -1.0f);
    EXPECT_TRUE(channel->is3D());
    // Neither zero nor a negative number is taken as a scaler; both end up as FLT_MAX.
    EXPECT_EQ(channel->getCurveDistanceScaler(), FLT_MAX);
    EXPECT_EQ(channel->getDopplerScaler(), FLT_MAX);
    D3DXVECTOR3 world;
    // The owner at -10 plus the offset of 2 gives -8.
    EXPECT_FLOAT_EQ(channel->getWorldPosition(&world)->x, -8.0f);

    // Without a listener callback nothing is calculated.
    const std::vector<float> panned = VoiceOf(channel)->matrix;
    hub->update();
    EXPECT_EQ(VoiceOf(channel)->matrix, panned);
    EXPECT_EQ(channel->getVelocity().x, 0.0f);

    // Set again with real scalers, so that the distance and Doppler checks below have usable
    // values.
    channel->setPosition3D(&offset, &reference, 1.0f, 1.0f);
    s_listenerPosition = {0.0f, 0.0f, 0.0f};
    hub->getField()->setListenerCallback(ListenerAt);
    hub->update();
    EXPECT_FLOAT_EQ(channel->getDistance(), 8.0f);
    fake::Voice* voice = VoiceOf(channel);
    ASSERT_EQ(voice->matrix.size(), 2u);
    EXPECT_GT(voice->matrix[0], voice->matrix[1]); // to the left
    EXPECT_LT(channel->getBalance(), 0.0f);
    EXPECT_FLOAT_EQ(channel->getDisplayPan(), channel->getBalance());
    // With a curve scaler of 1 the level falls as one over the distance, here 1/8.
    EXPECT_NEAR(channel->getDisplayVolume(), 1.0f / 8.0f, 1e-6);

    // It follows its owner, and moving towards the listener raises the pitch.
    owner._41 = -6.0f;
    hub->update();
    EXPECT_FLOAT_EQ(channel->getDistance(), 4.0f);
    // The sound moved from -8 to -4 in one update, so velocity is counted in units per update.
    EXPECT_FLOAT_EQ(channel->getVelocity().x, 4.0f);
    EXPECT_GT(channel->getDopplerFactor(), 1.0f);
    EXPECT_FLOAT_EQ(voice->ratio, channel->getEffectiveFrequencyRatio());

    // Fixed in place, it stops following.
    channel->fixPosition3D();
    owner._41 = 100.0f;
    hub->update();
    // Had it still followed its owner, the sound would now be at 102.
    EXPECT_FLOAT_EQ(channel->getDistance(), 4.0f);
    hub->getField()->setListenerCallback(nullptr);
}

TEST_F(ChannelTest, MultiChannelSoundsArePlacedAtTheEmittersCentre)
{
    Sound* hub = Start(0x3F);
    SoundChannel* channel = hub->play(STEREO, 0);
    const D3DXVECTOR3 ahead(0.0f, 0.0f, -3.0f);
    // With no owner reference the offset is the world position itself.
    channel->setPosition3D(&ahead, nullptr, 1.0f, 1.0f);
    s_listenerPosition = {0.0f, 0.0f, 0.0f};
    hub->getField()->setListenerCallback(ListenerAt);
    hub->update();
    fake::Voice* voice = VoiceOf(channel);
    ASSERT_EQ(voice->matrix.size(), 12u);
    EXPECT_EQ(voice->matrixSources, 2u);
    EXPECT_FLOAT_EQ(channel->getDistance(), 3.0f);
    // The first two levels are both channels into the first speaker. Equal values mean the
    // channels are not spread around the emitter.
    EXPECT_FLOAT_EQ(voice->matrix[0], voice->matrix[1]); // both channels at one place
    EXPECT_EQ(hub->getField()->getCalculateFlags(channel), X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER);
    hub->getField()->setListenerCallback(nullptr);
}

TEST_F(ChannelTest, TheFieldAsksForDelaysOnStereoAndLfeOnlyWhereThereIsOne)
{
    const struct {
        // The mask 0x37 has five speakers but no LFE bit, so redirection is not requested there
        // even with the setting on. Mask 0x3F has the bit and gets the flag. Delay appears only
        // for the two-speaker mask.
        DWORD speakers;
        bool redirect;
        u32 flags;
    } cases[] = {
        {0x3, false, X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER | X3DAUDIO_CALCULATE_DELAY},
        {0x3F, false, X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER},
        {0x37, true, X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER},
        {0x3F, true,
         X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_DOPPLER | X3DAUDIO_CALCULATE_REDIRECT_TO_LFE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speakers);
        // Set before Start, so the hub is made with the setting already in force.
        mSystem->mFlags = c.redirect ? u32(Orb::SYSTEM_FLAG_REDIRECT_LFE) : 0u;
        Sound* hub = Start(c.speakers);
        SoundChannel* channel = hub->play(MONO, 0);
        EXPECT_EQ(hub->getField()->getCalculateFlags(channel), c.flags);
    }
}

} // namespace
