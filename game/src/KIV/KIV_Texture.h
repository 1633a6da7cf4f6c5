// The KIV layer's shared textures: one table of 256 named slots, so that a
// texture several meshes name is made once and counted. The layer owns one
// reference to each texture in the table; callers get the pointer without a
// reference of their own and give it back with KIV_ReleaseTexture, which
// also takes textures that are not in the table. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3d9.h"

constexpr int KIV_TEXTURE_SLOT_COUNT = 256;

struct tagKIVTEXSLOT {
    // The path the file manager knows the file by, as passed to
    // KIV_LoadTexture; kept after the slot is freed, until it is reused.
    char name[64];
    s32 refCount;
    // In use exactly while not null.
    IDirect3DTexture9* texture;
    // Every texel of the top level has full alpha (told at load).
    bool opaque;
};

extern tagKIVTEXSLOT KIV_TextureTable[KIV_TEXTURE_SLOT_COUNT];

// Every slot's count 0 and texture null (names stay).
void KIV_ClearTexTable();
// Releases every texture of the table.
void KIV_ReleaseTexTable();
// The table's texture of that name (compared without regard to case) with
// one more use, else a new one loaded through the file manager with a full
// mip chain; null when the file cannot be loaded, the texture cannot be
// made or every slot is in use.
IDirect3DTexture9* KIV_LoadTexture(const char* fileName);
// One use less of a table texture (released with its last use), or one
// Release of a texture that is not in the table. Nothing without a device.
void KIV_ReleaseTexture(IDirect3DTexture9* texture);
tagKIVTEXSLOT* KIV_GetTexSlot(int index);
// True when every texel of the texture has full alpha: a table texture that
// was found so at load, or none at all (a stage without one reads white).
bool KIV_TextureIsOpaque(IDirect3DTexture9* texture);
