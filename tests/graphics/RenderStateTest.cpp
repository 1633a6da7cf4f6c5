// The default state a fresh device gets, and the caches that keep redundant
// on/off states and blend modes away from the device.
#include "ScriptedFixture.h"

#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"

#include <cstring>

namespace lvtest {
namespace {

using RenderStateTest = ScriptedTest;

// Direct3D 9 carries float states such as the mip LOD bias through a DWORD, so the expected value
// has to be the float's bit pattern, not its converted number. 1.0f gives 0x3F800000 here, where a
// cast would give 1. The memcpy keeps within the aliasing rules.
DWORD Bits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

DWORD RenderState(D3DRENDERSTATETYPE state)
{
    // The filler matches no value these tests expect, so a state the device does not fill in shows
    // up as a mismatch instead of passing for FALSE.
    DWORD value = 0xDEADBEEF;
    OXDX_GetDevice()->GetRenderState(state, &value);
    return value;
}

TEST_F(RenderStateTest, AFreshDeviceGetsTheEngineDefaults)
{
    // This has to be set before InitScripted, because the filter is read while the default state
    // goes out during initialisation.
    Settings().mTextureFilter = 0;
    ASSERT_TRUE(InitScripted());
    IDirect3DDevice9* device = OXDX_GetDevice();

    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_ALPHAREF, 1},
        {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    };
    for (const auto& [state, value] : states) {
        EXPECT_EQ(RenderState(state), value) << "render state " << state;
    }
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stage[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_CURRENT},
        {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    };
    for (const auto& [type, value] : stage) {
        DWORD got = 0;
        device->GetTextureStageState(0, type, &got);
        EXPECT_EQ(got, value) << "stage state " << type;
    }
    // Filter setting 0: point filtering both ways and never mip filtering.
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> samplers[] = {
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},     {D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT},    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},  {D3DSAMP_MIPMAPLODBIAS, Bits(0.0f)},
    };
    // Both samplers must carry the same defaults. The filler is set again for each read, so a
    // value left from the previous state cannot satisfy the next check.
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        for (const auto& [type, value] : samplers) {
            DWORD got = 0xDEADBEEF;
            device->GetSamplerState(sampler, type, &got);
            EXPECT_EQ(got, value) << "sampler " << sampler << " state " << type;
        }
    }
    D3DMATERIAL9 material{};
    device->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.Diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(material.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(material.Ambient.g, 0.2f);
    EXPECT_FLOAT_EQ(material.Specular.b, 0.2f);
    EXPECT_FLOAT_EQ(material.Emissive.a, 0.0f);
    EXPECT_FLOAT_EQ(material.Power, 0.0f);
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x42u);
    // Nothing has cleared the log since SetUp, so this covers the whole of initialisation.
    EXPECT_EQ(mCalls.Count("SetTexture", 0), 1u);

    // The texture filter setting is read at every default state.
    Settings().mTextureFilter = 2;
    // The same device is kept: applying the default state a second time is enough to pick up the
    // new filter, with no new initialisation.
    OXDX_SetDefaultRenderState();
    DWORD filter = 0;
    device->GetSamplerState(1, D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
}

TEST_F(RenderStateTest, OnOffStatesReachTheDeviceOnlyWhenTheyChange)
{
    ASSERT_TRUE(InitScripted());
    struct Step {
        D3DRENDERSTATETYPE state;
        DWORD value;
        size_t deviceCalls;
    };
    // The rows depend on their order, since each starts from the state left by the rows before it.
    // Z buffering begins on, so both TRUE rows send nothing, FALSE sends one call, its repeat
    // none, and 5 is then a change back to on. A row put in between shifts what the later ones
    // should expect.
    const Step steps[] = {
        {D3DRS_ZENABLE, TRUE, 0},
        {D3DRS_ZENABLE, TRUE, 0},
        {D3DRS_ZENABLE, FALSE, 1},
        {D3DRS_ZENABLE, FALSE, 0},
        {D3DRS_ZENABLE, 5, 1}, // any non-zero value is on
        {D3DRS_ALPHABLENDENABLE, TRUE, 1},
        {D3DRS_ALPHABLENDENABLE, TRUE, 0},
        {D3DRS_SPECULARENABLE, FALSE, 0},
        {D3DRS_SPECULARENABLE, TRUE, 1},
        {D3DRS_LIGHTING, FALSE, 1},
        {D3DRS_CLIPPING, TRUE, 0},
        {D3DRS_ZWRITEENABLE, FALSE, 1},
        {D3DRS_FOGENABLE, TRUE, 0}, // fog never goes through the cache
        {D3DRS_FOGENABLE, FALSE, 0},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE, 0}, // no multisampling
        {D3DRS_CULLMODE, D3DCULL_CW, 1},        // not cached: always sent
        {D3DRS_CULLMODE, D3DCULL_CW, 1},
    };
    for (const Step& step : steps) {
        // Emptying the log here makes the count belong to this step alone, without the calls of
        // initialisation or of earlier rows.
        mCalls.Clear();
        OXDX_SetRenderState(step.state, step.value);
        EXPECT_EQ(mCalls.Count("SetRenderState"), step.deviceCalls)
            << "state " << step.state << " = " << step.value << "\n"
            << mCalls.Text();
    }
    // Neither fog row reached the device, so it still holds the FALSE of the default state.
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));

    // The default state starts the cache again.
    OXDX_SetDefaultRenderState();
    // Cleared once the defaults have gone out, so only the three calls below count. The table left
    // lighting off and blending on; setting them to TRUE and FALSE is free only if the cache was
    // put back along with the device.
    mCalls.Clear();
    OXDX_SetRenderState(D3DRS_ZENABLE, TRUE);
    OXDX_SetRenderState(D3DRS_LIGHTING, TRUE);
    OXDX_SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_EQ(mCalls.Count("SetRenderState"), 0u) << mCalls.Text();
}

TEST_F(RenderStateTest, MultisampledDeviceStartsWithAntialiasingOnAndCachesIt)
{
    // The sample count is settled during initialisation, so the setting must be in place before
    // it.
    Settings().mAntialiasType = 1; // 2 samples
    ASSERT_TRUE(InitScripted());
    ASSERT_EQ(OXDX_GetPresentParameters()->MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(RenderState(D3DRS_MULTISAMPLEANTIALIAS), static_cast<DWORD>(TRUE));
    mCalls.Clear();
    // The cache has to begin at on, like the device. If it began at off, this call would be sent
    // although nothing changes.
    OXDX_SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    EXPECT_EQ(mCalls.Count("SetRenderState"), 0u);
    OXDX_SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    EXPECT_EQ(mCalls.Count("SetRenderState", D3DRS_MULTISAMPLEANTIALIAS), 1u);
    EXPECT_EQ(RenderState(D3DRS_MULTISAMPLEANTIALIAS), static_cast<DWORD>(FALSE));
}

TEST_F(RenderStateTest, BlendModesSetTheirFactorsOnceAndUnknownModesAreOnlyRemembered)
{
    ASSERT_TRUE(InitScripted());
    struct Mode {
        u32 mode;
        const char* name;
        D3DBLEND source;
        D3DBLEND destination;
    };
    // Each row must name a different mode from the one before, or the expected two calls would not
    // be made. HALF closes the list, so its factors are the ones on the device when mode 7 is
    // tried below.
    const Mode modes[] = {
        {1, "ADD", D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {2, "SUB", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
        {3, "MUL", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {4, "NEGA", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
        {5, "LOGIC", D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR},
        {0, "HALF", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    };
    for (const Mode& mode : modes) {
        mCalls.Clear();
        OXDX_SetBlendMode(mode.mode);
        // Both factors are sent even if one stays the same: going from SUB to MUL keeps ZERO as
        // the source and still makes two calls.
        EXPECT_EQ(mCalls.Count("SetRenderState"), 2u) << mode.name;
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(mode.source)) << mode.name;
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(mode.destination)) << mode.name;
        EXPECT_STREQ(OXDX_GetBlendModeName(mode.mode), mode.name);
        mCalls.Clear();
        OXDX_SetBlendMode(mode.mode);
        EXPECT_EQ(mCalls.Count("SetRenderState"), 0u) << mode.name << " again";
    }

    mCalls.Clear();
    // Mode 7 has no factors, so the device keeps those of HALF, yet 7 becomes the remembered mode.
    // That is why HALF is no repeat afterwards and sends both factors again, although the device
    // already holds them.
    OXDX_SetBlendMode(7);
    EXPECT_EQ(mCalls.Count("SetRenderState"), 0u);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    OXDX_SetBlendMode(0);
    EXPECT_EQ(mCalls.Count("SetRenderState"), 2u) << "HALF is set again after a mode above 5";
    EXPECT_STREQ(OXDX_GetBlendModeName(6), "");
}

TEST(RenderStateNames, TextureOperationNames)
{
    // Ops 1 and 26 have names while their neighbours 0 and 27 get the placeholder, so a table
    // shifted by one entry fails. The largest u32 checks that a value far beyond the table is
    // caught before it is used as an index.
    const std::pair<u32, const char*> names[] = {
        {0, "----"},  {1, "Disable"}, {4, "Modulate"}, {16, "BlendCurrentAlpha"}, {21, "ModulateInvColor_AddAlpha"},
        {26, "Lerp"}, {27, "----"},   {0xFFFFFFFFu, "----"},
    };
    for (const auto& [op, name] : names) {
        EXPECT_STREQ(OXDX_GetTextureOpName(op), name) << op;
    }
}

} // namespace
} // namespace lvtest
