// The XAudio2 sound hub: start-up and its failures, speaker layouts,
// choosing and stealing channels, the recently-played guard, stream slots,
// group control by category and the user levels. Call-level checks run on
// the recording engine of FakeXAudio2.h; one start-up runs on the real
// layer without an audio device.
#include "FakeXAudio2.h"
#include "SoundHubFixture.h"

#include "Sound/OrbSoundChannelStream.h"
#include "port/module.h"

#include <cstdlib>

namespace {

using Orb::Sound;
using Orb::SoundChannel;

// Drives a hub through its public calls and compares the channels, levels and log lines that come
// out. The HubTest cases run on a recording engine held by the fixture: faults, speaker masks and
// performance figures are set on it before the hub acts, and voices are read back from it
// afterwards. HubWithSounds writes, registers and loads WAV files, so a play by id can follow at
// once. Fades, elapsed times and the history move on with Frames, so those expectations depend on
// the number of updates before them.
class HubTest : public xatest::SoundHubTest {
protected:
    fake::Engine& Engine() { return mFake.engine(); }
    // A hub of `channels` one-shot channels over the loaded WAV sounds
    // "s0" ... of the given types.
    Sound* HubWithSounds(int channels, const std::vector<int>& types, int streams = 2)
    {
        Sound* hub = MakeHub(channels, streams);
        EXPECT_TRUE(hub->isInitialized());
        // Six names, so types may hold at most six entries; the position of a name is the id to
        // play.
        static const char* kNames[] = {"s0", "s1", "s2", "s3", "s4", "s5"};
        std::vector<const char*> names(kNames, kNames + types.size());
        for (const char* name : names) {
            Wav(name, 1, 22050, 2205);
        }
        OneShots(hub, names, types);
        LoadAll(hub);
        return hub;
    }

    // As a member it is made before SetUp and lives until after TearDown, so the hub's voices are
    // released while the engine still exists.
    fake::Scope mFake;
};

TEST_F(HubTest, WithoutAHubThereIsNoInstance)
{
    EXPECT_EQ(Sound::getInstance(), nullptr);
    Sound* hub = MakeHub(4);
    EXPECT_EQ(Sound::getInstance(), hub);
    mHub.reset();
    EXPECT_EQ(Sound::getInstance(), nullptr);
}

TEST_F(HubTest, TheStartUpSoundReportDescribesTheHub)
{
    // The mask has to be set before MakeHub, because the hub takes its layout at start-up; 0x3F
    // has six bits set, hence the six channels and six speaker names below.
    Engine().speakerMask = 0x3F;
    MakeHub(4);
    mSystem->printSoundDeviceInfo();
    EXPECT_TRUE(Logged("  System       : XAudio2\n"));
    EXPECT_TRUE(Logged("  DeviceID     : fake:0\n"));
    EXPECT_TRUE(Logged("  BasicFormat  : 6Channel, 48000Hz, 16bit\n"));
    EXPECT_TRUE(Logged("  Output       : 6Channel\n"));
    EXPECT_TRUE(Logged("  Speaker      : Left, Right, Center, LFE, Ls, Rs,\n"));
}

TEST_F(HubTest, SpeakerMasksGiveTheOutputChannelsTheMasterMixesTo)
{
    const struct {
        DWORD device;
        bool stereoOnly;
        u32 mask;
        u32 outputs;
    } cases[] = {
        {0x3F, false, 0x3F, 6}, // front pair, centre, LFE, back pair
        {0x3F, true, 0x3, 2},
        {0x33, false, 0x33, 4},
        {0x07, false, 0x07, 3},
        {0x0B, false, 0x0B, 2}, // 2.1: the LFE bit plays no part
        {0x3, false, 0x3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Engine().speakerMask = c.device;
        mSystem->mFlags = c.stereoOnly ? u32(Orb::SYSTEM_FLAG_STEREO_ONLY) : 0u;
        Sound* hub = MakeHub(2);
        ASSERT_TRUE(hub->isInitialized());
        EXPECT_EQ(hub->getChannelMask(), c.mask);
        EXPECT_EQ(hub->getOutputChannels(), c.outputs);
        EXPECT_EQ(Engine().master.channels, c.outputs);
        // The LFE bit is reported even where it adds no output: 0x0B contains 0x8, yet the hub
        // mixes to 2 channels.
        EXPECT_EQ(hub->hasLFE(), (c.mask & 0x8) != 0);
        // The hub goes inside the loop so that the release of its mastering voice can be checked
        // before the next case makes another.
        mHub.reset();
        EXPECT_TRUE(Engine().master.destroyed);
    }
}

TEST_F(HubTest, AFailedStartLeavesTheHubUninitialisedAndIdle)
{
    // Every case breaks a different step of the start: the engine, the mastering voice, then the
    // Vorbis library.
    const struct {
        const char* warning;
        bool failEngine;
        bool failMaster;
        bool noLibrary;
    } cases[] = {
        {"XAudio2 Create 失敗 0x88960001", true, false, false},
        {"XAudio2 CreateMasteringVoice 失敗 0x88960004", false, true, false},
        {"QoVorbis初期化失敗", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        Engine().failInitialize = c.failEngine;
        Engine().failMaster = c.failMaster;
        OS_SetLibraryFolder(c.noLibrary ? QOVORBIS_FAKE_MISSING_DIR : nullptr);
        Sound* hub = MakeHub(4, 2);
        EXPECT_FALSE(hub->isInitialized());
        EXPECT_TRUE(Logged(c.warning));
        EXPECT_EQ(hub->getChannel(0), nullptr);
        EXPECT_EQ(hub->getStream(0), nullptr);
        // PLAY_NO_HISTORY skips the recently-played check, so the null can't come from that guard.
        EXPECT_EQ(hub->play(0, SoundChannel::PLAY_NO_HISTORY), nullptr);
        EXPECT_EQ(hub->playStream(0, false, 0), nullptr);
        hub->update();
        hub->stopAll(0, 0);
        mHub.reset();
    }
    // The last case leaves the missing folder set, and the setting outlives the hub, so it is put
    // back for later tests in this process.
    OS_SetLibraryFolder(nullptr);
}

using RealLayerHubTest = xatest::SoundHubTest;

TEST_F(RealLayerHubTest, ANoDeviceStartIsLoggedAndHarmless)
{
    // SDL finds no driver of this name, so there is no device to open and the mastering voice
    // can't be made.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    Sound* hub = MakeHub(4, 2);
    EXPECT_FALSE(hub->isInitialized());
    // The text stops at "0x", which leaves the error code itself open.
    EXPECT_TRUE(Logged("XAudio2 CreateMasteringVoice 失敗 0x"));
    EXPECT_EQ(hub->play(0, 0), nullptr);
    hub->update();
}

TEST_F(HubTest, BusyChannelsAreStolenFromTheLongestPlayingOneThatDoesNotLoop)
{
    Sound* hub = HubWithSounds(3, {2, 2, 2});
    // The same ids are played again within a few updates, which the recently-played guard would
    // refuse without this flag.
    const int once = SoundChannel::PLAY_NO_HISTORY;
    const int loop = once | SoundChannel::PLAY_LOOP;

    // Equal elapsed times: the lowest index.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(hub->play(i, once), hub->getChannel(i));
    }
    EXPECT_EQ(hub->findFreeChannel(), hub->getChannel(0));

    // Channel 1 has played longest.
    hub->stopAll(0, 0);
    hub->play(0, once);
    hub->play(1, once);
    Frames(hub, 3);
    // Restarting channel 0 resets its time. After the next frame channel 1 stands at 3 + 1 = 4
    // frames while channels 0 and 2 stand at 1, so channel 1 is the one to steal.
    hub->getChannel(0)->stop(0);
    hub->play(0, once); // takes the free channel 0
    hub->play(2, once);
    Frames(hub, 1);
    EXPECT_EQ(hub->findFreeChannel(), hub->getChannel(1));

    // Loops are never stolen, except channel 0 when everything loops.
    hub->getChannel(1)->stop(0);
    ASSERT_EQ(hub->play(1, loop), hub->getChannel(1));
    hub->getChannel(0)->stop(0);
    hub->play(0, once); // channel 0 starts again, channel 2 has played longer
    EXPECT_EQ(hub->findFreeChannel(), hub->getChannel(2));
    hub->stopAll(0, 0);
    // With every channel looping there is no candidate by playing time, and the choice falls back
    // to channel 0.
    for (int i = 0; i < 3; ++i) {
        hub->play(i, loop);
    }
    Frames(hub, 2);
    EXPECT_EQ(hub->findFreeChannel(), hub->getChannel(0));
    SoundChannel* stolen = hub->play(2, once);
    ASSERT_EQ(stolen, hub->getChannel(0));
    EXPECT_EQ(stolen->getId(), 2);
    EXPECT_FALSE(stolen->isLoop());
    // A stolen channel keeps nothing of the loop it carried: id, loop flag and elapsed time are
    // those of the new play.
    EXPECT_EQ(stolen->getElapsed(), 0.0f);
}

TEST_F(HubTest, TheSameIdIsRefusedWithinThreeUpdatesUnlessTheCheckIsSkipped)
{
    // Four plays are accepted in this test, so four channels are enough for all of them and b does
    // not have to steal from a.
    Sound* hub = HubWithSounds(4, {2});
    ASSERT_NE(hub->play(0, 0), nullptr);
    EXPECT_EQ(hub->play(0, 0), nullptr);
    Frames(hub, 2);
    EXPECT_EQ(hub->play(0, 0), nullptr);
    Frames(hub, 1);
    // Two updates were too few above; the third one since the first play frees the id.
    EXPECT_NE(hub->play(0, 0), nullptr);

    SoundChannel* a = hub->play(0, SoundChannel::PLAY_NO_HISTORY);
    SoundChannel* b = hub->play(0, SoundChannel::PLAY_NO_HISTORY);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_GT(b->getSerial(), a->getSerial());
    EXPECT_EQ(hub->play(-1, 0), nullptr);
}

TEST(SoundHistory, AnIdComesBackAfterItsThirdUpdate)
{
    Orb::SoundHistory history;
    EXPECT_TRUE(history.record(7));
    EXPECT_TRUE(history.record(8));
    EXPECT_FALSE(history.record(7));
    history.update();
    history.update();
    EXPECT_FALSE(history.record(7));
    history.update();
    // The refused attempts in between did not restart the wait: counted from the one after the
    // second update, just one update has passed.
    EXPECT_TRUE(history.record(7));
    // Ids are kept as 16-bit values.
    EXPECT_FALSE(history.record(7 + 65536));
    // A full history records nothing more but refuses nothing.
    for (int id = 100; id < 140; ++id) {
        EXPECT_TRUE(history.record(id));
    }
    // Id 139 was recorded a moment ago in the loop. That it is accepted again shows the history
    // was full by then and did not keep it.
    EXPECT_TRUE(history.record(139));
}

TEST_F(HubTest, StreamCategoriesMapToTheirSlot)
{
    // With one stream slot, type 1 fits in slot 0, while types 2, 3 and 4 want slots that do not
    // exist and get null with a warning.
    Sound* hub = MakeHub(2, 1);
    Streams(hub, {"bgm", "se", "voice", "ambient", "odd"}, {1, 2, 3, 4, 9});
    EXPECT_EQ(hub->getChannelStream(0, false), hub->getStream(0));
    EXPECT_EQ(hub->getChannelStream(4, false), hub->getStream(0)); // an unknown type counts as category 0
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(hub->getChannelStream(id, false), nullptr);
    }
    EXPECT_EQ(CountLogged("Sound::getChannelStream: 不正なチャンネル (1)"), 3);
    // The two bad ids end differently: 5 is one past the last entry and throws, -1 is answered
    // with null.
    EXPECT_THROW(hub->getChannelStream(5, false), std::out_of_range);
    EXPECT_EQ(hub->getChannelStream(-1, false), nullptr);

    mHub.reset();
    hub = MakeHub(2, 2);
    // The entries belong to the hub's own pool, so the new hub needs them again; its second slot
    // now takes the type 2 stream.
    Streams(hub, {"bgm", "se"}, {1, 2});
    EXPECT_EQ(hub->getChannelStream(1, false), hub->getStream(1));
}

TEST_F(HubTest, GroupControlSkipsOnlyKeptCategories)
{
    // BGM, SE, INVALID and MASTER one-shots.
    Sound* hub = HubWithSounds(4, {1, 2, 0, 5});
    for (int i = 0; i < 4; ++i) {
        // Four different ids, so the history lets them through without a flag, and they fill
        // channels 0 to 3 in order.
        ASSERT_NE(hub->play(i, 0), nullptr);
    }
    hub->stopAll(30, Sound::KEEP_BGM);
    EXPECT_FALSE(hub->getChannel(0)->isFadingOut());
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(hub->getChannel(i)->isFadingOut()) << i;
    }
    // Two frames more than the fade of 30, so the fading channels have certainly stopped.
    Frames(hub, 32);
    EXPECT_TRUE(hub->getChannel(0)->isActive());
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(hub->getChannel(i)->isActive()) << i;
    }

    // Channel 1 is the lowest one free after the fade, so the SE sound lands there, next to the
    // BGM sound still on channel 0.
    hub->play(1, SoundChannel::PLAY_NO_HISTORY);
    hub->pauseAll(0, Sound::KEEP_SE);
    Frames(hub, 1);
    EXPECT_EQ(hub->getChannel(0)->getState(), SoundChannel::STATE_PAUSE);
    EXPECT_EQ(hub->getChannel(1)->getState(), SoundChannel::STATE_PLAY);
    hub->resumeAll(0, 0);
    EXPECT_EQ(hub->getChannel(0)->getState(), SoundChannel::STATE_PLAY);
}

TEST_F(HubTest, CategoryAndUserLevelsScaleWhatTheVoiceGets)
{
    Sound* hub = HubWithSounds(3, {2, 0, 5});
    hub->setUserVolume(Sound::CATEGORY_SE, 5);
    hub->setUserVolume(Sound::CATEGORY_MASTER, 10);
    // A user level is a step out of the maximum: 5 of 10 is 0.5.
    EXPECT_FLOAT_EQ(hub->getUserVolume(Sound::CATEGORY_SE), 0.5f);
    EXPECT_EQ(hub->getUserVolumeMax(), 10);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(hub->play(i, 0), nullptr);
    }
    const auto voiceVolume = [hub](int channel) {
        // The cast holds because the voices of this fixture come from the recording engine.
        return static_cast<fake::Voice*>(hub->getChannel(channel)->getVoice())->volume;
    };
    EXPECT_FLOAT_EQ(voiceVolume(0), 0.5f);
    hub->setCategoryVolume(Sound::CATEGORY_MASTER, 0.5f);
    hub->setCategoryChannelVolume(Sound::CATEGORY_SE, 0.8f, 0);
    // SE category 0.8, master category 0.5 and SE user level 0.5 multiply to 0.2; the master user
    // level is 10 of 10 and changes nothing.
    EXPECT_FLOAT_EQ(voiceVolume(0), 0.8f * 0.5f * 0.5f);
    // Categories 0 and 5 play at full level whatever their volume.
    hub->getChannel(1)->setVolume(0.3f, 0);
    hub->getChannel(2)->setVolume(0.3f, 0);
    EXPECT_FLOAT_EQ(voiceVolume(1), 1.0f);
    EXPECT_FLOAT_EQ(voiceVolume(2), 1.0f);

    hub->setUserVolume(Sound::CATEGORY_SE, 99);
    EXPECT_FLOAT_EQ(hub->getUserVolume(Sound::CATEGORY_SE), 1.0f);
    // The 99 was cut to the old maximum of 10 when it was set, and the step is kept when the
    // maximum changes: 10 of 20 is 0.5.
    hub->setUserVolumeMax(20);
    EXPECT_FLOAT_EQ(hub->getUserVolume(Sound::CATEGORY_SE), 0.5f);
}

TEST_F(HubTest, ProfilingKeepsTheMeansOfTheLastSixteenFrames)
{
    Sound* hub = MakeHub(1);
    Engine().performance.AudioCyclesSinceLastQuery = 0x100000000ull + 1600; // only the low word counts
    Engine().performance.TotalCyclesSinceLastQuery = 3200;
    Engine().performance.TotalSourceVoiceCount = 3;
    Frames(hub, 2);
    // Without profiling the hub does not query the engine at all.
    EXPECT_EQ(Engine().performanceQueries, 0);
    hub->setProfile(true);
    Frames(hub, 1);
    u32 audio = 0;
    u32 total = 0;
    hub->getCycleAverages(&audio, &total);
    // The sum is divided by 16 from the first frame on, so one sample of 1600 gives 100, and 3200
    // gives 200.
    EXPECT_EQ(audio, 100u);
    EXPECT_EQ(total, 200u);
    EXPECT_EQ(hub->getPerformanceData().TotalSourceVoiceCount, 3u);
    // One frame and these 20 make 21, more than the 16 places, so no empty place is left to pull
    // the mean down.
    Frames(hub, 20);
    hub->getCycleAverages(&audio, &total);
    EXPECT_EQ(audio, 1600u);
    EXPECT_EQ(total, 3200u);
}

TEST_F(HubTest, ReverbParameterSetsAreMadeOnRequest)
{
    Sound* hub = MakeHub(1);
    EXPECT_EQ(hub->getFXParamCount(), 0);
    EXPECT_EQ(hub->getFXParam(0), nullptr);
    // A count of 3 makes indices 0 to 2 valid; index 3 and an empty set answer null instead of
    // throwing.
    hub->setFXParamCount(3);
    ASSERT_NE(hub->getFXParam(2), nullptr);
    EXPECT_EQ(hub->getFXParam(3), nullptr);
    EXPECT_FLOAT_EQ(hub->getFXParam(2)->getParameters()->WetDryMix, 100.0f);
    hub->setFXParamCount(0);
    EXPECT_EQ(hub->getFXParam(0), nullptr);
}

} // namespace
