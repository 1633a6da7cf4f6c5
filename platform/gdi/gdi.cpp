// The drawing context: a picture of its own and the objects selected into it.
#include "port/wingdi.h"

#include "../d3dx/font_face.h"
#include "port/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Draws in software into a picture that each context owns, one 32-bit ARGB value per pixel, rows
// from the top without padding. Create functions register brushes, pens and fonts in sets under
// s_lock; SelectObject stores their pointers in the context without owning them, and DeleteObject
// unregisters and frees them. The drawing calls therefore ask Known before they follow a stored
// pointer. Shapes end in Fill and glyphs in Blend, both of which clip to the picture, so callers
// may pass coordinates outside it.
struct HDC__ {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int mode = OPAQUE;
    POINT at {0, 0};
};

struct HBRUSH__ {
    COLORREF colour;
};

// The width is at least 1, as CreatePen raises smaller ones.
struct HPEN__ {
    COLORREF colour;
    int width;
};

// An opened face and the glyphs rendered from it so far. The cache grows with each new character
// and goes away with the font.
struct HFONT__ {
    std::unique_ptr<lvd3dx::FontFace> face;
    std::map<char32_t, lvd3dx::GlyphBitmap> glyphs;
};

namespace {

// Bounds a picture to 8192 * 8192 * 4 bytes, which is 256 MiB.
constexpr int kMaxSide = 8192;

// Objects made here, so a foreign or freed handle is refused.
std::mutex s_lock;
// Stock brushes are known brushes that DeleteObject keeps.
HBRUSH__ s_stockWhite {RGB(255, 255, 255)};
HBRUSH__ s_stockLightGrey {RGB(192, 192, 192)};
HBRUSH__ s_stockBlack {RGB(0, 0, 0)};
// Stock brushes start out registered, so they can be selected and filled with like any other.
std::set<const void*> s_brushes {&s_stockWhite, &s_stockLightGrey, &s_stockBlack};
std::set<const void*> s_pens;
std::set<const void*> s_fonts;

bool IsStock(const void* object)
{
    return object == &s_stockWhite || object == &s_stockLightGrey || object == &s_stockBlack;
}

// Looks up the address only and does not read the object, so a stale pointer may be passed. It
// takes s_lock, so a caller must not hold it.
bool Known(const std::set<const void*>& kind, const void* object)
{
    std::lock_guard<std::mutex> guard(s_lock);
    return kind.count(object) != 0;
}

// COLORREF has red in the low byte and blue in the third, so the two change places: 0x00FF8000
// becomes 0xFF0080FF.
std::uint32_t Argb(COLORREF colour)
{
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// The right and bottom edges are left out: from -5 to 10 in a picture 100 wide, columns 0 to 9 are
// written.
void Fill(HDC dc, int left, int top, int right, int bottom, std::uint32_t argb)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, dc->width);
    bottom = std::min(bottom, dc->height);
    for (int y = top; y < bottom; ++y) {
        std::fill_n(&dc->pixels[static_cast<size_t>(y) * dc->width + left], std::max(right - left, 0), argb);
    }
}

// Mixes each colour channel by coverage from 0 to 255 and leaves the pixel opaque.
void Blend(HDC dc, int x, int y, std::uint32_t argb, unsigned coverage)
{
    if (x < 0 || y < 0 || x >= dc->width || y >= dc->height || coverage == 0) {
        return;
    }
    std::uint32_t& pixel = dc->pixels[static_cast<size_t>(y) * dc->width + x];
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned source = (argb >> shift) & 0xFF;
        const unsigned destination = (pixel >> shift) & 0xFF;
        // The 127 rounds to the nearest value: 255 over 0 at coverage 128 is 32767 / 255 = 128.
        // Full coverage gives back the source exactly.
        out |= ((source * coverage + destination * (255 - coverage) + 127) / 255) << shift;
    }
    pixel = out;
}

// The next code point of UTF-8 text; invalid bytes stand for themselves.
char32_t NextCodePoint(const std::string& text, size_t* at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    // The lead byte tells how many bytes follow; a stray continuation byte falls through to 0 and
    // is returned as its own value.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the text is read as a single byte, so nothing beyond the
    // text is touched.
    if (extra && *at + extra >= text.size()) {
        extra = 0;
    }
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three following bytes.
    // C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        code = (code << 6) | (byte(*at + i) & 0x3F);
    }
    *at += 1 + extra;
    return code;
}

// Renders a character on first use and then serves it from the cache. Map entries do not move, so
// the pointer stays valid while the font lives. A failed render is not cached and is tried again
// next time.
const lvd3dx::GlyphBitmap* Glyph(HFONT font, char32_t code)
{
    auto found = font->glyphs.find(code);
    if (found == font->glyphs.end()) {
        lvd3dx::GlyphBitmap glyph;
        if (!font->face->Render(code, &glyph)) {
            return nullptr;
        }
        found = font->glyphs.emplace(code, std::move(glyph)).first;
    }
    return &found->second;
}

// The text need not end in a zero, since the length bounds the copy; a zero inside it still ends
// the conversion early.
std::string Text(LPCSTR text, int length)
{
    if (!text || length <= 0) {
        return {};
    }
    return TEXT_ToUtf8(std::string(text, static_cast<size_t>(length)).c_str());
}

} // namespace

HDC GDI_CreateBufferDC(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    HDC dc = new HDC__;
    dc->width = width;
    dc->height = height;
    // Opaque white, like the default background colour.
    dc->pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    return dc;
}

// The pointer goes straight into the context's picture, which is not resized after creation, so it
// holds until DeleteDC.
std::uint32_t* GDI_GetPixels(HDC dc, int* width, int* height)
{
    if (!dc) {
        return nullptr;
    }
    if (width) {
        *width = dc->width;
    }
    if (height) {
        *height = dc->height;
    }
    return dc->pixels.data();
}

// Frees the picture only; selected objects still belong to whoever made them.
BOOL DeleteDC(HDC dc)
{
    delete dc;
    return dc ? TRUE : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    HBRUSH brush = new HBRUSH__{colour};
    std::lock_guard<std::mutex> guard(s_lock);
    s_brushes.insert(brush);
    return brush;
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    (void)style;
    HPEN pen = new HPEN__{colour, std::max(width, 1)};
    std::lock_guard<std::mutex> guard(s_lock);
    s_pens.insert(pen);
    return pen;
}

// Maps the GDI arguments to a D3DX font description and lets FontFace find the face. Nothing is
// registered when that fails.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    (void)escapement;
    (void)orientation;
    (void)underline;
    (void)strikeOut;
    (void)clipPrecision;
    D3DXFONT_DESCA desc {};
    desc.Height = height;
    desc.Width = static_cast<UINT>(std::max(width, 0));
    // FW_DONTCARE is turned into normal weight before the face is looked up.
    desc.Weight = weight == FW_DONTCARE ? FW_NORMAL : static_cast<UINT>(weight);
    desc.Italic = italic ? TRUE : FALSE;
    desc.CharSet = static_cast<BYTE>(charSet);
    desc.OutputPrecision = static_cast<BYTE>(outPrecision);
    desc.Quality = static_cast<BYTE>(quality);
    desc.PitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    std::snprintf(desc.FaceName, sizeof(desc.FaceName), "%s", faceName ? faceName : "");
    std::unique_ptr<lvd3dx::FontFace> face = lvd3dx::FontFace::Open(desc);
    if (!face) {
        return nullptr;
    }
    HFONT font = new HFONT__;
    font->face = std::move(face);
    std::lock_guard<std::mutex> guard(s_lock);
    s_fonts.insert(font);
    return font;
}

// The set that holds the handle decides its kind. The previous object of that kind is returned,
// which is null both for the first selection and for an unknown handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc) {
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    if (Known(s_brushes, object)) {
        previous = dc->brush;
        dc->brush = static_cast<HBRUSH>(object);
    } else if (Known(s_pens, object)) {
        previous = dc->pen;
        dc->pen = static_cast<HPEN>(object);
    } else if (Known(s_fonts, object)) {
        previous = dc->font;
        dc->font = static_cast<HFONT>(object);
    }
    return previous;
}

HGDIOBJ GetStockObject(int object)
{
    switch (object) {
    case WHITE_BRUSH:
        return &s_stockWhite;
    case LTGRAY_BRUSH:
        return &s_stockLightGrey;
    case BLACK_BRUSH:
        return &s_stockBlack;
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    // Held from the lookup to the delete, so two threads cannot free one object twice. The sets
    // are used directly because Known would lock s_lock again.
    std::lock_guard<std::mutex> guard(s_lock);
    if (IsStock(object)) {
        return FALSE;
    }
    // A context may still hold the pointer; with the entry gone, its drawing calls skip the
    // object.
    if (s_brushes.erase(object)) {
        delete static_cast<HBRUSH>(object);
    } else if (s_pens.erase(object)) {
        delete static_cast<HPEN>(object);
    } else if (s_fonts.erase(object)) {
        delete static_cast<HFONT>(object);
    } else {
        return FALSE;
    }
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    const COLORREF previous = dc ? dc->text : 0;
    if (dc) {
        dc->text = colour;
    }
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    const COLORREF previous = dc ? dc->background : 0;
    if (dc) {
        dc->background = colour;
    }
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    const int previous = dc ? dc->mode : 0;
    // Other modes are ignored, though the current one is still returned.
    if (dc && (mode == TRANSPARENT || mode == OPAQUE)) {
        dc->mode = mode;
    }
    return previous;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!dc || !rect || !Known(s_brushes, brush)) {
        return 0;
    }
    Fill(dc, rect->left, rect->top, rect->right, rect->bottom, Argb(brush->colour));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    // Empty rectangles are refused, as the one-pixel edges below would otherwise land outside
    // them.
    if (!dc || !rect || !Known(s_brushes, brush) || rect->right <= rect->left || rect->bottom <= rect->top) {
        return 0;
    }
    const std::uint32_t argb = Argb(brush->colour);
    Fill(dc, rect->left, rect->top, rect->right, rect->top + 1, argb);
    // The rectangle leaves out its right and bottom, so for a bottom of 10 this edge is row 9.
    Fill(dc, rect->left, rect->bottom - 1, rect->right, rect->bottom, argb);
    Fill(dc, rect->left, rect->top, rect->left + 1, rect->bottom, argb);
    Fill(dc, rect->right - 1, rect->top, rect->right, rect->bottom, argb);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc || right <= left || bottom <= top) {
        return FALSE;
    }
    // Stays 0 without a usable pen, and then the brush fills the whole rectangle.
    int inset = 0;
    if (dc->pen && Known(s_pens, dc->pen)) {
        const std::uint32_t argb = Argb(dc->pen->colour);
        // At most half of each side, rounded up, so a thick pen stays inside: width 5 on a 4 by 10
        // rectangle gives 2, which covers it completely.
        inset = std::min({dc->pen->width, (right - left + 1) / 2, (bottom - top + 1) / 2});
        Fill(dc, left, top, right, top + inset, argb);
        Fill(dc, left, bottom - inset, right, bottom, argb);
        Fill(dc, left, top, left + inset, bottom, argb);
        Fill(dc, right - inset, top, right, bottom, argb);
    }
    if (dc->brush && Known(s_brushes, dc->brush)) {
        Fill(dc, left + inset, top + inset, right - inset, bottom - inset, Argb(dc->brush->colour));
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    if (!dc) {
        return FALSE;
    }
    if (previous) {
        *previous = dc->at;
    }
    dc->at = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (!dc) {
        return FALSE;
    }
    // Without a usable pen the line is black and one pixel wide.
    const std::uint32_t argb = dc->pen && Known(s_pens, dc->pen) ? Argb(dc->pen->colour) : 0xFF000000u;
    const int width = dc->pen && Known(s_pens, dc->pen) ? dc->pen->width : 1;
    // Bresenham's walk; the end point is left out.
    int cx = dc->at.x;
    int cy = dc->at.y;
    const int dx = std::abs(x - cx);
    const int dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1;
    const int sy = cy < y ? 1 : -1;
    int error = dx + dy;
    // Starting on the end point draws nothing. From (0,0) to (3,1) the walk draws (0,0), (1,0) and
    // (2,1).
    while (cx != x || cy != y) {
        // A square of the pen's width around the point: width 3 covers cx - 1 to cx + 1, width 2
        // covers cx and cx + 1.
        Fill(dc, cx - (width - 1) / 2, cy - (width - 1) / 2, cx + width / 2 + 1, cy + width / 2 + 1, argb);
        // Both tests use the error from before the step, so one round can move along both axes for
        // a diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += sx;
        }
        if (twice <= dx) {
            error += dx;
            cy += sy;
        }
    }
    // The next LineTo goes on from here and draws the point left out now.
    dc->at = POINT{x, y};
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size)
{
    if (!dc || !size || !dc->font || !Known(s_fonts, dc->font)) {
        return FALSE;
    }
    const std::string utf8 = Text(text, length);
    LONG width = 0;
    for (size_t at = 0; at < utf8.size();) {
        // A character that cannot be rendered adds no width, matching TextOutA, which skips it
        // without moving the pen.
        if (const lvd3dx::GlyphBitmap* glyph = Glyph(dc->font, NextCodePoint(utf8, &at))) {
            width += glyph->advance;
        }
    }
    size->cx = width;
    // The font's line height, whatever the text; an empty one measures 0 wide but full height.
    size->cy = dc->font->face->LineHeight();
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    if (!dc || !dc->font || !Known(s_fonts, dc->font)) {
        return FALSE;
    }
    HFONT font = dc->font;
    // The background has to be filled before the glyphs, which blend with what is already in the
    // picture.
    if (dc->mode == OPAQUE) {
        SIZE extent {};
        GetTextExtentPoint32A(dc, text, length, &extent);
        Fill(dc, x, y, x + extent.cx, y + extent.cy, Argb(dc->background));
    }
    const std::string utf8 = Text(text, length);
    const std::uint32_t colour = Argb(dc->text);
    // y is the top of the line, while glyphs are placed from the baseline: with y 10, ascent 12
    // and a glyph top of 9, its first row is 22 - 9 = 13.
    const int baseline = y + font->face->Ascent();
    int pen = x;
    for (size_t at = 0; at < utf8.size();) {
        const lvd3dx::GlyphBitmap* glyph = Glyph(font, NextCodePoint(utf8, &at));
        if (!glyph) {
            continue;
        }
        for (int gy = 0; gy < glyph->height; ++gy) {
            for (int gx = 0; gx < glyph->width; ++gx) {
                Blend(dc, pen + glyph->left + gx, baseline - glyph->top + gy, colour,
                      glyph->coverage[static_cast<size_t>(gy) * glyph->width + gx]);
            }
        }
        pen += glyph->advance;
    }
    return TRUE;
}

int SetStretchBltMode(HDC dc, int mode)
{
    (void)mode;
    // The requested mode has no effect, as StretchBlt picks single source pixels and does not
    // average.
    return dc ? COLORONCOLOR : 0;
}

// Scales by taking the nearest lower source pixel for each target pixel. Negative sizes, which GDI
// uses for mirroring, are refused.
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD operation)
{
    if (!destination || !source || operation != SRCCOPY || width <= 0 || height <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0) {
        return FALSE;
    }
    for (int dy = 0; dy < height; ++dy) {
        const int ty = y + dy;
        // Multiplied in 64 bits before the division: from 2 source rows to 4, the rows are 0, 0,
        // 1, 1; from 4 to 2 they are 0 and 2.
        const int sy = sourceY + static_cast<int>(static_cast<long long>(dy) * sourceHeight / height);
        if (ty < 0 || ty >= destination->height || sy < 0 || sy >= source->height) {
            continue;
        }
        for (int dx = 0; dx < width; ++dx) {
            const int tx = x + dx;
            const int sx = sourceX + static_cast<int>(static_cast<long long>(dx) * sourceWidth / width);
            // Target pixels whose source lies outside the other picture keep their old value.
            if (tx < 0 || tx >= destination->width || sx < 0 || sx >= source->width) {
                continue;
            }
            // The alpha is forced to full, because the owner of the source may have written other
            // values through GDI_GetPixels.
            destination->pixels[static_cast<size_t>(ty) * destination->width + tx] =
                source->pixels[static_cast<size_t>(sy) * source->width + sx] | 0xFF000000u;
        }
    }
    return TRUE;
}
