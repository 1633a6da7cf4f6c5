// The D3DX sprite: textured rectangles drawn in screen pixels on the
// graphics device, batched between Begin and End. The font draws its
// glyphs through it.
#pragma once

#include "port/d3d9.h"
#include "port/d3dxmath.h"

// Begin flags. Without D3DXSPRITE_ALPHABLEND sprites are drawn opaque.
constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x0010;

struct ID3DXSprite : IDirect3DUnknown9 {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Saves the device states the sprite changes and sets its own: no
    // depth test, lighting, fog or culling, the texture modulated by the
    // colour, clamped linear sampling, and with D3DXSPRITE_ALPHABLEND
    // source-alpha blending (pixels of alpha 0 are not written).
    virtual HRESULT Begin(DWORD flags) = 0;
    // Queues `sourceRect` of the texture (all of level 0 when null) with
    // its `center` point (the top-left corner when null) at `position`
    // (render-target pixels; the origin when null), its colour modulated
    // by `color`. Only between Begin and End.
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    // Draws what is queued, in the order queued.
    virtual HRESULT Flush() = 0;
    // Flushes and gives the device its states back.
    virtual HRESULT End() = 0;
    // The sprite holds nothing a device reset would lose.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
