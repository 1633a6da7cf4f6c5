// The fighters, the enemies of every stage, the skinned bosses, the shots
// and the effect meshes. Models face +z with y up, as the enemy code turns
// them (a heading of 0 flies along +z) and as the fighter is turned to fly
// along +x.
#include "Models.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace fs = std::filesystem;

namespace sample {

namespace {

constexpr float kPi = 3.14159265f;

bool s_ok = true;

void Check(bool written, const fs::path& path)
{
    if (!written) {
        std::fprintf(stderr, "sampledata: cannot write %s\n", path.string().c_str());
        s_ok = false;
    }
}

void Save(const Shape& shape, const fs::path& path)
{
    Check(shape.SaveX(path.string(), path.stem().string()), path);
}

uint32_t Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int x, int y, int period, int seed)
{
    const int px = ((x % period) + period) % period, py = ((y % period) + period) % period;
    return static_cast<float>(Hash(px, py, seed) & 0xFFFF) / 65535.0f;
}

uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// ---- textures ----

// Light panels with seams and rivets; materials tint them.
Rgba HullPixel(float x, float y, int seed)
{
    const float n = TileFbm(x * 8, y * 8, 8, seed);
    float shade = 200 + 40 * n;
    const float py = y * 8 - std::floor(y * 8);
    const int row = static_cast<int>(y * 8);
    const float sx = x * 4 + (row % 2) * 0.5f;
    const float qx = sx - std::floor(sx);
    if (py < 0.04f || qx < 0.025f) {
        shade -= 70; // seam
    } else if ((std::fabs(qx - 0.06f) < 0.02f || std::fabs(qx - 0.94f) < 0.02f) && std::fabs(py - 0.5f) < 0.06f) {
        shade -= 45; // rivet
    }
    if (Lattice(static_cast<int>(sx), row, 4, seed + 7) > 0.8f) {
        shade -= 25; // a darker panel here and there
    }
    return Rgba{Byte(shade), Byte(shade), Byte(shade + 6), 255};
}

bool HullTexture(const fs::path& path, int seed)
{
    return PaintPng(path, 128, [seed](float x, float y) { return HullPixel(x, y, seed); });
}

// Fighter liveries: a base coat with a nose band and a stripe along.
bool Livery(const fs::path& path, Rgba base, Rgba stripe, Rgba trim)
{
    return PaintPng(path, 128, [=](float x, float y) {
        const Rgba panel = HullPixel(x, y, 3);
        const float shade = static_cast<float>(panel.r) / 230.0f;
        Rgba c = base;
        if (std::fabs(x - 0.25f) < 0.04f || std::fabs(x - 0.75f) < 0.04f) {
            c = stripe;
        }
        if (y > 0.78f && y < 0.84f) {
            c = trim;
        }
        return Rgba{Byte(c.r * shade), Byte(c.g * shade), Byte(c.b * shade), 255};
    });
}

// ---- fighters ----

Surface Lit(float r, float g, float b, const std::string& texture = "")
{
    return Surface{r, g, b, 1.0f, false, texture};
}

Surface Glow(float r, float g, float b, float a = 1.0f)
{
    return Surface{r, g, b, a, true, ""};
}

// Both sides: the builder runs once as given and once mirrored in x.
template <typename Build>
void Mirrored(Shape& s, Build build)
{
    build();
    s.Push({0, 0, 0}, {0, 0, 0}, {-1, 1, 1});
    build();
    s.Pop();
}

// The player's fighter: the first material carries the livery the game
// swaps; engines sit where the game puts the exhaust trails (x = 0.43).
void PlayerFighter(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(0.8f);
    const int body = s.Material(Lit(1, 1, 1, "TEX00.png"));
    const int canopy = s.Material(Lit(0.15f, 0.3f, 0.55f));
    const int metal = s.Material(Lit(0.45f, 0.47f, 0.52f, "HULL.png"));
    const int glow = s.Material(Glow(0.5f, 0.8f, 1.0f));
    const int dark = s.Material(Lit(0.16f, 0.17f, 0.2f, "HULL.png"));
    // Fuselage: a long nose over a wider engine section.
    s.Loft({{-0.55f, 0, 0.02f, 0.11f, 0.09f},
            {-0.45f, 0, 0.03f, 0.15f, 0.12f},
            {-0.35f, 0, 0.03f, 0.17f, 0.13f},
            {-0.1f, 0, 0.04f, 0.17f, 0.135f},
            {0.15f, 0, 0.04f, 0.16f, 0.13f},
            {0.35f, 0, 0.03f, 0.13f, 0.105f},
            {0.55f, 0, 0.02f, 0.1f, 0.08f},
            {0.72f, 0, 0.01f, 0.07f, 0.055f},
            {0.85f, 0, 0.0f, 0.04f, 0.035f},
            {0.98f, 0, -0.01f, 0, 0}},
           20, body);
    // Canopy with a frame behind it.
    s.Ellipsoid({0, 0.13f, 0.3f}, {0.075f, 0.07f, 0.22f}, canopy, 16, 8);
    s.Push({0, 0.13f, 0.16f}, {90, 0, 0});
    s.Torus(0.07f, 0.012f, dark, 16, 4);
    s.Pop();
    // Spine behind the canopy.
    s.Loft({{-0.45f, 0, 0.12f, 0.03f, 0.04f}, {0.1f, 0, 0.14f, 0.04f, 0.05f}, {0.18f, 0, 0.13f, 0, 0}}, 8, metal);
    Mirrored(s, [&] {
        // Main wing with a wing-tip rail and a missile under it.
        s.Plate({{0.1f, 0.02f, 0.2f}, {0.1f, 0.02f, -0.4f}, {0.72f, 0.02f, -0.5f}, {0.72f, 0.02f, -0.32f}}, 0.035f,
                body);
        s.Loft({{-0.56f, 0.73f, 0.02f, 0.018f, 0.018f}, {-0.28f, 0.73f, 0.02f, 0.018f, 0.018f},
                {-0.2f, 0.73f, 0.02f, 0, 0}},
               6, dark);
        s.Loft({{-0.35f, 0.55f, -0.04f, 0.025f, 0.025f}, {0.05f, 0.55f, -0.04f, 0.025f, 0.025f},
                {0.12f, 0.55f, -0.04f, 0, 0}},
               8, metal);
        // Canard.
        s.Plate({{0.08f, 0.04f, 0.62f}, {0.08f, 0.04f, 0.45f}, {0.28f, 0.04f, 0.42f}}, 0.02f, body);
        // Intake on the fuselage side.
        s.Loft({{-0.05f, 0.19f, -0.02f, 0.05f, 0.07f}, {0.3f, 0.19f, -0.02f, 0.045f, 0.065f}}, 10, dark);
        // Engine nacelle with a hot nozzle.
        s.Loft({{-0.55f, 0.43f, 0.09f, 0.06f, 0.06f},
                {-0.5f, 0.43f, 0.09f, 0.075f, 0.075f},
                {-0.4f, 0.43f, 0.09f, 0.09f, 0.09f},
                {-0.1f, 0.43f, 0.09f, 0.085f, 0.085f},
                {0.0f, 0.43f, 0.09f, 0.08f, 0.08f},
                {0.12f, 0.43f, 0.09f, 0.04f, 0.04f}},
               14, metal);
        s.Push({0.43f, 0.09f, -0.55f});
        s.Torus(0.065f, 0.012f, dark, 14, 4);
        s.Pop();
        s.Ellipsoid({0.43f, 0.09f, -0.53f}, {0.06f, 0.06f, 0.02f}, glow, 12, 4);
        // Tail fin, canted out.
        s.Push({0.43f, 0.12f, -0.3f}, {0, 0, -78});
        s.Plate({{0, 0, 0.1f}, {0, 0, -0.2f}, {0.26f, 0, -0.28f}, {0.26f, 0, -0.15f}}, 0.02f, body);
        s.Pop();
    });
    s.Ellipsoid({0, 0.02f, -0.56f}, {0.07f, 0.06f, 0.02f}, glow, 12, 4);
    Save(s, folder / "Player.X");
    Check(HullTexture(folder / "HULL.png", 9), folder);
    Check(Livery(folder / "TEX00.png", {235, 238, 245, 255}, {40, 90, 220, 255}, {230, 60, 40, 255}), folder);
    Check(Livery(folder / "TEX02.png", {60, 62, 75, 255}, {230, 60, 40, 255}, {250, 200, 60, 255}), folder);
    Check(Livery(folder / "TEX03.png", {240, 200, 90, 255}, {255, 250, 220, 255}, {200, 60, 40, 255}), folder);
}

// The BIT unit: a small pod with a glowing eye; its first material takes
// the unit's texture, which the game swaps.
void BitUnit(const fs::path& folder)
{
    Shape s;
    const int shell = s.Material(Lit(1, 1, 1, "TEX01.png"));
    const int glow = s.Material(Glow(0.4f, 0.9f, 1.0f));
    s.Loft({{-0.22f, 0, 0, 0, 0},
            {-0.19f, 0, 0, 0.08f, 0.08f},
            {-0.12f, 0, 0, 0.12f, 0.12f},
            {0.1f, 0, 0, 0.12f, 0.12f},
            {0.18f, 0, 0, 0.09f, 0.09f},
            {0.24f, 0, 0, 0, 0}},
           14, shell);
    Mirrored(s, [&] {
        s.Plate({{0.1f, 0, 0.05f}, {0.1f, 0, -0.15f}, {0.28f, 0, -0.2f}}, 0.03f, shell);
        s.Ellipsoid({0.28f, 0, -0.2f}, {0.025f, 0.025f, 0.025f}, glow, 6, 4);
    });
    s.Ellipsoid({0, 0, 0.2f}, {0.06f, 0.06f, 0.05f}, glow, 12, 6);
    Save(s, folder / "BIT.X");
    auto bit = [&](const char* name, Rgba base, Rgba band) {
        Check(PaintPng(folder / name, 64,
                       [=](float x, float y) {
                           const Rgba panel = HullPixel(x, y, 5);
                           const Rgba c = std::fabs(y - 0.5f) < 0.1f ? band : base;
                           const float shade = static_cast<float>(panel.r) / 230.0f;
                           return Rgba{Byte(c.r * shade), Byte(c.g * shade), Byte(c.b * shade), 255};
                       }),
              folder);
    };
    bit("TEX01.png", {220, 225, 235, 255}, {50, 110, 230, 255});
    bit("TEX01_OD.png", {200, 60, 50, 255}, {255, 200, 80, 255});
    bit("TEX01_LAST.png", {245, 210, 100, 255}, {255, 255, 230, 255});
}

// The heroine's fighter: forward-swept wings and a single tall fin.
void Heroine(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(0.8f);
    const int body = s.Material(Lit(0.95f, 0.8f, 0.88f, "HULL.png"));
    const int trim = s.Material(Lit(0.75f, 0.2f, 0.45f, "HULL.png"));
    const int canopy = s.Material(Lit(0.5f, 0.2f, 0.35f));
    const int glow = s.Material(Glow(1.0f, 0.5f, 0.8f));
    const int dark = s.Material(Lit(0.2f, 0.18f, 0.22f, "HULL.png"));
    s.Loft({{-0.6f, 0, 0, 0.1f, 0.1f},
            {-0.5f, 0, 0.01f, 0.14f, 0.12f},
            {-0.3f, 0, 0.02f, 0.16f, 0.14f},
            {0.0f, 0, 0.02f, 0.15f, 0.135f},
            {0.3f, 0, 0.02f, 0.13f, 0.12f},
            {0.55f, 0, 0.01f, 0.09f, 0.08f},
            {0.8f, 0, 0, 0.05f, 0.04f},
            {1.0f, 0, 0, 0, 0}},
           20, body);
    s.Ellipsoid({0, 0.12f, 0.35f}, {0.07f, 0.07f, 0.2f}, canopy, 16, 8);
    s.Push({0, 0.12f, 0.2f}, {90, 0, 0});
    s.Torus(0.066f, 0.012f, dark, 16, 4);
    s.Pop();
    Mirrored(s, [&] {
        // Forward-swept wing with a coloured tip and a pod under it.
        s.Plate({{0.12f, 0, -0.35f}, {0.12f, 0, 0.05f}, {0.75f, 0, 0.2f}, {0.78f, 0, 0.08f}}, 0.03f, body);
        s.Plate({{0.6f, 0.01f, 0.12f}, {0.78f, 0.01f, 0.2f}, {0.8f, 0.01f, 0.08f}}, 0.035f, trim);
        s.Loft({{-0.25f, 0.45f, -0.05f, 0.035f, 0.035f}, {0.2f, 0.45f, -0.05f, 0.035f, 0.035f},
                {0.3f, 0.45f, -0.05f, 0, 0}},
               10, dark);
        // Twin engines either side of the tail.
        s.Loft({{-0.62f, 0.16f, 0, 0.045f, 0.045f}, {-0.55f, 0.16f, 0, 0.06f, 0.06f}, {-0.2f, 0.16f, 0, 0.06f, 0.06f},
                {-0.05f, 0.16f, 0, 0.03f, 0.03f}},
               12, trim);
        s.Ellipsoid({0.16f, 0, -0.62f}, {0.05f, 0.05f, 0.02f}, glow, 12, 4);
        // Canard.
        s.Plate({{0.1f, 0.02f, 0.62f}, {0.1f, 0.02f, 0.5f}, {0.25f, 0.02f, 0.46f}}, 0.02f, trim);
    });
    s.Push({0, 0.1f, -0.35f}, {0, 0, 90});
    s.Plate({{0, 0, 0.15f}, {0, 0, -0.25f}, {0.35f, 0, -0.35f}, {0.35f, 0, -0.2f}}, 0.025f, trim);
    s.Pop();
    Save(s, folder / "HEROIN.X");
    Check(HullTexture(folder / "HULL.png", 11), folder);
}

// ---- enemies ----

struct Palette {
    Surface hull, trim, glow;
};

struct Materials {
    int hull, trim, glow, dark;
};

Materials Use(Shape& s, const Palette& p)
{
    return {s.Material(p.hull), s.Material(p.trim), s.Material(p.glow), s.Material(Lit(0.18f, 0.18f, 0.2f))};
}

const Palette kRed{Lit(0.75f, 0.3f, 0.25f, "HULL.png"), Lit(0.35f, 0.32f, 0.3f, "HULL.png"), Glow(1.0f, 0.45f, 0.2f)};
const Palette kSteel{Lit(0.55f, 0.58f, 0.62f, "HULL.png"), Lit(0.8f, 0.6f, 0.2f, "HULL.png"), Glow(1.0f, 0.3f, 0.3f)};
const Palette kGreen{Lit(0.35f, 0.5f, 0.3f, "HULL.png"), Lit(0.6f, 0.55f, 0.4f, "HULL.png"), Glow(0.6f, 1.0f, 0.3f)};
const Palette kViolet{Lit(0.5f, 0.4f, 0.7f, "HULL.png"), Lit(0.25f, 0.22f, 0.3f, "HULL.png"), Glow(0.9f, 0.3f, 1.0f)};

void SaveEnemy(const Shape& s, const fs::path& folder, const char* file, int seed)
{
    Save(s, folder / file);
    Check(HullTexture(folder / "HULL.png", seed), folder);
}

// Drone: a flattened pod with a red eye and stub fins.
void Zako(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kRed);
    s.Ellipsoid({0, 0, 0}, {0.35f, 0.18f, 0.45f}, m.hull, 16, 10);
    // An armour band round the middle and a sensor eye in a socket.
    s.Push({0, 0, 0}, {90, 0, 0}, {1, 1.25f, 1});
    s.Torus(0.33f, 0.035f, m.dark, 20, 4);
    s.Pop();
    s.Ellipsoid({0, 0.02f, 0.38f}, {0.12f, 0.08f, 0.1f}, m.glow, 10, 6);
    s.Ellipsoid({0, 0.02f, 0.35f}, {0.15f, 0.11f, 0.08f}, m.dark, 10, 4);
    Mirrored(s, [&] {
        s.Plate({{0.25f, 0, 0.1f}, {0.25f, 0, -0.25f}, {0.55f, 0, -0.4f}, {0.55f, 0, -0.2f}}, 0.05f, m.trim);
        s.Loft({{-0.5f, 0.3f, 0, 0.06f, 0.06f}, {-0.3f, 0.3f, 0, 0.07f, 0.07f}, {-0.1f, 0.3f, 0, 0.04f, 0.04f}}, 8,
               m.trim);
        s.Ellipsoid({0.3f, 0, -0.5f}, {0.05f, 0.05f, 0.02f}, m.glow, 8, 4);
    });
    SaveEnemy(s, folder, "ZAKO.X", 21);
}

// Ripper: an arrowhead with blade wings.
void Ripper(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kSteel);
    s.Loft({{-0.5f, 0, 0, 0.12f, 0.1f}, {0.0f, 0, 0, 0.18f, 0.14f}, {0.6f, 0, 0, 0, 0}}, 8, m.hull);
    Mirrored(s, [&] {
        s.Plate({{0.1f, 0, 0.3f}, {0.15f, 0, -0.4f}, {0.7f, 0, -0.6f}, {0.45f, 0, -0.1f}}, 0.04f, m.trim);
        s.Ellipsoid({0.12f, 0.05f, -0.5f}, {0.05f, 0.05f, 0.05f}, m.glow, 6, 4);
    });
    s.Ellipsoid({0, 0.1f, 0.15f}, {0.06f, 0.05f, 0.15f}, m.glow, 8, 4);
    SaveEnemy(s, folder, "RIPPER.X", 22);
}

// Enemy jet: dark fuselage, delta wings, twin tails.
void EnemyFighter(const fs::path& folder, const char* file, const Palette& palette, float span, int seed)
{
    Shape s;
    const Materials m = Use(s, palette);
    s.Loft({{-0.7f, 0, 0, 0.12f, 0.1f},
            {-0.5f, 0, 0.01f, 0.17f, 0.13f},
            {-0.3f, 0, 0.02f, 0.2f, 0.15f},
            {0.0f, 0, 0.02f, 0.19f, 0.145f},
            {0.3f, 0, 0.02f, 0.16f, 0.13f},
            {0.55f, 0, 0.01f, 0.09f, 0.07f},
            {0.75f, 0, 0, 0, 0}},
           16, m.hull);
    s.Ellipsoid({0, 0.12f, 0.25f}, {0.07f, 0.06f, 0.18f}, m.dark, 12, 6);
    Mirrored(s, [&] {
        s.Plate({{0.12f, 0, 0.25f}, {0.12f, 0, -0.55f}, {span, 0, -0.6f}, {span, 0, -0.45f}}, 0.04f, m.trim);
        s.Push({0.18f, 0.1f, -0.45f}, {0, 0, -70});
        s.Plate({{0, 0, 0.05f}, {0, 0, -0.25f}, {0.3f, 0, -0.3f}, {0.3f, 0, -0.18f}}, 0.03f, m.hull);
        s.Pop();
        // Intakes and a wing pylon with a missile.
        s.Loft({{-0.1f, 0.2f, -0.03f, 0.05f, 0.06f}, {0.2f, 0.2f, -0.03f, 0.045f, 0.055f}}, 10, m.dark);
        s.Loft({{-0.45f, span * 0.6f, -0.05f, 0.03f, 0.03f}, {0.05f, span * 0.6f, -0.05f, 0.03f, 0.03f},
                {0.12f, span * 0.6f, -0.05f, 0, 0}},
               8, m.trim);
        s.Ellipsoid({0.09f, 0, -0.72f}, {0.06f, 0.06f, 0.03f}, m.glow, 10, 4);
    });
    SaveEnemy(s, folder, file, seed);
}

// Twin: two pods joined by a wing.
void ZakoTwin(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kRed);
    s.Box({0, 0, -0.05f}, {0.9f, 0.06f, 0.35f}, m.trim);
    Mirrored(s, [&] {
        s.Loft({{-0.45f, 0.45f, 0, 0.12f, 0.12f}, {0.2f, 0.45f, 0, 0.14f, 0.14f}, {0.5f, 0.45f, 0, 0, 0}}, 8, m.hull);
        s.Ellipsoid({0.45f, 0, 0.4f}, {0.06f, 0.06f, 0.06f}, m.glow, 6, 4);
    });
    s.Ellipsoid({0, 0.05f, 0}, {0.15f, 0.1f, 0.2f}, m.glow, 8, 4);
    SaveEnemy(s, folder, "ZAKOTWIN.X", 23);
}

// Funnel: a cone with a glowing tip and four vanes.
void Funnel(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kViolet);
    s.Loft({{-0.3f, 0, 0, 0.16f, 0.16f},
            {-0.25f, 0, 0, 0.2f, 0.2f},
            {-0.1f, 0, 0, 0.17f, 0.17f},
            {0.1f, 0, 0, 0.12f, 0.12f},
            {0.35f, 0, 0, 0.03f, 0.03f}},
           16, m.hull);
    s.Push({0, 0, -0.18f});
    s.Torus(0.19f, 0.025f, m.dark, 16, 4);
    s.Pop();
    s.Ellipsoid({0, 0, 0.36f}, {0.05f, 0.05f, 0.05f}, m.glow, 8, 6);
    s.Ellipsoid({0, 0, -0.3f}, {0.12f, 0.12f, 0.02f}, m.glow, 10, 4);
    for (int i = 0; i < 4; ++i) {
        s.Push({0, 0, 0}, {0, 0, 45.0f + 90.0f * static_cast<float>(i)});
        s.Plate({{0.15f, 0, 0.0f}, {0.15f, 0, -0.3f}, {0.35f, 0, -0.35f}}, 0.03f, m.trim);
        s.Pop();
    }
    SaveEnemy(s, folder, "FUNNEL.X", 24);
}

// Rounder: a ring round a glowing core.
void Rounder(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kGreen);
    s.Push({0, 0, 0}, {90, 0, 0});
    s.Torus(0.5f, 0.1f, m.hull, 28, 8);
    s.Torus(0.5f, 0.115f, m.dark, 8, 4);
    s.Pop();
    s.Ellipsoid({0, 0, 0}, {0.25f, 0.25f, 0.25f}, m.glow, 12, 8);
    for (int i = 0; i < 4; ++i) {
        s.Push({0, 0, 0}, {0, 90.0f * static_cast<float>(i), 0});
        s.Box({0, 0, 0.38f}, {0.06f, 0.06f, 0.3f}, m.trim);
        s.Pop();
    }
    SaveEnemy(s, folder, "ROUNDER.X", 25);
}

// Missile: a slim body, cruciform fins and a hot exhaust.
void Missile(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kSteel);
    s.Loft({{-0.3f, 0, 0, 0.05f, 0.05f}, {0.2f, 0, 0, 0.06f, 0.06f}, {0.32f, 0, 0, 0, 0}}, 8, m.hull);
    for (int i = 0; i < 4; ++i) {
        s.Push({0, 0, 0}, {0, 0, 90.0f * static_cast<float>(i)});
        s.Plate({{0.05f, 0, -0.15f}, {0.05f, 0, -0.3f}, {0.14f, 0, -0.32f}}, 0.015f, m.trim);
        s.Pop();
    }
    s.Ellipsoid({0, 0, -0.32f}, {0.045f, 0.045f, 0.04f}, m.glow, 6, 4);
    SaveEnemy(s, folder, "ESHOTC.x", 26);
}

// Battleship: a long hull with a bridge, deck turrets and engines.
void BattleShip(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(1.5f);
    const Materials m = Use(s, kSteel);
    s.Loft({{-3.0f, 0, 0, 0.7f, 0.45f},
            {-2.0f, 0, 0, 0.9f, 0.55f},
            {1.5f, 0, 0, 0.85f, 0.5f},
            {2.6f, 0, -0.1f, 0.4f, 0.3f},
            {3.1f, 0, -0.15f, 0, 0}},
           18, m.hull);
    // Hull bands and a keel.
    for (float z : {-2.2f, -0.8f, 0.6f}) {
        s.Push({0, 0, z}, {0, 0, 0}, {1, 0.6f, 1});
        s.Torus(0.9f, 0.05f, m.dark, 24, 4);
        s.Pop();
    }
    s.Box({0, -0.55f, 0}, {0.15f, 0.15f, 4.5f}, m.dark);
    s.Box({0, 0.5f, -0.3f}, {1.0f, 0.2f, 4.0f}, m.trim);
    s.Box({0, 0.85f, -1.3f}, {0.5f, 0.6f, 0.8f}, m.hull);
    s.Box({0, 1.25f, -1.4f}, {0.3f, 0.25f, 0.4f}, m.dark);
    s.Box({0, 1.2f, -1.05f}, {0.35f, 0.08f, 0.05f}, m.glow);
    for (float z : {-0.4f, 0.6f, 1.5f}) {
        s.Ellipsoid({0, 0.65f, z}, {0.22f, 0.12f, 0.22f}, m.hull, 12, 6);
        Mirrored(s, [&] { s.Box({0.06f, 0.7f, z + 0.3f}, {0.04f, 0.04f, 0.5f}, m.dark); });
    }
    Mirrored(s, [&] {
        s.Loft({{-3.3f, 0.8f, -0.1f, 0.2f, 0.2f}, {-1.5f, 0.8f, -0.1f, 0.25f, 0.25f}, {-1.0f, 0.8f, -0.1f, 0, 0}}, 8,
               m.trim);
        s.Ellipsoid({0.8f, -0.1f, -3.3f}, {0.16f, 0.16f, 0.05f}, m.glow, 8, 4);
        s.Plate({{0.8f, -0.1f, 0.5f}, {0.8f, -0.1f, -1.5f}, {1.6f, -0.1f, -2.2f}, {1.6f, -0.1f, -1.2f}}, 0.1f, m.hull);
    });
    SaveEnemy(s, folder, "BTLSHIP.X", 27);
}

// Laser cannon turret: a base, a dome and a long barrel.
void LaserCannon(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kSteel);
    s.Box({0, -0.3f, 0}, {0.9f, 0.25f, 0.9f}, m.trim);
    s.Ellipsoid({0, -0.1f, 0}, {0.4f, 0.3f, 0.4f}, m.hull, 12, 6);
    s.Loft({{0.0f, 0, 0, 0.12f, 0.12f}, {0.8f, 0, 0, 0.08f, 0.08f}, {0.85f, 0, 0, 0.11f, 0.11f}, {0.9f, 0, 0, 0.11f, 0.11f}},
           10, m.dark);
    s.Ellipsoid({0, 0, 0.92f}, {0.07f, 0.07f, 0.04f}, m.glow, 8, 4);
    Mirrored(s, [&] { s.Box({0.42f, -0.05f, 0}, {0.1f, 0.3f, 0.5f}, m.trim); });
    SaveEnemy(s, folder, "LASERCANNON.X", 28);
}

// Launcher: a tracked base with a rack of six tubes.
void Launcher(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kGreen);
    s.Box({0, -0.3f, 0}, {0.9f, 0.3f, 1.1f}, m.hull);
    Mirrored(s, [&] { s.Box({0.5f, -0.35f, 0}, {0.15f, 0.25f, 1.2f}, m.dark); });
    s.Push({0, 0.05f, 0}, {-25, 0, 0});
    s.Box({0, 0, 0}, {0.7f, 0.45f, 0.7f}, m.trim);
    for (int i = 0; i < 6; ++i) {
        const float x = -0.2f + 0.2f * static_cast<float>(i % 3), y = i < 3 ? -0.1f : 0.1f;
        s.Loft({{0.3f, x, y, 0.08f, 0.08f}, {0.38f, x, y, 0.08f, 0.08f}}, 8, m.dark);
        s.Ellipsoid({x, y, 0.38f}, {0.05f, 0.05f, 0.01f}, m.glow, 6, 3);
    }
    s.Pop();
    SaveEnemy(s, folder, "LAUNCHER.X", 29);
}

// Fan beam: a half wheel of emitter vanes round a hub.
void FanBeam(const fs::path& folder)
{
    Shape s;
    const Materials m = Use(s, kViolet);
    s.Ellipsoid({0, 0, 0}, {0.3f, 0.3f, 0.3f}, m.hull, 10, 6);
    for (int i = 0; i < 5; ++i) {
        s.Push({0, 0, 0}, {0, -60.0f + 30.0f * static_cast<float>(i), 0});
        s.Plate({{-0.06f, 0, 0.2f}, {0.06f, 0, 0.2f}, {0.12f, 0, 0.75f}, {-0.12f, 0, 0.75f}}, 0.06f, m.trim);
        s.Ellipsoid({0, 0, 0.78f}, {0.07f, 0.07f, 0.05f}, m.glow, 6, 4);
        s.Pop();
    }
    SaveEnemy(s, folder, "FANBEAM.X", 30);
}

// Guardian: the first boss, a core inside a ring with four gun pods.
void Guardian(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(1.5f);
    const Materials m = Use(s, kSteel);
    s.Ellipsoid({0, 0, 0}, {1.1f, 1.1f, 1.4f}, m.hull, 24, 14);
    // Armour bands round the core and the eye in its socket.
    for (float z : {-0.6f, 0.4f}) {
        const float r = 1.1f * std::sqrt(1.0f - (z / 1.4f) * (z / 1.4f));
        s.Push({0, 0, z});
        s.Torus(r, 0.07f, m.dark, 28, 6);
        s.Pop();
    }
    s.Push({0, 0, 1.2f});
    s.Torus(0.55f, 0.08f, m.trim, 24, 6);
    s.Pop();
    s.Ellipsoid({0, 0, 1.3f}, {0.5f, 0.5f, 0.25f}, m.glow, 16, 8);
    s.Torus(1.9f, 0.22f, m.trim, 40, 10);
    for (int i = 0; i < 4; ++i) {
        s.Push({0, 0, 0}, {0, 0, 45.0f + 90.0f * static_cast<float>(i)});
        s.Box({1.3f, 0, 0}, {0.8f, 0.25f, 0.4f}, m.dark);
        s.Loft({{-0.8f, 2.1f, 0, 0.3f, 0.3f}, {-0.6f, 2.1f, 0, 0.35f, 0.35f}, {0.7f, 2.1f, 0, 0.3f, 0.3f},
                {0.9f, 2.1f, 0, 0.18f, 0.18f}, {1.1f, 2.1f, 0, 0.12f, 0.12f}},
               14, m.hull);
        s.Ellipsoid({2.1f, 0, 1.12f}, {0.1f, 0.1f, 0.05f}, m.glow, 8, 4);
        s.Ellipsoid({2.1f, 0, -0.85f}, {0.22f, 0.22f, 0.05f}, m.glow, 8, 4);
        s.Pop();
    }
    Mirrored(s, [&] {
        s.Plate({{0.9f, 0, -0.2f}, {0.9f, 0, -1.4f}, {2.5f, 0, -2.2f}, {2.5f, 0, -1.4f}}, 0.12f, m.hull);
        s.Plate({{1.6f, 0.08f, -1.0f}, {1.6f, 0.08f, -1.7f}, {2.4f, 0.08f, -2.1f}, {2.4f, 0.08f, -1.5f}}, 0.05f, m.trim);
    });
    SaveEnemy(s, folder, "GUARDIAN.X", 31);
}

// Stage 2's boss gunship: a wide hull, swept wings, twin cannons.
void Boss02(const fs::path& folder)
{
    {
        Shape s;
        s.SetTexelScale(1.5f);
        const Materials m = Use(s, kRed);
        s.Loft({{-2.2f, 0, 0, 0.9f, 0.45f},
                {-1.6f, 0, 0.02f, 1.1f, 0.52f},
                {-0.5f, 0, 0.05f, 1.3f, 0.6f},
                {0.4f, 0, 0.05f, 1.2f, 0.57f},
                {1.2f, 0, 0.05f, 1.0f, 0.5f},
                {1.9f, 0, 0.02f, 0.6f, 0.33f},
                {2.3f, 0, 0, 0.3f, 0.2f},
                {2.5f, 0, 0, 0, 0}},
               20, m.hull);
        s.Ellipsoid({0, 0.5f, 0.6f}, {0.4f, 0.25f, 0.7f}, m.dark, 14, 8);
        // A dorsal turret.
        s.Ellipsoid({0, 0.55f, -0.8f}, {0.35f, 0.2f, 0.35f}, m.trim, 12, 6);
        s.Loft({{-0.8f, 0.12f, 0.65f, 0.05f, 0.05f}, {0.1f, 0.12f, 0.65f, 0.05f, 0.05f}}, 8, m.dark);
        s.Loft({{-0.8f, -0.12f, 0.65f, 0.05f, 0.05f}, {0.1f, -0.12f, 0.65f, 0.05f, 0.05f}}, 8, m.dark);
        Mirrored(s, [&] {
            s.Plate({{1.0f, 0, 0.8f}, {1.0f, 0, -1.6f}, {3.2f, 0, -2.3f}, {3.2f, 0, -1.5f}}, 0.15f, m.trim);
            s.Loft({{-0.4f, 0.9f, -0.35f, 0.18f, 0.18f}, {1.8f, 0.9f, -0.35f, 0.12f, 0.12f},
                    {2.0f, 0.9f, -0.35f, 0.15f, 0.15f}},
                   12, m.dark);
            s.Loft({{-2.3f, 0.6f, 0, 0.28f, 0.28f}, {-1.2f, 0.6f, 0, 0.32f, 0.32f}, {-0.6f, 0.6f, 0, 0.15f, 0.15f}}, 12,
                   m.trim);
            s.Ellipsoid({0.9f, -0.35f, 2.0f}, {0.1f, 0.1f, 0.05f}, m.glow, 6, 4);
            s.Ellipsoid({0.6f, 0, -2.25f}, {0.3f, 0.3f, 0.08f}, m.glow, 8, 4);
            s.Push({2.9f, 0.3f, -1.8f}, {0, 0, -80});
            s.Plate({{0, 0, 0.3f}, {0, 0, -0.5f}, {0.7f, 0, -0.7f}, {0.7f, 0, -0.3f}}, 0.08f, m.hull);
            s.Pop();
        });
        SaveEnemy(s, folder, "BOSS02A.X", 32);
    }
    Shape s;
    const Materials m = Use(s, kRed);
    s.Ellipsoid({0, 0, 0}, {0.6f, 0.5f, 0.9f}, m.hull, 12, 8);
    s.Torus(0.75f, 0.1f, m.trim, 20, 6);
    s.Ellipsoid({0, 0, 0.85f}, {0.25f, 0.25f, 0.12f}, m.glow, 8, 4);
    SaveEnemy(s, folder, "BOSS02B.X", 32);
}

// Stage 4's boss parts: a drill and the two arms.
void Boss04Parts(const fs::path& folder)
{
    const Palette factory{Lit(0.5f, 0.5f, 0.52f, "HULL.png"), Lit(0.9f, 0.7f, 0.1f, "HULL.png"), Glow(1.0f, 0.5f, 0.1f)};
    {
        Shape s;
        const Materials m = Use(s, factory);
        s.Loft({{-0.6f, 0, 0, 0.45f, 0.45f}, {0.0f, 0, 0, 0.5f, 0.5f}, {1.4f, 0, 0, 0, 0}}, 12, m.trim);
        for (int i = 0; i < 5; ++i) {
            const float z = -0.1f + 0.28f * static_cast<float>(i);
            const float r = 0.5f * (1.4f - z) / 1.4f;
            s.Push({0, 0, z}, {0, 0, 36.0f * static_cast<float>(i)});
            s.Torus(r, 0.05f, m.dark, 16, 4);
            s.Pop();
        }
        s.Box({0, 0, -0.9f}, {0.7f, 0.7f, 0.6f}, m.hull);
        SaveEnemy(s, folder, "DRILL.X", 41);
    }
    for (int side = 0; side < 2; ++side) {
        Shape s;
        const Materials m = Use(s, factory);
        s.Push({0, 0, 0}, {0, 0, 0}, {side == 0 ? 1.0f : -1.0f, 1, 1});
        s.Ellipsoid({0, 0, 0}, {0.45f, 0.45f, 0.45f}, m.hull, 10, 6);
        s.Box({0.3f, 0, 0.7f}, {0.4f, 0.4f, 1.2f}, m.trim);
        s.Ellipsoid({0.3f, 0, 1.35f}, {0.3f, 0.3f, 0.3f}, m.dark, 8, 6);
        s.Box({0.3f, 0, 1.9f}, {0.35f, 0.35f, 1.0f}, m.hull);
        for (int claw = 0; claw < 3; ++claw) {
            s.Push({0.3f, 0, 2.4f}, {0, 0, 120.0f * static_cast<float>(claw)});
            s.Plate({{0.05f, 0, 0}, {0.25f, 0, 0}, {0.15f, 0, 0.6f}}, 0.08f, m.trim);
            s.Pop();
        }
        s.Ellipsoid({0.3f, 0.18f, 0.7f}, {0.08f, 0.05f, 0.2f}, m.glow, 6, 4);
        s.Pop();
        SaveEnemy(s, folder, side == 0 ? "LARM.X" : "RARM.X", 42);
    }
}

// ---- skinned bosses ----
//
// Every skinned model has the same 32 bones, so the scripts and effects
// can name a bone by its role on any of them:
//   0 body (root)            1 head, front of the body   2, 3 left, right shoulder
//   4, 5 upper arms          6, 7 forearms and weapons   8 engine, back of the body
//   9-16 turrets round the body                          17-24 fins on a ring behind
//   25-27 tail segments      28 the core eye, under the nose (big beams)
//   29 antenna on top        30, 31 left, right wing pods
// Motion 0 idles, motion 1 sways the limbs hard (attacks), motion 2 lets
// them droop and holds (dying).

struct BossStyle {
    float size;       // overall scale; 1 is a 5-unit boss
    Palette palette;
    int body;         // 0 long hull, 1 sphere, 2 wide disc
    int arms;         // 0 claws, 1 cannons, 2 legs reaching down
    float wings;      // span of the wing pods from the centre
    float fins;       // height of the fins
    int seed;
};

void Boss(const std::string& kmfwriter, const fs::path& folder, const char* file, const BossStyle& style)
{
    Shape s;
    s.SetTexelScale(1.2f * style.size);
    const Materials m = Use(s, style.palette);
    const float k = style.size;
    auto v = [k](float x, float y, float z) { return Vec3{x * k, y * k, z * k}; };

    // Where the body's top surface lies above (x, z), in unit boss space,
    // so turrets and fins sit on the hull instead of floating.
    const Vec3 hull = style.body == 0 ? Vec3{0.9f, 0.55f, 1.7f}
                                      : (style.body == 1 ? Vec3{1.0f, 0.9f, 1.2f} : Vec3{1.5f, 0.45f, 1.4f});
    auto top = [&](float x, float z) {
        const float t = 1.0f - (x / hull.x) * (x / hull.x) - (z / hull.z) * (z / hull.z);
        return hull.y * std::sqrt(std::max(t, 0.0f));
    };
    std::vector<Bone> bones(32);
    bones[0] = {-1, v(0, 0, 0)};
    bones[1] = {0, v(0, top(0, hull.z * 0.75f), hull.z * 0.75f)};
    bones[2] = {0, v(hull.x * 0.9f, 0.1f, 0.3f)};
    bones[3] = {0, v(-hull.x * 0.9f, 0.1f, 0.3f)};
    bones[4] = {2, v(hull.x * 0.9f + 0.3f, 0.1f, 0.35f)};
    bones[5] = {3, v(-hull.x * 0.9f - 0.3f, 0.1f, 0.35f)};
    bones[6] = {4, v(hull.x * 0.9f + 0.8f, 0.0f, 1.3f)};
    bones[7] = {5, v(-hull.x * 0.9f - 0.8f, 0.0f, 1.3f)};
    bones[8] = {0, v(0, 0.1f, -hull.z * 0.95f)};
    for (int i = 0; i < 8; ++i) {
        // Turrets in two rows along the top; fins round the rear quarter.
        const float x = (i % 2 ? -0.35f : 0.35f) * hull.x, z = (-0.45f + 0.3f * static_cast<float>(i / 2)) * hull.z;
        bones[9 + i] = {0, v(x, top(x, z) - 0.03f, z)};
        const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / 8.0f;
        const float zr = -hull.z * 0.6f;
        const float scale = std::sqrt(std::max(0.0f, 1.0f - (zr / hull.z) * (zr / hull.z))) * 0.85f;
        bones[17 + i] = {0, v(hull.x * scale * std::cos(a), hull.y * scale * std::sin(a), zr)};
    }
    bones[25] = {8, v(0, 0.1f, -hull.z - 0.45f)};
    bones[26] = {25, v(0, 0.15f, -hull.z - 0.95f)};
    bones[27] = {26, v(0, 0.2f, -hull.z - 1.35f)};
    bones[28] = {0, v(0, -hull.y * 0.5f, hull.z * 0.8f)};
    bones[29] = {0, v(0, top(0, 0.2f) - 0.05f, 0.2f)};
    bones[30] = {0, v(style.wings, 0, -0.5f)};
    bones[31] = {0, v(-style.wings, 0, -0.5f)};

    auto at = [&](int bone) {
        s.SetBone(bone);
        s.Push(bones[bone].at, {0, 0, 0}, {k, k, k});
    };

    at(0);
    if (style.body == 0) {
        s.Loft({{-1.6f, 0, 0.05f, 0.55f, 0.4f},
                {-0.8f, 0, 0, 0.95f, 0.6f},
                {0.6f, 0, 0, 0.9f, 0.55f},
                {1.5f, 0, -0.05f, 0.45f, 0.35f},
                {1.8f, 0, -0.1f, 0, 0}},
               14, m.hull);
    } else if (style.body == 1) {
        s.Ellipsoid({0, 0, 0}, {1.0f, 0.9f, 1.2f}, m.hull, 16, 10);
    } else {
        s.Ellipsoid({0, 0, 0}, {1.5f, 0.45f, 1.4f}, m.hull, 18, 8);
    }
    s.Box({0, -0.45f, -0.2f}, {1.0f, 0.2f, 1.6f}, m.trim);
    s.Pop();

    at(1); // head: a sensor block with a visor
    s.Box({0, 0, 0}, {0.5f, 0.3f, 0.5f}, m.trim);
    s.Box({0, 0.02f, 0.26f}, {0.4f, 0.08f, 0.04f}, m.glow);
    s.Pop();

    for (int side = 0; side < 2; ++side) {
        const float mirror = side == 0 ? 1.0f : -1.0f;
        at(2 + side); // shoulder
        s.Ellipsoid({0, 0, 0}, {0.35f, 0.35f, 0.35f}, m.trim, 10, 6);
        s.Pop();
        at(4 + side); // upper arm, running from the shoulder to the forearm
        {
            const Vec3 a = bones[4 + side].at, b = bones[6 + side].at;
            const float dx = (b.x - a.x) / k, dy = (b.y - a.y) / k, dz = (b.z - a.z) / k;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float yaw = std::atan2(dx, dz) * 180.0f / kPi;
            s.Push({0, 0, 0}, {0, yaw, 0});
            s.Box({0, 0, length * 0.5f}, {0.25f, 0.25f, length}, m.hull);
            s.Pop();
        }
        s.Pop();
        at(6 + side); // forearm: claw, cannon or leg
        s.Push({0, 0, 0}, {0, 0, 0}, {mirror, 1, 1});
        if (style.arms == 0) {
            s.Box({0, 0, 0.2f}, {0.35f, 0.35f, 0.7f}, m.trim);
            for (int claw = 0; claw < 2; ++claw) {
                s.Push({0, claw == 0 ? 0.12f : -0.12f, 0.5f}, {claw == 0 ? -15.0f : 15.0f, 0, 0});
                s.Box({0, 0, 0.35f}, {0.12f, 0.1f, 0.7f}, m.dark);
                s.Pop();
            }
        } else if (style.arms == 1) {
            s.Loft({{-0.3f, 0, 0, 0.25f, 0.25f}, {0.9f, 0, 0, 0.15f, 0.15f}, {1.0f, 0, 0, 0.2f, 0.2f}}, 10, m.dark);
            s.Ellipsoid({0, 0, 1.02f}, {0.12f, 0.12f, 0.05f}, m.glow, 6, 4);
        } else {
            s.Push({0, 0, 0}, {70, 0, 0});
            s.Loft({{0.0f, 0, 0, 0.18f, 0.18f}, {1.3f, 0, 0, 0.1f, 0.1f}, {1.5f, 0, 0, 0, 0}}, 8, m.dark);
            s.Pop();
        }
        s.Pop();
        s.Pop();
    }

    at(8); // engine block with two nozzles
    s.Box({0, 0, 0}, {1.0f, 0.5f, 0.5f}, m.trim);
    for (float x : {-0.3f, 0.3f}) {
        s.Ellipsoid({x, 0, -0.27f}, {0.18f, 0.18f, 0.05f}, m.glow, 8, 4);
    }
    s.Pop();

    for (int i = 0; i < 8; ++i) { // turrets: a dome and a barrel
        at(9 + i);
        s.Ellipsoid({0, 0, 0}, {0.16f, 0.1f, 0.16f}, m.trim, 8, 4);
        s.Box({0, 0.03f, 0.2f}, {0.05f, 0.05f, 0.35f}, m.dark);
        s.Pop();
    }
    for (int i = 0; i < 8; ++i) { // fins pointing out from the ring
        at(17 + i);
        const float a = 360.0f * (static_cast<float>(i) + 0.5f) / 8.0f;
        s.Push({0, 0, 0}, {0, 0, a});
        s.Plate({{-0.1f, 0, 0.3f}, {-0.1f, 0, -0.3f}, {0.3f + style.fins, 0, -0.5f}, {0.2f + style.fins, 0, -0.1f}}, 0.06f,
                i % 2 ? m.hull : m.trim);
        s.Pop();
        s.Pop();
    }
    for (int i = 0; i < 3; ++i) { // tail segments, each smaller
        at(25 + i);
        const float r = 0.35f - 0.08f * static_cast<float>(i);
        s.Ellipsoid({0, 0, 0}, {r, r, r * 1.4f}, i == 2 ? m.glow : m.hull, 8, 6);
        s.Pop();
    }
    at(28);
    s.Ellipsoid({0, 0, 0}, {0.28f, 0.2f, 0.2f}, m.glow, 10, 6);
    s.Pop();
    at(29);
    s.Box({0, 0.3f, 0}, {0.05f, 0.6f, 0.05f}, m.dark);
    s.Ellipsoid({0, 0.62f, 0}, {0.07f, 0.07f, 0.07f}, m.glow, 6, 4);
    s.Pop();
    for (int side = 0; side < 2; ++side) {
        at(30 + side);
        s.Loft({{-0.6f, 0, 0, 0.22f, 0.22f}, {0.5f, 0, 0, 0.28f, 0.28f}, {0.9f, 0, 0, 0, 0}}, 10, m.hull);
        const float reach = (style.wings - hull.x * 0.8f) * (side == 0 ? -1.0f : 1.0f);
        s.Plate({{0, 0, 0.4f}, {0, 0, -0.5f}, {reach, 0, -0.1f}, {reach, 0, 0.6f}}, 0.08f, m.trim);
        s.Ellipsoid({0, 0, -0.62f}, {0.14f, 0.14f, 0.04f}, m.glow, 6, 4);
        s.Pop();
    }

    std::vector<BoneSwing> swings = {
        {1, {0, 1, 0}, 8, 25, -20},   {2, {0, 0, 1}, 5, 12, -25},  {3, {0, 0, 1}, -5, -12, 25},
        {4, {0, 1, 0}, 6, 25, 20},    {5, {0, 1, 0}, -6, -25, -20}, {6, {1, 0, 0}, 10, 30, 35},
        {7, {1, 0, 0}, 10, 30, 35},   {25, {0, 1, 0}, 10, 20, 0},   {26, {0, 1, 0}, 12, 25, 0},
        {27, {1, 0, 0}, 8, 20, 40},   {29, {0, 0, 1}, 6, 15, 50},   {30, {0, 0, 1}, 4, 10, -20},
        {31, {0, 0, 1}, -4, -10, 20},
    };
    for (int i = 0; i < 8; ++i) {
        swings.push_back({9 + i, {0, 1, 0}, 15, 45, 0});
        swings.push_back({17 + i, {0, 0, 1}, 4, 10, 15});
    }
    const fs::path path = folder / file;
    Check(s.SaveKmf(kmfwriter, path.string(), bones, swings), path);
    Check(HullTexture(folder / "HULL.png", style.seed), folder);
}

// ---- shots and effects ----

// A saturated colour `hue` (0..1) of the way round the wheel from red.
Rgba Hue(float hue)
{
    auto channel = [hue](float offset) {
        const float h = std::fmod(hue + offset, 1.0f) * 6.0f;
        const float v = std::clamp(std::fabs(h - 3.0f) - 1.0f, 0.0f, 1.0f);
        return Byte(40.0f + 215.0f * v);
    };
    return Rgba{channel(0.0f), channel(2.0f / 3.0f), channel(1.0f / 3.0f), 255};
}

void Shots(const fs::path& folder)
{
    {
        Shape s; // the fighter's vulcan: a hot needle
        const int core = s.Material(Glow(0.7f, 0.9f, 1.0f));
        s.Loft({{-0.25f, 0, 0, 0, 0}, {-0.1f, 0, 0, 0.05f, 0.05f}, {0.15f, 0, 0, 0.04f, 0.04f}, {0.25f, 0, 0, 0, 0}}, 6,
               core);
        Save(s, folder / "SHOTA.X");
    }
    {
        Shape s; // the heavier shot: a bolt with a halo ring
        const int core = s.Material(Glow(0.5f, 0.7f, 1.0f));
        const int halo = s.Material(Glow(0.2f, 0.4f, 1.0f, 0.6f));
        s.Loft({{-0.35f, 0, 0, 0, 0}, {-0.1f, 0, 0, 0.08f, 0.08f}, {0.2f, 0, 0, 0.07f, 0.07f}, {0.35f, 0, 0, 0, 0}}, 8,
               core);
        s.Torus(0.12f, 0.025f, halo, 12, 4);
        Save(s, folder / "SHOTB.X");
    }
    // Enemy bullets are drawn blended, unlit and double-sided, so their
    // textures alone give them colour: a wide faint halo, a saturated rim
    // and a white-hot core drawn last, in that order, so the core shows
    // through. Round, long or spiked by kind; colours step round the wheel.
    // The three textures share one picture (halo top left, rim top right,
    // core below), so a bullet is one material and one draw; bullets are a
    // few pixels across, so a few facets make them round.
    for (int c = 0; c < 8; ++c) {
        const float hue = static_cast<float>(c) / 8.0f;
        const Rgba tint = Hue(hue);
        auto shade = [&](float x, float y, int alpha, float white) {
            // Bands that swirl round the bullet as it turns.
            const float band = 0.5f + 0.5f * std::sin((x * 4 + y * 2) * 2 * kPi);
            const Rgba base = Mix(tint, Rgba{255, 255, 255, 255}, white * (0.6f + 0.4f * band));
            return Rgba{base.r, base.g, base.b, Byte(static_cast<float>(alpha) * (0.8f + 0.2f * band))};
        };
        char file[32];
        std::snprintf(file, sizeof(file), "BLT%d.png", c);
        Check(PaintPng(folder / file, 64,
                       [&](float x, float y) {
                           if (y >= 0.5f) {
                               return Rgba{255, 255, 245, 255};
                           }
                           return x < 0.5f ? shade(x * 2, y * 2, 100, 0.25f) : shade(x * 2 - 1, y * 2, 235, 0.15f);
                       }),
              folder / file);
    }
    // The halo's, the rim's and the core's parts of the picture, inset by a
    // texel so that filtering keeps each to its own.
    constexpr float kTexel = 1.0f / 64.0f;
    constexpr float kParts[3][4] = {{kTexel * 0.5f, kTexel, 0.5f - kTexel * 0.5f, 0.5f - kTexel * 2},
                                    {0.5f + kTexel * 0.5f, kTexel, 1 - kTexel * 0.5f, 0.5f - kTexel * 2},
                                    {0.25f, 0.625f, 0.75f, 0.875f}};
    for (int n = 0; n < 16; ++n) {
        Shape s;
        char atlas[32];
        std::snprintf(atlas, sizeof(atlas), "BLT%d.png", n % 8);
        // Unlit in most shot types; lit ones glow by themselves.
        const int m = s.Material(Surface{1, 1, 1, 1, false, atlas, 0.95f});
        // Halo, rim and core, each an ellipsoid: centre, radii, slices and stacks.
        struct Layer {
            Vec3 centre, radius;
            int slices, stacks;
        };
        auto part = [&](int k) { s.SetUvRect(kParts[k][0], kParts[k][1], kParts[k][2], kParts[k][3]); };
        auto layer = [&](int k, const Layer& l) {
            part(k);
            s.Ellipsoid(l.centre, l.radius, m, l.slices, l.stacks);
        };
        auto layers = [&](const Layer (&l)[3]) {
            for (int k = 0; k < 3; ++k) {
                layer(k, l[k]);
            }
        };
        if (n == 7) {
            // The lance a boss thrusts, drawn five times over: a needle
            // along its hit capsule (z -0.3 to 0.65), as thick as a round
            // bullet once scaled.
            layers({{{0, 0, 0.175f}, {0.068f, 0.068f, 0.52f}, 8, 6},
                    {{0, 0, 0.175f}, {0.044f, 0.044f, 0.46f}, 8, 6},
                    {{0, 0, 0.19f}, {0.024f, 0.024f, 0.4f}, 6, 4}});
        } else if (n < 8) {
            layers({{{0, 0, 0}, {0.34f, 0.34f, 0.34f}, 8, 4},
                    {{0, 0, 0}, {0.22f, 0.22f, 0.22f}, 8, 4},
                    {{0, 0, 0}, {0.12f, 0.12f, 0.12f}, 6, 3}});
        } else if (n < 12) {
            layers({{{0, 0, 0}, {0.2f, 0.2f, 0.55f}, 8, 6},
                    {{0, 0, 0}, {0.13f, 0.13f, 0.42f}, 8, 6},
                    {{0, 0, 0.04f}, {0.06f, 0.06f, 0.32f}, 6, 4}});
        } else {
            // Spikes of the rim's colour stand out of the halo.
            layer(0, {{0, 0, 0}, {0.3f, 0.3f, 0.3f}, 8, 4});
            part(1);
            for (int i = 0; i < 6; ++i) {
                s.Push({0, 0, 0}, {0, 0, 60.0f * static_cast<float>(i)});
                s.Loft({{-0.05f, 0.12f, 0, 0.06f, 0.06f}, {0.12f, 0.35f, 0, 0, 0}}, 4, m);
                s.Pop();
            }
            layer(1, {{0, 0, 0}, {0.17f, 0.17f, 0.17f}, 8, 4});
            layer(2, {{0, 0, 0}, {0.1f, 0.1f, 0.1f}, 6, 3});
        }
        char name[32];
        std::snprintf(name, sizeof(name), "ESHOT%02d.X", n);
        Save(s, folder / name);
    }
}

// Effect textures: a soft glow, a ring, a burst of rays, smoke and fire.
// The glow, ring and burst are drawn added to the screen, where the texture's
// alpha may be cut at a threshold or not weigh at all: their colour fades to
// black with the alpha so that their edges stay soft either way.
void EffectTextures(const fs::path& folder)
{
    // White that falls off with the square of the alpha.
    auto light = [](float a) {
        const uint8_t v = Byte(255 * a * a);
        return Rgba{v, v, v, Byte(255 * a)};
    };
    auto radial = [](float x, float y) { return std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f; };
    Check(PaintPng(folder / "GLOW.png", 64,
                   [&](float x, float y) {
                       const float d = std::clamp(1.0f - radial(x, y), 0.0f, 1.0f);
                       return light(d * d);
                   }),
          folder);
    Check(PaintPng(folder / "RING.png", 128,
                   [&](float x, float y) {
                       const float d = radial(x, y);
                       const float a = std::exp(-(d - 0.8f) * (d - 0.8f) * 120.0f);
                       return light(a);
                   }),
          folder);
    Check(PaintPng(folder / "BURST.png", 128,
                   [&](float x, float y) {
                       const float d = radial(x, y);
                       const float angle = std::atan2(y - 0.5f, x - 0.5f);
                       const float rays = std::pow(std::fabs(std::cos(angle * 4.0f)), 8.0f);
                       const float a = std::clamp((1.0f - d) * (0.35f + rays), 0.0f, 1.0f);
                       return light(a);
                   }),
          folder);
    // Smoke is blended, not added: light grey puffs whose alpha thins out
    // in wisps, so a cluster of them reads as smoke rather than as balls.
    Check(PaintPng(folder / "SMOKE.png", 128,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 71);
                       const float v = 150 + 90 * n;
                       return Rgba{Byte(v), Byte(v), Byte(v + 6), Byte(90 + 160 * std::clamp((n - 0.3f) * 2.0f, 0.0f, 1.0f))};
                   }),
          folder);
    // Fire is added to the screen: its dark turbulence lets the scene show
    // through, so a fireball boils instead of glowing flat.
    Check(PaintPng(folder / "FIRE.png", 128,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 73);
                       const float t = std::clamp((n - 0.3f) * 2.2f, 0.0f, 1.0f);
                       const Rgba c = t < 0.5f ? Mix(Rgba{40, 6, 0, 255}, Rgba{230, 70, 10, 255}, t * 2)
                                               : Mix(Rgba{230, 70, 10, 255}, Rgba{255, 235, 150, 255}, t * 2 - 1);
                       return c;
                   }),
          folder);
    // A shock ring's cross-section: u runs from its inner to its outer
    // edge, bright at the front and fading behind it.
    Check(PaintPng(folder / "SHOCK.png", 64,
                   [](float x, float) {
                       const float a = std::pow(std::clamp(x, 0.0f, 1.0f), 2.5f) * std::clamp((1.0f - x) * 8.0f, 0.0f, 1.0f);
                       const uint8_t v = Byte(255 * a);
                       return Rgba{v, v, v, v};
                   }),
          folder);
    // Metal debris: scorched plating.
    Check(PaintPng(folder / "SCORCH.png", 64,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 75);
                       const float seam = std::fabs(x * 2 - std::floor(x * 2) - 0.5f) < 0.03f ? 0.6f : 1.0f;
                       const float v = (60 + 120 * n) * seam;
                       return Rgba{Byte(v * 1.05f), Byte(v * 0.95f), Byte(v * 0.9f), 255};
                   }),
          folder);
}

void Effects(const fs::path& folder)
{
    EffectTextures(folder);
    // Glowing balls are added to the screen: one solid shell would show as
    // a hard-edged disc. Three nested shells, dimmer outwards, add up to a
    // glow that fades towards its rim from every side, and stay dim enough
    // that the many copies of a big explosion do not turn the screen white.
    constexpr float kShare[] = {0.3f, 0.14f, 0.06f};
    constexpr float kRadius[] = {0.3f, 0.55f, 0.8f};
    // Untextured balls take their shells' shares from the bands of one
    // picture: one material, so one draw, which effects recolour whole. The
    // bands run across, so a texture scrolled along u keeps them. Fire keeps
    // a material for each shell: the effects that use it scroll it both ways.
    Check(PaintPng(folder / "GLOWSHELLS.png", 16,
                   [&](float, float y) {
                       const uint8_t v = Byte(255 * kShare[std::min(2, static_cast<int>(y * 3))]);
                       return Rgba{v, v, v, 255};
                   }),
          folder);
    auto sphere = [&](const char* name, Surface surface, float squash, float size) {
        Shape s;
        const bool banded = surface.texture.empty();
        if (banded) {
            surface.texture = "GLOWSHELLS.png";
        }
        const int one = banded ? s.Material(surface) : -1;
        // The innermost comes first: effects recolour the first material.
        for (int k = 0; k < 3; ++k) {
            int material = one;
            if (banded) {
                // Every vertex of a shell reads the middle of its band.
                const float v = (static_cast<float>(k) + 0.5f) / 3.0f;
                s.SetUvRect(0.5f, v, 0.5f, v);
            } else {
                Surface shell = surface;
                shell.r *= kShare[k];
                shell.g *= kShare[k];
                shell.b *= kShare[k];
                material = s.Material(shell);
            }
            // Big explosions throw dozens of balls and motes come by the
            // hundred, each shell drawn whole and shaded in blocks of pixels
            // along every edge: few facets, which the soft shells hide, and
            // fewer still for the motes.
            const float r = kRadius[k] * size;
            s.Ellipsoid({0, 0, 0}, {r, r * squash, r}, material, 8, size < 0.5f ? 3 : 4);
        }
        Save(s, folder / name);
    };
    sphere("BOMB.X", Surface{1, 0.85f, 0.6f, 1, true, "FIRE.png"}, 1, 1);
    sphere("FIRE.X", Surface{1, 0.7f, 0.4f, 1, true, "FIRE.png"}, 1, 1);
    sphere("BLAST.X", Surface{1, 0.9f, 0.7f, 1, true, "FIRE.png"}, 0.8f, 1);
    sphere("SPHERE.X", Surface{0.5f, 0.75f, 1.0f, 1, true, ""}, 1, 1);
    // The other glow balls are sparks and trail motes, spawned by the
    // hundred (every bullet of some kinds sheds two a frame): small.
    sphere("SPHERE2.X", Surface{1.0f, 0.55f, 0.35f, 1, true, ""}, 1, 0.35f);
    sphere("SPHERE3.X", Surface{0.6f, 1.0f, 0.5f, 1, true, ""}, 1, 0.35f);
    sphere("SPHERE4.X", Surface{1.0f, 0.85f, 0.45f, 1, true, ""}, 1, 0.35f);
    // Smoke: a lumpy puff of a few blended lobes that give off some light
    // of their own, so their shaded side stays grey instead of black.
    auto puff = [&](const char* name, float r, float g, float b, float alpha, float squash) {
        Shape s;
        const int smoke = s.Material(Surface{r, g, b, alpha, false, "SMOKE.png", 0.55f});
        s.Ellipsoid({0, 0, 0}, {0.6f, 0.55f * squash, 0.6f}, smoke, 10, 6);
        s.Ellipsoid({0.3f, 0.15f * squash, 0.1f}, {0.38f, 0.35f * squash, 0.38f}, smoke, 8, 5);
        s.Ellipsoid({-0.25f, 0.1f * squash, -0.2f}, {0.4f, 0.35f * squash, 0.36f}, smoke, 8, 5);
        s.Ellipsoid({0.05f, -0.15f * squash, 0.3f}, {0.32f, 0.3f * squash, 0.3f}, smoke, 8, 5);
        Save(s, folder / name);
    };
    puff("SMOKE.X", 0.7f, 0.7f, 0.72f, 0.8f, 1);
    puff("MISSILESMOKE.X", 0.9f, 0.9f, 0.92f, 0.7f, 1);
    puff("CLOUD.X", 0.95f, 0.95f, 1.0f, 0.6f, 0.7f);
    puff("CLOUDR.X", 1.0f, 0.82f, 0.7f, 0.6f, 0.7f);
    // Hit flashes are small: one at every bullet's impact.
    auto billboard = [&](const char* name, const char* texture, float r, float g, float b, float half) {
        Shape s;
        s.Quad(half, half, s.Material(Surface{r, g, b, 1, true, texture}), true);
        Save(s, folder / name);
    };
    billboard("SONICWAVEBILL.X", "RING.png", 0.5f, 0.6f, 0.7f, 1.0f);
    billboard("SHOTHIT.X", "BURST.png", 0.6f, 0.8f, 1.0f, 0.5f);
    billboard("SHOTHIT2.X", "BURST.png", 1.0f, 0.75f, 0.4f, 0.5f);
    billboard("SHOTHIT3.X", "GLOW.png", 0.55f, 0.75f, 1.0f, 0.45f);
    billboard("SHOTHIT4.X", "RING.png", 1.0f, 0.7f, 0.5f, 0.5f);
    billboard("LASERHIT.X", "BURST.png", 0.5f, 1.0f, 0.8f, 0.6f);
    billboard("LASERHITB.X", "GLOW.png", 0.5f, 0.8f, 1.0f, 0.6f);
    billboard("RADIATE.X", "BURST.png", 1.0f, 0.85f, 0.6f, 0.8f);
    {
        Shape s; // a shock ring that expands flat round z: bright front, soft wake
        s.Annulus(0.55f, 1.0f, 32, s.Material(Surface{0.55f, 0.65f, 0.8f, 1, true, "SHOCK.png"}));
        Save(s, folder / "SONICWAVE.X");
    }
    {
        Shape s;
        s.Annulus(0.75f, 1.0f, 32, s.Material(Surface{0.4f, 0.6f, 0.9f, 1, true, "SHOCK.png"}));
        Save(s, folder / "WAVE.X");
    }
    {
        Shape s; // a flame cone forward, crossed quads so it shows from the side
        const int flame = s.Material(Surface{1.0f, 0.85f, 0.5f, 1, true, "BURST.png"});
        for (float roll : {0.0f, 90.0f}) {
            s.Push({0, 0, 0.5f}, {90, 0, roll}, {0.5f, 1, 1});
            s.Quad(1, 0.5f, flame, true);
            s.Pop();
        }
        s.Loft({{0.0f, 0, 0, 0.25f, 0.25f}, {0.9f, 0, 0, 0, 0}}, 8, flame);
        Save(s, folder / "MUZZLE.X");
    }
    {
        Shape s; // a thin streak along z
        const int streak = s.Material(Surface{0.8f, 0.9f, 1.0f, 1, true, "GLOW.png"});
        for (float roll : {0.0f, 90.0f}) {
            s.Push({0, 0, 0}, {90, 0, roll}, {0.05f, 1, 1});
            s.Quad(1, 1, streak, true);
            s.Pop();
        }
        Save(s, folder / "LINE.X");
    }
    {
        Shape s; // debris: torn plates round a chunk, with a glowing hot edge
        const int metal = s.Material(Lit(0.55f, 0.52f, 0.5f, "SCORCH.png"));
        const int ember = s.Material(Glow(1.0f, 0.45f, 0.1f));
        s.Push({0, 0, 0}, {20, 35, 10});
        s.Box({0, 0, 0}, {0.45f, 0.2f, 0.3f}, metal);
        s.Pop();
        s.Plate({{0.1f, 0.05f, 0.1f}, {0.55f, 0.12f, -0.1f}, {0.48f, 0.1f, 0.2f}, {0.3f, 0.08f, 0.35f}}, 0.04f, metal);
        s.Push({0, 0, 0}, {0, 0, 140});
        s.Plate({{0.05f, 0, 0}, {0.45f, 0, -0.2f}, {0.35f, 0, 0.15f}}, 0.04f, metal);
        s.Pop();
        s.Ellipsoid({-0.2f, 0.05f, 0.05f}, {0.12f, 0.08f, 0.1f}, ember, 6, 4);
        Save(s, folder / "PIECE.X");
    }
}

} // namespace

float TileNoise(float x, float y, int period, int seed)
{
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    const float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

float TileFbm(float x, float y, int period, int seed)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += TileNoise(x, y, period, seed + octave) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

bool PaintPng(const fs::path& path, int size, const std::function<Rgba(float, float)>& paint)
{
    Image image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Straight alpha: a translucent texel keeps its colour.
            image.Set(x, y,
                      paint((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
        }
    }
    fs::create_directories(path.parent_path());
    return image.SavePng(path.string());
}

bool WriteModels(const fs::path& root, const std::string& kmfwriter)
{
    s_ok = true;
    const fs::path chara = root / "DATA/IMAGE/CHARA";
    PlayerFighter(chara / "PLAYER");
    BitUnit(chara / "PLAYER");
    Heroine(chara / "HEROIN");
    Zako(chara / "ENM_ZAKO");
    Ripper(chara / "ENM_RIPPER");
    EnemyFighter(chara / "ENM_FIGHTER", "FIGHTER.X", kRed, 0.75f, 33);
    EnemyFighter(chara / "ENM_FIGHTER2", "FIGHTER2.X", kViolet, 1.05f, 34);
    ZakoTwin(chara / "ENM_ZAKOTWIN");
    Funnel(chara / "ENM_FUNNEL");
    Rounder(chara / "ENM_ROUNDER");
    Missile(chara / "ENM_MISSILE");
    BattleShip(chara / "ENM_BTLSHIP");
    LaserCannon(chara / "ENM_LASERCANNON");
    Launcher(chara / "ENM_LAUNCHER");
    FanBeam(chara / "ENM_FANBEAM");
    Guardian(chara / "BOSS00");
    Boss02(chara / "BOSS02");
    Boss04Parts(chara / "BOSS04");

    const Palette sea{Lit(0.4f, 0.5f, 0.62f, "HULL.png"), Lit(0.85f, 0.55f, 0.2f, "HULL.png"), Glow(1.0f, 0.5f, 0.2f)};
    const Palette sand{Lit(0.78f, 0.68f, 0.45f, "HULL.png"), Lit(0.4f, 0.35f, 0.28f, "HULL.png"), Glow(0.5f, 1.0f, 0.4f)};
    const Palette works{Lit(0.42f, 0.42f, 0.45f, "HULL.png"), Lit(0.9f, 0.72f, 0.12f, "HULL.png"), Glow(1.0f, 0.35f, 0.1f)};
    const Palette last{Lit(0.85f, 0.85f, 0.92f, "HULL.png"), Lit(0.35f, 0.25f, 0.5f, "HULL.png"), Glow(1.0f, 0.3f, 0.9f)};
    Boss(kmfwriter, chara / "ENM_GUNNER", "GUNNER.KMF", {0.3f, kGreen, 1, 1, 1.4f, 0.1f, 51});
    Boss(kmfwriter, chara / "BOSS01", "BOSS01A.KMF", {1.0f, sea, 0, 0, 2.4f, 0.2f, 52});
    Boss(kmfwriter, chara / "BOSS01", "BOSS01B.KMF", {0.4f, sea, 1, 1, 1.6f, 0.1f, 52});
    Boss(kmfwriter, chara / "BOSS01", "BOSS01C.KMF", {0.4f, sea, 2, 0, 1.8f, 0.3f, 52});
    Boss(kmfwriter, chara / "BOSS03", "BOSS03.KMF", {1.0f, sand, 2, 2, 2.2f, 0.3f, 53});
    Boss(kmfwriter, chara / "BOSS04", "BOSS04.KMF", {1.0f, works, 1, 0, 2.6f, 0.15f, 54});
    Boss(kmfwriter, chara / "BOSS05", "BOSS05.KMF", {1.1f, last, 0, 1, 3.0f, 0.9f, 55});

    Shots(root / "DATA/IMAGE/3DMESH");
    Effects(root / "DATA/IMAGE/3DEFFECT");
    return s_ok;
}

} // namespace sample
