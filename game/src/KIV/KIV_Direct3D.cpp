/*
 * Sets up and tears down the drawing layer and writes the fixed-function state its draws rely on,
 * asking OXDX_GetDevice for the device each time instead of storing it. Start-up puts cameras,
 * tables, default states and font in place; after that the setters for blending, lights, fog and
 * texture act on the device directly. The font, the sprite and the bound-texture pointer are
 * shared globals that shut-down clears, and KIV_OnLostDevice has to run before a device reset.
 */
#include "KIV/KIV_Direct3D.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Texture.h"
#include "port/d3dxsprite.h"
#include "port/dxerr.h"

#include <cstring>

// A bare pointer without a reference of its own, used here only for comparison.
IDirect3DTexture9* KIV_CurrentTexture = nullptr;
f32 KIV_ScreenScale = 1.0f;
ID3DXFont* KIV_Font = nullptr;
ID3DXSprite* KIV_Sprite = nullptr;

namespace {

// Face "ＭＳ ゴシック" in code page 932.
constexpr char kFontFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

DWORD FloatBits(f32 value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// 0.5 gives 127.5, cut to 127. Nothing is clamped, so a component must stay within 0..1 or it
// reaches into the neighbouring channel once packed.
DWORD ColourByte(f32 component)
{
    return static_cast<DWORD>(static_cast<s32>(component * 255.0f));
}

// Nulling each pointer lets this run repeatedly, and it is what KIV_DrawText tests for.
void ReleaseFontObjects()
{
    if (KIV_Font) {
        KIV_Font->Release();
        KIV_Font = nullptr;
    }
    if (KIV_Sprite) {
        KIV_Sprite->Release();
        KIV_Sprite = nullptr;
    }
}

} // namespace

bool KIV_InitDirect3D()
{
    // The records must be zeroed before KIV_SetDefaultRenderStates runs: that ends by storing the
    // projection in camera 0's record, which a later memset would wipe.
    for (int camera = 0; camera < 2; ++camera) {
        KIV_MtxIdentity(&KIV_ViewMtx[camera]);
        std::memset(GetCamera(camera), 0, sizeof(_CAMERA));
    }
    KIV_InitSinTable();
    ScreenFade_Init();
    KIV_SetDefaultRenderStates();
    KIV_Init2D();
    KIV_ClearTexTable();
    KIV_CreateFont();
    return true;
}

void KIV_ReleaseDirect3D()
{
    ScreenFade_Release();
    KIV_ReleaseTexTable();
    ReleaseFontObjects();
    // A texture created later could get the same address as a released one, and KIV_BindTexture
    // would then skip the bind.
    KIV_CurrentTexture = nullptr;
}

void KIV_SetDefaultRenderStates()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Fully transparent texels are never drawn by any KIV call.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The alpha tested is the product formed by stage 0 below, so a texel also vanishes when the
    // diffuse alpha it is multiplied with is 0.
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // In stage 0 D3DTA_CURRENT stands for the diffuse colour, so the texture is tinted by the
    // vertex or lighting result.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x20202020);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    KIV_SetProjection(0.7853982f, 10.0f, 1500.0f);
}

void KIV_SetBlendMode(s32 mode)
{
    D3DBLEND source;
    D3DBLEND destination;
    // Only the low four bits choose, so 0x12 acts as mode 2. With the default add operation mode 2
    // gives dst x (1 - src): a source of 0.25 over 0.8 leaves 0.6. Mode 7 gives src x (1 - dst) +
    // dst x (1 - src), so white over 0.3 becomes 0.7.
    switch (mode & 15) {
    case 0:
        source = D3DBLEND_SRCALPHA;
        destination = D3DBLEND_INVSRCALPHA;
        break;
    case 1:
        source = D3DBLEND_SRCALPHA;
        destination = D3DBLEND_ONE;
        break;
    case 2:
        source = D3DBLEND_ZERO;
        destination = D3DBLEND_INVSRCCOLOR;
        break;
    case 4:
        source = D3DBLEND_DESTCOLOR;
        destination = D3DBLEND_INVDESTCOLOR;
        break;
    case 6:
        source = D3DBLEND_INVDESTCOLOR;
        destination = D3DBLEND_ZERO;
        break;
    case 7:
        source = D3DBLEND_INVDESTCOLOR;
        destination = D3DBLEND_INVSRCCOLOR;
        break;
    default:
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

void KIV_SetAmbient(f32 a, f32 r, f32 g, f32 b)
{
    // Packed as ARGB: a = 1, r = 0.5, g = b = 0 becomes 0xFF7F0000.
    const DWORD colour = (ColourByte(a) << 24) | (ColourByte(r) << 16) | (ColourByte(g) << 8) | ColourByte(b);
    OXDX_GetDevice()->SetRenderState(D3DRS_AMBIENT, colour);
}

void KIV_SetAmbientColor(u32 argb)
{
    OXDX_GetDevice()->SetRenderState(D3DRS_AMBIENT, argb);
}

void KIV_SetDirLight(u32 index, const D3DXVECTOR3* direction, f32 r, f32 g, f32 b, f32 ambient, f32 specular)
{
    // Zeroing leaves position, range and attenuation at 0, which a directional light does not use.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {r, g, b, 1.0f};
    light.Specular = {specular, specular, specular, 1.0f};
    light.Ambient = {ambient, ambient, ambient, 1.0f};
    light.Direction = *direction;
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetLight(index, &light);
    device->LightEnable(index, TRUE);
}

void KIV_SetPointLight(u32 index, const D3DXVECTOR3* position, f32 r, f32 g, f32 b, f32 ambient, f32 specular,
                       f32 range)
{
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {r, g, b, 1.0f};
    light.Specular = {specular, specular, specular, 0.0f};
    light.Ambient = {ambient, ambient, ambient, 1.0f};
    light.Position = *position;
    light.Range = range;
    // Intensity falls off as 1 / distance.
    light.Attenuation0 = 0.0f;
    // At distance 4 a quarter of the light arrives; beyond `range` none does.
    light.Attenuation1 = 1.0f;
    light.Attenuation2 = 0.0f;
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetLight(index, &light);
    device->LightEnable(index, TRUE);
}

void KIV_SetFog(u32 mode, f32 startOrDensity, f32 end, u32 argb)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, argb);
    // Vertex fog is switched off so that the table mode set next is the one that applies.
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    device->SetRenderState(D3DRS_FOGTABLEMODE, mode);
    if (mode == D3DFOG_LINEAR) {
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(startOrDensity));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    } else {
        device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(startOrDensity));
    }
}

void KIV_CreateFont()
{
    // Releasing first lets the font be created again without leaking the earlier objects.
    ReleaseFontObjects();
    IDirect3DDevice9* device = OXDX_GetDevice();
    D3DXFONT_DESCA desc{};
    desc.Height = 14;
    desc.Width = 0;
    desc.Weight = FW_NORMAL;
    desc.MipLevels = D3DX_DEFAULT;
    desc.Italic = FALSE;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_DEFAULT_PRECIS;
    desc.Quality = DEFAULT_QUALITY;
    desc.PitchAndFamily = FIXED_PITCH | FF_MODERN;
    // The copy is 14 bytes with its terminator, well inside the 32-byte FaceName field.
    std::memcpy(desc.FaceName, kFontFace, sizeof(kFontFace));
    if (FAILED(D3DXCreateFontIndirectA(device, &desc, &KIV_Font))) {
        KIV_Font = nullptr;
    }
    const HRESULT result = D3DXCreateSprite(device, &KIV_Sprite);
    if (FAILED(result)) {
        KIV_Sprite = nullptr;
        Orb::Logger::Error("KIV_CreateFont: スプライトの生成に失敗しました。%s", DXGetErrorStringA(result));
    }
}

void KIV_ReleaseFont()
{
    ReleaseFontObjects();
}

void KIV_OnLostDevice()
{
    // A reset unbinds every texture: the next KIV draw must bind again.
    KIV_CurrentTexture = nullptr;
    // The D3DX objects hold device resources of their own that must be let go, or the reset fails.
    if (KIV_Sprite) {
        KIV_Sprite->OnLostDevice();
    }
    if (KIV_Font) {
        KIV_Font->OnLostDevice();
    }
}

void KIV_DrawText(const char* text, s32 x, s32 y, s32 width, s32 height, u32 argb)
{
    if (!KIV_Font || !KIV_Sprite) {
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    // Fog would tint the text. It is switched on again at the end, whatever it was before.
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    KIV_Sprite->Begin(D3DXSPRITE_ALPHABLEND);
    RECT rect{x, y, x + width, y + height};
    KIV_Font->DrawTextA(KIV_Sprite, text, -1, &rect, DT_WORDBREAK, argb);
    KIV_Sprite->End();
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}

f32 KIV_GetScreenScale()
{
    // Read anew at each call, so a changed display mode is picked up: a height of 960 gives 2.0.
    // The width plays no part.
    const UINT height = OXDX_GetPresentParameters()->BackBufferHeight;
    KIV_ScreenScale = static_cast<f32>(static_cast<double>(height) / 480.0);
    return KIV_ScreenScale;
}

void KIV_BindTexture(IDirect3DTexture9* texture)
{
    if (texture != KIV_CurrentTexture) {
        OXDX_GetDevice()->SetTexture(0, texture);
    }
    KIV_CurrentTexture = texture;
}
