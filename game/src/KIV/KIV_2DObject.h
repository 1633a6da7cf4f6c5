// KIV 2D objects: loaded or created textures with their size, drawn as
// screen quads on the 640 x 480 logical screen (scaled by the back
// buffer's height / 480 on both axes, so a wider back buffer keeps the
// logical screen at its left), axis-aligned or turned and scaled about one
// of nine pivots; also render targets and copies of the screen. Draws go
// between the engine's BeginScene and EndScene on the main thread; they
// allocate nothing and are not reentrant.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3d9.h"

struct tagKIV2DOBJ {
    // 1 when black was made transparent at load.
    u32 colorKeyed;
    // The record owns one reference; null when a created texture could not
    // be made (draws and copies then do nothing).
    IDirect3DTexture9* texture;
    // Texels of level 0 (the file's size rounded up to powers of two);
    // source rectangles refer to it.
    u32 width;
    u32 height;
};

// Pre-transformed screen vertex, FVF 0x144.
struct KIVTLVERTEX {
    f32 x, y, z, rhw;
    u32 color;
    f32 u, v;
};
static_assert(sizeof(KIVTLVERTEX) == 28);

// The uncoloured screen vertex of the opaque path, FVF 0x104.
struct KIVTVERTEX {
    f32 x, y, z, rhw;
    f32 u, v;
};
static_assert(sizeof(KIVTVERTEX) == 24);

constexpr DWORD KIV_FVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD KIV_FVF_TVERTEX = D3DFVF_XYZRHW | D3DFVF_TEX1;
static_assert(KIV_FVF_TLVERTEX == 0x144 && KIV_FVF_TVERTEX == 0x104);

// Screen quads of the layer (z 0, rhw 1); corners top left, top right,
// bottom left, bottom right.
extern KIVTLVERTEX KIV_2DQuad[4];
extern KIVTVERTEX KIV_2DQuadFast[4];

void KIV_Init2D();
// `name` without extension: the first of ".ORS", ".DDS", ".PNG", ".BMP"
// that the file manager has registered (a pack member or a file loaded
// before). A name containing "_nmip" gets one mip level. With the colour
// key, opaque black becomes transparent. Null when none is registered or
// the image cannot be made.
tagKIV2DOBJ* KIV_Load2DObject(const char* name, u32 colorKey);
// An empty (transparent black) texture in the default pool, which its
// owner releases before a device reset and makes again after it; kind 1
// is a render target in the back buffer's format.
tagKIV2DOBJ* KIV_Create2DObject(u32 width, u32 height, u8 kind);
void KIV_Release2DObject(tagKIV2DOBJ* object);

// The source rectangle (texels) drawn into the logical rectangle. Blend
// mode 0 with opaque white takes the opaque path; pass 16 for mode 0's
// blending with white. Leaves fog on, depth test on, blending off.
void KIV_Render2DObject(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                        s32 sourceWidth, s32 sourceHeight, s32 blendMode, u32 color);
// Opaque and uncoloured (texels of alpha 0 are still dropped); leaves the
// blend factors at ONE and ZERO.
void KIV_Render2DObjectFast(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                            s32 sourceWidth, s32 sourceHeight);
// Turned by `angle` (radians, clockwise on screen) and scaled about the
// pivot, whose high nibble picks the row (0 middle, 1 top, 2 bottom) and
// low nibble the column (0 centre, 1 right, 2 left); other values are the
// centre. The scales and the angle are not screen-scaled.
void KIV_Render2DObjectEx(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY,
                          s32 sourceWidth, s32 sourceHeight, u8 pivot, f32 scaleX, f32 scaleY, f32 angle, s32 blendMode,
                          u32 color);
// Caller-made screen vertices as they are (the caller applies the scale);
// untextured without an object.
void KIV_RenderTLPrimitive(const KIVTLVERTEX* vertices, u32 primitiveCount, tagKIV2DOBJ* object, s32 blendMode,
                           D3DPRIMITIVETYPE type);
// The whole current render target onto the whole object; the rectangle
// arguments are not used.
void KIV_CopyScreenTo2DObject(f32 x, f32 y, f32 width, f32 height, tagKIV2DOBJ* object, s32 sourceX, s32 sourceY);
// Fills the object from the top-left quarter of the current render
// target, stretched in four copies.
void KIV_StretchScreenTo2DObject(s32 width, s32 height, tagKIV2DOBJ* object);
