// The KIV layer's fixed-function state: defaults, 2D blend modes, ambient
// colour, lights, fog, the debug text and the logical screen's scale.
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Texture.h"
#include "KivFixture.h"
#include "port/d3dxsprite.h"

#include <utility>

namespace lvtest {
namespace {

// Opens a device at a chosen display mode, calls one of the layer's setters and reads the result
// back from the device, so the checks see what reached Direct3D and not what the layer remembers.
// The tests that draw do so between Begin and End and judge the pixels End returns. The start-up
// test at the end uses another fixture, which has the whole layer running before the test body
// begins. It therefore checks what start-up left behind, then shuts the layer down and starts it
// again itself.
class KivRenderStateTest : public KivTest {};

TEST_F(KivRenderStateTest, DefaultsAndTheirProjection)
{
    ASSERT_TRUE(OpenAt(0));
    // Both states are moved off the values expected below, so their checks can pass only if the
    // defaults call writes them.
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0);
    KIV_SetDefaultRenderStates();
    // NOTEQUAL against a reference of 0 rejects just the pixels of alpha 0; alpha 1 of 255 still
    // draws. The alpha test is on while blending is off, so cut-out texels need no blending.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_SPECULARENABLE, TRUE},
        {D3DRS_AMBIENT, 0x20202020},
        {D3DRS_LIGHTING, TRUE},
    };
    for (const auto& [state, value] : states) {
        EXPECT_EQ(RenderState(state), value) << "render state " << state;
    }
    // At stage 0 the current colour is the lit vertex colour, so colour and alpha both come out as
    // texture times vertex.
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stage[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_CURRENT},
        {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    };
    for (const auto& [type, value] : stage) {
        // None of the expected stage values is 0, so a read that fails cannot pass.
        DWORD got = 0;
        mDevice->GetTextureStageState(0, type, &got);
        EXPECT_EQ(got, value) << "stage state " << type;
    }
    // With no mip filter only the top level is sampled, even from a texture that carries a full
    // mip chain.
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> samplers[] = {
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},  {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    };
    for (const auto& [type, value] : samplers) {
        DWORD got = 0;
        mDevice->GetSamplerState(0, type, &got);
        EXPECT_EQ(got, value) << "sampler state " << type;
    }
    D3DXMATRIX projection;
    // 0.7853982 is a quarter of pi, a vertical field of 45 degrees. The y scale is cot(22.5
    // degrees), about 2.414, and the x scale is that divided by 4/3, about 1.811.
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 320.0f / 240.0f, 10.0f, 1500.0f);
    EXPECT_TRUE(MatrixNear(Transform(D3DTS_PROJECTION), projection));
}

// 16 & 15 is 0 and 17 & 15 is 1, so those modes give the factors of 0 and 1, while 19 falls on 3,
// which has none. The 2D object draws do tell 16 from 0: with opaque white, 0 takes the opaque
// path and 16 blends.
TEST_F(KivRenderStateTest, BlendModesByTheLowFourBits)
{
    ASSERT_TRUE(OpenAt(0));
    struct Case {
        s32 mode;
        DWORD source;
        DWORD destination;
    };
    // The result is source times the first factor plus screen times the second. With a white
    // source, mode 2 gives black and mode 6 gives the inverted screen.
    const Case cases[] = {
        {0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  {1, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {2, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},      {4, D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR},
        {6, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},     {7, D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR},
        {16, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {17, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    };
    for (const Case& c : cases) {
        // Cleared before each call so that a call turning it on would show. Whoever sets a mode
        // has to enable blending as well.
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        KIV_SetBlendMode(c.mode);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.source) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.destination) << "mode " << c.mode;
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE) << "the switch is left alone";
    }
    // Modes without factors leave the last ones.
    for (s32 mode : {3, 5, 8, 15, 19}) {
        // Mode 2 goes first because no other mode in the table has ZERO as its source factor, so
        // finding it afterwards means the second call wrote nothing.
        KIV_SetBlendMode(2);
        KIV_SetBlendMode(mode);
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), D3DBLEND_ZERO) << "mode " << mode;
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCCOLOR) << "mode " << mode;
    }
}

TEST_F(KivRenderStateTest, AmbientLightsAndFog)
{
    ASSERT_TRUE(OpenAt(0));
    // Alpha comes first. 0.5 * 255 = 127.5 is stored as 0x7F, where rounding would give 0x80; 0.2
    // * 255 = 51 is 0x33.
    KIV_SetAmbient(0.5f, 0.2f, 0.2f, 0.2f);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0x7F333333u) << "each product truncated";
    // The packed colour goes through unchanged; its four different bytes would reveal a swapped
    // order.
    KIV_SetAmbientColor(0x12345678);
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0x12345678u);

    const D3DXVECTOR3 direction(0.0f, -2.0f, 0.0f);
    // After the three diffuse parts come one ambient level, 0.4, and one specular level, 0.5.
    // Callers pass no alpha; all three colours get 1.
    KIV_SetDirLight(1, &direction, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
    D3DLIGHT9 light{};
    mDevice->GetLight(1, &light);
    BOOL enabled = FALSE;
    mDevice->GetLightEnable(1, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.y, -2.0f) << "not normalised";
    EXPECT_EQ(light.Diffuse.b, 0.3f);
    EXPECT_EQ(light.Diffuse.a, 1.0f);
    EXPECT_EQ(light.Specular.r, 0.5f);
    EXPECT_EQ(light.Specular.a, 1.0f);
    EXPECT_EQ(light.Ambient.g, 0.4f);
    EXPECT_EQ(light.Ambient.a, 1.0f);

    const D3DXVECTOR3 position(1.0f, 2.0f, 3.0f);
    KIV_SetPointLight(2, &position, 1.0f, 1.0f, 1.0f, 0.25f, 0.75f, 40.0f);
    mDevice->GetLight(2, &light);
    mDevice->GetLightEnable(2, &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.Position.z, 3.0f);
    EXPECT_EQ(light.Range, 40.0f);
    EXPECT_EQ(light.Specular.g, 0.75f);
    EXPECT_EQ(light.Specular.a, 0.0f) << "a point light's specular alpha is 0";
    EXPECT_EQ(light.Diffuse.a, 1.0f);
    EXPECT_EQ(light.Ambient.a, 1.0f);
    // Attenuation is 1 / (a0 + a1 * d + a2 * d * d), so with 0, 1, 0 the light falls off as 1 / d:
    // half at distance 2, a tenth at 10. At the range of 40 it is still 1/40 and is cut off there.
    EXPECT_EQ(light.Attenuation0, 0.0f);
    EXPECT_EQ(light.Attenuation1, 1.0f);
    EXPECT_EQ(light.Attenuation2, 0.0f);

    // The two floats are start and end in linear mode, but in the exponential mode below the first
    // is the density and the second is unused. Render states are DWORDs, so floats travel as their
    // bits: 20.0f reads back as 0x41A00000.
    KIV_SetFog(D3DFOG_LINEAR, 20.0f, 80.0f, 0xFF112233);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), TRUE);
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF112233u);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), D3DFOG_NONE);
    EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), D3DFOG_LINEAR);
    EXPECT_EQ(RenderState(D3DRS_FOGSTART), FloatBits(20.0f));
    EXPECT_EQ(RenderState(D3DRS_FOGEND), FloatBits(80.0f));
    KIV_SetFog(D3DFOG_EXP, 0.05f, 99.0f, 0xFF000000);
    EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), D3DFOG_EXP);
    EXPECT_EQ(RenderState(D3DRS_FOGDENSITY), FloatBits(0.05f));
    EXPECT_EQ(RenderState(D3DRS_FOGEND), FloatBits(80.0f)) << "the density mode leaves the end";
}

TEST_F(KivRenderStateTest, ScreenScaleIsTheBackBuffersHeightOver480)
{
    ASSERT_TRUE(OpenAt(8));
    // Mode 8 has a back buffer 720 high, and 720 / 480 = 1.5.
    EXPECT_EQ(KIV_GetScreenScale(), 1.5f);
    EXPECT_EQ(KIV_ScreenScale, 1.5f);
    // The scale is worked out from the present parameters on each call, so a changed height shows
    // at once. The real height goes back at the end, before the fixture closes the device.
    OXDX_GetPresentParameters()->BackBufferHeight = 480;
    EXPECT_EQ(KIV_GetScreenScale(), 1.0f);
    OXDX_GetPresentParameters()->BackBufferHeight = 720;
}

TEST_F(KivRenderStateTest, DebugTextDrawsThroughTheFontAndTheFontSurvivesAReset)
{
    ASSERT_TRUE(OpenAt(0));
    KIV_CreateFont();
    ASSERT_NE(KIV_Font, nullptr);
    ASSERT_NE(KIV_Sprite, nullptr);
    ID3DXFont* first = KIV_Font;
    // Our own reference keeps the first font alive through the reset, so that the Release further
    // down can report the count instead of touching a freed object.
    first->AddRef();

    Begin(0xFF000000);
    // Fog is on before the call and must be on after it, or whatever is drawn next would lose its
    // fog.
    mDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    KIV_DrawText("MMMM", 10, 10, 200, 40, 0xFFFFFFFF);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), TRUE);
    const std::vector<Pixel> pixels = End();
    // The mask drops the alpha, which is 0xFF in the cleared pixels too. The limit is loose
    // because the number of lit pixels depends on the font's shapes.
    int lit = 0;
    for (UINT y = 10; y < 30; ++y) {
        for (UINT x = 10; x < 60; ++x) {
            lit += (At(pixels, x, y) & 0xFFFFFF) != 0;
        }
    }
    EXPECT_GT(lit, 20) << "the text was drawn";

    // The shell's reset: lost notice, Reset, then the restore hook makes
    // font and sprite anew; the old ones are gone.
    ASSERT_EQ(ResetDevice([] { KIV_OnLostDevice(); }, [] { KIV_CreateFont(); }), D3D_OK);
    EXPECT_NE(KIV_Font, nullptr);
    EXPECT_NE(KIV_Sprite, nullptr);
    // A count of 0 means ours was the last reference, so the layer had given up its own before or
    // during the reset.
    EXPECT_EQ(first->Release(), 0u) << "the earlier font was released";

    KIV_ReleaseFont();
    EXPECT_EQ(KIV_Font, nullptr);
    EXPECT_EQ(KIV_Sprite, nullptr);
    // Nothing is asserted here: with no font the call has to return without using the null
    // pointers.
    KIV_DrawText("nothing", 0, 0, 10, 10, 0xFFFFFFFF);
}

class KivLayerStartTest : public KivLayerTest {};

TEST_F(KivLayerStartTest, StartUpPreparesTheLayerAndShutDownLetsGo)
{
    // Started by the fixture: views identity, records cleared, the sine
    // table, the fade's capture image, the texture table and the font.
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(KIV_ViewMtx[0], identity);
    EXPECT_EQ(KIV_ViewMtx[1], identity);
    EXPECT_EQ(GetCamera(1)->viewport.Width, 0u);
    // A sine of 1 is a quarter turn, so index 4096 stands for 90 degrees.
    EXPECT_EQ(KIV_SinTable[4096], 1.0f);
    ASSERT_NE(ScreenFade.capture, nullptr);
    EXPECT_NE(ScreenFade.capture->texture, nullptr);
    EXPECT_NE(KIV_Font, nullptr);
    EXPECT_NE(KIV_Sprite, nullptr);
    // The same value the defaults call sets, so start-up has applied the default render states.
    EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0x20202020u);

    const D3DXVECTOR3 eye(0, 0, -5), target(0, 0, 0), up(0, 1, 0);
    // Moves camera 0 off its cleared state: this view shifts z by 5 and its eye is not the origin,
    // so the checks after the restart have something to find cleared.
    KIV_SetView(0, &eye, &target, &up, nullptr);
    KIV_ReleaseDirect3D();
    // The test stops and starts the layer itself, so the fixture's flag is kept in step by hand.
    mStarted = false;
    EXPECT_EQ(ScreenFade.capture, nullptr);
    EXPECT_EQ(KIV_Font, nullptr);
    EXPECT_EQ(KIV_Sprite, nullptr);
    EXPECT_EQ(KIV_CurrentTexture, nullptr);

    // A new start clears the cameras again.
    ASSERT_TRUE(KIV_InitDirect3D());
    mStarted = true;
    EXPECT_EQ(KIV_ViewMtx[0], identity);
    EXPECT_EQ(GetCamera(0)->eye, D3DXVECTOR3(0, 0, 0));
}

} // namespace
} // namespace lvtest
