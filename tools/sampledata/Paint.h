// Drawing for the game's 2D sheets: antialiased shapes and FreeType text
// on a sample::Image, in one palette.
#pragma once

#include "Image.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sample {

// The palette of every sheet: deep navy, cyan and amber neon.
namespace ink {
constexpr Rgba kNavy{8, 14, 38, 255};
constexpr Rgba kDeep{16, 30, 70, 255};
constexpr Rgba kSteel{40, 64, 120, 255};
constexpr Rgba kCyan{40, 220, 255, 255};
constexpr Rgba kAmber{255, 184, 48, 255};
constexpr Rgba kMagenta{255, 70, 170, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kShadow{0, 0, 0, 255};
} // namespace ink

Rgba WithAlpha(Rgba color, int alpha);

// An 8-bit coverage mask, as text and shapes are rendered before they are
// laid onto an image.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> cover;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), cover(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f) {}
    float At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : cover[static_cast<size_t>(y * width + x)];
    }
    // Grown by `radius` pixels (outlines) or blurred over it (glows).
    Mask Grown(int radius) const;
    Mask Blurred(int radius) const;
};

// Lays `mask` onto the image with its top-left at (x, y), coloured by
// `color` (or per pixel by `shade`, given image coordinates).
void Stamp(Image& image, const Mask& mask, int x, int y, Rgba color);
void Stamp(Image& image, const Mask& mask, int x, int y, const std::function<Rgba(int, int)>& shade);

// Antialiased shapes; coordinates in pixels, edges at pixel borders.
void FillCircle(Image& image, float cx, float cy, float radius, Rgba color);
void Ring(Image& image, float cx, float cy, float radius, float width, Rgba color);
// An arc of a ring from angle `from` to `to` degrees, clockwise from the top.
void Arc(Image& image, float cx, float cy, float radius, float width, float from, float to, Rgba color);
void FillRoundRect(Image& image, float x, float y, float w, float h, float radius, Rgba color);
void FrameRoundRect(Image& image, float x, float y, float w, float h, float radius, float width, Rgba color);
void Line(Image& image, float x0, float y0, float x1, float y1, float width, Rgba color);
// A closed polygon, filled by the even-odd rule.
void FillPolygon(Image& image, const std::vector<float>& xy, Rgba color);
// A vertical gradient over a rectangle.
void Gradient(Image& image, int x, int y, int w, int h, Rgba top, Rgba bottom);
void SoftGlow(Image& image, float cx, float cy, float radius, Rgba color);

// One face of the Japanese font package, found through fontconfig:
// "IPAGothic" (fixed pitch) or "IPAPGothic" (proportional), its strokes
// thickened by `bold` pixels.
class Typeface {
public:
    explicit Typeface(const char* family, float bold = 0.0f);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    bool Ok() const;
    const std::string& File() const { return file_; }
    bool Has(char32_t c) const;
    // The text's coverage at an em of `emW` x `emH` pixels; `baseline` gets
    // the row of the baseline within the mask. `pad` blank pixels on every
    // side leave room for outlines and glows.
    Mask Render(const std::string& utf8, int emW, int emH, int* baseline, int pad = 0) const;

private:
    struct Face;
    std::unique_ptr<Face> face_;
    std::string file_;
    float bold_;
};

// Text centred on (cx, cy) with a dark outline and an optional glow.
struct TextStyle {
    int em = 24;
    int emWidth = 0; // 0: as `em`
    Rgba color = ink::kWhite;
    Rgba glow = Rgba{0, 0, 0, 0};
    int glowRadius = 0;
    int outline = 2;
    // A second colour: the text shades from `color` at its top to this.
    Rgba lower = Rgba{0, 0, 0, 0};
};
void Text(Image& image, const Typeface& face, const std::string& utf8, float cx, float cy, const TextStyle& style);
// Text with its left edge at x, centred on cy.
void TextLeft(Image& image, const Typeface& face, const std::string& utf8, float x, float cy, const TextStyle& style);
// The largest em (not above style.em) at which the text fits `width`.
int FitEm(const Typeface& face, const std::string& utf8, int width, int em);

std::u32string Utf32(const std::string& utf8);

} // namespace sample
