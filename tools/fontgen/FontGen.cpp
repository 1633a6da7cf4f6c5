// fontgen UI_TEXTS SCRIPT_FOLDER OUTPUT: writes the 1024 codes of the
// font's glyph table as a C++ initializer list. Rows 0 to 12 are the fixed
// ones; the following rows get, in code order, every other character of
// the UI texts (UTF-8, "#" comment lines skipped) and of the scripts
// (every ".stx" under SCRIPT_FOLDER, UTF-8 sources that the data build
// turns into the code page 932 the game reads), so no text the game shows
// can miss its glyph. Byte pairs that are
// no character are reported and left out.
#include "KIV/KIV_FontCodes.h"
#include "port/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCells = 1024;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    return 1;
}

bool IsLead(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True when the two bytes are a character of code page 932 (the game
// draws any other pair as a dash).
bool IsCharacter(unsigned char lead, unsigned char trail)
{
    const char bytes[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
    const std::string utf8 = TEXT_ToUtf8(bytes);
    // A failed conversion hands the bytes back unchanged.
    return utf8 != bytes && TEXT_Cp932FromUtf8(utf8.c_str()) == bytes;
}

// The printable codes of code page 932 text, as the font reads them.
void Collect(const std::string& bytes, const std::string& where, std::set<uint16_t>* codes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (IsLead(byte) && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            if (IsCharacter(byte, trail)) {
                codes->insert(static_cast<uint16_t>(byte * 256 + trail));
            } else {
                std::fprintf(stderr, "fontgen: %s: bytes %02X %02X are no code page 932 character\n",
                             where.c_str(), byte, trail);
            }
            ++i;
        } else if (byte > 0x20 && byte < 0x7F) {
            codes->insert(byte);
        }
    }
}

bool ReadFile(const fs::path& path, std::string* out)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    *out = text.str();
    return static_cast<bool>(input);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return Fail("usage: fontgen UI_TEXTS SCRIPT_FOLDER OUTPUT");
    }
    std::set<uint16_t> used;
    std::ifstream texts(argv[1]);
    if (!texts) {
        return Fail(std::string("cannot read ") + argv[1]);
    }
    std::string line;
    for (int number = 1; std::getline(texts, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string bytes = TEXT_Cp932FromUtf8(line.c_str());
        if (TEXT_ToUtf8(bytes.c_str()) != line) {
            return Fail(std::string(argv[1]) + ":" + std::to_string(number) + ": a character outside code page 932");
        }
        Collect(bytes, argv[1], &used);
    }
    // Sorted, so the table is the same whatever order the folder lists in.
    std::vector<fs::path> scripts;
    std::error_code error;
    for (fs::recursive_directory_iterator it(argv[2], error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".stx") {
            scripts.push_back(it->path());
        }
    }
    if (error) {
        return Fail(std::string("cannot list ") + argv[2]);
    }
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& path : scripts) {
        std::string bytes;
        if (!ReadFile(path, &bytes)) {
            return Fail("cannot read " + path.string());
        }
        const std::string cp932 = TEXT_Cp932FromUtf8(bytes.c_str());
        if (TEXT_ToUtf8(cp932.c_str()) != bytes) {
            return Fail(path.string() + ": not UTF-8 within code page 932");
        }
        Collect(cp932, path.string(), &used);
    }

    std::vector<uint16_t> table(Font_FixedCodes, Font_FixedCodes + FONT_FIXED_ROWS * 32);
    for (const uint16_t code : Font_FixedCodes) {
        used.erase(code);
    }
    if (table.size() + used.size() > kCells) {
        return Fail("the texts use " + std::to_string(used.size()) + " characters beyond the fixed rows; " +
                    std::to_string(kCells - table.size()) + " cells are free");
    }
    table.insert(table.end(), used.begin(), used.end());
    table.resize(kCells, 0);

    std::ostringstream out;
    out << "// Made by tools/fontgen from the UI texts and the scripts.\n";
    for (size_t i = 0; i < table.size(); ++i) {
        char code[16];
        std::snprintf(code, sizeof(code), "0x%04X,", table[i]);
        out << (i % 8 == 0 ? "    " : " ") << code << (i % 8 == 7 ? "\n" : "");
    }
    std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
    output << out.str();
    if (!output.flush()) {
        return Fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
