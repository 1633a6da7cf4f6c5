// The setting of the XAudio2 sound system's tests: a user folder that is
// also the working folder (with "data/sound"), the log, the file manager,
// the engine settings and a game-time step of one frame.
#pragma once

#include "OggFixture.h"
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "OrbSystem.h"
#include "Sound/OrbSound.h"
#include "SoundDS/OrbDSoundOgg.h"
#include "Utility/OrbGameTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace xatest {

// Sets up the surroundings in which a test can make a sound hub, drive it frame by frame and read
// back what it logged. SetUp moves into the user folder and makes the System; the test then calls
// MakeHub, writes sound files below data/sound, names them through OneShots or Streams, and loads
// or plays them by id. Files and database entries have to be there before LoadAll. Time advances
// through Frames, at 1/60 s a frame.
inline f32 OneFrame()
{
    return 1.0f / 60.0f;
}

class SoundHubTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        // Sound files are written by relative path, so the move comes before the folders are made;
        // a failed ASSERT leaves SetUp here.
        ASSERT_EQ(chdir(DataHome().c_str()), 0);
        mkdir("data", 0755);
        mkdir("data/sound", 0755);
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        Orb::IO::FileManager::Initialize();
        Orb::GameTime::SetFrameTimeSource(OneFrame);
        mSystem = new Orb::System();
    }
    void TearDown() override
    {
        // The hub has to go while the System and file manager it was made under still exist.
        mHub.reset();
        delete mSystem;
        Orb::IO::FileManager::Finalize();
        OGG_FreeLibrary();
        UserFolderTest::TearDown();
    }

    Orb::Sound* MakeHub(int channels, int streams = 2, int capacity = 16, int maxLevel = 10)
    {
        // Destroys the old hub before the new one is constructed, so the two do not overlap;
        // pointers to the old one dangle from here.
        mHub.reset();
        mHub.reset(new Orb::Sound(channels, streams, capacity, maxLevel));
        return mHub.get();
    }
    bool Logged(const std::string& text) const
    {
        return lvtest::ReadFile(UserFolder() + "/LumiVex.log").find(text) != std::string::npos;
    }
    int CountLogged(const std::string& text) const
    {
        const std::string log = lvtest::ReadFile(UserFolder() + "/LumiVex.log");
        int count = 0;
        // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(lvtest::WriteFile(path, bytes));
    }
    // One-shot entries "data/sound/<name>" of the given types.
    static void OneShots(Orb::Sound* hub, const std::vector<const char*>& names, const std::vector<int>& types)
    {
        // An entry's position in names is its id; types has to be as long, since just the size of
        // names is passed.
        hub->getPool()->getDatabase()->setup(static_cast<int>(names.size()), names.data(), types.data());
    }
    static void Streams(Orb::Sound* hub, const std::vector<const char*>& names, const std::vector<int>& types)
    {
        hub->getPool()->getStreamDatabase()->setup(static_cast<int>(names.size()), names.data(), types.data());
    }
    // "data/sound/<name>.wav" of `frames` 16-bit frames of a constant level.
    static void Wav(const std::string& name, int channels, long rate, size_t frames)
    {
        Write("data/sound/" + name + ".wav",
              lvtest::MakeWav(channels, rate, std::vector<std::int16_t>(frames * size_t(channels), 1000)));
    }
    // The same in 8-bit mono.
    static void Wav8(const std::string& name, long rate, size_t frames)
    {
        // One 16-bit sample gives two 8-bit frames of 0x40, so 100 frames need 50 samples; an odd
        // count is rounded down.
        std::string wav = lvtest::MakeWav(1, rate, std::vector<std::int16_t>(frames / 2, 0x4040));
        wav[32] = 1; // block align
        wav[34] = 8; // bits
        const std::uint32_t bytesPerSecond = std::uint32_t(rate);
        std::memcpy(&wav[28], &bytesPerSecond, 4);
        Write("data/sound/" + name + ".wav", wav);
    }
    static void LoadAll(Orb::Sound* hub)
    {
        Orb::SoundPool* pool = hub->getPool();
        for (u32 i = 0; i < pool->getDatabase()->getSize(); ++i) {
            ASSERT_TRUE(pool->load(int(i))) << i;
        }
    }
    static void Frames(Orb::Sound* hub, int count)
    {
        for (int i = 0; i < count; ++i) {
            hub->update();
        }
    }

    Orb::System* mSystem = nullptr;
    std::unique_ptr<Orb::Sound> mHub;
};

} // namespace xatest
