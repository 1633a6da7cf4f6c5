// World polygons in the 17 polygon blend modes, screen rectangles and the
// camera-facing debug shapes.
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Primitive.h"
#include "KivFixture.h"

#include <cmath>

namespace lvtest {
namespace {

class KivPrimitiveTest : public KivLayerTest {
protected:
    // Camera 0 twenty units before the origin, looking along +z.
    void LookAtOrigin(const D3DXVECTOR3& eye = D3DXVECTOR3(0.0f, 0.0f, -20.0f))
    {
        const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        KIV_SetView(0, &eye, &target, &up, nullptr);
        Orb_SetViewInvMtx(0);
    }
    // A square of half size 2 around the origin facing the camera, as a strip.
    static void Square(KIVLVERTEX out[4], u32 color)
    {
        const float corners[4][2] = {{-2, 2}, {2, 2}, {-2, -2}, {2, -2}};
        for (int i = 0; i < 4; ++i) {
            out[i] = {corners[i][0], corners[i][1], 0.0f, color, 0.0f, 0.0f};
        }
    }
};

TEST_F(KivPrimitiveTest, PolygonBlendModesAndWhatTheDrawPutsBack)
{
    struct Case {
        s32 mode;
        DWORD source;
        DWORD destination;
        bool depthWriteOff;
    };
    const Case cases[] = {
        {0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false}, {16, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false},
        {1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, true},          {2, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, true},
        {4, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, false},       {5, D3DBLEND_DESTCOLOR, D3DBLEND_ONE, true},
        {8, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true},
    };
    for (const Case& c : cases) {
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        u32 saved = 0xFFFFFFFF;
        KIV_SetPolyBlend(c.mode, &saved);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.source) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.destination) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), c.depthWriteOff ? FALSE : TRUE) << "mode " << c.mode;
        if (c.mode == 1) {
            EXPECT_EQ(saved, 0x20202020u);
            EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFFFFFFFFu);
            mDevice->SetRenderState(D3DRS_AMBIENT, saved);
        }
    }
    // Modes without factors change nothing.
    for (s32 mode : {3, 6, 7, 9, 15, 17, -1}) {
        KIV_SetPolyBlend(2, nullptr);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        KIV_SetPolyBlend(mode, nullptr);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), D3DBLEND_ZERO) << "mode " << mode;
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), TRUE) << "mode " << mode;
    }

    // After any polygon: blending off, depth writing and lighting on, the
    // ambient colour of before.
    LookAtOrigin();
    KIVLVERTEX square[4];
    Square(square, 0xFFFFFFFF);
    Begin();
    for (s32 mode : {1, 2, 4, 8, 16}) {
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        KIV_RenderPolygon(0, square, 2, nullptr, mode, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE) << "mode " << mode;
        EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), TRUE) << "mode " << mode;
        EXPECT_EQ(RenderState(D3DRS_LIGHTING), TRUE) << "mode " << mode;
        EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0x20202020u) << "mode " << mode;
    }
    End();
}

TEST_F(KivPrimitiveTest, ModeZeroDrawsWithoutBlendingAndModeSixteenBlends)
{
    LookAtOrigin();
    KIVLVERTEX square[4];
    Square(square, 0x80FF0000);
    D3DXMATRIX moved;
    Begin(0xFF0000FF);
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    KIV_RenderPolygon(0, square, 2, nullptr, 0, D3DPT_TRIANGLESTRIP);
    for (KIVLVERTEX& v : square) {
        v.x += 5.0f;
    }
    KIV_RenderPolygon(0, square, 2, nullptr, 16, D3DPT_TRIANGLESTRIP);
    mDevice->GetTransform(D3DTS_WORLD, &moved);
    EXPECT_TRUE(MatrixNear(moved, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    const std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 320, 240), 0xFFFF0000)) << "unblended: the alpha only feeds the alpha test";
    // Five units right at twenty units away: 5 / (20 tan(pi / 8) x 4 / 3) of
    // the half width.
    const UINT blended = static_cast<UINT>(320.0 + 320.0 * 5.0 / (20.0 * std::tan(3.14159265 / 8.0) * 4.0 / 3.0));
    EXPECT_TRUE(ColourNear(At(pixels, blended, 240), 0xFF80007F)) << "blended";
}

TEST_F(KivPrimitiveTest, CameraFacingRingsCrossesAndLines)
{
    // Seen from an oblique direction, a ring of radius 1 is still a circle
    // on screen: every drawn pixel lies at about the same distance from the
    // ring's centre.
    LookAtOrigin(D3DXVECTOR3(-12.0f, 9.0f, -10.0f));
    const D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    Begin();
    KIV_RenderCircle(&centre, 1.0f, 0xFFFFFFFF);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), FALSE);
    std::vector<Pixel> pixels = End();
    double smallest = 1e9;
    double largest = 0.0;
    int lit = 0;
    for (UINT y = 0; y < mHeight; ++y) {
        for (UINT x = 0; x < mWidth; ++x) {
            if ((At(pixels, x, y) & 0xFFFFFF) != 0) {
                const double d = std::hypot(x + 0.5 - 320.0, y + 0.5 - 240.0);
                smallest = std::min(smallest, d);
                largest = std::max(largest, d);
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 100);
    EXPECT_LT(largest - smallest, 3.0) << smallest << " .. " << largest;

    // The ring starts at the top of the screen: its first segment runs
    // right from the topmost point. A cross is one horizontal and one
    // vertical segment; a line takes a colour at each end.
    LookAtOrigin();
    const D3DXVECTOR3 left(-5.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 right(5.0f, 0.0f, 0.0f);
    Begin();
    mDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    KIV_RenderCross(&centre, 2.0f, 0xFF00FF00);
    KIV_RenderLine(&left, &right, 0xFFFF0000, 0xFF0000FF);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), FALSE) << "fog stays off after a debug shape";
    pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 320, 220), 0xFF00FF00, 8)) << "the cross's vertical bar";
    EXPECT_TRUE(ColourNear(At(pixels, 330 + 30, 240), 0xFF7F0080, 40)) << "the line's colours meet in the middle";
    EXPECT_GT(At(pixels, 200, 240) & 0xFF0000, At(pixels, 440, 240) & 0xFF0000);

    // The axes of a matrix in red, green and blue; a grid keeps the depth
    // test as it was.
    D3DXMATRIX frame(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Begin();
    KIV_RenderAxis(&frame, 4.0f);
    pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 380, 240), 0xFFFF0000, 8));
    EXPECT_TRUE(ColourNear(At(pixels, 320, 180), 0xFF00FF00, 8));
    mDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    Begin();
    KIV_RenderGrid(1.0f, 4, 0xFFFFFFFF);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), FALSE);
    End();
}

class KivWidePrimitiveTest : public KivPrimitiveTest {
protected:
    u32 DisplayMode() const override { return 8; } // 1280 x 720: scale 1.5
};

TEST_F(KivWidePrimitiveTest, ScreenRectanglesAreScaledButAOnePixelHeightStays)
{
    Begin();
    KIV_RenderQuad2D(10, 10, 20, 1.0f, 16, 0xFFFFFFFF);
    KIV_RenderQuad2D(10, 20, 20, 2.0f, 16, 0xFFFFFFFF);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), TRUE);
    KIV_RenderQuad2DGradient(100, 100, 20, 20, 16, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
    const std::vector<Pixel> pixels = End();
    auto rows = [&](UINT x, UINT from, UINT to) {
        int count = 0;
        for (UINT y = from; y < to; ++y) {
            count += (At(pixels, x, y) & 0xFFFFFF) != 0;
        }
        return count;
    };
    EXPECT_EQ(rows(20, 10, 25), 1);
    EXPECT_EQ(rows(20, 25, 40), 3);
    EXPECT_NE(At(pixels, 15, 15), 0xFF000000u);
    EXPECT_NE(At(pixels, 44, 15), 0xFF000000u) << "30 pixels wide";
    EXPECT_EQ(At(pixels, 45, 15), 0xFF000000u);
    // Corner colours: top left, top right, bottom right, bottom left.
    EXPECT_TRUE(ColourNear(At(pixels, 150, 150), 0xFFFF0000, 24));
    EXPECT_TRUE(ColourNear(At(pixels, 179, 150), 0xFF00FF00, 24));
    EXPECT_TRUE(ColourNear(At(pixels, 179, 179), 0xFF0000FF, 24));
    EXPECT_TRUE(ColourNear(At(pixels, 150, 179), 0xFFFFFFFF, 24));
}

} // namespace
} // namespace lvtest
