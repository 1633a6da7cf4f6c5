// The sound-name tables: the indices every caller uses, and the sound
// effects loaded from "data/SE" by those names.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "OrbSystem.h"
#include "Sound.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundLocal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(SoundNames, IndicesNameTheSoundsAndTracks)
{
    // An index past the last name gives an empty string instead of an error, right behind the end
    // at 41 and at the largest u32, which is what -1 becomes.
    const std::pair<u32, const char*> effects[] = {
        {0, "Select"}, {3, "Extend"}, {8, "BombLB"}, {9, "Damage1"}, {15, "Shot6"}, {20, "ShotB"},
        {22, "BitLoop"}, {23, "Hit1"}, {27, "OverKl"}, {28, "LockOn"}, {39, "PileDriver"}, {40, "DrillStart"},
        {41, ""}, {0xFFFFFFFFu, ""},
    };
    for (const auto& [index, name] : effects) {
        EXPECT_STREQ(Sound_GetSeName(index), name) << index;
    }
    // The names are not simply the index in three digits: after 16 they jump, so track 17 is
    // "050".
    const std::pair<u32, const char*> tracks[] = {
        {0, "000"}, {9, "009"}, {16, "016"}, {17, "050"}, {18, "051"}, {19, ""},
    };
    for (const auto& [index, name] : tracks) {
        EXPECT_STREQ(Sound_GetBgmName(index), name) << index;
    }
}

// A RIFF/WAVE file of 16-bit mono PCM.
std::string Wave(u32 samples)
{
    // Two bytes for each sample. The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24
    // for the format chunk and 8 for the data header make 36, so 100 samples give 200 data bytes
    // and a size of 236.
    const u32 dataSize = samples * 2;
    std::string file = "RIFF";
    const auto put32 = [&file](u32 v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&file](u16 v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + dataSize);
    file += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    // Bytes per second: 22050 samples of 2 bytes.
    put32(44100);
    put16(2);
    put16(16);
    file += "data";
    put32(dataSize);
    file.append(dataSize, '\x10');
    return file;
}

class SoundTablesTest : public lvtest::UserFolderTest {
protected:
    // The sounds are opened by the relative path "data/SE", so the working directory moves to the
    // data folder before the file manager starts.
    void SetUp() override
    {
        UserFolderTest::SetUp();
        mPrevious = std::filesystem::current_path();
        std::filesystem::create_directories(DataHome() + "/data/SE");
        std::filesystem::current_path(DataHome());
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        Orb::IO::FileManager::Initialize();
    }
    void TearDown() override
    {
        // The sounds are released while the file manager still exists, in the reverse order of
        // their making.
        OXSND_Release();
        Orb::IO::FileManager::Finalize();
        std::filesystem::current_path(mPrevious);
        UserFolderTest::TearDown();
    }
    std::filesystem::path mPrevious;
};

TEST_F(SoundTablesTest, SoundEffectsLoadByTheirNames)
{
    for (const char* name : {"Select", "Hit1", "DrillStart"}) {
        ASSERT_TRUE(lvtest::WriteFile(std::string("data/SE/") + name + ".wav", Wave(100)));
    }
    // One sound slot for each name, so a slot's number is also the name's index. The files have to
    // be written before Sound_InitTables, which loads them.
    OXSND_Init(nullptr, 16, SOUND_SE_COUNT);
    ASSERT_NE(OXSND_GetDirectSound(), nullptr);
    Sound_InitTables();

    for (int i = 0; i < static_cast<int>(SOUND_SE_COUNT); ++i) {
        // These are the indices of the three files written above. A name without a file leaves its
        // slot empty and does not stop the others from loading.
        const bool present = i == 0 || i == 23 || i == 40;
        EXPECT_EQ(OXSND_State.sounds[i].pcm != nullptr, present) << Sound_GetSeName(static_cast<u32>(i));
    }
    // 100 samples of 2 bytes.
    EXPECT_EQ(OXSND_State.sounds[23].pcmSize, 200u);
    EXPECT_NE(OXSND_Play(1, 23, false, false), nullptr);
    EXPECT_EQ(OXSND_Play(1, 1, false, false), nullptr) << "not loaded";
}

TEST_F(SoundTablesTest, PlayingAtAPointPansByWhereItFallsOnTheScreen)
{
    ASSERT_TRUE(lvtest::WriteFile("data/SE/Hit1.wav", Wave(100)));
    Orb::System* system = new Orb::System;
    system->setResolution(1); // 640 x 480
    OXSND_Init(nullptr, 16, SOUND_SE_COUNT);
    Sound_InitTables();
    // Camera 0 looks down +Z from 10 units back, a quarter turn of view
    // across 4:3.
    const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f);
    const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &target, &up);
    D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, 0.7853982f, 640.0f / 480.0f, 0.1f, 3000.0f);
    // The world x that falls on the left edge of the screen at the target's depth: 10 * tan(22.5
    // degrees) is about 4.14 for half the height, and times 4/3 about 5.52 for half the width.
    const f32 leftEdge = -10.0f * std::tan(0.7853982f / 2.0f) * 640.0f / 480.0f;

    struct Case {
        D3DXVECTOR3 point;
        f32 pan;
    };
    // The pan runs from -1 at the left edge to 1 at the right, and the height of the point has no
    // part in it. Half of 5.52 to the right gives 0.5, while 40 lies far outside the view and is
    // held at 1.
    const Case cases[] = {
        {D3DXVECTOR3(0.0f, 3.0f, 0.0f), 0.0f},
        {D3DXVECTOR3(leftEdge, 0.0f, 0.0f), -1.0f},
        {D3DXVECTOR3(-leftEdge / 2.0f, -1.0f, 0.0f), 0.5f},
        {D3DXVECTOR3(40.0f, 0.0f, 0.0f), 1.0f},
    };
    _OXSNDCH_T* channel = OXSND_Play(1, 23, true, false);
    ASSERT_NE(channel, nullptr);
    const u32 flags = channel->flags;
    for (const Case& c : cases) {
        Sound_PlayAt(channel, &c.point, false, true);
        EXPECT_NEAR(channel->pan.current, c.pan, 1e-4f) << c.point.x;
        EXPECT_EQ(channel->flags, flags) << "a one-time pan";
    }

    const D3DXVECTOR3 point(1.0f, 2.0f, 3.0f);
    Sound_PlayAt(channel, &point, true, false);
    // Masking both flags and comparing with one checks two things at once: the channel follows a
    // position, and attenuation stays off until the last argument asks for it.
    EXPECT_EQ(channel->flags & (OXSND_FLAG_PAN3D | OXSND_FLAG_ATTENUATE), OXSND_FLAG_PAN3D);
    EXPECT_EQ(channel->position[0], 1.0f);
    EXPECT_EQ(channel->position[2], 3.0f);
    Sound_PlayAt(channel, &point, true, true);
    EXPECT_NE(channel->flags & OXSND_FLAG_ATTENUATE, 0u);

    // OXSND_Play returns null for a sound it cannot play, so callers may pass its result straight
    // on.
    Sound_PlayAt(nullptr, &point, true, true); // a refused sound
    // The channels are released before the system object is deleted; TearDown then calls
    // OXSND_Release a second time.
    OXSND_Release();
    delete system;
}

} // namespace
