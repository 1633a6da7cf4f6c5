/*
 * Walks the chunks of a PNG held in memory, joins its compressed image data, inflates that in one
 * go and undoes each row's filter to leave plain RGBA bytes. A check that fails on the way gives
 * back an empty Picture, with width and height 0.
 */
#include "SamplePng.h"

#include <zlib.h>

#include <cstdlib>

namespace lvtest {

namespace {

uint32_t BigEndian(const std::string& bytes, size_t at)
{
    // The inner cast to uint8_t keeps bytes of 0x80 and up from being sign-extended where char is
    // signed, which would set the higher bits.
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

} // namespace

Picture ReadPng(const std::string& file)
{
    Picture picture;
    std::string packed;
    // Chunks start after the 8-byte signature; each adds 12 bytes to its data: length, type and
    // CRC.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t size = BigEndian(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (at + 12 + size > file.size()) {
            return {};
        }
        if (type == "IHDR") {
            picture.width = static_cast<int>(BigEndian(file, at + 8));
            picture.height = static_cast<int>(BigEndian(file, at + 12));
            if (file[at + 16] != 8 || file[at + 17] != 6) {
                return {};
            }
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream, so they can only be inflated once
            // joined.
            packed += file.substr(at + 8, size);
        }
        at += 12 + size;
    }
    const size_t stride = static_cast<size_t>(picture.width) * 4;
    // Each row has a filter byte before its pixels: 2 by 2 pixels need (8 + 1) * 2 = 18 bytes.
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(picture.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (picture.width == 0 ||
        uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        return {};
    }
    picture.rgba.resize(stride * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t filter = raw[static_cast<size_t>(y) * (stride + 1)];
        const uint8_t* in = &raw[static_cast<size_t>(y) * (stride + 1) + 1];
        uint8_t* out = &picture.rgba[static_cast<size_t>(y) * stride];
        // Filters predict from decoded bytes, so this points into the output, not into raw.
        const uint8_t* up = y > 0 ? out - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 4 ? out[i - 4] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= 4 ? up[i - 4] : 0;
            int predictor = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                // With a = 100, b = 50 and c = 60, p is 90 and a is nearest; ties prefer a, then
                // b.
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                return {};
            }
            // The sum wraps modulo 256, as the filters require: 200 + 100 gives 44.
            out[i] = static_cast<uint8_t>(in[i] + predictor);
        }
    }
    return picture;
}

} // namespace lvtest
