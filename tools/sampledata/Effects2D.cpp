// The 2D effect sheets: a glow in every source rectangle that the effect
// animation table cuts from each sheet (at every cell its callers step to),
// and over them the pictures whose cells carry words, digits or signs: the
// scene title's "STAGE" letters and number, the bonus tally's "BONUS" and
// digits, the continue panel, the warning's band, the game over's letters,
// the stage result's texts; and the streaks the enemy beams glow with.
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

// The cells drawn as pictures (words, digits, signs, the warning band),
// kept free of glows. Sheet 3's rule row is also the sheen the boss gauge
// scrolls along, so it spans the sheet.
const std::vector<Box> kWordCells[kSheets] = {
    {{0, 96, 128, 32}, {128, 0, 80, 32}, {0, 128, 256, 64}, {0, 192, 320, 64}},
    {},
    {{0, 128, 80, 32}, {0, 192, 120, 64}, {64, 16, 256, 32}, {64, 0, 32, 16}},
    {{0, 0, 192, 24}, {0, 32, 512, 16}, {0, 64, 80, 32}, {160, 64, 80, 32}, {0, 96, 128, 16}},
    {},
    {{0, 0, 288, 7 * 36}},
};

// How many cell columns and rows to the right of and below its source
// rectangle the callers of an animation step to: the digits and letters
// they pick by cell, the scene banners by row.
struct Reach {
    int id, columns, rows;
};
constexpr Reach kReach[] = {{3, 5, 1}, {4, 5, 2}, {5, 1, 7}, {7, 5, 2}, {11, 2, 1}, {20, 8, 1}, {29, 5, 2}};

// Every rectangle a frame can show, once each.
std::vector<Box> FrameCells(int id, const Effect2DFrame& frame)
{
    int columns = 1, rows = 1;
    for (const Reach& reach : kReach) {
        if (reach.id == id) {
            columns = reach.columns;
            rows = reach.rows;
        }
    }
    std::vector<Box> cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            cells.push_back({frame.sourceX + column * frame.sourceWidth, frame.sourceY + row * frame.sourceHeight,
                             frame.sourceWidth, frame.sourceHeight});
        }
    }
    return cells;
}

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

// The homing trail's other look reads rows 0.002 to 0.123 of the first sheet
// (texture coordinate v), right across it, and so runs over the pictures in
// its top rows. The sheet is over three times as wide as those pictures:
// the trail shows them only in the first third of its length, as sparkles
// near the shot, and its soft line to their right.
constexpr Band kTopTrailBand{0.002f, 0.123f};
constexpr int kTrailSheetWidth = 1024;
constexpr int kTrailSheetHeight = 2048;
// Right of every picture of the first sheet.
constexpr int kPicturesRight = 320;

void TopTrailBand(Image& image)
{
    const float top = kTopTrailBand.top * image.Height(), bottom = kTopTrailBand.bottom * image.Height();
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom) + 1; ++y) {
        const float t = (y + 0.5f - top) / (bottom - top);
        if (t > 0.0f && t < 1.0f) {
            const float f = 1.0f - std::abs(2.0f * t - 1.0f);
            const auto alpha = static_cast<uint8_t>(std::lround(255.0f * f * f));
            image.FillRect(kPicturesRight, y, image.Width() - kPicturesRight, 1, Rgba{255, 255, 255, alpha});
        }
    }
}

// A burst of light: rays around a soft core, turned by `turn` degrees.
void Burst(Image& image, float cx, float cy, float r, float turn, Rgba tint)
{
    constexpr int kRays = 8;
    for (int k = 0; k < kRays; ++k) {
        const float a = (turn + 360.0f * k / kRays) * 3.14159265f / 180.0f;
        const float reach = k % 2 ? r * 0.7f : r * 0.95f;
        const float dx = std::cos(a), dy = std::sin(a);
        FillPolygon(image,
                    {cx + dx * reach, cy + dy * reach, cx - dy * 2.5f, cy + dx * 2.5f, cx - dx * 3.0f,
                     cy - dy * 3.0f, cx + dy * 2.5f, cy - dx * 2.5f},
                    WithAlpha(Mix(tint, ink::kWhite, 0.5f), 170));
    }
    SoftGlow(image, cx, cy, r * 0.75f, Mix(tint, ink::kWhite, 0.6f));
    SoftGlow(image, cx, cy, r * 0.3f, ink::kWhite);
}

// The warning's band (256 x 64 at (0, 128)), which the warning stretches
// to 640 x 100 and draws as texture x (1 - screen), alpha ignored but for
// the alpha test that drops texels of alpha 0: hazard stripes at its edges
// and "WARNING" cut out of a solid band, so the band shows the screen
// darkened or lit and the letters the screen as it is, readable over any
// background. The letters are drawn narrow so that the stretch leaves them
// upright.
void WarningBand(Image& image, const Typeface& bold)
{
    for (int edge = 0; edge < 2; ++edge) {
        const float top = edge == 0 ? 128.0f : 184.0f;
        for (int x = -8; x < 248; x += 16) {
            FillPolygon(image, {x + 0.0f, top + 8, x + 8.0f, top, x + 16.0f, top, x + 8.0f, top + 8}, ink::kAmber);
        }
    }
    constexpr int kTop = 137, kHeight = 46;
    constexpr int kEm = 44;
    const int emWidth = static_cast<int>(kEm * (100.0f / 64.0f) / (640.0f / 256.0f));
    int baseline = 0;
    const Mask word = bold.Render("WARNING", emWidth, kEm, &baseline);
    // The capitals' middle (0.36 em above the baseline) on the band's.
    const int wordX = 128 - word.width / 2;
    const int wordY = kTop + kHeight / 2 - (baseline - static_cast<int>(0.36f * kEm));
    Mask band(256, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool letter = word.At(x - wordX, y + kTop - wordY) >= 0.5f;
            band.cover[static_cast<size_t>(y * 256 + x)] = letter ? 0.0f : 1.0f;
        }
    }
    const Rgba red{230, 40, 30, 255};
    Stamp(image, band, 0, kTop, [&](int, int y) {
        const float t = std::abs((y - kTop + 0.5f) / kHeight * 2.0f - 1.0f);
        return Mix(ink::kAmber, red, t);
    });
}

// The second sheet has no cells: the enemy beams scroll it along and
// across their glow strips (which fade it to nothing at their edges), so it
// is a pattern of soft wavy streaks that repeats seamlessly both ways.
void BeamStreaks(Image& image)
{
    constexpr float kTau = 6.2831853f;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const float u = static_cast<float>(x) / image.Width(), v = static_cast<float>(y) / image.Height();
            const float wave = std::sin(kTau * (3.0f * v + 0.35f * std::sin(kTau * u)));
            const float fine = std::sin(kTau * (7.0f * v - 2.0f * u));
            const float f = std::clamp(0.55f + 0.3f * wave + 0.15f * fine, 0.0f, 1.0f);
            image.FillRect(x, y, 1, 1, WithAlpha(ink::kWhite, static_cast<int>(std::lround(255.0f * f))));
        }
    }
}

// The game over's letters, one in each 32 x 32 cell from (64, 16), added
// to the darkened screen.
void GameOverLetters(Image& image, const Typeface& bold)
{
    const std::string letters = "GAMEOVER";
    for (size_t i = 0; i < letters.size(); ++i) {
        TextStyle style;
        style.em = 30;
        style.color = ink::kWhite;
        style.lower = ink::kMagenta;
        style.glow = WithAlpha(ink::kMagenta, 200);
        style.glowRadius = 2;
        style.outline = 0;
        Text(image, bold, letters.substr(i, 1), 64 + 32.0f * static_cast<float>(i) + 16.0f, 32.0f, style);
    }
}

// The stage result's texts: the heading, a rule that is also the sheen the
// boss gauge scrolls along (one soft line, brighter in places, repeating
// across the sheet), two sets of digits (five by two, 16 x 16) and the
// total's label.
void ResultTexts(Image& image, const Typeface& face, const Typeface& bold)
{
    TextStyle heading;
    heading.em = FitEm(bold, "STAGE CLEAR", 184, 22);
    heading.color = ink::kWhite;
    heading.lower = ink::kCyan;
    heading.glow = WithAlpha(ink::kCyan, 140);
    heading.glowRadius = 2;
    Text(image, bold, "STAGE CLEAR", 96, 12, heading);

    for (int y = 32; y < 48; ++y) {
        const float across = 1.0f - std::abs((y + 0.5f - 40.0f) / 8.0f);
        for (int x = 0; x < image.Width(); ++x) {
            const float along = 0.6f + 0.4f * std::cos(6.2831853f * 2.0f * x / image.Width());
            const float f = across * across * along;
            image.FillRect(x, y, 1, 1, WithAlpha(Mix(ink::kCyan, ink::kWhite, along), static_cast<int>(255 * f)));
        }
    }
    Cells(image, face, "0123456789", 0, 64, 16, 16, ink::kWhite, ink::kCyan);
    Cells(image, face, "0123456789", 160, 64, 16, 16, ink::kWhite, ink::kAmber);
    Word(image, face, "TOTAL SCORE", 0, 96, 128, 16, ink::kAmber);
}
} // namespace

bool EffectSheets(const fs::path& root)
{
    const Typeface face("IPAPGothic");
    const Typeface bold("IPAPGothic", 1.2f);
    if (!face.Ok() || !bold.Ok()) {
        std::fprintf(stderr, "sampledata: the Japanese Gothic font cannot be opened\n");
        return false;
    }
    // Every cell each sheet shows, once.
    std::vector<Box> cells[kSheets];
    std::vector<bool> bursts[kSheets];
    int extent[kSheets] = {};
    for (size_t index = 0; index < Effect2DAnimTable.size(); ++index) {
        const Effect2DFrame& frame = Effect2DAnimTable[index];
        if (frame.slot >= kSheets || frame.sourceWidth <= 0 || frame.sourceHeight <= 0) {
            continue;
        }
        const int id = static_cast<int>(index) / EFFECT2D_FRAMES;
        for (const Box& cell : FrameCells(id, frame)) {
            std::vector<Box>& list = cells[frame.slot];
            const bool known = std::any_of(list.begin(), list.end(), [&](const Box& b) {
                return b.x == cell.x && b.y == cell.y && b.w == cell.w && b.h == cell.h;
            });
            if (!known) {
                list.push_back(cell);
                // The warning's flip-book (and its held last picture).
                bursts[frame.slot].push_back(frame.slot == 2 && (id == 7 || id == 8));
            }
            extent[frame.slot] = std::max({extent[frame.slot], cell.x + cell.w, cell.y + cell.h});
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
        // sheet along themselves, by texture coordinate: tall enough that
        // their rows lie clear of the pictures in its top rows.
        Image image(n == 0 ? std::max(size, kTrailSheetWidth) : size, n == 0 ? kTrailSheetHeight : size);
        if (n == 0) {
            TrailBands(image);
            TopTrailBand(image);
        }
        const Rgba tint = n % 2 ? ink::kAmber : ink::kCyan;
        // Cells shared with a word cell are left to the words: a flip-book
        // frame on one of them flashes a piece of the letters for its three
        // updates.
        for (size_t k = 0; k < cells[n].size(); ++k) {
            const Box& cell = cells[n][k];
            const bool taken = std::any_of(kWordCells[n].begin(), kWordCells[n].end(), [&](const Box& box) {
                return box.Meets(cell.x, cell.y, cell.w, cell.h);
            });
            if (taken) {
                continue;
            }
            const float cx = cell.x + cell.w / 2.0f;
            const float cy = cell.y + cell.h / 2.0f;
            const float r = std::max(1, std::min(cell.w, cell.h) / 2);
            if (bursts[n][k]) {
                Burst(image, cx, cy, r, 22.5f * static_cast<float>(cell.x / cell.w + cell.y / cell.h), tint);
            } else {
                SoftGlow(image, cx, cy, r, Mix(tint, ink::kWhite, 0.6f));
                SoftGlow(image, cx, cy, r * 0.4f, ink::kWhite);
            }
        }
        if (n == 0) {
            // The bonus tally: its label thrown in with the digits laid over
            // its lower part (rows 12 to 28, columns 12 to 112): "BONUS"
            // small along the top, a dark bar under the digits.
            FillRoundRect(image, 1, 106, 126, 24, 6, WithAlpha(ink::kNavy, 200));
            FrameRoundRect(image, 1, 106, 126, 24, 6, 1.5f, ink::kAmber);
            TextStyle label;
            label.em = 12;
            label.color = ink::kAmber;
            label.outline = 1;
            TextLeft(image, face, "BONUS", 6, 101, label);
            Cells(image, face, "0123456789", 128, 0, 16, 16, ink::kWhite, ink::kAmber);
            WarningBand(image, bold);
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
            // The scene title: a small "SCENE" blinking in, "STAGE" letter
            // by letter, then the number.
            Word(image, face, "SCENE", 64, 0, 32, 16, ink::kAmber);
            Cells(image, face, "STAGE", 0, 128, 16, 32, ink::kWhite, ink::kCyan);
            Cells(image, face, "0123456789", 0, 192, 24, 32, ink::kWhite, ink::kCyan);
            GameOverLetters(image, bold);
        } else if (n == 3) {
            ResultTexts(image, face, bold);
        } else if (n == 1) {
            BeamStreaks(image);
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
