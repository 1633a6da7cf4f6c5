// The primitive batcher through the renderer: shapes drawn as pixels, the
// pool's capacity, the degenerate capsules, and the free camera's mouse
// steering that marks its target with primitives.
#include "Camera/OrbCamera.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/OrbMouse.h"
#include "OrbSystem.h"
#include "RendererFixture.h"
#include "Utility/OrbVectorMath.h"

#include <algorithm>
#include <cmath>

namespace lvtest {
namespace {

using Orb::Renderer;

int Brightness(Pixel pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
}

class PrimitiveTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        OXPRIM_Clear();
    }
    void TearDown() override
    {
        OXPRIM_Clear();
        RendererTest::TearDown();
    }
    // Draws the queued shapes over black and gives the picture; the pool
    // and the lists are emptied for the next one.
    std::vector<Pixel> Draw()
    {
        mRenderer->setClearColor(0xFF000000);
        Frame();
        mRenderer->resetDrawLists(false);
        OXPRIM_Reset(false);
        return ReadBackBuffer();
    }
    // Where a world point lands on the 320 x 240 picture.
    D3DXVECTOR3 Screen(const D3DXVECTOR3& world)
    {
        D3DXVECTOR3 screen;
        OXCAM_Project(&screen, &world, mRenderer->getCamera(0));
        return screen;
    }
    // The brightest pixel within one pixel of the point.
    int BrightestAround(const std::vector<Pixel>& pixels, const D3DXVECTOR3& screen)
    {
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = std::clamp(static_cast<int>(screen.x) + dx, 0, 319);
                const int y = std::clamp(static_cast<int>(screen.y) + dy, 0, 239);
                best = std::max(best, Brightness(At(pixels, static_cast<UINT>(x), static_cast<UINT>(y))));
            }
        }
        return best;
    }
};

TEST_F(PrimitiveTest, RectanglesFollowTheRenderersScale)
{
    // Full screen of 320 x 240 on a 640 x 480 back buffer gives scale 2 and
    // no offset; the geometry reads the present parameters alone.
    D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    const D3DPRESENT_PARAMETERS saved = *pp;
    pp->Windowed = FALSE;
    pp->BackBufferWidth = 640;
    pp->BackBufferHeight = 480;
    ASSERT_NE(Make(), nullptr);
    *pp = saved;
    ASSERT_FLOAT_EQ(mRenderer->getScale(), 2.0f);
    EXPECT_TRUE(OXPRIM_2DRect(0, 10.0f, 20.0f, 100.0f, 50.0f, 0xFFFF0000));
    // Triangles and lines keep their pixels; triangles of either winding show.
    EXPECT_TRUE(OXPRIM_2DTri(0, 250.0f, 10.0f, 250.0f, 40.0f, 280.0f, 10.0f, 0xFF00FF00));
    EXPECT_TRUE(OXPRIM_2DTri(0, 250.0f, 50.0f, 280.0f, 50.0f, 250.0f, 80.0f, 0xFF00FF00));
    EXPECT_TRUE(OXPRIM_2DLine(0, 240.0f, 200.5f, 300.0f, 200.5f, 0xFF0000FF, 0xFFFFFFFF));
    EXPECT_EQ(OXPRIM_GetCount(), 4u);
    const std::vector<Pixel> pixels = Draw();
    EXPECT_EQ(At(pixels, 19, 45) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 20, 40), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 219, 139), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 220, 100) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 100, 140) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(pixels, 255, 15), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 255, 55), 0xFF00FF00u);
    // The line shades from blue to white.
    EXPECT_TRUE(ColourNear(At(pixels, 241, 200), 0xFF0404FF, 8));
    EXPECT_GT(Brightness(At(pixels, 298, 200)), Brightness(At(pixels, 241, 200)));
    EXPECT_EQ(OXPRIM_GetCount(), 0u);
}

TEST_F(PrimitiveTest, ATranslucentWireBoxDrawsEachEdgeOnce)
{
    ASSERT_NE(Make(), nullptr);
    D3DXMATRIX world;
    MTX_Identity(&world);
    const D3DXVECTOR3 lo(-1.0f, -1.0f, -1.0f);
    const D3DXVECTOR3 hi(1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(OXPRIM_Box(0, 0, &world, &lo, &hi, 0x80FFFFFF));
    const std::vector<Pixel> pixels = Draw();
    const D3DXVECTOR3 corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : edges) {
        D3DXVECTOR3 middle;
        VEC3_Lerp(&middle, &corners[edge[0]], &corners[edge[1]], 0.5f);
        EXPECT_NEAR(BrightestAround(pixels, Screen(middle)), 128, 3) << edge[0] << "-" << edge[1];
    }
}

TEST_F(PrimitiveTest, CameraFacingShapesAndDegenerateCapsules)
{
    ASSERT_NE(Make(), nullptr);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(OXPRIM_Circle(0, 0, &origin, 1.0f, 0xFFFFFFFF));
    const std::vector<Pixel> circle = Draw();
    // A ring of radius 1 round the origin, across the view: its rightmost
    // point lies along the camera's right.
    D3DXVECTOR3 right;
    OXCAM_GetRight(&right, mRenderer->getCamera(0));
    const D3DXVECTOR3 rim(std::fabs(right.x), 0.0f, 0.0f);
    EXPECT_GT(BrightestAround(circle, Screen(rim)), 200);
    EXPECT_EQ(Brightness(At(circle, 160, 120)), 0) << "the ring is hollow";

    // A capsule of one point is that circle; one of no radius is a line.
    ASSERT_TRUE(OXPRIM_Capsule(0, 0, &origin, &origin, 1.0f, 0xFFFFFFFF));
    EXPECT_EQ(Draw(), circle);
    const D3DXVECTOR3 end(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(OXPRIM_Capsule(0, 0, &origin, &end, 0.0f, 0xFFFFFFFF));
    const std::vector<Pixel> capsuleLine = Draw();
    ASSERT_TRUE(OXPRIM_Line(0, 0, &origin, &end, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_EQ(Draw(), capsuleLine);

    // A real capsule: its side lines pass beside the axis at the radius.
    const D3DXVECTOR3 p0(-1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(OXPRIM_Capsule(0, 0, &p0, &end, 0.5f, 0xFFFFFFFF));
    ASSERT_TRUE(OXPRIM_Cross(0, 0, &origin, 0.2f, 0xFFFFFFFF));
    const std::vector<Pixel> capsule = Draw();
    EXPECT_GT(BrightestAround(capsule, Screen(origin)), 200) << "the cross";
    D3DXVECTOR3 up;
    OXCAM_GetUp(&up, mRenderer->getCamera(0));
    const D3DXVECTOR3 side(up.x * 0.5f, up.y * 0.5f, up.z * 0.5f);
    EXPECT_GT(BrightestAround(capsule, Screen(side)), 200) << "a side line";
    const D3DXVECTOR3 tip(1.5f, 0.0f, 0.0f);
    EXPECT_GT(BrightestAround(capsule, Screen(tip)), 200) << "the cap round p1";
}

TEST_F(PrimitiveTest, AFullPoolRefusesWithTheKindsWarning)
{
    ASSERT_NE(Make(), nullptr);
    const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 b(1.0f, 0.0f, 0.0f);
    // Records stay until the pool is emptied; the lists take 2048 a frame.
    while (OXPRIM_GetCount() < OXPRIM_MAX - 3) {
        if (mRenderer->getDrawList(Renderer::DRAW_LIST_SCENE).getCount() == Orb::DrawList::MAX_ENTRY) {
            mRenderer->resetDrawLists(false);
        }
        ASSERT_TRUE(OXPRIM_Line(0, 0, &a, &b, 0, 0));
    }
    mRenderer->resetDrawLists(false);
    // Three records left: the outline queues three lines and still answers true.
    EXPECT_TRUE(OXPRIM_QuadLine(0, 0, &a, &b, &a, &b, 0xFFFFFFFF));
    EXPECT_EQ(OXPRIM_GetCount(), OXPRIM_MAX);
    EXPECT_EQ(mRenderer->getDrawList(Renderer::DRAW_LIST_SCENE).getCount(), 3);
    EXPECT_FALSE(OXPRIM_2DRect(0, 0.0f, 0.0f, 1.0f, 1.0f, 0));
    const std::string log = Log();
    const std::string warning = "OXPRIM_Line: WARNING 登録数オーバー\n";
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "one warning for the fourth line";
    EXPECT_NE(log.find(warning), std::string::npos);
    EXPECT_NE(log.find("OXPRIM_2DRect: WARNING 登録数オーバー\n"), std::string::npos);

    // Grid of 4: 5 + 5 lines, once the pool is emptied.
    OXPRIM_Reset(true);
    EXPECT_EQ(OXPRIM_GetCount(), OXPRIM_MAX);
    OXPRIM_Clear();
    mRenderer->resetDrawLists(false);
    OXPRIM_Grid(0, 1.0f, 4, 0xFFFFFFFF);
    EXPECT_EQ(OXPRIM_GetCount(), 10u);
}

TEST_F(PrimitiveTest, WithoutARendererNothingIsQueued)
{
    EXPECT_FALSE(OXPRIM_2DRect(0, 0.0f, 0.0f, 1.0f, 1.0f, 0));
    const D3DXVECTOR3 a(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(OXPRIM_Cross(0, 0, &a, 1.0f, 0));
    EXPECT_EQ(OXPRIM_GetCount(), 0u);
}

TEST_F(PrimitiveTest, TheFreeCameraFollowsTheMouse)
{
    using Orb::IO::Mouse;
    ASSERT_NE(Make(), nullptr);
    Mouse::Initialize();
    _OXCAM_T* cam = mRenderer->getCamera(0);
    OXCAM_SetMode(cam, OXCAM_MODE_FREE, false);
    Mouse* mouse = Mouse::mpInstance;
    const auto frame = [&](u32 flags, float moveX, float moveY) {
        mouse->mFlags = flags;
        mouse->mMoveX = moveX;
        mouse->mMoveY = moveY;
        OXCAM_Update(cam);
    };
    const float distance = OXCAM_GetDistance(cam);
    frame(Mouse::FLAG_HOLD_R, 300.0f, 0.0f);
    EXPECT_NEAR(std::fabs(cam->position.x), 5.0f, 1e-3f) << "right drag orbits";
    EXPECT_EQ(OXPRIM_GetCount(), 3u) << "the target is marked with axes";
    frame(Mouse::FLAG_HOLD_L | Mouse::FLAG_HOLD_R, 0.0f, 100.0f);
    EXPECT_NEAR(OXCAM_GetDistance(cam), distance * 1.5f, 1e-3f) << "both buttons zoom";
    frame(Mouse::FLAG_HOLD_L, 10.0f, 0.0f);
    EXPECT_GT(VEC3_Length(&cam->target), 0.0f) << "left drag pans";
    frame(Mouse::FLAG_HOLD_M, 350.0f, 0.0f);
    frame(Mouse::FLAG_HOLD_M, 20.0f, 0.0f);
    EXPECT_EQ(cam->twist, 0.0f) << "the twist wraps past 360";
    frame(Mouse::FLAG_WHEEL_UP, 0.0f, 0.0f);
    EXPECT_EQ(cam->fov, 35.0f);
    EXPECT_EQ(OXPRIM_GetCount(), 15u) << "five frames with a button, none without";
    frame(Mouse::FLAG_DOUBLE_L, 0.0f, 0.0f);
    EXPECT_EQ(cam->position, D3DXVECTOR3(0.0f, 2.0f, 5.0f));
    EXPECT_EQ(cam->fov, 40.0f);

    OXCAM_DebugDisplay(cam, 10.0f, 10.0f);
    EXPECT_EQ(OXPRIM_GetCount(), 16u) << "the display's backdrop";
    Mouse::Finalize();
}

} // namespace
} // namespace lvtest
