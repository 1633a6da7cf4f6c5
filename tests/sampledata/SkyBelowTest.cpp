// The skies of stages 1 and 3 stop at the horizon, where their pictures
// have faded to one colour: while such a sky is drawn, the screen is
// cleared to that colour, so that what shows under the sky is what the
// whole dome showed.
#include "Application.h"
#include "Main/Main.h"
#include "Main/Main_Stage.h"
#include "ProgramSupport.h"
#include "SamplePng.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class SkyBelowTest : public lvtest::UserFolderTest {};

TEST_F(SkyBelowTest, SkiesThatStopAtTheHorizonClearToTheirColourBelowIt)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    // The stage, the slot of its sky, and the sky's picture.
    const struct {
        u32 stage;
        int slot;
        const char* picture;
    } skies[] = {{1, 2, "/STAGE/01/TEXTURE/SKY.png"}, {3, 0, "/STAGE/03/TEXTURE/SKY.png"}};
    for (const auto& sky : skies) {
        System_ReleaseProcess();
        Main_Initialize(0, sky.stage, 0, -1);
        ProcessMode = PROCESS_GAME;
        lvtest::RunFrames(application, 2);
        StageStateRecord& s = StageState;
        ASSERT_NE(StageMeshSlots[sky.slot], nullptr) << "stage " << sky.stage;
        s.bgModel = StageMeshSlots[sky.slot];
        s.drawFlags |= STAGE_BGMODEL;
        const u32 colour = Stage_ClearColour();
        // The dome stops at the horizon (6 of its 12 bands, half the
        // picture's height): from there to the bottom the picture is the
        // one colour the screen is cleared to.
        const lvtest::Picture picture = lvtest::ReadPng(lvtest::ReadFile(std::string(SAMPLE_IMAGE_DIR) + sky.picture));
        ASSERT_GT(picture.height, 0) << sky.picture;
        int off = 0;
        for (int y = picture.height / 2; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = lvtest::Pixel(picture, x, y);
                off += std::abs(p[0] - static_cast<int>((colour >> 16) & 0xFF)) > 1 ||
                       std::abs(p[1] - static_cast<int>((colour >> 8) & 0xFF)) > 1 ||
                       std::abs(p[2] - static_cast<int>(colour & 0xFF)) > 1;
            }
        }
        EXPECT_EQ(off, 0) << sky.picture << ": pixels below the dome's edge not of the clear colour";
        // Without that sky the stage clears to its own colour.
        s.drawFlags &= ~STAGE_BGMODEL;
        EXPECT_EQ(Stage_ClearColour(), s.clearColor) << "stage " << sky.stage;
    }
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

} // namespace
