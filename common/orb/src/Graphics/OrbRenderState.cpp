/*
 * Sets the fixed-function Direct3D 9 device to a known default state and routes later changes
 * through two file-level records, a bit cache of on/off states and the current blend mode, so that
 * repeated settings cost no device call. OXDX_SetDefaultRenderState has to run first, because it
 * fills both records while writing the device directly. A cached state changed straight on the
 * device afterwards leaves its record stale, and a later setter may then skip a call that was
 * needed. The remaining functions give display names for modes or forward to the device.
 */
#include "Graphics/OrbRenderState.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"

#include <cstring>
#include <iterator>

namespace {

// Bits of the on/off states last set through OXDX_SetRenderState.
enum : u32 {
    CACHE_ZENABLE = 0x01,
    CACHE_ZWRITEENABLE = 0x02,
    CACHE_ALPHABLENDENABLE = 0x04,
    CACHE_LIGHTING = 0x08,
    CACHE_SPECULARENABLE = 0x10,
    CACHE_CLIPPING = 0x20,
    CACHE_MULTISAMPLEANTIALIAS = 0x40,
};

// A set bit means the state is on. The bits are only meaningful once the defaults have been
// applied.
u32 OXDX_RenderStateCache = 0;
u32 OXDX_BlendMode = 0;

struct BlendFactors {
    const char* name;
    D3DBLEND source;
    D3DBLEND destination;
};
// Indexed by blend mode, so the rows must stay in the order of the OXDX_BLEND values. With
// Direct3D's default add operation the result is source * first factor + destination * second. For
// SUB, a source of 0.25 over 0.8 gives 0 + 0.8 * (1 - 0.25) = 0.6.
constexpr BlendFactors kBlendModes[OXDX_BLEND_COUNT] = {
    {"HALF", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {"ADD", D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {"SUB", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
    {"MUL", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
    {"NEGA", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
    {"LOGIC", D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR},
};

// Indexed by D3DTEXTUREOP - 1.
constexpr const char* kTextureOpNames[] = {
    "Disable",
    "SelectArg1",
    "SelectArg2",
    "Modulate",
    "Modulate2x",
    "Modulate4x",
    "Add",
    "AddSigned",
    "AddSigned2x",
    "Subtract",
    "AddSmooth",
    "BlendDiffuseAlpha",
    "BlendTextureAlpha",
    "BlendFactorAlpha",
    "BlendTextureAlphaPM",
    "BlendCurrentAlpha",
    "PreModulate",
    "ModulateAlpha_AddColor",
    "ModulateColor_AddAlpha",
    "ModulateInvAlpha_AddColor",
    "ModulateInvColor_AddAlpha",
    "BumpEnvMap",
    "BumpEnvMapLuminance",
    "DotProduct3",
    "MultiplyAdd",
    "Lerp",
};

// Zero means the state is not cached, and OXDX_SetRenderState then passes it straight to the
// device.
u32 CacheBit(D3DRENDERSTATETYPE state)
{
    switch (state) {
    case D3DRS_ZENABLE:
        return CACHE_ZENABLE;
    case D3DRS_ZWRITEENABLE:
        return CACHE_ZWRITEENABLE;
    case D3DRS_ALPHABLENDENABLE:
        return CACHE_ALPHABLENDENABLE;
    case D3DRS_LIGHTING:
        return CACHE_LIGHTING;
    case D3DRS_SPECULARENABLE:
        return CACHE_SPECULARENABLE;
    case D3DRS_CLIPPING:
        return CACHE_CLIPPING;
    case D3DRS_MULTISAMPLEANTIALIAS:
        return CACHE_MULTISAMPLEANTIALIAS;
    default:
        return 0;
    }
}

// Sampler states travel as DWORD, so a float setting must keep its bit pattern: 1.0f becomes
// 0x3F800000, where a plain cast would give 1.
DWORD FloatBits(float value)
{
    DWORD bits;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Indexes the table unchecked, so mode must be below OXDX_BLEND_COUNT.
void SetBlendFactors(IDirect3DDevice9* device, u32 mode)
{
    device->SetRenderState(D3DRS_SRCBLEND, kBlendModes[mode].source);
    device->SetRenderState(D3DRS_DESTBLEND, kBlendModes[mode].destination);
}

bool Multisampled()
{
    return OXDX_GetPresentParameters()->MultiSampleType != D3DMULTISAMPLE_NONE;
}

} // namespace

// Calls the device directly instead of OXDX_SetRenderState, whose cache could skip a write the
// device still needs.
void OXDX_SetDefaultRenderState()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device) {
        return;
    }
    // Keep these bits in step with the TRUE and FALSE values written below.
    OXDX_RenderStateCache = CACHE_ZENABLE | CACHE_ZWRITEENABLE | CACHE_LIGHTING | CACHE_CLIPPING;
    OXDX_BlendMode = 0;

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // With GREATEREQUAL, a reference of 1 rejects only pixels whose alpha is 0.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    if (Multisampled()) {
        OXDX_RenderStateCache |= CACHE_MULTISAMPLEANTIALIAS;
        device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    } else {
        device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    }

    // At stage 0 D3DTA_CURRENT is the diffuse colour, so texture and diffuse are multiplied, in
    // colour and in alpha.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);

    // The system instance must exist before the defaults are applied, since it supplies the min
    // and mag filter.
    ORB_ASSERT(Orb::System::mpInstance);
    const DWORD filter = Orb::System::mpInstance->getTextureFilter();
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
        device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, FloatBits(0.0f));
    }

    OXLIGHT_SetDefault();
    OXFOG_Reset();

    D3DMATERIAL9 material{};
    material.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    material.Specular = {0.2f, 0.2f, 0.2f, 1.0f};
    material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Power = 0.0f;
    device->SetMaterial(&material);

    // Written without OXDX_SetBlendMode, which would return early if the record already held this
    // mode.
    OXDX_BlendMode = OXDX_BLEND_HALF;
    SetBlendFactors(device, OXDX_BLEND_HALF);
    device->SetTexture(0, nullptr);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
}

void OXDX_SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device) {
        return;
    }
    // Fog is switched only by the default state and by direct device calls.
    if (state == D3DRS_FOGENABLE) {
        return;
    }
    const u32 bit = CacheBit(state);
    if (bit == 0) {
        device->SetRenderState(state, value);
        return;
    }
    // Without a multisampled back buffer the request is dropped and its cache bit stays as it was.
    if (state == D3DRS_MULTISAMPLEANTIALIAS && !Multisampled()) {
        return;
    }
    // Only zero and non-zero are told apart. From the default 0x2B, turning D3DRS_ZENABLE off
    // reaches the device and leaves 0x2A; turning it off again returns here.
    const bool cachedOn = (OXDX_RenderStateCache & bit) != 0;
    if (cachedOn == (value != 0)) {
        return;
    }
    device->SetRenderState(state, value);
    // Flipping is correct only because the test above has shown that the bit differs from the new
    // value.
    OXDX_RenderStateCache ^= bit;
}

void OXDX_SetBlendMode(u32 mode)
{
    if (mode == OXDX_BlendMode) {
        return;
    }
    OXDX_BlendMode = mode;
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (device && mode < OXDX_BLEND_COUNT) {
        SetBlendFactors(device, mode);
    }
}

const char* OXDX_GetBlendModeName(u32 mode)
{
    return mode < OXDX_BLEND_COUNT ? kBlendModes[mode].name : "";
}

const char* OXDX_GetTextureOpName(u32 op)
{
    // D3DTEXTUREOP starts at 1: D3DTOP_MODULATE is 4 and reads entry 3, "Modulate". Zero and
    // values past the table give the dashes.
    return op >= 1 && op <= std::size(kTextureOpNames) ? kTextureOpNames[op - 1] : "----";
}

// Needs an existing device: unlike the state setters, this and OXDX_SetFVF use the pointer without
// a null test. Neither is cached, so each call reaches the device.
HRESULT OXDX_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    return OXDX_GetDevice()->SetTexture(stage, texture);
}

HRESULT OXDX_SetFVF(DWORD fvf)
{
    return OXDX_GetDevice()->SetFVF(fvf);
}
