// The engine's texture records: textures made from loaded images or as empty
// render targets, found by number or by name, and drawn as screen-space quads.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3d9.h"

struct _OX2DOBJ_T {
    // Not read here; render targets set it to 0.
    u32 reserved;
    f32 width;
    f32 height;
    D3DFORMAT format;
    IDirect3DTexture9* texture;
    // HASH_Fnv1 of the upper-cased file stem, or OXTEX_DYNAMIC_ID.
    u32 id;
};

// The id of records that own their texture (OXTEX_CreateDynamic, render
// targets).
constexpr u32 OXTEX_DYNAMIC_ID = 0xFFFFFFFFu;
// Names given to OXTEX_GetByName are at most this long.
constexpr u32 OXTEX_NAME_MAX = 63;

// An empty render-target texture of the size truncated to whole texels,
// cleared to 0; null (with an error) when it cannot be made.
_OX2DOBJ_T* OXTEX_CreateDynamic(float width, float height, D3DFORMAT format);
// A record of the texture resource named after the file, loading the file at
// once when no such resource exists (the texture read callback makes it).
// Null with a warning when no texture resource results. The record is not
// put into the lookup table.
_OX2DOBJ_T* OXTEX_Load(const char* fileName);
// 0: null. 1 and 2: the renderer's frame and sub-capture targets (null
// without a renderer). Otherwise the first table entry with that id, after the
// id remapping for ids below 256.
_OX2DOBJ_T* OXTEX_Get(u32 id);
// By file stem in any letter case, searching the table without the
// remapping ("FBF" and "SBF": the renderer's targets, as ids 1 and 2); null
// for a name longer than OXTEX_NAME_MAX.
_OX2DOBJ_T* OXTEX_GetByName(const char* name);
// Rectangles are (x, y, width, height): the destination in screen pixels,
// the source in texels.
void OXTEX_Draw(const _OX2DOBJ_T* object, const float destination[4], const float source[4], D3DCOLOR colour);
// Frees the record and sets the pointer to null; the texture goes with it
// only when the record owns it (OXTEX_DYNAMIC_ID).
void OXTEX_Delete(_OX2DOBJ_T** object);
// The 2D drawing state: identity world, no depth, alpha blending when the
// colour is translucent, no lighting, blend mode 0.
void OXTEX_SetDrawState(D3DCOLOR colour);
// The table that lookups by id and by name search; entries may be null.
void OXTEX_SetTable(_OX2DOBJ_T** table, u32 count);
// Applied to ids 0 to 255 by OXTEX_Get; null for none.
void OXTEX_SetIdRemap(u32 (*remap)(u32 id));
