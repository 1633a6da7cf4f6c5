// Render targets, copies between surfaces and multisampling, read back.
#include "DeviceFixture.h"

#include <string>

namespace lvtest {
namespace {

using RenderTargetTest = DeviceTest;

// Renders into texture surfaces and a multisampled back buffer, copies and fills rectangles
// between them, and checks the results pixel by pixel. Both tests follow the same path: create a
// device, draw or copy, fetch a surface's pixels with Read, then index them with At, whose last
// argument is the row width when the surface is not back-buffer sized. The back buffer surface is
// held throughout, so that it can be made the render target again after drawing into a texture.
// Surface and texture from MakeTargetSurface are two references and are released separately.
TEST_F(RenderTargetTest, RenderToTextureAndCopiesKeepTheImageUpright)
{
    ASSERT_TRUE(CreateDevice(Parameters()));
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = MakeTargetSurface(16, 16, D3DFMT_X8R8G8B8, &target);
    ASSERT_NE(targetSurface, nullptr);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "render targets are read back";
    // Blue everywhere first, so a pixel that the red band misses has a known value.
    ASSERT_EQ(mDevice->ColorFill(targetSurface, nullptr, 0xFF0000FF), D3D_OK);

    // Draw a red band into the top of the texture.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, targetSurface), D3D_OK);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // Pixel centres lie on whole coordinates here, so 0..8 by 0..4 covers columns 0 to 7 and rows
    // 0 to 3: (7, 3) is the last red pixel, while (8, 0) and (0, 4) stay blue.
    DrawQuad(0.0f, 0.0f, 8.0f, 4.0f, 0xFFFF0000);
    const std::vector<Pixel> inTexture = Read(targetSurface);
    EXPECT_EQ(At(inTexture, 0, 0, 16), 0xFFFF0000u);
    EXPECT_EQ(At(inTexture, 7, 3, 16), 0xFFFF0000u);
    EXPECT_EQ(At(inTexture, 8, 0, 16), 0xFF0000FFu);
    EXPECT_EQ(At(inTexture, 0, 4, 16), 0xFF0000FFu);

    // Drawn 1:1 onto the back buffer the band is still on top.
    ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(mDevice->SetTexture(0, target), D3D_OK);
    // Starting half a pixel early puts pixel centres on texel centres: pixel 20 samples at (20 -
    // 19.5) / 16, the middle of the first texel. The image lands on columns 20 to 35 and rows 10
    // to 25, so row 13 is the band's last and row 14 is blue.
    DrawQuad(19.5f, 9.5f, 16.0f, 16.0f, 0xFFFFFFFF);
    mDevice->SetTexture(0, nullptr);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    std::vector<Pixel> pixels = Read();
    EXPECT_EQ(At(pixels, 20, 10), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 27, 13), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 20, 14), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 35, 25), 0xFF0000FFu);

    // A copy of part of the screen, halved, and a fill of a rectangle.
    IDirect3DTexture9* copy = nullptr;
    IDirect3DSurface9* copySurface = MakeTargetSurface(8, 8, D3DFMT_A8R8G8B8, &copy);
    ASSERT_NE(copySurface, nullptr);
    // Right and bottom are exclusive, so this is exactly the 16x16 image drawn above. Halved into
    // 8x8, the 8x4 band becomes 4x2: (3, 1) is red, (4, 0) and (0, 2) are blue.
    const RECT from{20, 10, 36, 26};
    ASSERT_EQ(mDevice->StretchRect(backBuffer, &from, copySurface, nullptr, D3DTEXF_NONE), D3D_OK);
    const RECT corner{6, 6, 8, 8};
    ASSERT_EQ(mDevice->ColorFill(copySurface, &corner, 0xFF00FF00), D3D_OK);
    // One column too wide for the 8x8 copy. It does fit the back buffer, so the StretchRect below
    // differs in another way: it names one surface as both source and destination.
    const RECT outside{6, 6, 9, 8};
    EXPECT_EQ(mDevice->ColorFill(copySurface, &outside, 0xFF00FF00), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->StretchRect(backBuffer, &outside, backBuffer, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    pixels = Read(copySurface);
    EXPECT_EQ(At(pixels, 0, 0, 8), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 3, 1, 8), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 0, 2, 8), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 4, 0, 8), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 7, 7, 8), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 5, 5, 8), 0xFF0000FFu);

    copySurface->Release();
    copy->Release();
    targetSurface->Release();
    target->Release();
    backBuffer->Release();
}

// At namespace scope because the callback is a plain function pointer, and a lambda that captures
// cannot be converted to one.
std::vector<std::string> s_messages;

TEST_F(RenderTargetTest, MultisampledBackBufferIsResolvedForPresentAndReads)
{
    // OpenGL's own diagnostics reach the layer's message callback.
    D3D9_SetMessageCallback([](const char* text) { s_messages.push_back(text); });
    // The switch has to be on before the device is created. It goes off straight afterwards, while
    // the callback stays in place to collect messages during the drawing.
    D3D9_SetDebugOutput(TRUE);
    ASSERT_TRUE(CreateDevice(Parameters(D3DMULTISAMPLE_4_SAMPLES)));
    D3D9_SetDebugOutput(FALSE);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    mDevice->SetFVF(kTLVertexFvf);
    // A slanted edge through the left half, smoothed; the same edge in the
    // right half with multisampling switched off stays hard.
    const TLVertex smooth[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {31, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                {0, 40, 0, 1, 0xFFFFFFFF, 0, 0}};
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, smooth, sizeof(TLVertex));
    mDevice->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    const TLVertex hard[3] = {{32, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {63, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                              {32, 40, 0, 1, 0xFFFFFFFF, 0, 0}};
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, hard, sizeof(TLVertex));

    // Drawing into a plain texture while the automatic depth surface is
    // multisampled (the game's red/cyan eye targets do this).
    IDirect3DTexture9* eye = nullptr;
    IDirect3DSurface9* eyeSurface = MakeTargetSurface(16, 16, D3DFMT_X8R8G8B8, &eye);
    ASSERT_NE(eyeSurface, nullptr);
    ASSERT_EQ(mDevice->SetRenderTarget(0, eyeSurface), D3D_OK);
    EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    // Depth testing is on for this draw, so the quad must come through although target and depth
    // surface differ in sample count.
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    DrawQuad(0.0f, 0.0f, 16.0f, 16.0f, 0xFF00FF00);
    const std::vector<Pixel> eyePixels = Read(eyeSurface);
    EXPECT_EQ(At(eyePixels, 8, 8, 16), 0xFF00FF00u);
    ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
    // OpenGL cannot scale into a multisampled surface.
    const RECT small{0, 0, 8, 8};
    EXPECT_EQ(mDevice->StretchRect(eyeSurface, nullptr, backBuffer, &small, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    // Unhooked before the loop, since a message arriving meanwhile would grow the vector being
    // walked.
    D3D9_SetMessageCallback(nullptr);
    bool fromOpenGl = false;
    for (const std::string& message : s_messages) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        fromOpenGl |= message.rfind("OpenGL: ", 0) == 0;
    }
    EXPECT_TRUE(fromOpenGl);
    eyeSurface->Release();
    eye->Release();

    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const std::vector<Pixel> pixels = Read();
    EXPECT_EQ(At(pixels, 2, 2), 0xFFFFFFFFu);
    // Beyond the slanted edge: 30/31 + 38/40 is more than 1, so the pixel keeps the clear colour.
    EXPECT_EQ(At(pixels, 30, 38), 0xFF000000u);
    int smoothEdge = 0;
    int hardEdge = 0;
    for (UINT y = 0; y < 40; ++y) {
        for (UINT x = 0; x < 32; ++x) {
            const Pixel left = At(pixels, x, y);
            const Pixel right = At(pixels, 32 + x, y);
            // Only black and white were drawn, so any other value is a pixel the edge covers in
            // part. The right half is compared at the same place, 32 columns on.
            smoothEdge += (left != 0xFF000000u && left != 0xFFFFFFFFu) ? 1 : 0;
            hardEdge += (right != 0xFF000000u && right != 0xFFFFFFFFu) ? 1 : 0;
        }
    }
    // The edge runs through 40 rows, so a bound of 10 leaves room for differing sample positions.
    // The hard edge has no such slack: a single grey pixel fails.
    EXPECT_GT(smoothEdge, 10);
    EXPECT_EQ(hardEdge, 0);
    backBuffer->Release();
}

} // namespace
} // namespace lvtest
