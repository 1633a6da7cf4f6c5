// The game render's copy of the screen into the scene work texture: made
// whenever a screen-copy effect may read it, left out while the play stands
// with no reader, and the same picture either way.
#include "Application.h"
#include "Effect/PrgEffect.h"
#include "Effect/PrgEffectBand.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_2DObject.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"
#include "System.h"
#include "GraphicsSupport.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/d3d9.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kMarker = 0xFF123456;

class ScreenCopyTest : public lvtest::UserFolderTest {
protected:

    void SetUp() override
    {
        UserFolderTest::SetUp();
        mApplication = std::make_unique<Orb::Application>(ProductName);
        ASSERT_TRUE(mApplication->Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        System_ReleaseProcess();
        Main_Initialize(0, 0, GameConfig.fighterType, -1);
        ProcessMode = PROCESS_GAME;
        for (int frame = 0; frame < 3; ++frame) {
            mApplication->UpdateAll();
            mApplication->RenderAll();
        }
        ASSERT_NE(SceneWorkTexture, nullptr);
        ASSERT_NE(SceneWorkTexture->texture, nullptr);
        // No reader at all: every effect record free, no shot alive.
        PrgEffect_Initialize();
        for (PlayerShotRecord& shot : PlayerShotPool) {
            shot.type = 0;
        }
    }
    void TearDown() override
    {
        DebugViewFlags = 0;
        if (mApplication) {
            lvtest::CloseApplication(*mApplication);
            mApplication.reset();
        }
        UserFolderTest::TearDown();
    }

    IDirect3DSurface9* WorkSurface() const
    {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(SceneWorkTexture->texture->GetSurfaceLevel(0, &surface), D3D_OK);
        return surface;
    }

    // One drawn frame (no update, so the world stands still) over a work
    // texture filled with the marker; the texture's pixels after it.
    std::vector<std::uint32_t> RenderOverMarker()
    {
        IDirect3DDevice9* device = OXDX_GetDevice();
        IDirect3DSurface9* surface = WorkSurface();
        EXPECT_EQ(device->ColorFill(surface, nullptr, kMarker), D3D_OK);
        mApplication->RenderAll();
        const std::vector<std::uint32_t> pixels = lvtest::ReadSurface(surface);
        surface->Release();
        return pixels;
    }

    static std::size_t MarkerPixels(const std::vector<std::uint32_t>& pixels)
    {
        return static_cast<std::size_t>(
            std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p | 0xFF000000u) == kMarker; }));
    }

    std::unique_ptr<Orb::Application> mApplication;
};

TEST_F(ScreenCopyTest, TheScreenIsCopiedOnlyWhileAReaderMayDrawFromIt)
{
    // The play runs on: a reader may be spawned by the next update.
    const std::vector<std::uint32_t> running = RenderOverMarker();
    ASSERT_FALSE(running.empty());
    EXPECT_LT(MarkerPixels(running), running.size() / 2) << "no copy while the play runs";

    // The play stands and nothing reads the copy: none is made.
    DebugViewFlags |= DEBUGVIEW_FREEZE;
    const std::vector<std::uint32_t> standing = RenderOverMarker();
    EXPECT_EQ(MarkerPixels(standing), standing.size());

    // A screen-copy ring waiting to start: its first frame finds the screen.
    PrgRingParams ring{};
    ring.flags = PRGEFFECT_SCREEN_COPY;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.radius0 = ring.radius1 = 1.0f;
    ring.aspectX = 1.0f;
    ring.refraction = 1.05f;
    ring.delay = 5;
    ring.hold = -1;
    ring.layers = 1;
    ASSERT_NE(PrgEffect_Spawn1(&ring), nullptr);
    const std::vector<std::uint32_t> read = RenderOverMarker();
    EXPECT_EQ(read, running) << "the copy holds the same picture";

    // Blur off: never copied.
    PrgEffect_Initialize();
    DebugViewFlags = 0;
    GameConfig.flags |= CONFIG_FLAG_BLUR_OFF;
    const std::vector<std::uint32_t> blurOff = RenderOverMarker();
    GameConfig.flags &= ~CONFIG_FLAG_BLUR_OFF;
    EXPECT_EQ(MarkerPixels(blurOff), blurOff.size());
}

} // namespace
