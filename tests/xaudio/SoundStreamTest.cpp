// Stream channels of the XAudio2 sound system: on the recording engine a
// test plays XAudio2's part and asks the voice callback for data; at the
// end the same streams run on the real layer.
#include "FakeXAudio2.h"
#include "SoundHubFixture.h"

#include "Sound/OrbSoundChannelStream.h"

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Orb::Sound;
using Orb::SoundChannel;
using Orb::SoundChannelStream;

// Plays Ogg streams and follows their buffers from file to voice. On the recording engine nothing
// asks for data by itself: a test writes the files, calls Start and playStream, then uses Pass to
// stand for a request from the voice, which makes the stream decode and submit. The queue does not
// drain either, so a test empties it by hand, and update then notices that the stream is over. The
// last test leaves both jobs to the real layer and waits in real time.
constexpr UINT32 kBuffer = SoundChannelStream::BUFFER_BYTES;

class StreamChannelTest : public xatest::SoundHubTest {
protected:
    Sound* Start(const std::vector<const char*>& names, const std::vector<int>& types)
    {
        // Two stream slots, so types 1 and 2 have one each; streams of the same type share a slot
        // and replace one another.
        Sound* hub = MakeHub(2, 2);
        Streams(hub, names, types);
        return hub;
    }
    // Valid on the recording engine alone, where a voice is a fake::Voice; null as long as the
    // channel has no voice.
    static fake::Voice* VoiceOf(const SoundChannel* channel) { return static_cast<fake::Voice*>(channel->getVoice()); }
    // One request of XAudio2's thread for `bytes`.
    static void Pass(SoundChannelStream* stream, UINT32 bytes = kBuffer)
    {
        // Runs on the test's own thread, so whatever the callback submits or changes can be
        // checked as soon as this returns.
        VoiceOf(stream)->callback->OnVoiceProcessingPassStart(bytes);
    }
    static u64 SubmittedBytes(const fake::Voice* voice)
    {
        u64 total = 0;
        for (const fake::Submitted& buffer : voice->submitted) {
            total += buffer.bytes;
        }
        return total;
    }

    fake::Scope mFake;
};

TEST_F(StreamChannelTest, AFileWithoutLoopIsHandedOverBufferByBufferAndEndsWithItsQueue)
{
    // 441,000 stereo frames of 4 bytes are 1,764,000 bytes, exactly five buffers, so the last one
    // is full as well.
    Write("data/sound/ten.ogg", lvtest::MakeOgg(2, 44100, 441000));
    Sound* hub = Start({"ten"}, {Sound::CATEGORY_BGM});
    SoundChannelStream* stream = hub->playStream(0, false, 0);
    ASSERT_EQ(stream, hub->getStream(0));
    fake::Voice* voice = VoiceOf(stream);
    EXPECT_TRUE(voice->running); // the voice runs from the play on
    EXPECT_EQ(stream->getState(), SoundChannel::STATE_START);
    EXPECT_TRUE(stream->getFlags() & SoundChannel::FLAG_FEEDING);
    EXPECT_EQ(stream->getLength(), 10);
    EXPECT_EQ(stream->getSampleRate(), 44100u);
    EXPECT_FLOAT_EQ(voice->volume, 0.75f); // streams play at three quarters

    Pass(stream, 0); // nothing asked, nothing done
    // Playing has opened the file and started the voice, but no buffer goes out before a pass asks
    // for bytes.
    EXPECT_TRUE(voice->submitted.empty());
    Pass(stream);
    EXPECT_EQ(stream->getState(), SoundChannel::STATE_PLAY);
    EXPECT_EQ(stream->getBufferIndex(), 1);
    for (int i = 0; i < 6; ++i) {
        Pass(stream);
    }
    // Seven passes have asked for data, but the file fills five buffers; the passes after its end
    // submit nothing.
    ASSERT_EQ(voice->submitted.size(), 5u);
    for (const fake::Submitted& buffer : voice->submitted) {
        EXPECT_EQ(buffer.bytes, kBuffer);
        EXPECT_EQ(buffer.flags, XAUDIO2_END_OF_STREAM);
    }
    // The flag goes when the file has been handed over completely, not when it has been heard.
    EXPECT_FALSE(stream->getFlags() & SoundChannel::FLAG_FEEDING);
    EXPECT_EQ(stream->getLoopCount(), 0);

    hub->update();
    EXPECT_TRUE(stream->isActive()); // buffers are still queued
    // Stands for the voice finishing its buffers; the next update finds an empty queue and nothing
    // left to feed, and closes the stream.
    voice->queued = 0;
    hub->update();
    EXPECT_FALSE(stream->isActive());
    // A closed stream has no file to measure and answers -1.
    EXPECT_EQ(stream->getLength(), -1);
    Pass(stream); // no owner any more
    EXPECT_EQ(voice->submitted.size(), 5u);
}

TEST_F(StreamChannelTest, LoopFilesOfBothLayoutsSetTheLoopPoints)
{
    Write("data/sound/a.ogg", lvtest::MakeOgg(1, 22050, 2000));
    Write("data/sound/b.ogg", lvtest::MakeOgg(1, 22050, 2000));
    Write("data/sound/c.ogg", lvtest::MakeOgg(1, 22050, 2000));
    // This layout names the end first: the loop runs from 88,200 to 441,000.
    Write("data/sound/a.ogg.sli", "#2.00\r\nSample=44100\r\nLoop1 From 441000 To 88200\r\n");
    // This one gives start and length, so the end is 88,200 + 352,800 = 441,000.
    Write("data/sound/b.ogg.sli", "LoopStart=88200\r\nLoopLength=352800\r\n");
    Write("data/sound/c.ogg.sli", "#2.00\r\nno loop here\r\n");
    Sound* hub = Start({"a", "b", "c"}, {1, 1, 1});
    const struct {
        int loopStart;
        int loopEnd;
    } expected[] = {{88200, 441000}, {88200, 441000}, {0, 0}};
    for (int id = 0; id < 3; ++id) {
        // The three entries have the same type, so each play replaces the stream before it in slot
        // 0, and the loop points have to be set anew: the third file must not inherit those of the
        // second.
        SoundChannelStream* stream = hub->playStream(id, false, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getLoopStart(), expected[id].loopStart) << id;
        EXPECT_EQ(stream->getLoopEnd(), expected[id].loopEnd) << id;
        EXPECT_TRUE(stream->getFlags() & SoundChannel::FLAG_FEEDING);
    }
    EXPECT_TRUE(Logged("SoundChannelStream::loadLoopFile: ループ位置が読めない[data/sound/c.ogg.sli]"));
}

TEST_F(StreamChannelTest, ALoopedStreamJumpsBackAtItsLoopEndAndNeverRunsDry)
{
    Write("data/sound/loop.ogg", lvtest::MakeOgg(2, 44100, 441000));
    Write("data/sound/loop.ogg.sli", "#2.00\r\nSample=44100\r\nLoop1 From 441000 To 88200\r\n");
    Sound* hub = Start({"loop"}, {1});
    SoundChannelStream* stream = hub->playStream(0, false, 0);
    ASSERT_NE(stream, nullptr);
    fake::Voice* voice = VoiceOf(stream);
    // Passes ahead of the first jump decode up to frame 441,000 (1,764,000
    // bytes): the fourth pass fills the fifth buffer up to it.
    for (int i = 0; i < 3; ++i) {
        Pass(stream);
    }
    EXPECT_EQ(stream->getLoopCount(), 0);
    Pass(stream);
    EXPECT_EQ(stream->getLoopCount(), 1);
    // From then on every 352,800 frames (four buffers) is one loop.
    for (int i = 0; i < 8; ++i) {
        Pass(stream);
    }
    // Eight more passes are two more rounds of four buffers: 1 + 2 = 3.
    EXPECT_EQ(stream->getLoopCount(), 3);
    EXPECT_TRUE(stream->getFlags() & SoundChannel::FLAG_FEEDING);
    EXPECT_EQ(voice->submitted.size(), 12u);
    // All 12 buffers are full; the jump back does not cut one short.
    EXPECT_EQ(SubmittedBytes(voice), 12u * kBuffer);
}

TEST_F(StreamChannelTest, AMissingOrBrokenFileIsRefusedWithAWarning)
{
    // The file can be found but holds no Ogg data, so it takes a different way to the same warning
    // as the missing one.
    Write("data/sound/noise.ogg", std::string(5000, 'n'));
    Sound* hub = Start({"missing", "noise"}, {1, 1});
    EXPECT_EQ(hub->playStream(0, false, 0), nullptr);
    EXPECT_EQ(hub->playStream(1, false, 0), nullptr);
    EXPECT_EQ(CountLogged("SoundChannelStream::play: OGGを開けない"), 2);
    EXPECT_FALSE(hub->getStream(0)->isActive());
    // The file is opened before a voice is made, so a refused play leaves none behind.
    EXPECT_EQ(hub->getStream(0)->getVoice(), nullptr);
}

TEST_F(StreamChannelTest, TheVoiceIsKeptForTheSameFormatAndRemadeForAnother)
{
    Write("data/sound/one.ogg", lvtest::MakeOgg(2, 44100, 4000));
    Write("data/sound/two.ogg", lvtest::MakeOgg(2, 44100, 4000));
    Write("data/sound/fast.ogg", lvtest::MakeOgg(2, 48000, 4000));
    Sound* hub = Start({"one", "two", "fast"}, {1, 1, 1});
    SoundChannelStream* stream = hub->playStream(0, false, 0);
    fake::Voice* first = VoiceOf(stream);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(hub->playStream(1, false, 0), stream);
    EXPECT_EQ(VoiceOf(stream), first);
    // Reusing the voice means dropping what the previous stream still had queued, which is the one
    // flush.
    EXPECT_EQ(first->flushes, 1);
    ASSERT_EQ(hub->playStream(2, false, 0), stream);
    EXPECT_NE(VoiceOf(stream), first);
    // The recording engine marks a voice as destroyed but keeps the object, so first can still be
    // read here and below.
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(VoiceOf(stream)->format.nSamplesPerSec, 48000u);
    EXPECT_EQ(VoiceOf(stream)->callback, first->callback);
}

TEST_F(StreamChannelTest, NoRestartLeavesAPlayingStreamAloneButNotAFadingOne)
{
    Write("data/sound/bgm.ogg", lvtest::MakeOgg(1, 22050, 44100));
    Sound* hub = Start({"bgm"}, {1});
    SoundChannelStream* stream = hub->playStream(0, true, 0);
    ASSERT_NE(stream, nullptr);
    Pass(stream);
    fake::Voice* voice = VoiceOf(stream);
    const u32 serial = stream->getSerial();
    // With the no-restart argument a stream that is playing this id is left as it is: null comes
    // back, and serial, state and queue do not change.
    EXPECT_EQ(hub->playStream(0, true, 0), nullptr);
    EXPECT_EQ(stream->getSerial(), serial);
    EXPECT_EQ(stream->getState(), SoundChannel::STATE_PLAY);
    EXPECT_EQ(voice->flushes, 0);

    stream->stop(30);
    // A fading stream is on its way out, so the same call starts it again and clears the fade.
    ASSERT_EQ(hub->playStream(0, true, 0), stream);
    EXPECT_EQ(voice->flushes, 1);
    EXPECT_EQ(stream->getState(), SoundChannel::STATE_START);
    EXPECT_FALSE(stream->isFadingOut());
    // Without no-restart the stream starts over even though it is not fading, which is the second
    // flush.
    ASSERT_EQ(hub->playStream(0, false, 0), stream);
    EXPECT_EQ(voice->flushes, 2);
    EXPECT_GT(stream->getSerial(), serial);
}

TEST_F(StreamChannelTest, PanIsTakenOnlyUntilTheFirstBuffer)
{
    Write("data/sound/bgm.ogg", lvtest::MakeOgg(2, 22050, 22050));
    Sound* hub = Start({"bgm"}, {1});
    SoundChannelStream* stream = hub->playStream(0, false, SoundChannel::PLAY_CENTER);
    fake::Voice* voice = VoiceOf(stream);
    EXPECT_EQ(voice->matrix, std::vector<float>({0.5f, 0.5f, 0.5f, 0.5f})); // no centre speaker on stereo
    stream->setPan(1.0f, 0);
    // The matrix lists the two source channels for the left output, then for the right one: full
    // right silences the first pair and gives both sources to the right speaker.
    EXPECT_EQ(voice->matrix, std::vector<float>({0.0f, 0.0f, 1.0f, 1.0f}));
    Pass(stream);
    const int calls = voice->matrixCalls;
    stream->setPan(-1.0f, 0);
    hub->update();
    // Counting the calls shows that the late pan did not reach the voice, neither directly nor
    // through the update.
    EXPECT_EQ(voice->matrixCalls, calls);
    // A stream has no pool sound, so its frequency stays.
    stream->setFrequencyRatio(1.5f, 0);
    EXPECT_FLOAT_EQ(stream->getFrequencyRatio(), 1.0f);
}

TEST_F(StreamChannelTest, StoppingClosesTheFileAtOnceOrAfterTheVolumeHasGone)
{
    Write("data/sound/bgm.ogg", lvtest::MakeOgg(1, 22050, 44100));
    Sound* hub = Start({"bgm"}, {1});
    SoundChannelStream* stream = hub->playStream(0, false, 0);
    Pass(stream);
    // A stop of -1 silences the stream at once but leaves it active until the next update closes
    // it.
    stream->stop(-1);
    EXPECT_FLOAT_EQ(stream->getVolume(), 0.0f);
    EXPECT_TRUE(stream->isActive());
    hub->update();
    EXPECT_FALSE(stream->isActive());

    ASSERT_EQ(hub->playStream(0, false, 0), stream);
    Pass(stream);
    EXPECT_GE(stream->getPosition(), 0);
    // A stop over 0 frames needs no update: the BGM stream is not in the kept category, so its
    // file is closed and its voice stopped on return.
    hub->stopAll(0, Sound::KEEP_SE);
    EXPECT_FALSE(stream->isActive());
    EXPECT_EQ(stream->getPosition(), -1);
    EXPECT_FALSE(VoiceOf(stream)->running);
}

// The same streams on FAudio, with SDL's dummy driver playing in real time.
using RealStreamTest = xatest::SoundHubTest;

TEST_F(RealStreamTest, StreamsLoopAndEndOnTheRealLayer)
{
    Write("data/sound/loop.ogg", lvtest::MakeOgg(1, 22050, 22050));
    // The bare pair of numbers gives start and end: 11,025 frames at 22,050 Hz make a loop of half
    // a second.
    Write("data/sound/loop.ogg.sli", "0 11025");
    Write("data/sound/short.ogg", lvtest::MakeOgg(2, 44100, 8820));
    Sound* hub = MakeHub(2, 2);
    ASSERT_TRUE(hub->isInitialized());
    Streams(hub, {"loop", "short"}, {Sound::CATEGORY_BGM, Sound::CATEGORY_SE});
    SoundChannelStream* loop = hub->playStream(0, false, 0);
    // The SE type puts this stream in the second slot, so both play at the same time; its 8,820
    // frames last 0.2 s.
    SoundChannelStream* once = hub->playStream(1, false, 0);
    ASSERT_TRUE(loop && once);
    ASSERT_NE(loop, once);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the short stream has ended and the other has looped twice, about a second of
    // sound; the deadline ends the wait if either does not happen, and the checks below then fail.
    while ((once->isActive() || loop->getLoopCount() < 2) && std::chrono::steady_clock::now() < deadline) {
        // The end of a stream is noticed in update, so isActive would stay true without this call.
        hub->update();
        std::this_thread::sleep_for(16ms);
    }
    EXPECT_FALSE(once->isActive());
    EXPECT_GE(loop->getLoopCount(), 2);
    EXPECT_EQ(loop->getState(), SoundChannel::STATE_PLAY);
    hub->stopAll(0, 0);
    EXPECT_FALSE(loop->isActive());
}

} // namespace
