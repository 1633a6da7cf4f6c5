// sampledata: writes the game's placeholder pictures, models and sounds.
//
//   sampledata KMFWRITER OUTPUT_FOLDER
//
// OUTPUT_FOLDER/pack receives the members of the packs: "DATA/IMAGE/..."
// (PNG images, ".X" meshes and, through KMFWRITER, KMF models) and
// "data/SE/<name>.wav" for every sound effect name of the game's table;
// OUTPUT_FOLDER/BGM receives "<name>.ogg" for every music track name. Everything is drawn from code, so the output is the
// same on every run.
#include "Audio.h"
#include "Faces.h"
#include "Sounds.h"
#include "Image.h"
#include "Models.h"

#include "Effect/Effect2D.h"
#include "KIV/KIV_Font.h"
#include "Sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using sample::Image;
using sample::Rgba;

namespace {

bool s_failed = false;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "sampledata: cannot write %s\n", what.c_str());
    s_failed = true;
}

std::string Prepare(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    return path.string();
}

// ---- pictures ----

void SaveImage(const Image& image, const fs::path& path)
{
    if (!image.SavePng(Prepare(path))) {
        Fail(path.string());
    }
}

// Writes `text` in 3 x 5 glyphs, one character every 4 cells.
void Label(Image& image, int x, int y, int scale, const std::string& text, Rgba color)
{
    for (char c : text) {
        image.Glyph(x, y, scale, c, color);
        x += 4 * scale;
    }
}

// Full-width letters and digits of the font table map to their ASCII forms.
char AsciiOf(u16 code)
{
    if (code < 0x80) {
        return static_cast<char>(code);
    }
    if (code >= 0x824F && code <= 0x8258) {
        return static_cast<char>('0' + code - 0x824F);
    }
    if (code >= 0x8260 && code <= 0x8279) {
        return static_cast<char>('A' + code - 0x8260);
    }
    if (code >= 0x8281 && code <= 0x829A) {
        return static_cast<char>('A' + code - 0x8281);
    }
    return 0;
}

// One 32 x 32 cell per entry of the font's code table: a glyph where the
// pattern set has one, else a hollow box so the cell still shows.
void FontImage(const fs::path& root)
{
    Image image(1024, 1024);
    const Rgba white{255, 255, 255, 255};
    for (int i = 0; i < FONT_GLYPH_COUNT; ++i) {
        const u16 code = Font_GlyphCodes[i];
        if (code == 0 || code == ' ') {
            continue;
        }
        const int x = (i % 32) * 32;
        const int y = (i / 32) * 32;
        if (!image.Glyph(x + 7, y + 1, 6, AsciiOf(code), white)) {
            image.FrameRect(x + 6, y + 4, 20, 24, 2, white);
        }
    }
    SaveImage(image, root / "DATA/IMAGE/2D/FONT00_nmip.png");
}

// Screen parts: tinted framed panels on a 64 x 32 grid with the image's name.
void PanelImage(const fs::path& root, const std::string& name, int size, Rgba tint)
{
    Image image(size, size);
    for (int y = 0; y < size; y += 32) {
        for (int x = 0; x < size; x += 64) {
            image.FillRect(x + 2, y + 2, 60, 28, Rgba{tint.r, tint.g, tint.b, 96});
            image.FrameRect(x + 2, y + 2, 60, 28, 2, Rgba{tint.r, tint.g, tint.b, 255});
        }
    }
    Label(image, 8, 8, 3, name, Rgba{255, 255, 255, 255});
    SaveImage(image, root / ("DATA/IMAGE/2D/" + name + ".png"));
}

// Sprite sheets: a soft blob in every 32 x 32 cell, hue by row.
void SpriteSheet(const fs::path& path, int size, Rgba tint)
{
    Image image(size, size);
    for (int y = 0; y < size; y += 32) {
        for (int x = 0; x < size; x += 32) {
            const int radius = 6 + ((x / 32 + y / 32) % 4) * 3;
            image.SoftDisc(x + 16, y + 16, radius, tint);
        }
    }
    SaveImage(image, path);
}

// The 2D effect sheets: a soft blob in every source rectangle that the
// effect animation table cuts from each sheet.
void EffectSheets(const fs::path& root)
{
    const char* names[] = {"EFFECT01", "EFFECT02", "EFFECT03_NMIP", "EFFECT04", "EFFECT05_NMIP", "EFFECT06_NMIP"};
    constexpr int kSheets = 6;
    int extent[kSheets] = {};
    for (const Effect2DFrame& frame : Effect2DAnimTable) {
        if (frame.slot < kSheets && frame.sourceWidth > 0 && frame.sourceHeight > 0) {
            extent[frame.slot] = std::max({extent[frame.slot], frame.sourceX + frame.sourceWidth,
                                           frame.sourceY + frame.sourceHeight});
        }
    }
    for (int n = 0; n < kSheets; ++n) {
        int size = 256;
        while (size < extent[n]) {
            size *= 2;
        }
        Image image(size, size);
        const Rgba tint{255, static_cast<u8>(255 - n * 30), static_cast<u8>(120 + n * 20), 255};
        for (const Effect2DFrame& frame : Effect2DAnimTable) {
            if (frame.slot == n && frame.sourceWidth > 0 && frame.sourceHeight > 0) {
                image.SoftDisc(frame.sourceX + frame.sourceWidth / 2, frame.sourceY + frame.sourceHeight / 2,
                               std::max(1, std::min<int>(frame.sourceWidth, frame.sourceHeight) / 2), tint);
            }
        }
        SaveImage(image, root / "DATA/IMAGE/2D" / (std::string(names[n]) + ".png"));
    }
}

void Pictures(const fs::path& root)
{
    FontImage(root);
    PanelImage(root, "COMMON01_nmip", 512, Rgba{80, 160, 255, 255});
    PanelImage(root, "INTERFACE01_nmip", 512, Rgba{80, 255, 160, 255});
    PanelImage(root, "INTERFACE02_nmip", 512, Rgba{255, 200, 80, 255});
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "TITLE%02d_nmip", n);
        PanelImage(root, name, 512, Rgba{static_cast<u8>(120 + n * 10), 120, 255, 255});
    }
    EffectSheets(root);
    for (int n = 0; n < 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "PRGEFT%02d.png", n);
        SpriteSheet(root / "DATA/IMAGE/2D" / name, 128, Rgba{255, 255, 255, 255});
    }
}

// ---- sounds ----

void Faces(const fs::path& root)
{
    const fs::path folder = root / "DATA/IMAGE/2DFACE_nmip";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!sample::WriteFaces(folder.string())) {
        Fail(folder.string());
    }
}

void Sounds(const fs::path& root, const fs::path& music)
{
    const fs::path effects = root / "data/SE";
    std::error_code error;
    fs::create_directories(effects, error);
    fs::create_directories(music, error);
    if (!sample::WriteSounds(effects.string(), music.string())) {
        Fail(music.string());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sampledata KMFWRITER OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path output = argv[2];
    // Only what this tool writes is cleared, so files dropped from the set
    // do not linger in the packs.
    std::error_code error;
    fs::remove_all(output / "pack", error);
    fs::remove_all(output / "BGM", error);
    Pictures(output / "pack");
    if (!sample::WriteModels(output / "pack", argv[1]) || !sample::WriteBackgrounds(output / "pack")) {
        s_failed = true;
    }
    Sounds(output / "pack", output / "BGM");
    Faces(output / "pack");
    return s_failed ? 1 : 0;
}
