// Every character that the UI texts (both languages), the scripts and the
// name entry can show has a cell in the font's code table, and that cell of
// the built font image holds a drawn glyph.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "KIV/KIV_Font.h"
#include "OrbSystem.h"
#include "Title/Title_Name.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An 8-bit RGBA PNG as the data generator writes it; empty when the file
// is anything else.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

uint32_t BigEndian(const std::string& bytes, size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

Picture ReadPng(const std::string& file)
{
    Picture picture;
    std::string packed;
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
            packed += file.substr(at + 8, size);
        }
        at += 12 + size;
    }
    const size_t stride = static_cast<size_t>(picture.width) * 4;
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
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                return {};
            }
            out[i] = static_cast<uint8_t>(in[i] + predictor);
        }
    }
    return picture;
}

// Bright, solid pixels in the 32 x 32 cell of glyph `index`.
int Ink(const Picture& font, int index)
{
    int ink = 0;
    for (int y = (index / 32) * 32; y < (index / 32 + 1) * 32; ++y) {
        for (int x = (index % 32) * 32; x < (index % 32 + 1) * 32; ++x) {
            const uint8_t* p = &font.rgba[(static_cast<size_t>(y) * static_cast<size_t>(font.width) +
                                           static_cast<size_t>(x)) * 4];
            ink += p[3] > 128 && p[0] > 128;
        }
    }
    return ink;
}

int FindGlyph(uint16_t code)
{
    for (int i = 0; i < FONT_GLYPH_COUNT; ++i) {
        if (Font_GlyphCodes[i] == code) {
            return i;
        }
    }
    return -1;
}

class FontCoverageTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        mSystem = new Orb::System;
    }
    void TearDown() override
    {
        delete mSystem;
        UserFolderTest::TearDown();
    }

    // Every code the font is asked for when `text` is drawn, with where it
    // came from; blanks and line breaks draw nothing.
    void Collect(const std::string& text, const std::string& where)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<uint8_t>(text[i]);
            if (Font_LeadByte[byte] && i + 1 < text.size()) {
                mCodes.emplace(static_cast<uint16_t>(byte * 256 + static_cast<uint8_t>(text[i + 1])), where);
                ++i;
            } else if (byte > ' ' && byte != '|' && byte != 0x7F) {
                mCodes.emplace(byte, where);
            }
        }
    }

    Orb::System* mSystem = nullptr;
    std::map<uint16_t, std::string> mCodes;
};

TEST_F(FontCoverageTest, EveryCharacterOfTheTextsHasAGlyph)
{
    for (u32 english = 0; english <= 1; ++english) {
        mSystem->mLanguage = english;
        for (u32 id = 0; id < GTEXT_COUNT; ++id) {
            Collect(GetGText(static_cast<s32>(id), 0), "UI text " + std::to_string(id));
        }
    }
    Collect(NameGrid, "name entry");
    int scripts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SAMPLE_SCRIPT_DIR)) {
        if (entry.path().extension() == ".stx") {
            Collect(lvtest::ReadFile(entry.path().string()), entry.path().string());
            ++scripts;
        }
    }
    ASSERT_GT(scripts, 0);
    // Kana and kanji of the Japanese texts are among them.
    EXPECT_GT(mCodes.size(), 250u);

    const Picture font = ReadPng(lvtest::ReadFile(SAMPLE_FONT_IMAGE));
    ASSERT_EQ(font.width, 1024);
    ASSERT_EQ(font.height, 1024);
    std::ostringstream missing;
    for (const auto& [code, where] : mCodes) {
        const int glyph = FindGlyph(code);
        if (glyph < 0) {
            missing << std::hex << code << std::dec << " (" << where << ") has no cell\n";
        } else if (Ink(font, glyph) < 4) {
            missing << std::hex << code << std::dec << " (" << where << ") has an empty cell " << glyph << "\n";
        }
    }
    EXPECT_EQ(missing.str(), "");
}

} // namespace
