// Every character that the UI texts (both languages), the scripts and the
// name entry can show has a cell in the font's code table, and that cell of
// the built font image holds a drawn glyph.
#include "SamplePng.h"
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

using lvtest::Picture;
using lvtest::ReadPng;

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
