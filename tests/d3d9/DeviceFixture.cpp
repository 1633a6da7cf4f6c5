/*
 * Gives a device test its window, its Direct3D object and, on request, a device, and turns what
 * was drawn into plain pixel arrays. SetUp stops short of the device so that a test can choose its
 * own present parameters, so CreateDevice has to succeed before any helper that draws, makes
 * textures or reads. Read copies a render target into system memory, because the back buffer
 * itself is not created lockable. EndAndRead closes the scene and presents before it reads.
 * TearDown works backwards through what was created and uses the device's last reference count to
 * find resources a test kept.
 */
#include "DeviceFixture.h"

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

void DeviceTest::SetUp()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DeviceTest";
    // The class stays registered after TearDown, so a later test in the same process registers the
    // same name again. The result is not checked here; the window handle below decides whether the
    // set-up worked.
    RegisterClassExA(&windowClass);
    mWindow = CreateWindowExA(0, "DeviceTest", "device test", WS_CAPTION | WS_VISIBLE, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(mWindow, nullptr);
    mDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(mDirect3D, nullptr) << "SDL's offscreen driver must give an OpenGL context";
}

void DeviceTest::TearDown()
{
    // The null checks cover a SetUp that stopped half way, since TearDown runs then too. The
    // device goes first because it was built on the other two.
    if (mDevice) {
        EXPECT_EQ(mDevice->Release(), 0u) << "every resource of the test was released";
    }
    if (mDirect3D) {
        mDirect3D->Release();
    }
    if (mWindow) {
        DestroyWindow(mWindow);
    }
}

D3DPRESENT_PARAMETERS DeviceTest::Parameters(D3DMULTISAMPLE_TYPE samples) const
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = kWidth;
    parameters.BackBufferHeight = kHeight;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.MultiSampleType = samples;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = mWindow;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

bool DeviceTest::CreateDevice(const D3DPRESENT_PARAMETERS& parameters)
{
    // Direct3D takes the parameters through a non-const pointer and may fill in values, so it gets
    // a copy. The copy is kept in mCreatedWith even when creation fails.
    D3DPRESENT_PARAMETERS copy = parameters;
    const HRESULT result = mDirect3D->CreateDevice(
        0, D3DDEVTYPE_HAL, mWindow, D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &copy, &mDevice);
    EXPECT_EQ(result, D3D_OK);
    mCreatedWith = copy;
    return result == D3D_OK && mDevice;
}

std::vector<Pixel> DeviceTest::Read(IDirect3DSurface9* surface)
{
    // A surface passed in stays the caller's; one fetched with GetBackBuffer carries a new
    // reference, which is dropped at the end.
    IDirect3DSurface9* source = surface;
    if (!source) {
        EXPECT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &source), D3D_OK);
    }
    D3DSURFACE_DESC desc{};
    source->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &copy, nullptr),
              D3D_OK);
    EXPECT_EQ(mDevice->GetRenderTargetData(source, copy), D3D_OK);
    std::vector<Pixel> pixels(static_cast<size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Rows are copied one by one because Pitch can be larger than the row's width in bytes,
        // while the vector is packed: row y starts at y * desc.Width.
        std::memcpy(&pixels[y * desc.Width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    }
    copy->UnlockRect();
    copy->Release();
    if (!surface) {
        source->Release();
    }
    return pixels;
}

IDirect3DTexture9* DeviceTest::MakeTexture(UINT width, UINT height, const std::vector<Pixel>& pixels,
                                           D3DFORMAT format)
{
    // The caller owns the returned texture. Rows are copied at 4 bytes a pixel, so the format must
    // be a 32-bit one and the vector must hold at least width * height pixels.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(mDevice->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &pixels[y * width], width * 4);
    }
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

std::vector<Pixel> DeviceTest::EndAndRead(IDirect3DSurface9* surface)
{
    EXPECT_EQ(mDevice->EndScene(), D3D_OK);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    return Read(surface);
}

IDirect3DSurface9* DeviceTest::MakeTargetSurface(UINT width, UINT height, D3DFORMAT format,
                                                 IDirect3DTexture9** texture)
{
    *texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(mDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, texture,
                                     nullptr),
              D3D_OK);
    // The surface and the texture each carry a reference of their own, and the caller releases
    // both.
    if (*texture) {
        EXPECT_EQ((*texture)->GetSurfaceLevel(0, &surface), D3D_OK);
    }
    return surface;
}

void DeviceTest::DrawQuad(float x, float y, float width, float height, D3DCOLOR colour, float u0, float v0, float u1,
                          float v1)
{
    // The strip order gives triangles that are clockwise on the screen, so default culling keeps
    // them for positive sizes. Depth is 0, the nearest value. The vertex format stays set
    // afterwards, so a test that goes on with other vertices sets its own again.
    const TLVertex quad[4] = {
        {x, y, 0.0f, 1.0f, colour, u0, v0},
        {x + width, y, 0.0f, 1.0f, colour, u1, v0},
        {x, y + height, 0.0f, 1.0f, colour, u0, v1},
        {x + width, y + height, 0.0f, 1.0f, colour, u1, v1},
    };
    EXPECT_EQ(mDevice->SetFVF(kTLVertexFvf), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLVertex)), D3D_OK);
}

} // namespace lvtest
