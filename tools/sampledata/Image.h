// Small RGBA canvas for the placeholder pictures, written out as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

struct Rgba {
    uint8_t r, g, b, a;
};

// The colour `t` (clamped to 0..1) of the way from `a` to `b`, alpha too.
Rgba Mix(Rgba a, Rgba b, float t);

class Image {
public:
    Image(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Fill(Rgba color);
    // Writes the pixel as given, alpha included (no blending).
    void Set(int x, int y, Rgba color);
    // The pixel as stored; transparent black outside the canvas.
    Rgba Get(int x, int y) const;
    void FillRect(int x, int y, int w, int h, Rgba color);
    void FrameRect(int x, int y, int w, int h, int thickness, Rgba color);
    // A disc whose alpha falls off from the centre (soft particles, flares).
    void SoftDisc(int cx, int cy, int radius, Rgba color);
    // A 3 x 5 pixel glyph pattern scaled up; false when the character has none.
    bool Glyph(int x, int y, int scale, char c, Rgba color);

    // 8-bit RGBA PNG; false when the file cannot be written.
    bool SavePng(const std::string& path) const;

private:
    void Blend(int x, int y, Rgba color);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

} // namespace sample
