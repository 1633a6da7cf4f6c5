// The message window's pictures: a drawn portrait for every face name of the
// cut-scene face table (each character in its own colours, one expression
// per number), the two ending pictures and the credits panel.
#include "Faces.h"

#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace sample {

namespace {

// A face is drawn on a 360 x 360 canvas and stored shrunk to fill a
// 256 x 256 texture, the face table's source rectangle: the game shows it
// 180 units wide (180 pixels at 640 x 480, 288 at 1024 x 768), so a bigger
// picture only held four times the memory. The endings fill the top-left
// 640 x 480 of 1024 x 512.
constexpr int kFaceSize = 360;
constexpr int kFaceStored = 256;

// The top-left `from` x `from` of `image` averaged down to `to` x `to`, each
// pixel the mean of the area it covers (partly covered pixels weighed by
// their share).
Image Shrink(const Image& image, int from, int to)
{
    Image out(to, to);
    const double step = static_cast<double>(from) / to;
    auto span = [step](int i, int j) {
        const double lo = std::max(i * step, static_cast<double>(j));
        const double hi = std::min((i + 1) * step, static_cast<double>(j + 1));
        return std::max(0.0, hi - lo);
    };
    for (int y = 0; y < to; ++y) {
        for (int x = 0; x < to; ++x) {
            double sum[4] = {};
            double weight = 0.0;
            for (int sy = static_cast<int>(y * step); sy < std::min(from, static_cast<int>((y + 1) * step) + 1); ++sy) {
                const double wy = span(y, sy);
                for (int sx = static_cast<int>(x * step); sx < std::min(from, static_cast<int>((x + 1) * step) + 1);
                     ++sx) {
                    const double w = wy * span(x, sx);
                    const Rgba p = image.Get(sx, sy);
                    sum[0] += w * p.r;
                    sum[1] += w * p.g;
                    sum[2] += w * p.b;
                    sum[3] += w * p.a;
                    weight += w;
                }
            }
            auto at = [&](int c) { return static_cast<uint8_t>(std::lround(sum[c] / weight)); };
            out.Set(x, y, Rgba{at(0), at(1), at(2), at(3)});
        }
    }
    return out;
}

// A filled ellipse with a one-pixel soft edge.
void Ellipse(Image& image, float cx, float cy, float rx, float ry, Rgba color)
{
    const int x0 = static_cast<int>(cx - rx - 1.0f);
    const int x1 = static_cast<int>(cx + rx + 1.0f);
    const int y0 = static_cast<int>(cy - ry - 1.0f);
    const int y1 = static_cast<int>(cy + ry + 1.0f);
    const float r = std::min(rx, ry);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            const float edge = (1.0f - std::sqrt(dx * dx + dy * dy)) * r;
            const float cover = std::clamp(edge + 0.5f, 0.0f, 1.0f);
            if (cover > 0.0f) {
                image.FillRect(x, y, 1, 1, Rgba{color.r, color.g, color.b, static_cast<uint8_t>(color.a * cover)});
            }
        }
    }
}

// A vertical blend from `top` to `bottom` over the top-left w x h.
void Gradient(Image& image, int w, int h, Rgba top, Rgba bottom)
{
    for (int y = 0; y < h; ++y) {
        const float k = static_cast<float>(y) / static_cast<float>(h - 1);
        auto mix = [k](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * k); };
        image.FillRect(0, y, w, 1, Rgba{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
    }
}

struct Character {
    const char* stem;
    int count;
    Rgba skin;
    Rgba hair;
    Rgba eyes;
    Rgba backdrop;
    bool longHair;
    bool visor; // a pilot's helmet visor instead of hair on top
};

// Expression n: eyes 0 open, 1 narrowed, 2 closed; mouth 0 smile, 1 flat,
// 2 open; brows lowered for anger.
void Portrait(const Character& c, int n, const std::string& path, bool* ok)
{
    Image image(kFaceSize, kFaceSize);
    image.Fill(Rgba{0, 0, 0, 0});
    Gradient(image, kFaceSize, kFaceSize, c.backdrop,
        Rgba{static_cast<uint8_t>(c.backdrop.r / 3), static_cast<uint8_t>(c.backdrop.g / 3),
            static_cast<uint8_t>(c.backdrop.b / 3), 255});
    const float cx = 180.0f;
    // The head sits in the upper 60 %: the demonstration's banner lies over
    // the lower 40 % of a portrait on the right, where only the shoulders
    // are. Features are placed on a 360-high head and drawn at 3/4 size.
    constexpr float kScale = 0.75f;
    constexpr float kLift = -20.0f;
    const auto ellipse = [&](float x, float y, float rx, float ry, Rgba color) {
        Ellipse(image, cx + (x - cx) * kScale, y * kScale + kLift, rx * kScale, ry * kScale, color);
    };
    const auto rect = [&](int x, int y, int w, int h, Rgba color) {
        image.FillRect(static_cast<int>(cx + (static_cast<float>(x) - cx) * kScale),
                       static_cast<int>(static_cast<float>(y) * kScale + kLift),
                       std::max(1, static_cast<int>(static_cast<float>(w) * kScale)),
                       std::max(1, static_cast<int>(static_cast<float>(h) * kScale)), color);
    };
    // Shoulders down to the lower edge, and the neck.
    Ellipse(image, cx, 340.0f, 150.0f, 110.0f, Rgba{static_cast<uint8_t>(c.hair.r / 2 + 40), 60, 90, 255});
    ellipse(cx, 290.0f, 34.0f, 50.0f, c.skin);
    // Hair behind the head.
    if (c.longHair) {
        ellipse(cx, 220.0f, 112.0f, 130.0f, c.hair);
    }
    ellipse(cx, 180.0f, 92.0f, 112.0f, c.skin);
    // Hair or helmet on top.
    if (c.visor) {
        ellipse(cx, 120.0f, 104.0f, 74.0f, c.hair);
        rect(80, 120, 200, 16, Rgba{40, 40, 60, 255});
    } else {
        ellipse(cx, 100.0f, 100.0f, 56.0f, c.hair);
        ellipse(cx - 50.0f, 124.0f, 40.0f, 34.0f, c.hair);
        ellipse(cx + 55.0f, 120.0f, 36.0f, 32.0f, c.hair);
    }
    const int eyes = n % 3;
    const int mouth = (n / 3 + n) % 3;
    for (float side : {-1.0f, 1.0f}) {
        const float ex = cx + side * 38.0f;
        if (eyes == 2) {
            rect(static_cast<int>(ex) - 16, 190, 32, 4, Rgba{40, 30, 30, 255});
        } else {
            const float open = eyes == 0 ? 18.0f : 9.0f;
            ellipse(ex, 192.0f, 16.0f, open, Rgba{250, 250, 250, 255});
            ellipse(ex, 193.0f, 9.0f, std::min(open, 11.0f), c.eyes);
            ellipse(ex + 3.0f, 188.0f, 3.0f, 3.0f, Rgba{255, 255, 255, 230});
        }
        // Brows: level, or slanted down toward the middle when angry.
        const int tilt = (n == 4 || n == 7) ? 6 : 0;
        for (int k = 0; k < 30; ++k) {
            const int x = static_cast<int>(ex) - 15 + k;
            const int lift = side < 0 ? tilt * k / 30 : tilt * (30 - k) / 30;
            rect(x, 166 + lift, 1, 5, c.hair);
        }
    }
    switch (mouth) {
    case 0:
        ellipse(cx, 246.0f, 22.0f, 10.0f, Rgba{150, 60, 60, 255});
        rect(static_cast<int>(cx) - 24, 236, 48, 9, c.skin);
        break;
    case 1:
        rect(static_cast<int>(cx) - 16, 244, 32, 4, Rgba{140, 70, 70, 255});
        break;
    default:
        ellipse(cx, 246.0f, 13.0f, 15.0f, Rgba{110, 40, 40, 255});
        break;
    }
    *ok = Shrink(image, kFaceSize, kFaceStored).SavePng(path) && *ok;
}

// The ending pictures: dawn over the sea with the fighter heading home.
void Ending(int n, const std::string& path, bool* ok)
{
    Image image(1024, 512);
    image.Fill(Rgba{0, 0, 0, 0});
    if (n == 0) {
        Gradient(image, 640, 480, Rgba{40, 60, 140, 255}, Rgba{250, 170, 110, 255});
    } else {
        Gradient(image, 640, 480, Rgba{90, 150, 230, 255}, Rgba{220, 235, 255, 255});
    }
    Ellipse(image, n == 0 ? 470.0f : 160.0f, 300.0f, 60.0f, 60.0f, Rgba{255, 240, 200, 255});
    image.FillRect(0, 320, 640, 160, n == 0 ? Rgba{30, 50, 100, 255} : Rgba{40, 100, 170, 255});
    for (int k = 0; k < 12; ++k) {
        image.FillRect(40 + k * 50, 340 + (k % 3) * 30, 30, 2, Rgba{255, 255, 255, 120});
    }
    // The fighter: a dart with two wings, small in the sky.
    const float fx = n == 0 ? 260.0f : 400.0f;
    Ellipse(image, fx, 180.0f, 40.0f, 6.0f, Rgba{230, 230, 240, 255});
    Ellipse(image, fx - 6.0f, 180.0f, 10.0f, 26.0f, Rgba{200, 200, 220, 255});
    Ellipse(image, fx + 38.0f, 180.0f, 6.0f, 4.0f, Rgba{120, 200, 255, 255});
    *ok = image.SavePng(path) && *ok;
}

void Credits(const std::string& path, bool* ok)
{
    Image image(512, 256);
    Gradient(image, 512, 256, Rgba{20, 20, 50, 255}, Rgba{60, 40, 90, 255});
    image.FrameRect(8, 8, 496, 240, 4, Rgba{255, 220, 140, 255});
    const std::string lines[] = {"LUMIVEX", "THANK YOU", "FOR PLAYING"};
    int y = 50;
    for (const std::string& line : lines) {
        int x = 256 - static_cast<int>(line.size()) * 4 * 6 / 2;
        for (char ch : line) {
            image.Glyph(x, y, 6, ch, Rgba{255, 240, 200, 255});
            x += 4 * 6;
        }
        y += 56;
    }
    *ok = image.SavePng(path) && *ok;
}

} // namespace

bool WriteFaces(const std::string& folder)
{
    // One look per character, worn in every stage that shows them: Kai the
    // lead, Yuna (s1b, s2b, s3c, s4b, s5c), Zeno (s3b, s5b) and the leader
    // (s0b); the other stems are one-stage faces of their own.
    const Character kai{"lead", 6, {250, 215, 185, 255}, {60, 50, 70, 255}, {60, 110, 200, 255}, {70, 110, 180, 255}, false, true};
    const Character yuna{"", 0, {255, 225, 200, 255}, {200, 90, 60, 255}, {50, 150, 90, 255}, {200, 120, 140, 255}, true, false};
    const Character zeno{"", 0, {220, 180, 150, 255}, {230, 230, 240, 255}, {200, 40, 40, 255}, {120, 40, 40, 255}, false, false};
    const auto as = [](Character c, const char* stem, int count) {
        c.stem = stem;
        c.count = count;
        return c;
    };
    const Character characters[] = {
        kai,
        {"s0b", 8, {230, 190, 160, 255}, {150, 150, 160, 255}, {70, 70, 80, 255}, {60, 90, 70, 255}, false, false},
        as(yuna, "s1b", 8),
        as(yuna, "s2b", 8),
        as(zeno, "s3b", 8),
        as(yuna, "s4b", 8),
        as(zeno, "s5b", 10),
        {"s1c", 2, {240, 200, 170, 255}, {40, 40, 40, 255}, {90, 60, 40, 255}, {60, 120, 160, 255}, false, true},
        {"s2c", 3, {245, 210, 180, 255}, {240, 200, 80, 255}, {60, 120, 220, 255}, {90, 130, 90, 255}, true, false},
        {"s2d", 2, {210, 170, 140, 255}, {90, 60, 40, 255}, {60, 60, 60, 255}, {130, 100, 70, 255}, false, true},
        as(yuna, "s3c", 5),
        {"s4c", 2, {235, 195, 165, 255}, {70, 90, 60, 255}, {60, 90, 60, 255}, {90, 90, 70, 255}, false, true},
        as(yuna, "s5c", 2),
    };
    bool ok = true;
    char name[32];
    for (const Character& c : characters) {
        for (int n = 0; n < c.count; ++n) {
            std::snprintf(name, sizeof(name), "/%s_%02d.png", c.stem, n);
            Portrait(c, n, folder + name, &ok);
        }
    }
    // The face table's 16 x 16 placeholder rows.
    Image dummy(16, 16);
    dummy.Fill(Rgba{0, 0, 0, 0});
    ok = dummy.SavePng(folder + "/dummy.png") && ok;
    Ending(0, folder + "/ed00.png", &ok);
    Ending(1, folder + "/ed01.png", &ok);
    Credits(folder + "/staff.png", &ok);
    return ok;
}

} // namespace sample
