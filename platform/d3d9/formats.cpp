// The pixel formats: Direct3D's names for little-endian packed pixels
// (A8R8G8B8 is the bytes B, G, R, A) and their OpenGL forms.
#include "formats.h"

#include <algorithm>

namespace lvd3d {

namespace {

constexpr FormatInfo kFormats[] = {
    // format, block bytes, block size, internal, upload format and type,
    // compressed, depth, stencil, texture, render target
    {D3DFMT_A8R8G8B8, 4, 1, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, false, true, true},
    // X8 reads as opaque: no alpha channel in OpenGL's storage.
    {D3DFMT_X8R8G8B8, 4, 1, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, false, true, true},
    {D3DFMT_R5G6B5, 2, 1, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false, false, true, false},
    {D3DFMT_X1R5G5B5, 2, 1, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, false, true, false},
    {D3DFMT_A1R5G5B5, 2, 1, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, false, true, false},
    {D3DFMT_A4R4G4B4, 2, 1, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false, false, true, false},
    {D3DFMT_A8, 1, 1, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, false, false, false, true, false},
    {D3DFMT_L8, 1, 1, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false, false, false, true, false},
    {D3DFMT_DXT1, 8, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false, true, false},
    {D3DFMT_DXT3, 16, 4, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, false, true, false},
    {D3DFMT_DXT5, 16, 4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false, true, false},
    // Graphics cards of the time offered 24-bit colour for display modes only.
    {D3DFMT_R8G8B8, 3, 1, 0, 0, 0, false, false, false, false, false},
    {D3DFMT_A2B10G10R10, 4, 1, 0, 0, 0, false, false, false, false, false},
    {D3DFMT_D16, 2, 1, GL_DEPTH_COMPONENT16, 0, 0, false, true, false, false, false},
    {D3DFMT_D24X8, 4, 1, GL_DEPTH_COMPONENT24, 0, 0, false, true, false, false, false},
    {D3DFMT_D24S8, 4, 1, GL_DEPTH24_STENCIL8, 0, 0, false, true, true, false, false},
    {D3DFMT_D32, 4, 1, GL_DEPTH_COMPONENT32, 0, 0, false, true, false, false, false},
    {D3DFMT_D15S1, 2, 1, 0, 0, 0, false, true, true, false, false},
    {D3DFMT_D24X4S4, 4, 1, 0, 0, 0, false, true, true, false, false},
    {D3DFMT_D24FS8, 4, 1, 0, 0, 0, false, true, true, false, false},
    {D3DFMT_INDEX16, 2, 1, 0, 0, 0, false, false, false, false, false},
    {D3DFMT_INDEX32, 4, 1, 0, 0, 0, false, false, false, false, false},
};

} // namespace

const FormatInfo* FindFormat(D3DFORMAT format)
{
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) {
            return &info;
        }
    }
    return nullptr;
}

UINT RowPitch(const FormatInfo& info, UINT width)
{
    const UINT blocks = (width + info.blockSize - 1) / info.blockSize;
    return std::max(1u, blocks) * info.blockBytes;
}

UINT LevelBytes(const FormatInfo& info, UINT width, UINT height)
{
    const UINT rows = std::max(1u, (height + info.blockSize - 1) / info.blockSize);
    return RowPitch(info, width) * rows;
}

GLenum StorageFormat(const FormatInfo& info)
{
    // An unsized RGBA format given BGRA pixels gets B, G, R, A storage,
    // which the software rasterizer's fast 2D path samples; a sized one
    // gets R, G, B, A. The bytes read back are the same.
    return info.format == D3DFMT_A8R8G8B8 ? GL_RGBA : info.internal;
}

std::vector<std::uint8_t> OpaqueBlack(UINT width, UINT height)
{
    std::vector<std::uint8_t> black(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4) {
        black[i] = 0xFF;
    }
    return black;
}

bool HasAlpha(const FormatInfo& info)
{
    switch (info.internal) {
    case GL_RGB8:
    case GL_RGB5:
    case GL_LUMINANCE8:
        return false;
    default:
        return true;
    }
}

bool AllOpaque(const FormatInfo& info, const std::vector<std::uint8_t>& pixels)
{
    if (!HasAlpha(info)) {
        return true;
    }
    if (info.format != D3DFMT_A8R8G8B8 || pixels.empty()) {
        return false;
    }
    // Bytes B, G, R, A.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0xFF) {
            return false;
        }
    }
    return true;
}

UINT FullChainLevels(UINT width, UINT height)
{
    UINT levels = 1;
    UINT size = std::max(width, height);
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

} // namespace lvd3d
