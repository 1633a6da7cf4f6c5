// A lost device taken through the engine's share of the reset road: lost,
// not yet resettable, reset into full screen with multisampling and back,
// with the engine's state restored each time.
#include "GraphicsSupport.h"

#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "port/window.h"

#include <cstdlib>

namespace lvtest {
namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

class ResetTest : public GraphicsTest {
protected:
    void TearDown() override
    {
        D3D9_TestClearHooks();
        GraphicsTest::TearDown();
    }

    // Clears to white, draws a half-transparent black quad at (8, 8) with
    // blending switched on through the cache, shows the frame and gives the
    // pixel in the quad.
    Pixel BlendedFrame()
    {
        IDirect3DDevice9* device = OXDX_GetDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        OXDX_SetBlendMode(OXDX_BLEND_HALF);
        OXDX_SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        const ScreenVertex quad[4] = {{8.0f, 8.0f, 0.0f, 1.0f, 0x80000000},
                                      {24.0f, 8.0f, 0.0f, 1.0f, 0x80000000},
                                      {8.0f, 24.0f, 0.0f, 1.0f, 0x80000000},
                                      {24.0f, 24.0f, 0.0f, 1.0f, 0x80000000}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
        device->EndScene();
        EXPECT_EQ(Orb::Renderer::present(), D3D_OK);
        UINT width = 0;
        const std::vector<Pixel> pixels = ReadBackBuffer(&width);
        return pixels[16 * width + 16];
    }

    static bool IsHalfGrey(Pixel pixel)
    {
        const int red = static_cast<int>((pixel >> 16) & 0xFF);
        return std::abs(red - 127) <= 2;
    }
};

TEST_F(ResetTest, LostNotResetThenResetIntoFullScreenWithMultisamplingAndBack)
{
    ASSERT_TRUE(OpenDevice());
    IDirect3DDevice9* device = OXDX_GetDevice();
    EXPECT_TRUE(IsHalfGrey(BlendedFrame()));
    // State the reset must put back.
    OXDX_SetBlendMode(OXDX_BLEND_MUL);
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXFOG_Set(1.0f, 2.0f, 0xFF000000, -1);

    D3D9_TestLoseDevice(1);
    EXPECT_EQ(Orb::Renderer::present(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // The window-mode switch and a new anti-aliasing setting, as the game's
    // settings screen makes them.
    D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    pp->Windowed = FALSE;
    Settings().mAntialiasType = 2; // 4 samples
    int lost = 0;
    int restored = 0;
    ASSERT_EQ(ResetDevice([&] { ++lost; }, [&] { ++restored; }), D3D_OK) << Log();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(Settings().mFlags & Orb::SYSTEM_FLAG_FULLSCREEN, 0u);
    EXPECT_EQ(pp->MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(Settings().mAntialiasType, 2u);
    RECT client{};
    GetClientRect(mWindow, &client);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));

    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    device->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_FLOAT_EQ(OXFOG_Get()->near.getCurrent(), 10.0f);
    EXPECT_NE(OXLIGHT_Get(0), nullptr);
    UINT width = 0;
    UINT height = 0;
    ReadBackBuffer(&width, &height);
    EXPECT_EQ(width, pp->BackBufferWidth);
    EXPECT_EQ(height, pp->BackBufferHeight);
    // Drawing goes on: the cache knows blending is off again, and HALF is set.
    EXPECT_TRUE(IsHalfGrey(BlendedFrame()));

    // Back to a window without multisampling.
    pp->Windowed = TRUE;
    Settings().mAntialiasType = 0;
    ASSERT_EQ(ResetDevice(), D3D_OK);
    EXPECT_EQ(Settings().mFlags & Orb::SYSTEM_FLAG_FULLSCREEN, 0u);
    EXPECT_EQ(pp->MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(pp->BackBufferWidth, 320u);
    GetClientRect(mWindow, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_TRUE(IsHalfGrey(BlendedFrame()));
}

} // namespace
} // namespace lvtest
