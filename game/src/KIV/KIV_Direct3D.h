// The KIV layer: the game's own thin drawing framework over the engine's
// Direct3D device. This unit holds the layer's start-up and shut-down, the
// fixed-function state every KIV draw assumes (defaults, 2D blend modes,
// ambient colour, lights, fog), the debug text, the 640 x 480 logical
// screen's scale and the bound-texture cache. Including it gives the
// cameras and projections too. Main thread only.
//
// KIV draws set what they need and put fixed values back afterwards; they
// never save and restore device state.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Camera.h"
#include "port/d3d9.h"
#include "port/d3dxfont.h"
#include "port/d3dxmath.h"

// The texture last bound to stage 0 by a KIV draw (null: none). Code that
// binds stage 0 itself leaves it out of step.
extern IDirect3DTexture9* KIV_CurrentTexture;
// Back-buffer height / 480 as of the last KIV_GetScreenScale; 1.0 at first.
extern f32 KIV_ScreenScale;
// Null when absent.
extern ID3DXFont* KIV_Font;
extern ID3DXSprite* KIV_Sprite;

// Start-up, after the device exists: cameras, sine table, screen fade,
// defaults, screen quads, texture table and font. Returns true.
bool KIV_InitDirect3D();
// Shut-down, before the device is released.
void KIV_ReleaseDirect3D();

// The default state, then the (pi/4, 10, 1500) perspective projection.
void KIV_SetDefaultRenderStates();
// Blend factors of the 2D modes by mode & 15 (0 half, 1 add, 2 subtract,
// 4 multiply-screen, 6 invert, 7 exclusion; others leave the factors). The
// blending switch itself is not touched.
void KIV_SetBlendMode(s32 mode);
// Each component 0..1, truncated to a byte.
void KIV_SetAmbient(f32 a, f32 r, f32 g, f32 b);
void KIV_SetAmbientColor(u32 argb);
// Set and enable a device light (never disabled again by the layer).
void KIV_SetDirLight(u32 index, const D3DXVECTOR3* direction, f32 r, f32 g, f32 b, f32 ambient, f32 specular);
void KIV_SetPointLight(u32 index, const D3DXVECTOR3* position, f32 r, f32 g, f32 b, f32 ambient, f32 specular,
                       f32 range);
// Pixel fog in the given mode: start and end for D3DFOG_LINEAR, the
// density (second argument) for the others.
void KIV_SetFog(u32 mode, f32 startOrDensity, f32 end, u32 argb);

void KIV_CreateFont();
void KIV_ReleaseFont();
// Before a device reset.
void KIV_OnLostDevice();
// Debug text in back-buffer pixels, word-wrapped in the rectangle; nothing
// without font and sprite.
void KIV_DrawText(const char* text, s32 x, s32 y, s32 width, s32 height, u32 argb);

// Back-buffer height / 480, also stored in KIV_ScreenScale.
f32 KIV_GetScreenScale();

// Stage 0 through the bound-texture cache: the device is called only when
// the texture (or null, for untextured draws) differs from the cached one.
void KIV_BindTexture(IDirect3DTexture9* texture);
