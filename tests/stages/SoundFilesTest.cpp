// The synthesised sounds: every effect name has a sound of its own, and the
// looping music tracks carry loop points the stream reader accepts.
#include "Sound.h"
#include "SoundDS/OrbDSoundStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(SoundFiles, EveryEffectNameHasASoundOfItsOwn)
{
    std::map<std::string, std::string> byBytes;
    for (u32 i = 0; i < SOUND_SE_COUNT; ++i) {
        const std::string name = Sound_GetSeName(i);
        const std::string bytes = lvtest::ReadFile(std::string(SAMPLE_WORK_DIR) + "/pack/data/SE/" + name + ".wav");
        ASSERT_GT(bytes.size(), 44u) << name;
        const auto [at, added] = byBytes.emplace(bytes, name);
        EXPECT_TRUE(added) << name << " sounds the same as " << at->second;
    }
}

// Stage and title music loops past its intro; the ending and the jingle
// play once.
TEST(SoundFiles, LoopingMusicHasLoopPointsPastItsIntro)
{
    for (u32 i = 0; i < SOUND_BGM_COUNT; ++i) {
        const std::string name = Sound_GetBgmName(i);
        const std::string path = std::string(SAMPLE_DATA_DIR) + "/BGM/" + name + ".ogg";
        const std::string loop = lvtest::ReadFile(path + ".sli");
        const bool once = name == "016" || name == "051";
        if (once) {
            EXPECT_TRUE(loop.empty()) << name;
            continue;
        }
        s32 start = 0;
        s32 end = 0;
        ASSERT_TRUE(OXSND_ParseLoopPoints(loop.c_str(), static_cast<u32>(loop.size()), &start, &end)) << name;
        EXPECT_GT(start, 0) << name;
        EXPECT_GT(end, start) << name;
        EXPECT_GT(lvtest::ReadFile(path).size(), 0u) << name;
    }
}

} // namespace
