// The title, HUD and common sheets. Every picture sits in the source
// rectangle that the game's draw code cuts from its sheet.
#include "Art2D.h"
#include "Paint.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace sample {

const SceneName kSceneNames[7] = {
    {"Above the Clouds", "雲海の空"}, {"Open Sea", "洋上の戦線"}, {"City at Dusk", "黄昏の市街"},
    {"Canyon Run", "渓谷突破"},       {"Foundry", "地下工場"},     {"Core Hall", "中枢回廊"},
    {"Final Horizon", "最終決戦"},
};

namespace {

namespace fs = std::filesystem;

bool s_saved = true;

void Save(const Image& image, const fs::path& root, const std::string& name)
{
    const fs::path path = root / "DATA/IMAGE/2D" / (name + ".png");
    fs::create_directories(path.parent_path());
    if (!image.SavePng(path.string())) {
        std::fprintf(stderr, "sampledata: cannot write %s\n", path.string().c_str());
        s_saved = false;
    }
}

// A translucent navy plate with a cyan rim: the frame of every HUD part.
void Plate(Image& image, float x, float y, float w, float h, float radius = 6.0f, Rgba rim = ink::kCyan)
{
    FillRoundRect(image, x, y, w, h, radius, WithAlpha(ink::kNavy, 190));
    FrameRoundRect(image, x, y, w, h, radius, 1.5f, rim);
}

TextStyle Style(int em, Rgba color, int outline = 2)
{
    TextStyle style;
    style.em = em;
    style.color = color;
    style.outline = outline;
    return style;
}

TextStyle Neon(int em, Rgba color, Rgba glow, int radius)
{
    TextStyle style = Style(em, color);
    style.glow = glow;
    style.glowRadius = radius;
    return style;
}

// Faint stars, placed by a fixed sequence so every run draws the same.
void Stars(Image& image, int x, int y, int w, int h, int count)
{
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < count; ++i) {
        const float sx = x + static_cast<float>(next() % static_cast<unsigned>(w));
        const float sy = y + static_cast<float>(next() % static_cast<unsigned>(h));
        const int bright = 80 + static_cast<int>(next() % 160);
        FillCircle(image, sx, sy, 0.6f + static_cast<float>(next() % 3) * 0.4f, WithAlpha(ink::kWhite, bright));
    }
}

// ---- the common parts: key and pad-button pictures ----

// A keycap with the key's name and, small in its corner, the pad button.
void Keycap(Image& image, const Typeface& face, int x, int y, const std::string& key, const std::string& pad)
{
    FillRoundRect(image, x + 1.0f, y + 2.0f, 22, 21, 4, WithAlpha(ink::kShadow, 160));
    FillRoundRect(image, x + 1.0f, y + 1.0f, 22, 20, 4, ink::kSteel);
    FillRoundRect(image, x + 3.0f, y + 2.5f, 18, 15, 3, ink::kDeep);
    FrameRoundRect(image, x + 1.0f, y + 1.0f, 22, 20, 4, 1.2f, ink::kCyan);
    if (pad.empty()) {
        Text(image, face, key, x + 12.0f, y + 10.5f, Style(key.size() > 1 ? 10 : 15, ink::kWhite, 1));
        return;
    }
    Text(image, face, key, x + 9.0f, y + 9.0f, Style(13, ink::kWhite, 1));
    Text(image, face, pad, x + 17.5f, y + 16.5f, Style(pad.size() > 1 ? 8 : 9, ink::kAmber, 1));
}

void CommonSheet(const fs::path& root, const Typeface& face)
{
    // Virtual buttons 4 to 19 are the keys below and pad buttons 1 to 16.
    static const char* const kKeys[16] = {"Z", "X", "C", "V", "A", "S", "D", "F",
                                          "Q", "W", "E", "R", "1", "2", "3", "4"};
    Image image(512, 128);
    auto cell = [&](int x, int y, int button) {
        Keycap(image, face, x, y, kKeys[button - 4], std::to_string(button - 3));
    };
    // The pause help and the cut-scenes read button b at x = 24 (b - 4),
    // in the second row from x 264; the pad settings and the name entry
    // read the second row at x = 24 ((b - 4) mod 11). Both readings find
    // the same button.
    for (int b = 4; b <= 14; ++b) {
        cell(24 * (b - 4), 0, b);
    }
    for (int b = 14; b <= 19; ++b) {
        cell(24 * ((b - 4) % 11), 24, b);
        cell(24 * (b - 4), 24, b);
    }
    Keycap(image, face, 0, 48, "Esc", "");
    Save(image, root, "COMMON01_nmip");
}

// ---- the HUD ----

void Digit(Image& image, const Typeface& face, int x, int y, char digit, Rgba top, Rgba bottom)
{
    TextStyle style = Style(26, top, 2);
    style.emWidth = 30;
    style.lower = bottom;
    Text(image, face, std::string(1, digit), x + 12.0f, y + 12.0f, style);
}

// The weapon icons: the gatling, the homing lasers and the bit.
void WeaponIcon(Image& image, int x, int y, int kind)
{
    const float cx = x + 16.0f, cy = y + 16.0f;
    FillCircle(image, cx, cy, 14.0f, WithAlpha(ink::kNavy, 220));
    Ring(image, cx, cy, 13.0f, 2.0f, ink::kCyan);
    if (kind == 0) {
        for (int i = -1; i <= 1; ++i) {
            Line(image, cx - 8.0f, cy + 5.0f * i, cx + 8.0f, cy + 5.0f * i, 2.2f, ink::kAmber);
            FillCircle(image, cx + 9.0f, cy + 5.0f * i, 1.8f, ink::kWhite);
        }
    } else if (kind == 1) {
        for (int i = -1; i <= 1; ++i) {
            Arc(image, cx - 10.0f, cy + 10.0f, 16.0f + 3.0f * i, 1.6f, 10.0f, 80.0f, ink::kMagenta);
        }
        FillCircle(image, cx + 6.0f, cy - 6.0f, 2.5f, ink::kWhite);
    } else {
        FillCircle(image, cx, cy, 5.0f, ink::kAmber);
        for (int i = 0; i < 4; ++i) {
            const float a = 0.785f + 1.5708f * i;
            FillCircle(image, cx + 9.0f * std::cos(a), cy + 9.0f * std::sin(a), 2.5f, ink::kCyan);
        }
    }
}

// A reticle of four brackets in a 62 x 62 box.
void Reticle(Image& image, float cx, float cy, float r, Rgba color)
{
    Ring(image, cx, cy, r * 0.55f, 2.0f, color);
    for (int i = 0; i < 4; ++i) {
        Arc(image, cx, cy, r, 3.0f, 90.0f * i + 15.0f, 90.0f * i + 75.0f, color);
        const float a = 1.5708f * i;
        Line(image, cx + std::sin(a) * r * 0.7f, cy - std::cos(a) * r * 0.7f, cx + std::sin(a) * r * 1.05f,
             cy - std::cos(a) * r * 1.05f, 2.5f, color);
    }
}

// The panel at the lower left under the weapon icons, the shields and the
// gauge (or the lock-on slots): 128 x 160.
void SidePanel(Image& image, const Typeface& face, int x, int y, const std::string& title)
{
    FillPolygon(image, {x + 0.0f, y + 4.0f, x + 96.0f, y + 4.0f, x + 126.0f, y + 34.0f, x + 126.0f, y + 158.0f,
                        x + 0.0f, y + 158.0f},
                WithAlpha(ink::kNavy, 150));
    Line(image, x + 0.0f, y + 4.0f, x + 96.0f, y + 4.0f, 1.5f, ink::kCyan);
    Line(image, x + 96.0f, y + 4.0f, x + 126.0f, y + 34.0f, 1.5f, ink::kCyan);
    Line(image, x + 126.0f, y + 34.0f, x + 126.0f, y + 158.0f, 1.5f, ink::kCyan);
    TextLeft(image, face, title, x + 56.0f, y + 16.0f, Style(11, ink::kCyan, 1));
    // The gauge's groove at (8, 3) to (14, 63).
    FillRoundRect(image, x + 6.0f, y + 1.0f, 10, 66, 3, WithAlpha(ink::kShadow, 200));
    FrameRoundRect(image, x + 6.0f, y + 1.0f, 10, 66, 3, 1.0f, ink::kSteel);
    TextLeft(image, face, "SHIELD", x + 32.0f, y + 132.0f, Style(9, ink::kCyan, 1));
}

void HudSheet(const fs::path& root, const Typeface& face)
{
    Image image(512, 512);
    // Score digits 0 to 9 at (24 d, 0).
    for (int d = 0; d <= 9; ++d) {
        Digit(image, face, 24 * d, 0, static_cast<char>('0' + d), ink::kWhite, Rgba{150, 230, 255, 255});
    }
    // The cut-scene name plate (0, 48, 160, 16).
    FillPolygon(image, {0, 49, 150, 49, 159, 56, 150, 63, 0, 63}, WithAlpha(ink::kNavy, 210));
    Line(image, 0, 62.5f, 150, 62.5f, 1.0f, ink::kAmber);
    Line(image, 150, 62.5f, 159, 56, 1.0f, ink::kAmber);
    // The boss gauge (0, 64, 240, 32): the name above, the bar at (10, 21).
    Plate(image, 1, 65, 238, 30, 5, ink::kMagenta);
    TextLeft(image, face, "BOSS", 8, 74, Style(10, ink::kMagenta, 1));
    FillRoundRect(image, 9, 20 + 64, 222, 10, 2, WithAlpha(ink::kShadow, 220));
    // The score frame (0, 96, 240, 32), the digits from x 80.
    Plate(image, 1, 97, 238, 30);
    TextLeft(image, face, "SCORE", 10, 112, Neon(16, ink::kAmber, WithAlpha(ink::kAmber, 120), 3));
    // The bonus countdown (0, 128, 96, 32), the time from (18, 12).
    Plate(image, 1, 129, 94, 30, 5, ink::kAmber);
    TextLeft(image, face, "TIME", 6, 136, Style(8, ink::kAmber, 1));
    // The three weapon icons at (96, 128), (128, 128), (160, 128).
    WeaponIcon(image, 96, 128, 0);
    WeaponIcon(image, 128, 128, 1);
    WeaponIcon(image, 160, 128, 2);
    // "LOCK" under a locked bit target (192, 128, 64, 32).
    Text(image, face, "LOCK", 224, 144, Neon(18, ink::kWhite, WithAlpha(Rgba{64, 255, 64, 255}, 200), 3));
    // The enemy gauge (128, 160, 114, 16), the bar at (14, 10) 100 x 4.
    FillRoundRect(image, 129, 161, 112, 14, 3, WithAlpha(ink::kNavy, 190));
    FrameRoundRect(image, 129, 161, 112, 14, 3, 1.0f, ink::kSteel);
    FillRoundRect(image, 141, 169, 102, 6, 2, WithAlpha(ink::kShadow, 220));
    TextLeft(image, face, "HP", 131, 166, Style(8, ink::kCyan, 1));
    // The lock flash (0, 160, 64, 64) and the bit target mark (193, 193, 62, 62).
    Ring(image, 32, 192, 26, 3, ink::kWhite);
    Ring(image, 32, 192, 18, 1.5f, WithAlpha(ink::kWhite, 160));
    Reticle(image, 224, 224, 26, ink::kWhite);
    // The highlight behind the chosen weapon (128, 192, 32, 32).
    SoftGlow(image, 144, 208, 16, ink::kWhite);
    Ring(image, 144, 208, 13, 2, ink::kWhite);
    // Shields: lit (160, 192), spent (176, 192), glow (160, 208).
    auto shield = [&](int x, int y, Rgba fill, Rgba rim) {
        FillPolygon(image, {x + 8.0f, y + 1.0f, x + 14.5f, y + 4.0f, x + 13.0f, y + 11.0f, x + 8.0f, y + 15.0f,
                            x + 3.0f, y + 11.0f, x + 1.5f, y + 4.0f},
                    rim);
        FillPolygon(image, {x + 8.0f, y + 3.0f, x + 12.5f, y + 5.0f, x + 11.5f, y + 10.0f, x + 8.0f, y + 13.0f,
                            x + 4.5f, y + 10.0f, x + 3.5f, y + 5.0f},
                    fill);
    };
    shield(160, 192, ink::kCyan, ink::kWhite);
    shield(176, 192, WithAlpha(ink::kNavy, 200), ink::kSteel);
    SoftGlow(image, 168, 216, 8, ink::kCyan);
    // Lock-on slots: taken (160, 224), free (160, 231), the free slot's sheen (160, 238).
    FillRoundRect(image, 160, 224, 24, 6, 2, ink::kAmber);
    FrameRoundRect(image, 160, 231, 24, 6, 2, 1.0f, ink::kSteel);
    FillRoundRect(image, 161, 239, 22, 4, 2, WithAlpha(ink::kWhite, 150));
    // The lock-on panel (256, 0, 128, 160) and the weapon panel (384, 0, 127, 159).
    SidePanel(image, face, 256, 0, "LOCK ON");
    SidePanel(image, face, 384, 0, "WEAPON");
    // The weapon gauge's fill (384, 160, 6, 60), bright at the top.
    for (int y = 160; y < 220; ++y) {
        const float t = static_cast<float>(y - 160) / 60.0f;
        image.FillRect(384, y, 6, 1, Mix(ink::kWhite, Rgba{160, 160, 160, 255}, t));
    }
    // The lock-on cursor's label (256, 160, 127, 64).
    FillPolygon(image, {256, 176, 372, 176, 382, 186, 382, 212, 256, 212}, WithAlpha(ink::kNavy, 200));
    Line(image, 256, 176, 372, 176, 1.5f, Rgba{64, 255, 64, 255});
    Text(image, face, "MULTI LOCK", 318, 194, Neon(16, ink::kWhite, WithAlpha(Rgba{64, 255, 64, 255}, 180), 3));
    // The bonus items panel (256, 224, 128, 32), the count from (40, 12).
    Plate(image, 257, 225, 126, 30, 5, ink::kAmber);
    TextLeft(image, face, "BONUS", 262, 233, Style(8, ink::kAmber, 1));
    // The result panel (0, 256, 256, 128): the stage tally's lines run from
    // x 92, about 10 high from their tops at rows 18, 38, 58 and 92 (the
    // boss bonus, the enemy bonus, the stage score and the total; rules at
    // 73 and 107); the labels say which is which. Drawn at (12, 8), its top
    // 40 rows lie on the cut-scene's black top bar: they are black too, and
    // the plate opens out of the bar's lower edge.
    Plate(image, 1, 280, 254, 103, 8);
    Gradient(image, 4, 296, 80, 84, WithAlpha(ink::kSteel, 140), WithAlpha(ink::kNavy, 40));
    image.FillRect(0, 256, 256, 40, ink::kShadow);
    TextLeft(image, face, "RESULT", 8, 265, Neon(10, ink::kAmber, WithAlpha(ink::kAmber, 110), 2));
    Line(image, 88, 300, 88, 372, 1.0f, WithAlpha(ink::kCyan, 160));
    const struct {
        int top;
        const char* english;
        const char* japanese;
    } tally[] = {{18, "BOSS", "ボス"}, {38, "ENEMY", "撃墜"}, {58, "STAGE", "ステージ"}, {92, "TOTAL", "合計"}};
    for (const auto& row : tally) {
        const float cy = 256.0f + static_cast<float>(row.top) + 5.0f;
        TextLeft(image, face, row.english, 6, cy, Style(10, ink::kAmber, 1));
        TextLeft(image, face, row.japanese, 46, cy, Style(9, ink::kWhite, 1));
    }
    Save(image, root, "INTERFACE01_nmip");

    // Loaded with the HUD but never drawn: the score digits in amber.
    Image spare(256, 32);
    for (int d = 0; d <= 9; ++d) {
        Digit(spare, face, 24 * d, 0, static_cast<char>('0' + d), ink::kAmber, ink::kMagenta);
    }
    Save(spare, root, "INTERFACE02_nmip");
}

// ---- the title ----

// The word mark: "LumiVex" in amber over cyan with a neon glow.
void WordMark(Image& image, const Typeface& face, float cx, float cy, int em)
{
    TextStyle style = Neon(em, Rgba{255, 236, 180, 255}, WithAlpha(ink::kCyan, 200), em / 10);
    style.lower = ink::kAmber;
    style.outline = em / 24 + 1;
    Text(image, face, "LumiVex", cx, cy, style);
}

// The splash shown on white: an emblem of rings round a star.
void Splash(const fs::path& root, const Typeface& face)
{
    Image image(512, 512);
    FillCircle(image, 256, 230, 150, ink::kNavy);
    Ring(image, 256, 230, 150, 6, ink::kCyan);
    Ring(image, 256, 230, 128, 2, WithAlpha(ink::kCyan, 160));
    std::vector<float> star;
    for (int i = 0; i < 10; ++i) {
        const float a = 3.14159265f * i / 5.0f;
        const float r = i % 2 ? 40.0f : 100.0f;
        star.push_back(256.0f + r * std::sin(a));
        star.push_back(230.0f - r * std::cos(a));
    }
    FillPolygon(image, star, ink::kAmber);
    WordMark(image, face, 256, 420, 64);
    Text(image, face, "GAME WORKS", 256, 470, Style(26, ink::kNavy, 0));
    Save(image, root, "TITLE01_nmip");
}

void Backdrop(Image& image, int w, int h)
{
    Gradient(image, 0, 0, w, h, Rgba{4, 8, 24, 255}, Rgba{18, 36, 84, 255});
    Stars(image, 0, 0, w, h * 2 / 3, w * h / 1500);
}

// The menu's picture behind the rows, shown over the whole screen:
// dark on the left under the texts, a horizon grid on the right.
void MenuPicture(const fs::path& root)
{
    Image image(512, 512);
    for (int x = 0; x < 512; ++x) {
        const int alpha = 230 - std::max(0, x - 180) * 150 / 332;
        image.FillRect(x, 0, 1, 512, WithAlpha(ink::kNavy, alpha));
    }
    for (int i = 0; i <= 12; ++i) {
        const float y = 330.0f + static_cast<float>(i * i) * 1.3f;
        Line(image, 200, y, 512, y, 1.0f, WithAlpha(ink::kCyan, 40 + 6 * i));
    }
    for (int i = -8; i <= 8; ++i) {
        Line(image, 380.0f + 6.0f * i, 330, 380.0f + 40.0f * i, 512, 1.0f, WithAlpha(ink::kCyan, 70));
    }
    SoftGlow(image, 380, 330, 120, WithAlpha(ink::kMagenta, 90));
    Line(image, 170, 0, 170, 512, 2.0f, WithAlpha(ink::kCyan, 160));
    Save(image, root, "TITLE03_nmip");
}

// Headings of the menu screens (256 x 48 each from y 0) and the band at
// (0, 244, 512, 12).
void Headings(const fs::path& root, const Typeface& face)
{
    struct Heading {
        const char* english;
        const char* japanese;
    };
    const Heading headings[] = {{"MAIN MENU", "メインメニュー"},
                                {"SCENE SELECT", "シーンセレクト"},
                                {"RANKING", "ランキング"},
                                {"RECORDS", "プレイ記録"},
                                {"OPTIONS", "オプション"}};
    Image image(512, 256);
    for (int i = 0; i < 5; ++i) {
        const float y = 48.0f * i;
        FillPolygon(image, {0, y + 4, 236, y + 4, 252, y + 24, 236, y + 44, 0, y + 44}, WithAlpha(ink::kNavy, 200));
        Line(image, 0, y + 43, 236, y + 43, 2.0f, ink::kCyan);
        Line(image, 236, y + 43, 252, y + 24, 2.0f, ink::kCyan);
        FillRoundRect(image, 6, y + 10, 5, 28, 1, ink::kAmber);
        const int em = FitEm(face, headings[i].english, 200, 24);
        TextLeft(image, face, headings[i].english, 18, y + 18,
                 Neon(em, ink::kWhite, WithAlpha(ink::kCyan, 170), 3));
        TextLeft(image, face, headings[i].japanese, 20, y + 37, Style(10, ink::kAmber, 1));
    }
    for (int x = 0; x < 512; ++x) {
        const int alpha = 60 + 120 * (x % 32 < 20);
        image.FillRect(x, 247, 1, 6, WithAlpha(ink::kCyan, alpha));
    }
    image.FillRect(0, 245, 512, 1, ink::kWhite);
    Save(image, root, "TITLE04_nmip");
}

// The ranking's detail panel (0, 0, 224, 256) and the language choice at
// (224, 0) and (224, 32), 128 x 32 each. The panel is drawn with its top
// left at (348, 53) of the screen, under the detail text that starts at
// (360, 72) in lines 18 high and 11.25 wide: the name on line 0 from column
// 1, the seven scene scores on lines 2 to 8 from column 9, the play time
// and the date on line 10 from columns 2 and 9. The labels fill the blank
// columns and lines, the rest stays plain; the panel ends at row 232, above
// the "Hi-scores" row at 292 of the screen.
void RankingAndLanguage(const fs::path& root, const Typeface& face)
{
    Image image(512, 256);
    constexpr float kLine = 18.0f;
    constexpr float kTop = 19.0f; // line 0's top in the picture
    constexpr float kColumn = 11.25f;
    constexpr float kLeft = 12.0f; // column 0's left in the picture
    const auto lineCentre = [&](int line) { return kTop + kLine * static_cast<float>(line) + 8.0f; };
    FillRoundRect(image, 2, 2, 220, 230, 10, WithAlpha(ink::kNavy, 215));
    FrameRoundRect(image, 2, 2, 220, 230, 10, 2, ink::kAmber);
    // A small cup beside the name, right of the longest one.
    FillPolygon(image, {198, 24, 216, 24, 214, 36, 210, 40, 204, 40, 200, 36}, ink::kAmber);
    FillRoundRect(image, 205, 39, 4, 6, 1, ink::kAmber);
    FillRoundRect(image, 200, 44, 14, 4, 1, Rgba{200, 130, 30, 255});
    const TextStyle label = Style(10, ink::kAmber, 1);
    const TextStyle small = Style(9, WithAlpha(ink::kWhite, 200), 1);
    TextLeft(image, face, "PILOT", kLeft, 10, label);
    TextLeft(image, face, "パイロット", kLeft + 36, 10, small);
    // Rules between the name, the scores and the time.
    Line(image, 10, lineCentre(1), 214, lineCentre(1), 1.0f, WithAlpha(ink::kCyan, 110));
    Line(image, 10, lineCentre(9) - 4, 214, lineCentre(9) - 4, 1.0f, WithAlpha(ink::kCyan, 110));
    for (int scene = 0; scene < 7; ++scene) {
        const float cy = lineCentre(2 + scene);
        char text[16];
        std::snprintf(text, sizeof(text), "SCENE %d", scene + 1);
        TextLeft(image, face, text, kLeft + 2, cy, label);
        Line(image, kLeft + kColumn * 7.0f, cy, kLeft + kColumn * 8.6f, cy, 1.0f, WithAlpha(ink::kCyan, 90));
    }
    // The time and the date under their labels, on the blank line 9.
    const float labelY = lineCentre(9) + 3;
    TextLeft(image, face, "TIME", kLeft + kColumn * 2.0f, labelY, label);
    TextLeft(image, face, "タイム", kLeft + kColumn * 2.0f + 30, labelY, small);
    TextLeft(image, face, "DATE", kLeft + kColumn * 9.0f, labelY, label);
    TextLeft(image, face, "日付", kLeft + kColumn * 9.0f + 30, labelY, small);
    const char* const choices[2] = {"日本語", "English"};
    for (int i = 0; i < 2; ++i) {
        const float y = 32.0f * i;
        FillRoundRect(image, 226, y + 2, 124, 28, 8, WithAlpha(ink::kNavy, 220));
        FrameRoundRect(image, 226, y + 2, 124, 28, 8, 2, ink::kWhite);
        Text(image, face, choices[i], 288, y + 16, Style(20, ink::kWhite, 1));
    }
    Save(image, root, "TITLE05_nmip");
}

// The records screen's picture (0, 0, 512, 480), shown over the screen
// 1.25 times as wide. It labels what the result step writes there (screen
// positions, texts 16 high from their top): the name at (180, 128), the
// score at (180, 196), the play time at (350, 196) and the scene scores at
// (230, 240 + 23 s).
void RecordsPicture(const fs::path& root, const Typeface& face)
{
    Image image(512, 512);
    Backdrop(image, 512, 480);
    FrameRoundRect(image, 16, 56, 480, 410, 10, 2, WithAlpha(ink::kCyan, 160));
    Text(image, face, "PLAY RECORDS", 340, 30, Neon(22, ink::kWhite, WithAlpha(ink::kCyan, 140), 3));
    const auto x = [](float screenX) { return screenX / 1.25f; };
    const TextStyle label = Style(12, ink::kAmber, 1);
    const TextStyle small = Style(11, WithAlpha(ink::kWhite, 210), 1);
    const auto caption = [&](float screenX, float cy, const char* english, const char* japanese) {
        int baseline = 0;
        const float width = static_cast<float>(face.Render(english, label.em, label.em, &baseline).width);
        TextLeft(image, face, english, x(screenX), cy, label);
        TextLeft(image, face, japanese, x(screenX) + width + 6, cy, small);
        Line(image, x(screenX), cy + 8, x(screenX) + 200, cy + 8, 1.0f, WithAlpha(ink::kCyan, 90));
    };
    caption(180, 114, "PILOT", "パイロット");
    caption(180, 182, "SCORE", "スコア");
    caption(350, 182, "PLAY TIME", "プレイ時間");
    for (int scene = 0; scene < 7; ++scene) {
        const float cy = 248.0f + 23.0f * static_cast<float>(scene);
        FillRoundRect(image, x(70), cy - 10, x(340) - x(70), 20, 4, WithAlpha(ink::kSteel, 90));
        char text[16];
        std::snprintf(text, sizeof(text), "SCENE %d", scene + 1);
        TextLeft(image, face, text, x(78), cy, label);
        TextLeft(image, face, kSceneNames[scene].japanese, x(78) + 60, cy, small);
    }
    Save(image, root, "TITLE06_nmip");
}

// The title logo (0, 0, 1024, 384), also the demonstration's banner.
void Logo(const fs::path& root, const Typeface& face)
{
    Image image(1024, 512);
    SoftGlow(image, 512, 170, 420, WithAlpha(ink::kCyan, 60));
    // A swept wing behind the word.
    FillPolygon(image, {120, 230, 512, 40, 904, 230, 512, 150}, WithAlpha(ink::kSteel, 200));
    Line(image, 120, 230, 512, 40, 4, ink::kCyan);
    Line(image, 512, 40, 904, 230, 4, ink::kCyan);
    WordMark(image, face, 512, 165, 210);
    // The title writes the version between the word and this rule.
    Line(image, 180, 330, 844, 330, 3, ink::kAmber);
    Text(image, face, "ルミヴェクス", 512, 360, Style(38, ink::kWhite, 2));
    Save(image, root, "TITLE07_nmip");
}

// The scene select's frame beside the picture (0, 0, 256, 213).
void SceneFrame(const fs::path& root, const Typeface& face)
{
    Image image(256, 256);
    FillRoundRect(image, 2, 2, 252, 209, 10, WithAlpha(ink::kNavy, 200));
    FrameRoundRect(image, 2, 2, 252, 209, 10, 2, ink::kCyan);
    // The scene's record is written over the upper half; the caption sits
    // at the foot.
    for (int i = 0; i < 3; ++i) {
        Line(image, 16, 44.0f + 36.0f * i, 240, 44.0f + 36.0f * i, 1.0f, WithAlpha(ink::kCyan, 70));
    }
    FillRoundRect(image, 2, 181, 252, 30, 10, WithAlpha(ink::kSteel, 220));
    Text(image, face, "SCENE RECORD", 128, 196, Style(16, ink::kWhite, 1));
    Save(image, root, "TITLE08_nmip");
}

struct Scene {
    Rgba sky;
    Rgba horizon;
    int ground; // 0 clouds, 1 sea, 2 city, 3 valley, 4 factory, 5 hall, 6 space
};

// Scene s is the third s mod 3 of TITLE09 to TITLE11: (1 + 341 (s mod 3), 1, 339, 254).
void ScenePicture(Image& image, const Typeface& face, int x, int y, int number, const Scene& scene)
{
    constexpr int w = 339, h = 254;
    Gradient(image, x, y, w, h * 2 / 3, scene.sky, scene.horizon);
    const int base = y + h * 2 / 3;
    Gradient(image, x, base, w, h - h * 2 / 3, scene.horizon, Mix(scene.sky, ink::kShadow, 0.5f));
    SoftGlow(image, x + 250.0f, base - 20.0f, 60, WithAlpha(ink::kWhite, 120));
    const Rgba dark = Mix(scene.sky, ink::kShadow, 0.7f);
    switch (scene.ground) {
    case 0:
        for (int i = 0; i < 9; ++i) {
            FillCircle(image, x + 20.0f + 40.0f * i, base + 10.0f + 8.0f * (i % 3), 30, WithAlpha(ink::kWhite, 200));
        }
        break;
    case 1:
        for (int i = 0; i < 8; ++i) {
            Line(image, x + 10.0f + 20.0f * i, base + 12.0f + 10.0f * i, x + 120.0f + 30.0f * i,
                 base + 12.0f + 10.0f * i, 1.5f, WithAlpha(ink::kWhite, 90));
        }
        break;
    case 2:
    case 4:
        for (int i = 0; i < 12; ++i) {
            const float bh = 20.0f + static_cast<float>((i * 37) % 60);
            FillRoundRect(image, x + 4.0f + 28.0f * i, base - bh, 24, bh + 90, 1, dark);
            for (int k = 0; k < 4; ++k) {
                FillCircle(image, x + 12.0f + 28.0f * i, base - bh + 8.0f + 10.0f * k, 1.5f,
                           scene.ground == 2 ? ink::kAmber : ink::kMagenta);
            }
        }
        break;
    case 3:
        FillPolygon(image, {static_cast<float>(x), static_cast<float>(y + h), static_cast<float>(x), base - 60.0f,
                            x + 90.0f, base - 10.0f, x + 170.0f, base + 40.0f, x + 250.0f, base - 20.0f,
                            x + 339.0f, base - 80.0f, x + 339.0f, static_cast<float>(y + h)},
                    dark);
        break;
    case 5:
        for (int i = 1; i <= 5; ++i) {
            FrameRoundRect(image, x + 170.0f - 32.0f * i, base - 20.0f - 22.0f * i, 64.0f * i, 44.0f * i, 4, 2,
                           WithAlpha(ink::kCyan, 40 * i));
        }
        break;
    default:
        Stars(image, x, y, w, h, 120);
        Ring(image, x + 250.0f, base - 20.0f, 46, 3, WithAlpha(ink::kAmber, 200));
        break;
    }
    FillRoundRect(image, x + 8.0f, y + 8.0f, 150, 46, 6, WithAlpha(ink::kNavy, 200));
    char label[16];
    std::snprintf(label, sizeof(label), "SCENE %d", number);
    TextLeft(image, face, label, x + 16.0f, y + 31.0f, Neon(30, ink::kWhite, WithAlpha(ink::kCyan, 160), 3));
    FillRoundRect(image, x + 8.0f, y + h - 70.0f, w - 16.0f, 62, 6, WithAlpha(ink::kNavy, 190));
    const SceneName& name = kSceneNames[number];
    TextLeft(image, face, name.english, x + 18.0f, y + h - 50.0f,
             Style(FitEm(face, name.english, w - 40, 30), ink::kAmber, 2));
    TextLeft(image, face, name.japanese, x + 18.0f, y + h - 22.0f, Style(22, ink::kWhite, 2));
}

void ScenePictures(const fs::path& root, const Typeface& face)
{
    const Scene scenes[7] = {
        {Rgba{40, 110, 200, 255}, Rgba{170, 210, 250, 255}, 0}, {Rgba{30, 80, 170, 255}, Rgba{120, 190, 230, 255}, 1},
        {Rgba{60, 30, 90, 255}, Rgba{250, 140, 80, 255}, 2},    {Rgba{90, 120, 170, 255}, Rgba{230, 190, 140, 255}, 3},
        {Rgba{30, 20, 30, 255}, Rgba{140, 60, 40, 255}, 4},     {Rgba{10, 20, 50, 255}, Rgba{30, 90, 140, 255}, 5},
        {Rgba{4, 4, 20, 255}, Rgba{60, 30, 110, 255}, 6},
    };
    for (int sheet = 0; sheet < 3; ++sheet) {
        Image image(1024, 256);
        for (int part = 0; part < 3; ++part) {
            const int number = sheet * 3 + part;
            if (number < 7) {
                ScenePicture(image, face, 1 + 341 * part, 1, number, scenes[number]);
            }
        }
        char name[32];
        std::snprintf(name, sizeof(name), "TITLE%02d_nmip", 9 + sheet);
        Save(image, root, name);
    }
}

// The notice shown once before the first title (0, 0, 1024, 512).
void Notice(const fs::path& root, const Typeface& face)
{
    Image image(1024, 512);
    FillRoundRect(image, 8, 8, 1008, 496, 24, ink::kNavy);
    FrameRoundRect(image, 8, 8, 1008, 496, 24, 6, ink::kWhite);
    FillRoundRect(image, 40, 40, 260, 432, 16, ink::kWhite);
    Text(image, face, "12+", 170, 200, Style(110, ink::kNavy, 0));
    Text(image, face, "AGE", 170, 340, Style(60, ink::kNavy, 0));
    TextLeft(image, face, "CONTENT NOTICE", 340, 90, Neon(52, ink::kWhite, WithAlpha(ink::kCyan, 140), 4));
    TextLeft(image, face, "Fantasy flying combat", 340, 190, Style(40, ink::kAmber, 2));
    TextLeft(image, face, "空想の空中戦闘", 340, 250, Style(40, ink::kAmber, 2));
    TextLeft(image, face, "Flashing lights", 340, 340, Style(40, ink::kWhite, 2));
    TextLeft(image, face, "光の点滅があります", 340, 400, Style(40, ink::kWhite, 2));
    Save(image, root, "TITLE12_nmip");
}

// Loaded with the others but shown by no screen: a plain starfield.
void SpareBackdrop(const fs::path& root)
{
    Image image(256, 256);
    Backdrop(image, 256, 256);
    Save(image, root, "TITLE02_nmip");
}

} // namespace

bool ScreenSheets(const fs::path& root)
{
    const Typeface face("IPAPGothic");
    if (!face.Ok()) {
        std::fprintf(stderr, "sampledata: the Japanese Gothic font cannot be opened\n");
        return false;
    }
    CommonSheet(root, face);
    HudSheet(root, face);
    Splash(root, face);
    SpareBackdrop(root);
    MenuPicture(root);
    Headings(root, face);
    RankingAndLanguage(root, face);
    RecordsPicture(root, face);
    Logo(root, face);
    SceneFrame(root, face);
    ScenePictures(root, face);
    Notice(root, face);
    return s_saved;
}

} // namespace sample
