#include "image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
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

// Texels that differ in every byte, from a fixed seed.
ImageLevel Noise(uint32_t width, uint32_t height)
{
    ImageLevel level;
    level.width = width;
    level.height = height;
    level.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (uint8_t& byte : level.pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return level;
}

// A mip level, a side halved or kept, is the mean of the texels it covers
// rounded half up, whichever smoothing filter makes it.
TEST(ImageFilterTest, MipLevelsAreTheMeansOfTheTexelsTheyCover)
{
    const uint32_t sizes[][2] = {{8, 6}, {8, 1}, {1, 8}, {2, 2}, {6, 3}};
    for (const auto& size : sizes) {
        const ImageLevel source = Noise(size[0], size[1]);
        const uint32_t width = std::max(size[0] / 2, 1u);
        const uint32_t height = std::max(size[1] / 2, 1u);
        // A side of 3 becomes 1 over three texels: not a halving, left to
        // the general filters.
        const uint32_t spanX = source.width / width;
        const uint32_t spanY = source.height / height;
        for (Filter filter : {Filter::Linear, Filter::Triangle, Filter::Box}) {
            const ImageLevel level = d3dx::ResizeLevel(source, width, height, filter);
            if (spanX > 2 || spanY > 2) {
                continue;
            }
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    for (uint32_t c = 0; c < 4; ++c) {
                        double sum = 0;
                        for (uint32_t sy = y * spanY; sy < (y + 1) * spanY; ++sy) {
                            for (uint32_t sx = x * spanX; sx < (x + 1) * spanX; ++sx) {
                                sum += source.pixels[(static_cast<std::size_t>(sy) * source.width + sx) * 4 + c];
                            }
                        }
                        ASSERT_EQ(level.pixels[(static_cast<std::size_t>(y) * width + x) * 4 + c],
                                  std::lround(sum / (spanX * spanY)))
                            << size[0] << " x " << size[1] << " filter " << static_cast<int>(filter) << " at " << x
                            << ", " << y;
                    }
                }
            }
        }
    }
}

// This thread's processor time: what waiting for a busy machine's cores
// does not swell.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A big picture's mip level costs about what reading the picture and
// filling a fresh level cost, not texel by texel in floating point: the
// largest picture the device takes would otherwise hold the load thread for
// seconds. Processor time against a reference timed here, so a busy
// machine slows both alike.
TEST(ImageFilterTest, MipLevelsAreMadeAtTheSpeedOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "instrumented loops are not timed against an intercepted copy";
#endif
    const ImageLevel source = Noise(4096, 4096);
    std::vector<uint8_t> read(source.pixels.size());
    double least = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double start = CpuSeconds();
        std::copy(source.pixels.begin(), source.pixels.end(), read.begin());
        const std::vector<uint8_t> fresh(source.pixels.size() / 4, read[i]);
        least = std::min(least, CpuSeconds() - start);
        ASSERT_EQ(fresh.back(), source.pixels[static_cast<std::size_t>(i)]);
    }
    for (Filter filter : {Filter::Linear, Filter::Box}) {
        const double start = CpuSeconds();
        const ImageLevel level = d3dx::ResizeLevel(source, 2048, 2048, filter);
        const double made = CpuSeconds() - start;
        std::printf("filter %d: a level in %.3f s, the least it can cost %.3f s\n", static_cast<int>(filter), made,
                    least);
        EXPECT_LT(made, 3 * least) << "filter " << static_cast<int>(filter);
    }
}

} // namespace
