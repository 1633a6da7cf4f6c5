// What the engine's state gives on screen: lighting from the light table,
// fog from the fog table, culling and alpha test of the default state, and
// the blend modes set through the cached setters.
#include "GraphicsSupport.h"

#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "port/d3dxmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lvtest {
namespace {

// These must equal the back buffer's size, because At uses kWidth as the length of a row when it
// looks up a pixel.
constexpr UINT kWidth = 320;
constexpr UINT kHeight = 240;
// None of its channels is 0 or 255, so an undrawn pixel can't be mistaken for black or for full
// red.
constexpr D3DCOLOR kClear = 0xFF102030;

// The field order is the one Direct3D fixes for D3DFVF_XYZ | D3DFVF_NORMAL, and sizeof is passed
// as the stride, so a field added or moved here would garble the vertices.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};
struct ColourVertex {
    float x, y, z;
    D3DCOLOR colour;
};
// Positions are already in pixels. With D3DFVF_XYZRHW the device skips transforms and lighting, so
// the camera from SetUp has no effect on these vertices.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// Render states are passed as DWORDs, and the fog distances must arrive as the bits of a float and
// not as a converted number: 10.0f becomes 0x41200000.
DWORD Bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A shift of 16 picks red, 8 green and 0 blue.
int Channel(Pixel pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

::testing::AssertionResult Near(Pixel actual, int r, int g, int b, int tolerance = 2)
{
    // Each channel is compared on its own, and alpha is left out. The default allowance of 2
    // absorbs rounding differences in the rasteriser.
    if (std::abs(Channel(actual, 16) - r) <= tolerance && std::abs(Channel(actual, 8) - g) <= tolerance &&
        std::abs(Channel(actual, 0) - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << Channel(actual, 16) << ", " << Channel(actual, 8) << ", "
                                         << Channel(actual, 0) << ") is not within " << tolerance << " of (" << r
                                         << ", " << g << ", " << b << ")";
}

class PixelTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use mDevice
        // without checking it.
        ASSERT_TRUE(OpenDevice());
        mDevice = OXDX_GetDevice();
        // A camera at the origin looking along +z.
        D3DXMATRIX view;
        D3DXMATRIX projection;
        const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 at(0.0f, 0.0f, 1.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The angle is 45 degrees in radians. At z = 5 the view reaches about 2.07 up and 2.76
        // sideways, so one unit is about 58 pixels there.
        D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 4.0f / 3.0f, 1.0f, 150.0f);
        mDevice->SetTransform(D3DTS_VIEW, &view);
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // Depth is cleared with the colour. Tests that draw twice would otherwise test the second
    // picture against the depth left by the first.
    void Clear() { mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0); }

    // Ends the scene, shows it and reads it back.
    std::vector<Pixel> Finish()
    {
        // Closes the scene the test opened with BeginScene; each further picture needs its own
        // BeginScene before drawing.
        mDevice->EndScene();
        EXPECT_EQ(Orb::Renderer::present(), D3D_OK);
        return ReadBackBuffer();
    }

    // Rows run from the top down, so (60, 120) is element 120 * 320 + 60 = 38460.
    static Pixel At(const std::vector<Pixel>& pixels, UINT x, UINT y) { return pixels[y * kWidth + x]; }

    IDirect3DDevice9* mDevice = nullptr;
};

TEST_F(PixelTest, LightingComesFromTheLightTableAndOnlyLightsTheCallerEnables)
{
    // At z = 5 the left triangle covers x < 160 around the middle row, the
    // right one x > 160. Normals point along +z, against light 0's
    // direction (-0.28, -0.03, -0.96).
    const LitVertex clockwise[3] = {
        {-2.0f, 2.0f, 5.0f, 0, 0, 1}, {-0.2f, -2.0f, 5.0f, 0, 0, 1}, {-2.0f, -2.0f, 5.0f, 0, 0, 1}};
    // In the middle row this triangle would reach from about x = 172 to 224, so the pixel read at
    // 195 lies inside it and keeps the clear colour only through culling.
    const LitVertex counterClockwise[3] = {
        {0.2f, 2.0f, 5.0f, 0, 0, 1}, {0.2f, -2.0f, 5.0f, 0, 0, 1}, {2.0f, -2.0f, 5.0f, 0, 0, 1}};

    // Default state: lighting on, every device light off, no global ambient:
    // black. The counter-clockwise triangle is culled.
    Clear();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(OXDX_SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(LitVertex)), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counterClockwise, sizeof(LitVertex)), D3D_OK);
    std::vector<Pixel> pixels = Finish();
    // Black differs from the clear colour, so this also proves that the unlit triangle was drawn.
    EXPECT_TRUE(Near(At(pixels, 60, 120), 0, 0, 0));
    EXPECT_EQ(At(pixels, 195, 120), kClear) << "counter-clockwise faces are culled";

    // Light 0 with a white diffuse part, enabled by the caller: the material's
    // 0.8 diffuse at N.L = 0.96, plus light 0's red ambient (48/255) times
    // the material's 0.2 ambient.
    OXLIGHT_SetDiffuse(0, 0xFFFFFFFF);
    OXLIGHT_Set(0);
    BOOL enabled = TRUE;
    mDevice->GetLightEnable(0, &enabled);
    EXPECT_EQ(enabled, FALSE) << "the engine never enables a device light";
    // The light is switched on directly at the device, which is the caller's part; the check
    // before shows that setting the table's light didn't do it.
    ASSERT_EQ(mDevice->LightEnable(0, TRUE), D3D_OK);
    Clear();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // The vertex format isn't set again, since the device keeps it from the first picture.
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(LitVertex)), D3D_OK);
    pixels = Finish();
    EXPECT_EQ(At(pixels, 300, 10), kClear);
    // 0.8 * 0.96 * 255 is 195.84, and the ambient adds 0.2 * 48 = 9.6 to red alone. Rounded, the
    // expected pixel is (205, 196, 196).
    const double diffuse = 0.8 * 0.96 * 255.0;
    const double ambientRed = 0.2 * 48.0;
    EXPECT_TRUE(Near(At(pixels, 60, 120), static_cast<int>(std::lround(diffuse + ambientRed)),
                     static_cast<int>(std::lround(diffuse)), static_cast<int>(std::lround(diffuse))));
}

TEST_F(PixelTest, FogFromTheFogTableIsSwitchedOnOnlyOnTheDevice)
{
    // A red triangle across the view at z = 25: halfway through the current
    // fog's 10 to 40.
    const ColourVertex triangle[3] = {
        {-40.0f, 40.0f, 25.0f, 0xFFFF0000}, {40.0f, -40.0f, 25.0f, 0xFFFF0000}, {-40.0f, -40.0f, 25.0f, 0xFFFF0000}};
    // With lighting off the colour in the vertices is used directly; these vertices have no
    // normals to light.
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    // This request goes through the cached setter and doesn't reach the device, so the first
    // picture is plain red even though fog was asked for.
    OXDX_SetRenderState(D3DRS_FOGENABLE, TRUE);
    Clear();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(OXDX_SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex));
    std::vector<Pixel> pixels = Finish();
    EXPECT_TRUE(Near(At(pixels, 100, 150), 255, 0, 0)) << "fog requests through the cache are dropped";

    const OXFOG_T* fog = OXFOG_Get();
    const D3DXVECTOR4& colour = fog->colour.getCurrent();
    // The table keeps the colour as floats, while the device wants bytes. Adding 0.5 before the
    // cut rounds to the nearest: 1.0 gives 255.5 and so 255.
    const D3DCOLOR fogColour = D3DCOLOR_ARGB(0xFF, static_cast<unsigned>(colour.x * 255.0f + 0.5f),
                                             static_cast<unsigned>(colour.y * 255.0f + 0.5f),
                                             static_cast<unsigned>(colour.z * 255.0f + 0.5f));
    // From here the fog states go straight to the device, past the cache that dropped the first
    // request.
    mDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_FOGCOLOR, fogColour);
    mDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Linear fog keeps (end - depth) / (end - start) of the drawn colour, here (40 - 25) / (40 -
    // 10) = 0.5. The three corners share one depth, so the vertex fog is even across the triangle.
    mDevice->SetRenderState(D3DRS_FOGSTART, Bits(fog->near.getCurrent()));
    mDevice->SetRenderState(D3DRS_FOGEND, Bits(fog->far.getCurrent()));
    Clear();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex));
    pixels = Finish();
    // Half red, half the fog's (0.7, 0.9, 1.0).
    EXPECT_TRUE(Near(At(pixels, 100, 150), 217, 115, 128, 3));
}

TEST_F(PixelTest, AlphaTestOfTheDefaultStateDropsOnlyFullyTransparentPixels)
{
    OXDX_SetRenderState(D3DRS_LIGHTING, FALSE);
    OXDX_SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    Clear();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // The two alphas are 0 and 1 out of 255, the values on either side of the limit being tested.
    for (const auto& [x, colour] : {std::pair{10.0f, 0x00FF0000u}, std::pair{50.0f, 0x01FF0000u}}) {
        // The corners go top left, top right, bottom left, bottom right, so the strip turns
        // clockwise and isn't culled.
        const ScreenVertex quad[4] = {{x, 10.0f, 0.0f, 1.0f, colour},
                                      {x + 20.0f, 10.0f, 0.0f, 1.0f, colour},
                                      {x, 30.0f, 0.0f, 1.0f, colour},
                                      {x + 20.0f, 30.0f, 0.0f, 1.0f, colour}};
        mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    }
    const std::vector<Pixel> pixels = Finish();
    EXPECT_EQ(At(pixels, 20, 20), kClear);
    // No allowance is given: a pixel with alpha 1 that passes is written as full red, so the alpha
    // decides only whether it is drawn and doesn't fade it.
    EXPECT_TRUE(Near(At(pixels, 60, 20), 255, 0, 0, 0));
}

TEST_F(PixelTest, BlendModes)
{
    // Source (a 128, r 255, g 128, b 64) over destination (64, 128, 192).
    constexpr D3DCOLOR kSource = 0x80FF8040;
    constexpr D3DCOLOR kDestination = 0xFF4080C0;
    const double a = 128.0 / 255.0;
    // Pairs an engine blend mode with the formula it should follow. Colours and alpha run from 0
    // to 1, and formulas that don't use the source alpha leave the last parameter unnamed.
    struct Mode {
        u32 mode;
        double (*blend)(double s, double d, double a);
    };
    const Mode modes[] = {
        {OXDX_BLEND_HALF, [](double s, double d, double a) { return s * a + d * (1.0 - a); }},
        {OXDX_BLEND_ADD, [](double s, double d, double a) { return s * a + d; }},
        {OXDX_BLEND_SUB, [](double s, double d, double) { return d * (1.0 - s); }},
        {OXDX_BLEND_MUL, [](double s, double d, double) { return d * s; }},
        {OXDX_BLEND_NEGA, [](double s, double d, double) { return s * (1.0 - d); }},
        {OXDX_BLEND_LOGIC, [](double s, double d, double) { return s * (1.0 - d) + d * (1.0 - s); }},
    };

    // The destination colour is laid down once. Each mode then draws on its own patch, so no mode
    // blends over another's result.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kDestination, 1.0f, 0);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    OXDX_SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    for (const Mode& mode : modes) {
        OXDX_SetBlendMode(mode.mode);
        // The mode's number sets its column: mode 3 starts at x = 130 and is read at x = 140, in
        // the middle of its quad. The numbers must differ and stay at 7 or below, or quads would
        // overlap or leave the 320 pixels.
        const float x = 10.0f + 40.0f * static_cast<float>(mode.mode);
        const ScreenVertex quad[4] = {{x, 10.0f, 0.0f, 1.0f, kSource},
                                      {x + 20.0f, 10.0f, 0.0f, 1.0f, kSource},
                                      {x, 30.0f, 0.0f, 1.0f, kSource},
                                      {x + 20.0f, 30.0f, 0.0f, 1.0f, kSource}};
        mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    }
    const std::vector<Pixel> pixels = Finish();
    for (const Mode& mode : modes) {
        int expected[3];
        for (int i = 0; i < 3; ++i) {
            // i = 0, 1, 2 gives the shifts 16, 8 and 0, so the results are in the red, green, blue
            // order that Near expects.
            const int shift = 16 - 8 * i;
            const double s = Channel(kSource, shift) / 255.0;
            const double d = Channel(kDestination, shift) / 255.0;
            // The clamp mirrors the device, which limits blended colours to the range 0 to 1. For
            // red in OXDX_BLEND_HALF, s = 1 and d = 64/255, so 128 + 64 * 127/255 = 159.87,
            // rounded to 160; OXDX_BLEND_SUB gives 0 there because 1 - s is 0.
            expected[i] = static_cast<int>(std::lround(std::clamp(mode.blend(s, d, a), 0.0, 1.0) * 255.0));
        }
        EXPECT_TRUE(Near(At(pixels, 20 + 40 * mode.mode, 20), expected[0], expected[1], expected[2]))
            << OXDX_GetBlendModeName(mode.mode);
    }
}

} // namespace
} // namespace lvtest
