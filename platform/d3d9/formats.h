// How each pixel format is stored in memory and in OpenGL.
#pragma once

#include "port/d3d9.h"

#include <SDL_opengl.h>

#include <cstdint>
#include <vector>

namespace lvd3d {

struct FormatInfo {
    D3DFORMAT format;
    // Bytes of one pixel, or of one 4x4 block for block-compressed formats.
    UINT blockBytes;
    UINT blockSize;
    // OpenGL storage and upload; internal 0 when OpenGL cannot hold it.
    GLenum internal;
    GLenum glFormat;
    GLenum glType;
    bool compressed;
    bool depth;
    bool stencil;
    bool texture;
    bool renderTarget;
};

// Null for a format the table does not know.
const FormatInfo* FindFormat(D3DFORMAT format);
// Row pitch and byte size of one level.
UINT RowPitch(const FormatInfo& info, UINT width);
UINT LevelBytes(const FormatInfo& info, UINT width, UINT height);
// The internal format OpenGL storage of the format is made with.
GLenum StorageFormat(const FormatInfo& info);
// Whether OpenGL's storage of the format keeps an alpha channel (without
// one, alpha reads as 1).
bool HasAlpha(const FormatInfo& info);
// Opaque black as B, G, R, A bytes: the first pixels of storage that holds
// an X8 surface's alpha at 255.
std::vector<std::uint8_t> OpaqueBlack(UINT width, UINT height);
// Whether a level's pixels all have alpha 1 (false for formats not looked into).
bool AllOpaque(const FormatInfo& info, const std::vector<std::uint8_t>& pixels);
// Number of levels of a full chain down to 1 x 1.
UINT FullChainLevels(UINT width, UINT height);

} // namespace lvd3d
