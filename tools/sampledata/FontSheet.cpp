// The font image: one white glyph, with a dark rim so it reads on any
// background, in every 32 x 32 cell of the font's code table.
//
// The game squeezes a cell to 16 x 20 for a single-byte character (10
// across between characters) and to 19 x 20 for a double-byte one (16
// across), so the glyphs are drawn wide to come out upright.
#include "Art2D.h"
#include "Paint.h"

#include "KIV/KIV_Font.h"
#include "port/text.h"

#include <algorithm>
#include <cstdio>

namespace sample {

namespace {

constexpr int kCell = 32;
constexpr int kBaseline = 25;

std::string Utf8Of(u16 code)
{
    char bytes[3] = {};
    if (code < 0x100) {
        bytes[0] = static_cast<char>(code);
    } else {
        bytes[0] = static_cast<char>(code >> 8);
        bytes[1] = static_cast<char>(code & 0xFF);
    }
    return TEXT_ToUtf8(bytes);
}

} // namespace

bool FontSheet(const std::filesystem::path& root)
{
    // Drawn a little bold: the game shows the cells at about 0.6 of their size.
    const Typeface face("IPAGothic", 1.2f);
    if (!face.Ok()) {
        std::fprintf(stderr, "sampledata: the Japanese Gothic font cannot be opened\n");
        return false;
    }
    Image image(1024, 1024);
    bool complete = true;
    for (int i = 0; i < FONT_GLYPH_COUNT; ++i) {
        const u16 code = Font_GlyphCodes[i];
        if (code == 0 || code == ' ') {
            continue;
        }
        const std::string utf8 = Utf8Of(code);
        const std::u32string text = Utf32(utf8);
        if (text.size() != 1 || !face.Has(text[0])) {
            std::fprintf(stderr, "sampledata: no glyph for the font code 0x%04X\n", code);
            complete = false;
            continue;
        }
        const bool wide = code >= 0x100;
        constexpr int kRim = 2;
        int baseline = 0;
        const Mask glyph = face.Render(utf8, wide ? 26 : 36, wide ? 27 : 28, &baseline, kRim);
        const int x = (i % 32) * kCell + (wide ? 3 : 2) - kRim;
        int y = (i / 32) * kCell + kBaseline - baseline;
        // Marks that hang low ("_") are lifted into the cell.
        int inkBottom = 0;
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                if (glyph.At(column, row) > 0.0f) {
                    inkBottom = row + 1;
                }
            }
        }
        y -= std::max(0, y + inkBottom - ((i / 32 + 1) * kCell - 1));
        // Keep the rim inside the cell, so neighbours never bleed in.
        Mask clipped(glyph.width, glyph.height);
        Mask rim = glyph.Grown(kRim);
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                const bool inside = x + column >= (i % 32) * kCell && x + column < (i % 32 + 1) * kCell &&
                                    y + row >= (i / 32) * kCell && y + row < (i / 32 + 1) * kCell;
                const size_t at = static_cast<size_t>(row * glyph.width + column);
                clipped.cover[at] = inside ? glyph.cover[at] : 0.0f;
                rim.cover[at] = inside ? rim.cover[at] : 0.0f;
            }
        }
        Stamp(image, rim, x, y, WithAlpha(ink::kShadow, 160));
        Stamp(image, clipped, x, y, ink::kWhite);
    }
    const std::filesystem::path path = root / "DATA/IMAGE/2D/FONT00_nmip.png";
    std::filesystem::create_directories(path.parent_path());
    return image.SavePng(path.string()) && complete;
}

} // namespace sample
