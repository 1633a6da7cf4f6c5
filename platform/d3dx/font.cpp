// The D3DX font: glyphs cached in managed A8R8G8B8 textures (white, the
// coverage in alpha), lines laid out with the font's advances and drawn
// through a sprite.
#include "font_face.h"

#include "port/text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Draws code page text with glyphs that are rendered once and then kept in textures. A draw call
// decodes the bytes to code points, splits them into lines and sends one sprite quad per visible
// glyph. Measuring and drawing both go through the same glyph cache, so laying out a line already
// renders its characters. The font object owns the face, the cache and a sprite of its own, and
// holds a reference on the device. A hook, when set, takes over creation entirely.
D3DXCreateFontHook s_createHook = nullptr;

constexpr UINT kPageSize = 256;

// A glyph without pixels still has an entry: page and source then mean nothing, but the advance
// still moves the pen.
struct CachedGlyph {
    bool drawn;  // has pixels
    UINT page;
    RECT source; // in the page
    int left;
    int top;
    int advance;
};

// Shelves of glyphs in pages of kPageSize square.
class GlyphCache {
public:
    // Both pointers are borrowed without a reference, so the owner has to keep the device and the
    // face alive longer than the cache.
    GlyphCache(IDirect3DDevice9* device, lvd3dx::FontFace* face) : mDevice(device), mFace(face) {}
    ~GlyphCache() { Clear(); }
    // A copy would release the same textures a second time.
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // Renders a character on first use. The reference stays valid while other glyphs are added,
    // since std::map does not move its entries, but not past Clear.
    const CachedGlyph& Get(char32_t codePoint)
    {
        auto found = mGlyphs.find(codePoint);
        if (found != mGlyphs.end()) {
            return found->second;
        }
        CachedGlyph cached{};
        lvd3dx::GlyphBitmap bitmap;
        if (mFace->Render(codePoint, &bitmap)) {
            cached.left = bitmap.left;
            cached.top = bitmap.top;
            cached.advance = bitmap.advance;
            // A space has no bitmap and ends up not drawn, with its advance kept. So does a glyph
            // that Place could not store.
            cached.drawn = bitmap.width > 0 && bitmap.height > 0 && Place(bitmap, &cached);
        }
        // Failures are stored too, as an entry with zero advance if rendering failed, so they are
        // not tried again for every character drawn.
        return mGlyphs.emplace(codePoint, cached).first->second;
    }

    IDirect3DTexture9* Page(UINT index) const { return mPages[index]; }

    // Invalidates every reference that Get has handed out. The cursor goes back to the start along
    // with the pages.
    void Clear()
    {
        for (IDirect3DTexture9* page : mPages) {
            page->Release();
        }
        mPages.clear();
        mGlyphs.clear();
        mX = mY = mRowHeight = 0;
    }

private:
    // Fills the last page from left to right in rows, each as high as its tallest glyph. Earlier
    // pages are never revisited. The cursor moves only after the pixels are written.
    bool Place(const lvd3dx::GlyphBitmap& bitmap, CachedGlyph* cached)
    {
        const UINT width = static_cast<UINT>(bitmap.width);
        const UINT height = static_cast<UINT>(bitmap.height);
        // The spare texel counts, so 255 is the largest side that fits. Without this check a
        // bigger glyph would start a new page and still not fit in it.
        if (width + 1 > kPageSize || height + 1 > kPageSize) {
            return false;
        }
        // Starts a new row. A glyph 20 wide at mX = 230 needs 251 and fits; at mX = 240 it needs
        // 261 and goes to the next row.
        if (mPages.empty() || mX + width + 1 > kPageSize) {
            mX = 0;
            mY += mRowHeight;
            mRowHeight = 0;
        }
        if (mPages.empty() || mY + height + 1 > kPageSize) {
            IDirect3DTexture9* page = nullptr;
            // Direct3D restores managed textures itself after a device reset, so the pages need no
            // rebuilding.
            if (FAILED(mDevice->CreateTexture(kPageSize, kPageSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page,
                                              nullptr))) {
                return false;
            }
            mPages.push_back(page);
            mX = mY = mRowHeight = 0;
        }
        cached->page = static_cast<UINT>(mPages.size() - 1);
        cached->source = RECT{static_cast<LONG>(mX), static_cast<LONG>(mY), static_cast<LONG>(mX + width),
                              static_cast<LONG>(mY + height)};
        D3DLOCKED_RECT locked{};
        IDirect3DTexture9* page = mPages.back();
        if (FAILED(page->LockRect(0, &locked, &cached->source, 0))) {
            return false;
        }
        for (UINT y = 0; y < height; ++y) {
            // pBits already points at the top left of the locked rectangle. Pitch is in bytes, so
            // the row offset is added before the cast to DWORD.
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x) {
                // Coverage 0x80 gives 0x80FFFFFF. With white in the colour channels, the sprite's
                // colour alone tints the text.
                row[x] = (static_cast<DWORD>(bitmap.coverage[y * width + x]) << 24) | 0x00FFFFFFu;
            }
        }
        page->UnlockRect(0);
        // One texel of space keeps linear sampling off the neighbours.
        mX += width + 1;
        mRowHeight = std::max(mRowHeight, height + 1);
        return true;
    }

    IDirect3DDevice9* mDevice;
    lvd3dx::FontFace* mFace;
    // Holds one reference for each texture, given back in Clear.
    std::vector<IDirect3DTexture9*> mPages;
    std::map<char32_t, CachedGlyph> mGlyphs;
    // mX and mY are the next free spot in the last page, and mRowHeight is the height of the
    // current row including its spare texel.
    UINT mX = 0;
    UINT mY = 0;
    UINT mRowHeight = 0;
};

bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The text's characters. Code page 932 text cut after the first byte of a
// double-byte character ends before it.
std::u32string Decode(LPCSTR text, INT count)
{
    // A negative count reads up to the terminator. Otherwise the text ends at the count or at a
    // terminator, whichever comes first, and strnlen never looks beyond the count.
    std::string bytes = count < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<size_t>(count)));
    std::string utf8 = TEXT_ToUtf8(bytes.c_str());
    if (utf8 != bytes) {
        size_t i = 0;
        // Walks from the start because a trail byte can have the value of a lead byte. The bytes
        // 83 83 are one whole character, which a look at the last byte alone would cut in half.
        while (i < bytes.size()) {
            if (IsCp932Lead(static_cast<unsigned char>(bytes[i])) && i + 1 == bytes.size()) {
                bytes.pop_back();
                utf8 = TEXT_ToUtf8(bytes.c_str());
                break;
            }
            i += IsCp932Lead(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        }
    }
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The first byte tells how many bytes follow.
        const int extra = c < 0x80 ? 0 : (c < 0xE0 ? 1 : (c < 0xF0 ? 2 : 3));
        // Keeps the payload bits of the first byte. For E3 81 82, extra is 2 and the mask 0x0F
        // leaves 3; adding six bits from each of the next bytes gives 0xC1 and then 0x3042.
        char32_t codePoint = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(codePoint);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

class Font final : public ID3DXFont {
public:
    // Takes over the face. The device is referenced because the cache and the sprite creation use
    // it for the font's whole life.
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<lvd3dx::FontFace> face)
        : mDevice(device), mDesc(desc), mFace(std::move(face)), mCache(device, mFace.get())
    {
        mDevice->AddRef();
    }

    ULONG AddRef() override { return ++mRefs; }
    // The count is copied first, as the member is gone after the delete.
    ULONG Release() override
    {
        const ULONG left = --mRefs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        // The caller receives a reference of its own and has to release it.
        mDevice->AddRef();
        *device = mDevice;
        return D3D_OK;
    }

    HRESULT GetDescA(D3DXFONT_DESCA* desc) override
    {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        *desc = mDesc;
        return D3D_OK;
    }

    // Does the rendering and texture writes ahead of time, so that a later DrawTextA with the same
    // characters finds them cached.
    HRESULT PreloadTextA(LPCSTR text, INT count) override
    {
        if (!text) {
            return D3DERR_INVALIDCALL;
        }
        for (char32_t c : Decode(text, count)) {
            mCache.Get(c);
        }
        return D3D_OK;
    }

    // Returns the height of all lines in pixels, or 0 if nothing could be drawn. A sprite passed
    // in is used without Begin or End, so the caller must have begun it; with none, the font's own
    // sprite brackets the call.
    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override
    {
        if (!text || !rect) {
            return 0;
        }
        const std::vector<std::u32string> lines = Lines(Decode(text, count), *rect, format);
        if (lines.empty()) {
            return 0;
        }
        ID3DXSprite* drawWith = sprite;
        if (!drawWith) {
            // Created at the first draw that needs it and then kept for the following ones.
            if (!mOwnSprite && FAILED(D3DXCreateSprite(mDevice, &mOwnSprite))) {
                return 0;
            }
            drawWith = mOwnSprite;
            drawWith->Begin(D3DXSPRITE_ALPHABLEND);
        }
        const int lineHeight = mFace->LineHeight();
        for (size_t n = 0; n < lines.size(); ++n) {
            int x = rect->left;
            if (format & DT_CENTER) {
                x += (rect->right - rect->left - Width(lines[n])) / 2;
            }
            // With top 10, line height 16 and ascent 13, the second line has its baseline at 10 +
            // 16 + 13 = 39. A glyph whose top is 9 then starts at y = 30.
            const int baseline = rect->top + static_cast<int>(n) * lineHeight + mFace->Ascent();
            for (char32_t c : lines[n]) {
                const CachedGlyph& glyph = mCache.Get(c);
                if (glyph.drawn) {
                    DrawGlyph(drawWith, glyph, x + glyph.left, baseline - glyph.top, *rect, format, color);
                }
                x += glyph.advance;
            }
        }
        if (!sprite) {
            drawWith->End();
        }
        return static_cast<INT>(lines.size()) * lineHeight;
    }

    // Only the sprite is told about a lost or reset device; the glyph pages are in the managed
    // pool.
    HRESULT OnLostDevice() override { return mOwnSprite ? mOwnSprite->OnLostDevice() : D3D_OK; }
    HRESULT OnResetDevice() override { return mOwnSprite ? mOwnSprite->OnResetDevice() : D3D_OK; }

private:
    // Private, so that the object can end only through Release.
    ~Font() override
    {
        if (mOwnSprite) {
            mOwnSprite->Release();
        }
        // The cache's own destructor runs after this body, so the textures are released here,
        // while the device reference is still held.
        mCache.Clear();
        mDevice->Release();
    }

    int Width(const std::u32string& line)
    {
        int width = 0;
        for (char32_t c : line) {
            width += mCache.Get(c).advance;
        }
        return width;
    }

    // The text's lines: one per line feed and, with DT_WORDBREAK, more
    // where a line would run past the rectangle's right edge.
    std::vector<std::u32string> Lines(const std::u32string& text, const RECT& rect, DWORD format)
    {
        std::vector<std::u32string> lines;
        // Empty text has no lines, but a line feed at the end opens one more: "a\n" gives "a" and
        // an empty line, and both count towards the height.
        if (text.empty()) {
            return lines;
        }
        const int maxWidth = rect.right - rect.left;
        std::u32string line;
        int width = 0;
        size_t breakAt = std::u32string::npos; // characters of `line` before the last break chance
        // Blanks at the end of a line are dropped, so they do not shift a centred line.
        auto finish = [&lines](std::u32string done) {
            while (!done.empty() && IsBlank(done.back())) {
                done.pop_back();
            }
            lines.push_back(std::move(done));
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            if (c == U'\n') {
                finish(line);
                line.clear();
                width = 0;
                breakAt = std::u32string::npos;
                continue;
            }
            if (c == U'\r') {
                continue;
            }
            const int advance = mCache.Get(c).advance;
            // A character that is not ASCII may begin or end a line by itself.
            if (!line.empty() && (c >= 0x80 || line.back() >= 0x80)) {
                // The break would fall in front of c, which is not in the line yet.
                breakAt = line.size();
            }
            // With a width of 50 and advances of 10, "ab cdef" overflows at "e": "ab" is finished,
            // "cd" moves down and "e" follows it. A blank never causes a break itself. A word with
            // no break chance before it runs past the edge whole.
            if ((format & DT_WORDBREAK) && !IsBlank(c) && !line.empty() && width + advance > maxWidth &&
                breakAt != std::u32string::npos && breakAt > 0) {
                std::u32string rest = line.substr(breakAt);
                while (!rest.empty() && IsBlank(rest.front())) {
                    rest.erase(rest.begin());
                }
                finish(line.substr(0, breakAt));
                line = rest;
                width = Width(line);
                // The old position was the last chance in the line, so the part carried over
                // contains none.
                breakAt = std::u32string::npos;
            }
            line.push_back(c);
            width += advance;
            if (IsBlank(c)) {
                // The blank stays on the upper line, where finish removes it.
                breakAt = line.size();
            }
        }
        finish(line);
        return lines;
    }

    // x and y are the top left of the glyph's bitmap in the coordinates of the rectangle.
    void DrawGlyph(ID3DXSprite* sprite, const CachedGlyph& glyph, int x, int y, const RECT& rect, DWORD format,
                   D3DCOLOR color)
    {
        RECT source = glyph.source;
        if (!(format & DT_NOCLIP)) {
            // Cut to the rectangle.
            const int width = source.right - source.left;
            const int height = source.bottom - source.top;
            const int cutLeft = std::max(0, static_cast<int>(rect.left) - x);
            const int cutTop = std::max(0, static_cast<int>(rect.top) - y);
            // A glyph 10 wide at x = 95 with the right edge at 100 loses 5 columns.
            const int cutRight = std::max(0, x + width - static_cast<int>(rect.right));
            const int cutBottom = std::max(0, y + height - static_cast<int>(rect.bottom));
            // Nothing of the glyph is left inside the rectangle.
            if (cutLeft + cutRight >= width || cutTop + cutBottom >= height) {
                return;
            }
            source.left += cutLeft;
            source.top += cutTop;
            source.right -= cutRight;
            source.bottom -= cutBottom;
            // Moving by the amount cut keeps the remaining pixels where they would have been.
            x += cutLeft;
            y += cutTop;
        }
        const D3DXVECTOR3 position(static_cast<float>(x), static_cast<float>(y), 0.0f);
        sprite->Draw(mCache.Page(glyph.page), &source, nullptr, &position, color);
    }

    // Starts at 1, the reference that belongs to whoever created the font.
    ULONG mRefs = 1;
    IDirect3DDevice9* mDevice;
    D3DXFONT_DESCA mDesc;
    // Declared before mCache, which takes its raw pointer when constructed and is destroyed before
    // it.
    std::unique_ptr<lvd3dx::FontFace> mFace;
    GlyphCache mCache;
    ID3DXSprite* mOwnSprite = nullptr;
};

} // namespace

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font)
{
    // The hook gets the arguments before any check is made on them, so it has to deal with null
    // itself.
    if (s_createHook) {
        return s_createHook(device, desc, font);
    }
    if (!device || !desc || !font) {
        return D3DERR_INVALIDCALL;
    }
    *font = nullptr;
    // The result was set to null above, so a caller finds null there if no face can be opened.
    std::unique_ptr<lvd3dx::FontFace> face = lvd3dx::FontFace::Open(*desc);
    if (!face) {
        return D3DERR_NOTAVAILABLE;
    }
    *font = new Font(device, *desc, std::move(face));
    return D3D_OK;
}

// Null brings back the built-in font. Fonts that already exist are not affected.
void D3DX_SetCreateFontHook(D3DXCreateFontHook hook)
{
    s_createHook = hook;
}
