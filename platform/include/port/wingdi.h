// A small drawing context in the GDI names the engine's own windows use
// (the crash-report dialog, the debug GUI's pop-ups): fills, frames, lines
// and text into a 32-bit picture held by the context, with the fonts of the
// D3DX font (fontconfig and FreeType).
#pragma once

#include "port/d3dxfont.h" // character sets, weights and pitches
#include "port/window.h"

#include <cstdint>

struct HFONT__;
using HFONT = HFONT__*;
struct HPEN__;
using HPEN = HPEN__*;
using COLORREF = DWORD;

struct SIZE {
    LONG cx;
    LONG cy;
};

// Red in the low byte, as GDI packs it.
constexpr COLORREF RGB(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int PS_SOLID = 0;
constexpr int FW_DONTCARE = 0;

// A context over a picture of its own, width x height pixels, cleared to
// white; null for a size that is not positive or too large (above 8192).
HDC GDI_CreateBufferDC(int width, int height);
// The picture as 0xAARRGGBB words (alpha 255), rows from the top; it may be
// written (a picture to copy from with StretchBlt).
std::uint32_t* GDI_GetPixels(HDC dc, int* width, int* height);
BOOL DeleteDC(HDC dc);

HBRUSH CreateSolidBrush(COLORREF colour);
// Only solid pens; a width below 1 draws 1 pixel wide.
HPEN CreatePen(int style, int width, COLORREF colour);
// The height as in LOGFONT (negative: the character height; positive: the
// cell); the face through fontconfig ("ＭＳ ゴシック" gives IPAGothic).
// Null when no face can be opened.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName);
// Brushes, pens and fonts made here; the previous object of the kind, or
// null for anything else.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for objects not made here (stock objects stay).
BOOL DeleteObject(HGDIOBJ object);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

// Rectangles leave out their right and bottom edges, as GDI's do.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outlined with the pen, filled with the brush (either may be null).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// From the current position to (x, y), the end left out.
BOOL LineTo(HDC dc, int x, int y);
// Text (code page 932 or UTF-8) with its cell's top-left at (x, y), in the
// text colour, on the background colour when the mode is OPAQUE; lines are
// not broken. Clipped to the picture.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
constexpr int COLORONCOLOR = 3;
constexpr DWORD SRCCOPY = 0x00CC0020;
// Stretching always drops or repeats whole pixels (COLORONCOLOR).
int SetStretchBltMode(HDC dc, int mode);
// Copies (SRCCOPY only) a rectangle of one context's picture onto another's,
// scaled to the destination's size by the nearest pixel.
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD operation);
// Width and height of the text in the selected font.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
