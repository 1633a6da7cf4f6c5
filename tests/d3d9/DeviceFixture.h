// A game-like window with a device on it, and pixel read-back of the back
// buffer, for the device tests.
#pragma once

#include "GraphicsSupport.h"
#include "port/d3d9.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lvtest {

// Screen-space vertex of the engine's 2D drawing (FVF 0x144).
struct TLVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kTLVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// An unlit vertex with a colour.
struct LVertex {
    float x, y, z;
    D3DCOLOR colour;
};
constexpr DWORD kLVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64;
    static constexpr UINT kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    // Present parameters of a windowed kWidth x kHeight device with depth.
    D3DPRESENT_PARAMETERS Parameters(D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE) const;
    // Creates mDevice; false (with a test failure) when it cannot.
    bool CreateDevice(const D3DPRESENT_PARAMETERS& parameters);
    // The whole of a render target surface (the back buffer when null).
    std::vector<Pixel> Read(IDirect3DSurface9* surface = nullptr);
    // Ends the scene, presents it and reads the surface back.
    std::vector<Pixel> EndAndRead(IDirect3DSurface9* surface = nullptr);
    Pixel At(const std::vector<Pixel>& pixels, UINT x, UINT y, UINT width = kWidth) const
    {
        return pixels[y * width + x];
    }
    // A texture filled from 0xAARRGGBB pixels, rows from the top.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<Pixel>& pixels,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8);
    // A one-level render-target texture (in `texture`) and its surface;
    // null (with a test failure) when either cannot be had.
    IDirect3DSurface9* MakeTargetSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DTexture9** texture);
    // A pre-transformed quad with its top-left at (x, y), drawn as a strip.
    void DrawQuad(float x, float y, float width, float height, D3DCOLOR colour, float u0 = 0.0f, float v0 = 0.0f,
                  float u1 = 1.0f, float v1 = 1.0f);

    HWND mWindow = nullptr;
    // The present parameters as CreateDevice returned them.
    D3DPRESENT_PARAMETERS mCreatedWith{};
    IDirect3D9* mDirect3D = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
};

} // namespace lvtest
