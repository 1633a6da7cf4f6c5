// The sound-name tables: the indices every caller uses, and the sound
// effects loaded from "data/SE" by those names.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "Sound.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundLocal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(SoundNames, IndicesNameTheSoundsAndTracks)
{
    const std::pair<u32, const char*> effects[] = {
        {0, "Select"}, {3, "Extend"}, {8, "BombLB"}, {9, "Damage1"}, {15, "Shot6"}, {20, "ShotB"},
        {22, "BitLoop"}, {23, "Hit1"}, {27, "OverKl"}, {28, "LockOn"}, {39, "PileDriver"}, {40, "DrillStart"},
        {41, ""}, {0xFFFFFFFFu, ""},
    };
    for (const auto& [index, name] : effects) {
        EXPECT_STREQ(Sound_GetSeName(index), name) << index;
    }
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
    OXSND_Init(nullptr, 16, SOUND_SE_COUNT);
    ASSERT_NE(OXSND_GetDirectSound(), nullptr);
    Sound_InitTables();

    for (int i = 0; i < static_cast<int>(SOUND_SE_COUNT); ++i) {
        const bool present = i == 0 || i == 23 || i == 40;
        EXPECT_EQ(OXSND_State.sounds[i].pcm != nullptr, present) << Sound_GetSeName(static_cast<u32>(i));
    }
    EXPECT_EQ(OXSND_State.sounds[23].pcmSize, 200u);
    EXPECT_NE(OXSND_Play(1, 23, false, false), nullptr);
    EXPECT_EQ(OXSND_Play(1, 1, false, false), nullptr) << "not loaded";
}

} // namespace
