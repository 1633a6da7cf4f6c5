// KIV primitives: world-space polygons with their own 17 blend modes,
// untextured screen rectangles, and camera-facing debug shapes (rings,
// crosses, lines, axes, a grid). Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"
#include "port/d3d9.h"
#include "port/d3dxmath.h"

// World-space vertex, FVF 0x142.
struct KIVLVERTEX {
    f32 x, y, z;
    u32 color;
    f32 u, v;
};
static_assert(sizeof(KIVLVERTEX) == 24);

constexpr DWORD KIV_FVF_LVERTEX = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(KIV_FVF_LVERTEX == 0x142);

// Flags of KIV_RenderPolygon: keep lighting as it is (else it is off for
// the draw).
constexpr u32 KIV_POLY_LIGHTING = 0x1;

// World-space primitives in a polygon blend mode: 0 opaque factors of
// mode 16 without blending, 16 and 8 half (8 without depth writing), 1 add
// under full ambient, 2 subtract, 4 multiply, 5 multiply-add (1, 2 and 5
// without depth writing); other modes keep the factors. Leaves blending
// off, depth writing and lighting on, the ambient as it was.
void KIV_RenderPolygon(u32 flags, const KIVLVERTEX* vertices, u32 primitiveCount, tagKIV2DOBJ* object, s32 blendMode,
                       D3DPRIMITIVETYPE type);
// The factors and depth writing of a polygon blend mode; mode 1 stores
// the current ambient colour through `savedAmbient` and sets white.
void KIV_SetPolyBlend(s32 mode, u32* savedAmbient);
// An untextured rectangle of the logical screen in a 2D blend mode, at
// depth 0 with the depth test as it is. A height of 1 (up to 1.0001) stays
// one pixel high.
void KIV_RenderQuad2D(f32 x, f32 y, f32 width, f32 height, s32 blendMode, u32 color);
// The same with one colour per corner, in whole pixels.
void KIV_RenderQuad2DGradient(s32 x, s32 y, s32 width, s32 height, s32 blendMode, u32 topLeft, u32 topRight,
                              u32 bottomRight, u32 bottomLeft);
// Debug shapes facing camera 0, drawn unlit in blend mode 16; each
// switches fog off and leaves it off.
void KIV_RenderCircle(const D3DXVECTOR3* center, f32 radius, u32 color);
void KIV_RenderCross(const D3DXVECTOR3* center, f32 halfSize, u32 color);
void KIV_RenderLine(const D3DXVECTOR3* from, const D3DXVECTOR3* to, u32 fromColor, u32 toColor);
// The matrix's axes from its origin in red, green and blue.
void KIV_RenderAxis(const D3DXMATRIX* matrix, f32 length);
// A square grid on the y = 0 plane, depth-tested.
void KIV_RenderGrid(f32 spacing, s32 cells, u32 color);
