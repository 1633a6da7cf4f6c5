// Drawing read back pixel by pixel: pre-transformed quads 1:1, pixel
// centres, depth and winding of transformed geometry, lighting and fog,
// blending, and the vertex and index buffer draws.
#include "DeviceFixture.h"

#include <cmath>
#include <cstring>

namespace lvtest {
namespace {

// Laid out for D3DFVF_XYZ | D3DFVF_NORMAL: the position, then the normal, with no padding. Its
// size is passed as the stride, so the fields must stay in this order.
struct NVertex {
    float x, y, z;
    float nx, ny, nz;
};

// The colour comes after the normal because a flexible vertex format fixes that order, whatever
// the order of the flags.
struct NCVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
};

// The empty initialiser zeroes the matrix, so only the diagonal has to be written.
D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// World units are the render target's pixels (y down), depth 0..1.
D3DMATRIX PixelProjection(float width, float height)
{
    // For a 64 x 48 target x = 0 gives -1 and x = 64 gives 64 * 2/64 - 1 = 1, while y = 0 gives 1
    // and y = 48 gives -1. W stays 1, so z goes through as the depth without a division.
    D3DMATRIX m{};
    m._11 = 2.0f / width;
    m._22 = -2.0f / height;
    m._33 = 1.0f;
    m._41 = -1.0f;
    m._42 = 1.0f;
    m._44 = 1.0f;
    return m;
}

// Left-handed perspective as the game builds it (W-friendly: _34 = 1).
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf)
{
    // With _34 = 1 and _44 = 0 the view depth becomes w. Depth after the division is 0 at zn and 1
    // at zf; for planes 1 and 100 a point at 5 gets (100/99 * 5 - 100/99) / 5, about 0.81.
    D3DMATRIX m{};
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Render states are DWORDs, and the fog distances are read from them as float bits. A plain cast
// of 10.0f would pass the integer 10 instead of 0x41200000.
DWORD Bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Starts a test with a device, an opaque black target, depth 1 and an open scene. The tests rely
// on that: black marks pixels nothing was drawn on, and EndAndRead ends the scene opened here.
class DrawTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    }

    // World, view and projection that make world units the target's pixels.
    void UsePixelSpace()
    {
        // World and view are identity, so a vertex's z is both its view depth and, through the
        // projection, its depth buffer value.
        const D3DMATRIX projection = PixelProjection(kWidth, kHeight);
        const D3DMATRIX identity = Identity();
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        mDevice->SetTransform(D3DTS_VIEW, &identity);
        mDevice->SetTransform(D3DTS_WORLD, &identity);
    }

    // The engine's 2D states: lighting off, stage 0 modulating colour and
    // alpha, no depth test.
    void Use2DStates()
    {
        // Lighting is on by default and has to be turned off for vertex colours to show as given.
        // Stage 0 already modulates colour by default, but its default alpha operation takes only
        // the first argument, so the vertex alpha would be lost without the last line.
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
};

// Draws the same 4 x 4 texture under two placement rules and expects exact texels from both, then
// checks the pixels just outside the quads to pin the edges down.
TEST_F(DrawTest, PreTransformedQuadsMapTexelsOneToOne)
{
    Use2DStates();
    std::vector<Pixel> texels(16);
    for (int i = 0; i < 16; ++i) {
        // Gives the texels different colours, so a shifted or swapped one shows. No channel
        // overflows: texel 15 is 0xFFF1C599, and alpha stays 0xFF.
        texels[i] = 0xFF000000u | static_cast<Pixel>(i * 0x0F0B07 + 0x102030);
    }
    IDirect3DTexture9* texture = MakeTexture(4, 4, texels);
    ASSERT_EQ(mDevice->SetTexture(0, texture), D3D_OK);

    // Direct3D's own rule: quad edges half a pixel before the pixel centres.
    DrawQuad(9.5f, 19.5f, 4.0f, 4.0f, 0xFFFFFFFF);
    // The engine's rule: edges on whole pixels, texel coordinates shifted
    // by half a texel, linear filtering that must land on texel centres.
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Pixel 30 + i gets u = 0.5/4 + i/4, the centre of texel i, so linear filtering has nothing to
    // mix in. The shift is needed because the pixel centre lies on the quad's edge here, where
    // unshifted coordinates would fall between two texels.
    DrawQuad(30.0f, 20.0f, 4.0f, 4.0f, 0xFFFFFFFF, 0.5f / 4, 0.5f / 4, 4.5f / 4, 4.5f / 4);
    // Without a texture the vertex colour shows as it is (bytes B, G, R, A).
    mDevice->SetTexture(0, nullptr);
    // Left and top edges count as covered, right and bottom ones do not, so edges at 40 and 43
    // cover pixels 40 to 42.
    DrawQuad(40.0f, 2.0f, 3.0f, 3.0f, 0xFF204080);

    const std::vector<Pixel> pixels = EndAndRead();
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            EXPECT_EQ(At(pixels, 10 + x, 20 + y), texels[y * 4 + x]) << "point sampled texel " << x << "," << y;
            EXPECT_EQ(At(pixels, 30 + x, 20 + y), texels[y * 4 + x]) << "linear sampled texel " << x << "," << y;
        }
    }
    // The first quad spans 9.5 to 13.5 across and 19.5 to 23.5 down, so columns 9 and 14 and row
    // 24 must keep the background.
    EXPECT_EQ(At(pixels, 9, 20), 0xFF000000u);
    EXPECT_EQ(At(pixels, 14, 20), 0xFF000000u);
    EXPECT_EQ(At(pixels, 10, 24), 0xFF000000u);
    EXPECT_EQ(At(pixels, 40, 2), 0xFF204080u);
    EXPECT_EQ(At(pixels, 42, 4), 0xFF204080u);
    EXPECT_EQ(At(pixels, 43, 4), 0xFF000000u);
    texture->Release();
}

// Sends untransformed vertices through the whole pipeline, with a separate area of the target for
// coverage, depth and winding so that the checks do not disturb one another.
TEST_F(DrawTest, TransformedGeometryCoversPixelCentresTestsDepthAndCullsByWinding)
{
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    UsePixelSpace();
    mDevice->SetFVF(kLVertexFvf);
    mDevice->SetTexture(0, nullptr);
    // Leaves the vertex format alone, so it works only while kLVertexFvf is set.
    auto quad = [this](float x0, float y0, float x1, float y1, float z, D3DCOLOR colour) {
        // Clockwise on the screen: front facing.
        const LVertex v[4] = {{x0, y0, z, colour}, {x1, y0, z, colour}, {x0, y1, z, colour}, {x1, y1, z, colour}};
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex)), D3D_OK);
    };
    // Edges half a pixel before the centres cover exactly pixels 0..3.
    quad(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f, 0xFFFFFFFF);

    // Depth: the nearer quad wins whatever the order.
    quad(10.0f, 10.0f, 20.0f, 20.0f, 0.8f, 0xFFFF0000);
    // Red at 0.8 is already there. Green at 0.2 passes the depth test and stores its depth, so
    // blue at 0.5 fails although it is drawn later.
    quad(10.0f, 10.0f, 20.0f, 20.0f, 0.2f, 0xFF00FF00);
    quad(10.0f, 10.0f, 20.0f, 20.0f, 0.5f, 0xFF0000FF);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Lies behind what is stored, so it can show only because the depth test is off. It starts at
    // row 15 to leave the rows above for the nearest-depth check.
    quad(10.0f, 15.0f, 20.0f, 20.0f, 0.9f, 0xFFFFFF00);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);

    // Winding: the default culls counter-clockwise triangles.
    const LVertex clockwise[3] = {{30, 10, 0.1f, 0xFFFF00FF}, {40, 10, 0.1f, 0xFFFF00FF}, {30, 20, 0.1f, 0xFFFF00FF}};
    // The same shape as the clockwise triangle with its last two vertices swapped, which alone
    // reverses the winding.
    const LVertex counter[3] = {{50, 10, 0.1f, 0xFF00FFFF}, {50, 20, 0.1f, 0xFF00FFFF}, {60, 10, 0.1f, 0xFF00FFFF}};
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(LVertex));
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(LVertex));
    // Both windings are drawn again 20 rows lower with the cull mode reversed, so a device that
    // ignored the state, or had the two modes mixed up, fails one of the four checks.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    const LVertex clockwiseLow[3] = {{30, 30, 0.1f, 0xFFFF00FF}, {40, 30, 0.1f, 0xFFFF00FF}, {30, 40, 0.1f, 0xFFFF00FF}};
    const LVertex counterLow[3] = {{50, 30, 0.1f, 0xFF00FFFF}, {50, 40, 0.1f, 0xFF00FFFF}, {60, 30, 0.1f, 0xFF00FFFF}};
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwiseLow, sizeof(LVertex));
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counterLow, sizeof(LVertex));
    // Screen-space vertices follow the same rule.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    mDevice->SetFVF(kTLVertexFvf);
    // Depth 0 passes the depth test against the cleared 1, so a black pixel here comes from
    // culling and not from depth.
    const TLVertex screenCounter[3] = {{2, 30, 0, 1, 0xFFFFFFFF, 0, 0},
                                       {2, 40, 0, 1, 0xFFFFFFFF, 0, 0},
                                       {12, 30, 0, 1, 0xFFFFFFFF, 0, 0}};
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, screenCounter, sizeof(TLVertex));

    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 4, 3), 0xFF000000u);
    EXPECT_EQ(At(pixels, 3, 4), 0xFF000000u);
    EXPECT_EQ(At(pixels, 12, 12), 0xFF00FF00u) << "nearest depth";
    EXPECT_EQ(At(pixels, 12, 17), 0xFFFFFF00u) << "depth test off";
    EXPECT_EQ(At(pixels, 32, 12), 0xFFFF00FFu) << "clockwise kept under D3DCULL_CCW";
    EXPECT_EQ(At(pixels, 52, 12), 0xFF000000u) << "counter-clockwise culled under D3DCULL_CCW";
    EXPECT_EQ(At(pixels, 32, 32), 0xFF000000u) << "clockwise culled under D3DCULL_CW";
    EXPECT_EQ(At(pixels, 52, 32), 0xFF00FFFFu) << "counter-clockwise kept under D3DCULL_CW";
    EXPECT_EQ(At(pixels, 4, 32), 0xFF000000u) << "screen-space counter-clockwise culled";
}

// Splits the target into four columns of 16 pixels, draws one lighting case into each through its
// own viewport and samples the middle: x = 8, 24, 40 and 56.
TEST_F(DrawTest, LightsLiveInWorldSpaceAndFogFollowsViewDepth)
{
    // A field of view of 90 degrees makes yScale 1. Five units ahead the view reaches 5 units up
    // and about 6.7 sideways, so squares of 20 units either way fill their viewport.
    const D3DMATRIX projection = Perspective(1.5707964f, static_cast<float>(kWidth) / kHeight, 1.0f, 100.0f);
    D3DMATRIX view = Identity();
    const D3DMATRIX world = Identity();
    mDevice->SetTransform(D3DTS_PROJECTION, &projection);
    mDevice->SetTransform(D3DTS_WORLD, &world);

    D3DMATERIAL9 material{};
    material.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    mDevice->SetMaterial(&material);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    // Set before the view: the light stays where the world has it.
    mDevice->SetLight(3, &light);
    // Slot 3 is used with the slots below it never set. The light travels along +z, so a normal of
    // (0, 0, -1) faces it fully.
    mDevice->LightEnable(3, TRUE);
    mDevice->SetTransform(D3DTS_VIEW, &view);
    mDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    mDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    // With vertex fog off, the table mode decides. Linear fog keeps (end - depth) / (end - start)
    // of the colour, here (10 - 5) / 10 = 0.5.
    mDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    mDevice->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));
    mDevice->SetRenderState(D3DRS_FOGEND, Bits(10.0f));
    // The turned view mirrors the second square on the screen and so reverses its winding; default
    // culling would remove it.
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // A square five units ahead, facing the eye and the light.
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    const NVertex front[4] = {{-20, 20, 5, 0, 0, -1}, {20, 20, 5, 0, 0, -1}, {-20, -20, 5, 0, 0, -1},
                              {20, -20, 5, 0, 0, -1}};
    const D3DVIEWPORT9 left{0, 0, 16, kHeight, 0.0f, 1.0f};
    mDevice->SetViewport(&left);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, front, sizeof(NVertex));

    // Turned half way round the eye looks at a square behind it that faces
    // away from the light: in world space it is unlit.
    view._11 = -1.0f;
    // Negating x and z is half a turn about the y axis, which brings the square at z = -5 to view
    // depth 5. A light wrongly kept in eye space would meet the turned normal (0, 0, -1) and light
    // the square.
    view._33 = -1.0f;
    mDevice->SetTransform(D3DTS_VIEW, &view);
    const NVertex back[4] = {{-20, 20, -5, 0, 0, 1}, {20, 20, -5, 0, 0, 1}, {-20, -20, -5, 0, 0, 1},
                             {20, -20, -5, 0, 0, 1}};
    const D3DVIEWPORT9 middle{16, 0, 16, kHeight, 0.0f, 1.0f};
    mDevice->SetViewport(&middle);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, back, sizeof(NVertex));

    // A diffuse vertex colour takes the material's diffuse part; fog off.
    view = Identity();
    mDevice->SetTransform(D3DTS_VIEW, &view);
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // With a colour in the vertex, the default material source takes diffuse from it: green 1 x
    // light 0.5 plus ambient 0.05 gives 0.55, or 0x8C. Ambient still comes from the material.
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    const NCVertex green[4] = {{-20, 20, 5, 0, 0, -1, 0xFF00FF00}, {20, 20, 5, 0, 0, -1, 0xFF00FF00},
                               {-20, -20, 5, 0, 0, -1, 0xFF00FF00}, {20, -20, 5, 0, 0, -1, 0xFF00FF00}};
    const D3DVIEWPORT9 third{32, 0, 16, kHeight, 0.0f, 1.0f};
    mDevice->SetViewport(&third);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, green, sizeof(NCVertex));
    // And without one the material is back.
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    const D3DVIEWPORT9 fourth{48, 0, 16, kHeight, 0.0f, 1.0f};
    mDevice->SetViewport(&fourth);
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, front, sizeof(NVertex));

    const std::vector<Pixel> pixels = EndAndRead();
    // ambient 0.2 x 0.25 + diffuse 0.8 x light (1, 0.5, 0.25), half fogged
    // towards blue at depth 5 of 0..10.
    EXPECT_TRUE(ArgbNear(At(pixels, 8, 24), 0xFF6C399F, 2));
    // Unlit: ambient only, half fogged.
    EXPECT_TRUE(ArgbNear(At(pixels, 24, 24), 0xFF060686, 2));
    // Green vertices: ambient + (0, 1, 0) x light, no fog.
    EXPECT_TRUE(ArgbNear(At(pixels, 40, 24), 0xFF0D8C0D, 2));
    // The first square's lighting without fog: 0.8 x (1, 0.5, 0.25) + 0.05 gives 0.85, 0.45 and
    // 0.25, or D9, 73 and 40. It shows that the vertex colour of the draw before did not stick.
    EXPECT_TRUE(ArgbNear(At(pixels, 56, 24), 0xFFD97340, 2));
}

// Gives each pair of blend factors its own 4 x 4 square in the top rows, then checks the alpha
// test lower down on both sides of its limits.
TEST_F(DrawTest, BlendModesOfTheGameAndTheAlphaTest)
{
    // The expected values follow from the two factors. For the first case red is 255 x 0.5 + 64 x
    // 0.5, about 0xA0, while green and blue are halves of 0x60 and 0x80.
    struct Case {
        DWORD source;
        DWORD destination;
        Pixel expected;
    };
    // Source 0x80FF0000 (alpha 128) over 0xFF406080.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFA03040},   // s a + d (1 - a)
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFFC06080},           // s a + d
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFF006080},       // d (1 - s)
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF400000},         // s d
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFBF0000},      // s (1 - d)
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, 0xFFBF6080}, // s (1 - d) + d (1 - s)
        {D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, 0xFF703C40},   // s d + d (1 - d)
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0xFFFF0000},               // opaque
    };
    Use2DStates();
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    UINT x = 0;
    for (const Case& c : cases) {
        const D3DRECT area{static_cast<LONG>(x), 0, static_cast<LONG>(x + 4), 4};
        // Paints just this case's square with the destination colour; the rest stays black for the
        // alpha test checks. Clear ignores the blend states left by the case before.
        mDevice->Clear(1, &area, D3DCLEAR_TARGET, 0xFF406080, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_SRCBLEND, c.source);
        mDevice->SetRenderState(D3DRS_DESTBLEND, c.destination);
        DrawQuad(static_cast<float>(x), 0.0f, 4.0f, 4.0f, 0x80FF0000);
        x += 4;
    }
    // The game's default alpha test drops fully transparent texels even
    // without blending.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0);
    // Alpha 0 and 1 are the two values next to the limit of "not equal to 0". Blending is off, so
    // the one that passes is stored as full white whatever its alpha.
    DrawQuad(0.0f, 10.0f, 4.0f, 4.0f, 0x00FFFFFF);
    DrawQuad(4.0f, 10.0f, 4.0f, 4.0f, 0x01FFFFFF);
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0x80);
    // 0x7F and 0x80 lie on either side of the reference, so the comparison must be exact and must
    // include equality.
    DrawQuad(8.0f, 10.0f, 4.0f, 4.0f, 0x7FFFFFFF);
    DrawQuad(12.0f, 10.0f, 4.0f, 4.0f, 0x80FFFFFF);

    const std::vector<Pixel> pixels = EndAndRead();
    x = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(ArgbNear(At(pixels, x + 2, 2), c.expected, 2)) << "blend " << c.source << "/" << c.destination;
        x += 4;
    }
    EXPECT_EQ(At(pixels, 1, 11), 0xFF000000u);
    EXPECT_EQ(At(pixels, 5, 11), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 9, 11), 0xFF000000u);
    EXPECT_EQ(At(pixels, 13, 11), 0xFFFFFFFFu);
}

// Draws one square in three ways, as a fan from a vertex buffer, indexed with a base vertex, and
// indexed from the caller's memory, in three places and colours so that a wrong vertex or index
// shows.
TEST_F(DrawTest, BufferDrawsAndIndexedDraws)
{
    Use2DStates();
    // The corners go round the square, which is the order a fan needs. The index list cuts the
    // same square along its other diagonal, and both its triangles stay clockwise.
    const TLVertex corners[4] = {{0, 0, 0, 1, 0xFFFF0000, 0, 0},
                                 {8, 0, 0, 1, 0xFFFF0000, 0, 0},
                                 {8, 8, 0, 1, 0xFFFF0000, 0, 0},
                                 {0, 8, 0, 1, 0xFFFF0000, 0, 0}};
    const WORD indices[6] = {0, 1, 3, 1, 2, 3};

    IDirect3DVertexBuffer9* vertices = nullptr;
    // Room for eight vertices, the two copies of the square; the draws below count on that size.
    ASSERT_EQ(mDevice->CreateVertexBuffer(sizeof(corners) * 2, 0, kTLVertexFvf, D3DPOOL_MANAGED, &vertices, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    // Two copies: the second moved 20 pixels right, reached by a base index.
    TLVertex* out = static_cast<TLVertex*>(data);
    for (int i = 0; i < 4; ++i) {
        out[i] = corners[i];
        out[4 + i] = corners[i];
        out[4 + i].x += 20.0f;
        out[4 + i].colour = 0xFF00FF00;
    }
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    ASSERT_EQ(mDevice->CreateIndexBuffer(sizeof(indices), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer, nullptr),
              D3D_OK);
    ASSERT_EQ(indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices, sizeof(indices));
    indexBuffer->Unlock();

    mDevice->SetFVF(kTLVertexFvf);
    ASSERT_EQ(mDevice->SetStreamSource(0, vertices, 0, sizeof(TLVertex)), D3D_OK);
    ASSERT_EQ(mDevice->SetIndices(indexBuffer), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    // The base index 4 is added to the indices, so index 0 reads vertex 4, the first of the green
    // copy. The buffer's indices themselves stay 0 to 3.
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    // A fan of two triangles needs four vertices, 6 to 9, but the buffer ends at 7. The call must
    // be refused instead of drawing.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 6, 2), D3DERR_INVALIDCALL) << "past the buffer's end";
    // The same from the caller's memory, 32-bit indices, moved down.
    TLVertex low[4];
    for (int i = 0; i < 4; ++i) {
        low[i] = corners[i];
        low[i].y += 20.0f;
        low[i].colour = 0xFF0000FF;
    }
    const DWORD wide[6] = {0, 1, 3, 1, 2, 3};
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, wide, D3DFMT_INDEX32, low,
                                              sizeof(TLVertex)),
              D3D_OK);
    // Both buffers are unbound and released before the frame is ended and read, so the draws
    // already made must not need them any longer.
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
    vertices->Release();
    indexBuffer->Release();

    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 7, 7), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 8, 7), 0xFF000000u);
    EXPECT_EQ(At(pixels, 20, 0), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 27, 7), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 0, 20), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 7, 27), 0xFF0000FFu);
}

// The frame just shown is what a read-back or a copy of the back buffer
// sees, even while the rasteriser may still be drawing it: each frame piles
// up blended layers under a last opaque one, and the next read comes right
// after the swap, before anything else is drawn. A copy made after the next
// frame is drawn, as the game's screen copy is, sees that frame.
TEST_F(DrawTest, ReadsAfterPresentSeeTheFrameJustShown)
{
    Use2DStates();
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    IDirect3DTexture9* work = nullptr;
    // The same size and format as the back buffer, so the StretchRect calls below copy without
    // scaling or converting.
    IDirect3DSurface9* workSurface = MakeTargetSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, &work);
    ASSERT_NE(workSurface, nullptr);
    IDirect3DSurface9* backBuffer = nullptr;
    // No other target has been set, so this is the back buffer. The call adds a reference, which
    // is dropped at the end of the test.
    ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);
    for (int frame = 0; frame < 24; ++frame) {
        // Gives the frames different colours, so an older frame read by mistake fails. The largest
        // product, 0x0A1428 x 24 = 0xF1E3C0, stays below the alpha byte.
        const D3DCOLOR colour = 0xFF000000u | static_cast<D3DCOLOR>(0x0A1428 * (frame + 1));
        // The layers only make work for the rasteriser. Their colour changes from one to the next
        // and the quad after them hides them.
        for (int layer = 0; layer < 200; ++layer) {
            DrawQuad(0.0f, 0.0f, kWidth, kHeight, 0x40000000u | static_cast<D3DCOLOR>(layer * 0x010203));
        }
        // Alpha is 0xFF, so even with blending on the result is exactly this colour and the checks
        // need no tolerance.
        DrawQuad(0.0f, 0.0f, kWidth, kHeight, colour);
        ASSERT_EQ(mDevice->EndScene(), D3D_OK);
        ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // The three kinds of check take turns: a direct read, a copy and then a read, and a copy
        // taken only after the next frame has been drawn. In 24 frames each gets 8 turns.
        if (frame % 3 == 0) {
            EXPECT_EQ(At(Read(), kWidth / 2, kHeight / 2), colour) << "read-back of frame " << frame;
        } else if (frame % 3 == 1) {
            ASSERT_EQ(mDevice->StretchRect(backBuffer, nullptr, workSurface, nullptr, D3DTEXF_NONE), D3D_OK);
            EXPECT_EQ(At(Read(workSurface), kWidth / 2, kHeight / 2), colour) << "copy of frame " << frame;
        }
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        if (frame % 3 == 2) {
            for (int layer = 0; layer < 200; ++layer) {
                DrawQuad(0.0f, 0.0f, kWidth, kHeight, 0x40000000u | static_cast<D3DCOLOR>(layer * 0x030201));
            }
            // The inverted colour differs from the frame just shown in every colour bit, so a copy
            // that still held the shown frame would fail.
            DrawQuad(0.0f, 0.0f, kWidth, kHeight, colour ^ 0x00FFFFFFu);
            ASSERT_EQ(mDevice->EndScene(), D3D_OK);
            ASSERT_EQ(mDevice->StretchRect(backBuffer, nullptr, workSurface, nullptr, D3DTEXF_NONE), D3D_OK);
            EXPECT_EQ(At(Read(workSurface), kWidth / 2, kHeight / 2), colour ^ 0x00FFFFFFu)
                << "copy during frame " << frame + 1;
            // The scene was closed for the copy, and the next round starts drawing at once, so it
            // is opened again.
            ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        }
    }
    backBuffer->Release();
    workSurface->Release();
    work->Release();
}

// Layers whose every vertex is fully transparent leave the colours as they
// are; what they still do to the depth buffer, and what a texture's own
// alpha makes of them, stays.
TEST_F(DrawTest, FullyTransparentLayersKeepTheirEffectOnDepth)
{
    Use2DStates();
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // DrawQuad puts both layers at depth 0 and the buffer was cleared to 1. Once the transparent
    // layer has written its 0, the green quad is not less and fails; if it wrote nothing, green
    // passes against 1.
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // The field behindShows is true where the transparent layer must leave the depth buffer as it
    // was.
    struct Case {
        const char* name;
        BOOL depthWrite;
        BOOL alphaTest;
        bool behindShows;
    };
    const Case cases[] = {{"depth written by the transparent layer", TRUE, FALSE, false},
                          {"transparent pixels dropped by the alpha test", TRUE, TRUE, true},
                          {"no depth write", FALSE, FALSE, true}};
    UINT x = 0;
    for (const Case& c : cases) {
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, c.depthWrite);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
        // Set in each round, though it matters only while the test is on. Alpha 0 is not greater
        // than 0, so the layer's pixels are dropped before they can write depth; the green quad's
        // alpha of 0xFF passes.
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        mDevice->SetRenderState(D3DRS_ALPHAREF, 0);
        DrawQuad(static_cast<float>(x), 0.0f, 8.0f, 8.0f, 0x00FFFFFF);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        DrawQuad(static_cast<float>(x), 0.0f, 8.0f, 8.0f, 0xFF00FF00);
        x += 10;
    }
    // The texture's alpha, not the vertex's, reaches the output here.
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Opaque white, so the modulated colour stays the vertex's red while the alpha becomes 1. A
    // check of the vertex alpha alone would take this quad for invisible.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {0xFFFFFFFFu});
    ASSERT_EQ(mDevice->SetTexture(0, texture), D3D_OK);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    DrawQuad(40.0f, 0.0f, 8.0f, 8.0f, 0x00FF0000);
    mDevice->SetTexture(0, nullptr);
    texture->Release();

    const std::vector<Pixel> pixels = EndAndRead();
    x = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(At(pixels, x + 4, 4), c.behindShows ? 0xFF00FF00u : 0xFF000000u) << c.name;
        x += 10;
    }
    // Full red shows that the draw was kept and that the texture's alpha of 1 was used for the
    // blend.
    EXPECT_EQ(At(pixels, 44, 4), 0xFFFF0000u);
}

// Draws that cannot change the picture are left out; each case here draws
// over the same background and depth, and a quad behind it shows whether
// it wrote depth. Wrongly left-out draws show as unchanged pixels.
TEST_F(DrawTest, DrawsThatChangeNothingAndDrawsThatDo)
{
    constexpr Pixel kBackground = 0xFF406080;
    // The field depthWritten tells whether a quad drawn behind the case must be hidden. It is kept
    // apart from the expected colour because a draw can leave the colour alone and still write
    // depth.
    struct Case {
        const char* name;
        BOOL blend;
        DWORD source;
        DWORD destination;
        DWORD operation;
        BOOL depthWrite;
        DWORD alphaFunction; // D3DCMP_ALWAYS: no alpha test
        DWORD alphaRef;
        D3DCOLOR colour;
        Pixel expected;
        bool depthWritten;
    };
    // Less obvious rows: reverse subtract takes source x alpha 0 from the target, which leaves it;
    // subtract takes the target from 0 and clamps to black; D3DBLEND_BOTHINVSRCALPHA overrides the
    // destination factor too, so alpha 0 gives source 1 and target 0. Keep "black added" at index
    // 7, since it is used by number below.
    const Case cases[] = {
        {"alpha test not-equal 0 drops alpha 0", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, TRUE,
         D3DCMP_NOTEQUAL, 0, 0x00FFFFFF, kBackground, false},
        {"alpha test less than 0 drops everything", FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE,
         D3DCMP_LESS, 0, 0x00FF0000, kBackground, false},
        {"alpha test equal to 0x10 drops alpha 0", FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE,
         D3DCMP_EQUAL, 0x10, 0x00FF0000, kBackground, false},
        {"alpha test greater-equal 1 drops alpha 0", FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE,
         D3DCMP_GREATEREQUAL, 1, 0x00FF0000, kBackground, false},
        {"alpha test never", FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE, D3DCMP_NEVER, 0, 0xFFFF0000,
         kBackground, false},
        {"alpha test greater-equal 0 passes alpha 0", FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, TRUE,
         D3DCMP_GREATEREQUAL, 0, 0x00FF0000, 0xFFFF0000, true},
        {"alpha test less-equal passes alpha 0, which writes depth", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
         D3DBLENDOP_ADD, TRUE, D3DCMP_LESSEQUAL, 0x80, 0x00FFFFFF, kBackground, true},
        {"black added", TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, D3DCMP_ALWAYS, 0, 0x80000000,
         kBackground, false},
        {"blue added", TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, FALSE, D3DCMP_ALWAYS, 0, 0x80000010,
         0xFF406090, false},
        {"black added, writing depth", TRUE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, TRUE, D3DCMP_ALWAYS, 0,
         0x80000000, kBackground, true},
        {"nothing taken away", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, FALSE, D3DCMP_ALWAYS, 0,
         0x00FFFFFF, kBackground, false},
        {"the target taken from nothing", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, FALSE,
         D3DCMP_ALWAYS, 0, 0x00FFFFFF, 0xFF000000, false},
        {"both inverse source alpha replaces the target", TRUE, D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE,
         D3DBLENDOP_ADD, FALSE, D3DCMP_ALWAYS, 0, 0x00FF0000, 0xFFFF0000, false},
        {"black's inverse keeps the target", TRUE, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, FALSE,
         D3DCMP_ALWAYS, 0, 0xFF000000, kBackground, false},
    };
    Use2DStates();
    mDevice->SetFVF(kTLVertexFvf);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // Clears the colour only. Depth is still 1 from SetUp, which the quads at 0.5 and 0.7 both
    // pass.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    // Used in place of DrawQuad because the depth must vary. It relies on the vertex format set
    // above.
    auto quad = [this](float x, float y, float z, D3DCOLOR colour) {
        const TLVertex v[4] = {{x, y, z, 1.0f, colour, 0.0f, 0.0f},
                               {x + 4.0f, y, z, 1.0f, colour, 0.0f, 0.0f},
                               {x, y + 4.0f, z, 1.0f, colour, 0.0f, 0.0f},
                               {x + 4.0f, y + 4.0f, z, 1.0f, colour, 0.0f, 0.0f}};
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
    };
    // Sets the complete list of states a case depends on, so nothing from the case before or from
    // setBehind carries over.
    auto setCase = [this](const Case& c) {
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        mDevice->SetRenderState(D3DRS_SRCBLEND, c.source);
        mDevice->SetRenderState(D3DRS_DESTBLEND, c.destination);
        mDevice->SetRenderState(D3DRS_BLENDOP, c.operation);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, c.depthWrite);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaFunction != D3DCMP_ALWAYS);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunction);
        mDevice->SetRenderState(D3DRS_ALPHAREF, c.alphaRef);
    };
    // A plain opaque quad behind the case's, not writing depth.
    auto setBehind = [this]() {
        // The blend factors are left as they are, since they have no effect while blending is off.
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        setCase(c);
        quad(x, 0.0f, 0.5f, c.colour);
        // The second copy, eight rows lower, is for the depth check. The green quad at 0.7 fails
        // against a stored 0.5 and passes against the cleared 1.
        quad(x, 8.0f, 0.5f, c.colour);
        setBehind();
        quad(x, 8.0f, 0.7f, 0xFF00FF00);
        x += 4.0f;
    }
    // Colour and alpha taken from the texture factor instead of the vertex.
    setCase(cases[7]);
    // The states are those of "black added", and the vertex is black as well, but the colour now
    // comes from the texture factor: its blue 0x20 on the target's 0x80 gives 0xA0. Judging by the
    // vertex colour would leave the draw out.
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    mDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000020);
    quad(x, 0.0f, 0.5f, 0x00000000);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The reference is still 0 from the case's states. The factor's alpha of 0 fails the test
    // although the vertex alpha is 0xFF, so the quad must leave no trace.
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    mDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00FF0000);
    quad(x, 8.0f, 0.5f, 0xFFFFFFFF);

    const std::vector<Pixel> pixels = EndAndRead();
    UINT column = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(ArgbNear(At(pixels, column + 2, 2), c.expected, 1)) << c.name;
        // Where depth was written the case's own colour stays on top; otherwise the opaque green
        // covers it, whatever the case drew.
        EXPECT_EQ(At(pixels, column + 2, 10), c.depthWritten ? c.expected : 0xFF00FF00u) << c.name;
        column += 4;
    }
    // The 14 cases fill columns 0 to 55, so the texture factor's quads sit at 56 to 59, still
    // inside the 64 pixel target.
    EXPECT_EQ(At(pixels, column + 2, 2), 0xFF4060A0u) << "texture factor's colour added";
    EXPECT_EQ(At(pixels, column + 2, 10), kBackground) << "texture factor's alpha 0 dropped";
}

// Added black still adds what lighting and fog make of it, and alpha where
// the target stores alpha.
TEST_F(DrawTest, AddedBlackStillAddsLightFogAndTargetAlpha)
{
    // Source and destination factors are both one over a black background, so a pixel ends up as
    // exactly what the draw added.
    Use2DStates();
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    UsePixelSpace();
    mDevice->SetFVF(kLVertexFvf);
    auto quad = [this](float x0, float y0) {
        // The vertex colour adds nothing by itself, so any change in the pixel comes from the
        // lighting or the fog.
        const D3DCOLOR black = 0x80000000;
        const LVertex v[4] = {{x0, y0, 0.5f, black}, {x0 + 4, y0, 0.5f, black}, {x0, y0 + 4, 0.5f, black},
                              {x0 + 4, y0 + 4, 0.5f, black}};
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex)), D3D_OK);
    };
    // Ambient light only.
    D3DMATERIAL9 material{};
    // No light is enabled and the material gives off nothing, so the lit colour is the ambient
    // state times 1, 0x20 in each channel.
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    mDevice->SetMaterial(&material);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    mDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    quad(0.0f, 0.0f);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Fog that has swallowed everything past depth 0.
    mDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    mDevice->SetRenderState(D3DRS_FOGCOLOR, 0xFF004000);
    mDevice->SetRenderState(D3DRS_FOGSTART, Bits(0.0f));
    // The quad's depth of 0.5 lies far beyond the end at 0.01, so the fog factor clamps to 0 and
    // the black is replaced by the fog colour.
    mDevice->SetRenderState(D3DRS_FOGEND, Bits(0.01f));
    quad(8.0f, 0.0f);
    mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // The same quad with neither light nor fog is the control: it must leave the background as it
    // is.
    quad(16.0f, 0.0f);
    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_TRUE(ArgbNear(At(pixels, 2, 2), 0xFF202020, 1)) << "ambient light";
    EXPECT_TRUE(ArgbNear(At(pixels, 10, 2), 0xFF004000, 1)) << "fog colour";
    EXPECT_EQ(At(pixels, 18, 2), 0xFF000000u) << "nothing added";

    // A target with alpha gets the added alpha; alpha 0 over it keeps it.
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* surface = MakeTargetSurface(8, 8, D3DFMT_A8R8G8B8, &target);
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface9* backBuffer = nullptr;
    // Keeps the back buffer so that it can be put back after drawing into the texture.
    ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, surface), D3D_OK);
    // EndAndRead closed the first scene, so drawing into the new target needs another.
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x10406080, 1.0f, 0);
    mDevice->SetFVF(kTLVertexFvf);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The black leaves the colour alone, but alpha is added too: 0x10 + 0x80 = 0x90. That would go
    // unseen on the back buffer, whose format keeps no alpha.
    DrawQuad(0.0f, 0.0f, 4.0f, 8.0f, 0x80000000);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // White times alpha 0 adds nothing to the colour, and alpha 0 times 0 adds nothing to the
    // stored alpha.
    DrawQuad(4.0f, 0.0f, 4.0f, 8.0f, 0x00FFFFFF);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    const std::vector<Pixel> stored = Read(surface);
    // The target is 8 pixels wide, so the width is passed to At; its default is the back buffer's.
    EXPECT_TRUE(ArgbNear(At(stored, 2, 2, 8), 0x90406080, 1)) << "alpha added";
    EXPECT_EQ(At(stored, 6, 2, 8), 0x10406080u) << "alpha 0 added to nothing";
    // The device gets its back buffer back before the texture's last references here are dropped.
    mDevice->SetRenderTarget(0, backBuffer);
    backBuffer->Release();
    surface->Release();
    target->Release();
}

// A stage without a texture reads white; where that changes nothing the
// stage is passed over, elsewhere the white must still show.
TEST_F(DrawTest, StagesWithoutATextureReadWhite)
{
    // A case sets up stage 0 completely and adds stage 1 where secondOp is not kOff. The expected
    // colour shows which of white, yellow and diffuse reached the output, and with which alpha.
    struct Case {
        const char* name;
        bool yellowFirst; // stage 0 samples a yellow texture
        DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1;
        DWORD secondOp, secondArg1; // stage 1, without a texture
        Pixel expected;
    };
    constexpr DWORD kOff = D3DTOP_DISABLE;
    // Vertices 0x80FF00FF (half magenta) blended over blue.
    const Case cases[] = {
        {"modulated by white", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         kOff, 0, 0xFF8000FF},
        {"alpha of white", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
         kOff, 0, 0xFFFF00FF},
        {"white selected", false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
         kOff, 0, 0xFF8080FF},
        {"white's complement", false, D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
         D3DTOP_SELECTARG2, D3DTA_TEXTURE, kOff, 0, 0xFF000080},
        {"diffuse selected after a texture", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0xFF8000FF},
        {"white modulated after a texture", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE, 0xFF800080},
    };
    Use2DStates();
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Yellow times the magenta vertex leaves red. Selecting diffuse in stage 1 therefore brings
    // magenta back, while modulating by white keeps the red, and the last two cases can be told
    // apart.
    IDirect3DTexture9* yellow = MakeTexture(1, 1, {0xFFFFFF00u});
    float x = 0.0f;
    for (const Case& c : cases) {
        // Stage states persist between draws, so the arguments are set again for each case, even
        // those it does not use.
        mDevice->SetTexture(0, c.yellowFirst ? yellow : nullptr);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, c.colourArg1);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, c.colourArg2);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
        // Where alpha is modulated with white or taken from the second argument, it is the
        // vertex's 0x80 and half of the blue shows through. Only "alpha of white" comes out
        // opaque.
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(1, D3DTSS_COLOROP, c.secondOp);
        mDevice->SetTextureStageState(1, D3DTSS_COLORARG1, c.secondArg1);
        // The current value is the result of stage 0, so modulating it by the white of an empty
        // stage must hand it on unchanged.
        mDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        DrawQuad(x, 0.0f, 4.0f, 4.0f, 0x80FF00FF);
        x += 4.0f;
    }
    mDevice->SetTexture(0, nullptr);
    yellow->Release();

    const std::vector<Pixel> pixels = EndAndRead();
    UINT column = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(ArgbNear(At(pixels, column + 2, 2), c.expected, 2)) << c.name;
        column += 4;
    }
}

// Blending left off for layers whose alpha is 1 everywhere must not show:
// any texel, vertex or material alpha below 1 still blends.
TEST_F(DrawTest, OnlyFullyOpaqueLayersDrawUnblended)
{
    Use2DStates();
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Two texels side by side, each over 4 pixels.
    IDirect3DTexture9* opaque = MakeTexture(2, 1, {0xFFFF0000u, 0xFFFF0000u});
    // One texel is opaque and one is not, so a texture has to be judged by all its texels and not
    // by the first.
    IDirect3DTexture9* halfSeen = MakeTexture(2, 1, {0xFFFF0000u, 0x80FF0000u});
    mDevice->SetTexture(0, opaque);
    DrawQuad(0.0f, 0.0f, 8.0f, 4.0f, 0xFFFFFFFF);
    // The texture is opaque but the vertices are not. Modulated alpha is 0x80, which leaves half
    // of the blue: 0xFF80007F.
    DrawQuad(16.0f, 0.0f, 8.0f, 4.0f, 0x80FFFFFF);
    mDevice->SetTexture(0, halfSeen);
    DrawQuad(8.0f, 0.0f, 8.0f, 4.0f, 0xFFFFFFFF);
    // The opaque texture made see-through after it was drawn with.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(opaque->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The texture has a single row, so its second texel can be indexed without the pitch. The
    // quads drawn before this must keep the old texel, and the one drawn after must use the new
    // alpha.
    static_cast<Pixel*>(locked.pBits)[1] = 0x00FF0000u;
    ASSERT_EQ(opaque->UnlockRect(0), D3D_OK);
    mDevice->SetTexture(0, opaque);
    DrawQuad(24.0f, 0.0f, 8.0f, 4.0f, 0xFFFFFFFF);
    // Past the edge of an opaque texture: its transparent border.
    IDirect3DTexture9* solid = MakeTexture(1, 1, {0xFFFF0000u});
    mDevice->SetTexture(0, solid);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    // The texture coordinate runs from 0 to 2 across 8 pixels. Pixel 42 reads 0.5, inside the
    // texture; pixel 46 reads 1.5, past its edge, where the default border colour is transparent.
    DrawQuad(40.0f, 0.0f, 8.0f, 4.0f, 0xFFFFFFFF, 0.0f, 0.0f, 2.0f, 1.0f);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    mDevice->SetTexture(0, nullptr);

    // Lit vertices without a colour take the material's alpha.
    UsePixelSpace();
    D3DMATERIAL9 material{};
    // The red comes from the emissive part and the alpha from the diffuse part, so with no light
    // enabled the result is red at half strength over blue.
    material.Diffuse = {0.0f, 0.0f, 0.0f, 0.5f};
    material.Emissive = {1.0f, 0.0f, 0.0f, 0.0f};
    mDevice->SetMaterial(&material);
    mDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    const NVertex lit[4] = {{32, 0, 0.5f, 0, 0, -1}, {40, 0, 0.5f, 0, 0, -1}, {32, 4, 0.5f, 0, 0, -1},
                            {40, 4, 0.5f, 0, 0, -1}};
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, lit, sizeof(NVertex)), D3D_OK);
    opaque->Release();
    halfSeen->Release();
    solid->Release();

    const std::vector<Pixel> pixels = EndAndRead();
    struct Expected {
        UINT x;
        Pixel colour;
        const char* name;
    };
    // A texel covers 4 pixels, so the two samples of a textured quad, 2 and 6 pixels in, fall on
    // different texels.
    const Expected expected[] = {
        {2, 0xFFFF0000, "opaque texel"},          {6, 0xFFFF0000, "opaque texel"},
        {10, 0xFFFF0000, "opaque texel"},         {14, 0xFF80007F, "half transparent texel"},
        {18, 0xFF80007F, "half transparent vertices"}, {22, 0xFF80007F, "half transparent vertices"},
        {26, 0xFFFF0000, "opaque texel"},         {30, 0xFF0000FF, "texel made transparent"},
        {36, 0xFF80007F, "material alpha"},       {42, 0xFFFF0000, "opaque texel"},
        {46, 0xFF0000FF, "transparent border"},
    };
    for (const Expected& e : expected) {
        EXPECT_TRUE(ArgbNear(At(pixels, e.x, 2), e.colour, 2)) << e.name << " at " << e.x;
    }
}

// Large draws send the queued work in batches; what is drawn after a batch
// still blends over what was drawn before it.
TEST_F(DrawTest, WorkSentInBatchesKeepsTheDrawingOrder)
{
    Use2DStates();
    // Enough triangles in one call to close a batch: the same quad many times.
    std::vector<TLVertex> quads;
    // Makes 16800 triangles in one call. They are opaque and cover the same pixels, so repeating
    // them leaves plain red.
    for (int i = 0; i < 8400; ++i) {
        const TLVertex corners[6] = {
            {0.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000, 0.0f, 0.0f},
            {0.0f, 4.0f, 0.0f, 1.0f, 0xFFFF0000, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 1.0f, 0xFFFF0000, 0.0f, 0.0f},
            {4.0f, 4.0f, 0.0f, 1.0f, 0xFFFF0000, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f, 1.0f, 0xFFFF0000, 0.0f, 0.0f},
        };
        quads.insert(quads.end(), corners, corners + 6);
    }
    ASSERT_EQ(mDevice->SetFVF(kTLVertexFvf), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(quads.size() / 3), quads.data(),
                                       sizeof(TLVertex)),
              D3D_OK);
    // Turned on only after the large draw, so the states of the two draws differ and the red must
    // not be blended.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Covers columns 2 to 5, half over the red square and half over the black background.
    DrawQuad(2.0f, 0.0f, 4.0f, 4.0f, 0x800000FF);
    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 1, 1), 0xFFFF0000u);
    // Blue at alpha 0x80 keeps 127/255 of the red, 0x7F, and adds 0x80 of blue. Had the large draw
    // landed after the blue quad, this pixel would be plain red.
    EXPECT_EQ(At(pixels, 3, 1), 0xFF7F0080u);
    EXPECT_EQ(At(pixels, 5, 1), 0xFF000080u);
}

} // namespace
} // namespace lvtest
