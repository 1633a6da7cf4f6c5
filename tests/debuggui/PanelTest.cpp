// The debug panels read back through the recording font and the batcher's
// queue: the mouse, the DirectSound layer's channels, music slots and
// history, the memory view of a debug window, and the XAudio2 hub's
// channels, streams, profile and decoded sounds.
#include "FakeXAudio2.h"
#include "GuiFixture.h"
#include "OggFixture.h"

#include "Core/OrbMemory.h"
#include "Debug/GUI/OrbGUIWindow.h"
#include "IO/OrbFileManager.h"
#include "IO/OrbMouse.h"
#include "IO/OrbPad.h"
#include "Sound/OrbSound.h"
#include "Sound/OrbSoundChannelStream.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "SoundDS/OrbDSoundStream.h"
#include "Utility/OrbGameTime.h"

#include <gmock/gmock.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using Orb::DebugGUI::Window;
using Orb::IO::Mouse;
using Orb::Memory::Allocater;
using Rect = Orb::DebugGUI::TYPES::_rect_tag;

// Code page 932 marks of the panels.
#define UP "\x81\xa3"
// These marks are macros so that they stand as their own literals before the text. Escapes are
// read before neighbouring literals are joined, so in PLAYING "00 5" the digits stay out of the
// \xa5 escape. Each mark is two bytes long, so substr(0, 4) yields the mark and a two-digit
// channel number.
#define PLAYING "\x81\xa5"
#define PAUSED "\x81\xa1"
#define FREE "\x81\xa0"

// Compares text and position exactly, including the trailing newline. The colour is not part of
// the match, so tests that care about it check it separately.
MATCHER_P3(DrawnAt, text, x, y, "")
{
    *result_listener << "\"" << arg.text << "\" at (" << arg.x << ", " << arg.y << ")";
    return arg.text == text && arg.x == x && arg.y == y;
}

// Keeps the texts and drops position and colour, for tests where only the wording matters. The
// strings are copied, so the result may outlive a temporary list from Texts().
std::vector<std::string> Lines(const std::vector<lvtest::TextDraw>& texts)
{
    std::vector<std::string> lines;
    for (const lvtest::TextDraw& draw : texts) {
        lines.push_back(draw.text);
    }
    return lines;
}

// Texts() hands out what was queued since its last call, so each read starts the next one afresh.
// Tests that look at several properties of one drawing therefore keep the list in a variable.
class PanelTest : public lvtest::GuiTest {
protected:
    // The displays draw their numbers instead of bars without a renderer.
    void DropRenderer()
    {
        // The pointer belongs to the base fixture, so it is cleared after the delete and nothing
        // reaches the dead renderer through it.
        delete mRenderer;
        mRenderer = nullptr;
    }
    // Looks for one rectangle anywhere in the queue, whatever its place in the drawing order. The
    // floats are compared exactly, so an expected value has to be the very float the panel
    // computes.
    bool HasShape(float x, float y, float width, float height, u32 colour) const
    {
        for (const lvtest::Shape& shape : Shapes()) {
            if (shape.x == x && shape.y == y && shape.width == width && shape.height == height &&
                shape.colour == colour) {
                return true;
            }
        }
        return false;
    }
};

// The press sets the old position and the move the new one, so the move line reads 53 - 50 = 3 and
// 58 - 60 = -2. Mouse::Update runs alone instead of through Frame(), because Frame() would also
// run the mouse's frame end before the panel is drawn.
TEST_F(PanelTest, TheMousePanelShowsTheFlagsPositionsAndMove)
{
    Press(50, 60);
    Move(53, 58);
    Mouse::Update();
    Mouse::DrawDebug(10.7f, 20.2f);
    EXPECT_THAT(Texts(), ElementsAre(DrawnAt("[MOUSE]\n", 10, 20), DrawnAt("UFLAG      : 0x00000009\n", 10, 34),
                                     DrawnAt("POS        :   53,  58\n", 10, 48),
                                     DrawnAt("POSOLD     :   50,  60\n", 10, 62),
                                     DrawnAt("POSSYS_NEW :   53,  58\n", 10, 76),
                                     DrawnAt("MOVE       :    3,  -2\n", 10, 90)));
    // The backdrop starts 4 pixels left of and above the position as given, fraction included
    // (10.7 - 4 = 6.7), while the texts are placed at whole pixels. Its height is six lines of 14
    // plus 8 of margin, 92.
    EXPECT_TRUE(HasShape(6.7f, 16.2f, 192.0f, 92.0f, 0x800000A0));
}

// Runs the panels on hand-made data: the global OXSND_State is pointed at channels the fixture
// owns, so a test sets the fields directly and no sound is played.
class DirectSoundPanelTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        mChannels.resize(20);
        for (_OXSNDCH_T& channel : mChannels) {
            OXSND_ResetChannel(&channel);
        }
        // The state keeps a raw pointer into the vector, so mChannels must not grow or shrink
        // after this line.
        OXSND_State.channels = mChannels.data();
        OXSND_State.channelCount = 20;
        for (_OXSNDHISTORY_T& entry : OXSND_State.history) {
            // An entry with sound -1 counts as empty; the history panel gives it the FREE mark.
            entry = {-1, 0};
        }
    }
    void TearDown() override
    {
        // Clears the global state before the fixture and its vector go, since the state would
        // otherwise still point at the freed channels.
        OXSND_State = {};
        OXSND_ClearStreams();
        PanelTest::TearDown();
    }
    // Fills the fields that the channel panel reads. The sound index is printed when there is a
    // renderer and the elapsed time when there is none, so tests give the two different values.
    static void Playing(_OXSNDCH_T& channel, int sound, float elapsed, float volume, float attenuation, float pan)
    {
        channel.state = OXSND_STATE_PLAY;
        channel.soundIndex = sound;
        channel.elapsed = elapsed;
        channel.volume.current = volume;
        channel.attenuation = attenuation;
        channel.pan.current = pan;
    }

    std::vector<_OXSNDCH_T> mChannels;
};

TEST_F(DirectSoundPanelTest, TheChannelPanelListsSixteenChannelsAColumnAndChangesNothing)
{
    Playing(mChannels[0], 5, 12.0f, 0.5f, 0.5f, -0.5f);
    mChannels[3].state = OXSND_STATE_PAUSE;
    mChannels[17].state = OXSND_STATE_START;
    // Taken after the setup and before the drawing, so the byte comparison at the end shows
    // whether the panel wrote to any channel.
    const std::vector<_OXSNDCH_T> before = mChannels;
    DropRenderer();

    OXSND_DrawChannelInfo(100.0f, 10.0f);
    const auto texts = Texts();
    // One heading and 20 channels. The heading takes index 0, so channel n is found at texts[n +
    // 1].
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_THAT(texts[0], DrawnAt("[SOUND CHANNEL]\n", 100, 10));
    EXPECT_EQ(texts[0].colour, 0xFFA0FFA0u);
    // The 12 is the elapsed time, not sound 5. The volume shown is the current volume times the
    // attenuation, 0.5 x 0.5 = 0.25.
    EXPECT_THAT(texts[1], DrawnAt(PLAYING "00 12  v0.25 p-0.50\n", 100, 24));
    EXPECT_EQ(texts[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(texts[2].text, FREE "01 0   v1.00 p 0.00\n");
    EXPECT_EQ(texts[4].text.substr(0, 4), PAUSED "03");
    // Channels 16 to 19 in a second column 160 pixels on, from one line down.
    EXPECT_THAT(texts[16], DrawnAt(FREE "15 0   v1.00 p 0.00\n", 100, 234));
    // The first column ends with channel 15 at 10 + 16 x 14 = 234. Channel 16 goes back up to 10 +
    // 14 = 24 and moves right to 100 + 160 = 260.
    EXPECT_THAT(texts[17], DrawnAt(FREE "16 0   v1.00 p 0.00\n", 260, 24));
    EXPECT_EQ(texts[18].text.substr(0, 4), UP "17");
    EXPECT_THAT(texts[20], DrawnAt(FREE "19 0   v1.00 p 0.00\n", 260, 66));
    EXPECT_EQ(std::memcmp(before.data(), mChannels.data(), sizeof(_OXSNDCH_T) * before.size()), 0);
}

// The values are chosen so that the bars end on whole pixels, which the exact comparison in
// HasShape needs. Channel 0 tests values in between and channel 1 the full ends of volume and pan.
TEST_F(DirectSoundPanelTest, WithTheRendererTheChannelPanelDrawsBars)
{
    Playing(mChannels[0], 5, 12.0f, 0.5f, 0.5f, -0.5f);
    mChannels[0].frequency.current = 1.5f;
    Playing(mChannels[1], 6, 1.0f, 1.0f, 1.0f, 1.0f);
    mChannels[1].frequency.current = 0.75f;
    OXSND_DrawChannelInfo(100.0f, 10.0f);
    const auto texts = Texts();
    // With bars in place of the numbers, the line keeps only the channel number and the sound
    // index, here 5 instead of the elapsed 12.
    EXPECT_EQ(texts[1].text, PLAYING "00 5\n");
    EXPECT_EQ(texts[2].text, PLAYING "01 6\n");
    // The backdrop spans two columns.
    EXPECT_TRUE(HasShape(96.0f, 6.0f, 320.0f, 246.0f, 0x800000A0));
    // Channel 0: volume a quarter of 88, pan half left, frequency half up.
    EXPECT_TRUE(HasShape(164.0f, 34.0f, 22.0f, 3.0f, 0xC000FF00));
    // The pan marker is 2 pixels wide and centred on its place along the 88-pixel bar: 164 + 88 x
    // (-0.5 + 1) / 2 - 1 = 185.
    EXPECT_TRUE(HasShape(185.0f, 26.0f, 2.0f, 10.0f, 0xC0FFFF00));
    EXPECT_TRUE(HasShape(208.0f, 26.0f, 22.0f, 10.0f, 0xC0FF0000));
    // Channel 1: full volume, full right, frequency a quarter down.
    EXPECT_TRUE(HasShape(164.0f, 48.0f, 88.0f, 3.0f, 0xC000FF00));
    EXPECT_TRUE(HasShape(251.0f, 40.0f, 2.0f, 10.0f, 0xC0FFFF00));
    // The frequency bar grows from the middle of the bar area, 164 + 44 = 208, by 44 pixels for
    // each whole step away from 1.0. At 1.5 it runs 22 to the right; at 0.75 it runs 11 to the
    // left and so starts at 197.
    EXPECT_TRUE(HasShape(197.0f, 40.0f, 11.0f, 10.0f, 0xC0FF0000));
}

TEST_F(DirectSoundPanelTest, TheStreamPanelShowsTimesOfABusySlotAndDashesOfAFreeOne)
{
    OXSND_ClearStreams();
    _OXSNDSTREAM_T* free = OXSND_GetStream(0);
    // The free slot gets an elapsed time and a loop count on purpose: both are still printed, and
    // only the times and loop points turn into dashes.
    free->channel.elapsed = 3.0f;
    free->loopCount = 1;
    _OXSNDSTREAM_T* busy = OXSND_GetStream(1);
    busy->channel.state = OXSND_STATE_PLAY;
    busy->channel.elapsed = 120.0f;
    // Loop points are counted in samples and need the rate to become times: 88200 / 44100 = 2
    // seconds and 441000 / 44100 = 10 seconds. playTime and totalTime are in seconds already, so
    // 75 reads 1:15 and 200 reads 3:20.
    busy->channel.sampleRate = 44100;
    busy->playTime = 75;
    busy->totalTime = 200;
    busy->loopStart = 88200;
    busy->loopEnd = 441000;
    busy->loopCount = 2;
    DropRenderer();

    OXSND_DrawStreamInfo(8.0f, 9.0f);
    EXPECT_THAT(Texts(), ElementsAre(DrawnAt("[SOUND CHANNEL(STREAM)]\n", 8, 9),
                                     DrawnAt(FREE "00 3     -:--/-:-- [-:--~-:--] L1\n", 8, 23),
                                     DrawnAt(PLAYING "01 120   1:15/3:20 [0:02~0:10] L2\n", 8, 37)));

    // Before the decoder has told the times, and without loop points.
    busy->playTime = 0;
    busy->totalTime = -1;
    busy->loopStart = 0;
    busy->loopEnd = 0;
    OXSND_DrawStreamInfo(8.0f, 9.0f);
    // The slot is still playing, so its mark, elapsed time and loop count stay while both pairs of
    // times become dashes.
    EXPECT_EQ(Texts()[2].text, PLAYING "01 120   -:--/-:-- [-:--~-:--] L2\n");
}

TEST_F(DirectSoundPanelTest, TheHistoryPanelListsItsEntriesInTwoColumnsOfEight)
{
    // The two used entries sit in different columns and differ in their second value. Both get the
    // PLAYING mark, so it is the sound number that tells a used entry from an empty one.
    OXSND_State.history[0] = {7, 0};
    OXSND_State.history[9] = {12, 1};
    const auto history = std::vector<_OXSNDHISTORY_T>(std::begin(OXSND_State.history), std::end(OXSND_State.history));
    OXSND_DrawHistory(20.0f, 30.0f);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 17u);
    EXPECT_THAT(texts[0], DrawnAt("[SOUND HISTORY]\n", 20, 30));
    EXPECT_THAT(texts[1], DrawnAt(PLAYING "00 7\n", 20, 44));
    EXPECT_THAT(texts[8], DrawnAt(FREE "07 -1\n", 20, 142));
    EXPECT_THAT(texts[9], DrawnAt(FREE "08 -1\n", 108, 44));
    EXPECT_THAT(texts[10], DrawnAt(PLAYING "09 12\n", 108, 58));
    // Two columns of 88 give the width 176. The heading and eight lines of 14 plus 8 of margin
    // give the height 134.
    EXPECT_TRUE(HasShape(16.0f, 26.0f, 176.0f, 134.0f, 0x800000A0));
    EXPECT_EQ(std::memcmp(history.data(), OXSND_State.history, sizeof(OXSND_State.history)), 0);
}

TEST_F(PanelTest, TheMemoryViewPrintsTheAreasInItsWindowAndTrackedBlocksOnAPadButton)
{
    // The lines start 5 pixels inside the window and below its 18-pixel title bar, which puts the
    // first at (15, 28).
    Window* view = Window::Create("memory", Rect{10, 10, 300, 100});
    Allocater::SetMemoryViewWindow(view);
    Allocater::DrawMemoryView();
    auto texts = Texts();
    const char* const areas[] = {"AREA_TYPE_DEF", "AREA_TYPE_DBG", "AREA_TYPE_STL", "AREA_TYPE_SYS", "AREA_TYPE_APP"};
    ASSERT_EQ(texts.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(texts[i].text.substr(0, 13), areas[i]);
        EXPECT_EQ(texts[i].x, 15);
        EXPECT_EQ(texts[i].y, 28 + 14 * i);
        EXPECT_EQ(texts[i].colour, 0xFFFFFFFFu);
    }
    // rfind with position 0 tests for a prefix. The sizes depend on what the program has allocated
    // by now, so only the start of the line is fixed.
    EXPECT_EQ(texts[3].text.rfind("AREA_TYPE_SYS size ", 0), 0u) << texts[3].text;

    view->SetActive(false);
    Allocater::DrawMemoryView();
    texts = Texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].colour, 0x50FFFFFFu);
    view->SetWindowMode(Window::WINDOW_MODE_MINIMIZE);
    Allocater::DrawMemoryView();
    EXPECT_TRUE(Texts().empty()) << "a minimised view shows no lines";
    view->SetWindowMode(Window::WINDOW_MODE_NORMAL);
    view->SetVisible(false);
    Allocater::DrawMemoryView();
    EXPECT_TRUE(Texts().empty());

    // Button 4 (the A key) going down lists the tracked blocks in the log,
    // once per press.
    void* block = Allocater::MallocTracked(24, Orb::Memory::AREA_TYPE_APP, "tracked.cpp", 42);
    auto pad = std::make_unique<Orb::Pad>(mWindow);
    PushKey(SDL_SCANCODE_A, true);
    Pump();
    // The key stays down for both frames. The first update sees it go down and the second sees it
    // held, which must not list the blocks again.
    for (int frame = 0; frame < 2; ++frame) {
        pad->Update();
        Allocater::DrawMemoryView();
    }
    // The log gives the address in decimal and the area as a number, 4 for AREA_TYPE_APP. The
    // block's own address makes the entry unique, so finding it a second time would mean a second
    // listing.
    const std::string expected = "[area:4 adress:" + std::to_string(reinterpret_cast<std::uintptr_t>(block)) +
                                 " size:24]\ntracked.cpp(42)\n";
    const std::string log = Log();
    const size_t at = log.find(expected);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(expected, at + 1), std::string::npos);
    EXPECT_NE(log.find("dump<", at), std::string::npos);
    PushKey(SDL_SCANCODE_A, false);
    Pump();
    Allocater::Free(block, Orb::Memory::AREA_TYPE_APP);

    // Closed, the window is destroyed and the view forgets it.
    view->SetVisible(true);
    // The steps above left the window inactive and hidden, so both are undone before its close
    // button is clicked.
    view->SetFocused(true);
    // The close rectangle is relative to the window, hence the added 10; the 5 aims at the middle
    // of the button. The frame after the press takes the request and a later one destroys the
    // window, so view must not be used after these frames.
    Press(static_cast<int>(10 + view->GetCloseRect().x + 5), 17);
    Frame();
    Release(0, 0);
    Frame();
    EXPECT_EQ(Allocater::GetMemoryViewWindow(), nullptr);
    Allocater::DrawMemoryView();
    EXPECT_TRUE(Texts().empty());
}

// A fixed step of a sixtieth of a second keeps the hub's timing independent of how fast the test
// runs.
f32 OneFrame()
{
    return 1.0f / 60.0f;
}

// The XAudio2 hub on the recording engine, with sounds under "data/sound".
class HubPanelTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The sound files are written and found by relative paths, so the working directory has to
        // be the data home before the first of them is made.
        ASSERT_EQ(chdir(DataHome().c_str()), 0);
        mkdir("data", 0755);
        mkdir("data/sound", 0755);
        Orb::IO::FileManager::Initialize();
        Orb::GameTime::SetFrameTimeSource(OneFrame);
        // The fake has to stand before the hub is built, so that the hub opens its voices on the
        // recording engine.
        mFake = std::make_unique<fake::Scope>();
        ASSERT_TRUE(lvtest::WriteFile("data/sound/tone.wav",
                                      lvtest::MakeWav(2, 44100, std::vector<std::int16_t>(2 * 4410, 1000))));
        // The song is 441000 samples at 44100 Hz, 10 seconds. Its loop file starts the loop at
        // 88200 and runs for 352800, which ends at 441000; the stream panel shows this as 0:02 to
        // 0:10.
        ASSERT_TRUE(lvtest::WriteFile("data/sound/song.ogg", lvtest::MakeOgg(2, 44100, 441000)));
        ASSERT_TRUE(lvtest::WriteFile("data/sound/song.ogg.sli", "LoopStart=88200\r\nLoopLength=352800\r\n"));
        // The first three numbers show up in the panels: three channels, two streams, and eight
        // decode records with ids 0 to 7.
        mHub = std::make_unique<Orb::Sound>(3, 2, 8, 10);
        ASSERT_TRUE(mHub->isInitialized());
        const char* oneShots[] = {"tone"};
        const int oneShotTypes[] = {Orb::Sound::CATEGORY_SE};
        mHub->getPool()->getDatabase()->setup(1, oneShots, oneShotTypes);
        const char* streams[] = {"song"};
        const int streamTypes[] = {Orb::Sound::CATEGORY_BGM};
        mHub->getPool()->getStreamDatabase()->setup(1, streams, streamTypes);
        ASSERT_TRUE(mHub->getPool()->load(0));
    }
    void TearDown() override
    {
        // The hub goes before the fake, in reverse order of creation, because its voices live on
        // the fake's engine.
        mHub.reset();
        mFake.reset();
        Orb::IO::FileManager::Finalize();
        OGG_FreeLibrary();
        PanelTest::TearDown();
    }

    std::unique_ptr<fake::Scope> mFake;
    std::unique_ptr<Orb::Sound> mHub;
};

TEST_F(HubPanelTest, TheChannelDisplayShowsEachChannelsStateVolumeAndPan)
{
    Orb::SoundChannel* channel = mHub->play(0, 0);
    ASSERT_NE(channel, nullptr);
    channel->setPan(-0.25f, 0);
    // One update passes before the drawing, and the line then shows 1 after the channel number.
    // That is the running time and not the sound id, which is 0.
    mHub->update();
    DropRenderer();
    mHub->drawChannelInfo(10.0f, 10.0f);
    EXPECT_THAT(Lines(Texts()), ElementsAre("[SOUND CHANNEL]\n", PLAYING "00 1   v1.00 p-0.25\n",
                                            FREE "01 0   v1.00 p 0.00\n", FREE "02 0   v1.00 p 0.00\n"));
}

TEST_F(HubPanelTest, WithTheRendererTheChannelDisplayDrawsBars)
{
    Orb::SoundChannel* channel = mHub->play(0, 0);
    ASSERT_NE(channel, nullptr);
    channel->setPan(0.5f, 0);
    channel->setFrontRear(1.0f, 0);
    channel->setFrequencyRatio(1.25f, 0);
    mHub->update();
    mHub->drawChannelInfo(10.0f, 10.0f);
    const auto texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, PLAYING "00 0\n");
    // The backdrop has the height of a full column, 17 lines of 14 plus 8, although the hub has
    // only three channels.
    EXPECT_TRUE(HasShape(6.0f, 6.0f, 160.0f, 246.0f, 0x800000A0));
    EXPECT_TRUE(HasShape(74.0f, 34.0f, 88.0f, 3.0f, 0xC000FF00));
    // Pan 0.5 lies three quarters along the bar: 74 + 66 = 140, less 1 to centre the marker. The
    // front/rear line is centred on the same point, 140 - 12 = 128.
    EXPECT_TRUE(HasShape(139.0f, 26.0f, 2.0f, 10.0f, 0xC0FFFF00));
    EXPECT_TRUE(HasShape(128.0f, 30.0f, 24.0f, 2.0f, 0xC0FF00FF)) << "raised by front/rear x 6";
    EXPECT_TRUE(HasShape(118.0f, 26.0f, 11.0f, 10.0f, 0xC0FF0000));
}

TEST_F(HubPanelTest, TheStreamDisplayShowsAPlayingStreamsTimesLoopAndBuffer)
{
    // No update follows, so the stream is still in its starting state with the UP mark and 0:00
    // played. The CB field appears for the stream in use and not for the free one.
    ASSERT_NE(mHub->playStream(0, false, 0), nullptr);
    DropRenderer();
    mHub->drawStreamInfo(10.0f, 10.0f);
    EXPECT_THAT(Lines(Texts()), ElementsAre("[SOUND CHANNEL(STREAM)]\n", UP "00 0     0:00/0:10 [0:02~0:10] L0 CB0 \n",
                                            FREE "01 0     -:--/-:-- [-:--~-:--] L0\n"));
}

TEST_F(HubPanelTest, TheProfileDisplayShowsThePerformanceDataWhileProfiling)
{
    mHub->drawProfile(10.0f, 10.0f);
    EXPECT_THAT(Lines(Texts()), ElementsAre("[SOUND PROFILE]\n", "Profile Disable\n"));
    // The height fits the eight lines of the full display, 8 x 14 + 8 = 120, even while only two
    // are shown.
    EXPECT_TRUE(HasShape(6.0f, 6.0f, 288.0f, 120.0f, 0x800000A0));

    fake::Engine& engine = mFake->engine();
    // The cycles since the last query are shown divided by 16, so 1600 and 3200 read 100 and 200.
    // The cycles per quantum are printed as they are, and 3072 bytes become 3.0 KB.
    engine.performance.AudioCyclesSinceLastQuery = 1600;
    engine.performance.TotalCyclesSinceLastQuery = 3200;
    engine.performance.MinimumCyclesPerQuantum = 7;
    engine.performance.MaximumCyclesPerQuantum = 70;
    engine.performance.MemoryUsageInBytes = 3072;
    engine.performance.CurrentLatencyInSamples = 480;
    engine.performance.GlitchesSinceEngineStarted = 2;
    engine.performance.TotalSourceVoiceCount = 3;
    engine.performance.ActiveMatrixMixCount = 1;
    mHub->setProfile(true);
    mHub->update();
    mHub->drawProfile(10.0f, 10.0f);
    EXPECT_THAT(Lines(Texts()),
                ElementsAre("[SOUND PROFILE]\n", "CyclesSinceLastQuery :   100/  200\n",
                            "CyclesPerQuantum     :     7/   70\n", "MemoryUsageInBytes   :    3.0[KB]\n",
                            "LatencySamples       : 480\n", "Glitches             : 2\n", "TotalSourceVoice     : 3\n",
                            "ActiveMatrixMix      : 1\n"));
}

TEST_F(HubPanelTest, TheDecodeDisplayDescribesALoadedSound)
{
    Orb::SoundPool* pool = mHub->getPool();
    pool->drawDecodeData(10.0f, 20.0f, 0);
    const auto texts = Texts();
    // The heading gives the id and the highest id. The buffer size is 4410 samples x 2 channels x
    // 2 bytes = 17640; the file size also counts the headers, so it is taken from the record.
    EXPECT_THAT(Lines(texts), ElementsAre("[DECODE DATA] 0/7\n", "\"tone\"\n", "Wave, 2ch, 44100hz, 16bit\n",
                                          "SoundType  : SE\n", "BufferSize : 17640\n",
                                          "FileSize   : " + std::to_string(pool->getDecodeData(0)->mFileSize) + "\n",
                                          "xWMA Packet: 0\n"));
    EXPECT_EQ(texts[0].colour, 0xFFA0FFA0u);
    EXPECT_THAT(texts[1], DrawnAt("\"tone\"\n", 10, 34));
    EXPECT_TRUE(HasShape(6.0f, 16.0f, 320.0f, 106.0f, 0x800000A0));

    // Ids without a record show nothing; one not loaded its heading only.
    pool->drawDecodeData(10.0f, 20.0f, 8);
    // Eight is the first id past the end and -1 the first before the start, so the two calls cover
    // both limits. Id 5 is in range but was never loaded.
    pool->drawDecodeData(10.0f, 20.0f, -1);
    EXPECT_TRUE(Texts().empty());
    pool->drawDecodeData(10.0f, 20.0f, 5);
    EXPECT_THAT(Lines(Texts()), ElementsAre("[DECODE DATA] 5/7\n"));
}

} // namespace
