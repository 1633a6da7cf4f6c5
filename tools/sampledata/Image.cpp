/*
 * Keeps a canvas as one flat array of RGBA bytes, row by row from the top, and turns it into a PNG
 * with zlib. The shape calls end in Blend, which lays a colour over what is already there, so the
 * order of drawing matters; Set and Fill overwrite the stored bytes instead. Pixel access checks
 * its bounds, so shapes may hang over an edge. SavePng builds the whole PNG in memory from the
 * helpers for numbers and chunks, then writes it in one go.
 */
#include "Image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sample {

// Rounds each channel to the nearest value. The difference is taken as an int, so falling channels
// work too: 200 to 100 at t = 0.25 gives 175.
Rgba Mix(Rgba a, Rgba b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(std::lround(p + (q - p) * t)); };
    return Rgba{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

namespace {

struct GlyphPattern {
    char c;
    // Read left to right, top to bottom, so pixel (column, row) is at row * 3 + column. '7' is 111
    // and then four rows of 001.
    const char* rows; // 5 rows of 3 pixels, '1' set
};

// Enough letters for the menus and the HUD; lower case uses these too.
constexpr GlyphPattern kGlyphs[] = {
    {'0', "111101101101111"}, {'1', "010110010010111"}, {'2', "111001111100111"}, {'3', "111001111001111"},
    {'4', "101101111001001"}, {'5', "111100111001111"}, {'6', "111100111101111"}, {'7', "111001001001001"},
    {'8', "111101111101111"}, {'9', "111101111001111"}, {'A', "010101111101101"}, {'B', "110101110101110"},
    {'C', "011100100100011"}, {'D', "110101101101110"}, {'E', "111100110100111"}, {'F', "111100110100100"},
    {'G', "011100101101011"}, {'H', "101101111101101"}, {'I', "111010010010111"}, {'J', "001001001101010"},
    {'K', "101101110101101"}, {'L', "100100100100111"}, {'M', "101111111101101"}, {'N', "110101101101101"},
    {'O', "010101101101010"}, {'P', "110101110100100"}, {'Q', "010101101110011"}, {'R', "110101110101101"},
    {'S', "011100010001110"}, {'T', "111010010010010"}, {'U', "101101101101111"}, {'V', "101101101101010"},
    {'W', "101101111111101"}, {'X', "101101010101101"}, {'Y', "101101010010010"}, {'Z', "111001010100111"},
    {'-', "000000111000000"}, {'.', "000000000000010"}, {':', "000010000010000"}, {'/', "001001010100100"},
    {'!', "010010010000010"}, {'?', "111001010000010"}, {',', "000000000010100"}, {'+', "000010111010000"},
    {'%', "101001010100101"}, {'(', "001010010010001"}, {')', "100010010010100"}, {'\'', "010010000000000"},
    {'"', "101101000000000"}, {'=', "000111000111000"}, {'*', "101010101000000"}, {'_', "000000000000111"},
    {'<', "001010100010001"}, {'>', "100010001010100"}, {'#', "101111101111101"}, {'&', "010101010101011"},
    {'[', "011010010010011"}, {']', "110010010010110"},
};

// PNG stores its integers with the highest byte first: 384 becomes 0, 0, 1, 128.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the checksum also covers the four type letters. That
    // is why `start` is taken after the length is written.
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}

} // namespace

// The zeroed pixels make a new canvas fully transparent. The sizes are widened before multiplying,
// so the product is not computed in int.
Image::Image(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0)
{
}

void Image::Fill(Rgba color)
{
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = color.r;
        pixels_[i + 1] = color.g;
        pixels_[i + 2] = color.b;
        pixels_[i + 3] = color.a;
    }
}

void Image::Blend(int x, int y, Rgba color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    const int a = color.a;
    const int keep = 255 - a;
    // The two weights add up to 255, so the result always fits a byte.
    p[0] = static_cast<uint8_t>((color.r * a + p[0] * keep) / 255);
    p[1] = static_cast<uint8_t>((color.g * a + p[1] * keep) / 255);
    p[2] = static_cast<uint8_t>((color.b * a + p[2] * keep) / 255);
    // Coverage builds up: alpha 128 over 128 gives 128 + 63 = 191, and an opaque pixel stays
    // opaque.
    p[3] = static_cast<uint8_t>(std::min(255, a + p[3] * keep / 255));
}

void Image::Set(int x, int y, Rgba color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

Rgba Image::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Rgba{0, 0, 0, 0};
    }
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

// The right and bottom edges are exclusive; a zero or negative size draws nothing.
void Image::FillRect(int x, int y, int w, int h, Rgba color)
{
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            Blend(i, j, color);
        }
    }
}

void Image::FrameRect(int x, int y, int w, int h, int thickness, Rgba color)
{
    FillRect(x, y, w, thickness, color);
    FillRect(x, y + h - thickness, w, thickness, color);
    // The sides leave out the rows of the top and bottom bars, so a translucent colour is not
    // blended twice at the corners. A frame 6 high and 1 thick gets sides 4 high.
    FillRect(x, y + thickness, thickness, h - 2 * thickness, color);
    FillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, color);
}

void Image::SoftDisc(int cx, int cy, int radius, Rgba color)
{
    for (int j = cy - radius; j <= cy + radius; ++j) {
        for (int i = cx - radius; i <= cx + radius; ++i) {
            const double d = std::hypot(i - cx, j - cy) / radius;
            // Needed beyond skipping the square's corners: past the rim the squared falloff would
            // rise again.
            if (d >= 1.0) {
                continue;
            }
            Rgba c = color;
            // Halfway out, a quarter of the colour's alpha is left.
            c.a = static_cast<uint8_t>(color.a * (1.0 - d) * (1.0 - d));
            Blend(i, j, c);
        }
    }
}

bool Image::Glyph(int x, int y, int scale, char c, Rgba color)
{
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    // A character without an entry, such as a space, draws nothing and returns false; the caller
    // advances x itself.
    for (const GlyphPattern& glyph : kGlyphs) {
        if (glyph.c != c) {
            continue;
        }
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if (glyph.rows[row * 3 + column] == '1') {
                    FillRect(x + column * scale, y + row * scale, scale, scale, color);
                }
            }
        }
        return true;
    }
    return false;
}

bool Image::SavePng(const std::string& path) const
{
    // Each row starts with filter type 0.
    std::vector<uint8_t> raw;
    raw.reserve(pixels_.size() + static_cast<size_t>(height_));
    const size_t stride = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        raw.push_back(0);
        const uint8_t* row = &pixels_[static_cast<size_t>(y) * stride];
        raw.insert(raw.end(), row, row + stride);
    }
    // compressBound gives the worst-case size. compress2 then replaces packedSize with the real
    // length, to which the buffer is cut before it becomes a chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(width_));
    PutU32(header, static_cast<uint32_t>(height_));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});

    // Opened only once the data is complete, so a failed compression leaves an existing file
    // untouched.
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that it runs even after a short write. Its result counts because
    // buffered bytes may reach the disk only then.
    return std::fclose(out) == 0 && written;
}

} // namespace sample
