/*
 * Keeps an off-screen colour surface that can be rendered into, filled, or drawn back as a
 * textured quad. Creating or attaching a texture both end in SetupTexture, which derives the
 * surface, viewport and texture record from it, so the colour target has to exist before a depth
 * surface of matching size is made. Drawing goes from DrawScaled to Draw, which picks the fixed
 * pipeline or the passes of an effect and hands the vertices to DrawQuad. Surfaces are owned here,
 * attached textures and effects are not.
 */
#include "Graphics/OrbRenderTarget.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "port/d3dx9tex.h"
#include "port/d3dxeffect.h"
#include "port/dxerr.h"

#include <new>

namespace Orb {

namespace {

// XYZRHW positions are already screen pixels, so the device applies no transform or lighting to
// these quads.
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The member order is the one the vertex format demands: position, diffuse colour, texture
// coordinates. The struct size is also the stride given to DrawPrimitiveUP.
struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

void SetFilter(DWORD filter)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
}

// Point sampling is the fallback while no System exists.
DWORD SettingsFilter()
{
    const System* system = System::getInstance();
    return system ? system->getTextureFilter() : D3DTEXF_POINT;
}

} // namespace

void* RenderTarget::operator new(std::size_t size)
{
    void* p = Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
    if (!p) {
        // A class operator new that may throw must not return null, or the constructor would run
        // on a null address.
        throw std::bad_alloc();
    }
    return p;
}

void RenderTarget::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

RenderTarget::RenderTarget(const char* name)
    : mName(name ? name : "")
    , mWidth(32)
    , mHeight(32)
    , mpTexture(nullptr)
    , mFormat(D3DFMT_UNKNOWN)
    , mpSurface(nullptr)
    , mpDepth(nullptr)
    , mDepthFormat(D3DFMT_UNKNOWN)
    , mViewport{}
    , mpEffect(nullptr)
    , mExternalTexture(0)
    , mObject{}
{
}

// mObject holds the same texture pointer without a reference of its own, so one Release here is
// enough. An attached texture is left to its owner, but the level 0 surface is always released
// because GetSurfaceLevel added a reference for this object.
RenderTarget::~RenderTarget()
{
    if (mpTexture && !mExternalTexture) {
        mpTexture->Release();
    }
    mpTexture = nullptr;
    if (mpSurface) {
        mpSurface->Release();
        mpSurface = nullptr;
    }
    if (mpDepth) {
        mpDepth->Release();
        mpDepth = nullptr;
    }
}

HRESULT RenderTarget::CreateColorTarget(u32 width, u32 height, D3DFORMAT format)
{
    // The size is stored first because SetupTexture ignores its own size arguments and builds the
    // viewport and record from these members.
    mWidth = width;
    mHeight = height;
    mFormat = format;
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = D3DXCreateTexture(OXDX_GetDevice(), width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                             D3DPOOL_DEFAULT, &texture);
    ORB_ASSERT_MSG(SUCCEEDED(result), "DirectX Error : D3DXCreateTexture is %s\n", DXGetErrorDescriptionA(result));
    if (texture) {
        SetupTexture(texture, width, height, format);
    }
    return result;
}

// Uses the stored size, so call it after CreateColorTarget; before that the surface would be 32 by
// 32. The TRUE argument lets the device discard the depth contents when another depth surface is
// bound.
HRESULT RenderTarget::CreateDepthTarget(D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample, u32 quality)
{
    mDepthFormat = format;
    IDirect3DDevice9* device = OXDX_GetDevice();
    const HRESULT result =
        device->CreateDepthStencilSurface(mWidth, mHeight, format, multisample, quality, TRUE, &mpDepth, nullptr);
    ORB_ASSERT_MSG(SUCCEEDED(result), "DirectX Error : CreateDepthStencilSurface is %s\n",
                   DXGetErrorDescriptionA(result));
    if (mpDepth) {
        // Depth surfaces cannot be colour-filled; the result tells nothing.
        device->ColorFill(mpDepth, nullptr, 0);
    }
    return result;
}

void RenderTarget::SetupTexture(IDirect3DTexture9* texture, u32, u32, D3DFORMAT format)
{
    mpTexture = texture;
    // The old surface has to go before GetSurfaceLevel writes a new pointer over it, or its
    // reference would be lost.
    if (mpSurface) {
        mpSurface->Release();
        mpSurface = nullptr;
    }
    // A null texture leaves mpSurface null, which SetTarget and FillSurfaces check for.
    if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, &mpSurface))) {
        OXDX_GetDevice()->ColorFill(mpSurface, nullptr, 0x00000000);
    }
    mViewport = D3DVIEWPORT9{0, 0, mWidth, mHeight, 0.0f, 1.0f};
    mObject.reserved = 0;
    mObject.width = static_cast<f32>(mWidth);
    mObject.height = static_cast<f32>(mHeight);
    mObject.format = format;
    mObject.texture = texture;
    mObject.id = OXTEX_DYNAMIC_ID;
}

void RenderTarget::AttachTexture(IDirect3DTexture9* texture, u32 width, u32 height, D3DFORMAT format)
{
    // This flag makes the destructor leave the texture alone. The stored width and height do not
    // change here, so the viewport keeps the earlier size.
    mExternalTexture = 1;
    SetupTexture(texture, width, height, format);
}

// Without a surface the call does nothing and the device keeps the target it had.
void RenderTarget::SetTarget(u32 index)
{
    if (mpSurface) {
        OXDX_GetDevice()->SetRenderTarget(index, mpSurface);
    }
}

void RenderTarget::FillSurfaces()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (mpSurface) {
        device->ColorFill(mpSurface, nullptr, 0);
    }
    if (mpDepth) {
        device->ColorFill(mpDepth, nullptr, 0);
    }
}

// StretchRect runs on the device at once, so this belongs after the scene is drawn.
// Renderer::composeFrame reacts to a failure by dropping its post-filter target.
HRESULT RenderTarget::CopyBackBuffer()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT result = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (SUCCEEDED(result)) {
        result = device->StretchRect(backBuffer, nullptr, mpSurface, nullptr, D3DTEXF_NONE);
        // GetBackBuffer added a reference; keeping it would block a later device reset.
        backBuffer->Release();
    }
    if (FAILED(result)) {
        // The caller carries on without the copy, so this is no fatal error.
        Logger::Warning("StretchRect : %s\n", DXGetErrorDescriptionA(result));
    }
    return result;
}

HRESULT RenderTarget::ResolveDepthBuffer()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    IDirect3DSurface9* depth = nullptr;
    HRESULT result = device->GetDepthStencilSurface(&depth);
    if (SUCCEEDED(result)) {
        result = device->StretchRect(depth, nullptr, mpDepth, nullptr, D3DTEXF_NONE);
        depth->Release();
    }
    ORB_ASSERT_MSG(SUCCEEDED(result), "DirectX Error : StretchRect is %s\n", DXGetErrorDescriptionA(result));
    return result;
}

void RenderTarget::DrawQuad(const float destination[4], const float textureRect[4], D3DCOLOR colour)
{
    const float x = destination[0];
    const float y = destination[1];
    const float w = destination[2];
    const float h = destination[3];
    const float u = textureRect[0];
    const float v = textureRect[1];
    const float uw = textureRect[2];
    const float vh = textureRect[3];
    // The corners run clockwise from the top left, as a fan of two triangles needs. A destination
    // of {10, 20, 100, 50} gives (10,20), (110,20), (110,70), (10,70).
    const QuadVertex fan[4] = {
        {x, y, 0.0f, 1.0f, colour, u, v},
        {x + w, y, 0.0f, 1.0f, colour, u + uw, v},
        {x + w, y + h, 0.0f, 1.0f, colour, u + uw, v + vh},
        {x, y + h, 0.0f, 1.0f, colour, u, v + vh},
    };
    OXDX_SetFVF(kQuadFvf);
    OXDX_GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(QuadVertex));
}

// The filter from the settings applies only to this quad; sampler 0 goes back to point sampling at
// the end, whatever it was before.
void RenderTarget::Draw(const float destination[4], D3DCOLOR colour, const float* textureRect)
{
    if (!mpTexture) {
        return;
    }
    static const float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* rect = textureRect ? textureRect : kWhole;
    SetFilter(SettingsFilter());
    if (!mpEffect) {
        OXDX_SetTexture(0, mpTexture);
        DrawQuad(destination, rect, colour);
    } else {
        mpEffect->SetTexture("PostFilterTexture", mpTexture);
        mpEffect->CommitChanges();
        // The technique is looked up by name on each draw, so several targets can share one effect
        // and each use its own technique.
        mpEffect->SetTechnique(mpEffect->GetTechniqueByName(mTechnique.c_str()));
        UINT passes = 0;
        mpEffect->Begin(&passes, 0);
        for (UINT pass = 0; pass < passes; ++pass) {
            mpEffect->BeginPass(pass);
            DrawQuad(destination, rect, colour);
            mpEffect->EndPass();
        }
        mpEffect->End();
    }
    SetFilter(D3DTEXF_POINT);
}

// Only the vertical offset is added, after scaling. With scale 1.5 and offset 60, {0, 0, 640, 480}
// becomes {0, 60, 960, 720}.
void RenderTarget::DrawScaled(const float destination[4], D3DCOLOR colour, const float* textureRect)
{
    const Renderer* renderer = Renderer::getInstance();
    const float scale = renderer ? renderer->getScale() : 1.0f;
    const float offsetY = renderer ? static_cast<float>(renderer->getOffsetY()) : 0.0f;
    const float scaled[4] = {destination[0] * scale, destination[1] * scale + offsetY, destination[2] * scale,
                             destination[3] * scale};
    Draw(scaled, colour, textureRect);
}

void RenderTarget::SetEffect(ID3DXEffect* effect, const char* technique)
{
    // The pointer is kept without a reference, so the effect must outlive its use here. Null
    // returns Draw to the fixed pipeline.
    mpEffect = effect;
    mTechnique = technique ? technique : "";
}

void RenderTarget::GetRect(float out[4]) const
{
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = static_cast<float>(mWidth);
    out[3] = static_cast<float>(mHeight);
}

} // namespace Orb
