// The KIV layer on the offscreen device: a game-like window, the engine
// settings at a chosen display mode and the device opened on it.
#pragma once

#include "Core/OrbTypes.h"
#include "GraphicsSupport.h"
#include "port/d3dxmath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lvtest {

class KivTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the device at that display mode (0: 320 x 240, 1: 640 x 480).
    bool OpenAt(u32 displayMode);

    DWORD RenderState(D3DRENDERSTATETYPE state) const;
    D3DXMATRIX Transform(D3DTRANSFORMSTATETYPE state) const;
    // Clears the back buffer and begins a scene.
    void Begin(D3DCOLOR clear = 0xFF000000);
    // Ends the scene and reads the back buffer back.
    std::vector<Pixel> End();
    Pixel At(const std::vector<Pixel>& pixels, UINT x, UINT y) const { return pixels[y * mWidth + x]; }

    IDirect3DDevice9* mDevice = nullptr;
    UINT mWidth = 0;
    UINT mHeight = 0;
};

// The layer started on a device of the display mode DisplayMode() gives,
// with the file manager running; images are registered as in-memory files.
class KivLayerTest : public KivTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual u32 DisplayMode() const { return 1; }
    // Registers the bytes under that path, as a pack member would be.
    static void AddFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    bool mStarted = false;
};

// Bits of a float as the device takes float states.
DWORD FloatBits(float value);
// Matrices equal within a small tolerance per element.
::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = 1e-5f);

} // namespace lvtest
