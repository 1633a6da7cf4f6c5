// Colour keys, scaling and mip chains of decoded levels.
#include "image.h"

#include "../os/big_buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace d3dx {

namespace {

// Does no range check: callers clamp x and y to the level first. The following texels of the row
// can be reached from the returned pointer.
const uint8_t* Texel(const ImageLevel& level, uint32_t x, uint32_t y)
{
    return level.pixels.data() + (static_cast<std::size_t>(y) * level.width + x) * 4;
}

// Source texel index for destination texel `i` under nearest sampling.
uint32_t Nearest(uint32_t i, uint32_t to, uint32_t from)
{
    // This is the destination texel's centre, (i + 0.5) * from / to, kept in integers by doubling
    // both parts. Shrinking 5 to 2 picks 1 * 5 / 4 = 1 and 3 * 5 / 4 = 3.
    const uint64_t at = (static_cast<uint64_t>(i) * 2 + 1) * from / (static_cast<uint64_t>(to) * 2);
    return static_cast<uint32_t>(std::min<uint64_t>(at, from - 1));
}

void SamplePoint(const ImageLevel& source, ImageLevel* out)
{
    // The columns are the same on every row: found once, not per texel.
    std::vector<uint32_t> columns(out->width);
    for (uint32_t x = 0; x < out->width; ++x) {
        columns[x] = Nearest(x, out->width, source.width);
    }
    for (uint32_t y = 0; y < out->height; ++y) {
        const uint8_t* from = Texel(source, 0, Nearest(y, out->height, source.height));
        uint8_t* to = out->pixels.data() + static_cast<std::size_t>(y) * out->width * 4;
        for (uint32_t x = 0; x < out->width; ++x) {
            std::memcpy(to + static_cast<std::size_t>(x) * 4, from + static_cast<std::size_t>(columns[x]) * 4, 4);
        }
    }
}

// Copying the bytes avoids any demand on alignment or aliasing.
uint32_t Load32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// A side halved or kept, as every mip level is made: each texel is the mean
// of the two or four it covers, rounded half up, which is exactly what the
// area and linear filters give there, in integers at the speed of memory.
// A kept side reads its texel twice, which leaves the mean alone. The four
// bytes of a texel are summed at once, two to a 32-bit word (16 bits each,
// room for four bytes and the rounding).
void Halve(const ImageLevel& source, ImageLevel* out)
{
    // Selects bytes 0 and 2 of a texel; the other two are shifted down into the same places. A
    // lane's sum is at most 4 * 255 + 2 = 1022, so it never carries into its neighbour.
    constexpr uint32_t kLanes = 0x00FF00FF;
    // Half of the divisor 4 in each lane, so that the shift by two rounds instead of cutting off.
    constexpr uint32_t kHalf = 0x00020002;
    // A zero step makes the second read of a pair hit the same texel, so a side that keeps its
    // length needs no loop of its own.
    const std::size_t stepX = source.width == out->width ? 0 : 4;
    const std::size_t stepY = source.height == out->height ? 0 : static_cast<std::size_t>(source.width) * 4;
    const std::size_t sourceStride = static_cast<std::size_t>(source.width) * 4 * (stepY ? 2 : 1);
    const std::size_t pairStride = stepX ? 8 : 4;
    for (uint32_t y = 0; y < out->height; ++y) {
        const uint8_t* top = source.pixels.data() + y * sourceStride;
        const uint8_t* bottom = top + stepY;
        uint8_t* to = out->pixels.data() + static_cast<std::size_t>(y) * out->width * 4;
        for (uint32_t x = 0; x < out->width; ++x, top += pairStride, bottom += pairStride, to += 4) {
            const uint32_t a = Load32(top);
            const uint32_t b = Load32(top + stepX);
            const uint32_t c = Load32(bottom);
            const uint32_t d = Load32(bottom + stepX);
            const uint32_t even = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + kHalf;
            const uint32_t odd =
                ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + kHalf;
            // The shift drops low bits of the upper lane into the top of the lower one, and the
            // mask clears them. For one channel, 1, 2, 2, 1 sum to 6, plus 2 is 8, giving 2.
            const uint32_t texel = ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
            std::memcpy(to, &texel, 4);
        }
    }
}

// True only if both sides qualify, each on its own: 8 x 1 to 4 x 1 does, but 5 to 2 does not,
// because an odd source texel would be left out of the pairs.
bool IsHalving(const ImageLevel& source, const ImageLevel& out)
{
    const auto halvedOrKept = [](uint32_t from, uint32_t to) { return from == to || from == to * 2; };
    return halvedOrKept(source.width, out.width) && halvedOrKept(source.height, out.height);
}

// Weights of the two source texels around a destination texel's centre.
struct Tap {
    uint32_t first;
    uint32_t second;
    double weight; // of the second
};

Tap LinearTap(uint32_t i, uint32_t to, uint32_t from)
{
    // Maps centre to centre, with the half subtracted so that whole numbers fall on source texel
    // centres. Enlarging 2 to 4, texel 1 gives 1.5 * 2 / 4 - 0.5 = 0.25: source texels 0 and 1,
    // with weight 0.25 on the second.
    const double centre = (i + 0.5) * from / to - 0.5;
    // Centres beyond the outermost source texels are pulled back, so edges repeat the border
    // colour. In that enlargement texel 0 would land at -0.25 and becomes 0.
    const double clamped = std::clamp(centre, 0.0, static_cast<double>(from - 1));
    const uint32_t first = static_cast<uint32_t>(std::floor(clamped));
    const uint32_t second = std::min(first + 1, from - 1);
    return {first, second, clamped - first};
}

// Blends along x in two source rows, then blends the two results along y, rounding only once at
// the end.
void SampleLinear(const ImageLevel& source, ImageLevel* out)
{
    for (uint32_t y = 0; y < out->height; ++y) {
        const Tap ty = LinearTap(y, out->height, source.height);
        for (uint32_t x = 0; x < out->width; ++x) {
            const Tap tx = LinearTap(x, out->width, source.width);
            uint8_t* to = out->pixels.data() + (static_cast<std::size_t>(y) * out->width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const double top = Texel(source, tx.first, ty.first)[c] * (1 - tx.weight) +
                                   Texel(source, tx.second, ty.first)[c] * tx.weight;
                const double bottom = Texel(source, tx.first, ty.second)[c] * (1 - tx.weight) +
                                      Texel(source, tx.second, ty.second)[c] * tx.weight;
                to[c] = static_cast<uint8_t>(std::lround(top * (1 - ty.weight) + bottom * ty.weight));
            }
        }
    }
}

// Each destination texel averages the source area it covers, partial texels
// by their covered share.
void SampleArea(const ImageLevel& source, ImageLevel* out)
{
    // Source texels per destination texel. From 3 to 2 this is 1.5, so the first destination texel
    // takes source texel 0 with weight 1 and texel 1 with weight 0.5, and divides by a total of
    // 1.5.
    const double scaleX = static_cast<double>(source.width) / out->width;
    const double scaleY = static_cast<double>(source.height) / out->height;
    for (uint32_t y = 0; y < out->height; ++y) {
        const double y0 = y * scaleY;
        const double y1 = y0 + scaleY;
        for (uint32_t x = 0; x < out->width; ++x) {
            const double x0 = x * scaleX;
            const double x1 = x0 + scaleX;
            double sum[4] = {0, 0, 0, 0};
            double total = 0;
            // Starts at the source row containing y0. The test against the height keeps a rounding
            // error in y1 from reading past the last row.
            for (uint32_t sy = static_cast<uint32_t>(y0); sy < source.height && sy < y1; ++sy) {
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (uint32_t sx = static_cast<uint32_t>(x0); sx < source.width && sx < x1; ++sx) {
                    const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    const uint8_t* texel = Texel(source, sx, sy);
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += texel[c] * w;
                    }
                    total += w;
                }
            }
            uint8_t* to = out->pixels.data() + (static_cast<std::size_t>(y) * out->width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                to[c] = static_cast<uint8_t>(std::lround(sum[c] / total));
            }
        }
    }
}

// Copies the shared top-left rectangle row by row, since the two row lengths can differ. Texels
// outside it are not written here.
void CopyOverlap(const ImageLevel& source, ImageLevel* out)
{
    const uint32_t width = std::min(source.width, out->width);
    for (uint32_t y = 0; y < std::min(source.height, out->height); ++y) {
        std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * out->width * 4, Texel(source, 0, y),
                    static_cast<std::size_t>(width) * 4);
    }
}

} // namespace

// Alpha takes part in the comparison: with key 0xFF00FF00, a green texel of alpha 254 stays.
// Matching texels lose their colour too, so later filtering blends in black there.
void ApplyColorKey(ImageLevel* level, uint32_t key)
{
    for (std::size_t i = 0; i + 3 < level->pixels.size(); i += 4) {
        uint8_t* texel = level->pixels.data() + i;
        const uint32_t argb = texel[0] | (texel[1] << 8) | (texel[2] << 16) | (static_cast<uint32_t>(texel[3]) << 24);
        if (argb == key) {
            std::memset(texel, 0, 4);
        }
    }
}

// Returns a new level and leaves the source alone. An unchanged size is a plain copy whatever the
// filter is.
ImageLevel ResizeLevel(const ImageLevel& source, uint32_t width, uint32_t height, Filter filter)
{
    ImageLevel out;
    out.width = width;
    out.height = height;
    if (width == source.width && height == source.height) {
        os::SizeBigBuffer(&out.pixels, source.pixels.size());
        std::memcpy(out.pixels.data(), source.pixels.data(), source.pixels.size());
        return out;
    }
    os::SizeBigBuffer(&out.pixels, static_cast<std::size_t>(width) * height * 4);
    // Both sides must shrink or stay. If one grows, the averaging filters fall through to linear
    // blending.
    const bool shrinking = width <= source.width && height <= source.height;
    switch (filter) {
    case Filter::None:
        CopyOverlap(source, &out);
        break;
    case Filter::Point:
        SamplePoint(source, &out);
        break;
    case Filter::Linear:
    case Filter::Triangle:
    case Filter::Box:
        // Tested before the filter kinds are told apart, because at exact halves they agree and
        // the integer path serves them all.
        if (IsHalving(source, out)) {
            Halve(source, &out);
        } else if (shrinking && filter != Filter::Linear) {
            SampleArea(source, &out);
        } else {
            SampleLinear(source, &out);
        }
        break;
    }
    return out;
}

// Each level is made from the one above it, not from the top. Asking for more levels than the size
// allows ends at 1 x 1, and asking for 0 still returns the top level.
std::vector<ImageLevel> MakeMipChain(ImageLevel top, uint32_t levels, Filter filter)
{
    std::vector<ImageLevel> chain;
    chain.reserve(levels);
    chain.push_back(std::move(top));
    while (chain.size() < levels) {
        const ImageLevel& above = chain.back();
        if (above.width == 1 && above.height == 1) {
            break;
        }
        // Odd sides round down and neither drops below 1, the sizes FullMipCount counts: 5 x 1
        // goes to 2 x 1 and then 1 x 1.
        chain.push_back(ResizeLevel(above, std::max(above.width / 2, 1u), std::max(above.height / 2, 1u), filter));
    }
    return chain;
}

uint32_t FullMipCount(uint32_t width, uint32_t height)
{
    // The longer side decides, and its bit width is the number of halvings plus one: 256 gives 9,
    // 5 gives 3. A size of zero counts as 1.
    return static_cast<uint32_t>(std::bit_width(std::max({width, height, 1u})));
}

} // namespace d3dx
