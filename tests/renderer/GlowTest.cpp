// The glow post-filter and render targets: a bright spot spreads light
// around itself through the effect file's shaders, the glow's switches, and
// render targets filled from the back buffer and drawn as quads.
#include "Debug/OrbDebugSwitch.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbRenderTarget.h"
#include "OrbSystem.h"
#include "RendererFixture.h"
#include "port/d3dxeffect.h"

namespace lvtest {
namespace {

using Orb::Renderer;
using Orb::RenderTarget;

// The sum of the three channels without alpha, 0 to 765, so a limit for the channel average is
// written times three, as in 3 * 8.
int Brightness(Pixel pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

class GlowTest : public RendererTest {
protected:
    // A white 16-pixel square in the middle of a black 320 x 240 frame.
    std::vector<Pixel> GlowFrame()
    {
        // Emptying the lists first lets one test draw frame after frame with a single square in
        // each. It covers x 152 to 167 and y 112 to 127, which puts (160, 120) inside it and (172,
        // 120) five pixels past its last column.
        mRenderer->resetDrawLists(false);
        AddRect(Renderer::DRAW_LIST_SCENE, 0, 0x1, {152, 112, 16, 16, 0xFFFFFFFF});
        Frame();
        return ReadBackBuffer();
    }
};

TEST_F(GlowTest, BrightPixelsSpreadLightAroundThem)
{
    Settings().mFlags |= Orb::SYSTEM_FLAG_GLOW;
    LoadGlowEffect();
    ASSERT_NE(Make(), nullptr);
    ASSERT_NE(mRenderer->getPostFilterBuffer(), nullptr);
    EXPECT_EQ(mRenderer->getPostFilterBuffer()->GetWidth(), 320u);
    EXPECT_EQ(mRenderer->getHighlightBuffer(0)->GetName(), "ハイライト用バッファ1");
    mRenderer->setClearColor(0xFF000000);

    // No effect yet: nothing to filter with.
    std::vector<Pixel> pixels = GlowFrame();
    EXPECT_EQ(At(pixels, 160, 120), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 172, 120), 0xFF000000u);

    // The file was loaded before Make, but the renderer filters only once loadEffect has taken the
    // effect up.
    mRenderer->loadEffect();
    ASSERT_NE(mRenderer->getEffect(), nullptr);
    pixels = GlowFrame();
    EXPECT_EQ(At(pixels, 160, 120), 0xFFFFFFFFu);
    const int near = Brightness(At(pixels, 172, 120));
    const int nearer = Brightness(At(pixels, 170, 120));
    EXPECT_GT(near, 3 * 8) << "light around the square";
    EXPECT_GT(nearer, near) << "more light closer to it";
    EXPECT_EQ(At(pixels, 10, 10), 0xFF000000u) << "far away the frame stays dark";
    EXPECT_EQ(At(pixels, 160, 230), 0xFF000000u) << "no light wraps round the frame's edge";
    float strength = 0.0f;
    EXPECT_EQ(mRenderer->getEffect()->GetFloat("HighlightParam", &strength), D3D_OK);
    EXPECT_EQ(strength, 3.0f);

    // The strength goes to the effect as it is: 5.0 glows more, 0.0 not.
    *Orb::Debug::GetHighlightParam() = 5.0f;
    pixels = GlowFrame();
    EXPECT_GT(Brightness(At(pixels, 172, 120)), near);
    EXPECT_EQ(mRenderer->getEffect()->GetFloat("HighlightParam", &strength), D3D_OK);
    EXPECT_EQ(strength, 5.0f);
    *Orb::Debug::GetHighlightParam() = 0.0f;
    pixels = GlowFrame();
    EXPECT_EQ(At(pixels, 172, 120), 0xFF000000u);
    *Orb::Debug::GetHighlightParam() = 3.0f;

    // The "グレア" switch off: the buffers stay, unused.
    *Orb::Debug::GetSwitch(Orb::Debug::SWITCH_GLARE) = 0;
    // The strength is back at 3.0 here, so a dark pixel beside the square is down to the switch
    // alone.
    pixels = GlowFrame();
    EXPECT_EQ(At(pixels, 172, 120), 0xFF000000u);
    EXPECT_NE(mRenderer->getPostFilterBuffer(), nullptr);
    *Orb::Debug::GetSwitch(Orb::Debug::SWITCH_GLARE) = 1;
}

TEST_F(GlowTest, WithoutTheGlowFlagThereAreNoBuffersAndTheFrameIsStillComposed)
{
    // The effect is loaded here too, so that only the flag can account for the missing buffers.
    LoadGlowEffect();
    ASSERT_NE(Make(), nullptr);
    mRenderer->loadEffect();
    EXPECT_EQ(mRenderer->getPostFilterBuffer(), nullptr);
    EXPECT_EQ(mRenderer->getHighlightBuffer(0), nullptr);
    // Equal colours hold the fade at half grey. Black at about half alpha over a white pixel
    // leaves about 0x80, hence the same value for the scene's square and the overlay's.
    mRenderer->startFade(0, 0xFF808080, 0xFF808080);
    AddRect(Renderer::DRAW_LIST_SCENE, 0, 0x1, {152, 112, 16, 16, 0xFFFFFFFF});
    AddRect(Renderer::DRAW_LIST_OVERLAY, 0, 0x1, {0, 0, 8, 8, 0xFFFFFFFF});
    Frame();
    const std::vector<Pixel> pixels = ReadBackBuffer();
    EXPECT_TRUE(ColourNear(At(pixels, 160, 120), 0xFF808080, 2)) << "fade over the scene";
    EXPECT_TRUE(ColourNear(At(pixels, 4, 4), 0xFF808080, 2)) << "and over the overlay";
    EXPECT_EQ(At(pixels, 172, 120), 0xFF000000u);
}

TEST_F(GlowTest, RenderTargetsCopyTheBackBufferAndDrawItAsAQuad)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    // Left half red, right half blue.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    const D3DRECT right{160, 0, 320, 240};
    device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);

    auto* target = new RenderTarget("テスト");
    EXPECT_EQ(target->GetWidth(), 32u);
    ASSERT_EQ(target->CreateColorTarget(64, 48, D3DFMT_A8R8G8B8), D3D_OK);
    ASSERT_EQ(target->CreateDepthTarget(D3DFMT_D16, D3DMULTISAMPLE_NONE, 0), D3D_OK);
    EXPECT_EQ(target->GetViewport().Width, 64u);
    EXPECT_EQ(target->GetObject()->id, OXTEX_DYNAMIC_ID);
    EXPECT_EQ(target->GetObject()->height, 48.0f);
    // The 320 x 240 picture is shrunk to 64 x 48, a fifth each way, so the colour border at column
    // 160 lands at column 32.
    ASSERT_EQ(target->CopyBackBuffer(), D3D_OK);

    // Drawn 1:1 at (100, 100) without an effect, over green.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const float destination[4] = {100.0f, 100.0f, 64.0f, 48.0f};
    target->Draw(destination, 0xFFFFFFFF, nullptr);
    std::vector<Pixel> pixels = ReadBackBuffer();
    // The quad covers x 100 to 163. Pixel 110 shows texture column 10, left of the border at 32,
    // and 154 shows column 54, right of it; 99 and 165 are outside and stay green.
    EXPECT_TRUE(ColourNear(At(pixels, 110, 124), 0xFFFF0000, 2));
    EXPECT_TRUE(ColourNear(At(pixels, 154, 124), 0xFF0000FF, 2));
    EXPECT_EQ(At(pixels, 99, 124), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 165, 124), 0xFF00FF00u);
    DWORD filter = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));

    // The right half of the texture only, stretched over the same place.
    const float rightHalf[4] = {0.5f, 0.0f, 0.5f, 1.0f};
    // The four numbers are left, top, width and height in texture units, so the same pixel 110 now
    // reads column 32 + 10 / 2 = 37, which is blue.
    target->Draw(destination, 0xFFFFFFFF, rightHalf);
    pixels = ReadBackBuffer();
    EXPECT_TRUE(ColourNear(At(pixels, 110, 124), 0xFF0000FF, 2));

    // Filling clears it to transparent black.
    target->FillSurfaces();
    // A default-pool render target of this kind cannot be locked, so its pixels go through a
    // system-memory surface, which has to match it in size and format.
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(64, 48, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(target->GetSurface(), copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const Pixel*>(locked.pBits), 0u);
    copy->UnlockRect();
    copy->Release();

    // An attached texture outlives the target.
    OXDX_SetTexture(0, nullptr);
    IDirect3DTexture9* texture = target->GetTexture();
    // This reference keeps the texture alive when the target that made it is deleted.
    texture->AddRef();
    delete target;
    auto* attached = new RenderTarget("attached");
    attached->AttachTexture(texture, 64, 48, D3DFMT_A8R8G8B8);
    delete attached;
    // Zero means the test held the last reference: stage 0 was unbound above, and deleting the
    // attached target neither freed the texture nor left a reference behind.
    EXPECT_EQ(texture->Release(), 0u) << "the attached target left its reference alone";
}

TEST_F(GlowTest, ScaledDrawingFollowsTheRenderersScaleAndOffset)
{
    // Full screen of display mode 1024 x 768 on a 1280 x 1024 back buffer:
    // scale 1.25, 32 pixels down. The geometry reads the present parameters.
    D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    // Only the numbers are changed, not the device, so the real back buffer keeps its size. They
    // go back straight after Make because At takes BackBufferWidth as the row length of the
    // picture.
    const D3DPRESENT_PARAMETERS saved = *pp;
    // 1280 / 1024 gives 1.25, 768 * 1.25 gives 960 rows, and half of the 64 rows left over is the
    // offset of 32.
    Settings().setResolution(3);
    pp->Windowed = FALSE;
    pp->BackBufferWidth = 1280;
    pp->BackBufferHeight = 1024;
    ASSERT_NE(Make(), nullptr);
    *pp = saved;
    IDirect3DDevice9* device = OXDX_GetDevice();
    auto* target = new RenderTarget("scaled");
    ASSERT_EQ(target->CreateColorTarget(16, 16, D3DFMT_A8R8G8B8), D3D_OK);
    device->ColorFill(target->GetSurface(), nullptr, 0xFFFFFFFF);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    OXDX_SetRenderState(D3DRS_ZENABLE, FALSE);
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    // (0, 0, 128, 128) becomes (0, 32, 160, 160).
    const float destination[4] = {0.0f, 0.0f, 128.0f, 128.0f};
    // 128 * 1.25 = 160, so the square covers x 0 to 159 and y 32 to 191; the pixels below are
    // picked one or two away from those edges, inside and outside.
    target->DrawScaled(destination, 0xFFFFFFFF, nullptr);
    const std::vector<Pixel> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 10, 31), 0xFF000000u);
    EXPECT_EQ(At(pixels, 10, 33), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 158, 190), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 161, 100), 0xFF000000u);
    EXPECT_EQ(At(pixels, 100, 193), 0xFF000000u);
    delete target;
}

} // namespace
} // namespace lvtest
