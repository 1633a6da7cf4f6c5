// The effect pictures as the shots and glows read them: a shot trail
// stretches whole rows of the first effect sheet along itself, so those rows
// must hold no picture; every cell an effect shows must be on its sheet;
// textures added to the screen must fade to black at their edges, or they
// draw as hard-edged discs.
#include "Effect/Effect2D.h"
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
    // The overdrive homing trail's rows run over the pictures at the top of
    // the sheet: they must leave at least two thirds of its length a
    // plain line.
    const struct {
        const char* user;
        float top, bottom;
        int from;
    } kBands[] = {{"gatling trail", 0.376f, 0.499f, 0},
                  {"homing trail", 0.127f, 0.248f, 0},
                  {"homing trail, other look", 0.877f, 0.998f, 0},
                  {"homing trail, overdrive", 0.002f, 0.123f, sheet.width / 3},
                  {"shot core", 0.255f, 0.37f, 0}};
    for (const auto& band : kBands) {
        SCOPED_TRACE(band.user);
        const int top = static_cast<int>(band.top * sheet.height);
        const int bottom = static_cast<int>(band.bottom * sheet.height);
        int lit = 0;
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* first = Pixel(sheet, band.from, y);
            for (int x = band.from + 1; x < sheet.width; ++x) {
                const uint8_t* p = Pixel(sheet, x, y);
                ASSERT_TRUE(p[0] == first[0] && p[1] == first[1] && p[2] == first[2] && p[3] == first[3])
                    << "a picture at (" << x << ", " << y << ")";
            }
            lit += first[3] > 128;
        }
        EXPECT_GT(lit, 0) << "the trail would be invisible";
        for (const int edge : {top, bottom}) {
            EXPECT_LT(Pixel(sheet, band.from, edge)[0], 16) << "hard edge at row " << edge;
        }
    }
}

TEST(EffectTextureTest, EveryCellTheGameStepsToIsDrawnWithinItsSheet)
{
    // Animations whose callers pick further cells to the right and below
    // the source rectangle: (animation, columns, rows) as they step.
    const struct {
        int id, columns, rows;
    } kReach[] = {{3, 5, 1}, {4, 5, 2}, {5, 1, 7}, {7, 5, 2}, {20, 8, 1}, {29, 5, 2}};
    const char* const kSheets[] = {"2D/EFFECT01.png", "2D/EFFECT02.png", "2D/EFFECT03_NMIP.png",
                                   "2D/EFFECT04.png", "2D/EFFECT05_NMIP.png", "2D/EFFECT06_NMIP.png"};
    std::vector<Picture> sheets;
    for (const char* name : kSheets) {
        sheets.push_back(Load(name));
    }
    for (int id = 0; id < EFFECT2D_ANIMS; ++id) {
        int columns = 1, rows = 1;
        for (const auto& reach : kReach) {
            if (reach.id == id) {
                columns = reach.columns;
                rows = reach.rows;
            }
        }
        for (int f = 0; f < EFFECT2D_FRAMES; ++f) {
            const Effect2DFrame& frame = Effect2DAnimTable[id * EFFECT2D_FRAMES + f];
            if (frame.sourceWidth <= 0 || frame.sourceHeight <= 0 || frame.slot >= 6) {
                continue;
            }
            const Picture& sheet = sheets[frame.slot];
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const int x = frame.sourceX + column * frame.sourceWidth;
                    const int y = frame.sourceY + row * frame.sourceHeight;
                    SCOPED_TRACE(::testing::Message() << "animation " << id << " frame " << f << " cell " << column
                                                      << ", " << row << " at (" << x << ", " << y << ")");
                    ASSERT_LE(x + frame.sourceWidth, sheet.width);
                    ASSERT_LE(y + frame.sourceHeight, sheet.height);
                    int shown = 0;
                    for (int v = y; v < y + frame.sourceHeight; ++v) {
                        for (int u = x; u < x + frame.sourceWidth; ++u) {
                            shown += Pixel(sheet, u, v)[3] > 0;
                        }
                    }
                    EXPECT_GT(shown, 0) << "a blank cell";
                }
            }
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
