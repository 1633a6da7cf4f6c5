// The D3DX font: text in a system font drawn through a sprite, over
// FreeType with fontconfig choosing the face. A face the system lacks (as
// "ＭＳ ゴシック") is replaced by the closest one fontconfig offers for the
// pitch and the character set: Japanese for the default and Shift-JIS
// sets, so a fixed-pitch font gives IPAGothic on Debian. Text is code page
// 932 (or UTF-8); glyphs are cached in managed textures of the device.
#pragma once

#include "port/d3d9.h"
#include "port/d3dx9tex.h"
#include "port/d3dxsprite.h"

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE FIXED_PITCH = 0x01;
constexpr BYTE VARIABLE_PITCH = 0x02;
constexpr BYTE FF_MODERN = 0x30;
constexpr UINT FW_NORMAL = 400;
constexpr UINT FW_BOLD = 700;

// Height > 0: the cell height (ascent plus descent), which is also the
// line height; < 0: the character height. Width, mip levels, output
// precision and quality are not used.
struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    char FaceName[32];
};

// DrawTextA formats: the text starts at the rectangle's top-left corner,
// one line per line feed, glyph advances as the font has them.
constexpr DWORD DT_TOP = 0x0000;
constexpr DWORD DT_LEFT = 0x0000;
// Each line centred between the rectangle's left and right.
constexpr DWORD DT_CENTER = 0x0001;
// Lines longer than the rectangle is wide break after a blank or between
// two characters of which one is not ASCII (a word longer than the width
// stays whole).
constexpr DWORD DT_WORDBREAK = 0x0010;
// Without it glyphs are cut to the rectangle.
constexpr DWORD DT_NOCLIP = 0x0100;

struct ID3DXFont : IDirect3DUnknown9 {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    // Puts the glyphs of the text (`count` bytes, -1: up to its end) in
    // the cache.
    virtual HRESULT PreloadTextA(LPCSTR text, INT count) = 0;
    // Draws `count` bytes of the text (-1: up to its end) in the colour,
    // through the sprite (which must be between Begin and End) or, when
    // null, a sprite of the font's own. Returns the height of the text
    // drawn, 0 when there is none.
    virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    // The glyph textures are managed and survive a reset.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// D3DERR_INVALIDCALL for a missing argument, D3DERR_NOTAVAILABLE when no
// font can be opened.
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font);

// Test hook: replaces D3DXCreateFontIndirectA (a recording font in tests);
// null restores it.
using D3DXCreateFontHook = HRESULT (*)(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font);
void D3DX_SetCreateFontHook(D3DXCreateFontHook hook);
