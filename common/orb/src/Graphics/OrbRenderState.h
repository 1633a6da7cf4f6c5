// The device's default state and the cached setters the engine's drawing
// code uses: on/off render states and blend modes that would not change the
// device make no device call.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3d9.h"

// Engine blend modes (SRCBLEND / DESTBLEND).
enum OXDX_BLEND_MODE : u32 {
    OXDX_BLEND_HALF = 0,  // SRCALPHA / INVSRCALPHA
    OXDX_BLEND_ADD = 1,   // SRCALPHA / ONE
    OXDX_BLEND_SUB = 2,   // ZERO / INVSRCCOLOR
    OXDX_BLEND_MUL = 3,   // ZERO / SRCCOLOR
    OXDX_BLEND_NEGA = 4,  // INVDESTCOLOR / ZERO
    OXDX_BLEND_LOGIC = 5, // INVDESTCOLOR / INVSRCCOLOR
    OXDX_BLEND_COUNT = 6,
};

// The render states, texture stage 0, samplers 0 and 1, lights, fog,
// material, blend mode, texture and vertex format of a fresh or reset device;
// both caches start again from it.
void OXDX_SetDefaultRenderState();
// ZENABLE, ZWRITEENABLE, ALPHABLENDENABLE, LIGHTING, SPECULARENABLE, CLIPPING
// and MULTISAMPLEANTIALIAS reach the device only when they change (the last
// never without multisampling); FOGENABLE never does; others always do.
void OXDX_SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
// A mode above 5 is only remembered.
void OXDX_SetBlendMode(u32 mode);
// "HALF" ... "LOGIC"; empty beyond 5.
const char* OXDX_GetBlendModeName(u32 mode);
// The name of a D3DTEXTUREOP 1..26 for debugging displays; "----" otherwise.
const char* OXDX_GetTextureOpName(u32 op);
HRESULT OXDX_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
HRESULT OXDX_SetFVF(DWORD fvf);
