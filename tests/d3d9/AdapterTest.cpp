// The adapter queries the engine's device set-up makes, device creation,
// and the viewport-limited clear shown by Present.
#include "DeviceFixture.h"

#include "port/dxerr.h"

namespace lvtest {
namespace {

using AdapterTest = DeviceTest;

TEST_F(AdapterTest, DesktopModeAndModeList)
{
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(mDirect3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    EXPECT_GT(desktop.Width, 0u);
    // The offscreen driver does not know its refresh rate.
    EXPECT_EQ(desktop.RefreshRate, 60u);

    // The count bounds the valid indices 0 to count - 1 for this one format, so the loop visits
    // every listed mode.
    const UINT count = mDirect3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    ASSERT_GE(count, 1u);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(mDirect3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_GT(mode.Width, 0u) << "placeholder modes without a size are not listed";
        EXPECT_NE(mode.RefreshRate, 0u);
    }
    // The index equal to the count is the first one out of range and must be refused, not clamped
    // to the last mode.
    D3DDISPLAYMODE beyond{};
    EXPECT_EQ(mDirect3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, count, &beyond), D3DERR_INVALIDCALL);
    // A format that is not offered reports zero modes, so a caller's enumeration loop simply does
    // not run.
    EXPECT_EQ(mDirect3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_R5G6B5), 0u);
}

TEST_F(AdapterTest, FormatDepthAndMultisampleChecks)
{
    struct Depth {
        D3DFORMAT format;
        bool usable;
    };
    // The engine's preference order; OpenGL has no 4-bit or float stencil.
    const Depth depths[] = {{D3DFMT_D24S8, true}, {D3DFMT_D24X4S4, false}, {D3DFMT_D24FS8, false},
                            {D3DFMT_D16, true},   {D3DFMT_D15S1, false},   {D3DFMT_D24X8, true}};
    // Both queries must give the same verdict for a format: usable as a depth surface, and usable
    // together with an X8R8G8B8 target. A format accepted by only one of them fails the test.
    for (const Depth& depth : depths) {
        const HRESULT format = mDirect3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                                            D3DRTYPE_SURFACE, depth.format);
        const HRESULT match =
            mDirect3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth.format);
        EXPECT_EQ(format == D3D_OK, depth.usable) << "depth format " << depth.format;
        EXPECT_EQ(match == D3D_OK, depth.usable) << "depth format " << depth.format;
    }
    EXPECT_EQ(mDirect3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                           D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8),
              D3D_OK);
    EXPECT_EQ(mDirect3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_EQ(mDirect3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8),
              D3DERR_NOTAVAILABLE)
        << "24-bit textures are not offered, so D3DX picks X8R8G8B8";
    // The last argument asks for windowed mode. The same question for the reference device is
    // refused, which agrees with the device creation test below.
    EXPECT_EQ(mDirect3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(mDirect3D->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
              D3DERR_NOTAVAILABLE);

    // Mesa's llvmpipe offers at most 4 samples: the engine's search from 8
    // down is refused at 8 to 5 and takes 4 with quality level 0.
    DWORD quality = 0;
    // No multisampling is the end of any downward search, so it has to be accepted.
    EXPECT_EQ(mDirect3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE,
                                                    &quality),
              D3D_OK);
    for (DWORD samples = 8; samples >= 5; --samples) {
        EXPECT_EQ(mDirect3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                        static_cast<D3DMULTISAMPLE_TYPE>(samples), &quality),
                  D3DERR_NOTAVAILABLE)
            << samples;
    }
    // Colour and depth surfaces used together need the same sample count, so four samples must be
    // offered for both formats.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_D24S8}) {
        // Cleared before each call, so that reading 1 afterwards proves the call wrote it. The
        // value is a number of levels: 1 means that level 0 is the only valid one.
        quality = 0;
        EXPECT_EQ(mDirect3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                                        &quality),
                  D3D_OK);
        EXPECT_EQ(quality, 1u);
    }
    // Three samples are refused though four are accepted: a count in between is not rounded up to
    // one that works.
    EXPECT_EQ(mDirect3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                    D3DMULTISAMPLE_3_SAMPLES, &quality),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mDirect3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                    D3DMULTISAMPLE_NONMASKABLE, &quality),
              D3DERR_NOTAVAILABLE);
}

TEST_F(AdapterTest, CapsAndIdentifierForTheSystemReport)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(mDirect3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The version macro puts the major number in bits 8 to 15 and the minor in bits 0 to 7, so 1.1
    // ends in 0x0101 and a plain comparison orders versions correctly.
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 1)) << "the engine chooses mixed vertex processing";
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
    EXPECT_EQ(mDirect3D->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(mDirect3D->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    // Ties the test to Mesa's software renderer; on another driver this expectation fails even if
    // the query works.
    EXPECT_NE(std::string(identifier.Description).find("llvmpipe"), std::string::npos) << identifier.Description;
    EXPECT_NE(identifier.DriverVersion.QuadPart, 0);
}

TEST_F(AdapterTest, ErrorNamesAndDescriptions)
{
    struct Case {
        HRESULT result;
        const char* name;
    };
    const Case cases[] = {{D3D_OK, "S_OK"},
                          {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
                          {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
                          {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
                          {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
                          {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
                          {E_OUTOFMEMORY, "E_OUTOFMEMORY"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(DXGetErrorStringA(c.result), c.name);
        EXPECT_STRNE(DXGetErrorDescriptionA(c.result), "n/a");
        // Checks the table itself: apart from D3D_OK, each code must have the failure bit set, as
        // callers testing with FAILED rely on it.
        EXPECT_TRUE(FAILED(c.result) || c.result == D3D_OK);
    }
    // A code outside the table still yields fixed strings, never null, so callers can print the
    // result directly.
    EXPECT_STREQ(DXGetErrorStringA(0x12345), "Unknown");
    EXPECT_STREQ(DXGetErrorDescriptionA(0x12345), "n/a");
}

TEST_F(AdapterTest, CreationRefusesWhatCannotBeMade)
{
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS parameters = Parameters();
    EXPECT_EQ(mDirect3D->CreateDevice(0, D3DDEVTYPE_REF, mWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                      &device),
              D3DERR_NOTAVAILABLE)
        << "the engine's fallback to the reference device fails as without the SDK";
    // A refused creation leaves the output pointer null, so the caller has nothing to release.
    EXPECT_EQ(device, nullptr);
    // Parameters are rebuilt before each case, so a refusal comes from the one change made here
    // and not from values left by the previous call.
    parameters = Parameters(D3DMULTISAMPLE_8_SAMPLES);
    EXPECT_EQ(mDirect3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0, &parameters, &device), D3DERR_INVALIDCALL);
    parameters = Parameters(D3DMULTISAMPLE_4_SAMPLES);
    // A multisampled back buffer cannot be locked, so four samples, accepted by the query above,
    // are refused once this flag is added.
    parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    EXPECT_EQ(mDirect3D->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, 0, &parameters, &device), D3DERR_INVALIDCALL);
    parameters = Parameters();
    // With the focus window null as well, the device has no window to present to.
    parameters.hDeviceWindow = nullptr;
    EXPECT_EQ(mDirect3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), D3DERR_INVALIDCALL);

    // A windowed back buffer of size 0 takes the window's client size.
    parameters = Parameters();
    parameters.BackBufferWidth = 0;
    parameters.BackBufferHeight = 0;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_TRUE(CreateDevice(parameters));
    EXPECT_EQ(mCreatedWith.BackBufferWidth, kWidth) << "the chosen values are given back";
    EXPECT_EQ(mCreatedWith.BackBufferFormat, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* backBuffer = nullptr;
    // GetBackBuffer adds a reference, which the Release at the end gives back. The surface
    // description confirms that the buffer really has the size and format reported in the
    // parameters.
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, kWidth);
    EXPECT_EQ(desc.Height, kHeight);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    backBuffer->Release();
}

TEST_F(AdapterTest, ClearStaysInTheViewportAndPresentKeepsTheBackBuffer)
{
    ASSERT_TRUE(CreateDevice(Parameters()));
    ASSERT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);
    // The viewport still covers the whole target here, so this lays down the background colour
    // that later shows which pixels the limited clears left alone.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    // Starts at (8, 4) and is 16 by 12, so it covers x 8 to 23 and y 4 to 15.
    const D3DVIEWPORT9 viewport{8, 4, 16, 12, 0.0f, 1.0f};
    ASSERT_EQ(mDevice->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), D3D_OK);
    // A rectangle reaching past the viewport is cut at its edge.
    const D3DRECT rect{20, 10, 60, 40};
    // The rectangle gives edges, not a size: x 20 to 59 and y 10 to 39. Cut to the viewport, only
    // x 20 to 23 and y 10 to 15 turn green.
    ASSERT_EQ(mDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // A second BeginScene is refused without ending the open scene, so the EndScene below still
    // succeeds.
    EXPECT_EQ(mDevice->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL) << "inside a scene";
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // Read after Present, as the screenshot is taken.
    const std::vector<Pixel> pixels = Read();
    // The samples sit in pairs on either side of each edge, so a clear that is off by one pixel
    // fails: x 7 and 8 at the viewport's left, (19, 9) and (20, 10) at the rectangle's corner,
    // then (23, 15) against (24, 15) and (23, 16) at the far corner.
    EXPECT_EQ(At(pixels, 0, 0), 0xFF102030u);
    EXPECT_EQ(At(pixels, 7, 4), 0xFF102030u);
    EXPECT_EQ(At(pixels, 8, 4), 0xFFFF8000u);
    EXPECT_EQ(At(pixels, 19, 9), 0xFFFF8000u);
    EXPECT_EQ(At(pixels, 20, 10), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 23, 15), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 24, 15), 0xFF102030u);
    EXPECT_EQ(At(pixels, 23, 16), 0xFF102030u);
    EXPECT_EQ(At(pixels, kWidth - 1, kHeight - 1), 0xFF102030u);

    // Setting a render target resets the viewport to all of it.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);
    // Even setting the target that is already bound counts. The viewport had X 8 and width 16
    // until now, so reading 0 and the full width shows the reset.
    ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
    backBuffer->Release();
    D3DVIEWPORT9 reset{};
    ASSERT_EQ(mDevice->GetViewport(&reset), D3D_OK);
    EXPECT_EQ(reset.Width, kWidth);
    EXPECT_EQ(reset.X, 0u);
    // Would span x 60 to 75, past the target's right edge. A viewport is refused outright, where a
    // clear rectangle is cut to fit.
    const D3DVIEWPORT9 outside{60, 0, 16, 16, 0.0f, 1.0f};
    EXPECT_EQ(mDevice->SetViewport(&outside), D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, DeviceOutlivesItsWindow)
{
    // The game closes its window (WM_CLOSE) before it releases the device.
    ASSERT_TRUE(CreateDevice(Parameters()));
    ASSERT_TRUE(DestroyWindow(mWindow));
    // The handle is dead from here on, so it is cleared to keep later code from using it.
    mWindow = nullptr;
    EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Reading the colour back shows that the clear took effect, not merely that the calls returned
    // success without a window.
    EXPECT_EQ(At(Read(), 1, 1), 0xFF00FF00u);
}

} // namespace
} // namespace lvtest
