/*
 * Sets up and tears down the engine's settings, window and Direct3D device around a test, reads
 * surfaces back to memory and compares pixels. SetUp makes what the device needs but not the
 * device itself, so a test calls OpenDevice before it reads pixels or resets. The read-back and
 * reset functions are free functions that find the device and settings through the engine's
 * globals, not through the fixture.
 */
#include "GraphicsSupport.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"
#include "port/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lvtest {

namespace {

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

void GraphicsTest::SetUp()
{
    UserFolderTest::SetUp();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    new Orb::System();
    // Settings() dereferences mpInstance, so the System has to exist by now.
    Settings().setResolution(0);

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumiVexGraphicsTest";
    RegisterClassExA(&windowClass);
    const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(0);
    mWindow = CreateWindowExA(0, "LumiVexGraphicsTest", "graphics test", WS_CAPTION | WS_VISIBLE, 0, 0,
                              static_cast<int>(size.width), static_cast<int>(size.height), nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which is why
    // that checks mWindow.
    ASSERT_NE(mWindow, nullptr);
}

void GraphicsTest::TearDown()
{
    D3D9_TestClearHooks();
    // The device goes before the settings and the window it was opened on.
    OXDX_Release();
    delete Orb::System::mpInstance;
    if (mWindow) {
        DestroyWindow(mWindow);
    }
    UserFolderTest::TearDown();
}

Orb::System& GraphicsTest::Settings()
{
    return *Orb::System::mpInstance;
}

bool GraphicsTest::OpenDevice()
{
    const bool opened = OXDX_Init(mWindow);
    EXPECT_TRUE(opened) << Log();
    // The device pointer is tested as well, so true means that there is a device to use.
    return opened && OXDX_GetDevice();
}

std::vector<Pixel> ReadRenderTarget(UINT* width, UINT* height)
{
    IDirect3DSurface9* target = nullptr;
    if (FAILED(OXDX_GetDevice()->GetRenderTarget(0, &target))) {
        ADD_FAILURE() << "no render target";
        return {};
    }
    std::vector<Pixel> pixels = ReadSurface(target, width, height);
    // GetRenderTarget added a reference; one kept here would make a later Reset of the device
    // fail.
    target->Release();
    return pixels;
}

std::vector<Pixel> ReadSurface(IDirect3DSurface9* target, UINT* width, UINT* height)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    std::vector<Pixel> pixels;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // A render target's pixels are fetched through a system-memory surface, and
    // GetRenderTargetData wants that to have the same size and format as the source.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Copied row by row because Pitch may be larger than the row's own bytes. Four bytes a
        // pixel are assumed, so the target must have a 32-bit format: a 320 wide row is 1280
        // bytes.
        std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                    static_cast<const std::uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    static_cast<size_t>(desc.Width) * 4);
    }
    copy->UnlockRect();
    copy->Release();
    if (width) {
        *width = desc.Width;
    }
    if (height) {
        *height = desc.Height;
    }
    return pixels;
}

HRESULT ResetDevice(const std::function<void()>& lost, const std::function<void()>& restored)
{
    Orb::System& settings = *Orb::System::mpInstance;
    D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    if (lost) {
        // Direct3D 9 refuses a Reset while default-pool resources are alive, so `lost` has to
        // release them first.
        lost();
    }
    if (!pp->Windowed || settings.checkFlag(Orb::SYSTEM_FLAG_NO_COMPOSITION)) {
        OXDX_DisableAero();
    }
    OXDX_SetupVSync();
    OXDX_SearchResolution();
    OXDX_CheckAntialias(static_cast<int>(Orb::System::getMultiSample(settings.mAntialiasType)));
    // The settings take over the type that stands in the present parameters after the check, so
    // both agree before the Reset.
    settings.setAntialiasType(pp->MultiSampleType);
    const HRESULT result = OXDX_GetDevice()->Reset(pp);
    if (FAILED(result)) {
        // On failure `restored` is not called and the full-screen flag stays as it was, although
        // `lost` has already run.
        return result;
    }
    if (pp->Windowed) {
        settings.mFlags &= ~Orb::SYSTEM_FLAG_FULLSCREEN;
    } else {
        settings.mFlags |= Orb::SYSTEM_FLAG_FULLSCREEN;
    }
    if (restored) {
        restored();
    }
    // Reset puts the device's states back to Direct3D's own defaults, so the engine's are set
    // again.
    OXDX_SetDefaultRenderState();
    return result;
}

namespace {

::testing::AssertionResult ChannelsNear(Pixel actual, Pixel expected, int tolerance, int channels)
{
    // Shifts 0, 8 and 16 are blue, green and red; a fourth channel adds alpha at 24. With
    // tolerance 2, 0xFF102030 against 0xFF102033 fails at once on blue, 0x30 being 3 away from
    // 0x33.
    for (int shift = 0; shift < channels * 8; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "0x%08X is not within %d of 0x%08X", actual, tolerance, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult ColourNear(Pixel actual, Pixel expected, int tolerance)
{
    return ChannelsNear(actual, expected, tolerance, 3);
}

::testing::AssertionResult ArgbNear(Pixel actual, Pixel expected, int tolerance)
{
    return ChannelsNear(actual, expected, tolerance, 4);
}

} // namespace lvtest
