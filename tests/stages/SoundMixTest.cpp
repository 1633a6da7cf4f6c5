// The loudest stretch of each story stage, heard: the pilot of the stage
// play tests fights through the stage, and from the moment the boss is
// nearly down the game runs at sixty frames a second of its sound, which
// goes to SDL's disk driver, so the effects and the music overlap as a
// player hears them. The written samples must never reach full scale.
#include "Application.h"
#include "KIV/KIV_Random.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Player/Player.h"
#include "ProgramSupport.h"
#include "SoundDS/OrbDSound.h"
#include "Pilot.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

constexpr u32 kSeed = 0x2f6a91c3u;
// Seconds heard: the boss's last blows, its fall and what follows.
constexpr s32 kHeardFrames = 5 * 60;
// The mixer's output: 48 kHz stereo, 32-bit float samples.
constexpr long kBytesPerFrame = 48000 * 2 * 4 / 60;

long FileSize(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

class SoundMixTest : public lvtest::UserFolderTest, public ::testing::WithParamInterface<s32> {};

TEST_P(SoundMixTest, TheBossFightNeverClips)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "levels of the sound data, the same in every build; a stage played under the sanitizer is slow";
#endif
    const s32 stage = GetParam();
    // The mixer writes 32-bit float samples, in real time, to this file.
    const std::string mixFile = DataHome() + "/mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", mixFile.c_str(), 1);

    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    System_ReleaseProcess();
    KIV_SetRandSeed(0, kSeed);
    Main_Initialize(0, static_cast<u32>(stage), 0, -1);
    KIV_SetRandSeed(1, kSeed);
    ProcessMode = PROCESS_GAME;

    // Played faster than real time up to the stretch, silently: what the
    // mixer gets then piles up far beyond what a player hears.
    const int master = OXSND_GetUserVolume(OXSND_CATEGORY_MASTER);
    OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, 0);
    lvtest::Pad pad;
    lvtest::Pilot pilot;
    long heardFrom = -1;
    long lastFrame = 0;
    s32 heard = 0;
    for (s32 frame = 0; frame < 20000 && heard < kHeardFrames; ++frame) {
        PlayerState.flags |= PLAYER_FLAG_DEMO_NOHIT;
        pad.Clear();
        pilot.Frame(&pad);
        pad.Apply();
        application.UpdateAll();
        pilot.Learn();
        if (heardFrom < 0) {
            const EnemyRecord* boss = (HudState.flags & HUD_BOSS_SHOWN) ? HudState.boss.enemy : nullptr;
            if (boss && boss->type != 0 && boss->typeRecord && boss->life * 4 <= boss->typeRecord->hitPoints) {
                // The effects started while it was silent go; the music plays on.
                OXSND_StopChannelAll(0, 0);
                OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, static_cast<unsigned>(master));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                heardFrom = FileSize(mixFile);
                lastFrame = heardFrom;
            }
            continue;
        }
        // Paced by the mixer's own clock: the next frame comes a sixtieth of
        // a second of written samples after this one. A mixer held up on a
        // busy machine holds the game up too, and a test woken late goes on
        // from where the mixer is, as the game's own loop does, rather than
        // making up for it with a burst of frames whose sounds would start
        // together.
        ++heard;
        const long due = lastFrame + kBytesPerFrame;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (FileSize(mixFile) < due && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        lastFrame = FileSize(mixFile);
        ASSERT_GE(lastFrame, due) << "the mixer stopped writing";
    }
    lvtest::CloseApplication(application);
    ASSERT_GE(heardFrom, 0) << "the boss was never nearly down";
    EXPECT_EQ(heard, kHeardFrames);

    const std::string mix = lvtest::ReadFile(mixFile);
    ASSERT_GT(mix.size(), static_cast<std::size_t>(heardFrom));
    float peak = 0.0f;
    std::size_t loud = 0;
    std::size_t samples = 0;
    for (std::size_t at = static_cast<std::size_t>(heardFrom) & ~std::size_t{3}; at + 4 <= mix.size(); at += 4) {
        float sample;
        std::memcpy(&sample, mix.data() + at, 4);
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, std::fabs(sample));
        loud += std::fabs(sample) >= 1.0f;
        ++samples;
    }
    std::printf("stage %d: peak %.3f over %zu samples, %zu at full scale\n", stage, peak, samples, loud);
    EXPECT_GT(peak, 0.05f) << "the stretch was heard";
    EXPECT_LT(peak, 1.0f) << loud << " samples at or beyond full scale";
}

INSTANTIATE_TEST_SUITE_P(Stages, SoundMixTest, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<s32>& info) { return "Stage" + std::to_string(info.param); });

} // namespace
