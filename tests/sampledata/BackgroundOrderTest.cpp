// Stage 0's sky is drawn after its opaque cloud floor, so that the
// rasterizer drops the sky's hidden pixels by depth before it shades them,
// and not at all where the floor fills the view nearer than the sky: the
// picture must be the one the sky-first order gives, pixel for pixel, at
// moments of real play (the first demonstration's waves and boss), with
// fewer fragments shaded. The same holds for stage 2's city, whose ground
// is the height field under its buildings.
#include "Application.h"
#include "GraphicsSupport.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Mesh.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Stage.h"
#include "System.h"
#include "TestSupport.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BackgroundOrderTest : public lvtest::UserFolderTest {};

std::vector<lvtest::Pixel> DrawBackground(bool skyFirst)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Stage_ClearColour(), 1.0f, 0);
    device->BeginScene();
    GameCamera_SetCurrent(&StgCamera, 1);
    // A sky not known to be opaque is drawn first, as it always was.
    StageState.bgModel->opaque = skyFirst ? 0 : 1;
    Stage_DrawBackground();
    StageState.bgModel->opaque = 1;
    device->EndScene();
    std::vector<lvtest::Pixel> pixels = lvtest::ReadRenderTarget();
    // Each drawing is a frame of its own for the fragment count.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return pixels;
}

// Starts demonstration replay `number` as the title starts it.
void StartReplay(u32 number)
{
    System_ReleaseProcess();
    Main_Initialize(GAMEMODE_REPLAY | GAMEMODE_DEMO, number, 0, static_cast<s32>(number));
    ProcessMode = PROCESS_GAME;
}

// Drops the counts so far and counts each frame presented from now on.
void BeginCounting()
{
    D3D9FrameFragments stale{};
    while (D3D9_TakeFrameFragments(&stale)) {
    }
    D3D9_CountFragments(TRUE);
    OXDX_GetDevice()->Present(nullptr, nullptr, nullptr, nullptr);
}

// The counts of the frames presented since counting began, once the
// driver has them.
std::vector<ULONGLONG> TakeCounts()
{
    D3D9_CountFragments(FALSE);
    // Counts arrive at a Present once the driver has them.
    for (int i = 0; i < 3; ++i) {
        lvtest::ReadRenderTarget();
        OXDX_GetDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<ULONGLONG> counts;
    D3D9FrameFragments count{};
    while (D3D9_TakeFrameFragments(&count)) {
        counts.push_back(count.fragments);
    }
    return counts;
}

TEST_F(BackgroundOrderTest, TheSkyDrawnAfterTheOpaqueFloorLeavesThePictureAsItWas)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartReplay(0);
    const StageStateRecord& s = StageState;
    ASSERT_NE(s.bgModel, nullptr);
    // The sample data's sky and floor have no transparency: the new order
    // is the one taken.
    EXPECT_TRUE(s.bgModel->opaque);
    EXPECT_TRUE(s.scrollCopy[0].opaque);
    EXPECT_EQ(s.scrollDrawMode, 0);

    // Waves, and the boss with the camera looking down on the floor. Play
    // runs in the update; only the compared frames are drawn.
    BeginCounting();
    u32 frame = 0;
    for (const u32 at : {600u, 1500u}) {
        for (; frame < at && ProcessMode == PROCESS_GAME; ++frame) {
            application.UpdateAll();
        }
        ASSERT_EQ(ProcessMode, PROCESS_GAME);
        const std::vector<lvtest::Pixel> before = DrawBackground(true);
        const std::vector<lvtest::Pixel> after = DrawBackground(false);
        ASSERT_EQ(before.size(), after.size());
        size_t differing = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            differing += before[i] != after[i];
        }
        EXPECT_EQ(differing, 0u) << "pixels changed at frame " << frame;
    }
    // Looking level over the floor: the sky shows above it and is drawn.
    StgCamera.finalTarget = StgCamera.finalEye + D3DXVECTOR3(0.0f, 0.0f, 100.0f);
    const std::vector<lvtest::Pixel> before = DrawBackground(true);
    const std::vector<lvtest::Pixel> after = DrawBackground(false);
    EXPECT_TRUE(before == after) << "pixels changed looking level";
    const std::vector<ULONGLONG> counts = TakeCounts();
    // Without pipeline statistics the driver counts nothing.
    if (!counts.empty()) {
        ASSERT_GE(counts.size(), 6u);
        // Sky first, then floor first, at each moment: the floor covers the
        // whole view at both, so the sky's fragments are gone; looking
        // level, the sky is drawn.
        const D3DPRESENT_PARAMETERS* size = OXDX_GetPresentParameters();
        const double pixels = static_cast<double>(size->BackBufferWidth) * size->BackBufferHeight;
        for (size_t i = 0; i < 4; i += 2) {
            EXPECT_LT(static_cast<double>(counts[i + 1]), static_cast<double>(counts[i]) - 0.8 * pixels)
                << "drawing " << i / 2;
        }
        EXPECT_EQ(counts[5], counts[4]) << "looking level";
    }
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

TEST_F(BackgroundOrderTest, TheCityDrawnBeforeTheSkyLeavesThePictureAsItWas)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartReplay(2);
    // Draws the background sky first, then city first, and compares the
    // pictures; the fragments each drawing shaded, when the driver counts.
    auto compare = [&](const char* moment) {
        BeginCounting();
        const std::vector<lvtest::Pixel> before = DrawBackground(true);
        const std::vector<lvtest::Pixel> after = DrawBackground(false);
        EXPECT_TRUE(before == after) << "pixels changed " << moment;
        return TakeCounts();
    };
    // The third demonstration's waves over the city, looking down on it.
    u32 frame = 0;
    for (const u32 at : {1560u, 3240u}) {
        for (; frame < at && ProcessMode == PROCESS_GAME; ++frame) {
            application.UpdateAll();
        }
        ASSERT_EQ(ProcessMode, PROCESS_GAME);
        const StageStateRecord& s = StageState;
        ASSERT_NE(s.bgModel, nullptr);
        ASSERT_EQ(s.scrollCopy[0].mesh, StageMeshSlots[6]->mesh) << "the city is the scroll";
        // None of its materials is added: the city draws opaque.
        EXPECT_TRUE(s.scrollCopy[0].opaque);
        EXPECT_EQ(s.scrollDrawMode, 0);
        const std::vector<ULONGLONG> counts = compare("looking down");
        // Without pipeline statistics the driver counts nothing. Whatever
        // of the sky shows, the city first shades no more.
        if (!counts.empty()) {
            ASSERT_GE(counts.size(), 2u);
            EXPECT_LE(counts[1], counts[0]) << "at frame " << frame;
        }
    }
    // Looking level along the street: the sky shows and is drawn.
    StgCamera.finalTarget = StgCamera.finalEye + D3DXVECTOR3(0.0f, 0.0f, 100.0f);
    const std::vector<ULONGLONG> counts = compare("looking level");
    if (!counts.empty()) {
        ASSERT_GE(counts.size(), 2u);
        EXPECT_EQ(counts[1], counts[0]) << "looking level";
    }
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

} // namespace
