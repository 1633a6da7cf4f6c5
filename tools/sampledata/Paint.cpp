/*
 * Draws antialiased shapes and text onto an Image by turning coverage, a fraction from 0 to 1,
 * into alpha one pixel at a time. Most shapes hand a signed distance function to Shape, while
 * polygons count samples and soft glows use a falloff; all of these end in Put. Text goes another
 * way: Typeface finds a font file through fontconfig, Render has FreeType rasterise the string
 * into a Mask, and DrawText stamps grown, blurred and plain copies of that mask in layers. The
 * Face inside a Typeface holds the FreeType handles, and Render changes its size and glyph slot
 * even though it is const, so one Typeface must not be used by two threads at once.
 */
#include "Paint.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sample {

Rgba WithAlpha(Rgba color, int alpha)
{
    // Clamped before the narrowing cast, which would otherwise wrap: 300 becomes 255 here, not 44.
    color.a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    return color;
}

namespace {

// Scales the colour's own alpha by the coverage, so alpha 200 at cover 0.5 is drawn with alpha
// 100. Coverage above 1 counts as 1, and a pixel whose alpha rounds to 0 is not drawn at all.
void Put(Image& image, int x, int y, Rgba color, float cover)
{
    if (cover <= 0.0f) {
        return;
    }
    color.a = static_cast<uint8_t>(std::lround(color.a * std::min(cover, 1.0f)));
    if (color.a > 0) {
        image.FillRect(x, y, 1, 1, color);
    }
}

// Covers the pixels of a box by a signed distance (negative inside): a
// pixel whose centre lies half a pixel inside the edge is fully covered.
void Shape(Image& image, float x0, float y0, float x1, float y1, const std::function<float(float, float)>& distance,
           Rgba color)
{
    // One spare pixel on each side keeps edge pixels that are only partly covered, and the clamp
    // to the image keeps the loops from walking over pixels that cannot show.
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int right = std::min(image.Width(), static_cast<int>(std::ceil(x1)) + 1);
    const int bottom = std::min(image.Height(), static_cast<int>(std::ceil(y1)) + 1);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // Distance is measured at the pixel's centre: -0.5 or less gives full cover, 0 gives
            // half, and 0.5 or more gives none, which makes the edge ramp one pixel wide.
            Put(image, x, y, color, std::clamp(0.5f - distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f));
        }
    }
}

// Signed distance to a rounded box with half sizes hw and hh. The box is shrunk by r, measured,
// and grown back by subtracting r, which rounds the corners. With hw 10, hh 5 and r 2, a point 10
// right of the centre has qx 2 and qy -3, giving 2 + 0 - 2 = 0, on the edge; the centre gives 0 -
// 3 - 2 = -5.
float RoundBox(float px, float py, float cx, float cy, float hw, float hh, float r)
{
    const float qx = std::fabs(px - cx) - (hw - r);
    const float qy = std::fabs(py - cy) - (hh - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

constexpr float kPi = 3.14159265f;

} // namespace

// Each output pixel takes the strongest coverage within reach, so soft edges stay soft as they
// move outward. The mask keeps its size, and growth past its border is lost unless the caller
// rendered it with enough padding.
Mask Mask::Grown(int radius) const
{
    Mask out(width, height);
    if (radius > 3) {
        // Wide growth only feeds glows, which are blurred after: a square
        // reach, taken one axis at a time, is close enough and fast.
        Mask across(width, height);
        // Rows first, then columns over that result, which gives the same square as a full search.
        // At radius 10 it costs 42 lookups a pixel instead of 441.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float best = 0.0f;
                for (int i = -radius; i <= radius; ++i) {
                    best = std::max(best, At(x + i, y));
                }
                across.cover[static_cast<size_t>(y * width + x)] = best;
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float best = 0.0f;
                for (int j = -radius; j <= radius; ++j) {
                    best = std::max(best, across.At(x, y + j));
                }
                out.cover[static_cast<size_t>(y * width + x)] = best;
            }
        }
        return out;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float best = 0.0f;
            // Stops early once full coverage is found, since nothing can exceed it.
            for (int j = -radius; j <= radius && best < 1.0f; ++j) {
                for (int i = -radius; i <= radius; ++i) {
                    const float d = std::hypot(static_cast<float>(i), static_cast<float>(j));
                    if (d <= radius + 0.5f) {
                        // Neighbours within the radius count in full and those up to half a pixel
                        // beyond it fade, which rounds the outline. At radius 2 the offset (2, 1)
                        // lies 2.24 away and weighs about 0.76, while (2, 2) at 2.83 is left out.
                        best = std::max(best, At(x + i, y + j) * std::clamp(radius + 1.0f - d, 0.0f, 1.0f));
                    }
                }
            }
            out.cover[static_cast<size_t>(y * width + x)] = best;
        }
    }
    return out;
}

Mask Mask::Blurred(int radius) const
{
    // Two box passes each way come close to a Gaussian; each box is a
    // running sum.
    Mask a = *this;
    Mask b(width, height);
    const float n = static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y) {
            float sum = 0.0f;
            // Preloads all of the first window but its last pixel, which the loop below adds
            // before it writes. With radius 2, n is 5: pixels -2 to 1 are summed here, pixel 2
            // joins at x = 0, and pixel -2 leaves afterwards. Pixels outside the mask read as 0,
            // so coverage fades towards the borders.
            for (int i = -radius; i < radius; ++i) {
                sum += a.At(i, y);
            }
            for (int x = 0; x < width; ++x) {
                sum += a.At(x + radius, y);
                b.cover[static_cast<size_t>(y * width + x)] = sum / n;
                sum -= a.At(x - radius, y);
            }
        }
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int j = -radius; j < radius; ++j) {
                sum += b.At(x, j);
            }
            for (int y = 0; y < height; ++y) {
                sum += b.At(x, y + radius);
                // Adding and subtracting floats can leave a sum slightly below zero, so it is held
                // at 0. The vertical pass writes back into `a`, which makes it the input of the
                // next round and finally the result.
                a.cover[static_cast<size_t>(y * width + x)] = std::max(0.0f, sum / n);
                sum -= b.At(x, y - radius);
            }
        }
    }
    return a;
}

void Stamp(Image& image, const Mask& mask, int x, int y, Rgba color)
{
    for (int j = 0; j < mask.height; ++j) {
        for (int i = 0; i < mask.width; ++i) {
            Put(image, x + i, y + j, color, mask.At(i, j));
        }
    }
}

void Stamp(Image& image, const Mask& mask, int x, int y, const std::function<Rgba(int, int)>& shade)
{
    for (int j = 0; j < mask.height; ++j) {
        for (int i = 0; i < mask.width; ++i) {
            const float cover = mask.At(i, j);
            // Checked here as well as in Put, so that `shade` is not called for empty pixels.
            if (cover > 0.0f) {
                Put(image, x + i, y + j, shade(x + i, y + j), cover);
            }
        }
    }
}

void FillCircle(Image& image, float cx, float cy, float radius, Rgba color)
{
    Shape(image, cx - radius, cy - radius, cx + radius, cy + radius,
          [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; }, color);
}

void Ring(Image& image, float cx, float cy, float radius, float width, Rgba color)
{
    const float outer = radius + width / 2;
    // Distance to the centre line of the ring less half its width. With radius 20 and width 4, a
    // point 19 from the centre gives 1 - 2 = -1, inside; the band runs from 18 to 22.
    Shape(image, cx - outer, cy - outer, cx + outer, cy + outer,
          [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) - width / 2; }, color);
}

void Arc(Image& image, float cx, float cy, float radius, float width, float from, float to, Rgba color)
{
    const float outer = radius + width / 2;
    const float a0 = from * kPi / 180.0f;
    const float a1 = to * kPi / 180.0f;
    Shape(image, cx - outer, cy - outer, cx + outer, cy + outer,
          [=](float x, float y) {
              // With the arguments in this order the angle is 0 at the top and grows clockwise, in
              // -180 to 180 degrees. Angles before the start gain a full turn so they compare with
              // the end: for an arc from 0 to 270, a point due left reads -90, becomes 270 and is
              // still on the arc.
              float angle = std::atan2(x - cx, -(y - cy));
              if (angle < a0) {
                  angle += 2 * kPi;
              }
              const float ring = std::fabs(std::hypot(x - cx, y - cy) - radius) - width / 2;
              if (angle <= a1) {
                  return ring;
              }
              // Past the ends: the distance to the nearer end's cap.
              auto cap = [&](float a) {
                  // The distance to a disc as wide as the stroke, centred on the arc's end, so the
                  // ends come out round.
                  return std::hypot(x - (cx + radius * std::sin(a)), y - (cy - radius * std::cos(a))) - width / 2;
              };
              return std::min(cap(a0), cap(a1));
          },
          color);
}

void FillRoundRect(Image& image, float x, float y, float w, float h, float radius, Rgba color)
{
    const float cx = x + w / 2, cy = y + h / 2;
    Shape(image, x, y, x + w, y + h,
          [=](float px, float py) { return RoundBox(px, py, cx, cy, w / 2, h / 2, radius); }, color);
}

void FrameRoundRect(Image& image, float x, float y, float w, float h, float radius, float width, Rgba color)
{
    const float cx = x + w / 2, cy = y + h / 2;
    Shape(image, x, y, x + w, y + h,
          [=](float px, float py) {
              const float d = RoundBox(px, py, cx, cy, w / 2, h / 2, radius);
              // Inside the outer edge and at the same time no deeper than `width`, so the frame
              // lies wholly within the rectangle. With width 2, d = -1 gives -1, inside the frame,
              // while d = -3 gives 1, in the hollow.
              return std::max(d, -d - width);
          },
          color);
}

void Line(Image& image, float x0, float y0, float x1, float y1, float width, Rgba color)
{
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor avoids dividing by zero when both ends coincide; such a line becomes a dot of
    // diameter `width`.
    const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
    const float half = width / 2;
    Shape(image, std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
          [=](float px, float py) {
              // Projects the point onto the line and holds it between the ends, so distances past
              // an end are measured to that end and the line gets round caps.
              const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f);
              return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - half;
          },
          color);
}

void FillPolygon(Image& image, const std::vector<float>& xy, Rgba color)
{
    // Points are x, y pairs; an odd trailing value is ignored, and fewer than three points draw
    // nothing.
    const size_t n = xy.size() / 2;
    if (n < 3) {
        return;
    }
    float x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
    for (size_t i = 0; i < n; ++i) {
        x0 = std::min(x0, xy[2 * i]);
        x1 = std::max(x1, xy[2 * i]);
        y0 = std::min(y0, xy[2 * i + 1]);
        y1 = std::max(y1, xy[2 * i + 1]);
    }
    auto inside = [&](float px, float py) {
        bool in = false;
        // `j` trails `i` by one and starts at the last point, which closes the polygon without
        // repeating its first point.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // Counts edges crossed by a ray going right from the sample. The first test rejects
            // horizontal edges, so the division that follows never has a zero divisor.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
                in = !in;
            }
        }
        return in;
    };
    // Four by four samples a pixel.
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(image.Height(), static_cast<int>(y1) + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(image.Width(), static_cast<int>(x1) + 1); ++x) {
            int hits = 0;
            for (int s = 0; s < 16; ++s) {
                // Samples sit at 0.125, 0.375, 0.625 and 0.875 along each axis. A pixel with 8 of
                // its 16 samples inside gets cover 0.5.
                hits += inside(x + (s % 4 + 0.5f) / 4.0f, y + (s / 4 + 0.5f) / 4.0f);
            }
            Put(image, x, y, color, hits / 16.0f);
        }
    }
}

void Gradient(Image& image, int x, int y, int w, int h, Rgba top, Rgba bottom)
{
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 lets the last row reach `bottom` exactly: five rows use weights 0,
        // 0.25, 0.5, 0.75 and 1. A single row is given weight 0 to avoid dividing by zero.
        image.FillRect(x, y + j, w, 1, Mix(top, bottom, h > 1 ? static_cast<float>(j) / (h - 1) : 0.0f));
    }
}

void SoftGlow(Image& image, float cx, float cy, float radius, Rgba color)
{
    for (int y = std::max(0, static_cast<int>(cy - radius)); y < std::min<int>(image.Height(), cy + radius + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(cx - radius)); x < std::min<int>(image.Width(), cx + radius + 1);
             ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            if (d < 1.0f) {
                // The squared falloff drops quickly from the centre: halfway out, a quarter of the
                // colour's alpha is left.
                Put(image, x, y, color, (1.0f - d) * (1.0f - d));
            }
        }
    }
}

// Expects well-formed UTF-8, as continuation bytes are not checked. The lead byte tells how many
// bytes follow and each adds six bits: E3 81 82 starts as 3, becomes 193, then 12354, which is
// U+3042. A sequence cut off by the end of the string yields a character from the bytes that are
// there.
std::u32string Utf32(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += c;
        i += 1 + extra;
    }
    return out;
}

// Owns the FreeType handles. The face belongs to the library, so it has to be released first.
struct Typeface::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face()
    {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

// Leaves the object in a state where Ok() is false if fontconfig, the family lookup or FreeType
// fails; nothing is thrown for these, so callers have to ask.
Typeface::Typeface(const char* family, float bold) : face_(std::make_unique<Face>()), bold_(bold)
{
    // fontconfig keeps its configuration until told to let go.
    static const bool ready = [] {
        if (!FcInit()) {
            return false;
        }
        std::atexit(FcFini);
        return true;
    }();
    if (ready) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            // fontconfig falls back to any face; only the asked one will do,
            // so every machine draws the same sheets.
            FcChar8* name = nullptr;
            bool named = false;
            // A font can carry several family names, for instance in different languages, so all
            // of them are compared with the asked one.
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
                named = named || std::string(reinterpret_cast<const char*>(name)) == family;
            }
            FcChar8* path = nullptr;
            if (named && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                // Copied into the string now, because `path` points into `match`, which is
                // destroyed just below.
                file_ = reinterpret_cast<const char*>(path);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // An empty path means no matching font was found. The checks run in order, so the face is only
    // opened once the library exists.
    if (file_.empty() || FT_Init_FreeType(&face_->library) != 0 ||
        FT_New_Face(face_->library, file_.c_str(), 0, &face_->face) != 0) {
        face_->face = nullptr;
    }
}

// Defaulted here rather than in the header because the unique_ptr needs the complete Face to
// delete it.
Typeface::~Typeface() = default;

bool Typeface::Ok() const
{
    return face_->face != nullptr;
}

bool Typeface::Has(char32_t c) const
{
    // Glyph index 0 is FreeType's answer for a character the font does not map.
    return Ok() && FT_Get_Char_Index(face_->face, c) != 0;
}

// Works in two passes over the text: the first measures it to size the mask, the second draws each
// glyph into it. On failure the result is an empty mask with the baseline at 0, so `baseline` must
// point somewhere valid either way.
Mask Typeface::Render(const std::string& utf8, int emW, int emH, int* baseline, int pad) const
{
    if (!Ok() || FT_Set_Pixel_Sizes(face_->face, static_cast<FT_UInt>(emW), static_cast<FT_UInt>(emH)) != 0) {
        *baseline = 0;
        return Mask();
    }
    FT_Face face = face_->face;
    const std::u32string text = Utf32(utf8);
    // FreeType gives these in 64ths of a pixel, hence the shift by 6. The descender is negative
    // below the baseline and is flipped to a positive depth.
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    int descender = static_cast<int>(-face->size->metrics.descender >> 6);
    int width = 0;
    for (const char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
            // Some marks reach past the face's ascender or descender.
            const FT_Glyph_Metrics& metrics = face->glyph->metrics;
            // Adding 63 rounds up to whole pixels: 130 is just over two pixels and gives 3, so the
            // top row of a tall mark is not cut off.
            ascender = std::max(ascender, static_cast<int>((metrics.horiBearingY + 63) >> 6));
            descender = std::max(descender, static_cast<int>((metrics.height - metrics.horiBearingY + 63) >> 6));
            // Advances are cut to whole pixels glyph by glyph, exactly as the pen moves below;
            // both must agree or the text would not match the mask's width.
            width += static_cast<int>(face->glyph->advance.x >> 6);
        }
    }
    Mask mask(width + 2 * pad, ascender + descender + 2 * pad);
    *baseline = pad + ascender;
    int pen = pad;
    for (const char32_t c : text) {
        // Unhinted outlines: hinting rounds thin strokes such as "_" away.
        if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            continue;
        }
        if (bold_ > 0.0f) {
            // Thickens the outline before it is rasterised. The strength is in 64ths of a pixel,
            // so a bold of 0.5 becomes 32.
            FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(bold_ * 64.0f));
        }
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = pen + glyph->bitmap_left + static_cast<int>(column);
                const int y = *baseline - glyph->bitmap_top + static_cast<int>(row);
                // A glyph may lean past its advance or be thickened beyond the measured box;
                // whatever falls outside the mask is dropped.
                if (x >= 0 && y >= 0 && x < mask.width && y < mask.height) {
                    float& cover = mask.cover[static_cast<size_t>(y * mask.width + x)];
                    // Keeps the stronger value where neighbouring glyphs overlap, so a glyph's
                    // blank pixels do not erase the one before.
                    cover = std::max(cover, bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column] / 255.0f);
                }
            }
        }
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
    return mask;
}

namespace {

// Shared by Text and TextLeft. If the face could not be loaded the mask is empty and nothing is
// drawn.
void DrawText(Image& image, const Typeface& face, const std::string& utf8, float x, float cy, bool centred,
              const TextStyle& style)
{
    // Leaves space around the glyphs for the outline and glow, as growing and blurring cannot
    // enlarge the mask. An outline of 2 with a glow of 6 gives 2 + 12 + 1 = 15 pixels a side.
    const int pad = style.outline + 2 * style.glowRadius + 1;
    int baseline = 0;
    const Mask mask = face.Render(utf8, style.emWidth > 0 ? style.emWidth : style.em, style.em, &baseline, pad);
    // Centre the em box, not the ink, so lines of mixed text sit alike.
    const int left = static_cast<int>(std::lround(centred ? x - mask.width / 2.0f : x - pad));
    const int top = static_cast<int>(std::lround(cy - mask.height / 2.0f));
    // Layers go from back to front: glow, then outline, then the text itself. Another order would
    // cover the letters.
    if (style.glowRadius > 0 && style.glow.a > 0) {
        Stamp(image, mask.Grown(style.glowRadius / 2).Blurred(style.glowRadius), left, top, style.glow);
    }
    if (style.outline > 0) {
        Stamp(image, mask.Grown(style.outline), left, top, WithAlpha(ink::kShadow, 200));
    }
    // A `lower` with alpha 0 means a single colour. Otherwise the shade runs over the unpadded
    // height, and since it receives image rows, `inkTop` is measured in the image as well.
    if (style.lower.a > 0) {
        const float inkTop = static_cast<float>(top + pad);
        const float inkHeight = static_cast<float>(std::max(1, mask.height - 2 * pad));
        Stamp(image, mask, left, top, [&](int, int py) {
            return Mix(style.color, style.lower, std::clamp((py - inkTop) / inkHeight, 0.0f, 1.0f));
        });
    } else {
        Stamp(image, mask, left, top, style.color);
    }
}

} // namespace

void Text(Image& image, const Typeface& face, const std::string& utf8, float cx, float cy, const TextStyle& style)
{
    DrawText(image, face, utf8, cx, cy, true, style);
}

void TextLeft(Image& image, const Typeface& face, const std::string& utf8, float x, float cy, const TextStyle& style)
{
    DrawText(image, face, utf8, x, cy, false, style);
}

// Tries each size downwards by rendering the whole text, so the cost grows with the distance to
// the fit. It stops at 6 even if the text is still too wide, and an em of 6 or less comes back
// unchanged. Outlines and glows are not counted in the width.
int FitEm(const Typeface& face, const std::string& utf8, int width, int em)
{
    for (; em > 6; --em) {
        int baseline = 0;
        if (face.Render(utf8, em, em, &baseline).width <= width) {
            break;
        }
    }
    return em;
}

} // namespace sample
