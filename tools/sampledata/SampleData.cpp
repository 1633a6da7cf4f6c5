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
#include "Image.h"
#include "XMesh.h"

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
using sample::Material;
using sample::Rgba;
using sample::XMesh;

namespace {

// Set by Fail and read once by main for the exit code. It is never cleared, so one bad output
// marks the whole run while the remaining outputs are still attempted.
bool s_failed = false;

// Reports a failed output and returns, leaving the caller to carry on. One run can therefore list
// several failures.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "sampledata: cannot write %s\n", what.c_str());
    s_failed = true;
}

// Creates the parent folders, then hands back the path as a string so that a caller can wrap the
// call in its save or open expression. The overload used here throws when a folder cannot be made,
// so that case does not go through Fail.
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
    // A glyph is 3 cells wide and the fourth cell is the gap. The result of Glyph is ignored and x
    // moves on regardless, so a character without a pattern leaves its space. At scale 3 a step is
    // 12 pixels, and a 16-character name takes 192.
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
    // The ten digits are contiguous in this range, so the offset from its start is the digit:
    // 0x8251 - 0x824F = 2 gives '2'.
    if (code >= 0x824F && code <= 0x8258) {
        return static_cast<char>('0' + code - 0x824F);
    }
    if (code >= 0x8260 && code <= 0x8279) {
        return static_cast<char>('A' + code - 0x8260);
    }
    // Small full-width letters fold to capitals, so 0x8281 gives 'A'. The case is lost in the
    // result, and a caller that needs it has to look at the code itself.
    if (code >= 0x8281 && code <= 0x829A) {
        return static_cast<char>('A' + code - 0x8281);
    }
    // Zero stands for a code without an ASCII form. FontImage still passes it to Glyph and falls
    // back to the box when nothing is drawn.
    return 0;
}

// One 32 x 32 cell per entry of the font's code table: a glyph where the
// pattern set has one, else a hollow box so the cell still shows.
void FontImage(const fs::path& root)
{
    Image image(1024, 1024);
    const Rgba white{255, 255, 255, 255};
    // The table index alone fixes the cell, so skipped entries keep their place and the later
    // glyphs do not shift. At 32 cells a row the sheet has room for 1024 entries; a larger table
    // would need a taller image.
    for (int i = 0; i < FONT_GLYPH_COUNT; ++i) {
        const u16 code = Font_GlyphCodes[i];
        if (code == 0 || code == ' ') {
            continue;
        }
        // Entry 70, for example, is column 6 of row 2, so its cell starts at (192, 64).
        const int x = (i % 32) * 32;
        const int y = (i / 32) * 32;
        // The patterns are capitals only: small letters are drawn smaller
        // and sitting on the line, so that a name typed in capitals never
        // looks like one in small letters.
        const char c = AsciiOf(code);
        // Both ranges are tested because AsciiOf returns a capital for a full-width small letter,
        // so c alone would miss those.
        const bool small = (c >= 'a' && c <= 'z') || (code >= 0x8281 && code <= 0x829A);
        // At scale 6 a glyph covers 18 x 30 pixels, and at scale 4 it covers 12 x 20. The offsets
        // centre both across the cell and end both at y + 31, which gives them a common base line
        // inside the 32-pixel cell.
        const bool drawn = small ? image.Glyph(x + 10, y + 11, 4, c, white) : image.Glyph(x + 7, y + 1, 6, c, white);
        if (!drawn) {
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
            // The plate is inset by 2 pixels on each side, leaving a 4-pixel gap between
            // neighbours. Only the colour of the tint is used: its alpha is replaced by 96 here
            // and by 255 for the frame.
            image.FillRect(x + 2, y + 2, 60, 28, Rgba{tint.r, tint.g, tint.b, 96});
            image.FrameRect(x + 2, y + 2, 60, 28, 2, Rgba{tint.r, tint.g, tint.b, 255});
        }
    }
    // Written after the panels so that it lies over them. The text is 15 pixels high from y 8,
    // which keeps it within the first row, but a long name runs across several panels.
    Label(image, 8, 8, 3, name, Rgba{255, 255, 255, 255});
    SaveImage(image, root / ("DATA/IMAGE/2D/" + name + ".png"));
}

// Sprite sheets: a soft blob in every 32 x 32 cell, hue by row.
void SpriteSheet(const fs::path& path, int size, Rgba tint)
{
    Image image(size, size);
    for (int y = 0; y < size; y += 32) {
        for (int x = 0; x < size; x += 32) {
            // The radius cycles through 6, 9, 12 and 15 along rows and columns, so neighbouring
            // cells differ. The largest stays below 16, half a cell, and does not spill into the
            // next sprite.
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
    // The position in this list is the slot number used by the animation table, so the order
    // matters. kSheets has to match its length.
    const char* names[] = {"EFFECT01", "EFFECT02", "EFFECT03_NMIP", "EFFECT04", "EFFECT05_NMIP", "EFFECT06_NMIP"};
    constexpr int kSheets = 6;
    int extent[kSheets] = {};
    // The first pass finds how far the source rectangles reach on each sheet. One number per sheet
    // is enough because the images are square: the larger of the right and bottom edges counts.
    for (const Effect2DFrame& frame : Effect2DAnimTable) {
        if (frame.slot < kSheets && frame.sourceWidth > 0 && frame.sourceHeight > 0) {
            extent[frame.slot] = std::max({extent[frame.slot], frame.sourceX + frame.sourceWidth,
                                           frame.sourceY + frame.sourceHeight});
        }
    }
    for (int n = 0; n < kSheets; ++n) {
        int size = 256;
        // Doubling from 256 keeps the side a power of two. An extent of 300 gives 512, and a sheet
        // that no frame uses keeps 256 and is still written.
        while (size < extent[n]) {
            size *= 2;
        }
        Image image(size, size);
        // Green falls and blue rises with the sheet number. For the last sheet, n = 5, they are
        // 105 and 220, so the casts lose nothing; more sheets or larger steps must stay within 0
        // to 255.
        const Rgba tint{255, static_cast<u8>(255 - n * 30), static_cast<u8>(120 + n * 20), 255};
        // The second pass skips empty rectangles just as the first does, so what is drawn here was
        // counted in the size.
        for (const Effect2DFrame& frame : Effect2DAnimTable) {
            if (frame.slot == n && frame.sourceWidth > 0 && frame.sourceHeight > 0) {
                // The blob is centred in the rectangle with half the shorter side as radius: 64 x
                // 32 gives 16. A side of 1 would halve to 0, hence the minimum of 1.
                image.SoftDisc(frame.sourceX + frame.sourceWidth / 2, frame.sourceY + frame.sourceHeight / 2,
                               std::max(1, std::min<int>(frame.sourceWidth, frame.sourceHeight) / 2), tint);
            }
        }
        SaveImage(image, root / "DATA/IMAGE/2D" / (std::string(names[n]) + ".png"));
    }
}

void Checker(const fs::path& path, int size, Rgba a, Rgba b)
{
    Image image(size, size);
    for (int y = 0; y < size; y += 16) {
        for (int x = 0; x < size; x += 16) {
            // Both coordinates are multiples of 16, so the parity of their sum in squares
            // alternates along rows and columns. The top left square, with sum 0, takes colour b.
            image.FillRect(x, y, 16, 16, ((x + y) / 16) % 2 ? a : b);
        }
    }
    SaveImage(image, path);
}

// The panel names, COMMON01 to TITLE12, are also the names ScreenSheets saves under DATA/IMAGE/2D.
// Given the same root, both would target the same files.
void Pictures(const fs::path& root)
{
    FontImage(root);
    PanelImage(root, "COMMON01_nmip", 512, Rgba{80, 160, 255, 255});
    PanelImage(root, "INTERFACE01_nmip", 512, Rgba{80, 255, 160, 255});
    PanelImage(root, "INTERFACE02_nmip", 512, Rgba{255, 200, 80, 255});
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        // The number is padded to two digits, giving TITLE01 to TITLE12. In the tint, red runs
        // from 130 to 240 and so fits a byte.
        std::snprintf(name, sizeof(name), "TITLE%02d_nmip", n);
        PanelImage(root, name, 512, Rgba{static_cast<u8>(120 + n * 10), 120, 255, 255});
    }
    EffectSheets(root);
    for (int n = 0; n < 10; ++n) {
        char name[32];
        // The extension is part of the name here because SpriteSheet takes a complete path,
        // whereas PanelImage adds ".png" itself.
        std::snprintf(name, sizeof(name), "PRGEFT%02d.png", n);
        SpriteSheet(root / "DATA/IMAGE/2D" / name, 128, Rgba{255, 255, 255, 255});
    }
    const fs::path player = root / "DATA/IMAGE/CHARA/PLAYER";
    Checker(player / "TEX02.png", 128, Rgba{200, 200, 220, 255}, Rgba{90, 90, 140, 255});
    Checker(player / "TEX03.png", 128, Rgba{240, 200, 120, 255}, Rgba{140, 90, 60, 255});
    Checker(player / "TEX01_OD.png", 128, Rgba{255, 120, 120, 255}, Rgba{140, 40, 40, 255});
    Checker(player / "TEX01_LAST.png", 128, Rgba{255, 255, 160, 255}, Rgba{160, 140, 40, 255});
    Checker(root / "DATA/IMAGE/STAGE/TITLE/TEXTURE/SEA.png", 256, Rgba{30, 80, 160, 255}, Rgba{20, 60, 130, 255});
    Checker(root / "DATA/IMAGE/STAGE/06/TEXTURE/SEA.png", 256, Rgba{30, 80, 160, 255}, Rgba{20, 60, 130, 255});
    Image flare(256, 256);
    flare.SoftDisc(128, 128, 127, Rgba{255, 240, 200, 255});
    SaveImage(flare, root / "DATA/IMAGE/STAGE/CMN/FLARE.png");
}

// ---- models ----

constexpr Material kGrey{0.7f, 0.7f, 0.75f, 1.0f, 0, 0, 0};
constexpr Material kGlow{1.0f, 0.9f, 0.6f, 1.0f, 0.6f, 0.5f, 0.3f};

void SaveMesh(const XMesh& mesh, const fs::path& path)
{
    // The mesh is also given the file name without folder or extension, for example "SHOTA" for
    // SHOTA.X.
    if (!mesh.Save(Prepare(path), path.stem().string())) {
        Fail(path.string());
    }
}

void Sphere(const fs::path& path, float radius, Material material, bool inward = false)
{
    XMesh mesh;
    // The subdivision is fixed, so a shot of radius 0.25 and a sky of radius 120 have the same
    // number of faces. Skies pass inward as true because they are seen from inside.
    mesh.AddSphere(radius, 16, 8, mesh.AddMaterial(material), inward);
    SaveMesh(mesh, path);
}

void Billboard(const fs::path& path, float half, Material material)
{
    XMesh mesh;
    mesh.AddQuad(half, mesh.AddMaterial(material));
    SaveMesh(mesh, path);
}

// A body along Z with wings along X, about `size` long.
void Craft(const fs::path& path, float size, Material body, Material wings)
{
    XMesh mesh;
    const int b = mesh.AddMaterial(body);
    const int w = mesh.AddMaterial(wings);
    mesh.AddBox(0, 0, 0, size * 0.2f, size * 0.15f, size, b);
    // The wings span as much as the body is long and sit a little behind its centre. For size 6
    // the body is 1.2 x 0.9 x 6, and the wings are 6 x 0.3 x 1.8 around z = -0.6.
    mesh.AddBox(0, 0, -size * 0.1f, size, size * 0.05f, size * 0.3f, w);
    SaveMesh(mesh, path);
}

void Box(const fs::path& path, float size, Material material)
{
    XMesh mesh;
    mesh.AddBox(0, 0, 0, size, size, size, mesh.AddMaterial(material));
    SaveMesh(mesh, path);
}

// Ground with a few blocks on it (city, valley, factory, hall).
void Ground(const fs::path& path, float half, Material ground, Material blocks)
{
    XMesh mesh;
    const int g = mesh.AddMaterial(ground);
    const int k = mesh.AddMaterial(blocks);
    mesh.AddFloor(half, -6.0f, g);
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            // The 20 cancels the lowest value of the other terms, -14 - 6, so the remainder is
            // never negative. Heights range from 2 to 6 in a fixed pattern; i = 1, j = 0 gives 27
            // % 5 = 2 and so height 4.
            const float height = 2.0f + static_cast<float>((i * 7 + j * 3 + 20) % 5);
            // Boxes are placed by their centre, so half the height is added to stand the block on
            // the floor. A height of 4 is centred at -4 and reaches from -6 to -2. With half = 120
            // the blocks are 42 apart, the outermost at 84.
            mesh.AddBox(static_cast<float>(i) * half * 0.35f, -6.0f + height * 0.5f, static_cast<float>(j) * half * 0.35f,
                        4.0f, height, 4.0f, k);
        }
    }
    SaveMesh(mesh, path);
}

void Tunnel(const fs::path& path, float length)
{
    XMesh mesh;
    // The length lies along Z and is centred on the origin, so 240 reaches from -120 to 120.
    mesh.AddBox(0, 0, 0, 40.0f, 20.0f, length, mesh.AddMaterial(Material{0.4f, 0.4f, 0.5f, 1, 0, 0, 0}), true);
    SaveMesh(mesh, path);
}

// Writes the text description of a small jointed box and runs kmfwriter.
void Kmf(const std::string& kmfwriter, const fs::path& path, float size)
{
    // The description sits beside the model under the same stem, so preparing its folder also
    // provides the one the model needs.
    const fs::path description = fs::path(path).replace_extension(".txt");
    FILE* out = std::fopen(Prepare(description).c_str(), "w");
    if (!out) {
        Fail(description.string());
        return;
    }
    std::fprintf(out, "header 0x4B 0x4D 0x46 0x00\n");
    const float h = size * 0.5f;
    // Eight corners, normals pointing out from the centre.
    for (int i = 0; i < 8; ++i) {
        // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
        // is (h, -h, h). The faces and influences below depend on this numbering.
        const float x = (i & 1) ? h : -h, y = (i & 2) ? h : -h, z = (i & 4) ? h : -h;
        // Dividing by h leaves 1 or -1, and 0.577 is about 1 / sqrt(3), so each normal has unit
        // length. The size must not be zero.
        std::fprintf(out, "vertex %g %g %g  %g %g %g  %d %d\n", x, y, z, x / h * 0.577f, y / h * 0.577f,
                     z / h * 0.577f, i & 1, (i >> 1) & 1);
    }
    // Two triangles for each side of the box, with one winding throughout: for a, b, c the cross
    // product (b - a) x (c - a) points outwards. Swapping two indices would turn that triangle
    // round.
    static const int kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : kFaces) {
        std::fprintf(out, "face %d %d %d 0\n", f[0], f[1], f[2]);
    }
    std::fprintf(out, "material 0.8 0.5 0.3 1  0.8 0.5 0.3 1  0 0 0 0  0 0 0 0  8\n");
    std::fprintf(out, "bone -1  0 0 0 1  0 0 0\nbone 0  0 0 0 1  0 %g 0\n", h);
    for (int i = 0; i < 8; ++i) {
        // Bit 1 marks the upper corners, so vertices 2, 3, 6 and 7 follow bone 1 and the other
        // four follow bone 0, each with full weight.
        std::fprintf(out, "influence %d %d 1\n", (i & 2) ? 1 : 0, i);
    }
    // The middle key holds the sine and cosine of 22.5 degrees, a 45-degree turn about Y. The
    // first and last keys are both the unturned pose, so the motion ends where it began.
    std::fprintf(out, "frames 32\nmotion 0 0\nrotkey 1 0  0 0 0 1\nrotkey 1 16  0 0.3826834 0 0.9238795\n"
                      "rotkey 1 31  0 0 0 1\n");
    // The file must be closed before the command runs, or kmfwriter could read a description whose
    // last lines are still buffered.
    std::fclose(out);
    const std::string command = "\"" + kmfwriter + "\" \"" + description.string() + "\" \"" + path.string() + "\"";
    // A nonzero result is reported against the model's path, and the run goes on with the next
    // model.
    if (std::system(command.c_str()) != 0) {
        Fail(path.string());
    }
    // Reached after success and failure alike, so the text file does not stay in the pack folder.
    fs::remove(description);
}

void Models(const fs::path& root, const std::string& kmfwriter)
{
    const fs::path effects = root / "DATA/IMAGE/3DEFFECT";
    for (const char* name : {"BOMB.X", "FIRE.X", "SMOKE.X", "MISSILESMOKE.X", "CLOUD.X", "CLOUDR.X", "BLAST.X",
                             "SPHERE.X", "SPHERE2.X", "SPHERE3.X", "SPHERE4.X", "PIECE.X"}) {
        Sphere(effects / name, 1.0f, kGlow);
    }
    for (const char* name : {"SONICWAVE.X", "SONICWAVEBILL.X", "SHOTHIT.X", "SHOTHIT2.X", "SHOTHIT3.X",
                             "SHOTHIT4.X", "LASERHIT.X", "LASERHITB.X", "MUZZLE.X", "RADIATE.X", "LINE.X",
                             "WAVE.X"}) {
        Billboard(effects / name, 1.0f, kGlow);
    }

    const fs::path shots = root / "DATA/IMAGE/3DMESH";
    Box(shots / "SHOTA.X", 0.3f, kGlow);
    Box(shots / "SHOTB.X", 0.4f, kGlow);
    for (int n = 0; n < 16; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "ESHOT%02d.X", n);
        Sphere(shots / name, 0.25f, Material{1.0f, 0.4f, 0.6f, 1.0f, 0.8f, 0.2f, 0.4f});
    }

    const fs::path chara = root / "DATA/IMAGE/CHARA";
    Craft(chara / "PLAYER/Player.X", 1.5f, Material{0.8f, 0.8f, 0.9f, 1, 0, 0, 0},
          Material{0.3f, 0.5f, 1.0f, 1, 0, 0, 0});
    Sphere(chara / "PLAYER/BIT.X", 0.25f, Material{0.4f, 0.8f, 1.0f, 1, 0.2f, 0.3f, 0.4f});
    const Material enemy{0.8f, 0.3f, 0.2f, 1, 0, 0, 0};
    const Material trim{0.9f, 0.8f, 0.3f, 1, 0, 0, 0};
    // The path is relative to DATA/IMAGE/CHARA and includes the subfolder. Which of the three
    // tables an entry is in decides its builder: Craft, Box or Kmf.
    struct Model {
        const char* path;
        float size;
    };
    const Model crafts[] = {{"ENM_ZAKO/ZAKO.X", 1.0f},           {"ENM_RIPPER/RIPPER.X", 1.2f},
                            {"ENM_FIGHTER/FIGHTER.X", 1.5f},     {"ENM_FIGHTER2/FIGHTER2.X", 1.5f},
                            {"ENM_ZAKOTWIN/ZAKOTWIN.X", 1.2f},   {"ENM_FUNNEL/FUNNEL.X", 0.8f},
                            {"ENM_ROUNDER/ROUNDER.X", 1.2f},     {"ENM_MISSILE/ESHOTC.x", 0.6f},
                            {"ENM_BTLSHIP/BTLSHIP.X", 6.0f},     {"HEROIN/HEROIN.X", 1.5f},
                            {"BOSS00/GUARDIAN.X", 5.0f},         {"BOSS02/BOSS02A.X", 5.0f},
                            {"BOSS02/BOSS02B.X", 3.0f}};
    for (const Model& model : crafts) {
        Craft(chara / model.path, model.size, enemy, trim);
    }
    const Model blocks[] = {{"ENM_LASERCANNON/LASERCANNON.X", 1.5f}, {"ENM_LAUNCHER/LAUNCHER.X", 1.5f},
                            {"ENM_FANBEAM/FANBEAM.X", 1.5f},         {"BOSS04/DRILL.X", 2.0f},
                            {"BOSS04/LARM.X", 2.0f},                 {"BOSS04/RARM.X", 2.0f}};
    for (const Model& model : blocks) {
        Box(chara / model.path, model.size, enemy);
    }
    const Model skinned[] = {{"ENM_GUNNER/GUNNER.KMF", 1.5f}, {"BOSS01/BOSS01A.KMF", 5.0f},
                             {"BOSS01/BOSS01B.KMF", 2.0f},    {"BOSS01/BOSS01C.KMF", 2.0f},
                             {"BOSS03/BOSS03.KMF", 5.0f},     {"BOSS04/BOSS04.KMF", 5.0f},
                             {"BOSS05/BOSS05.KMF", 5.0f}};
    for (const Model& model : skinned) {
        Kmf(kmfwriter, chara / model.path, model.size);
    }

    // Backgrounds stay inside the 150-unit far plane of the projection.
    const fs::path stage = root / "DATA/IMAGE/STAGE";
    const Material sky{0.4f, 0.6f, 0.9f, 1, 0.3f, 0.4f, 0.6f};
    const Material sea{0.1f, 0.3f, 0.6f, 1, 0, 0, 0};
    const Material land{0.3f, 0.5f, 0.3f, 1, 0, 0, 0};
    const Material concrete{0.5f, 0.5f, 0.55f, 1, 0, 0, 0};
    Sphere(stage / "TITLE/SKY.X", 120.0f, sky, true);
    Sphere(stage / "CMN/SUN.X", 3.0f, Material{1, 1, 0.8f, 1, 1, 1, 0.8f});
    for (const char* folder : {"00", "01", "03", "06"}) {
        Sphere(stage / folder / "SPHERE.X", 120.0f, sky, true);
    }
    // Slightly smaller than the 120-unit sphere of the same folder and half transparent, so it
    // lies in front of that sky and lets it show through.
    Sphere(stage / "06/SPHERE2.X", 110.0f, Material{0.6f, 0.5f, 0.8f, 0.5f, 0.2f, 0.2f, 0.3f}, true);
    Sphere(stage / "06/SKY.X", 15.0f, sky, true);
    Ground(stage / "00/CLOUD.X", 120.0f, Material{0.9f, 0.9f, 0.95f, 0.6f, 0.3f, 0.3f, 0.3f}, kGrey);
    for (const char* folder : {"01"}) {
        XMesh water;
        // The water lies at -6, the same level as the floor that Ground builds.
        water.AddFloor(120.0f, -6.0f, water.AddMaterial(sea));
        SaveMesh(water, stage / folder / "SEA.X");
    }
    Ground(stage / "02/CITY.X", 120.0f, concrete, kGrey);
    Ground(stage / "03/VALLEY.X", 120.0f, land, Material{0.5f, 0.4f, 0.3f, 1, 0, 0, 0});
    Ground(stage / "04/FACTORY.X", 120.0f, concrete, Material{0.6f, 0.4f, 0.2f, 1, 0, 0, 0});
    Ground(stage / "05/HALL.X", 120.0f, concrete, kGrey);
    Tunnel(stage / "03/TUNNEL.X", 240.0f);
    Tunnel(stage / "05/TUNNEL.X", 240.0f);
}

// ---- sounds ----

void Sounds(const fs::path& root, const fs::path& music)
{
    // There is no count to loop to: the first empty name ends the table. Names must therefore
    // follow one another without a gap, or the later ones get no file.
    for (u32 i = 0;; ++i) {
        const std::string name = Sound_GetSeName(i);
        if (name.empty()) {
            break;
        }
        // The pitch repeats after twelve effects: i = 0 and i = 12 both give 220, and i = 13 gives
        // 440. Blip receives twice this value first, then the value itself.
        const float pitch = 220.0f * static_cast<float>(1 + i % 12);
        const fs::path path = root / "data/SE" / (name + ".wav");
        if (!sample::SaveWav(Prepare(path), sample::Blip(pitch * 2.0f, pitch, 0.15f))) {
            Fail(path.string());
        }
    }
    for (u32 i = 0;; ++i) {
        const std::string name = Sound_GetBgmName(i);
        if (name.empty()) {
            break;
        }
        const fs::path path = music / (name + ".ogg");
        // Each track's value is 10 above the one before, without wrapping: track 3 gets 140. The
        // files go to the music folder, outside the pack.
        if (!sample::SaveOgg(Prepare(path), sample::Pad(110.0f + 10.0f * static_cast<float>(i), 2.0f))) {
            Fail(path.string());
        }
    }
}

} // namespace

// Returns 2 for a wrong argument count, before anything is touched, 1 when some output failed and
// 0 otherwise.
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
    // Clearing has to come before the three writers, whose results it would otherwise delete. With
    // an error code passed in, a failed removal does not throw, and the code is not examined
    // afterwards.
    fs::remove_all(output / "pack", error);
    fs::remove_all(output / "BGM", error);
    Pictures(output / "pack");
    Models(output / "pack", argv[1]);
    Sounds(output / "pack", output / "BGM");
    return s_failed ? 1 : 0;
}
