// The cut-scene texts speak the player's language: every name, line, side
// note and credit of the Japanese cut-scenes ("DATA/SCRIPT") holds kana or
// kanji, and none of the English ones ("DATA/SCRIPTEN") does. Read from the
// scripts as they are packed, in code page 932.
#include "TestSupport.h"

#include "port/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The game's own name stays as it is written in both languages.
const char* const kTitle = "LumiVex";

struct Line {
    std::string where;
    std::string text;
};

// The texts of the commands that put words on the screen, as UTF-8.
std::vector<Line> ScreenTexts(const std::string& set)
{
    static const std::regex command(R"(^\s*(name|text|textopt|staffroll)\s*"([^"]*)\")");
    std::vector<Line> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(SAMPLE_SCRIPT_DIR) + "/" + set)) {
        if (entry.path().extension() != ".stx") {
            continue;
        }
        std::istringstream text(TEXT_ToUtf8(lvtest::ReadFile(entry.path().string()).c_str()));
        int number = 0;
        for (std::string line; std::getline(text, line);) {
            ++number;
            std::smatch match;
            if (std::regex_search(line, match, command)) {
                lines.push_back({entry.path().string() + ":" + std::to_string(number), match[2].str()});
            }
        }
    }
    return lines;
}

// Hiragana, katakana (full and half width, with the long vowel mark) or a
// CJK ideograph.
bool HasKanaOrKanji(const std::string& utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3Fu);
        }
        if ((code >= 0x3040 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
            (code >= 0xFF66 && code <= 0xFF9F)) {
            return true;
        }
        i += length;
    }
    return false;
}

TEST(ScriptLanguageTest, JapaneseCutScenesAreJapanese)
{
    const std::vector<Line> lines = ScreenTexts("DATA/SCRIPT/DEMO");
    ASSERT_GT(lines.size(), 50u);
    std::ostringstream english;
    for (const Line& line : lines) {
        if (line.text != kTitle && !HasKanaOrKanji(line.text)) {
            english << line.where << ": " << line.text << "\n";
        }
    }
    EXPECT_EQ(english.str(), "");
}

TEST(ScriptLanguageTest, EnglishCutScenesAreEnglish)
{
    const std::vector<Line> lines = ScreenTexts("DATA/SCRIPTEN/DEMO");
    ASSERT_GT(lines.size(), 50u);
    std::ostringstream japanese;
    for (const Line& line : lines) {
        if (HasKanaOrKanji(line.text) || line.text.empty()) {
            japanese << line.where << ": " << line.text << "\n";
        }
    }
    EXPECT_EQ(japanese.str(), "");
}

} // namespace
