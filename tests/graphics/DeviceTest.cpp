// OXDX_Init on the real device: the searched present parameters, a cleared
// frame shown with the engine's present call, full screen, and release.
#include "GraphicsSupport.h"

#include "Debug/OrbLogger.h"

#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "port/window.h"

namespace lvtest {
namespace {

using DeviceTest = GraphicsTest;

TEST_F(DeviceTest, OpensTheWindowedDeviceTheSettingsAskForAndPresentsAClearedFrame)
{
    // The settings are changed before OpenDevice, since the search for present parameters starts
    // from them.
    Settings().mFlags |= Orb::SYSTEM_FLAG_VSYNC;
    Settings().mAntialiasType = 2; // 4 samples
    ASSERT_TRUE(OpenDevice());

    const D3DPRESENT_PARAMETERS& pp = *OXDX_GetPresentParameters();
    EXPECT_EQ(pp.BackBufferWidth, 320u);
    EXPECT_EQ(pp.BackBufferHeight, 240u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.Windowed, TRUE);
    EXPECT_EQ(pp.hDeviceWindow, mWindow);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES) << "llvmpipe offers 4 samples";
    EXPECT_EQ(pp.MultiSampleQuality, 0u);
    // Direct3D 9 doesn't allow a lockable back buffer together with multisampling, so the flag has
    // to be absent here.
    EXPECT_EQ(pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, 0u);
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT) << "the offscreen desktop runs at 60 Hz";
    const std::string log = Log();
    EXPECT_NE(log.find(" □ Depth Format [D3DFMT_D24S8]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("VSYNC有効"), std::string::npos);
    // The number after Present is the raw interval value, and D3DPRESENT_INTERVAL_DEFAULT is 0.
    EXPECT_NE(log.find("□ 設定解像度: [320x240] : Present[0]"), std::string::npos);
    EXPECT_NE(log.find("□ MSAA USABLE [Type:D3DMULTISAMPLE_4_SAMPLES Quality:0]\n"), std::string::npos);

    IDirect3DDevice9* device = OXDX_GetDevice();
    // The matrix starts zeroed, so the ones on its diagonal can only have come from the device.
    // The three elements sampled fit an identity world transform: scale in _11, translation in _41
    // and the corner in _44.
    D3DMATRIX world{};
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &world), D3D_OK);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._44, 1.0f);
    EXPECT_EQ(world._41, 0.0f);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Orb::Renderer::present(), D3D_OK);
    UINT width = 0;
    UINT height = 0;
    // The frame is read back after the present call. Its first and last pixels are opposite
    // corners, so a clear limited to part of the buffer would fail one of the two checks.
    const std::vector<Pixel> pixels = ReadBackBuffer(&width, &height);
    ASSERT_EQ(width, 320u);
    ASSERT_EQ(height, 240u);
    EXPECT_EQ(pixels[0], 0xFF336699u);
    EXPECT_EQ(pixels[pixels.size() - 1], 0xFF336699u);

    // Releasing gives up the device and the Direct3D object together, and both getters answer null
    // from then on.
    OXDX_Release();
    EXPECT_EQ(OXDX_GetDevice(), nullptr);
    EXPECT_EQ(OXDX_GetDirect3D(), nullptr);
}

TEST_F(DeviceTest, FullScreenTakesADesktopModeAndCoversTheDesktop)
{
    // Only the full screen flag is added, so the interval expected below is the one without
    // vertical sync.
    Settings().mFlags |= Orb::SYSTEM_FLAG_FULLSCREEN;
    ASSERT_TRUE(OpenDevice());
    const D3DPRESENT_PARAMETERS& pp = *OXDX_GetPresentParameters();
    EXPECT_EQ(pp.Windowed, FALSE);
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE) << "vertical sync was not asked for";

    // The narrowest 59/60 Hz mode at least 320 x 240 wide and high.
    IDirect3D9* direct3D = OXDX_GetDirect3D();
    // Zero stands for no mode found yet, which lets the first suitable mode in whatever its width.
    UINT expectedWidth = 0;
    UINT expectedHeight = 0;
    const UINT count = direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode);
        // The test repeats the engine's choice independently. With 1920 x 1080 and 1280 x 720 both
        // at 60 Hz the second wins, while 1280 x 720 at 75 Hz is passed over. The strict
        // comparison keeps the first listed of equally wide modes, so the height depends on the
        // order of the list.
        if ((mode.RefreshRate == 59 || mode.RefreshRate == 60) && mode.Width >= 320 && mode.Height >= 240 &&
            (expectedWidth == 0 || mode.Width < expectedWidth)) {
            expectedWidth = mode.Width;
            expectedHeight = mode.Height;
        }
    }
    ASSERT_NE(expectedWidth, 0u) << "the offscreen desktop mode qualifies";
    EXPECT_EQ(pp.BackBufferWidth, expectedWidth);
    EXPECT_EQ(pp.BackBufferHeight, expectedHeight);
    // The interval is printed as a signed number: D3DPRESENT_INTERVAL_IMMEDIATE is 0x80000000,
    // which appears as -2147483648.
    EXPECT_NE(Log().find(FormatString("使用可能な解像度設定 [320x240] → [%ux%u] : Present[%d]", expectedWidth,
                                      expectedHeight, static_cast<int>(D3DPRESENT_INTERVAL_IMMEDIATE))),
              std::string::npos)
        << Log();
    EXPECT_EQ(Settings().mDisplayMode, 0u) << "the display mode keeps its value";

    // A client rectangle starts at 0, so its right edge is its width. The window is compared with
    // the desktop and the back buffer with the chosen mode, since the two sizes are checked
    // separately.
    RECT client{};
    GetClientRect(mWindow, &client);
    EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
    UINT width = 0;
    ReadBackBuffer(&width);
    EXPECT_EQ(width, expectedWidth);
}

} // namespace
} // namespace lvtest
