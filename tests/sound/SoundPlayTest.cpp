// One-shots and music streams of the DirectSound layer played through the
// stand-in over FAudio on SDL's dummy (or disk) audio driver.
#include "OggFixture.h"
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundCtrl.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "SoundDS/OrbDSoundStream.h"
#include "Utility/OrbGameTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Orb::IO::FileManager;

// Reports a fixed 1/60 s per frame, so what the layer counts in game time does not depend on how
// long RunUntil really slept.
f32 OneFrame()
{
    return 1.0f / 60.0f;
}

// The position in this table is the sound number that the tests load and play. Names carry neither
// folder nor extension: DiskWav is number 1 and is written as data/SE/DiskWav.wav. The order must
// match the case table of the load test.
const char* kSounds[] = {"DiskOgg", "DiskWav", "PackOgg", "PackWav", "Both", "Missing", "NotPcm", "ShortFmt"};
// Track numbers are positions here too: 0 is short, 1 is loop, and 3 to 5 are the ones that cannot
// be opened. The log check for a refused number expects exactly six entries.
const char* kTracks[] = {"short",  "loop",   "sli2",
                         "nosuch", "broken", "a_name_long_enough_that_the_whole_path_does_not_fit"};

// Makes samples that differ from their neighbours, so a shifted or swapped block shows in a
// comparison. Values wrap at 16 bits: sample 885 is 32745, sample 886 would be 32782 and becomes
// -32754.
std::vector<std::int16_t> Ramp(size_t count)
{
    std::vector<std::int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(i * 37);
    }
    return samples;
}

// Gives each test its own data folder and log, and leaves starting the sound layer to the test,
// since some must choose the audio driver first.
class SoundPlayTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        // The tests name their files relative to the working directory ("data/SE/..."), so it has
        // to be the data home before any of them is written.
        ASSERT_EQ(chdir(DataHome().c_str()), 0);
        mkdir("data", 0755);
        mkdir("data/SE", 0755);
        mkdir("data/BGM", 0755);
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        FileManager::Initialize();
        Orb::GameTime::SetFrameTimeSource(OneFrame);
    }
    // Takes things down in the reverse order of SetUp: the sound layer with its stream threads
    // goes before the file manager. Tests that release the layer themselves reach this as a second
    // release, so OXSND_Release has to bear being called twice.
    void TearDown() override
    {
        OXSND_Release();
        FileManager::Finalize();
        UserFolderTest::TearDown();
    }

    // Starts the layer with a device and points it at the folders and name tables. Any SDL driver
    // variable must be set before this call, because OXSND_Init is what opens the device.
    void Start()
    {
        OXSND_Init(nullptr, 16, static_cast<int>(std::size(kSounds)));
        ASSERT_NE(OXSND_GetDirectSound(), nullptr);
        OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, 100);
        char se[] = "data/SE";
        char bgm[] = "data/BGM";
        OXSND_SetOneshotRootDir(se);
        OXSND_SetOneshotNameTable(kSounds);
        OXSND_SetStreamRootDir(bgm);
        OXSND_SetStreamNameTable(kTracks, static_cast<int>(std::size(kTracks)));
    }

    // Looks straight into the layer's state to check what a load stored. The index is not checked,
    // so it must be a valid sound number.
    static const _OXSNDDATA_T& Entry(int i) { return OXSND_State.sounds[i]; }
    static void Write(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(lvtest::WriteFile(path, bytes));
    }
    // Searches the whole log written so far, so a match shows that the line was logged at some
    // point, not which call logged it.
    bool Logged(const std::string& text) const
    {
        return lvtest::ReadFile(UserFolder() + "/LumiVex.log").find(text) != std::string::npos;
    }
    // Runs frames of about 16 ms until done() or the time is up.
    static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the first update, so one that already holds runs no frame
        // at all. The time limit is looked at only between frames.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            OXSND_Update();
            std::this_thread::sleep_for(16ms);
        }
        return true;
    }
    // A condition that never holds makes RunUntil use up its whole time. Its false result is
    // expected here and dropped.
    static void RunFor(std::chrono::milliseconds time)
    {
        RunUntil([] { return false; }, time);
    }
};

// Gives nearly every name in the table a different kind of source, loads them all in one pass,
// then checks the stored format and the running totals against the case table.
TEST_F(SoundPlayTest, OneShotsLoadFromDiskAndFromRegisteredFiles)
{
    Start();
    const std::string diskOgg = lvtest::MakeOgg(1, 22050, 5000);
    Write("data/SE/DiskOgg.ogg", diskOgg);
    const std::vector<std::int16_t> ramp = Ramp(3000);
    Write("data/SE/DiskWav.wav", lvtest::MakeWav(2, 11025, ramp));
    const std::string packOgg = lvtest::MakeOgg(2, 44100, 3000);
    FileManager::AddFile(Orb::Path("data/SE/PackOgg.ogg"), packOgg.data(), u32(packOgg.size()));
    const std::string packWav = lvtest::MakeWav(1, 22050, ramp);
    // Registered in other letter case than the name table uses, so case 3 loads only if the lookup
    // ignores case.
    FileManager::AddFile(Orb::Path("data/se/packwav.WAV"), packWav.data(), u32(packWav.size()));
    Write("data/SE/Both.ogg", lvtest::MakeOgg(1, 22050, 100));
    Write("data/SE/Both.wav", lvtest::MakeWav(1, 22050, ramp));
    std::string notPcm = lvtest::MakeWav(1, 22050, ramp);
    // Byte 20 is the low byte of the format tag: 12 bytes of RIFF header, 4 of chunk name and 4 of
    // chunk size come before it.
    notPcm[20] = 3; // IEEE floats
    Write("data/SE/NotPcm.wav", notPcm);
    std::string shortFmt = lvtest::MakeWav(1, 22050, ramp);
    // Byte 16 is the low byte of the format chunk's size. 14 is two bytes short of the 16 that a
    // PCM format needs.
    shortFmt[16] = 14;
    Write("data/SE/ShortFmt.wav", shortFmt);

    // Kind is 1 for Ogg and 0 for WAV. Sizes are in bytes of 16-bit samples: the stereo Ogg of
    // 3000 frames gives 3000 * 4 = 12000, while the stereo WAV holds 3000 samples in all, so 6000.
    // Numbers -1 and 8 lie just outside the eight names.
    const struct {
        int index;
        bool loads;
        u32 kind, channels, rate, pcmSize;
    } cases[] = {
        {0, true, 1, 1, 22050, 5000 * 2},
        {1, true, 0, 2, 11025, 3000 * 2},
        {2, true, 1, 2, 44100, 3000 * 4},
        {3, true, 0, 1, 22050, 3000 * 2}, // only a pack member
        {4, true, 1, 1, 22050, 100 * 2},  // the Ogg wins
        {5, false, 0, 0, 0, 0},
        {6, false, 0, 0, 0, 0},
        {7, false, 0, 0, 0, 0},
        {-1, false, 0, 0, 0, 0},
        {8, false, 0, 0, 0, 0},
    };
    // Summed from the expected sizes, not from the layer: 10000 + 6000 + 12000 + 6000 + 200 =
    // 34200 bytes.
    u32 pcmTotal = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(OXSND_LoadOneshot(c.index), c.loads);
        if (!c.loads) {
            continue;
        }
        const _OXSNDDATA_T& entry = Entry(c.index);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(entry.format.nChannels, c.channels);
        EXPECT_EQ(entry.format.nSamplesPerSec, c.rate);
        EXPECT_EQ(entry.format.nBlockAlign, c.channels * 2);
        EXPECT_EQ(entry.format.nAvgBytesPerSec, c.channels * 2 * c.rate);
        EXPECT_EQ(entry.format.cbSize, 0);
        EXPECT_EQ(entry.pcmSize, c.pcmSize);
        pcmTotal += c.pcmSize;
    }
    // Only a WAV can be compared byte for byte. Vorbis is lossy, so the Ogg sounds are checked by
    // size alone.
    EXPECT_EQ(std::memcmp(Entry(1).pcm, ramp.data(), ramp.size() * 2), 0);
    EXPECT_EQ(Entry(0).fileSize, diskOgg.size());
    // Five cases load. The refused ones must not have been counted.
    EXPECT_EQ(OXSND_GetLoadedCount(), 5u);
    EXPECT_EQ(OXSND_GetLoadedPcmSize(), pcmTotal);

    // Loaded once: a second load reads nothing and counts nothing.
    ASSERT_EQ(unlink("data/SE/DiskOgg.ogg"), 0);
    // With the disk file and the file manager's entry both gone, the next load can succeed only
    // because the sound is still in memory.
    FileManager::Release(Orb::Path("data/SE/DiskOgg.ogg"));
    EXPECT_TRUE(OXSND_LoadOneshot(0));
    EXPECT_EQ(OXSND_GetLoadedCount(), 5u);
    OXSND_UnloadOneshot(0);
    EXPECT_EQ(OXSND_GetLoadedCount(), 4u);
    // 10000 is the PCM size of sound 0, 5000 mono samples of two bytes.
    EXPECT_EQ(OXSND_GetLoadedPcmSize(), pcmTotal - 10000);
    EXPECT_EQ(OXSND_GetLoadedFileSize(), Entry(1).fileSize + Entry(2).fileSize + Entry(3).fileSize + Entry(4).fileSize);
    // After the unload the same call has to look for the file again and fails, which also shows
    // that the earlier success did not come from a file.
    EXPECT_FALSE(OXSND_LoadOneshot(0));
}

// Tests both sides of the limit: "data/" and 58 letters make 63 characters, which still work, and
// one more ends the program.
TEST_F(SoundPlayTest, RootFoldersTakeSixtyThreeCharactersAtMost)
{
    Start();
    const std::string root = "data/" + std::string(58, 'r');
    ASSERT_EQ(root.size(), 63u);
    mkdir(root.c_str(), 0755);
    Write(root + "/DiskWav.wav", lvtest::MakeWav(1, 22050, Ramp(100)));
    std::string text = root;
    OXSND_SetOneshotRootDir(text.data());
    // Loading a file from the folder shows that the long root was kept whole and not cut short.
    EXPECT_TRUE(OXSND_LoadOneshot(1));
    std::string longer = root + "x";
    // A death test runs its statement in a child process, so this process and its sound layer go
    // on to the next check.
    EXPECT_DEATH(OXSND_SetOneshotRootDir(longer.data()), "OXSND_SetOneshotRootDir: パスが長すぎる");
    EXPECT_DEATH(OXSND_SetStreamRootDir(longer.data()), "OXSND_SetStreamRootDir: パスが長すぎる");
}

TEST_F(SoundPlayTest, OneShotsFromAPackAreHeardAndFreeTheirChannelWhenDone)
{
    const std::string mix = DataHome() + "/mix.raw";
    // SDL's disk driver writes the mix to a file instead of a device. Both variables are read when
    // the device is opened, so they come before Start.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", mix.c_str(), 1);
    Start();
    const std::string ogg = lvtest::MakeOgg(1, 22050, 4410);
    FileManager::AddFile(Orb::Path("data/SE/PackOgg.ogg"), ogg.data(), u32(ogg.size()));
    // 2205 samples at 22050 Hz last 0.1 s. The constant level of 8000 has no zero samples, so it
    // counts in full when the mix is searched for sound.
    Write("data/SE/DiskWav.wav", lvtest::MakeWav(1, 22050, std::vector<std::int16_t>(2205, 8000)));
    ASSERT_TRUE(OXSND_LoadOneshot(2));
    ASSERT_TRUE(OXSND_LoadOneshot(1));

    _OXSNDCH_T* once = OXSND_Play(1, 2, false, false);
    ASSERT_NE(once, nullptr);
    // A sound counts as playing only after an update has run.
    OXSND_Update();
    EXPECT_EQ(OXSND_GetState(once), OXSND_STATE_PLAY);
    EXPECT_TRUE(RunUntil([&] { return OXSND_GetState(once) == OXSND_STATE_FREE; }, 3000ms));
    // The buffer goes when the channel becomes free, so a finished sound holds no DirectSound
    // object.
    EXPECT_EQ(once->buffer, nullptr);

    _OXSNDCH_T* loop = OXSND_Play(0, 1, true, false);
    RunFor(300ms); // three times its length
    EXPECT_EQ(OXSND_GetState(loop), OXSND_STATE_PLAY);
    OXSND_Stop(loop, 10);
    // One update more than the fade of 10 frames: the channel is freed by the update that follows
    // the end of the fade.
    for (int i = 0; i < 11; ++i) {
        OXSND_Update();
    }
    EXPECT_EQ(OXSND_GetState(loop), OXSND_STATE_FREE);

    // The mix file is read only after the release, when nothing more is written to it.
    OXSND_Release();
    const std::string raw = lvtest::ReadFile(mix);
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    size_t heard = 0;
    for (float sample : samples) {
        // The comparison adds 1 for each value that is not silent. Channels are counted
        // separately, and more than 4800 such values are needed to pass.
        heard += sample != 0.0f;
    }
    // The tone and the loop reached the mix.
    EXPECT_GT(heard, 48000u / 10);
}

TEST_F(SoundPlayTest, ATrackWithoutLoopPointsPlaysOnceAndFreesItsSlot)
{
    Start();
    Write("data/BGM/short.ogg", lvtest::MakeOgg(1, 22050, 26460)); // 1.2 s
    const auto started = std::chrono::steady_clock::now();
    _OXSNDSTREAM_T* slot = OXSND_PlayStream(0, 0, false);
    ASSERT_EQ(slot, OXSND_GetStream(0));
    EXPECT_NE(slot->thread, nullptr);
    EXPECT_STREQ(slot->fileName, "data/BGM/short.ogg");
    // Times are whole seconds, so 26460 samples at 22050 Hz, 1.2 s, are reported as 1.
    EXPECT_EQ(OXSND_GetTotalTime(slot), 1);
    OXSND_Update();
    EXPECT_EQ(OXSND_GetState(&slot->channel), OXSND_STATE_PLAY);
    // The updates in RunUntil are what notice the end of the track and free the slot. The limit
    // only keeps a hanging stream from blocking the test run.
    EXPECT_TRUE(RunUntil([&] { return slot->channel.state == OXSND_STATE_FREE; }, 6000ms));
    // It ends after its last second has been heard, not when decoding ends.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 1500ms);
    // A free slot owns nothing: thread, file and buffer are gone and the flags are clear, so the
    // next track starts from an empty slot.
    EXPECT_EQ(slot->thread, nullptr);
    EXPECT_EQ(slot->file, nullptr);
    EXPECT_EQ(slot->channel.buffer, nullptr);
    EXPECT_EQ(slot->streamFlags, 0u);
    EXPECT_EQ(slot->loopCount, 0);
    // -1 tells a slot without a track from one that has just begun, whose time would be 0.
    EXPECT_EQ(OXSND_GetPlayTime(slot), -1);
}

TEST_F(SoundPlayTest, StoppingATrackDoesNotWaitOutTheStreamThreadsWait)
{
    Start();
    Write("data/BGM/loop.ogg", lvtest::MakeOgg(1, 22050, 66150));
    // The thread waits up to 100 ms for the buffer; a cut-scene that changes
    // tracks many times a frame used to wait that long for every stop.
    std::chrono::steady_clock::duration stopping{};
    for (int i = 0; i < 10; ++i) {
        _OXSNDSTREAM_T* slot = OXSND_PlayStream(0, 1, false);
        ASSERT_NE(slot, nullptr);
        const auto started = std::chrono::steady_clock::now();
        OXSND_StopStream(slot, 0);
        // Only the stops are timed. Opening the track and starting its thread are left out of the
        // sum.
        stopping += std::chrono::steady_clock::now() - started;
        // A stop over 0 frames ends the thread before it returns, without needing an update.
        EXPECT_EQ(slot->thread, nullptr);
    }
    // Ten stops share 300 ms, 30 ms each. Waiting out 100 ms each time would add up to about one
    // second.
    EXPECT_LT(stopping, 300ms);
}

// Loop end 30000 and loop start 5000 of a 1.5 s track, in both layouts.
class LoopFileTest : public SoundPlayTest, public testing::WithParamInterface<const char*> {};

// The track lasts 1.5 s, so one still playing after 2.5 s must have looped. Playback reaches the
// loop end at 30000 / 22050 = 1.36 s and again 25000 samples later, at about 2.49 s, which gives
// the two loops expected below.
TEST_P(LoopFileTest, ATrackLoopsAtItsLoopPoints)
{
    Start();
    Write("data/BGM/loop.ogg", lvtest::MakeOgg(2, 22050, 33075));
    Write("data/BGM/loop.ogg.sli", GetParam());
    _OXSNDSTREAM_T* slot = OXSND_PlayStream(0, 1, false);
    ASSERT_NE(slot, nullptr);
    RunFor(2500ms);
    EXPECT_EQ(slot->channel.state, OXSND_STATE_PLAY);
    // The thread sets the flag after the loop points, so they are seen.
    ASSERT_EQ(std::atomic_ref<u32>(slot->streamFlags).load(), OXSND_STREAM_FLAG_LOOP_POINTS);
    EXPECT_EQ(slot->loopStart, 5000);
    EXPECT_EQ(slot->loopEnd, 30000);
    // The loop ends at 1.36 s, so a play time that follows the jump back stays at 0 or 1. One that
    // merely counted on would show 2.
    EXPECT_LE(OXSND_GetPlayTime(slot), 1);
    OXSND_StopStream(slot, 0);
    EXPECT_EQ(slot->thread, nullptr);
    // The loop count outlives the stop, while the loop end is cleared with the slot.
    EXPECT_GE(slot->loopCount, 2);
    EXPECT_EQ(slot->channel.state, OXSND_STATE_FREE);
    EXPECT_EQ(slot->loopEnd, 0);
}

// The first layout gives start and length, so the end is 5000 + 25000 = 30000. The second gives
// the end before the start, after other numbers (2.00, 22050, the 1 of Loop1) that must not be
// taken for loop points.
INSTANTIATE_TEST_SUITE_P(Layouts, LoopFileTest,
                         testing::Values("LoopStart=5000\r\nLoopLength=25000\r\n",
                                         "#2.00\r\nSample=22050\r\nLoop1 From 30000 To 5000\r\n"));

TEST(LoopPoints, TextIsReadWithinItsBounds)
{
    // A size of 0 stands for the whole text. With 20 the parser is handed only "LoopStart=5000
    // LoopL", although the rest follows in memory and must not be read. In the case with two
    // values of 2000000000 the end would be 4000000000, above the largest s32 of 2147483647, so it
    // is refused.
    const struct {
        std::string text;
        size_t size;
        bool loops;
        s32 start, end;
    } cases[] = {
        {"LoopStart=5000 LoopLength=25000", 0, true, 5000, 30000},
        {"#2.00 2 3 Loop From=30000 To=5000", 0, true, 5000, 30000},
        {"#2.00 no marker 30000 5000", 0, false, 0, 0},
        {"LoopStart=5000", 0, false, 0, 0},
        {"LoopStart=5000 LoopLength=25000", 20, false, 0, 0}, // cut before the second number
        {"start 7 length 0", 0, false, 0, 0},
        {"#2.00 From 100 To 200", 0, false, 0, 0}, // the end before the start
        {"start 2000000000 length 2000000000", 0, false, 0, 0},
        {"", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both start at -1, so the zeros expected from a refused text must have been written by
        // the parser itself.
        s32 start = -1;
        s32 end = -1;
        const u32 size = static_cast<u32>(c.size ? c.size : c.text.size());
        EXPECT_EQ(OXSND_ParseLoopPoints(c.text.data(), size, &start, &end), c.loops);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

// Asks for the running track three times: while it plays, while it fades out, and with another
// track number. The first must leave it alone, the others must start anew.
TEST_F(SoundPlayTest, KeepIfSameRestartsOnlyATrackThatFadesOut)
{
    Start();
    Write("data/BGM/loop.ogg", lvtest::MakeOgg(1, 22050, 66150));
    Write("data/BGM/short.ogg", lvtest::MakeOgg(1, 22050, 66150));
    _OXSNDSTREAM_T* slot = OXSND_PlayStream(0, 1, true);
    ASSERT_NE(slot, nullptr);
    OXSND_Update();
    // The serial changes with each start, so it tells a track that was left running from one
    // restarted in the same slot, where the pointer stays equal.
    const u32 serial = slot->channel.serial;
    EXPECT_EQ(OXSND_PlayStream(0, 1, true), slot);
    EXPECT_EQ(slot->channel.serial, serial);
    EXPECT_EQ(slot->channel.state, OXSND_STATE_PLAY);

    OXSND_StopStream(slot, 60);
    // One frame into a fade of 60 the track is still sounding but on its way out, so the same
    // request now has to restart it.
    OXSND_Update();
    EXPECT_EQ(OXSND_PlayStream(0, 1, true), slot);
    EXPECT_NE(slot->channel.serial, serial);
    EXPECT_EQ(slot->channel.state, OXSND_STATE_START);
    // The volume heads for full again. A target left over from the fade would let the restarted
    // track die away.
    EXPECT_EQ(slot->channel.volume.end, 1.0f);

    const u32 restarted = slot->channel.serial;
    EXPECT_EQ(OXSND_PlayStream(1, 0, true), slot); // another track replaces it
    EXPECT_NE(slot->channel.serial, restarted);
    EXPECT_EQ(slot->channel.soundIndex, 0);

    // Switched off, the layer still ends its stream threads at release.
    OXSND_SetEnable(0);
    // Disabling the layer must not make the release skip its cleanup: thread and buffer have to be
    // gone afterwards.
    OXSND_Release();
    EXPECT_EQ(slot->thread, nullptr);
    EXPECT_EQ(slot->channel.buffer, nullptr);
}

// A pause while no music plays leaves no mark on the free slot: the track
// started next (say after a cut-scene) is heard after the unpause.
TEST_F(SoundPlayTest, ATrackStartedAfterAPauseOfAFreeSlotKeepsItsVolume)
{
    Start();
    Write("data/BGM/loop.ogg", lvtest::MakeOgg(1, 22050, 66150));
    OXSND_PauseAll(0x1, 15);
    _OXSNDSTREAM_T* slot = OXSND_PlayStream(0, 1, false);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->channel.flags & OXSND_FLAG_PAUSE, 0u);
    OXSND_ResumeAll(15);
    // 20 updates outlast the 15 frames of the resume, so the volume has settled when it is
    // checked.
    for (int i = 0; i < 20; ++i) {
        OXSND_Update();
    }
    EXPECT_EQ(slot->channel.state, OXSND_STATE_PLAY);
    EXPECT_EQ(slot->channel.volume.end, 1.0f);

    // A track that replaces a paused one starts unpaused too.
    OXSND_PauseAll(0, 5);
    EXPECT_NE(OXSND_PlayStream(0, 1, false), nullptr);
    // The pause flag belongs to the track that was replaced and must not pass to the new one in
    // the same slot.
    EXPECT_EQ(slot->channel.flags & OXSND_FLAG_PAUSE, 0u);
}

// Track numbers come from script text: one past the table is refused.
TEST_F(SoundPlayTest, ATrackNumberOutsideTheTableIsRefusedWithALogLine)
{
    Start();
    Write("data/BGM/loop.ogg", lvtest::MakeOgg(1, 22050, 66150));
    // Valid numbers are 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(OXSND_PlayStream(0, static_cast<int>(std::size(kTracks)), false), nullptr);
    EXPECT_EQ(OXSND_PlayStream(0, -1, false), nullptr);
    EXPECT_EQ(OXSND_GetStream(0)->channel.state, OXSND_STATE_FREE);
    EXPECT_TRUE(Logged("OXSND_PlayStream: no track 6 (6 tracks)"));
    // A refused number does not disturb the layer: the next valid one plays in the same slot.
    EXPECT_NE(OXSND_PlayStream(0, 1, false), nullptr);
}

// Category 3 gets stream slot 1, while 2 and 0 share slot 0, so a track of category 0 replaces one
// of category 2. No third slot exists.
TEST_F(SoundPlayTest, CategoriesPickTheSlotAndStopAllSparesKeptOnes)
{
    Start();
    Write("data/BGM/loop.ogg", lvtest::MakeOgg(1, 22050, 66150));
    Write("data/BGM/short.ogg", lvtest::MakeOgg(2, 22050, 66150));
    _OXSNDSTREAM_T* second = OXSND_PlayStream(3, 1, false);
    _OXSNDSTREAM_T* first = OXSND_PlayStream(2, 0, false);
    EXPECT_EQ(second, OXSND_GetStream(1));
    EXPECT_EQ(first, OXSND_GetStream(0));
    EXPECT_EQ(OXSND_PlayStream(0, 1, false), first);
    EXPECT_EQ(OXSND_GetStream(2), nullptr);
    OXSND_Update();

    // Paused slots go silent but keep running and refilling.
    OXSND_PauseAll(0, 5);
    for (int i = 0; i < 6; ++i) {
        OXSND_Update();
    }
    EXPECT_EQ(first->channel.state, OXSND_STATE_PAUSE);
    DWORD status = 0;
    // Asks the DirectSound buffer itself, since the channel state alone would not show whether it
    // still runs.
    first->channel.buffer->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    OXSND_ResumeAll(5);
    for (int i = 0; i < 6; ++i) {
        OXSND_Update();
    }
    EXPECT_EQ(first->channel.state, OXSND_STATE_PLAY);
    EXPECT_EQ(second->channel.volume.current, 1.0f);

    // 0x8 is bit 3, the category of the second track, which is therefore spared. The first one is
    // still playing after the 60 updates of its fade and is freed by the 61st.
    OXSND_StopStreamAll(0x8, 60);
    for (int i = 0; i < 60; ++i) {
        OXSND_Update();
    }
    EXPECT_EQ(first->channel.state, OXSND_STATE_PLAY);
    OXSND_Update();
    EXPECT_EQ(first->channel.state, OXSND_STATE_FREE);
    EXPECT_EQ(first->thread, nullptr);
    EXPECT_EQ(second->channel.state, OXSND_STATE_PLAY);

    // With -1 the stop takes effect at the next update, whereas 0 frees the slot within the call.
    OXSND_StopStream(second, -1);
    EXPECT_EQ(second->channel.state, OXSND_STATE_PLAY);
    OXSND_Update();
    EXPECT_EQ(second->channel.state, OXSND_STATE_FREE);

    // A stream's channel stopped at once as a channel ends its thread too.
    _OXSNDSTREAM_T* again = OXSND_PlayStream(0, 1, false);
    // Goes through the channel function instead of OXSND_StopStream. It must still find the stream
    // that owns the channel and end its thread.
    OXSND_Stop(&again->channel, 0);
    EXPECT_EQ(again->thread, nullptr);
    EXPECT_EQ(again->channel.state, OXSND_STATE_FREE);
}

TEST_F(SoundPlayTest, TracksThatCannotBeOpenedAreRefusedWithAWarning)
{
    Start();
    // Begins with the Ogg page mark, so the file is found and looks right at first, and only
    // opening it as a stream fails.
    Write("data/BGM/broken.ogg", "OggS but not really a stream");
    // Three ways to fail: no such file, a file that is no valid stream, and a name too long for
    // the path. Each must leave the slot free and without a buffer.
    for (int track : {3, 4, 5}) {
        EXPECT_EQ(OXSND_PlayStream(0, track, false), nullptr) << track;
        EXPECT_EQ(OXSND_GetStream(0)->channel.state, OXSND_STATE_FREE);
        EXPECT_EQ(OXSND_GetStream(0)->channel.buffer, nullptr);
    }
    EXPECT_TRUE(Logged("OXSND_PlayStream: OGGを開けない"));
    // With the table taken away even track 0 is refused, although its file now exists.
    OXSND_SetStreamNameTable(nullptr, 0);
    Write("data/BGM/short.ogg", lvtest::MakeOgg(1, 22050, 1000));
    EXPECT_EQ(OXSND_PlayStream(0, 0, false), nullptr);
}

TEST_F(SoundPlayTest, WithoutAnAudioDeviceEverySoundCallIsAHarmlessNoOp)
{
    // An unknown driver name makes opening the device fail. Start is not used, because it insists
    // on a DirectSound object.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    OXSND_Init(nullptr, 16, 8);
    EXPECT_TRUE(Logged("OXSND_Init: DirectSound初期化失敗"));
    EXPECT_EQ(OXSND_GetDirectSound(), nullptr);
    char se[] = "data/SE";
    OXSND_SetOneshotRootDir(se);
    OXSND_SetOneshotNameTable(kSounds);
    OXSND_SetStreamNameTable(kTracks, static_cast<int>(std::size(kTracks)));
    Write("data/SE/DiskWav.wav", lvtest::MakeWav(1, 22050, Ramp(100)));
    mkdir("data/sound", 0755);
    Write("data/sound/short.ogg", lvtest::MakeOgg(1, 22050, 1000));

    // Enabling the layer does not bring back the missing device: the load and both plays below
    // still fail.
    OXSND_SetEnable(1);
    EXPECT_FALSE(OXSND_LoadOneshot(1));
    // The null channel is kept and handed to the calls below, as game code would do that does not
    // check the result.
    _OXSNDCH_T* channel = OXSND_Play(1, 1, false, false);
    EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(OXSND_PlayStream(0, 0, true), nullptr);
    OXSND_SetListenerCamera(nullptr);
    OXSND_Update();
    OXSND_SetVolume(channel, 0.5f, 10);
    OXSND_SetPan(channel, 0.5f, 0);
    OXSND_SetFrequency(channel, 2.0f, 0);
    OXSND_Set3DSource(channel, nullptr, nullptr, true, true);
    OXSND_Stop(channel, 0);
    EXPECT_EQ(OXSND_GetState(channel), 0u);
    OXSND_SetCategoryVolume(0, 0.5f, 10);
    OXSND_PauseAll(0, 10);
    OXSND_ResumeAll(10);
    OXSND_StopAll(0, 30);
    OXSND_StopStreamAll(0, 0);
    // User volumes are settings, not device state, so they are stored and read back even without
    // sound.
    OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, 80);
    EXPECT_EQ(OXSND_GetUserVolume(OXSND_CATEGORY_MASTER), 80);
    EXPECT_EQ(OXSND_GetPlayTime(OXSND_GetStream(0)), -1);
    OXSND_Update();
    OXSND_Release();
}

} // namespace
