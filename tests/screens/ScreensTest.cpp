// The screens a player reads, drawn by the whole program on the sample data
// and read back: texts sit on plain parts of their pictures, numbers have
// their labels, and banners leave the HUD readable.
#include "Application.h"
#include "Effect/Effect2D.h"
#include "KIV/KIV_2DObject.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Score.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "System.h"
#include "GraphicsSupport.h"
#include "TestSupport.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_Step.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lvtest::Pixel;

int Red(Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(Pixel p) { return static_cast<int>(p & 0xFF); }
int Brightest(Pixel p) { return std::max({Red(p), Green(p), Blue(p)}); }
int Difference(Pixel a, Pixel b)
{
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}
// The amber of the pictures' labels.
bool Amber(Pixel p) { return Red(p) > 170 && Green(p) > 100 && Blue(p) < 110 && Red(p) > Blue(p) + 90; }

// A drawn frame and the logical 640 x 480 screen over it.
struct Frame {
    std::vector<Pixel> pixels;
    UINT width = 0;
    UINT height = 0;

    float Scale() const { return static_cast<float>(width) / 640.0f; }
    Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)]; }
    // Each back-buffer pixel of the logical rectangle (x, y, w, h).
    void Each(float x, float y, float w, float h, const std::function<void(int, int)>& visit) const
    {
        const float s = Scale();
        const int x0 = static_cast<int>(x * s);
        const int y0 = static_cast<int>(y * s);
        const int x1 = std::min(static_cast<int>((x + w) * s), static_cast<int>(width));
        const int y1 = std::min(static_cast<int>((y + h) * s), static_cast<int>(height));
        for (int py = y0; py < y1; ++py) {
            for (int px = x0; px < x1; ++px) {
                visit(px, py);
            }
        }
    }
    int Count(float x, float y, float w, float h, const std::function<bool(Pixel)>& test) const
    {
        int count = 0;
        Each(x, y, w, h, [&](int px, int py) { count += test(At(px, py)) ? 1 : 0; });
        return count;
    }
};

class ScreensTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        mApplication = std::make_unique<Orb::Application>(ProductName);
        ASSERT_TRUE(mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        // 640 x 480, the logical screen itself: the cheapest frames to draw.
        Orb::System::mpInstance->setResolution(1);
        App_ResetDevice();
        lvtest::RunFrames(*mApplication, 10);
    }
    void TearDown() override
    {
        if (mApplication) {
            lvtest::CloseApplication(*mApplication);
            mApplication.reset();
        }
        UserFolderTest::TearDown();
    }
    void Run(int frames) { lvtest::RunFrames(*mApplication, frames); }
    // Frames with `hold` applied before each, for states the game would
    // change back; the last one read back.
    Frame Hold(int frames, const std::function<void()>& hold)
    {
        for (int i = 0; i < frames; ++i) {
            hold();
            Run(1);
        }
        return Read();
    }
    // The frame just presented.
    Frame Read() const
    {
        Frame frame;
        frame.pixels = lvtest::ReadRenderTarget(&frame.width, &frame.height);
        return frame;
    }
    // The same world drawn again, without an update.
    Frame Redraw()
    {
        mApplication->RenderAll();
        return Read();
    }
    void StartGame()
    {
        System_ReleaseProcess();
        Main_Initialize(0, 0, 0, -1);
        ProcessMode = PROCESS_GAME;
        Run(60);
    }

    std::unique_ptr<Orb::Application> mApplication;
};

// Every pixel where `withText` shows a text that `plain` lacks lies on a
// dark part of the picture under it; the number of pixels that do not.
int TextOnBrightPicture(const Frame& withText, const Frame& plain, float x, float y, float w, float h)
{
    int bright = 0;
    withText.Each(x, y, w, h, [&](int px, int py) {
        if (Difference(withText.At(px, py), plain.At(px, py)) > 60 && Brightest(plain.At(px, py)) > 110) {
            ++bright;
        }
    });
    return bright;
}

// The detail of a high score is written over its panel picture: the name,
// the scene scores, the time and the date fall on the plain panel between
// its labels, and "Hi-scores Total" under the panel stays clear of it.
TEST_F(ScreensTest, TheHighScoreDetailSitsOnThePlainPartsOfItsPanel)
{
    RankingEntry& best = GameRanking.tables[0].groups[0][0];
    best.flags = RANKING_ENTRY_USED;
    best.time.wYear = 2011;
    best.time.wMonth = 3;
    best.time.wDay = 9;
    best.framesPlayed = 3700 * 60;
    std::strcpy(best.ranked.name, "Wingmaster12345");
    best.ranked.score = 12345678;
    best.records[0] = best.ranked;
    for (int s = 0; s < 7; ++s) {
        best.records[1 + s].score = 10000000 + 1111111 * static_cast<u32>(s);
        best.records[1 + s].framesPlayed = 100;
    }
    Title_RequestStep(TITLE_STEP_MENU);
    Run(45);
    Title_RequestStep(TITLE_STEP_RANKING);
    Run(120);
    ASSERT_NE(MenuItemTable[51].text, std::string());
    const Frame withText = Redraw();
    for (const int item : {42, 46, 51}) {
        MenuItem_SetText(item, -1.0f, "");
    }
    const Frame plain = Redraw();
    EXPECT_EQ(TextOnBrightPicture(withText, plain, 340, 50, 240, 220), 0) << "the detail panel";
    EXPECT_EQ(TextOnBrightPicture(withText, plain, 230, 285, 250, 30), 0) << "Hi-scores Total";
    // The panel names its lines.
    EXPECT_GT(plain.Count(350, 100, 100, 130, Amber), 200) << "scene labels";
}

// The records the boss warning spawned (its band, bursts and scan lines)
// made free, so a frame drawn again shows the play without it.
void FreeTheWarning()
{
    for (Effect2DRecord& record : Effect2DPool) {
        if (record.id == 7 || record.id == 9 || (record.id >= 24 && record.id <= 27)) {
            record.id = static_cast<s16>(EFFECT2D_FREE);
        }
    }
}

// The boss warning's band crosses the screen, then goes with its scan
// lines: four and a half seconds on, the HUD's top row looks as it does
// without the warning.
TEST_F(ScreensTest, TheBossWarningShowsThenLeavesTheHudClear)
{
    StartGame();
    Demo_Warning();
    Run(60);
    Frame shown = Read();
    FreeTheWarning();
    Frame without = Redraw();
    int changed = 0;
    shown.Each(0, 190, 640, 100, [&](int x, int y) { changed += Difference(shown.At(x, y), without.At(x, y)) > 40; });
    EXPECT_GT(changed, static_cast<int>(640 * 100 * shown.Scale() * shown.Scale() / 4)) << "the band across the middle";

    Demo_Warning();
    Run(270);
    shown = Read();
    for (const Effect2DRecord& record : Effect2DPool) {
        EXPECT_FALSE(record.id >= 24 && record.id <= 27) << "scan line " << record.id;
        EXPECT_NE(record.id, 9) << "the band";
    }
    FreeTheWarning();
    without = Redraw();
    changed = 0;
    shown.Each(0, 0, 640, 100, [&](int x, int y) { changed += Difference(shown.At(x, y), without.At(x, y)) > 40; });
    EXPECT_EQ(changed, 0) << "the HUD's top row";
}

// The stage tally hangs from the cut-scene's top bar: nothing of its panel
// shows over the bar right of its labels, where the tally's lines run.
TEST_F(ScreensTest, TheStageTallyPanelKeepsTheTopBarBlack)
{
    StartGame();
    const Frame frame = Hold(30, [] {
        DemoState.windowAlpha = 255.0f;
        DemoState.flags |= DF_RESULT;
        DemoState.resultTime = 200.0f;
        DemoState.resultAlpha = 1.0f;
        for (auto& line : DemoState.resultLine) {
            line[0] = '\0';
        }
    });
    EXPECT_EQ(frame.Count(104, 0, 170, 47, [](Pixel p) { return Brightest(p) > 40; }), 0);
    // Its labels say what the boss, enemy, stage and total lines are.
    EXPECT_GT(frame.Count(16, 44, 80, 70, Amber), 100);
}

// In the demonstration the banner lies over the lower part of a portrait
// on the right: the face above it stays in view, its mouth included.
TEST_F(ScreensTest, TheDemonstrationBannerLeavesTheRightPortraitsFaceInView)
{
    System_ReleaseProcess();
    Main_Initialize(GAMEMODE_REPLAY | GAMEMODE_DEMO, 0, 0, 0);
    ProcessMode = PROCESS_GAME;
    Run(125); // the banner is fully in after 120 frames
    Demo_SetCharaImage(1, 0); // the lead's first face, smiling
    const Frame banner = Hold(40, [] {
        DemoState.windowAlpha = 255.0f;
        DemoState.image[1].flags |= 0x1 | 0x8;
    });
    tagKIV2DOBJ* const image = DemoBannerImage;
    DemoBannerImage = nullptr;
    const Frame bare = Redraw();
    DemoBannerImage = image;
    const auto mouth = [](Pixel p) { return Red(p) >= 100 && Red(p) <= 175 && Green(p) < 95 && Blue(p) < 95; };
    const int face = bare.Count(422, 252, 180, 180, mouth);
    ASSERT_GT(face, 20) << "the portrait is shown";
    EXPECT_GE(banner.Count(422, 252, 180, 180, mouth) * 10, face * 9);
}

// The name plate lies under the left portrait: when the second speaker of
// stage 1's opening talks, her face (red hair) is the one over the plate,
// and none of her shows on the right.
TEST_F(ScreensTest, TheSecondSpeakersFaceStandsOverTheNamePlate)
{
    System_ReleaseProcess();
    Main_Initialize(0, 1, 0, -1);
    ProcessMode = PROCESS_GAME;
    const auto herFace = [] {
        for (const CharaImage& image : DemoState.image) {
            if ((image.flags & 0x1) && image.face == 10) {
                return true;
            }
        }
        return false;
    };
    int frames = 0;
    for (; frames < 600 && !herFace(); ++frames) {
        Run(1);
    }
    ASSERT_TRUE(herFace()) << "her line comes within ten seconds";
    Run(30); // faded in
    const Frame frame = Read();
    const auto hair = [](Pixel p) {
        return Red(p) >= 180 && Red(p) <= 220 && Green(p) >= 75 && Green(p) <= 105 && Blue(p) >= 45 && Blue(p) <= 75;
    };
    EXPECT_GT(frame.Count(38, 252, 180, 180, hair), 500) << "over the plate";
    EXPECT_LT(frame.Count(422, 252, 180, 180, hair), 50) << "on the right";
}

// The continue screen shows the buttons that answer it: Accept continues,
// Cancel gives up, as the controller settings set them.
TEST_F(ScreensTest, TheContinueScreenShowsWhichButtonsAnswerIt)
{
    StartGame();
    Main_StartContinue();
    Run(80);
    const Frame asSet = Read();
    const auto yellow = [](Pixel p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) < 100; };
    EXPECT_GT(asSet.Count(276, 226, 120, 50, yellow), 100) << "the words beside the buttons";
    EXPECT_GT(asSet.Count(250, 228, 24, 50, [](Pixel p) { return Brightest(p) > 150; }), 50) << "the buttons";

    std::swap(GameConfig.buttons[0], GameConfig.buttons[1]);
    const Frame swapped = Redraw();
    int changed = 0;
    swapped.Each(250, 228, 24, 24, [&](int x, int y) { changed += Difference(swapped.At(x, y), asSet.At(x, y)) > 60; });
    EXPECT_GT(changed, 20) << "the picture follows the setting";
}

// The records screen after a game labels the name, the score, the time and
// each scene's score.
TEST_F(ScreensTest, ThePlayRecordsLabelTheirNumbers)
{
    Title_RequestStep(TITLE_STEP_RESULT);
    Run(250);
    const Frame frame = Read();
    EXPECT_GT(frame.Count(140, 106, 200, 16, Amber), 60) << "above the name";
    EXPECT_GT(frame.Count(140, 174, 300, 16, Amber), 100) << "above the score and the time";
    EXPECT_GT(frame.Count(60, 240, 170, 160, Amber), 300) << "beside the scene scores";
}

} // namespace
