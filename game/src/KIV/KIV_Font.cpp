/*
 * Turns Shift-JIS text into textured quads, and measures and wraps it with the same pen movement.
 * Drawing reads one or two bytes per character, looks the code up in the glyph table and takes the
 * cell at that index from the image in slot 0, so Font_Load has to come first. Measuring needs no
 * image: Font_Fit and Font_Width both go through AdvanceOf, which repeats the drawing code's
 * advances at scale 1. A spacing changed in one must be changed in the other, or wrapped lines no
 * longer match what is drawn.
 */
#include "KIV/KIV_Font.h"

#include <algorithm>

tagKIV2DOBJ* Font_Images[FONT_IMAGE_COUNT];

// Rows 0 to 12 are fixed (KIV/KIV_FontCodes.h); from row 13 the kanji and
// other characters of the game's texts, made by tools/fontgen.
const u16 Font_GlyphCodes[FONT_GLYPH_COUNT] = {
#include "FontGlyphTable.inc"
};

// clang-format off
const u8 Font_LeadByte[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,
};
// clang-format on

namespace {

// Stands in for characters without a cell, so the glyph table must contain it.
constexpr u16 kDash = '-';

// A linear search in which the lowest matching cell wins. Code 0 marks empty cells and is not
// asked for, because the callers stop at the text's end.
int FindGlyph(u16 code)
{
    for (int i = 0; i < FONT_GLYPH_COUNT; ++i) {
        if (Font_GlyphCodes[i] == code) {
            return i;
        }
    }
    return -1;
}

} // namespace

void Font_Load()
{
    // Frees an image from an earlier load before its slot is overwritten.
    Font_Release();
    Font_Images[0] = KIV_Load2DObject("DATA/IMAGE/2D/FONT00_nmip", 0);
}

void Font_Release()
{
    for (tagKIV2DOBJ*& image : Font_Images) {
        if (image) {
            KIV_Release2DObject(image);
            image = nullptr;
        }
    }
}

void Font_DrawEx(const char* text, f32 x, f32 y, f32 scale, s32 blendMode, u32 color, f32 shown)
{
    // Read as unsigned bytes, since lead bytes lie above 0x7F and index Font_LeadByte.
    const auto* p = reinterpret_cast<const u8*>(text);
    f32 penX = x;
    f32 penY = y;
    int count = 0;
    // `count` rises in the loop header, so the `continue` paths for blanks and line breaks count
    // as characters too.
    for (; *p; ++count) {
        if (*p == ' ') {
            penX += 10.0f * scale;
            ++p;
            continue;
        }
        if (*p == '\n' || *p == '|') {
            penX = x;
            penY += 18.0f * scale;
            ++p;
            continue;
        }
        u16 code;
        int bytes;
        f32 width;
        f32 advance;
        if (Font_LeadByte[*p]) {
            if (p[1] == 0) {
                // A lead byte cut off by the end of the text.
                break;
            }
            // Bytes 0x82 0xA0 give 0x82A0. Both bytes are consumed together, so a trail byte of
            // 0x7C is not mistaken for the "|" line break.
            code = static_cast<u16>(p[0] * 256 + p[1]);
            bytes = 2;
            width = 19.0f * scale;
            advance = 16.0f * scale;
        } else {
            code = *p;
            bytes = 1;
            width = 16.0f * scale;
            advance = 10.0f * scale;
        }
        int glyph = FindGlyph(code);
        if (glyph < 0) {
            glyph = FindGlyph(kDash);
            width = 19.0f * scale;
            advance = 16.0f * scale;
        }
        p += bytes;

        // With `shown` = 10, character 9 has a reveal of 1 and a sixth of its alpha, while
        // character 4 has 6 and is opaque. From character 10 on only the pen moves.
        const f32 reveal = shown - static_cast<f32>(count);
        if (reveal <= 0.0f) {
            penX += advance;
            continue;
        }
        // Per-character spacing, in unscaled logical pixels.
        f32 offsetX = 0.0f;
        f32 offsetY = 0.0f;
        switch (code) {
        case 'O':
            // Added after scaling: at scale 2 an "O" advances 10 x 2 + 2 = 22, not twice the 12
            // that Font_Width counts.
            advance += 2.0f;
            break;
        case 'g':
            offsetY = 1.0f;
            break;
        case 'm':
            offsetX = 2.0f;
            advance += 3.0f;
            break;
        case 't':
            advance -= 2.0f;
            break;
        default:
            break;
        }
        const u32 alpha = static_cast<u32>(static_cast<f32>(color >> 24) * std::min(1.0f, reveal / 6.0f));
        // Glyph 70 is column 6, row 2, so its cell starts at (192, 64).
        KIV_Render2DObject(penX + offsetX, penY + offsetY, width, 20.0f * scale, Font_Images[0], (glyph % 32) * 32,
                           (glyph / 32) * 32, 32, 32, blendMode, (alpha << 24) | (color & 0x00FFFFFF));
        penX += advance;
    }
}

void Font_Draw(const char* text, f32 x, f32 y, f32 scale, s32 blendMode, u32 color)
{
    // A count this large puts ordinary text well past the fade, so it is drawn at full alpha.
    Font_DrawEx(text, x, y, scale, blendMode, color, 65535.0f);
}

namespace {

// How far the pen moves over the character at `p`, and its bytes.
f32 AdvanceOf(const u8* p, int* bytes)
{
    // No lookup is needed here, as a two-byte character without a glyph advances by the same 16.
    if (Font_LeadByte[*p] && p[1]) {
        *bytes = 2;
        return 16.0f;
    }
    *bytes = 1;
    if (*p == ' ') {
        return 10.0f;
    }
    // The replacement dash is drawn with the wide advance even for a one-byte character.
    if (FindGlyph(*p) < 0) {
        return 16.0f;
    }
    switch (*p) {
    case 'O':
        return 12.0f;
    case 'm':
        return 13.0f;
    case 't':
        return 8.0f;
    default:
        return 10.0f;
    }
}

bool IsBreak(u8 c)
{
    return c == '\n' || c == '|';
}

} // namespace

f32 Font_Width(const char* text)
{
    f32 widest = 0.0f;
    f32 line = 0.0f;
    for (const auto* p = reinterpret_cast<const u8*>(text); *p;) {
        if (IsBreak(*p)) {
            line = 0.0f;
            ++p;
            continue;
        }
        int bytes = 1;
        line += AdvanceOf(p, &bytes);
        // Updated at every character, so the last line needs no closing step; an empty text gives
        // 0.
        widest = std::max(widest, line);
        p += bytes;
    }
    return widest;
}

std::string Font_Fit(const char* text, f32 width)
{
    std::string out;
    std::string line;
    f32 lineWidth = 0.0f;
    std::size_t lastBlank = std::string::npos;
    for (const auto* p = reinterpret_cast<const u8*>(text); *p;) {
        if (IsBreak(*p)) {
            out += line;
            out += static_cast<char>(*p++);
            line.clear();
            lineWidth = 0.0f;
            lastBlank = std::string::npos;
            continue;
        }
        int bytes = 1;
        const f32 advance = AdvanceOf(p, &bytes);
        // A blank does not cause a break itself, and a character wider than `width` still goes on
        // an empty line.
        if (*p != ' ' && !line.empty() && lineWidth + advance > width) {
            if (lastBlank != std::string::npos) {
                // The blank is replaced by the line feed. With width 45 and advances of 10, "AB
                // CD" overflows at "D" (40 + 10): "AB" is sent out and "C" starts the next line.
                out += line.substr(0, lastBlank) + "\n";
                line.erase(0, lastBlank + 1);
            } else {
                out += line + "\n";
                line.clear();
            }
            // The kept tail is measured again because its characters differ in width.
            lineWidth = Font_Width(line.c_str());
            lastBlank = std::string::npos;
        }
        if (*p == ' ') {
            lastBlank = line.size();
        }
        line.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(bytes));
        lineWidth += advance;
        p += bytes;
    }
    return out + line;
}
