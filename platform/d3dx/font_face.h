// A system font opened through fontconfig and rendered with FreeType, for
// the D3DX font.
#pragma once

#include "port/d3dxfont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lvd3dx {

// One glyph as 8-bit coverage, rows from the top; left and top place it
// from the pen position on the baseline (top grows upwards).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    // The face fontconfig chooses for the description, sized; null (with a
    // line on stderr) when none can be opened.
    static std::unique_ptr<FontFace> Open(const D3DXFONT_DESCA& desc);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Pixels from one line's top to the next's.
    int LineHeight() const { return mLineHeight; }
    // Pixels from a line's top to its baseline.
    int Ascent() const { return mAscent; }
    // The font file chosen, for diagnostics.
    const std::string& File() const { return mFile; }
    // False when the glyph cannot be rendered (the face's missing-glyph
    // box is used for characters it lacks).
    bool Render(char32_t codePoint, GlyphBitmap* glyph);

private:
    FontFace() = default;

    struct FreeType;
    std::unique_ptr<FreeType> mFreeType;
    std::string mFile;
    int mLineHeight = 0;
    int mAscent = 0;
};

} // namespace lvd3dx
