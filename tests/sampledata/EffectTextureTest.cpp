// The effect pictures as the shots and glows read them: a shot trail
// stretches whole rows of the first effect sheet along itself, so those rows
// must hold no picture; textures added to the screen must fade to black at
// their edges, or they draw as hard-edged discs.
#include "SamplePng.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using lvtest::Picture;
using lvtest::Pixel;

Picture Load(const std::string& name)
{
    return lvtest::ReadPng(lvtest::ReadFile(std::string(SAMPLE_IMAGE_DIR) + "/" + name));
}

TEST(EffectTextureTest, ShotTrailRowsAreEvenAcrossTheSheetAndSoftAtTheirEdges)
{
    const Picture sheet = Load("2D/EFFECT01.png");
    ASSERT_GT(sheet.width, 0);
    // Texture coordinate v of the rows: the gatling, winder and wide trails;
    // the homing trail and its other look; the beam and bullet cores.
    const struct {
        const char* user;
        float top, bottom;
    } kBands[] = {{"gatling trail", 0.376f, 0.499f},
                  {"homing trail", 0.127f, 0.248f},
                  {"homing trail, other look", 0.877f, 0.998f},
                  {"shot core", 0.255f, 0.37f}};
    for (const auto& band : kBands) {
        SCOPED_TRACE(band.user);
        const int top = static_cast<int>(band.top * sheet.height);
        const int bottom = static_cast<int>(band.bottom * sheet.height);
        int lit = 0;
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* first = Pixel(sheet, 0, y);
            for (int x = 1; x < sheet.width; ++x) {
                const uint8_t* p = Pixel(sheet, x, y);
                ASSERT_TRUE(p[0] == first[0] && p[1] == first[1] && p[2] == first[2] && p[3] == first[3])
                    << "a picture at (" << x << ", " << y << ")";
            }
            lit += first[3] > 128;
        }
        EXPECT_GT(lit, 0) << "the trail would be invisible";
        for (const int edge : {top, bottom}) {
            EXPECT_LT(Pixel(sheet, 0, edge)[0], 16) << "hard edge at row " << edge;
        }
    }
}

TEST(EffectTextureTest, WarningLinesAreOneColourAlongTheirLength)
{
    // The warning's rule and scan lines stretch rows 248 and 252 (two high,
    // 256 wide) across the screen: any picture there shows as dashes.
    const Picture sheet = Load("2D/EFFECT01.png");
    ASSERT_GT(sheet.width, 0);
    for (const int y : {248, 249, 252, 253}) {
        const uint8_t* first = Pixel(sheet, 0, y);
        EXPECT_GT(first[3], 128) << "row " << y << " would not show";
        for (int x = 1; x < 256; ++x) {
            const uint8_t* p = Pixel(sheet, x, y);
            ASSERT_TRUE(p[0] == first[0] && p[1] == first[1] && p[2] == first[2] && p[3] == first[3])
                << "a picture at (" << x << ", " << y << ")";
        }
    }
}

TEST(EffectTextureTest, AddedGlowsFadeToBlackAtTheirEdges)
{
    std::vector<std::string> names = {"3DEFFECT/GLOW.png", "3DEFFECT/RING.png", "3DEFFECT/BURST.png"};
    for (int n = 0; n < 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "2D/PRGEFT%02d.png", n);
        names.push_back(name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Picture picture = Load(name);
        ASSERT_GT(picture.width, 0);
        int brightest = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = Pixel(picture, x, y);
                // Colour no brighter than its alpha: added with or without
                // the alpha, the texture shows the same soft shape.
                ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3] + 1) << "at (" << x << ", " << y << ")";
                brightest = std::max<int>(brightest, p[0]);
                const bool border = x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
                if (border) {
                    ASSERT_LT(p[0], 8) << "hard edge at (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_GT(brightest, 200);
    }
}

} // namespace
