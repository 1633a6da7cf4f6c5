// The sample generator's PNG pictures, read back for the data tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lvtest {

// An 8-bit RGBA PNG as the data generator writes it; empty when the file
// is anything else.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// `file` (the bytes of a PNG) as a Picture.
Picture ReadPng(const std::string& file);

// The RGBA bytes of pixel (x, y).
inline const uint8_t* Pixel(const Picture& picture, int x, int y)
{
    return &picture.rgba[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 4];
}

} // namespace lvtest
