// fontconfig picks the face, FreeType renders it.
#include "font_face.h"

#include "port/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <mutex>

namespace lvd3dx {

// Finds a font file for a Direct3D font description and renders its characters to 8-bit coverage.
// Opening asks fontconfig for the best match, loads that file with FreeType and fixes the size
// once; every later render uses that size. This struct owns the FreeType handles, and its
// destructor closes the face before the library it came from. The null tests there let an opening
// that failed halfway clean up through the same path.
struct FontFace::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ~FreeType()
    {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

namespace {

// Held for the whole of Match, so only one thread at a time uses fontconfig here.
std::mutex s_fontconfigLock;

// The file and face index fontconfig offers for the description.
bool Match(const D3DXFONT_DESCA& desc, std::string* file, int* index)
{
    std::lock_guard<std::mutex> guard(s_fontconfigLock);
    // Runs once per process. If it fails, the result is kept and every later call fails too.
    static const bool ready = [] {
        if (!FcInit()) {
            return false;
        }
        // fontconfig keeps its configuration until told to let go.
        std::atexit(FcFini);
        return true;
    }();
    if (!ready) {
        return false;
    }
    // The name field may be filled to its last byte with no terminator, so the copy is limited by
    // the field's size and has one byte more.
    char faceName[sizeof(desc.FaceName) + 1] = {};
    std::snprintf(faceName, sizeof(faceName), "%.*s", static_cast<int>(sizeof(desc.FaceName)), desc.FaceName);
    const std::string family = TEXT_ToUtf8(faceName);
    FcPattern* pattern = FcPatternCreate();
    // Without a name, the other properties alone decide the match.
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    // The program's code page is 932: its default character set is Japanese.
    if (desc.CharSet != ANSI_CHARSET) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    }
    if ((desc.PitchAndFamily & 0x3) == FIXED_PITCH) {
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    }
    // Weights collapse to two: 400 gives regular, 600 and 700 give bold.
    FcPatternAddInteger(pattern, FC_WEIGHT, desc.Weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, desc.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // fontconfig expects both substitutions to be made on a pattern before it is matched.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // This is the nearest font, not necessarily the family asked for. The returned pattern has to
    // be destroyed here.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        return false;
    }
    FcChar8* path = nullptr;
    int faceIndex = 0;
    // The path belongs to the match, so it is copied into the string before the match is
    // destroyed.
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) {
            faceIndex = 0;
        }
        *index = faceIndex;
    }
    FcPatternDestroy(match);
    return found;
}

// FreeType measures in 1/64 pixel: 832 gives 13, and 864, which is 13.5, rounds to 14.
int Pixels(FT_Pos value)
{
    return static_cast<int>(std::lround(static_cast<double>(value) / 64.0));
}

} // namespace

// Returns null after a message on stderr if any step fails; whatever was already opened is closed
// with the object.
std::unique_ptr<FontFace> FontFace::Open(const D3DXFONT_DESCA& desc)
{
    std::unique_ptr<FontFace> font(new FontFace);
    int index = 0;
    if (!Match(desc, &font->mFile, &index)) {
        std::fprintf(stderr, "d3dx: no font for \"%s\"\n", TEXT_ToUtf8(desc.FaceName).c_str());
        return nullptr;
    }
    font->mFreeType = std::make_unique<FreeType>();
    FreeType& ft = *font->mFreeType;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, font->mFile.c_str(), index, &ft.face) != 0) {
        std::fprintf(stderr, "d3dx: cannot open the font file %s\n", font->mFile.c_str());
        return nullptr;
    }
    // A height of 0 stands for a cell of 12 pixels.
    const int height = desc.Height == 0 ? 12 : desc.Height;
    FT_Size_RequestRec request{};
    // A positive height is the cell (ascent plus descent), a negative one
    // the character height (the em).
    request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
    // The request is in 1/64 pixel, so a height of -16 becomes 1024.
    request.height = static_cast<FT_Long>(std::abs(height)) * 64;
    if (FT_Request_Size(ft.face, &request) != 0) {
        std::fprintf(stderr, "d3dx: the font %s cannot be sized to %d\n", font->mFile.c_str(), height);
        return nullptr;
    }
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    font->mAscent = Pixels(metrics.ascender);
    // A cell height is the line height as it is. For an em height it comes from the metrics; the
    // descender is negative, so 832 and -192 give 1024, or 16 pixels.
    font->mLineHeight = height > 0 ? height : Pixels(metrics.ascender - metrics.descender);
    return font;
}

FontFace::~FontFace() = default;

// FreeType reuses one glyph slot per face, so the pixels are copied out before the next load
// replaces them. On failure `glyph` is left untouched.
bool FontFace::Render(char32_t codePoint, GlyphBitmap* glyph)
{
    FT_Face face = mFreeType->face;
    // A character the font lacks gives index 0, the font's missing-glyph shape, which is rendered
    // like any other.
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(codePoint));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->height = static_cast<int>(bitmap.rows);
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->advance = Pixels(slot->advance.x);
    glyph->coverage.assign(static_cast<size_t>(glyph->width) * glyph->height, 0);
    for (int y = 0; y < glyph->height; ++y) {
        // Source rows are pitch bytes apart, which can be more than the width. The copy has no
        // padding, and the glyph cache relies on that when it reads y * width + x.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph->width; ++x) {
            std::uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels to a byte, the leftmost in the highest bit: x = 10 reads byte 1
                // with mask 0x20.
                value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else {
                value = row[x];
            }
            glyph->coverage[static_cast<size_t>(y) * glyph->width + x] = value;
        }
    }
    return true;
}

} // namespace lvd3dx
