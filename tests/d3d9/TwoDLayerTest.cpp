// 2D layers drawn the fast way (colour-only framebuffer, the small shader,
// no alpha test under blending) read back as the fixed function draws them,
// and leave depth and X8 alpha as they were.
#include "DeviceFixture.h"

namespace lvtest {
namespace {

class TwoDLayerTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
        Begin();
    }

    void Begin()
    {
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }

    void DrawQuadAt(float x, float y, float width, float height, float z, D3DCOLOR colour)
    {
        const TLVertex quad[4] = {
            {x, y, z, 1.0f, colour, 0.0f, 0.0f},
            {x + width, y, z, 1.0f, colour, 1.0f, 0.0f},
            {x, y + height, z, 1.0f, colour, 0.0f, 1.0f},
            {x + width, y + height, z, 1.0f, colour, 1.0f, 1.0f},
        };
        EXPECT_EQ(mDevice->SetFVF(kTLVertexFvf), D3D_OK);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLVertex)), D3D_OK);
    }

    // A 4x4 texture of varied colours whose alpha runs from 0 to opaque.
    static std::vector<Pixel> Texels()
    {
        std::vector<Pixel> texels(16);
        for (Pixel i = 0; i < 16; ++i) {
            texels[i] = ((i * 17) << 24) | ((i * 0x0D0B07 + 0x4080C0) & 0xFFFFFF);
        }
        return texels;
    }
};

TEST_F(TwoDLayerTest, DrawsWithoutDepthBetweenDepthTestedOnesLeaveTheDepthBufferInForce)
{
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    DrawQuadAt(8.0f, 8.0f, 16.0f, 16.0f, 0.25f, 0xFFFF0000);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    DrawQuadAt(4.0f, 4.0f, 8.0f, 8.0f, 0.0f, 0xFF00FF00);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    DrawQuadAt(0.0f, 0.0f, 32.0f, 32.0f, 0.5f, 0xFF0000FF);

    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 20, 20), 0xFFFF0000u) << "behind the first quad";
    EXPECT_EQ(At(pixels, 9, 9), 0xFF00FF00u) << "the 2D quad wrote no depth over the first one's";
    EXPECT_EQ(At(pixels, 5, 5), 0xFF0000FFu) << "the 2D quad wrote no depth where there was none";
    EXPECT_EQ(At(pixels, 28, 28), 0xFF0000FFu);
}

// The stage set-ups the shader takes over, each drawn blended over a
// gradient, against the same draw kept on the fixed function by a stage 1
// that hands its input on.
TEST_F(TwoDLayerTest, PlainStagesDrawTheSameBytesAsTheFixedFunction)
{
    struct Case {
        const char* name;
        DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
        DWORD destinationBlend;
        bool texture;
    };
    const Case cases[] = {
        {"modulate, over", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DBLEND_INVSRCALPHA, true},
        {"modulate, added", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DBLEND_ONE, true},
        {"texture colour, diffuse alpha", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DBLEND_INVSRCALPHA, true},
        {"diffuse colour, modulated alpha", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DBLEND_INVSRCALPHA, true},
        {"no texture", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DBLEND_INVSRCALPHA, false},
    };
    IDirect3DTexture9* texture = MakeTexture(4, 4, Texels());
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    for (const Case& c : cases) {
        std::vector<Pixel> drawn[2];
        for (int fixedFunction = 0; fixedFunction < 2; ++fixedFunction) {
            Begin();
            mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            mDevice->SetTexture(0, nullptr);
            mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            for (UINT y = 0; y < kHeight; y += 4) {
                DrawQuadAt(0.0f, static_cast<float>(y), kWidth, 4.0f, 0.0f, 0x80000000u | (y * 0x050301));
            }

            mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            mDevice->SetRenderState(D3DRS_DESTBLEND, c.destinationBlend);
            mDevice->SetTexture(0, c.texture ? texture : nullptr);
            mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            mDevice->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
            mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, c.colourArg1);
            mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, c.colourArg2);
            mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
            mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
            mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
            if (fixedFunction) {
                mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                mDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            }
            // Scaled up, so linear filtering blends the texels.
            DrawQuadAt(6.0f, 5.0f, 50.0f, 37.0f, 0.0f, 0xC0F0A050);
            drawn[fixedFunction] = EndAndRead();
        }
        EXPECT_EQ(drawn[0], drawn[1]) << c.name;
        EXPECT_NE(At(drawn[0], 30, 20), At(drawn[0], 2, 20)) << c.name << ": the quad was drawn";
    }
    texture->Release();
}

// The back buffer and X8 render-target textures are stored with an alpha
// channel (so that copying the screen into a texture is a plain copy): it
// must read 255 whatever is written to it, from the first pixel on.
TEST_F(TwoDLayerTest, X8TargetsReadOpaqueWhateverWritesAlpha)
{
    ASSERT_EQ(mCreatedWith.BackBufferFormat, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    IDirect3DTexture9* x8Texture = nullptr;
    IDirect3DSurface9* x8Level = MakeTargetSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, &x8Texture);
    ASSERT_NE(x8Level, nullptr);
    IDirect3DTexture9* withAlpha = nullptr;
    IDirect3DSurface9* alphaLevel = MakeTargetSurface(8, 8, D3DFMT_A8R8G8B8, &withAlpha);
    ASSERT_NE(alphaLevel, nullptr);
    ASSERT_EQ(mDevice->ColorFill(alphaLevel, nullptr, 0x40AABBCC), D3D_OK);

    const struct {
        const char* name;
        IDirect3DSurface9* target;
    } cases[] = {{"back buffer", backBuffer}, {"X8 texture", x8Level}};
    for (const auto& c : cases) {
        ASSERT_EQ(mDevice->SetRenderTarget(0, c.target), D3D_OK) << c.name;
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Drawn into before any clear: the texture's first pixels are opaque too.
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        DrawQuadAt(50.0f, 40.0f, 4.0f, 4.0f, 0.0f, 0x00808080);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        DrawQuadAt(0.0f, 0.0f, 16.0f, 16.0f, 0.0f, 0x80FFFFFF);
        const D3DRECT cleared{30, 20, 40, 30};
        ASSERT_EQ(mDevice->Clear(1, &cleared, D3DCLEAR_TARGET, 0x00102030, 1.0f, 0), D3D_OK);
        const RECT filled{20, 0, 30, 10};
        ASSERT_EQ(mDevice->ColorFill(c.target, &filled, 0x00405060), D3D_OK);
        // A copy from a target with alpha brings none along.
        const RECT into{40, 30, 48, 38};
        ASSERT_EQ(mDevice->StretchRect(alphaLevel, nullptr, c.target, &into, D3DTEXF_NONE), D3D_OK);

        const std::vector<Pixel> pixels = Read(c.target);
        EXPECT_EQ(At(pixels, 51, 41), 0xFF808080u) << c.name;
        EXPECT_EQ(At(pixels, 35, 25), 0xFF102030u) << c.name;
        EXPECT_EQ(At(pixels, 25, 5), 0xFF405060u) << c.name;
        EXPECT_EQ(At(pixels, 44, 34), 0xFFAABBCCu) << c.name;
        const Pixel blended = At(pixels, 8, 8);
        EXPECT_EQ(blended >> 24, 0xFFu) << c.name;
        EXPECT_GT(blended & 0xFF, 0x30u) << c.name << ": the quad was drawn";
        for (const Pixel pixel : pixels) {
            ASSERT_EQ(pixel >> 24, 0xFFu) << c.name;
        }
    }
    // The screen copied into the X8 texture, as effects that read the
    // screen take it, is the same picture.
    ASSERT_EQ(mDevice->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(mDevice->StretchRect(backBuffer, nullptr, x8Level, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(Read(x8Level), Read(backBuffer));
    alphaLevel->Release();
    withAlpha->Release();
    x8Level->Release();
    x8Texture->Release();
    backBuffer->Release();
}

// The alpha test is left off where the blend hides what it would drop; it
// must still keep dropped pixels out of the depth buffer, and a target's
// alpha must come through untouched.
TEST_F(TwoDLayerTest, TheAlphaTestDropsWhatWouldShowOrWriteDepth)
{
    std::vector<Pixel> texels(16, 0x00FF0000u);
    texels[0] = 0xFFFF0000u;
    IDirect3DTexture9* texture = MakeTexture(4, 4, texels);
    mDevice->SetTexture(0, texture);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 1);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // Texel (0, 0) is opaque; the rest are transparent and must not write depth.
    DrawQuadAt(0.0f, 0.0f, 16.0f, 16.0f, 0.25f, 0xFFFFFFFF);
    mDevice->SetTexture(0, nullptr);
    DrawQuadAt(0.0f, 0.0f, 16.0f, 16.0f, 0.5f, 0xFF0000FF);

    // Into a target with alpha, without depth: transparent texels keep it.
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* surface = MakeTargetSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, &target);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(mDevice->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80336699, 1.0f, 0), D3D_OK);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetTexture(0, texture);
    DrawQuadAt(0.0f, 0.0f, 16.0f, 16.0f, 0.0f, 0xFFFFFFFF);
    const std::vector<Pixel> onTarget = EndAndRead(surface);

    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    const std::vector<Pixel> onScreen = Read(backBuffer);
    EXPECT_EQ(At(onScreen, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(At(onScreen, 12, 12), 0xFF0000FFu) << "a dropped pixel wrote depth";
    EXPECT_EQ(At(onTarget, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(At(onTarget, 12, 12), 0x80336699u);
    mDevice->SetRenderTarget(0, backBuffer);
    mDevice->SetTexture(0, nullptr);
    backBuffer->Release();
    surface->Release();
    target->Release();
    texture->Release();
}

} // namespace
} // namespace lvtest
