// The light and fog tables: the defaults the device state brings, colour
// conversion, the in-use rule and indices outside the tables.
#include "ScriptedFixture.h"

#include "Graphics/OrbGraphics.h"

namespace lvtest {
namespace {

using LightFogTest = ScriptedTest;

// Compares the four parts with the small rounding allowance of EXPECT_FLOAT_EQ, since many of the
// values are bytes divided by 255.
void ExpectColour(const D3DCOLORVALUE& colour, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(colour.r, r);
    EXPECT_FLOAT_EQ(colour.g, g);
    EXPECT_FLOAT_EQ(colour.b, b);
    EXPECT_FLOAT_EQ(colour.a, a);
}

TEST_F(LightFogTest, DefaultLightsAreInUseButLeftDisabledOnTheDevice)
{
    ASSERT_TRUE(InitScripted());
    const D3DLIGHT9* light0 = OXLIGHT_Get(0);
    const D3DLIGHT9* light1 = OXLIGHT_Get(1);
    ASSERT_NE(light0, nullptr);
    ASSERT_NE(light1, nullptr);
    // Null has two meanings here: records 2 and 3 exist but aren't in use, while 4 lies past the
    // end of the table.
    EXPECT_EQ(OXLIGHT_Get(2), nullptr);
    EXPECT_EQ(OXLIGHT_Get(3), nullptr);
    EXPECT_EQ(OXLIGHT_Get(4), nullptr);

    EXPECT_EQ(light0->Type, D3DLIGHT_DIRECTIONAL);
    ExpectColour(light0->Diffuse, 0.0f, 0.0f, 0.0f, 1.0f);
    ExpectColour(light0->Ambient, 48.0f / 255.0f, 0.0f, 0.0f, 0.0f);
    ExpectColour(light0->Specular, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(light0->Direction.x, -0.28f);
    EXPECT_FLOAT_EQ(light0->Direction.y, -0.03f);
    EXPECT_FLOAT_EQ(light0->Direction.z, -0.96f);
    EXPECT_FLOAT_EQ(light0->Falloff, 1.0f);
    EXPECT_FLOAT_EQ(light0->Attenuation1, 1.0f);
    ExpectColour(light1->Diffuse, 0.0f, 0.0f, 0.0f, 128.0f / 255.0f);
    ExpectColour(light1->Ambient, 48.0f / 255.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(light1->Direction.z, 1.0f);

    IDirect3DDevice9* device = OXDX_GetDevice();
    D3DLIGHT9 onDevice{};
    // The light's data reaches the device even though the light stays switched off there.
    ASSERT_EQ(device->GetLight(0, &onDevice), D3D_OK);
    EXPECT_FLOAT_EQ(onDevice.Direction.x, -0.28f);
    for (DWORD i = 0; i < 4; ++i) {
        // Starts as TRUE, so a call that fills in nothing fails the check instead of passing it.
        BOOL enabled = TRUE;
        device->GetLightEnable(i, &enabled);
        EXPECT_EQ(enabled, FALSE) << "light " << i;
    }
    // The final state alone would miss a light switched on and off again during the start, so the
    // recorded calls are searched too. The second argument is the enable flag.
    for (const D3D9Call& call : mCalls.calls) {
        if (call.method == "LightEnable") {
            EXPECT_EQ(call.args[1], 0u) << "LightEnable(" << call.args[0] << ", TRUE)";
        }
    }
}

TEST_F(LightFogTest, ColoursDirectionsAndTheResetRecord)
{
    ASSERT_TRUE(InitScripted());
    // A reset light becomes visible once it is set: red-only ambient,
    // direction along +x.
    OXLIGHT_Set(2);
    // The pointer is fetched after the set because an unused record gives null. It points at the
    // table's own record, so the setters below show through it without another fetch.
    D3DLIGHT9* light = OXLIGHT_Get(2);
    ASSERT_NE(light, nullptr);
    ExpectColour(light->Ambient, 0.2f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(light->Direction.x, 1.0f);

    // The colour is packed as alpha, red, green, blue: 0x80 is 128, 0xFF is 255, 0x40 is 64 and
    // 0x20 is 32, each divided by 255.
    OXLIGHT_SetDiffuse(2, 0x80FF4020);
    ExpectColour(light->Diffuse, 1.0f, 64.0f / 255.0f, 32.0f / 255.0f, 128.0f / 255.0f);
    // Specular and ambient keep their alpha.
    light->Specular.a = 0.5f;
    // The 0xFF alpha passed in is ignored: the 0.5 written by hand survives, and the ambient alpha
    // below stays at the 0 it had.
    OXLIGHT_SetSpecular(2, 0xFF336699);
    ExpectColour(light->Specular, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0.5f);
    OXLIGHT_SetAmbient(2, 0xFF010203);
    ExpectColour(light->Ambient, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 0.0f);

    // This vector is about 1.12 long, and the parts checked come back unchanged, so directions are
    // stored without being normalised.
    const float direction[3] = {0.0f, -1.0f, 0.5f};
    OXLIGHT_SetDirection(2, direction);
    float back[3] = {};
    OXLIGHT_GetDirection(2, back);
    EXPECT_FLOAT_EQ(back[1], -1.0f);
    EXPECT_FLOAT_EQ(back[2], 0.5f);

    // Resetting takes the record out of use again, so the getter goes back to null.
    OXLIGHT_Reset(2);
    EXPECT_EQ(OXLIGHT_Get(2), nullptr);

    // Outside the table nothing happens, on the device neither.
    mCalls.Clear();
    // 4 is the first index past the table and 7 lies well beyond it. The call record was emptied
    // just before, so a device call made by any of these would be seen.
    OXLIGHT_Set(4);
    OXLIGHT_Reset(4);
    OXLIGHT_SetDiffuse(4, 0xFFFFFFFF);
    OXLIGHT_SetDirectionXYZ(7, 1.0f, 2.0f, 3.0f);
    // The nines are a marker: with an index outside the table the getter must leave the caller's
    // array alone, so callers need a starting value of their own.
    float untouched[3] = {9.0f, 9.0f, 9.0f};
    OXLIGHT_GetDirection(4, untouched);
    EXPECT_EQ(untouched[0], 9.0f);
    EXPECT_EQ(OXLIGHT_Get(4), nullptr);
    EXPECT_TRUE(mCalls.calls.empty()) << mCalls.Text();
}

TEST_F(LightFogTest, FogTableCurrentAndIndexedRecords)
{
    ASSERT_TRUE(InitScripted());
    // The record is fetched once and read again after each change, so the pointer must keep
    // showing the current values.
    OXFOG_T* fog = OXFOG_Get();
    EXPECT_FLOAT_EQ(fog->near.getCurrent(), 10.0f);
    EXPECT_FLOAT_EQ(fog->far.getCurrent(), 40.0f);
    const D3DXVECTOR4& colour = fog->colour.getCurrent();
    EXPECT_FLOAT_EQ(colour.x, 0.7f);
    EXPECT_FLOAT_EQ(colour.y, 0.9f);
    EXPECT_FLOAT_EQ(colour.z, 1.0f);
    EXPECT_FLOAT_EQ(colour.w, 0.0f);

    // Index -1 addresses the current fog. The colour's x, y, z and w hold red, green, blue and
    // alpha, so opaque black reads as x = 0 and w = 1.
    OXFOG_Set(20.0f, 80.0f, 0xFF000000, -1);
    EXPECT_FLOAT_EQ(fog->near.getCurrent(), 20.0f);
    EXPECT_FLOAT_EQ(fog->far.getCurrent(), 80.0f);
    EXPECT_FLOAT_EQ(fog->colour.getCurrent().x, 0.0f);
    EXPECT_FLOAT_EQ(fog->colour.getCurrent().w, 1.0f);

    // Indexed records and indices past them leave the current one alone.
    OXFOG_Set(1.0f, 2.0f, 0xFFFFFFFF, 0);
    // 3 is the last indexed record and 4 the first index past them. Neither may disturb the values
    // set through -1.
    OXFOG_Set(1.0f, 2.0f, 0xFFFFFFFF, 3);
    OXFOG_Set(1.0f, 2.0f, 0xFFFFFFFF, 4);
    EXPECT_FLOAT_EQ(fog->near.getCurrent(), 20.0f);
    EXPECT_FLOAT_EQ(fog->colour.getCurrent().x, 0.0f);

    // A device reset's default state brings the fog back.
    OXDX_SetDefaultRenderState();
    // The default state overwrites a fog set earlier, so a caller with its own fog has to set it
    // again afterwards.
    EXPECT_FLOAT_EQ(fog->near.getCurrent(), 10.0f);
    EXPECT_FLOAT_EQ(fog->colour.getCurrent().y, 0.9f);
}

} // namespace
} // namespace lvtest
