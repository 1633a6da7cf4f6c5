// Whole games as a player meets them, through the real program and drawn:
// started from the title's pre-game settings the way a player starts one,
// stage 0 to 6 and the ending linked as they come, played by the scripted
// pilot with the fighter untouchable. At checkpoints of every stage (after
// the opening, in the waves, at the boss, at the tally) the frame is read
// back, checked and saved, one contact sheet per stage in the build folder;
// between them a frame is read every two seconds of play, so a screen left
// one flat colour is caught wherever it happens. The filed run's replay then
// plays back to the same score.
#include "Application.h"
#include "IO/OrbFile.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Replay.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_Step.h"
#include "_Initialize.h"
#include "port/window.h"
#include "ContactSheet.h"
#include "GraphicsSupport.h"
#include "Pilot.h"
#include "ProgramSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct GameCase {
    const char* name;
    // What the title's menu row puts into the start flags.
    u32 startFlags;
    u8 cutsceneType;
    u8 language;
    // A player who watches every cut-scene; the others skip them.
    bool watches;
    // The run is filed with its replay (a boss-rush run is filed in its own
    // table and keeps none).
    bool storesReplay;
};

void PrintTo(const GameCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr u32 kActionAccept = 0;
constexpr u32 kActionCancel = 1;
constexpr u32 kActionSkip = 5;
// The game plays one known game, so that a failure plays the same way again.
constexpr u32 kSeed = 0x2f6a91c3u;
// A whole game, cut-scenes watched, takes well under this.
constexpr int kFrameLimit = 90000;
// Drawn every this many frames, read back every kSampleFrames.
constexpr int kDrawFrames = 60;
constexpr int kSampleFrames = 120;
// The longest a fade or flash may hold the screen one colour (the stage
// opening's fade from white takes 180 frames): three samples in a row.
constexpr int kFlatSamplesAllowed = 3;

enum Checkpoint { OPENING, WAVES, BOSS, TALLY, CHECKPOINTS };
const char* const kCheckpointNames[CHECKPOINTS] = {"opening", "waves", "boss", "tally"};
// Frames after the moment a checkpoint waits for before its picture.
constexpr int kOpeningFrames = 240;
constexpr int kSettleFrames = 60;

using lvtest::Pixel;

struct Picture {
    std::vector<Pixel> pixels;
    UINT width = 0;
    UINT height = 0;
};

int Channel(Pixel p, int shift)
{
    return static_cast<int>((p >> shift) & 0xFFu);
}

bool Close(Pixel a, Pixel b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) {
            return false;
        }
    }
    return true;
}

// One colour over all but a sliver of the screen (a flat fade, a blank or a
// white screen).
bool Flat(const Picture& picture)
{
    if (picture.pixels.empty()) {
        return true;
    }
    const Pixel first = picture.pixels[picture.pixels.size() / 2];
    size_t same = 0;
    for (Pixel p : picture.pixels) {
        same += Close(p, first, 8);
    }
    return same * 100 >= picture.pixels.size() * 99;
}

// The score's digits: white figures (a score of 0 shows one, the rest of
// the row dimmed) on their banner at the top left.
bool ScoreDrawn(const Picture& picture)
{
    if (picture.width == 0) {
        return false;
    }
    const f32 sx = static_cast<f32>(picture.width) / 640.0f;
    const f32 sy = static_cast<f32>(picture.height) / 480.0f;
    int bright = 0;
    int lowest = 255;
    int highest = 0;
    for (UINT y = static_cast<UINT>(14 * sy); y < static_cast<UINT>(34 * sy); ++y) {
        for (UINT x = static_cast<UINT>(80 * sx); x < static_cast<UINT>(192 * sx); ++x) {
            const Pixel p = picture.pixels[y * picture.width + x];
            const int low = std::min({Channel(p, 0), Channel(p, 8), Channel(p, 16)});
            bright += low >= 200;
            lowest = std::min(lowest, low);
            highest = std::max(highest, low);
        }
    }
    return bright >= 5 && highest - lowest >= 60;
}

class FullGameTest : public lvtest::UserFolderTest, public ::testing::WithParamInterface<GameCase> {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
#if FULLGAME_SANITIZED
        GTEST_SKIP() << "whole games take too long in the sanitizer build; the stage tests cover its paths";
#endif
        // A player who chose the 640 x 480 window and the case's language
        // before: the program takes its language from the saved settings
        // when it starts, and the cut-scenes are loaded in that language.
        const GameCase& c = GetParam();
        SaveData_Load();
        GameConfig.resolution = 0;
        GameConfig.language = c.language;
        ASSERT_TRUE(SaveData_Save(&GameConfig, true));
        mApplication = std::make_unique<Orb::Application>(ProductName);
        ASSERT_TRUE(mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        GameConfig.cutsceneType = c.cutsceneType;
        GameConfig.fighterType = 0;
        std::snprintf(GameConfig.playerName, sizeof(GameConfig.playerName), "Tester");
        mFolder = std::string(FULLGAME_OUT_DIR) + "/" + c.name;
        std::error_code error;
        std::filesystem::create_directories(mFolder, error);
    }
    void TearDown() override
    {
        if (mApplication) {
            lvtest::CloseApplication(*mApplication);
            mApplication.reset();
        }
        UserFolderTest::TearDown();
    }

    // The pre-game settings' Accept, as the title's menu leads there.
    void StartFromTheTitle(u32 startFlags)
    {
        ASSERT_EQ(ProcessMode, PROCESS_TITLE);
        Title.startFlags = startFlags;
        Title.startStage = 0;
        Title.startIndex = -1;
        Title_RequestStep(TITLE_STEP_PLAYSET);
        lvtest::Pad pad;
        for (int frame = 0; frame < 200 && ProcessMode == PROCESS_TITLE; ++frame) {
            pad.Clear();
            if (Title.step == TITLE_STEP_PLAYSET && (Title.flags & TITLE_INPUT) && frame % 2 == 0) {
                pad.Action(kActionAccept);
            }
            pad.Apply();
            mApplication->UpdateAll();
            mApplication->RenderAll();
        }
        ASSERT_EQ(ProcessMode, PROCESS_GAME) << "the title starts the game";
        // The gameplay stream's seed is the one the replay keeps.
        KIV_SetRandSeed(0, kSeed);
        KIV_SetRandSeed(1, kSeed);
        ReplayBuffer.header.seed = kSeed;
    }

    // Draws the frame and reads it back.
    Picture Draw()
    {
        Render();
        Picture picture;
        picture.pixels = lvtest::ReadRenderTarget(&picture.width, &picture.height);
        return picture;
    }

    // One game frame with the pilot at the pad and the fighter untouchable:
    // the pilot aims and fires but does not dodge.
    void Frame(lvtest::Pilot* pilot, lvtest::Pad* pad)
    {
        if (ProcessMode == PROCESS_GAME) {
            PlayerState.flags |= PLAYER_FLAG_DEMO_NOHIT;
        }
        pad->Clear();
        pilot->Frame(pad);
        // Even a player in a hurry reads the stage's tally.
        if ((DemoState.flags & DF_RUN) && (DemoState.flags & (DF_STAGERESULT | DF_RESULT))) {
            pad->Drop(kActionSkip);
        }
        if (mPlayback) {
            pad->Drop(kActionCancel);
        }
        pad->Apply();
        mApplication->UpdateAll();
        pilot->Learn();
        if (ProcessMode == PROCESS_GAME) {
            mLastScore = RunScore.score;
        }
        ++mGameFrame;
    }

    // The 2D effects move on to their next frames as they are drawn, and
    // some of them draw from a random stream the play shares: a playback
    // draws the frames its recording drew.
    void Render()
    {
        mApplication->RenderAll();
        mDrawn.push_back(mGameFrame);
    }

    std::string Shot(s32 stage, Checkpoint checkpoint) const
    {
        char name[64];
        std::snprintf(name, sizeof(name), "/stage%d_%d_%s.png", stage, checkpoint, kCheckpointNames[checkpoint]);
        return mFolder + name;
    }

    // Plays the game from its first frame to the title; the frames played.
    int Play()
    {
        const GameCase& c = GetParam();
        lvtest::Pad pad;
        lvtest::Pilot pilot(true, true, !c.watches);
        s32 stage = StageNo;
        int stageStart = 0;
        int due[CHECKPOINTS] = {};
        bool taken[CHECKPOINTS] = {};
        std::vector<std::string> shots;
        int flatSamples = 0;
        int frame = 0;
        auto closeStage = [&]() {
            for (int k = 0; k < CHECKPOINTS; ++k) {
                // The boss rush sends the bosses alone.
                const bool needed = !(k == WAVES && (GetParam().startFlags & GAMEMODE_BOSSRUSH));
                EXPECT_TRUE(taken[k] || !needed) << "stage " << stage << ": no " << kCheckpointNames[k] << " seen";
            }
            char sheet[64];
            std::snprintf(sheet, sizeof(sheet), "/stage%d.png", stage);
            EXPECT_TRUE(lvtest::WriteContactSheet(shots, mFolder + sheet, 2)) << "stage " << stage;
        };
        for (; frame < kFrameLimit && ProcessMode == PROCESS_GAME; ++frame) {
            Frame(&pilot, &pad);
            if (ProcessMode != PROCESS_GAME) {
                break;
            }
            if (PlayerState.flags & PLAYER_FLAG_DESTROYED) {
                ADD_FAILURE() << "stage " << stage << ": the untouchable fighter was lost";
                return frame;
            }
            if (GameModeFlags & GAMEMODE_END) {
                // The game leaves in its next drawing.
                Render();
                continue;
            }
            if (StageNo != stage) {
                closeStage();
                stage = StageNo;
                stageStart = frame;
                shots.clear();
                std::fill(std::begin(due), std::end(due), 0);
                std::fill(std::begin(taken), std::end(taken), false);
            }
            // In play, also under a cut-scene that lets the game run on.
            const bool play = !(DemoState.flags & DF_RUN) || (DemoState.flags & DF_GAMERUNS);
            const int inStage = frame - stageStart;
            // The moments each checkpoint waits for.
            if (!due[OPENING] && inStage == 0) {
                due[OPENING] = frame + kOpeningFrames;
            }
            if (!due[WAVES] && play && inStage > kOpeningFrames && CountedEnemies > 0) {
                due[WAVES] = frame + 2 * kSettleFrames;
            }
            if (!due[BOSS] && (HudState.flags & HUD_BOSS_SHOWN)) {
                due[BOSS] = frame + kSettleFrames;
            }
            if (!due[TALLY] && (DemoState.flags & DF_RESULT)) {
                due[TALLY] = frame + kSettleFrames;
            }
            for (int k = 0; k < CHECKPOINTS; ++k) {
                if (taken[k] || !due[k] || frame < due[k]) {
                    continue;
                }
                taken[k] = true;
                // Drawn twice in a row, as a player sees it.
                Render();
                const Picture picture = Draw();
                EXPECT_FALSE(Flat(picture)) << "stage " << stage << " " << kCheckpointNames[k] << ": a flat screen";
                // In play the score is on the screen; a cut-scene may fade
                // the HUD out.
                if (!(DemoState.flags & DF_RUN) && DemoState.windowAlpha <= 0.0f && HudState.scoreAlpha > 0.9f) {
                    EXPECT_TRUE(ScoreDrawn(picture)) << "stage " << stage << " " << kCheckpointNames[k] << ": no score";
                }
                const std::string path = Shot(stage, static_cast<Checkpoint>(k));
                EXPECT_TRUE(Orb::IO::File::SaveScreenShot(path.c_str(), nullptr)) << path;
                shots.push_back(path);
            }
            if (frame % kSampleFrames == 0) {
                const bool flat = Flat(Draw());
                flatSamples = flat ? flatSamples + 1 : 0;
                EXPECT_LE(flatSamples, kFlatSamplesAllowed)
                    << "stage " << stage << ", " << inStage << " frames in: the screen stays one colour";
                if (flatSamples > kFlatSamplesAllowed) {
                    // One report of it is enough: save it and stop.
                    Orb::IO::File::SaveScreenShot((mFolder + "/flat.png").c_str(), nullptr);
                    return frame;
                }
            } else if (frame % kDrawFrames == 0) {
                Render();
            }
        }
        if (ProcessMode != PROCESS_GAME) {
            closeStage();
        }
        return frame;
    }

    // The stored best run played back from the title, with the pilot's
    // live presses (the cut-scene skips are read live) and the fighter
    // untouchable as in the game; the score of its last game frame.
    u32 PlayBack(int frameLimit)
    {
        System_ReleaseProcess();
        Main_Initialize(GAMEMODE_REPLAY | GetParam().startFlags |
                            (GameConfig.cutsceneType == 1 ? GAMEMODE_REMASTER : 0),
                        GameConfig.installId, GameConfig.fighterType, -1);
        ProcessMode = PROCESS_GAME;
        KIV_SetRandSeed(0, kSeed);
        // The same pilot: the playback reads its weapons from the replay but
        // the skips and the Accept of an input wait live; a live Cancel (the
        // winder's button) would leave the playback.
        lvtest::Pad pad;
        lvtest::Pilot pilot(true, true, !GetParam().watches);
        mPlayback = true;
        mLastScore = 0;
        mGameFrame = 0;
        size_t drawn = 0;
        for (int frame = 0; frame < frameLimit && ProcessMode == PROCESS_GAME; ++frame) {
            Frame(&pilot, &pad);
            for (; drawn < mDrawn.size() && mDrawn[drawn] == mGameFrame && ProcessMode == PROCESS_GAME; ++drawn) {
                mApplication->RenderAll();
            }
            if (ProcessMode == PROCESS_GAME && (GameModeFlags & GAMEMODE_END)) {
                mApplication->RenderAll();
            }
        }
        EXPECT_EQ(ProcessMode, PROCESS_TITLE) << "the playback ends by itself";
        return mLastScore;
    }

    std::unique_ptr<Orb::Application> mApplication;
    std::string mFolder;
    u32 mLastScore = 0;
    // Game frames played, and the frames after which the game was drawn.
    int mGameFrame = 0;
    // The playback runs: the pad's Cancel would leave it.
    bool mPlayback = false;
    std::vector<int> mDrawn;
};

TEST_P(FullGameTest, PlaysFromTheTitleToTheEndingAndPlaysBackTheSame)
{
    const GameCase& c = GetParam();
    StartFromTheTitle(c.startFlags);
    ASSERT_FALSE(HasFailure());

    const int frames = Play();
    ASSERT_EQ(ProcessMode, PROCESS_TITLE) << "the game did not end after " << frames << " frames";
    EXPECT_TRUE(LastRunFiled) << "the run is filed";
    const u32 finalScore = mLastScore;
    EXPECT_GT(finalScore, 0u);
    std::printf("%s: %d frames, score %u\n", c.name, frames, finalScore);

    if (c.storesReplay) {
        // Its length may differ a little: the ending's script reads how many
        // games were completed, one more by now.
        EXPECT_EQ(PlayBack(frames + 100), finalScore) << "the replay plays back to the same score";
    }
    EXPECT_EQ(Complaints(), "");
}

INSTANTIATE_TEST_SUITE_P(Sets, FullGameTest,
                         ::testing::Values(GameCase{"Story", 0, 0, 0, true, true},
                                           GameCase{"StoryEnglish", 0, 0, 1, false, true},
                                           GameCase{"Remaster", 0, 1, 0, false, true},
                                           GameCase{"BossRush", GAMEMODE_BOSSRUSH, 0, 0, false, false}),
                         [](const ::testing::TestParamInfo<GameCase>& info) { return info.param.name; });

} // namespace
