// The renderer on the test device: its screen geometry, the draw lists
// through its cameras, fades and captures read back as pixels, render-target
// slots around a device reset, and the frustum test.
#include "Camera/OrbCamera.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbRenderTarget.h"
#include "Graphics/OrbTexture.h"
#include "OrbSystem.h"
#include "RendererFixture.h"
#include "Utility/OrbGameTime.h"

#include <cstring>
#include <iterator>

namespace lvtest {
namespace {

using Orb::Renderer;

TEST_F(RendererTest, ScreenGeometryLetterBoxesAndScalesTheDisplayMode)
{
    struct Case {
        u32 mode;
        BOOL windowed;
        UINT backWidth, backHeight;
        float scale;
        D3DVIEWPORT9 draw;
        bool areasEqual, unscaled;
        float offscreen;
        float capture;
    };
    const Case cases[] = {
        {2, TRUE, 800, 600, 1.0f, {0, 0, 800, 600, 0.0f, 1.0f}, true, true, 1024.0f, 512.0f},
        {8, FALSE, 1920, 1080, 1.5f, {0, 0, 1920, 1080, 0.0f, 1.0f}, true, false, 2048.0f, 1024.0f},
        {3, FALSE, 1280, 1024, 1.25f, {0, 32, 1280, 960, 0.0f, 1.0f}, false, false, 1024.0f, 1024.0f},
        // Taller than the back buffer once scaled by width: no offset.
        {3, FALSE, 1920, 1080, 1.875f, {0, 0, 1920, 1440, 0.0f, 1.0f}, false, false, 1024.0f, 1024.0f},
    };
    D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    const D3DPRESENT_PARAMETERS saved = *pp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The geometry reads the present parameters alone.
        Settings().setResolution(c.mode);
        pp->Windowed = c.windowed;
        pp->BackBufferWidth = c.backWidth;
        pp->BackBufferHeight = c.backHeight;
        Renderer* renderer = Make();
        ASSERT_NE(renderer, nullptr);
        EXPECT_FLOAT_EQ(renderer->getScale(), c.scale);
        const D3DVIEWPORT9& draw = renderer->getDrawViewport();
        EXPECT_EQ(draw.X, c.draw.X);
        EXPECT_EQ(draw.Y, c.draw.Y);
        EXPECT_EQ(draw.Width, c.draw.Width);
        EXPECT_EQ(draw.Height, c.draw.Height);
        EXPECT_EQ(renderer->getClearViewport().Width, c.backWidth);
        EXPECT_EQ(renderer->getClearViewport().Height, c.backHeight);
        EXPECT_EQ(renderer->getOffsetY(), static_cast<s32>(c.draw.Y));
        EXPECT_FLOAT_EQ(renderer->getDrawRect()[3], static_cast<float>(c.draw.Y + c.draw.Height));
        EXPECT_EQ(renderer->areAreasEqual(), c.areasEqual);
        EXPECT_EQ(renderer->isUnscaled(), c.unscaled);
        EXPECT_EQ(renderer->getOffscreenSize(), c.offscreen);
        EXPECT_EQ(renderer->getCaptureTexture()->width, c.capture);
        EXPECT_EQ(renderer->getSubCaptureTexture()->width, 512.0f);
        EXPECT_EQ(renderer->getFrameTexture()->format, D3DFMT_X8R8G8B8);
        delete mRenderer;
        mRenderer = nullptr;
        *pp = saved;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("描画領域補正 1280x720 1.50"), std::string::npos) << log;
    EXPECT_NE(log.find("描画矩形   0, 32, 1280, 992"), std::string::npos);
    EXPECT_NE(log.find("クリア領域と描画領域が一致しないのでスケーリング"), std::string::npos);
}

TEST_F(RendererTest, DrawsTheSceneListThroughItsCamerasInPriorityOrder)
{
    ASSERT_NE(Make(), nullptr);
    mRenderer->setClearColor(0xFF202020);
    // Larger priorities first, so the later green square covers the red.
    AddRect(Renderer::DRAW_LIST_SCENE, 1, 0x1, {20, 20, 40, 40, 0xFF00FF00});
    AddRect(Renderer::DRAW_LIST_SCENE, 5, 0x1, {10, 10, 40, 40, 0xFFFF0000});
    // A camera bit the default camera (MAIN, SFACECLEAR, ZCLEAR) lacks.
    AddRect(Renderer::DRAW_LIST_SCENE, 0, 0x8, {100, 100, 20, 20, 0xFF0000FF});
    // The overlay list waits for composeFrame.
    AddRect(Renderer::DRAW_LIST_OVERLAY, 0, 0x1, {200, 10, 20, 20, 0xFFFFFF00});
    mRenderer->update();
    mRenderer->draw();
    std::vector<Pixel> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 15, 15), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 30, 30), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 110, 110), 0xFF202020u);
    EXPECT_EQ(At(pixels, 210, 20), 0xFF202020u);
    mRenderer->composeFrame();
    pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 210, 20), 0xFFFFFF00u);
    EXPECT_EQ(At(pixels, 30, 30), 0xFF00FF00u);

    // Entries made while marking go with the next marked-only reset.
    mRenderer->resetDrawLists(false);
    AddRect(Renderer::DRAW_LIST_SCENE, 0, 0x1, {0, 0, 8, 8, 0xFFFFFFFF});
    mRenderer->setMarkNewEntries(true);
    AddRect(Renderer::DRAW_LIST_SCENE, 0, 0x1, {8, 0, 8, 8, 0xFFFFFFFF});
    EXPECT_EQ(mRenderer->getEntriesLastFrame(), 4);
    mRenderer->resetDrawLists(true);
    EXPECT_FALSE(mRenderer->isMarkingNewEntries());
    EXPECT_EQ(mRenderer->getDrawList(Renderer::DRAW_LIST_SCENE).getCount(), 1);
}

TEST_F(RendererTest, FadeDarkensTheDrawnAreaByTheColoursBrightness)
{
    ASSERT_NE(Make(), nullptr);
    mRenderer->setClearColor(0xFFFFFFFF);
    Frame();
    EXPECT_EQ(At(ReadBackBuffer(), 100, 100), 0xFFFFFFFFu) << "white draws no fade quad";
    // Equal colours stop the fade at once, at that colour.
    mRenderer->startFade(30, 0xFF808080, 0xFF808080);
    EXPECT_EQ(mRenderer->getFadeColor(), 0xFF808080u);
    Frame();
    // Black at alpha 127 over white.
    EXPECT_TRUE(ColourNear(At(ReadBackBuffer(), 100, 100), 0xFF808080, 2));
    // A running fade moves with the game-time step.
    Orb::GameTime::SetFrameTimeSource([] { return 1.0f / 60.0f; });
    mRenderer->startFadeTo(2, 0xFFFFFFFF);
    mRenderer->update();
    mRenderer->update();
    mRenderer->update();
    Orb::GameTime::SetFrameTimeSource(nullptr);
    EXPECT_EQ(mRenderer->getFadeColor(), 0xFFFFFFFFu);
}

TEST_F(RendererTest, CaptureFadeShowsTheLastFrameAndSubCaptureKeepsIt)
{
    ASSERT_NE(Make(), nullptr);
    mRenderer->setClearColor(0xFFFF0000);
    Frame();
    // The capture takes the frame composed last (red), shown over the
    // frames after it while its fade runs (game time stands still here).
    mRenderer->startCaptureFade(30);
    mRenderer->requestSubCapture();
    mRenderer->setClearColor(0xFF0000FF);
    Frame();
    EXPECT_EQ(At(ReadBackBuffer(), 100, 100), 0xFF0000FFu) << "the request is served before anything shows";
    mRenderer->setClearColor(0xFF00FF00);
    Frame();
    EXPECT_TRUE(ColourNear(At(ReadBackBuffer(), 100, 100), 0xFFFF0000, 2));
    EXPECT_FLOAT_EQ(mRenderer->getCaptureFade(), 1.0f);

    // The frame and sub-capture textures are the texture functions' "FBF"
    // and "SBF".
    EXPECT_EQ(OXTEX_Get(1), mRenderer->getFrameTexture());
    EXPECT_EQ(OXTEX_GetByName("sbf"), mRenderer->getSubCaptureTexture());
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(OXTEX_Get(2)->texture->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    IDirect3DDevice9* device = OXDX_GetDevice();
    ASSERT_EQ(device->CreateOffscreenPlainSurface(512, 512, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    Pixel centre = 0;
    std::memcpy(&centre, static_cast<const std::uint8_t*>(locked.pBits) + 256 * locked.Pitch + 256 * 4, 4);
    copy->UnlockRect();
    copy->Release();
    level->Release();
    EXPECT_TRUE(ColourNear(centre, 0xFFFF0000, 2));
}

TEST_F(RendererTest, RenderTargetSlotsAreMadeAgainAfterADeviceReset)
{
    ASSERT_NE(Make(), nullptr);
    Renderer::OXRT_T* slot = mRenderer->createRenderTarget();
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->surface, nullptr);
    EXPECT_EQ(slot->object->width, 1024.0f);
    _OXCAM_T* camera = mRenderer->createCamera(OXCAM_FLAG_SFACECLEAR, slot);
    ASSERT_EQ(camera, mRenderer->getCamera(1));

    // Reset refuses while default-pool targets are held, so the renderer
    // lets go of them and makes them again for the new back buffer.
    ASSERT_EQ(ResetDevice([&] { mRenderer->onLostDevice(); }, [&] { mRenderer->onResetDevice(); }), D3D_OK)
        << Log();
    EXPECT_EQ(slot->inUse, 1);
    ASSERT_NE(slot->surface, nullptr);
    EXPECT_NE(mRenderer->getFrameTexture(), nullptr);

    // The second camera clears its target to the clear colour.
    mRenderer->setClearColor(0xFF336699);
    OXDX_GetDevice()->BeginScene();
    Frame();
    IDirect3DDevice9* device = OXDX_GetDevice();
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(1024, 1024, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(slot->surface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    Pixel pixel = 0;
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + 10 * locked.Pitch + 10 * 4, 4);
    copy->UnlockRect();
    copy->Release();
    EXPECT_EQ(pixel, 0xFF336699u);
}

std::vector<D3DXVECTOR3> s_eyes;
void RecordEye(Orb::DrawList::Argument)
{
    s_eyes.push_back(Renderer::getInstance()->getCamera(0)->position);
}

TEST_F(RendererTest, StereoDrawsEachEyeInTurnFromASideStepIntoItsTintedTarget)
{
    ASSERT_NE(Make(), nullptr);
    _OXCAM_T* camera = mRenderer->getCamera(0);
    camera->position = D3DXVECTOR3(0.0f, 0.0f, 10.0f);
    camera->target = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    OXCAM_Refresh(camera);
    mRenderer->setClearColor(0xFF400000);
    AddRect(Renderer::DRAW_LIST_SCENE, 0, 0x1, {10, 10, 40, 40, 0xFF00FF00});
    mRenderer->addDrawList(Renderer::DRAW_LIST_SCENE, 1, 0xFFFFFFFF, 0x1, RecordEye, 0);
    s_eyes.clear();

    // Nothing makes the eye targets by itself: without them nothing is drawn.
    mRenderer->drawStereo();
    EXPECT_EQ(mRenderer->getStereoFrame(), 0u);
    EXPECT_TRUE(s_eyes.empty());

    mRenderer->createEyeTargets();
    struct Eye {
        u32 target;
        float x;
        Pixel background, square;
    };
    // A is tinted cyan, B red, both added over the picture.
    const Eye eyes[] = {
        {0, -0.04f, 0xFF40FFFF, 0xFF00FFFF},
        {1, 0.04f, 0xFFFF0000, 0xFFFFFF00},
        {0, -0.04f, 0xFF40FFFF, 0xFF00FFFF},
    };
    for (size_t i = 0; i < std::size(eyes); ++i) {
        SCOPED_TRACE(i);
        mRenderer->drawStereo();
        EXPECT_EQ(mRenderer->getStereoFrame(), i + 1);
        ASSERT_EQ(s_eyes.size(), i + 1);
        EXPECT_NEAR(s_eyes[i].x, eyes[i].x, 1e-5f);
        EXPECT_NEAR(s_eyes[i].z, 10.0f, 1e-5f);
        EXPECT_EQ(camera->position, D3DXVECTOR3(0.0f, 0.0f, 10.0f)) << "the eye is given back";
        EXPECT_EQ(camera->target, D3DXVECTOR3(0.0f, 0.0f, 0.0f));

        IDirect3DSurface9* current = nullptr;
        ASSERT_EQ(OXDX_GetDevice()->GetRenderTarget(0, &current), D3D_OK);
        EXPECT_EQ(current, mRenderer->getEyeTarget(eyes[i].target)->GetSurface());
        current->Release();
        UINT width = 0;
        const std::vector<Pixel> pixels = ReadBackBuffer(&width);
        ASSERT_EQ(width, 1024u);
        EXPECT_TRUE(ColourNear(pixels[100 * width + 100], eyes[i].background));
        EXPECT_TRUE(ColourNear(pixels[30 * width + 30], eyes[i].square));
    }

    // The targets are default-pool ones: they let go for a reset and return.
    ASSERT_EQ(ResetDevice([&] { mRenderer->onLostDevice(); }, [&] { mRenderer->onResetDevice(); }), D3D_OK)
        << Log();
    ASSERT_NE(mRenderer->getEyeTarget(1), nullptr);
    EXPECT_NE(mRenderer->getEyeTarget(1)->GetSurface(), nullptr);
}

TEST_F(RendererTest, CamerasStayContiguousAndTheTablesAreFixed)
{
    ASSERT_NE(Make(), nullptr);
    _OXCAM_T* first = mRenderer->getCamera(0);
    _OXCAM_T* second = mRenderer->createCamera(0, nullptr);
    _OXCAM_T* third = mRenderer->createCamera(0, nullptr);
    mRenderer->destroyCamera(0);
    EXPECT_EQ(mRenderer->getCamera(0), second);
    EXPECT_EQ(mRenderer->getCamera(1), third);
    EXPECT_EQ(mRenderer->getCamera(2), nullptr);
    (void)first;
    for (u32 i = 2; i < Renderer::CAMERA_MAX; ++i) {
        ASSERT_NE(mRenderer->createCamera(0, nullptr), nullptr);
    }
    EXPECT_DEATH(mRenderer->createCamera(0, nullptr), "Renderer::createCamera: 空き領域が無い");
    for (u32 i = 0; i < Renderer::RENDER_TARGET_MAX; ++i) {
        ASSERT_NE(mRenderer->createRenderTarget(), nullptr);
    }
    EXPECT_DEATH(mRenderer->createRenderTarget(), "Renderer::createRenderTarget: 空き領域が無い");
}

TEST_F(RendererTest, FrustumTellsPointsOutsideTheCamerasView)
{
    ASSERT_NE(Make(), nullptr);
    _OXCAM_T* camera = mRenderer->getCamera(0);
    // From (0, 2, 5) towards the origin, 40 degrees, 0.3 to 200.
    mRenderer->updateFrustum(0, &camera->projection, &camera->view);
    const D3DXVECTOR3 inside[] = {{0, 0, 0}, {0, -35, -88}, {1, 1, 0}};
    const D3DXVECTOR3 outside[] = {{0, 2, 10}, {0, 2, -300}, {50, 0, 0}, {0, -50, 0}, {0, 60, 0}};
    for (const D3DXVECTOR3& p : inside) {
        EXPECT_FALSE(Renderer::isOutsideFrustum(&p)) << p.x << ", " << p.y << ", " << p.z;
    }
    for (const D3DXVECTOR3& p : outside) {
        EXPECT_TRUE(Renderer::isOutsideFrustum(&p)) << p.x << ", " << p.y << ", " << p.z;
    }
    // Half a unit beyond a plane still counts as inside.
    const D3DXPLANE& nearPlane = mRenderer->getFrustumPlanes()[0];
    const D3DXVECTOR3 eye(0, 2, 5);
    const float distance = nearPlane.a * eye.x + nearPlane.b * eye.y + nearPlane.c * eye.z + nearPlane.d;
    EXPECT_NEAR(distance, 0.3f, 0.01f);
    EXPECT_FALSE(Renderer::isOutsideFrustum(&eye));
}

} // namespace
} // namespace lvtest

namespace lvtest {
namespace {

using LetterBoxTest = RendererTest;

TEST_F(LetterBoxTest, FullScreenCentresTheScaledPictureBetweenBlackBars)
{
    // A wide display mode on the desktop-sized back buffer of full screen.
    const D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    Settings().setResolution(6);
    Settings().mFlags |= Orb::SYSTEM_FLAG_FULLSCREEN;
    D3DPRESENT_PARAMETERS* writable = OXDX_GetPresentParameters();
    writable->Windowed = FALSE;
    ASSERT_EQ(ResetDevice(), D3D_OK) << Log();
    OXDX_GetDevice()->BeginScene();
    const float scale = static_cast<float>(pp->BackBufferWidth) / 640.0f;
    const UINT drawnHeight = static_cast<UINT>(360.0f * scale);
    if (pp->BackBufferWidth <= 640 || drawnHeight >= pp->BackBufferHeight) {
        GTEST_SKIP() << "the desktop (" << pp->BackBufferWidth << " x " << pp->BackBufferHeight
                     << ") is no wider in shape than 16:9";
    }
    ASSERT_NE(Make(), nullptr);
    const UINT top = (pp->BackBufferHeight - drawnHeight) / 2;
    EXPECT_FLOAT_EQ(mRenderer->getScale(), scale);
    EXPECT_EQ(static_cast<UINT>(mRenderer->getOffsetY()), top);
    EXPECT_FALSE(mRenderer->areAreasEqual());

    // The scene's camera keeps the display mode's viewport (640 x 360 from
    // the corner); the drawn area beyond it shows the clear colour, the bars
    // beside it stay black, and the fade covers exactly the drawn area.
    mRenderer->setClearColor(0xFFFFFFFF);
    mRenderer->startFade(0, 0xFF808080, 0xFF808080);
    Frame();
    const std::vector<Pixel> pixels = ReadBackBuffer();
    const UINT x = pp->BackBufferWidth - 10;
    EXPECT_EQ(At(pixels, x, top + drawnHeight + 2) & 0xFFFFFF, 0u) << "bottom bar";
    EXPECT_TRUE(ColourNear(At(pixels, x, top + drawnHeight - 2), 0xFF808080, 2)) << "drawn area, faded";
    EXPECT_TRUE(ColourNear(At(pixels, x, top + 2), 0xFF808080, 2));
    if (top >= 2 && x >= 640) {
        EXPECT_EQ(At(pixels, x, top - 2) & 0xFFFFFF, 0u) << "top bar, beside the camera's viewport";
    }
}

} // namespace
} // namespace lvtest
