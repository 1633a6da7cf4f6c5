// The DirectSound layer's channel logic, checked call by call against a
// recording DirectSound.
#include "RecordingDSound.h"
#include "TestSupport.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundCtrl.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbVectorMath.h"
#include "port/module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lvtest::RecordingBuffer;

// A fixed time step for the game clock, so that one OXSND_Update counts as one frame and the fades
// below can be worked out by hand.
f32 OneFrame()
{
    return 1.0f / 60.0f;
}

// Runs the real layer on top of a recorder. SetUp only installs the recorder's create function; a
// test then calls Start, or OXSND_Init when it needs the untouched defaults. The layer's state is
// global, so TearDown has to release it between tests.
class SoundLayerTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        // Comes first because the log that Logged reads lies in the base class's user folder.
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        Orb::GameTime::SetFrameTimeSource(OneFrame);
        // Must be in place before OXSND_Init, which creates the DirectSound object through it.
        OXSND_SetCreateFunction(lvtest::RecordingDSound::Create);
    }
    void TearDown() override
    {
        // Releases the layer while mSound and the camera still exist, then drops the pointers to
        // them, so that the next test does not inherit an address from a destroyed fixture.
        OXSND_Release();
        OXSND_SetListenerCamera(nullptr);
        OXSND_SetCreateFunction(nullptr);
        UserFolderTest::TearDown();
    }

    // The layer with every sound of the table loaded (mono 22050 Hz, 2 × (index + 32) bytes of the index),
    // and the master volume up.
    void Start(int channels = 8, int sounds = 20)
    {
        OXSND_Init(nullptr, channels, sounds);
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on.
        ASSERT_NE(OXSND_GetDirectSound(), nullptr);
        // The master's user volume is 0 after OXSND_Init, which would make the calculated volumes
        // -10000.
        OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, 100);
        for (int i = 0; i < sounds; ++i) {
            _OXSNDDATA_T& entry = OXSND_State.sounds[i];
            // Size and content both depend on the index, so a buffer can be traced to its sound:
            // sound 2 has 2 × 34 = 68 bytes of value 2. The fixture does not free this memory
            // itself; it is handed to the layer's table.
            entry.pcmSize = 2u * (static_cast<u32>(i) + 32u);
            entry.pcm = static_cast<u8*>(Orb::Memory::Allocater::Malloc(entry.pcmSize, Orb::Memory::AREA_TYPE_SYS));
            std::memset(entry.pcm, i, entry.pcmSize);
            entry.format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        }
    }

    // The cast holds because the layer's buffers come from the recorder. A freed channel has a
    // null buffer, so tests that look at a buffer after its release take this pointer beforehand.
    static RecordingBuffer* Buffer(_OXSNDCH_T* channel) { return static_cast<RecordingBuffer*>(channel->buffer); }
    // Null for a channel that was played without a reverberated copy.
    static RecordingBuffer* Second(_OXSNDCH_T* channel) { return static_cast<RecordingBuffer*>(channel->buffer2); }
    static void Updates(int count)
    {
        for (int i = 0; i < count; ++i) {
            OXSND_Update();
        }
    }
    bool Logged(const std::string& text) const
    {
        // Searches the whole file, so a message stays found for the rest of the test once it has
        // been written.
        return lvtest::ReadFile(UserFolder() + "/LumiVex.log").find(text) != std::string::npos;
    }

    // Outlives the layer's use of it, since fixture members are destroyed after TearDown.
    lvtest::RecordingDSound mSound;
};

// The factors are multiplied, a user setting n counting as n/101, and the result is 1000 × log2
// cut towards zero. At full settings (100/101)² = 0.9803 gives -28, and each halving takes off
// another 1000. Very small products go straight to -10000: settings 5 and 5 give 0.00245 and
// -8672, while 4 and 4 give 0.00157, where the formula alone would say -9316.
TEST_F(SoundLayerTest, TheVolumeRuleMatchesItsTable)
{
    Start();
    const struct {
        f32 volume, attenuation, master, scale;
        int user, userMaster, category;
        LONG expected;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f, 100, 100, 1, -28},
        {1.0f, 1.0f, 1.0f, 1.0f, 50, 100, 1, -1028},
        {1.0f, 1.0f, 1.0f, 1.0f, 5, 5, 1, -8672},
        {1.0f, 1.0f, 1.0f, 1.0f, 4, 4, 1, -10000},
        {1.0f, 1.0f, 1.0f, 1.0f, 100, 0, 0, -10000},
        {0.5f, 1.0f, 1.0f, 1.0f, 100, 100, 3, -1028},
        {1.0f, 0.5f, 1.0f, 1.0f, 100, 100, 2, -1028},
        {1.0f, 1.0f, 0.25f, 1.0f, 100, 100, 1, -2028},
        {1.0f, 1.0f, 1.0f, 0.1f, 100, 100, 1, -3350},
        {0.2f, 0.5f, 1.0f, 0.5f, 80, 60, 1, -5409},
        {1.0f, 0.001f, 1.0f, 1.0f, 100, 100, 1, -10000},
        // Outside the four groups: full volume whatever the settings.
        {0.5f, 1.0f, 1.0f, 1.0f, 0, 0, 4, 0},
        {0.5f, 1.0f, 1.0f, 1.0f, 0, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        _OXSNDCH_T channel{};
        channel.category = c.category;
        channel.volume.current = c.volume;
        channel.attenuation = c.attenuation;
        // The rows outside the groups still need a valid group for the setters, so their zero
        // settings go to group 1 and must have no effect.
        const int group = c.category >= 0 && c.category < 4 ? c.category : 1;
        OXSND_SetCategoryScale(OXSND_CATEGORY_MASTER, c.master);
        OXSND_SetCategoryScale(group, c.scale);
        OXSND_SetUserVolume(group, static_cast<unsigned>(c.user));
        OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, static_cast<unsigned>(c.userMaster));
        EXPECT_EQ(OXSND_CalcVolume(&channel), c.expected);
        OXSND_SetCategoryScale(group, 1.0f);
    }
}

// The side turned away from is damped by the volume's logarithm: pan 0.25 leaves 0.75, and 1000 ×
// log2(0.75) gives 415 with the sign of the pan. Values within 0.0009 of the centre count as
// centred, 0.9985 and beyond saturate at 10000, and NaN gives 0. The function needs no started
// layer.
TEST_F(SoundLayerTest, ThePanRuleMatchesItsTable)
{
    const struct {
        f32 pan;
        LONG expected;
    } cases[] = {
        {0.0f, 0},          {0.0005f, 0},    {-0.0009f, 0},   {0.5f, 1000},     {-0.5f, -1000},
        {0.25f, 415},       {-0.75f, -2000}, {0.998f, 8965},  {-0.998f, -8965}, {0.9985f, 10000},
        {-0.9985f, -10000}, {1.0f, 10000},   {-1.0f, -10000}, {std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OXSND_CalcPan(c.pan), c.expected) << c.pan;
    }
}

TEST_F(SoundLayerTest, UserVolumesAreCheckedAndTheMasterStartsSilent)
{
    // Not Start, which would raise the master volume that is checked here.
    OXSND_Init(nullptr, 4, 4);
    EXPECT_EQ(OXSND_GetUserVolume(OXSND_CATEGORY_MASTER), 0);
    EXPECT_EQ(OXSND_GetUserVolume(1), 100);
    // This is 100/101, so even the highest setting stays slightly below 1.
    EXPECT_EQ(OXSND_GetUserVolumeRate(1), 0.990099f);
    EXPECT_EQ(OXSND_GetCategoryScale(0), 1.0f);
    _OXSNDCH_T channel{};
    channel.category = 1;
    channel.volume.current = 1.0f;
    channel.attenuation = 1.0f;
    // Group 1 is at its full setting, so the silence comes from the master's 0 alone.
    EXPECT_EQ(OXSND_CalcVolume(&channel), DSBVOLUME_MIN);

    // A user volume out of range is refused and logged and the old value stays, while the category
    // scales below are clamped to 0 to 1 without a refusal.
    OXSND_SetUserVolume(1, 101);
    EXPECT_EQ(OXSND_GetUserVolume(1), 100);
    EXPECT_TRUE(Logged("OXSND_SetUserVolume: 値が不正"));
    OXSND_SetUserVolume(1, 0);
    OXSND_SetUserVolume(1, 100);
    EXPECT_EQ(OXSND_GetUserVolume(1), 100);
    OXSND_SetCategoryScale(2, 3.0f);
    OXSND_SetCategoryScale(3, -1.0f);
    EXPECT_EQ(OXSND_GetCategoryScale(2), 1.0f);
    EXPECT_EQ(OXSND_GetCategoryScale(3), 0.0f);
}

TEST_F(SoundLayerTest, PlayFillsABufferThatStartsAtTheNextUpdateAndIsFreedWhenItEnds)
{
    Start();
    // The arguments are category, sound index, loop and effects.
    _OXSNDCH_T* channel = OXSND_Play(0, 2, false, false);
    ASSERT_NE(channel, nullptr);
    RecordingBuffer* buffer = mSound.Last();
    EXPECT_EQ(buffer->caps, 0x80E0u);
    EXPECT_EQ(std::vector<char>(buffer->bytes), std::vector<char>(68, 2));
    EXPECT_EQ(buffer->format.nSamplesPerSec, 22050u);
    // Play prepares the buffer fully but does not start it. The 32992 is the 0x80E0 checked above,
    // and 68 is the size of sound 2.
    EXPECT_EQ(
        mSound.CallsOf(buffer->id),
        (std::vector<std::string>{"Create 32992 68", "Stop", "SetCurrentPosition 0", "SetVolume -28", "SetPan 0"}));
    EXPECT_EQ(OXSND_GetState(channel), OXSND_STATE_START);
    EXPECT_EQ(channel->sampleRate, 22050);

    OXSND_Update();
    EXPECT_EQ(mSound.CallsOf(buffer->id).back(), "Play 0");
    EXPECT_EQ(OXSND_GetState(channel), OXSND_STATE_PLAY);
    OXSND_Update();
    // Elapsed counts frames and includes the update that started the buffer.
    EXPECT_EQ(channel->elapsed, 2.0f);

    buffer->playing = false; // the data ran out
    // The update notices that the buffer has stopped by itself, releases it and frees the channel.
    // The recorder's object can still be read, which is how the reference count is checked.
    OXSND_Update();
    EXPECT_EQ(OXSND_GetState(channel), OXSND_STATE_FREE);
    EXPECT_EQ(channel->buffer, nullptr);
    EXPECT_EQ(buffer->refs, 0);

    _OXSNDCH_T* loop = OXSND_Play(2, 3, true, false);
    OXSND_Update();
    EXPECT_EQ(mSound.CallsOf(Buffer(loop)->id).back(), "Play 1");
    EXPECT_EQ(OXSND_GetState(nullptr), 0u);

    // Refusals: an index outside the table, a sound that is not loaded.
    EXPECT_EQ(OXSND_Play(0, -1, false, false), nullptr);
    // With 20 sounds the last valid index is 19.
    EXPECT_EQ(OXSND_Play(0, 20, false, false), nullptr);
    OXSND_UnloadOneshot(4);
    EXPECT_EQ(OXSND_Play(0, 4, false, false), nullptr);
}

TEST_F(SoundLayerTest, ACategoryOneSoundIsRefusedForThreeFrames)
{
    // The test plays 23 sounds that do not end, so 24 channels keep it from running into the
    // taking over of busy channels.
    Start(24, 20);
    ASSERT_NE(OXSND_Play(1, 3, false, false), nullptr);
    EXPECT_EQ(OXSND_Play(1, 3, false, false), nullptr);
    // Other categories are never refused.
    EXPECT_NE(OXSND_Play(0, 3, false, false), nullptr);
    EXPECT_NE(OXSND_Play(2, 3, false, false), nullptr);
    EXPECT_NE(OXSND_Play(3, 3, false, false), nullptr);
    OXSND_Update();
    EXPECT_EQ(OXSND_Play(1, 3, false, false), nullptr);
    OXSND_Update();
    EXPECT_EQ(OXSND_Play(1, 3, false, false), nullptr);
    OXSND_Update();
    // The first play was entered at frame 0: repeats after 0, 1 and 2 updates are refused, and the
    // third update lets the sound through. The refused tries do not extend the wait.
    EXPECT_NE(OXSND_Play(1, 3, false, false), nullptr);
    // Lets the entry just made run out, so that the 16 sounds below find the whole history empty.
    Updates(3);

    // With all 16 entries taken a sound still plays, but is not entered.
    for (int i = 0; i < OXSND_HISTORY_COUNT; ++i) {
        ASSERT_NE(OXSND_Play(1, i, false, false), nullptr) << i;
    }
    EXPECT_NE(OXSND_Play(1, 16, false, false), nullptr);
    // Shows that sound 16 was not entered: an entry would refuse this repeat. Sound 15 took the
    // last place and is still refused.
    EXPECT_NE(OXSND_Play(1, 16, false, false), nullptr);
    EXPECT_EQ(OXSND_Play(1, 15, false, false), nullptr);
}

TEST_F(SoundLayerTest, WithEveryChannelBusyTheLongestPlayingOneIsTaken)
{
    Start(4, 8);
    _OXSNDCH_T* first = OXSND_Play(0, 0, true, false);
    OXSND_Update();
    OXSND_Play(0, 1, true, false);
    OXSND_Update();
    OXSND_Play(0, 2, true, false);
    OXSND_Play(0, 3, true, false);
    OXSND_Update();
    // Taken now because the channel gets a new buffer when it is taken over. By this point the
    // channels have played for 3, 2, 1 and 1 frames.
    RecordingBuffer* cut = Buffer(first);
    EXPECT_EQ(OXSND_Play(0, 4, false, false), first);
    EXPECT_EQ(cut->refs, 0);
    EXPECT_EQ(first->soundIndex, 4);

    // Ties go to the lowest index.
    const f32 elapsed[] = {2.0f, 7.0f, 7.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        // Written directly to make a tie between channels 1 and 2, which playing in turn would not
        // give as plainly.
        OXSND_GetChannel(i)->elapsed = elapsed[i];
    }
    EXPECT_EQ(OXSND_Play(0, 5, false, false), OXSND_GetChannel(1));
    EXPECT_EQ(OXSND_GetChannel(4), nullptr);
    EXPECT_EQ(OXSND_GetChannel(-1), nullptr);
}

TEST_F(SoundLayerTest, VolumeFadesStepWithGameTimeAndStopsFreeTheChannel)
{
    Start();
    _OXSNDCH_T* channel = OXSND_Play(0, 0, true, false);
    RecordingBuffer* buffer = Buffer(channel);
    // From 1.0 to 0.5 over 10 frames is 0.05 a frame. The first update still shows the starting
    // level, so 6 updates make 5 steps, 1.0 - 0.25 = 0.75, and the fade needs 11 updates to
    // finish.
    OXSND_SetVolume(channel, 0.5f, 10);
    EXPECT_EQ(buffer->volume, -28); // a fade is applied by the updates
    Updates(6);
    EXPECT_FLOAT_EQ(channel->volume.current, 0.75f);
    Updates(5);
    EXPECT_EQ(channel->volume.current, 0.5f);
    EXPECT_EQ(buffer->volume, -1028);
    // Clamped to 1.0, which gives -28 again.
    OXSND_SetVolume(channel, 2.0f, 0);
    EXPECT_EQ(buffer->volume, -28);

    // A negative count sets the level and lets a running fade go on.
    OXSND_SetVolume(channel, 0.0f, 4);
    OXSND_SetVolume(channel, 0.5f, -1);
    EXPECT_EQ(buffer->volume, -1028);
    // The running fade works from its own start and target, not from the level set in between: one
    // step of four from 1.0 to 0.0 gives 0.75.
    Updates(2);
    EXPECT_FLOAT_EQ(channel->volume.current, 0.75f);

    // At once or over 30 frames.
    for (int frames : {0, -5}) {
        _OXSNDCH_T* stopped = OXSND_Play(0, 1, true, false);
        RecordingBuffer* released = Buffer(stopped);
        OXSND_Stop(stopped, frames);
        EXPECT_EQ(OXSND_GetState(stopped), OXSND_STATE_FREE) << frames;
        EXPECT_EQ(released->refs, 0);
    }
    _OXSNDCH_T* faded = OXSND_Play(0, 1, true, false);
    OXSND_Stop(faded, 30);
    // After 30 updates 29 of the 30 steps are done and the level is about 0.033, so the channel
    // still plays. The next update reaches zero and frees it.
    Updates(30);
    EXPECT_EQ(OXSND_GetState(faded), OXSND_STATE_PLAY);
    EXPECT_LT(faded->volume.current, 0.04f);
    OXSND_Update();
    EXPECT_EQ(OXSND_GetState(faded), OXSND_STATE_FREE);
}

TEST_F(SoundLayerTest, SilenceEndsAChannelUnlessItFadesUp)
{
    Start();
    _OXSNDCH_T* rising = OXSND_Play(0, 0, true, false);
    _OXSNDCH_T* silent = OXSND_Play(0, 1, true, false);
    OXSND_SetVolume(rising, 0.0f, 0);
    // The level is still 0 at the coming update; the pending fade upwards is what keeps this
    // channel from being freed as silent.
    OXSND_SetVolume(rising, 1.0f, 20);
    OXSND_SetVolume(silent, 0.0f, 0);
    OXSND_Update();
    EXPECT_EQ(OXSND_GetState(rising), OXSND_STATE_PLAY);
    EXPECT_EQ(OXSND_GetState(silent), OXSND_STATE_FREE);
    // Together with the update above this makes 21, which completes a fade over 20 frames.
    Updates(20);
    EXPECT_EQ(rising->volume.current, 1.0f);
}

TEST_F(SoundLayerTest, PanAndFrequencyFollowTheirRulesAndFades)
{
    Start();
    _OXSNDCH_T* channel = OXSND_Play(0, 0, true, false);
    RecordingBuffer* buffer = Buffer(channel);
    OXSND_SetPan(channel, -1.0f, 0);
    EXPECT_EQ(buffer->pan, -10000);
    OXSND_SetPan(channel, 0.0005f, 0);
    EXPECT_EQ(buffer->pan, 0);
    // A negative count sets the pan as well, clamped from -3 to -1.
    OXSND_SetPan(channel, -3.0f, -1);
    EXPECT_EQ(channel->pan.current, -1.0f);

    OXSND_FadePan(channel, 0.0f, 0.5f, 4);
    // The fade's start value of 0.0 is not applied by the call; the pan changes with the updates.
    EXPECT_EQ(channel->pan.current, -1.0f);
    Updates(5);
    EXPECT_EQ(channel->pan.current, 0.5f);
    EXPECT_EQ(buffer->pan, 1000);

    // The value is a factor on the sound's own rate of 22050, so 2.0 gives 44100. The lower limit
    // of 0.01 gives 220.5, cut to 220.
    OXSND_SetFrequency(channel, 2.0f, 0);
    EXPECT_EQ(buffer->frequency, 44100u);
    OXSND_SetFrequency(channel, 0.0f, 0);
    EXPECT_EQ(buffer->frequency, 220u); // at least 0.01
    OXSND_SetFrequency(channel, 1.0f, 2);
    Updates(3);
    EXPECT_EQ(buffer->frequency, 22050u);
}

TEST_F(SoundLayerTest, PauseAllSparesKeptGroupsAndResumeRestartsWhatThePauseStopped)
{
    Start();
    _OXSNDCH_T* music = OXSND_Play(0, 0, true, false);
    _OXSNDCH_T* loop = OXSND_Play(1, 1, true, false);
    _OXSNDCH_T* once = OXSND_Play(1, 2, false, false);
    OXSND_Update();
    OXSND_SetVolume(loop, 0.5f, 0);

    // The mask names the groups to spare, one bit for each category: 0x1 keeps category 0, the
    // music, playing. The buffers stop once the fade has ended, at the 21st update.
    OXSND_PauseAll(0x1, 20);
    Updates(20);
    EXPECT_EQ(OXSND_GetState(loop), OXSND_STATE_PLAY);
    OXSND_Update();
    for (_OXSNDCH_T* paused : {loop, once}) {
        EXPECT_EQ(OXSND_GetState(paused), OXSND_STATE_PAUSE);
        EXPECT_EQ(paused->flags & (OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED),
                  OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED);
        EXPECT_FALSE(Buffer(paused)->playing);
    }
    EXPECT_EQ(OXSND_GetState(music), OXSND_STATE_PLAY);
    EXPECT_EQ(music->volume.current, 1.0f);
    EXPECT_TRUE(Buffer(music)->playing);

    // A second pause keeps what the first one saved.
    OXSND_PauseAll(0x1, 20);
    OXSND_ResumeAll(20);
    // Resuming restarts the buffers in the call itself, looping or not as they were first played,
    // and the updates then fade them up to their saved levels.
    EXPECT_EQ(mSound.CallsOf(Buffer(loop)->id).back(), "Play 1");
    EXPECT_EQ(mSound.CallsOf(Buffer(once)->id).back(), "Play 0");
    EXPECT_EQ(OXSND_GetState(loop), OXSND_STATE_PLAY);
    Updates(21);
    EXPECT_EQ(loop->volume.current, 0.5f);
    EXPECT_EQ(once->volume.current, 1.0f);
    EXPECT_EQ(loop->flags & (OXSND_FLAG_PAUSE | OXSND_FLAG_PAUSE_STOPPED), 0u);

    // Resumed before its fade-out ended, a channel just fades back.
    OXSND_Pause(loop, 10);
    Updates(5);
    const int plays = Buffer(loop)->plays;
    OXSND_Resume(loop, 5);
    Updates(6);
    // The buffer was not stopped after 5 of 10 frames, so resuming must not issue another Play.
    EXPECT_EQ(Buffer(loop)->plays, plays);
    EXPECT_EQ(loop->volume.current, 0.5f);
}

TEST_F(SoundLayerTest, GroupsAreStoppedAndSetByMaskAndCategory)
{
    Start();
    _OXSNDCH_T* channels[4];
    for (int category = 0; category < 4; ++category) {
        channels[category] = OXSND_Play(category, category, true, false);
    }
    OXSND_Update();
    OXSND_SetCategoryVolume(2, 0.25f, 0);
    EXPECT_EQ(Buffer(channels[2])->volume, -2028);
    EXPECT_EQ(Buffer(channels[1])->volume, -28);

    // Here too the mask lists the groups to keep: 0x2 | 0x8 spares categories 1 and 3, so 0 and 2
    // fade out over 10 frames and are free after 11 updates.
    OXSND_StopChannelAll(0x2 | 0x8, 10);
    Updates(11);
    EXPECT_EQ(OXSND_GetState(channels[0]), OXSND_STATE_FREE);
    EXPECT_EQ(OXSND_GetState(channels[2]), OXSND_STATE_FREE);
    EXPECT_EQ(OXSND_GetState(channels[1]), OXSND_STATE_PLAY);
    OXSND_StopAll(0x8, 0);
    EXPECT_EQ(OXSND_GetState(channels[1]), OXSND_STATE_FREE);
    EXPECT_EQ(OXSND_GetState(channels[3]), OXSND_STATE_PLAY);
    EXPECT_TRUE(OXSND_CheckCategoryMask(channels[3], 0x8));
    EXPECT_FALSE(OXSND_CheckCategoryMask(channels[1], 0xFFFFFFFFu)); // free: category -1
}

TEST_F(SoundLayerTest, EffectsMakeAReverberatedCopyOnlyWhileAPresetIsSet)
{
    Start();
    // Effects are asked for, but no preset is set yet, so the sound gets a single plain buffer.
    _OXSNDCH_T* dry = OXSND_Play(0, 0, false, true);
    EXPECT_EQ(dry->buffer2, nullptr);
    EXPECT_EQ(Buffer(dry)->caps, 0x80E0u);

    OXSND_SetReverb(9);
    EXPECT_STREQ(OXSND_GetReverbName(OXSND_GetReverb()), "CONCERTHALL");
    _OXSNDCH_T* wet = OXSND_Play(0, 1, true, true);
    ASSERT_NE(wet, nullptr);
    ASSERT_NE(wet->buffer2, nullptr);
    // With a copy to be made, the first buffer's flags have one more bit, 0x200, than the dry
    // one's.
    EXPECT_EQ(Buffer(wet)->caps, 0x82E0u);
    EXPECT_TRUE(Second(wet)->hasReverb);
    // The layer's index 0 means no reverb, so its 9 is the buffer's preset 8.
    EXPECT_EQ(Second(wet)->reverbPreset, 8);
    EXPECT_EQ(Second(wet)->bytes, Buffer(wet)->bytes);
    OXSND_Update();
    EXPECT_TRUE(Second(wet)->playing && Second(wet)->looping);
    OXSND_SetVolume(wet, 0.5f, 0);
    OXSND_SetPan(wet, 0.5f, 0);
    EXPECT_EQ(Second(wet)->volume, -1028);
    EXPECT_EQ(Second(wet)->pan, 1000);
    // Kept because stopping frees the channel, and the copy has to be released along with the main
    // buffer.
    RecordingBuffer* second = Second(wet);
    OXSND_Stop(wet, 0);
    EXPECT_EQ(second->refs, 0);

    // A copy that cannot be made is a warning; the sound is not played.
    mSound.failCreation = static_cast<int>(mSound.buffers.size()) + 2;
    EXPECT_EQ(OXSND_Play(0, 2, false, true), nullptr);
    EXPECT_TRUE(Logged("OXSND_Play: WARNING セカンダリバッファ生成失敗"));
    EXPECT_EQ(mSound.Last()->refs, 0);

    const struct {
        int index;
        const char* name;
    } names[] = {{0, "NONE"}, {1, "DEFAULT"}, {13, "CARPETEDHALLWAY"}, {30, "PLATE"}, {31, "NONE"}, {-1, "NONE"}};
    for (const auto& n : names) {
        EXPECT_STREQ(OXSND_GetReverbName(n.index), n.name) << n.index;
    }
    OXSND_SetReverb(99);
    // Too high an index is clamped to the last preset, whereas the name lookup answers NONE for an
    // index out of range.
    EXPECT_EQ(OXSND_GetReverb(), 30);
}

// A listener 10 units in front of the origin, looking at it with a 90 degree
// view over a 640 × 480 viewport.
class ListenerTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        const D3DXVECTOR3 eye(0.0f, 0.0f, 10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtRH(&mCamera.view, &eye, &at, &up);
        // The vertical view is 90 degrees, so at distance 10 the half height is 10 and the half
        // width 10 × 4/3 = 13.33.
        D3DXMatrixPerspectiveFovRH(&mCamera.projection, 3.14159265f / 2.0f, 640.0f / 480.0f, 1.0f, 100.0f);
        mCamera.viewport = {0, 0, 640, 480, 0.0f, 1.0f};
        mCamera.position = eye;
        OXSND_SetListenerCamera(&mCamera);
    }
    // The x at the origin's depth that lands on pan p (the view's half
    // width there is 10 × 4/3).
    static f32 XForPan(f32 p) { return p * 10.0f * 4.0f / 3.0f; }

    _OXCAM_T mCamera{};
};

// The gain falls in a straight line from 1 at the near distance to a floor of 0.001 at the far
// one. The point at z -5.5 is 15.5 away, and 1 - 14.5/29 = 0.5.
TEST_F(ListenerTest, AttenuationFollowsTheDistanceFromTheEye)
{
    Start();
    _OXSNDCH_T channel{};
    channel.nearDistance = 1.0f;
    channel.farDistance = 30.0f;
    const struct {
        f32 z; // the eye is at z 10
        f32 gain;
    } cases[] = {{9.5f, 1.0f}, {9.0f, 1.0f}, {-5.5f, 0.5f}, {-20.0f, 0.001f}, {-90.0f, 0.001f}};
    for (const auto& c : cases) {
        const D3DXVECTOR3 point(0.0f, 0.0f, c.z);
        EXPECT_FLOAT_EQ(OXSND_CalcAttenuation(&channel, &point), c.gain) << c.z;
    }
    // The point below is exactly 1 away, the near and the far distance at once. The range is zero
    // there, and the result must be the floor, not a division by zero.
    channel.farDistance = 1.0f; // equal distances
    const D3DXVECTOR3 eye(0.0f, 0.0f, 9.0f);
    EXPECT_EQ(OXSND_CalcAttenuation(&channel, &eye), 0.001f);
    OXSND_SetListenerCamera(nullptr);
    // Without a listener nothing is attenuated.
    EXPECT_EQ(OXSND_CalcAttenuation(&channel, &eye), 1.0f);
}

TEST_F(ListenerTest, ASoundOnAMatrixIsPannedAndAttenuatedWhereverTheMatrixGoes)
{
    Start();
    _OXSNDCH_T* channel = OXSND_Play(0, 0, true, false);
    D3DXMATRIX enemy;
    MTX_Identity(&enemy);
    // The matrix stands 1 short of the wanted x and the offset adds it back: 7 + 1 = 8. A layer
    // that ignored the offset would miss the pan.
    enemy._41 = XForPan(0.6f) - 1.0f;
    MTXREF_T source{};
    MTXREF_SetMatrix(&source, &enemy);
    const float offset[3] = {1.0f, 0.0f, 0.0f};
    OXSND_Set3DSource(channel, &source, offset, true, true);
    OXSND_Update();
    EXPECT_NEAR(channel->pan.current, 0.6f, 1e-5f);
    EXPECT_EQ(Buffer(channel)->pan, OXSND_CalcPan(channel->pan.current));
    // Here sqrt(64 + 100) = 12.81, so the gain is about 0.593. The 1 and 29 show that a played
    // channel starts with a near distance of 1 and a far one of 30.
    const f32 distance = std::sqrt(XForPan(0.6f) * XForPan(0.6f) + 100.0f);
    EXPECT_NEAR(channel->attenuation, 1.0f - (distance - 1.0f) / 29.0f, 1e-5f);

    // Followed through the pointer, without being set again.
    enemy._41 = XForPan(-0.25f) - 1.0f;
    OXSND_Update();
    EXPECT_NEAR(channel->pan.current, -0.25f, 1e-5f);

    // A null source ends the following and clears both flags, although both are asked for. The pan
    // keeps its last value.
    OXSND_Set3DSource(channel, nullptr, nullptr, true, true);
    EXPECT_EQ(channel->flags & (OXSND_FLAG_ATTENUATE | OXSND_FLAG_PAN3D), 0u);
    OXSND_Update();
    EXPECT_NEAR(channel->pan.current, -0.25f, 1e-5f);

    // A world position kept by the channel; the half width is the display
    // mode's, not the viewport's.
    Orb::System* system = new Orb::System();
    system->mDisplayMode = 3; // 1024 × 768
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    OXSND_SetPanFromPosition(channel, centre, true, false);
    // The origin projects to x 320, the middle of the 640 wide viewport, but is measured against
    // half of 1024: -192/512 = -0.375. The call sets this at once, without an update.
    EXPECT_NEAR(channel->pan.current, (320.0f - 512.0f) / 512.0f, 1e-5f);
    EXPECT_EQ(channel->flags & (OXSND_FLAG_ATTENUATE | OXSND_FLAG_PAN3D), OXSND_FLAG_PAN3D);
    delete system;
}

TEST_F(SoundLayerTest, AMissingOrBrokenDecoderLibraryLeavesTheLayerSwitchedOff)
{
    for (const char* folder : {QOVORBIS_FAKE_MISSING_DIR, QOVORBIS_FAKE_LARGE_DIR}) {
        // Set around OXSND_Init alone, so the decoder library is looked for in this folder just
        // for that call.
        OS_SetLibraryFolder(folder);
        OXSND_Init(nullptr, 4, 4);
        OS_SetLibraryFolder(nullptr);
        EXPECT_TRUE(Logged("OXSND_Init: QoVorbis初期化失敗"));
        EXPECT_EQ(OXSND_GetDirectSound(), nullptr);
        // Enabling must not bring back a layer whose start failed, and Update and Release must
        // cope with the missing DirectSound object.
        OXSND_SetEnable(1);
        EXPECT_EQ(OXSND_GetDirectSound(), nullptr);
        OXSND_Update();
        OXSND_Release();
        // Back to the recorder's own single reference, so a failed start keeps no hold on it.
        EXPECT_EQ(mSound.refs, 1);
    }
}

} // namespace
