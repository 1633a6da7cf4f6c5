#include "image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using d3dx::Filter;
using d3dx::ImageLevel;

// One grey value per texel, alpha 255; a texel's four bytes are that value.
ImageLevel Grey(uint32_t width, uint32_t height, const std::vector<uint8_t>& values)
{
    ImageLevel level;
    level.width = width;
    level.height = height;
    for (uint8_t v : values) {
        level.pixels.insert(level.pixels.end(), {v, v, v, 255});
    }
    return level;
}

std::vector<int> GreysOf(const ImageLevel& level)
{
    std::vector<int> values;
    for (std::size_t i = 0; i < level.pixels.size(); i += 4) {
        values.push_back(level.pixels[i]);
    }
    return values;
}

TEST(ImageFilterTest, ScalingFollowsItsFilter)
{
    struct Case {
        const char* label;
        ImageLevel source;
        uint32_t width;
        uint32_t height;
        Filter filter;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"point doubles", Grey(2, 1, {0, 200}), 4, 1, Filter::Point, {0, 0, 200, 200}},
        {"linear blends and clamps at the edges", Grey(2, 1, {0, 200}), 4, 1, Filter::Linear, {0, 50, 150, 200}},
        {"triangle enlarges like linear", Grey(2, 1, {0, 200}), 4, 1, Filter::Triangle, {0, 50, 150, 200}},
        {"box averages pairs", Grey(4, 1, {0, 100, 200, 250}), 2, 1, Filter::Box, {50, 225}},
        {"box weighs partly covered texels", Grey(3, 1, {0, 90, 180}), 2, 1, Filter::Box, {30, 150}},
        {"linear halving", Grey(2, 2, {0, 40, 80, 120}), 1, 1, Filter::Linear, {60}},
        {"none copies the overlap", Grey(2, 2, {1, 2, 3, 4}), 3, 1, Filter::None, {1, 2, 0}},
        {"point on a column", Grey(1, 4, {10, 20, 30, 40}), 1, 2, Filter::Point, {20, 40}},
    };
    for (const Case& c : cases) {
        const ImageLevel out = d3dx::ResizeLevel(c.source, c.width, c.height, c.filter);
        EXPECT_EQ(out.width, c.width) << c.label;
        EXPECT_EQ(out.height, c.height) << c.label;
        EXPECT_EQ(GreysOf(out), c.expected) << c.label;
    }
}

TEST(ImageFilterTest, MipChainsHalveDownToOneTexel)
{
    EXPECT_EQ(d3dx::FullMipCount(4, 2), 3u);
    EXPECT_EQ(d3dx::FullMipCount(1, 1), 1u);
    EXPECT_EQ(d3dx::FullMipCount(640, 480), 10u);
    const std::vector<ImageLevel> chain =
        d3dx::MakeMipChain(Grey(4, 2, {0, 40, 80, 120, 40, 80, 120, 160}), 9, Filter::Box);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(GreysOf(chain[1]), (std::vector<int>{40, 120}));
    EXPECT_EQ(GreysOf(chain[2]), (std::vector<int>{80}));
    EXPECT_EQ(d3dx::MakeMipChain(Grey(4, 2, std::vector<uint8_t>(8)), 1, Filter::Box).size(), 1u);
}

TEST(ImageFilterTest, TheColourKeyClearsExactMatchesOnly)
{
    ImageLevel level;
    level.width = 4;
    level.height = 1;
    // B, G, R, A: opaque black, black with alpha 0x80, opaque near-black, white.
    level.pixels = {0, 0, 0, 0xFF, 0, 0, 0, 0x80, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    d3dx::ApplyColorKey(&level, 0xFF000000);
    EXPECT_EQ(level.pixels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

} // namespace
