/*
 * Builds image files in memory, decodes them with d3dx::DecodeImage and compares format, level
 * count and texels with values worked out by hand. Most files pass through Decode, which also
 * holds ReadImageInfo to the same answer and expects an error text for a refusal; tests that need
 * the text itself or size limits call DecodeImage directly. TexelsOf packs decoded bytes into the
 * form Argb gives, so both sides compare as plain numbers. The case tables carry labels that name
 * the failing row.
 */
#include "ImageFiles.h"
#include "image.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using d3dx::FileFormat;
using d3dx::Image;
using d3dx::PixelFormat;
using namespace imagefiles;

// B, G, R, A per texel.
using Texels = std::vector<uint32_t>;

// Packs each four bytes into one number, lowest byte first: 0x10, 0x20, 0x30, 0x40 become
// 0x40302010, which equals Argb(0x40, 0x30, 0x20, 0x10).
Texels TexelsOf(const d3dx::ImageLevel& level)
{
    Texels texels;
    // Written as i + 3 < size because size - 3 would wrap round for an empty level; an incomplete
    // last texel is left out.
    for (std::size_t i = 0; i + 3 < level.pixels.size(); i += 4) {
        // Alpha is widened to unsigned before its shift: as a plain int, a value of 0x80 or more
        // shifted by 24 would reach the sign bit.
        texels.push_back(level.pixels[i] | (level.pixels[i + 1] << 8) | (level.pixels[i + 2] << 16) |
                         (static_cast<uint32_t>(level.pixels[i + 3]) << 24));
    }
    return texels;
}

constexpr uint32_t kRgb = kDdsRgb, kAlphaPixels = kDdsAlphaPixels, kAlphaOnly = kDdsAlphaOnly,
                   kFourCC = kDdsFourCC, kLuminance = kDdsLuminance;

// Decodes and cross-checks, then returns whether the file was accepted, so callers can expect
// either outcome. The checks are EXPECT and not ASSERT because gtest's ASSERT returns without a
// value and does not compile in a function returning bool.
bool Decode(const Bytes& file, Image* image)
{
    std::string error;
    const bool decoded = d3dx::DecodeImage(file.data(), file.size(), image, &error);
    if (decoded) {
        // The header alone gives the same information.
        d3dx::ImageInfo info;
        EXPECT_TRUE(d3dx::ReadImageInfo(file.data(), file.size(), &info, &error));
        EXPECT_EQ(info.width, image->info.width);
        EXPECT_EQ(info.format, image->info.format);
        // Compares with the levels really decoded, not with the count in the file: a 4 x 2 file
        // that claims 9 levels must report 3 here too.
        EXPECT_EQ(info.mipLevels, image->levels.size());
    } else {
        // A refusal without a reason counts as a failure, so the refusal tests check the message
        // as well.
        EXPECT_FALSE(error.empty());
    }
    return decoded;
}

TEST(ImageDecodeTest, UncompressedDdsLayoutsDecodeThroughTheirMasks)
{
    struct Case {
        const char* label;
        DdsFormat format;
        Bytes data; // two texels
        PixelFormat expected;
        Texels texels;
    };
    // Texels are stored little-endian and channels narrower than eight bits are stretched to
    // 0..255. For A4R4G4B4 the bytes 0x21, 0x83 form 0x8321: alpha 8, red 3, green 2, blue 1, each
    // times 0x11, giving 0x88, 0x33, 0x22, 0x11. Formats without alpha read as 0xFF, luminance
    // fills all three colours, and A8 leaves the colours at 0.
    const Case cases[] = {
        {"A8R8G8B8",
         {kRgb | kAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0x01},
         PixelFormat::A8R8G8B8,
         {Argb(0x40, 0x30, 0x20, 0x10), Argb(0x01, 0x80, 0x00, 0xFF)}},
        {"X8R8G8B8 ignores its fourth byte",
         {kRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
         {0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03, 0x77},
         PixelFormat::X8R8G8B8,
         {Argb(0xFF, 0x30, 0x20, 0x10), Argb(0xFF, 0x03, 0x02, 0x01)}},
        {"A8B8G8R8",
         {kRgb | kAlphaPixels, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0},
         PixelFormat::A8B8G8R8,
         {Argb(0x40, 0x10, 0x20, 0x30), 0}},
        {"R8G8B8",
         {kRgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0},
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
         PixelFormat::R8G8B8,
         {Argb(0xFF, 0x30, 0x20, 0x10), Argb(0xFF, 0x60, 0x50, 0x40)}},
        {"R5G6B5 scales to full range",
         {kRgb, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
         {0x00, 0xF8, 0xE0, 0x07},
         PixelFormat::R5G6B5,
         {Argb(0xFF, 0xFF, 0, 0), Argb(0xFF, 0, 0xFF, 0)}},
        {"A1R5G5B5",
         {kRgb | kAlphaPixels, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
         {0x1F, 0x80, 0x1F, 0x00},
         PixelFormat::A1R5G5B5,
         {Argb(0xFF, 0, 0, 0xFF), Argb(0, 0, 0, 0xFF)}},
        {"A4R4G4B4",
         {kRgb | kAlphaPixels, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
         {0x21, 0x83, 0x00, 0xF0},
         PixelFormat::A4R4G4B4,
         {Argb(0x88, 0x33, 0x22, 0x11), Argb(0xFF, 0, 0, 0)}},
        {"L8", {kLuminance, 0, 8, 0xFF, 0, 0, 0}, {0x00, 0x9A}, PixelFormat::L8,
         {Argb(0xFF, 0, 0, 0), Argb(0xFF, 0x9A, 0x9A, 0x9A)}},
        {"A8L8",
         {kLuminance | kAlphaPixels, 0, 16, 0xFF, 0, 0, 0xFF00},
         {0x9A, 0x40, 0x01, 0xFF},
         PixelFormat::A8L8,
         {Argb(0x40, 0x9A, 0x9A, 0x9A), Argb(0xFF, 1, 1, 1)}},
        {"A8", {kAlphaOnly, 0, 8, 0, 0, 0, 0xFF}, {0x40, 0xFF}, PixelFormat::A8, {Argb(0x40, 0, 0, 0), Argb(0xFF, 0, 0, 0)}},
    };
    for (const Case& c : cases) {
        Image image;
        // A mip count of 0 leaves the count out of the header, which must still give one level.
        // ASSERT stops here on failure because levels[0] is read below.
        ASSERT_TRUE(Decode(MakeDds(2, 1, 0, c.format, c.data), &image)) << c.label;
        EXPECT_EQ(image.info.format, c.expected) << c.label;
        EXPECT_EQ(image.info.fileFormat, FileFormat::Dds) << c.label;
        EXPECT_EQ(image.info.mipLevels, 1u) << c.label;
        EXPECT_EQ(TexelsOf(image.levels[0]), c.texels) << c.label;
    }
}

TEST(ImageDecodeTest, DxtBlocksDecodeWithTheirPalettesAndAlpha)
{
    // Colour 0 pure red, colour 1 pure blue; the indices 0, 1, 2, 3 along
    // the first row, all 1 below.
    const Bytes redBlue = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x55, 0x55, 0x55};
    // The same indices with the end colours swapped. Colour 0 is now the smaller number, 0x001F
    // against 0xF800, which switches DXT1 to three colours: index 2 is the half-way mix, 255 / 2 =
    // 0x7F, and index 3 is transparent black.
    const Bytes blueRed = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x55, 0x55, 0x55};
    const uint32_t red = Argb(0xFF, 0xFF, 0, 0);
    const uint32_t blue = Argb(0xFF, 0, 0, 0xFF);
    struct Case {
        const char* label;
        const char* code;
        Bytes block;
        PixelFormat expected;
        Texels firstRow;
        uint32_t below;
    };
    // Four bits of alpha per texel, low half of each byte first: 0x10, 0xF2 give 0, 1, 2, 15, and
    // times 0x11 that is 0x00, 0x11, 0x22, 0xFF. The zero bytes make the three lower rows fully
    // transparent.
    Bytes dxt3 = {0x10, 0xF2, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), redBlue.begin(), redBlue.end());
    // Alphas 255 and 0 interpolated over eight steps; indices 0, 1, 2, 7.
    Bytes dxt5 = {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0};
    // The alpha half comes before the colour half in the block. Its bytes 0x88, 0x0E hold
    // three-bit indices from the low end; index 2 is 6 x 255 / 7 = 218 (0xDA) and index 7 is 255 /
    // 7 = 36 (0x24), both rounded down.
    dxt5.insert(dxt5.end(), blueRed.begin(), blueRed.end());
    // With four colours, index 2 is two thirds of colour 0 and one third of colour 1, and index 3
    // the reverse: red and blue give 0xAA, 0x55 and then 0x55, 0xAA.
    const Case cases[] = {
        {"DXT1 with four colours", "DXT1", redBlue, PixelFormat::Dxt1,
         {red, blue, Argb(0xFF, 0xAA, 0, 0x55), Argb(0xFF, 0x55, 0, 0xAA)}, blue},
        {"DXT1 with three colours and transparent black", "DXT1", blueRed, PixelFormat::Dxt1,
         {blue, red, Argb(0xFF, 0x7F, 0, 0x7F), 0}, red},
        {"DXT3 explicit alpha", "DXT3", dxt3, PixelFormat::Dxt3,
         {red & 0x00FFFFFF, Argb(0x11, 0, 0, 0xFF), Argb(0x22, 0xAA, 0, 0x55), Argb(0xFF, 0x55, 0, 0xAA)},
         blue & 0x00FFFFFF},
        {"DXT5 interpolated alpha, four colours even when colour 0 is smaller", "DXT5", dxt5, PixelFormat::Dxt5,
         {Argb(0xFF, 0, 0, 0xFF), Argb(0, 0xFF, 0, 0), Argb(0xDA, 0x55, 0, 0xAA), Argb(0x24, 0xAA, 0, 0x55)},
         Argb(0xFF, 0xFF, 0, 0)},
    };
    for (const Case& c : cases) {
        // 5 x 5 takes 2 x 2 blocks; the texels past the edge are dropped.
        Bytes blocks;
        // The same block four times, so that every block of the picture starts with the same row
        // and one expectation serves them all.
        for (int i = 0; i < 4; ++i) {
            blocks.insert(blocks.end(), c.block.begin(), c.block.end());
        }
        Image image;
        ASSERT_TRUE(Decode(MakeDds(5, 5, 0, {kFourCC, FourCC(c.code), 0, 0, 0, 0, 0}, blocks), &image)) << c.label;
        EXPECT_EQ(image.info.format, c.expected) << c.label;
        const Texels texels = TexelsOf(image.levels[0]);
        // Guards the fixed indices below, and shows that 5 x 5 texels come out rather than the 8 x
        // 8 the blocks cover.
        ASSERT_EQ(texels.size(), 25u) << c.label;
        EXPECT_EQ(Texels(texels.begin(), texels.begin() + 4), c.firstRow) << c.label;
        EXPECT_EQ(texels[4], c.firstRow[0]) << c.label << ": the next block starts again";
        // Index 6 is row 1, column 1, still in the first block, where the lower rows all use index
        // 1.
        EXPECT_EQ(texels[5 * 1 + 1], c.below) << c.label;
    }
}

TEST(ImageDecodeTest, DdsMipChainsAreReadLevelByLevel)
{
    const DdsFormat argb = kDdsArgb;
    Bytes data;
    // Texel counts run 8, 2, 1: a quarter each time, with 2 / 4 = 0 raised to 1 because a level
    // never has fewer than one texel.
    for (uint32_t level = 0, texels = 8; level < 3; texels = std::max(texels / 4, 1u), ++level) {
        for (uint32_t i = 0; i < texels; ++i) {
            // The level's number goes into blue, so a texel read from the wrong offset shows which
            // level it came from.
            data.insert(data.end(), {static_cast<uint8_t>(level), 0, 0, 0xFF});
        }
    }
    Image image;
    // 4 x 2: levels of 4 x 2, 2 x 1 and 1 x 1; a count above the chain is cut.
    ASSERT_TRUE(Decode(MakeDds(4, 2, 9, argb, data), &image));
    ASSERT_EQ(image.levels.size(), 3u);
    EXPECT_EQ(image.info.mipLevels, 3u);
    for (uint32_t level = 0; level < 3; ++level) {
        // Each side halves on its own and stops at 1: at level 2 the width is 4 >> 2 = 1, while
        // the height 2 >> 2 = 0 is raised to 1.
        EXPECT_EQ(image.levels[level].width, std::max(4u >> level, 1u));
        EXPECT_EQ(image.levels[level].height, std::max(2u >> level, 1u));
        for (uint32_t texel : TexelsOf(image.levels[level])) {
            EXPECT_EQ(texel, Argb(0xFF, 0, 0, level));
        }
    }
}

TEST(ImageDecodeTest, BrokenDdsFilesAreRefused)
{
    const DdsFormat argb = kDdsArgb;
    const Bytes fourTexels(16, 0x7F);
    // The intact file that several cases damage: a 128-byte start (four magic bytes and a 124-byte
    // header) followed by 16 bytes for 2 x 2 texels.
    const Bytes good = MakeDds(2, 2, 0, argb, fourTexels);
    struct Case {
        const char* label;
        Bytes file;
    };
    Bytes badHeaderSize = good;
    // Byte 4 is the low byte of the header size, right after the magic; 124 becomes 100.
    badHeaderSize[4] = 100;
    // Apart from the cases about missing data, each file carries enough bytes for its size, so the
    // field named in the label is what gets it refused. Two levels of 2 x 2 need 4 + 1 texels but
    // only 4 are given, and one DXT5 block needs 16 bytes but gets 15.
    const Case cases[] = {
        {"header cut short", Bytes(good.begin(), good.begin() + 100)},
        {"bad header size", badHeaderSize},
        {"data cut short", Bytes(good.begin(), good.end() - 1)},
        {"missing mip level", MakeDds(2, 2, 2, argb, fourTexels)},
        {"zero width", MakeDds(0, 2, 0, argb, fourTexels)},
        {"too large", MakeDds(16385, 1, 0, argb, Bytes(16385 * 4))},
        {"cube map", MakeDds(2, 2, 0, argb, Bytes(16 * 6), 0xFE00)},
        {"unknown compression", MakeDds(4, 4, 0, {kFourCC, FourCC("ATI2"), 0, 0, 0, 0, 0}, Bytes(16))},
        {"DXT block cut short", MakeDds(4, 4, 0, {kFourCC, FourCC("DXT5"), 0, 0, 0, 0, 0}, Bytes(15))},
        {"bit count 12", MakeDds(2, 2, 0, {kRgb, 0, 12, 0xF00, 0xF0, 0xF, 0}, Bytes(8))},
        {"mask outside the texel", MakeDds(2, 2, 0, {kRgb, 0, 16, 0xFF0000, 0xFF00, 0xFF, 0}, Bytes(8))},
        {"mask with a gap", MakeDds(2, 2, 0, {kRgb, 0, 32, 0xFF00FF, 0xFF00, 0, 0}, Bytes(16))},
        {"no pixel format", MakeDds(2, 2, 0, {0, 0, 32, 0, 0, 0, 0}, Bytes(16))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(Decode(c.file, &image)) << c.label;
    }
}

TEST(ImageDecodeTest, PngBmpTgaAndJpegDecodeToTheirPixels)
{
    // 8 x 8 so that JPEG's blocks hold one colour each half.
    constexpr int kSize = 8;
    Texels expected;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Alpha runs from 3 to 227 across a row and never reaches 0xFF, so a decoder that
            // drops it cannot pass for one that keeps it. The colours change only between rows 3
            // and 4, which keeps the JPEG close to its source.
            expected.push_back(Argb(static_cast<uint32_t>(x * 32 + 3), y < 4 ? 0xF0 : 0x10, 0x80, y < 4 ? 0x20 : 0xE0));
        }
    }
    struct Case {
        const char* label;
        Bytes file;
        FileFormat fileFormat;
        PixelFormat format;
        bool alpha;
        int tolerance;
    };
    // The lossless formats must match exactly; JPEG may be off by up to 8 in each byte.
    const Case cases[] = {
        {"PNG with alpha", MakePng(kSize, kSize, expected), FileFormat::Png, PixelFormat::A8R8G8B8, true, 0},
        {"BMP", MakeBmp(kSize, kSize, expected), FileFormat::Bmp, PixelFormat::X8R8G8B8, false, 0},
        {"TGA with alpha", MakeTga(kSize, kSize, expected), FileFormat::Tga, PixelFormat::A8R8G8B8, true, 0},
        {"JPEG", MakeJpeg(kSize, kSize, expected), FileFormat::Jpg, PixelFormat::X8R8G8B8, false, 8},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(Decode(c.file, &image)) << c.label;
        EXPECT_EQ(image.info.fileFormat, c.fileFormat) << c.label;
        EXPECT_EQ(image.info.format, c.format) << c.label;
        EXPECT_EQ(image.info.width, static_cast<uint32_t>(kSize)) << c.label;
        EXPECT_EQ(image.info.mipLevels, 1u) << c.label;
        const Texels texels = TexelsOf(image.levels[0]);
        // The loop below indexes both lists by the same position, so their lengths must agree
        // first.
        ASSERT_EQ(texels.size(), expected.size()) << c.label;
        for (std::size_t i = 0; i < texels.size(); ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                // BMP and JPEG files are written without alpha, so their alpha byte is expected to
                // be 0xFF whatever the source texel held.
                const int want = shift == 24 && !c.alpha ? 0xFF : static_cast<int>((expected[i] >> shift) & 0xFF);
                const int got = static_cast<int>((texels[i] >> shift) & 0xFF);
                ASSERT_LE(std::abs(want - got), c.tolerance) << c.label << " texel " << i << " byte " << shift / 8;
            }
        }
    }

    // Cut short, or not an image at all.
    Image image;
    // A PNG's signature and header chunk take 33 bytes, so 40 bytes keep a complete header and
    // break off within the next chunk.
    EXPECT_FALSE(Decode(Bytes(cases[0].file.begin(), cases[0].file.begin() + 40), &image));
    EXPECT_FALSE(Decode(Bytes(cases[3].file.begin(), cases[3].file.begin() + cases[3].file.size() / 3), &image));
    EXPECT_FALSE(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, &image));
    // No bytes at all must be refused as well; data() of an empty vector may be null.
    EXPECT_FALSE(Decode(Bytes{}, &image));
}

// A JPEG of the given colour space through libjpeg, with an Adobe marker for
// CMYK as other programs write it.
Bytes CompressJpeg(int width, int height, J_COLOR_SPACE space, int components, const Bytes& samples)
{
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    // The error manager must be set before jpeg_create_compress and outlive the compressor, which
    // keeps a pointer to it. libjpeg's standard handler ends the process on a fatal error, so no
    // result needs checking below.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    // A null buffer with size 0 makes jpeg_mem_dest allocate the output itself and grow it as
    // needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = static_cast<JDIMENSION>(width);
    jpeg.image_height = static_cast<JDIMENSION>(height);
    jpeg.input_components = components;
    jpeg.in_color_space = space;
    // Reads in_color_space, so that must be set by now. For CMYK input it keeps the file in CMYK
    // and turns on the Adobe marker. It also resets the quality, so jpeg_set_quality has to follow
    // it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        // JSAMPROW is not const, but the compressor only reads the row. jpeg_write_scanlines
        // advances next_scanline, which both ends the loop and selects the next row.
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + jpeg.next_scanline * width * components;
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    // Flushes the last bytes and stores the final buffer and size, so neither may be read earlier.
    // Destroying the compressor does not free the buffer; that is left to std::free below, after
    // the copy.
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

TEST(ImageDecodeTest, GreyAndCmykJpegsDecodeToTheirColours)
{
    Image image;
    ASSERT_TRUE(Decode(CompressJpeg(8, 8, JCS_GRAYSCALE, 1, Bytes(64, 0x5A)), &image));
    EXPECT_EQ(image.info.format, PixelFormat::L8);
    EXPECT_EQ(image.info.fileFormat, FileFormat::Jpg);
    // Exact even for JPEG: at quality 100 a block of one flat grey loses nothing. The single
    // channel is repeated in blue, green and red.
    EXPECT_EQ(TexelsOf(image.levels[0]), Texels(64, 0xFF5A5A5A));

    // Stored inverted: 255 is no ink. Half black over full cyan leaves
    // green and blue at half and no red.
    Bytes cmyk;
    for (int i = 0; i < 64; ++i) {
        cmyk.insert(cmyk.end(), {0x00, 0xFF, 0xFF, 0x80});
    }
    // Decodes into the image that still holds the grey picture, so the earlier format and level
    // must be replaced.
    ASSERT_TRUE(Decode(CompressJpeg(8, 8, JCS_CMYK, 4, cmyk), &image));
    EXPECT_EQ(image.info.format, PixelFormat::X8R8G8B8);
    // Red is 0 x 128 / 255 = 0, green and blue are 255 x 128 / 255 = 128. The margin of 3 allows
    // for JPEG's rounding.
    for (uint32_t texel : TexelsOf(image.levels[0])) {
        EXPECT_NEAR(texel & 0xFF, 0x80, 3);
        EXPECT_NEAR((texel >> 8) & 0xFF, 0x80, 3);
        EXPECT_NEAR((texel >> 16) & 0xFF, 0x00, 3);
        EXPECT_EQ(texel >> 24, 0xFFu);
    }
}

// Images come from packs and mods: a file whose tables claim more than the
// decoder holds, or whose data ends early, is refused without reading or
// writing beyond either.
TEST(ImageDecodeTest, JpegsWithBrokenTablesOrCutShortAreRefused)
{
    // Busy enough that its scan is far longer than the cut below.
    Argbs texels;
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        // The products outgrow eight bits and spill into the neighbouring channels. That does no
        // harm: only busy content is wanted, and these texels are never compared.
        texels.push_back(Argb(0xFF, i * 7, i * 13, i * 29));
    }
    const Bytes whole = MakeJpeg(64, 64, texels);
    // The first Huffman table's code counts raised to 255 each: 4080 codes
    // where a table holds 256.
    Bytes counts = whole;
    const uint8_t marker[2] = {0xFF, 0xC4};
    const auto table = std::search(counts.begin(), counts.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(table, counts.end());
    // Skips the marker (2 bytes), the segment length (2) and the table's class and number (1) to
    // reach the 16 code counts.
    std::fill(table + 5, table + 21, 0xFF);
    struct Case {
        const char* label;
        Bytes file;
    };
    const Case cases[] = {
        // Start of image, then a Huffman table of 255 + 255 codes that the
        // file does not even hold.
        {"nine bytes", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0xFF, 0xFF}},
        {"counts beyond the table", counts},
        {"no end of image", Bytes(whole.begin(), whole.end() - 2)},
        {"cut in its scan", Bytes(whole.begin(), whole.end() - 200)},
        {"start of image only", {0xFF, 0xD8, 0xFF}},
    };
    for (const Case& c : cases) {
        Image image;
        std::string error;
        // Called directly because Decode does not hand out its message, which is printed below.
        EXPECT_FALSE(d3dx::DecodeImage(c.file.data(), c.file.size(), &image, &error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
        std::printf("%s: %s\n", c.label, error.c_str());
    }
}

TEST(ImageDecodeTest, BmpAndTgaFilesCutShortAreRefusedNotZeroFilled)
{
    // One colour throughout, so the run-length TGA consists of runs. A BMP row of 6 texels is 18
    // bytes padded to 20, so the shortened BMP lacks only a padding byte and must still be
    // refused.
    const Texels texels(6 * 5, Argb(0xFF, 0x12, 0x34, 0x56));
    struct Case {
        const char* label;
        Bytes file;
    };
    const Case cases[] = {
        {"BMP", MakeBmp(6, 5, texels)},
        {"run-length TGA", MakeTga(6, 5, texels, true)},
        {"plain TGA", MakeTga(6, 5, texels, false)},
    };
    for (const Case& c : cases) {
        Image image;
        // The whole file has to decode first, so that the refusal below can only come from the
        // missing byte.
        EXPECT_TRUE(Decode(c.file, &image)) << c.label;
        const Bytes shorter(c.file.begin(), c.file.end() - 1);
        std::string error;
        EXPECT_FALSE(d3dx::DecodeImage(shorter.data(), shorter.size(), &image, &error)) << c.label;
        EXPECT_EQ(error, "pixel data cut short") << c.label;
        d3dx::ImageInfo info;
        // The header is intact here, yet the header-only reader must refuse the file too, in step
        // with the decoder.
        EXPECT_FALSE(d3dx::ReadImageInfo(shorter.data(), shorter.size(), &info, &error)) << c.label;
    }
}

TEST(ImageDecodeTest, PicturesBeyondTheLimitsAreRefusedFromTheirHeader)
{
    const Bytes png = MakePng(9, 4, Texels(9 * 4, 0xFF00FF00));
    Image image;
    std::string error;
    // The limits are inclusive: 9 x 4 passes at exactly 9 x 4. The next calls lower one side at a
    // time, so width and height are each checked alone.
    EXPECT_TRUE(d3dx::DecodeImage(png.data(), png.size(), &image, &error, 9, 4));
    EXPECT_FALSE(d3dx::DecodeImage(png.data(), png.size(), &image, &error, 8, 4));
    EXPECT_EQ(error, "image of 9 x 4 larger than 8 x 4");
    EXPECT_FALSE(d3dx::DecodeImage(png.data(), png.size(), &image, &error, 9, 3));

    // A header claiming the largest size with no pixel data behind it is
    // refused at once, not decoded.
    Bytes huge(png.begin(), png.begin() + 33);
    const uint8_t side[4] = {0x00, 0x00, 0x40, 0x00}; // 16384, big-endian
    std::copy(side, side + 4, huge.begin() + 16);
    std::copy(side, side + 4, huge.begin() + 20);
    EXPECT_FALSE(d3dx::DecodeImage(huge.data(), huge.size(), &image, &error, 4096, 4096));
    EXPECT_EQ(error, "image of 16384 x 16384 larger than 4096 x 4096");
}

} // namespace
