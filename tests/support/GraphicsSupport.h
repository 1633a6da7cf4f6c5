// The engine's graphics module on a game-like window, for tests of the
// device functions and of everything that draws with them.
#pragma once

#include "TestSupport.h"
#include "port/d3d9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orb {
class System;
}

namespace lvtest {

// 0xAARRGGBB, as the read-back's bytes B, G, R, A give it.
using Pixel = std::uint32_t;

// Render target 0 of the open device as it is now, rows from the top.
std::vector<Pixel> ReadRenderTarget(UINT* width = nullptr, UINT* height = nullptr);
// A render-target surface of the game's device as it is now, rows from the top.
std::vector<Pixel> ReadSurface(IDirect3DSurface9* target, UINT* width = nullptr, UINT* height = nullptr);

// A private user folder with the log started, the engine settings (display
// mode 0, 320 x 240, windowed) and a window; OpenDevice runs OXDX_Init on it.
// TearDown releases the device, the settings and the window.
class GraphicsTest : public UserFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    Orb::System& Settings();
    // OXDX_Init on the window; false (with a test failure) when it fails.
    bool OpenDevice();
    // Render target 0 as it is now, rows from the top.
    std::vector<Pixel> ReadBackBuffer(UINT* width = nullptr, UINT* height = nullptr)
    {
        return ReadRenderTarget(width, height);
    }

    HWND mWindow = nullptr;
};

// The engine's share of the game shell's device reset, in its order: `lost`
// (the owners' lost-device notices), the composition switch, vertical sync,
// resolution and anti-aliasing searches, IDirect3DDevice9::Reset, the
// full-screen flag, `restored` (the owners' reset notices), then the default
// render state. The Reset result.
HRESULT ResetDevice(const std::function<void()>& lost = {}, const std::function<void()>& restored = {});

// Red, green and blue each within tolerance of the expected colour.
::testing::AssertionResult ColourNear(Pixel actual, Pixel expected, int tolerance = 2);
// The same, alpha included.
::testing::AssertionResult ArgbNear(Pixel actual, Pixel expected, int tolerance);

} // namespace lvtest
