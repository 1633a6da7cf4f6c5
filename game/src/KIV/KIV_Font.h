// The bitmap font of the game's screens: one font image of 32 x 32 pixel
// cells, 32 per row, and a code for each cell; Shift-JIS text drawn
// through the KIV 2D objects on the 640 x 480 logical screen, with a
// typewriter reveal. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

#include <string>

constexpr int FONT_IMAGE_COUNT = 4;
constexpr int FONT_GLYPH_COUNT = 1024;

// Slot 0 holds the font image; the others stay empty.
extern tagKIV2DOBJ* Font_Images[FONT_IMAGE_COUNT];
// The code of each cell (cell i is column i % 32, row i / 32): a byte's
// value, or lead byte x 256 + trail byte; 0 marks an empty cell. The font
// image is laid out by this table.
extern const u16 Font_GlyphCodes[FONT_GLYPH_COUNT];
// 1 for the Shift-JIS lead bytes 0x81..0x9F and 0xE0..0xFC.
extern const u8 Font_LeadByte[256];

// Loads "DATA/IMAGE/2D/FONT00_nmip" into slot 0.
void Font_Load();
void Font_Release();
// Text with its top-left corner at (x, y): a blank advances 10 x scale, a
// line feed or "|" starts a new line 18 x scale lower. Only the first
// `shown` characters (every character counts, blanks and line feeds too)
// are drawn, the last six of them fading in; characters without a glyph
// are drawn as "-".
void Font_DrawEx(const char* text, f32 x, f32 y, f32 scale, s32 blendMode, u32 color, f32 shown);
void Font_Draw(const char* text, f32 x, f32 y, f32 scale, s32 blendMode, u32 color);
// Width at scale 1 of the widest line of the text, as Font_DrawEx moves the
// pen over it.
f32 Font_Width(const char* text);
// The text with line feeds added so that no line is wider than `width` at
// scale 1: at the last blank that fits, or between two characters of a line
// without blanks (Japanese). Line breaks already there stay.
std::string Font_Fit(const char* text, f32 width);
