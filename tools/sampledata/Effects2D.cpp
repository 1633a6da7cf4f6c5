// The 2D effect sheets: a glow in every source rectangle that the effect
// animation table cuts from each sheet, and over them the pictures whose
// cells carry words or digits: the scene title's "STAGE" letters and
// number, the bonus tally's "BONUS" and digits, the continue panel.
#include "Art2D.h"
#include "Paint.h"

#include "Effect/Effect2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace sample {

namespace {

namespace fs = std::filesystem;

constexpr int kSheets = 6;
const char* const kNames[kSheets] = {"EFFECT01", "EFFECT02", "EFFECT03_NMIP", "EFFECT04", "EFFECT05_NMIP",
                                     "EFFECT06_NMIP"};

struct Box {
    int x, y, w, h;
    bool Meets(int ox, int oy, int ow, int oh) const
    {
        return ox < x + w && x < ox + ow && oy < y + h && y < oy + oh;
    }
};

// The cells drawn as pictures (words, digits, the warning band), kept free
// of glows.
const std::vector<Box> kWordCells[kSheets] = {
    {{0, 96, 128, 32}, {128, 0, 80, 32}, {0, 128, 256, 64}, {0, 192, 320, 64}},
    {},
    {{0, 128, 80, 32}, {0, 192, 120, 64}},
    {},
    {},
    {{0, 0, 288, 7 * 36}},
};

// Characters in cells of w x h from (x, y): character i in column i mod
// 5, row i / 5, as the effects pick digits and letters.
void Cells(Image& image, const Typeface& face, const std::string& chars, int x, int y, int w, int h, Rgba top,
           Rgba bottom)
{
    for (size_t i = 0; i < chars.size(); ++i) {
        const int cx = x + w * static_cast<int>(i % 5), cy = y + h * static_cast<int>(i / 5);
        TextStyle style;
        style.em = h - 4;
        style.emWidth = std::min(h - 4, (w - 2) * 2);
        style.color = top;
        style.lower = bottom;
        style.outline = 2;
        Text(image, face, chars.substr(i, 1), cx + w / 2.0f, cy + h / 2.0f, style);
    }
}

void Word(Image& image, const Typeface& face, const std::string& text, int x, int y, int w, int h, Rgba color)
{
    TextStyle style;
    style.em = FitEm(face, text, w - 6, h - 6);
    style.color = color;
    style.glow = WithAlpha(color, 150);
    style.glowRadius = 2;
    Text(image, face, text, x + w / 2.0f, y + h / 2.0f, style);
}

// The rows (texture coordinate v) that the shot trails and cores read
// across their width: the homing trail's, the beam and bullet cores', the
// gatling, winder and wide trails', the homing trail's other look. Drawn
// white with the colour falling to black with the alpha towards both
// edges, so that added to the screen they are soft lines.
struct Band {
    float top, bottom;
};
constexpr Band kTrailBands[] = {{0.127f, 0.248f}, {0.255f, 0.37f}, {0.376f, 0.499f}, {0.877f, 0.998f}};

void TrailBands(Image& image)
{
    for (const Band& band : kTrailBands) {
        const float top = band.top * image.Height(), bottom = band.bottom * image.Height();
        for (int y = static_cast<int>(top); y < static_cast<int>(bottom) + 1; ++y) {
            const float t = (y + 0.5f - top) / (bottom - top);
            if (t <= 0.0f || t >= 1.0f) {
                continue;
            }
            const float f = 1.0f - std::abs(2.0f * t - 1.0f);
            const auto alpha = static_cast<uint8_t>(std::lround(255.0f * f * f));
            image.FillRect(0, y, image.Width(), 1, Rgba{255, 255, 255, alpha});
        }
    }
}

} // namespace

bool EffectSheets(const fs::path& root)
{
    const Typeface face("IPAPGothic");
    if (!face.Ok()) {
        std::fprintf(stderr, "sampledata: the Japanese Gothic font cannot be opened\n");
        return false;
    }
    int extent[kSheets] = {};
    for (const Effect2DFrame& frame : Effect2DAnimTable) {
        if (frame.slot < kSheets && frame.sourceWidth > 0 && frame.sourceHeight > 0) {
            extent[frame.slot] = std::max({extent[frame.slot], frame.sourceX + frame.sourceWidth,
                                           frame.sourceY + frame.sourceHeight});
        }
    }
    for (int n = 0; n < kSheets; ++n) {
        for (const Box& box : kWordCells[n]) {
            extent[n] = std::max({extent[n], box.x + box.w, box.y + box.h});
        }
    }
    bool saved = true;
    for (int n = 0; n < kSheets; ++n) {
        int size = 256;
        while (size < extent[n]) {
            size *= 2;
        }
        // The shot trails and shot cores stretch whole rows of the first
        // sheet along themselves, by texture coordinate: four times as tall
        // as wide, their rows lie clear of the pictures in its top rows.
        Image image(size, n == 0 ? size * 4 : size);
        if (n == 0) {
            TrailBands(image);
        }
        const Rgba tint = n % 2 ? ink::kAmber : ink::kCyan;
        for (const Effect2DFrame& frame : Effect2DAnimTable) {
            const bool taken = std::any_of(kWordCells[n].begin(), kWordCells[n].end(), [&](const Box& box) {
                return box.Meets(frame.sourceX, frame.sourceY, frame.sourceWidth, frame.sourceHeight);
            });
            if (frame.slot == n && frame.sourceWidth > 0 && frame.sourceHeight > 0 && !taken) {
                const float cx = frame.sourceX + frame.sourceWidth / 2.0f;
                const float cy = frame.sourceY + frame.sourceHeight / 2.0f;
                const float r = std::max(1, std::min<int>(frame.sourceWidth, frame.sourceHeight) / 2);
                SoftGlow(image, cx, cy, r, Mix(tint, ink::kWhite, 0.6f));
                SoftGlow(image, cx, cy, r * 0.4f, ink::kWhite);
            }
        }
        if (n == 0) {
            // The bonus tally: "BONUS" thrown in, then its digits.
            Word(image, face, "BONUS", 0, 96, 128, 32, ink::kAmber);
            Cells(image, face, "0123456789", 128, 0, 16, 16, ink::kWhite, ink::kAmber);
            // The warning's band across the screen: hazard stripes at its
            // edges, a red glow between.
            const Rgba red{200, 20, 20, 255};
            Gradient(image, 0, 136, 256, 24, WithAlpha(red, 0), WithAlpha(red, 150));
            Gradient(image, 0, 160, 256, 24, WithAlpha(red, 150), WithAlpha(red, 0));
            for (int edge = 0; edge < 2; ++edge) {
                const float top = edge == 0 ? 128.0f : 184.0f;
                for (int x = -8; x < 248; x += 16) {
                    FillPolygon(image, {x + 0.0f, top + 8, x + 8.0f, top, x + 16.0f, top, x + 8.0f, top + 8},
                                ink::kAmber);
                }
            }
            // The continue panel; "credits : n" is written under it. Its
            // upper left corner (0, 192, 64, 32) is also the banner of a
            // shield gained: a shield and "+1". Its rows 248 and 252 are also
            // the rule and the scan lines the effects stretch across the
            // screen and tint: two plain white lines under the panel.
            FillRoundRect(image, 2, 194, 316, 52, 10, WithAlpha(ink::kNavy, 220));
            FrameRoundRect(image, 2, 194, 316, 52, 10, 2, ink::kAmber);
            image.FillRect(0, 248, 320, 2, ink::kWhite);
            image.FillRect(0, 252, 320, 2, ink::kWhite);
            FillPolygon(image, {20, 198, 32, 203, 30, 215, 20, 222, 10, 215, 8, 203}, ink::kCyan);
            FillPolygon(image, {20, 202, 28, 205, 27, 213, 20, 218, 13, 213, 12, 205}, ink::kWhite);
            TextStyle plus;
            plus.em = 18;
            plus.color = ink::kAmber;
            Text(image, face, "+1", 48, 210, plus);
            TextStyle style;
            style.em = 34;
            style.color = ink::kWhite;
            style.glow = WithAlpha(ink::kAmber, 160);
            style.glowRadius = 3;
            Text(image, face, "CONTINUE?", 190, 220, style);
        } else if (n == 5) {
            // The scene title's banner of scene s in row s (288 x 36 each).
            // The title shows it twice, 256 apart: everything stays within
            // the first 256 columns, or the second copy covers it.
            for (int scene = 0; scene < 7; ++scene) {
                const float y = 36.0f * scene;
                FillPolygon(image, {0, y + 3, 244, y + 3, 255, y + 18, 244, y + 33, 0, y + 33},
                            WithAlpha(ink::kNavy, 210));
                Line(image, 0, y + 32.5f, 244, y + 32.5f, 1.5f, ink::kCyan);
                TextStyle english;
                english.em = FitEm(face, kSceneNames[scene].english, 112, 20);
                english.color = ink::kAmber;
                TextLeft(image, face, kSceneNames[scene].english, 10, y + 18, english);
                TextStyle japanese;
                japanese.em = FitEm(face, kSceneNames[scene].japanese, 108, 18);
                japanese.color = ink::kWhite;
                TextLeft(image, face, kSceneNames[scene].japanese, 132, y + 18, japanese);
            }
        } else if (n == 2) {
            // The scene title: "STAGE" letter by letter, then the number.
            Cells(image, face, "STAGE", 0, 128, 16, 32, ink::kWhite, ink::kCyan);
            Cells(image, face, "0123456789", 0, 192, 24, 32, ink::kWhite, ink::kCyan);
        }
        const fs::path path = root / "DATA/IMAGE/2D" / (std::string(kNames[n]) + ".png");
        fs::create_directories(path.parent_path());
        saved = image.SavePng(path.string()) && saved;
    }
    return saved;
}

bool ProgramEffectSheets(const fs::path& root)
{
    // The effects map the whole texture onto each strip, ring segment or
    // swirl, or sample it by screen position: one white glow, no cells; the
    // effects bring their own colours.
    bool saved = true;
    for (int n = 0; n < 10; ++n) {
        Image image(128, 128);
        SoftGlow(image, 64, 64, 64, WithAlpha(ink::kWhite, 160 + 8 * n));
        SoftGlow(image, 64, 64, 28.0f + 2.0f * n, ink::kWhite);
        char name[32];
        std::snprintf(name, sizeof(name), "PRGEFT%02d.png", n);
        const fs::path path = root / "DATA/IMAGE/2D" / name;
        fs::create_directories(path.parent_path());
        saved = image.SavePng(path.string()) && saved;
    }
    return saved;
}

} // namespace sample
