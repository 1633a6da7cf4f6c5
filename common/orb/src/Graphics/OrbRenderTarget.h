// A named off-screen colour target (a texture and its level 0) with an
// optional depth-stencil surface of its own, a viewport of its size, and an
// optional effect technique through which its texture is drawn as a screen
// quad. The renderer's glow post-filter uses three of them.
#pragma once

#include "Core/OrbTypes.h"
#include "Graphics/OrbTexture.h"
#include "port/d3d9.h"

#include <cstddef>
#include <string>

struct ID3DXEffect;

namespace Orb {

class RenderTarget {
public:
    // Width and height 32 until a colour target is made.
    explicit RenderTarget(const char* name);
    // Releases the colour texture (unless attached from outside) and the
    // surfaces; the effect belongs to someone else.
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // A one-level render-target texture in the default pool, cleared to 0.
    // A failure is a failed check; the target then has no texture and its
    // drawing and filling do nothing.
    HRESULT CreateColorTarget(u32 width, u32 height, D3DFORMAT format);
    // A depth-stencil surface of the target's size.
    HRESULT CreateDepthTarget(D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample, u32 quality);
    // Keeps the texture, takes its level 0 and clears it; the size is the
    // stored one.
    void SetupTexture(IDirect3DTexture9* texture, u32 width, u32 height, D3DFORMAT format);
    // The same for a texture that stays its owner's.
    void AttachTexture(IDirect3DTexture9* texture, u32 width, u32 height, D3DFORMAT format);

    void SetTarget(u32 index);
    // Clears the colour and depth surfaces to 0.
    void FillSurfaces();
    // The whole back buffer onto the colour surface, unfiltered.
    HRESULT CopyBackBuffer();
    // The device's depth-stencil surface onto the target's own.
    HRESULT ResolveDepthBuffer();

    // Rectangles are (x, y, width, height); texture rectangles (u, v, width
    // in u, height in v), the whole texture when null. With an effect the
    // texture goes to its "PostFilterTexture" and every pass of the
    // technique draws the quad.
    void Draw(const float destination[4], D3DCOLOR colour, const float* textureRect);
    // The destination times the renderer's scale, moved down by its offset.
    void DrawScaled(const float destination[4], D3DCOLOR colour, const float* textureRect);
    void SetEffect(ID3DXEffect* effect, const char* technique);

    const D3DVIEWPORT9& GetViewport() const { return mViewport; }
    void GetRect(float out[4]) const;
    IDirect3DTexture9* GetTexture() const { return mpTexture; }
    IDirect3DSurface9* GetSurface() const { return mpSurface; }
    IDirect3DSurface9* GetDepthSurface() const { return mpDepth; }
    const _OX2DOBJ_T* GetObject() const { return &mObject; }
    const std::string& GetName() const { return mName; }
    u32 GetWidth() const { return mWidth; }
    u32 GetHeight() const { return mHeight; }

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

private:
    static void DrawQuad(const float destination[4], const float textureRect[4], D3DCOLOR colour);

    std::string mName;
    u32 mWidth;
    u32 mHeight;
    IDirect3DTexture9* mpTexture;
    D3DFORMAT mFormat;
    IDirect3DSurface9* mpSurface;
    IDirect3DSurface9* mpDepth;
    D3DFORMAT mDepthFormat;
    D3DVIEWPORT9 mViewport;
    ID3DXEffect* mpEffect;
    std::string mTechnique;
    u8 mExternalTexture;
    _OX2DOBJ_T mObject;
};

} // namespace Orb
