// Image files made by the tests: PNG, BMP, TGA and JPEG through
// stb_image_write, DDS byte by byte.
#pragma once

#include <cstdint>
#include <vector>

namespace imagefiles {

using Bytes = std::vector<uint8_t>;
// 0xAARRGGBB per texel, rows from the top.
using Argbs = std::vector<uint32_t>;

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

Bytes MakePng(int width, int height, const Argbs& texels);
// Without alpha.
Bytes MakeBmp(int width, int height, const Argbs& texels);
Bytes MakeTga(int width, int height, const Argbs& texels, bool runLength = true);
// Without alpha, at quality 100.
Bytes MakeJpeg(int width, int height, const Argbs& texels);

// Pixel-format flags of a DDS file.
constexpr uint32_t kDdsRgb = 0x40, kDdsAlphaPixels = 0x1, kDdsAlphaOnly = 0x2, kDdsFourCC = 0x4,
                   kDdsLuminance = 0x20000;

struct DdsFormat {
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bits;
    uint32_t r, g, b, a;
};

constexpr uint32_t FourCC(const char* code)
{
    return static_cast<uint32_t>(code[0]) | (static_cast<uint32_t>(code[1]) << 8) |
           (static_cast<uint32_t>(code[2]) << 16) | (static_cast<uint32_t>(code[3]) << 24);
}

constexpr DdsFormat kDdsArgb = {kDdsRgb | kDdsAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// A DDS file of `mips` stored levels (0: no count given) holding `data`.
Bytes MakeDds(uint32_t width, uint32_t height, uint32_t mips, const DdsFormat& format, const Bytes& data,
              uint32_t caps2 = 0);
// The texels as A8R8G8B8 bytes (B, G, R, A).
Bytes BgraBytes(const Argbs& texels);

} // namespace imagefiles
