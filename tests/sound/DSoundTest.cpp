/*
 * Checks the port's DirectSound interface for the results, positions, notifications and levels
 * that its callers count on. One group opens a device for each test, makes buffers with the
 * engine's flags and watches their status in real time. The stream tests add a looping ring with
 * an event for each half and one for the stop. The mix tests send the output to a file instead,
 * play constant tones one after another and then read the samples back. That file is read after
 * the device is released, so all playing in a test has to come before it.
 */
#include "TestSupport.h"
#include "port/dsound.h"
#include "port/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Fills in the derived fields as DirectSound demands them: 16-bit stereo at 22050 Hz has 2 x 16 /
// 8 = 4 bytes per frame and 88200 bytes per second. The tests for bad formats start from this and
// spoil one thing.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits = 16)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = WORD(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// The engine's descriptions: one-shots and stream buffers.
constexpr DWORD kOneShotFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;
// Streams have the notification bit but no frequency control, so SetFrequency must fail on them.
constexpr DWORD kStreamFlags =
    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_LOCSOFTWARE;
// Pins the sums of the flags to their numbers, so a constant with a wrong bit fails at compile
// time and not as a refused buffer.
static_assert(kOneShotFlags == 0x80E0 && kStreamFlags == 0x81C8 && (kOneShotFlags | DSBCAPS_CTRLFX) == 0x82E0);

class DSoundTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectSoundCreate8(nullptr, &mSound, nullptr), DS_OK); }
    void TearDown() override
    {
        if (mSound) {
            mSound->Release();
        }
    }

    // Returns a buffer that the caller must release, or null after a reported failure. ASSERT
    // cannot be used here because it returns without a value, so callers check the pointer. The
    // format is a local copy, so its address is good for the length of the call alone.
    IDirectSoundBuffer* Make(DWORD flags, WAVEFORMATEX format, DWORD bytes)
    {
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        return buffer;
    }

    static DWORD Status(IDirectSoundBuffer* buffer)
    {
        // Starts with a value that is no valid status, so a call that succeeds without writing it
        // is noticed.
        DWORD status = 0xFFFF;
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        return status;
    }

    // Polls the status, as a buffer without notifications has no other way to tell its end. The
    // deadline of 3 seconds turns a buffer that never stops into a failed check.
    static bool WaitUntilStopped(IDirectSoundBuffer* buffer)
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (Status(buffer) & DSBSTATUS_PLAYING) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    IDirectSound8* mSound = nullptr;
};

TEST(DSoundNoDevice, CreationFailsCleanlyWithoutAnAudioOutput)
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    // Starts as a non-null pointer, so the null check shows that the failed call wrote to it.
    IDirectSound8* sound = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    WAVEOUTCAPSA caps{};
    EXPECT_EQ(waveOutGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NODRIVER);
}

TEST(DSoundDevice, TheWaveOutDeviceHasAName)
{
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_GT(std::strlen(caps.szPname), 0u);
    EXPECT_LT(std::strlen(caps.szPname), size_t(MAXPNAMELEN));
    // The device number is far out of range, and the size in the next check is too small for the
    // structure; each has its own error code.
    EXPECT_EQ(waveOutGetDevCapsA(99, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCapsA(0, &caps, 4), MMSYSERR_INVALPARAM);
}

TEST_F(DSoundTest, RefusesBuffersItCannotPlay)
{
    EXPECT_EQ(mSound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    // Takes both structures by value, so a case can be changed without touching the template. It
    // also checks that a refusal sets the returned pointer to null.
    const auto create = [&](DSBUFFERDESC desc, WAVEFORMATEX format) {
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
        const HRESULT result = mSound->CreateSoundBuffer(&desc, &buffer, nullptr);
        EXPECT_EQ(buffer, nullptr);
        return result;
    };
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kOneShotFlags, 4000, 0, nullptr, GUID_NULL};
    WAVEFORMATEX floats = Pcm(1, 22050, 32);
    floats.wFormatTag = 3;
    // A 16-bit stereo frame takes 4 bytes, so an alignment of 2 contradicts the other fields.
    WAVEFORMATEX wrongAlign = Pcm(2, 22050);
    wrongAlign.nBlockAlign = 2;
    EXPECT_EQ(create(desc, floats), DSERR_BADFORMAT);
    EXPECT_EQ(create(desc, Pcm(4, 22050)), DSERR_BADFORMAT);
    EXPECT_EQ(create(desc, Pcm(1, 22050, 24)), DSERR_BADFORMAT);
    EXPECT_EQ(create(desc, wrongAlign), DSERR_BADFORMAT);
    EXPECT_EQ(create(desc, Pcm(1, 500)), DSERR_BADFORMAT);
    DSBUFFERDESC tiny = desc;
    // Less than the smallest buffer DirectSound allows; the next case is one byte more than the
    // largest.
    tiny.dwBufferBytes = 2;
    EXPECT_EQ(create(tiny, Pcm(1, 22050)), DSERR_INVALIDPARAM);
    DSBUFFERDESC huge = desc;
    huge.dwBufferBytes = DSBSIZE_MAX + 1;
    EXPECT_EQ(create(huge, Pcm(1, 22050)), DSERR_INVALIDPARAM);
    DSBUFFERDESC oldSize = desc;
    oldSize.dwSize = 20;
    EXPECT_EQ(create(oldSize, Pcm(1, 22050)), DSERR_INVALIDPARAM);
    IDirectSoundBuffer* buffer = nullptr;
    desc.lpwfxFormat = nullptr;
    // Called directly, since the helper above would put a format back into the description.
    EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, LockWrapsPastTheEndAndUnlockChecksWhatComesBack)
{
    IDirectSoundBuffer* buffer = Make(kOneShotFlags, Pcm(1, 22050), 100);
    ASSERT_NE(buffer, nullptr);
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    // Of the 20 bytes from offset 90, ten fit before the end at 100 and the other ten come from
    // the start, as the second region.
    ASSERT_EQ(buffer->Lock(90, 20, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    ASSERT_EQ(firstBytes, 10u);
    ASSERT_EQ(secondBytes, 10u);
    std::memset(first, 0x11, firstBytes);
    std::memset(second, 0x22, secondBytes);
    EXPECT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), DS_OK);
    // The first Unlock ended the lock, so the same pointers no longer match one.
    EXPECT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), DSERR_INVALIDPARAM);

    // The flag makes the byte count irrelevant; a count of 0 without it is refused further down.
    ASSERT_EQ(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(firstBytes, 100u);
    EXPECT_EQ(secondBytes, 0u);
    EXPECT_EQ(second, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(first);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[9], 0x22);
    // The bytes that nobody wrote are 0, so a new 16-bit buffer holds silence.
    EXPECT_EQ(bytes[10], 0x00);
    EXPECT_EQ(bytes[89], 0x00);
    EXPECT_EQ(bytes[90], 0x11);
    EXPECT_EQ(bytes[99], 0x11);
    // Neither a foreign pointer nor a length beyond the locked 100 bytes ends the lock: the proper
    // Unlock after them still succeeds.
    int outside = 0;
    EXPECT_EQ(buffer->Unlock(&outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(first, 101, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(first, firstBytes, nullptr, 0), DS_OK);

    // Without room for a second region the lock stops at the end.
    ASSERT_EQ(buffer->Lock(90, 20, &first, &firstBytes, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(firstBytes, 10u);
    EXPECT_EQ(buffer->Unlock(first, firstBytes, nullptr, 0), DS_OK);

    // The offset must lie inside the buffer, so 100 is already too far, and the length may not
    // exceed the 100 bytes there are.
    EXPECT_EQ(buffer->Lock(100, 4, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 101, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);
    buffer->Release();
}

TEST_F(DSoundTest, AOneShotPlaysToItsEndWhileALoopPlaysUntilStopped)
{
    // 50 ms each.
    IDirectSoundBuffer* once = Make(kOneShotFlags, Pcm(2, 22050), 22050 / 20 * 4);
    // 22050 / 20 is 1102 frames after the integer division. That makes 2204 bytes for this mono
    // buffer and 4408 for the stereo one.
    IDirectSoundBuffer* loop = Make(kOneShotFlags, Pcm(1, 22050), 22050 / 20 * 2);
    ASSERT_TRUE(once && loop);
    EXPECT_EQ(Status(once), 0u);
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Status(once), DSBSTATUS_PLAYING);
    EXPECT_EQ(Status(loop), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_TRUE(WaitUntilStopped(once));
    DWORD play = 1, write = 1;
    EXPECT_EQ(once->GetCurrentPosition(&play, &write), DS_OK);
    // A one-shot that ran out is back at the start, so the next Play needs no rewind.
    EXPECT_EQ(play, 0u);

    // Three times the length of the loop, so it must have wrapped by now and still be playing.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Status(loop), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(loop->Stop(), DS_OK);
    EXPECT_EQ(Status(loop), 0u);
    // A stopped buffer keeps its place and plays on from it.
    DWORD stoppedAt = 0;
    loop->GetCurrentPosition(&stoppedAt, nullptr);
    std::this_thread::sleep_for(30ms);
    loop->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, stoppedAt);
    EXPECT_LT(play, 22050u / 20 * 2);
    // The position falls on a whole 16-bit sample.
    EXPECT_EQ(play % 2, 0u);

    ASSERT_EQ(loop->SetCurrentPosition(0), DS_OK);
    loop->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    // The position just past the last byte is not valid.
    EXPECT_EQ(loop->SetCurrentPosition(22050 / 20 * 2), DSERR_INVALIDPARAM);
    once->Release();
    loop->Release();
}

class StreamTest : public DSoundTest {
protected:
    // A stream ring as the music slots make it, with halves of 100 ms (long
    // enough for a busy machine to keep up with).
    static constexpr DWORD kHalf = 8000 / 10 * 2;

    void SetUp() override
    {
        DSoundTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone, so without this check the
        // code below would use a null device.
        if (HasFatalFailure()) {
            return;
        }
        mBuffer = Make(kStreamFlags, Pcm(1, 8000), 2 * kHalf);
        ASSERT_NE(mBuffer, nullptr);
        for (HANDLE& event : mEvents) {
            // The events reset themselves, so a wait that returns takes up one notification and
            // the next wait needs a new one.
            event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        }
        IDirectSoundNotify* notify = nullptr;
        ASSERT_EQ(mBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
        // The place in the event array gives the meaning of a wait result: 0 for the start of the
        // first half, 1 for the start of the second and 2 for the stop.
        const DSBPOSITIONNOTIFY positions[] = {{0, mEvents[0]}, {kHalf, mEvents[1]}, {DSBPN_OFFSETSTOP, mEvents[2]}};
        ASSERT_EQ(notify->SetNotificationPositions(3, positions), DS_OK);
        notify->Release();
    }
    void TearDown() override
    {
        // The buffer goes first, because it signals the events for as long as it exists.
        if (mBuffer) {
            mBuffer->Release();
        }
        for (HANDLE event : mEvents) {
            CloseHandle(event);
        }
        DSoundTest::TearDown();
    }

    // The next notifications, as indices of the events (-1: none in time).
    std::vector<int> Next(int count)
    {
        std::vector<int> seen;
        for (int i = 0; i < count; ++i) {
            // Waits for any one of the three, up to a second. If several are signalled, the lowest
            // index is returned, so the order seen is reliable when each is taken before the next
            // one is due.
            const DWORD result = WaitForMultipleObjects(3, mEvents, FALSE, 1000);
            seen.push_back(result < 3 ? int(result) : -1);
        }
        return seen;
    }

    IDirectSoundBuffer* mBuffer = nullptr;
    HANDLE mEvents[3] = {};
};

TEST_F(StreamTest, NotificationsComeAtEachHalfInOrderAndStopOnlyWhenPlayingStops)
{
    // Stopping a buffer that is not playing tells nobody.
    ASSERT_EQ(mBuffer->Stop(), DS_OK);
    EXPECT_EQ(WaitForSingleObject(mEvents[2], 0), WAIT_TIMEOUT);

    ASSERT_EQ(mBuffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Offset 0 is reported as soon as playing starts, and from then on the halves alternate every
    // 100 ms.
    EXPECT_EQ(Next(5), (std::vector<int>{0, 1, 0, 1, 0}));
    const DSBPOSITIONNOTIFY again[] = {{0, mEvents[0]}};
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(mBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
    // The positions cannot be changed while the buffer plays.
    EXPECT_EQ(notify->SetNotificationPositions(1, again), DSERR_INVALIDCALL);
    notify->Release();

    ASSERT_EQ(mBuffer->Stop(), DS_OK);
    // Whatever half was due may still come first; then the stop.
    std::vector<int> after = Next(1);
    if (after[0] != 2) {
        after = Next(1);
    }
    EXPECT_EQ(after, std::vector<int>{2});
    ASSERT_EQ(mBuffer->Stop(), DS_OK);
    // The second Stop found nothing playing, so no event may come, the stop event included.
    EXPECT_EQ(WaitForMultipleObjects(3, mEvents, FALSE, 100), WAIT_TIMEOUT);

    // A play without looping runs through both halves and stops by itself.
    ASSERT_EQ(mBuffer->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(mBuffer->Play(0, 0, 0), DS_OK);
    // The stop at the natural end is reported like one from Stop, after both halves.
    EXPECT_EQ(Next(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Status(mBuffer), 0u);
}

TEST_F(StreamTest, StreamThreadRefillsWhileTheMainThreadSetsLevels)
{
    // The music slot's pattern: a thread waits for the halves and refills
    // the other one while the main thread keeps changing volume and pan.
    ASSERT_EQ(mBuffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    int refills = 0;
    std::thread stream([&] {
        while (refills < 6) {
            const DWORD result = WaitForMultipleObjects(3, mEvents, FALSE, 1000);
            // Anything above 1 is the stop event or a timeout. The thread then leaves, so the join
            // below cannot wait forever.
            if (result > 1) {
                return;
            }
            void* first = nullptr;
            DWORD bytes = 0;
            // The half that has just begun to play must not be touched: event 0 means the first
            // half is playing, so the second is written, and the other way round.
            if (mBuffer->Lock(result == 0 ? kHalf : 0, kHalf, &first, &bytes, nullptr, nullptr, 0) != DS_OK) {
                return;
            }
            std::memset(first, refills, bytes);
            mBuffer->Unlock(first, bytes, nullptr, 0);
            ++refills;
        }
    });
    // Sweeps the volume from 0 down to -4900 and the pan across its full range of -10000 to 10000,
    // while the other thread locks and unlocks the same buffer.
    for (int i = 0; i < 200 && refills < 6; ++i) {
        EXPECT_EQ(mBuffer->SetVolume(-(i % 50) * 100), DS_OK);
        EXPECT_EQ(mBuffer->SetPan((i % 21 - 10) * 1000), DS_OK);
        std::this_thread::sleep_for(2ms);
    }
    // The join lets the thread finish its remaining refills before the count is compared.
    stream.join();
    EXPECT_EQ(refills, 6);
    // Streams have no frequency control.
    EXPECT_EQ(mBuffer->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
}

TEST_F(DSoundTest, ControlsCheckTheirCapabilityAndRange)
{
    IDirectSoundBuffer* buffer = Make(kOneShotFlags, Pcm(1, 22050), 4410);
    // Made without any capability flag, so each control below has to be refused even with a value
    // that is in range.
    IDirectSoundBuffer* bare = Make(0, Pcm(1, 22050), 4410);
    ASSERT_TRUE(buffer && bare);
    LONG volume = 1;
    EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(buffer->SetVolume(-2500), DS_OK);
    EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -2500);
    // Volume is an attenuation from -10000 to 0, so both 1 below the minimum and anything above 0
    // are errors.
    EXPECT_EQ(buffer->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(DSBPAN_RIGHT + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(441), DS_OK);
    // The original rate is asked for with 0, which is accepted although the ordinary range starts
    // at 100.
    EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_MAX + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);

    EXPECT_EQ(bare->SetVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(bare->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(bare->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    void* notify = reinterpret_cast<void*>(1);
    EXPECT_EQ(bare->QueryInterface(IID_IDirectSoundNotify, &notify), E_NOINTERFACE);
    EXPECT_EQ(notify, nullptr);

    // The 8 interface is the same buffer.
    IDirectSoundBuffer8* buffer8 = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8)), DS_OK);
    // Both interfaces must lead to one object, so that code holding either pointer sees the same
    // state.
    EXPECT_EQ(static_cast<IDirectSoundBuffer*>(buffer8), buffer);
    EXPECT_EQ(buffer8->SetFX(0, nullptr, nullptr), DSERR_CONTROLUNAVAIL);
    // QueryInterface added a reference of its own, so this pointer and the first one are each
    // released once.
    buffer8->Release();
    buffer->Release();
    bare->Release();
}

TEST_F(DSoundTest, EffectBuffersTakeAnI3dl2ReverbWithItsPresets)
{
    IDirectSoundBuffer* plain = Make(kOneShotFlags | DSBCAPS_CTRLFX, Pcm(2, 44100), 44100 / 5 * 4);
    ASSERT_NE(plain, nullptr);
    IDirectSoundBuffer8* buffer = nullptr;
    ASSERT_EQ(plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer)), DS_OK);
    // The reference taken just above keeps the object alive after this one is given up.
    plain->Release();

    void* object = reinterpret_cast<void*>(1);
    // The buffer may take effects but has none yet, so there is no reverb to hand out and the
    // pointer is set to null.
    EXPECT_EQ(buffer->GetObjectInPath(GUID_DSFX_STANDARD_I3DL2REVERB, 0, IID_IDirectSoundFXI3DL2Reverb8, &object),
              DSERR_OBJECTNOTFOUND);
    EXPECT_EQ(object, nullptr);

    DSEFFECTDESC effect{sizeof(DSEFFECTDESC), 0, GUID_DSFX_STANDARD_I3DL2REVERB, 0, 0};
    DWORD result = 0;
    ASSERT_EQ(buffer->SetFX(1, &effect, &result), DS_OK);
    EXPECT_EQ(result, DSFXR_LOCSOFTWARE);
    IDirectSoundFXI3DL2Reverb8* reverb = nullptr;
    ASSERT_EQ(buffer->GetObjectInPath(GUID_DSFX_STANDARD_I3DL2REVERB, 0, IID_IDirectSoundFXI3DL2Reverb8,
                                      reinterpret_cast<void**>(&reverb)),
              DS_OK);
    // The presets are consecutive numbers, so the loop covers them all, and one past the last has
    // to be refused.
    for (DWORD preset = DSFX_I3DL2_ENVIRONMENT_PRESET_DEFAULT; preset <= DSFX_I3DL2_ENVIRONMENT_PRESET_PLATE; ++preset) {
        EXPECT_EQ(reverb->SetPreset(preset), DS_OK) << preset;
    }
    EXPECT_EQ(reverb->SetPreset(DSFX_I3DL2_ENVIRONMENT_PRESET_PLATE + 1), DSERR_INVALIDPARAM);
    reverb->Release();

    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // The chain of effects is fixed while the buffer plays, so the calls below wait until it has
    // stopped.
    EXPECT_EQ(buffer->SetFX(0, nullptr, nullptr), DSERR_INVALIDCALL);
    ASSERT_TRUE(WaitUntilStopped(buffer));

    DSEFFECTDESC other{sizeof(DSEFFECTDESC), 0, GUID_NULL, 0, 0};
    EXPECT_EQ(buffer->SetFX(1, &other, &result), DSERR_FXUNAVAILABLE);
    EXPECT_EQ(result, DSFXR_UNKNOWN);
    // A count of 0 with null pointers removes the effects, which needs the capability but no
    // description.
    EXPECT_EQ(buffer->SetFX(0, nullptr, nullptr), DS_OK);
    buffer->Release();
}

// The mix as the disk driver writes it: 32-bit float frames of the output.
class DSoundMixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = lvtest::MakeTempFolder();
        // The driver and its file are chosen when the device opens, so both variables must be set
        // before it is created.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (mFolder + "/mix.raw").c_str(), 1);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &mSound, nullptr), DS_OK);
    }
    void TearDown() override { lvtest::RemoveTree(mFolder); }

    // Plays a 100 ms tone of constant samples with the given level and pan,
    // through the reverb when a preset is given.
    void PlayConstant(const std::vector<std::int16_t>& frame, LONG volume, LONG pan, int reverbPreset = -1,
                      DWORD frequency = DSBFREQUENCY_ORIGINAL)
    {
        // The number of samples in the frame sets the channels: {16384} is a mono tone, {16384,
        // 8192} a stereo one with a quieter right side.
        const WORD channels = WORD(frame.size());
        WAVEFORMATEX format = Pcm(channels, 48000);
        const DWORD fx = reverbPreset >= 0 ? DSBCAPS_CTRLFX : 0;
        // At 48000 Hz, 4800 frames last 100 ms, each with 2 bytes per channel. The effect
        // capability is requested only when a preset is given.
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | fx,
                          4800u * channels * 2, 0, &format, GUID_NULL};
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        void* bytes = nullptr;
        DWORD size = 0;
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* samples = static_cast<std::int16_t*>(bytes);
        for (DWORD i = 0; i < size / 2; ++i) {
            samples[i] = frame[i % channels];
        }
        buffer->Unlock(bytes, size, nullptr, 0);
        // The reverb must be in place before Play, since a playing buffer refuses new effects.
        if (reverbPreset >= 0) {
            IDirectSoundBuffer8* buffer8 = nullptr;
            ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8)), DS_OK);
            DSEFFECTDESC effect{sizeof(DSEFFECTDESC), 0, GUID_DSFX_STANDARD_I3DL2REVERB, 0, 0};
            ASSERT_EQ(buffer8->SetFX(1, &effect, nullptr), DS_OK);
            IDirectSoundFXI3DL2Reverb8* reverb = nullptr;
            ASSERT_EQ(buffer8->GetObjectInPath(GUID_DSFX_STANDARD_I3DL2REVERB, 0, IID_IDirectSoundFXI3DL2Reverb8,
                                               reinterpret_cast<void**>(&reverb)),
                      DS_OK);
            ASSERT_EQ(reverb->SetPreset(DWORD(reverbPreset)), DS_OK);
            reverb->Release();
            buffer8->Release();
        }
        // The levels are set before Play so that the whole tone has a single level; a change on
        // the way would split it into two plateaus.
        ASSERT_EQ(buffer->SetVolume(volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(pan), DS_OK);
        ASSERT_EQ(buffer->SetFrequency(frequency), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        DWORD status = DSBSTATUS_PLAYING;
        while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            buffer->GetStatus(&status);
        }
        buffer->Release();
        // Leaves silence after the tone, which is what separates it from the next one when the mix
        // is read.
        std::this_thread::sleep_for(40ms);
    }

    // The whole mix, once the device is closed.
    std::vector<float> Mix()
    {
        // Releasing the device closes the file, so all samples are in it when it is read. Nothing
        // can be played afterwards, so a test calls this once, after its last tone.
        mSound->Release();
        mSound = nullptr;
        const std::string raw = lvtest::ReadFile(mFolder + "/mix.raw");
        std::vector<float> samples(raw.size() / sizeof(float));
        std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
        return samples;
    }

    // Levels (left, right) held for at least 40 ms, in the order heard.
    std::vector<std::pair<float, float>> Plateaus()
    {
        const std::vector<float> samples = Mix();
        std::vector<std::pair<float, float>> plateaus;
        size_t run = 0;
        // Steps by stereo frames and starts at the second one, since each frame is compared with
        // the one before.
        for (size_t i = 2; i + 1 < samples.size(); i += 2) {
            const bool same = samples[i] == samples[i - 2] && samples[i + 1] == samples[i - 1];
            run = same ? run + 1 : 0;
            const bool silent = samples[i] == 0.0f && samples[i + 1] == 0.0f;
            // 48000 / 25 = 1920 frames are 40 ms. Testing for equality, not for at least, records
            // a long plateau once, and silence is left out although it is constant too.
            if (run == 48000 / 25 && !silent) {
                plateaus.emplace_back(samples[i], samples[i + 1]);
            }
        }
        return plateaus;
    }

    std::string mFolder;
    IDirectSound8* mSound = nullptr;
};

TEST_F(DSoundMixTest, VolumeAndPanFollowDirectSoundsLevelsForMonoAndStereo)
{
    // DirectSound counts in hundredths of a decibel: -2000 is -20 dB, a factor of 10^-1 = 0.1, and
    // -600 gives about 0.501.
    const auto db = [](double hundredths) { return float(std::pow(10.0, hundredths / 2000.0)); };
    // A sample of 16384 is half of full scale, 0.5 in the mix. A negative pan lowers the right
    // side alone and a positive one the left. Pan and volume add up in decibels: -300 with a pan
    // of -3000 gives the right side -3300.
    const struct {
        std::vector<std::int16_t> frame;
        LONG volume;
        LONG pan;
        float left;
        float right;
    } cases[] = {
        {{16384}, 0, 0, 0.5f, 0.5f},
        {{16384}, -600, 0, 0.5f * db(-600), 0.5f * db(-600)},
        {{16384}, 0, -2000, 0.5f, 0.5f * db(-2000)},
        {{16384}, 0, 1000, 0.5f * db(-1000), 0.5f},
        {{16384}, -1000, DSBPAN_LEFT, 0.5f * db(-1000), 0.0f},
        {{16384, 8192}, 0, 0, 0.5f, 0.25f},
        {{16384, 8192}, 0, 1000, 0.5f * db(-1000), 0.25f},
        {{16384, 8192}, -300, -3000, 0.5f * db(-300), 0.25f * db(-3300)},
    };
    for (const auto& c : cases) {
        PlayConstant(c.frame, c.volume, c.pan);
    }
    const auto plateaus = Plateaus();
    // The results are matched with the cases by their order, so each case must yield exactly one
    // plateau.
    ASSERT_EQ(plateaus.size(), std::size(cases));
    for (size_t i = 0; i < plateaus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(plateaus[i].first, cases[i].left, 1e-4);
        EXPECT_NEAR(plateaus[i].second, cases[i].right, 1e-4);
    }
}

TEST_F(DSoundMixTest, TheMinimumVolumeIsSilence)
{
    // This tone must leave no plateau at all. The one after it shows that the output works, and
    // that a full pan to the right silences the left side.
    PlayConstant({16384}, DSBVOLUME_MIN, 0);
    PlayConstant({16384}, 0, DSBPAN_RIGHT);
    const auto plateaus = Plateaus();
    ASSERT_EQ(plateaus.size(), 1u);
    EXPECT_EQ(plateaus[0].first, 0.0f);
    EXPECT_NEAR(plateaus[0].second, 0.5f, 1e-4);
}

TEST_F(DSoundMixTest, FrequencyChangesHowLongASoundLasts)
{
    PlayConstant({16384}, 0, 0, -1, DSBFREQUENCY_ORIGINAL);
    PlayConstant({16384}, 0, 0, -1, 96000);
    PlayConstant({16384}, 0, 0, -1, 24000);
    const std::vector<float> mix = Mix();
    std::vector<size_t> runs;
    size_t run = 0;
    for (size_t i = 0; i + 1 < mix.size(); i += 2) {
        // Looks at the left channel alone and counts frames until the next zero; the pause after
        // each tone closes its run.
        if (mix[i] != 0.0f) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_EQ(runs.size(), 3u);
    // The same 4800 frames play at the original rate, then at twice and at half of it, so they
    // fill 4800, 2400 and 9600 output frames. A few frames of slack allow for the ends.
    EXPECT_NEAR(double(runs[0]), 4800.0, 4.0);
    EXPECT_NEAR(double(runs[1]), 2400.0, 4.0);
    EXPECT_NEAR(double(runs[2]), 9600.0, 4.0);
}

TEST_F(DSoundMixTest, TheReverbChangesWhatIsHeard)
{
    PlayConstant({16384}, 0, 0, DSFX_I3DL2_ENVIRONMENT_PRESET_CONCERTHALL);
    const std::vector<float> mix = Mix();
    size_t heard = 0;
    size_t dry = 0;
    for (float sample : mix) {
        heard += sample != 0.0f;
        // Counts the samples that still have the level of the dry tone, 16384 / 32768 = 0.5. An
        // effect that was accepted but not applied would leave nearly all of them there.
        dry += std::fabs(sample - 0.5f) < 1e-4f;
    }
    // Sound comes out, but not the plain tone.
    EXPECT_GT(heard, 2000u);
    EXPECT_LT(dry, heard / 10);
}

} // namespace
