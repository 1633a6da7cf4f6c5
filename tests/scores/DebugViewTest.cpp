// The debug overlay's switches: what each one draws, the debug menu's
// silence, and the render states it puts back.
#include "KivFixture.h"

#include "Main/DebugView.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotDraw.h"
#include "SaveData.h"
#include "System.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Made an identity matrix in SetUp and handed by address to the test shapes. At file scope it
// outlives every test that uses them.
D3DXMATRIX Frame;

class DebugViewTest : public lvtest::KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        // All pools are emptied, so the two shapes defined below are the only player shots there
        // are to count.
        std::memset(static_cast<void*>(&GameConfig), 0, sizeof(GameConfig));
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        std::memset(static_cast<void*>(PlayerShotPool), 0, sizeof(PlayerShotPool));
        std::memset(static_cast<void*>(EnemyPool), 0, sizeof(EnemyPool));
        std::memset(static_cast<void*>(EnemyShotPool), 0, sizeof(EnemyShotPool));
        std::memset(&Frame, 0, sizeof(Frame));
        Frame._11 = Frame._22 = Frame._33 = Frame._44 = 1.0f;
        DebugViewFlags = 0;
        ProcessMode = PROCESS_GAME;
        // Two defined shot shapes, one of them a beam's capsule.
        HitShape_SetSphere(&PlayerShotPool[3].sphere, &Frame, nullptr, 0.5f);
        PlayerShotPool[9].flags = PSHOT_BEAM;
        HitShape_SetCapsule(&PlayerShotPool[9].capsule, &Frame, nullptr, &Frame, nullptr, 0.5f);
        // A marker, not a real count. Drawing the shapes replaces it with 2; if 77 is still there,
        // the counting never ran.
        PlayerShotDrawCounter = 77;
    }
    void TearDown() override
    {
        // The mode is a global that some cases change, so it is put back for whatever runs next.
        ProcessMode = PROCESS_GAME;
        KivLayerTest::TearDown();
    }
};

TEST_F(DebugViewTest, CollisionShapesAreCountedOnlyWhenAskedFor)
{
    ASSERT_TRUE(mStarted);
    struct {
        u32 configFlags;
        u32 optionFlags;
        u32 debugFlags;
        u32 process;
        u16 counted;
    } const cases[] = {
        {CONFIG_FLAG_SHOW_FPS, 0, 0, PROCESS_GAME, 77},
        {0, CONFIG_OPTION_HITBOX, 0, PROCESS_GAME, 2},
        {0, 0, DEBUGVIEW_DISPLAY | DEBUGVIEW_COLLISION, PROCESS_TITLE, 2},
        {0, 0, DEBUGVIEW_COLLISION, PROCESS_GAME, 77}, // the overlay is off
        {0, 0, DEBUGVIEW_DISPLAY, PROCESS_GAME, 77},
        {0, CONFIG_OPTION_HITBOX, DEBUGVIEW_COLLISION, PROCESS_DEBUG_MENU, 77},
    };
    // Either the hitbox option alone or both debug flags together bring the count. The debug menu
    // silences even the hitbox option, while the title screen does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.configFlags << " " << c.optionFlags << " " << c.debugFlags);
        GameConfig.flags = c.configFlags;
        GameConfig.optionFlags = c.optionFlags;
        DebugViewFlags = c.debugFlags;
        ProcessMode = c.process;
        // Set again each round, since a case that counts leaves 2 behind.
        PlayerShotDrawCounter = 77;
        Begin();
        DebugView_Draw();
        End();
        EXPECT_EQ(PlayerShotDrawCounter, c.counted);
    }
}

TEST_F(DebugViewTest, FogAndDepthTestAreSetBackAfterTheOverlay)
{
    ASSERT_TRUE(mStarted);
    GameConfig.optionFlags = CONFIG_OPTION_HITBOX;
    // Several parts are switched on together, so that more than one has the chance to disturb the
    // states.
    DebugViewFlags = DEBUGVIEW_DISPLAY | DEBUGVIEW_COLLISION | DEBUGVIEW_FREEZE | DEBUGVIEW_CHR_FREE_CAMERA;
    for (DWORD fog : {FALSE, TRUE}) {
        Begin();
        mDevice->SetRenderState(D3DRS_FOGENABLE, fog);
        // Turned off first, so TRUE afterwards must be the overlay's doing. Depth testing always
        // ends up on, whereas fog returns to the value it had.
        mDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        DebugView_Draw();
        End();
        EXPECT_EQ(RenderState(D3DRS_FOGENABLE), fog);
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    }
}

TEST_F(DebugViewTest, TheDebugMenuAndAnIdleOverlayDrawNothing)
{
    ASSERT_TRUE(mStarted);
    struct {
        u32 process;
        u32 configFlags;
        u32 debugFlags;
    } const cases[] = {
        {PROCESS_DEBUG_MENU, CONFIG_FLAG_SHOW_FPS, DEBUGVIEW_DISPLAY | DEBUGVIEW_CHR_FREE_CAMERA},
        {PROCESS_GAME, 0, DEBUGVIEW_CHR_FREE_CAMERA | DEBUGVIEW_FREEZE},
    };
    // The first case has things to show but is in the debug menu. The second is in the game with
    // DEBUGVIEW_DISPLAY missing, without which the other debug flags draw nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        ProcessMode = c.process;
        GameConfig.flags = c.configFlags;
        DebugViewFlags = c.debugFlags;
        Begin();
        DebugView_Draw();
        const auto pixels = End();
        bool drawn = false;
        for (lvtest::Pixel p : pixels) {
            // The mask drops the alpha byte, so only colour counts as drawn.
            drawn |= (p & 0x00FFFFFF) != 0;
        }
        EXPECT_FALSE(drawn);
    }
}

TEST_F(DebugViewTest, FreeCameraDisplayMarksTheCharacterCameraTarget)
{
    ASSERT_TRUE(mStarted);
    DebugViewFlags = DEBUGVIEW_DISPLAY | DEBUGVIEW_CHR_FREE_CAMERA;
    Begin();
    DebugView_Draw();
    const auto pixels = End();
    bool yellow = false;
    for (lvtest::Pixel p : pixels) {
        // Full red and green without blue. The match is exact, so a blended or shaded yellow would
        // not count.
        yellow |= (p & 0x00FFFFFF) == 0x00FFFF00;
    }
    EXPECT_TRUE(yellow);
}

} // namespace
