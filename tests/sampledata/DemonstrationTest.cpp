// The title's demonstrations on the built sample data: the replays recorded
// at build time play back through the program to the end of their frames
// with the fighter alive, and the title left alone starts them in turn.
#include "Application.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Input.h"
#include "Main/Main.h"
#include "Main/Main_Replay.h"
#include "Main/Main_Script.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"
#include "TestSupport.h"
#include "Title/Title_Step.h"
#include "port/os.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr u32 kDemoFlags = GAMEMODE_REPLAY | GAMEMODE_DEMO;
// Play is all in the update; a drawn frame now and then proves the
// drawing of the demonstration without making the run long.
constexpr u32 kDrawEvery = 120;

class DemonstrationTest : public lvtest::UserFolderTest {
protected:
    // One update, drawn every kDrawEvery frames and whenever a render has
    // a change to carry out (a title step, the end of a game).
    void Frame()
    {
        mApplication->UpdateAll();
        const bool pending = (GameModeFlags & GAMEMODE_END) ||
                             (ProcessMode == PROCESS_TITLE && (Title.flags & TITLE_STEP_REQUEST)) ||
                             (ProcessMode == PROCESS_GAME && FrameCounter >= DEMO_END_FRAME);
        if (pending || ++mFrames % kDrawEvery == 0) {
            mApplication->RenderAll();
        }
    }
    // Made once SetUp has set the user folder: the application takes its
    // single-instance lock and its log there.
    void Start()
    {
        mApplication = std::make_unique<Orb::Application>(ProductName);
        ASSERT_TRUE(mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    }
    void Shutdown()
    {
        lvtest::CloseApplication(*mApplication);
        mApplication.reset();
    }

    std::unique_ptr<Orb::Application> mApplication;
    u32 mFrames = 0;
};

bool StageHasWaves(int stage)
{
    const std::string root = Script_RootFolder(SCRIPT_KIND_ENMSET, 0, false);
    char path[128];
    std::snprintf(path, sizeof(path), "%s/ENMSET/STG%02d/000.stx", root.c_str(), stage);
    return Orb::IO::FileManager::IsExist(Orb::Path(path));
}

class DemonstrationPlayback : public DemonstrationTest, public ::testing::WithParamInterface<int> {};

// Each replay drives the game for all its recorded frames up to the
// demonstration's fade-out: the fighter is never destroyed (a playback ends
// there), and a stage with waves shows enemies in at least 30 seconds of
// play.
TEST_P(DemonstrationPlayback, PlaysToTheEndOfItsRecording)
{
    const int number = GetParam();
    Start();
    // As the title leaves for demonstration `number`.
    System_ReleaseProcess();
    Main_Initialize(kDemoFlags, static_cast<u32>(number), 0, number);
    ProcessMode = PROCESS_GAME;
    const u32 recorded = ReplayBuffer.header.frameCount;
    // A stage without waves yet has nothing to show; its cut-scenes may
    // hold the game for the whole demonstration.
    const bool waves = StageHasWaves(number);
    if (waves) {
        EXPECT_GE(recorded, 1800u) << "at least 30 seconds of play";
    }

    u32 mostEnemies = 0;
    for (u32 guard = 0; guard < DEMO_END_FRAME && ReplayFrameIndex < recorded; ++guard) {
        Frame();
        mostEnemies = std::max(mostEnemies, CountedEnemies);
        if (ProcessMode != PROCESS_GAME || (GameModeFlags & GAMEMODE_END)) {
            break;
        }
    }
    EXPECT_EQ(ProcessMode, PROCESS_GAME);
    EXPECT_EQ(GameModeFlags & GAMEMODE_END, 0u) << "the playback ended at frame " << ReplayFrameIndex;
    EXPECT_GE(ReplayFrameIndex, recorded);
    EXPECT_EQ(PlayerState.flags & PLAYER_FLAG_DESTROYED, 0u);
    // The recording lasts until the demonstration fades out: one cut short
    // stopped before a hit that destroyed its fighter.
    EXPECT_GE(FrameCounter + 1, DEMO_WHITE_FADE_FRAME) << "recorded play ends at frame " << FrameCounter;
    // A short stage links into the next one, as it did in the recording.
    EXPECT_GE(StageNo, number);
    if (waves) {
        EXPECT_GT(mostEnemies, 0u);
    }
    Shutdown();
    EXPECT_EQ(Complaints(), "");
}

INSTANTIATE_TEST_SUITE_P(EachReplay, DemonstrationPlayback, ::testing::Values(0, 1, 2));

// The logo left alone for 1800 frames starts demonstration 0; Accept skips
// to its end, after which the title opens the hi-scores, and the logo left
// alone again starts demonstration 1.
TEST_F(DemonstrationTest, TheTitleLeftAloneStartsTheDemonstrationsInTurn)
{
    Start();
    Title_RequestStep(TITLE_STEP_LOGO);
    mApplication->UpdateAll();
    mApplication->RenderAll();
    ASSERT_EQ(Title.step, TITLE_STEP_LOGO);

    for (int i = 0; i < 1900 && ProcessMode == PROCESS_TITLE; ++i) {
        Frame();
    }
    ASSERT_EQ(ProcessMode, PROCESS_GAME);
    EXPECT_EQ(GameModeFlags & kDemoFlags, kDemoFlags);
    EXPECT_EQ(StageNo, 0);
    EXPECT_EQ(Title.demoIndex, 1);
    EXPECT_GE(ReplayBuffer.header.frameCount, 1800u);
    for (int i = 0; i < 240; ++i) {
        Frame();
    }
    EXPECT_EQ(ProcessMode, PROCESS_GAME);

    // The live Accept button skips to the demonstration's end.
    KIV_PadState[GameConfig.buttons[0]] = KIV_BUTTON_PRESSED;
    Frame();
    KIV_PadState[GameConfig.buttons[0]] = KIV_BUTTON_UP;
    EXPECT_GE(FrameCounter, DEMO_SKIP_FRAME);
    for (int i = 0; i < 200 && ProcessMode == PROCESS_GAME; ++i) {
        Frame();
    }
    ASSERT_EQ(ProcessMode, PROCESS_TITLE);
    Frame();
    EXPECT_EQ(Title.step, TITLE_STEP_RANKING);

    // Back on the logo, the next one is demonstration 1.
    Title_RequestStep(TITLE_STEP_LOGO);
    for (int i = 0; i < 1900 && ProcessMode == PROCESS_TITLE; ++i) {
        Frame();
    }
    ASSERT_EQ(ProcessMode, PROCESS_GAME);
    EXPECT_EQ(StageNo, 1);
    EXPECT_EQ(Title.demoIndex, 2);
    Shutdown();
    EXPECT_EQ(Complaints(), "");
}

} // namespace
