// The stage backgrounds: sky domes, the scroll meshes the stages tile
// along x (240 units wide for stages 0 to 2, 960 from stage 3 on, as the
// stage code wraps them), the drifting cloud ceilings over the title and
// stage 6 seas, the sun and the lens flare.
//
// Scroll meshes are drawn with an ambient of 0.1 to 1 and mostly without
// the sun's light, so their colours glow for a good part by themselves.
#include "Models.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fs = std::filesystem;

namespace sample {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFloor = -6.0f; // ground level of the scroll meshes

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

uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Surface Self(float r, float g, float b, float selfLit, const std::string& texture, float a = 1.0f)
{
    return Surface{r, g, b, a, false, texture, selfLit};
}

// ---- skies ----

struct SkyStop {
    float v; // 0 at the zenith, 0.5 at the horizon, 1 at the nadir
    Rgba colour;
};

// A dome's picture: the gradient by height, clouds near the horizon and
// stars where the sky is dark. u runs round the horizon and tiles. Below
// the last stop it is that stop's colour alone, the clouds thinning out
// above it.
bool SkyTexture(const fs::path& path, const std::vector<SkyStop>& stops, float clouds, Rgba cloud, float stars, int seed)
{
    return PaintPng(path, 512, [&](float x, float y) {
        const float flatFrom = stops.back().v;
        if (y >= flatFrom) {
            return stops.back().colour;
        }
        const float cover = clouds * std::clamp((flatFrom - y) / 0.05f, 0.0f, 1.0f);
        Rgba c = stops.front().colour;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            if (y >= stops[i].v && y <= stops[i + 1].v) {
                c = Mix(stops[i].colour, stops[i + 1].colour, (y - stops[i].v) / (stops[i + 1].v - stops[i].v));
            }
        }
        if (y > stops.back().v) {
            c = stops.back().colour;
        }
        if (stars > 0 && y < 0.45f) {
            const float n = TileNoise(x * 256, y * 256, 256, seed + 5);
            if (n > 1.0f - stars * 0.06f) {
                c = Mix(c, Rgba{255, 255, 240, 255}, (n - (1.0f - stars * 0.06f)) / (stars * 0.06f) * (0.45f - y) * 2.2f);
            }
        }
        if (cover > 0) {
            // Banks of cloud thickest a little above the horizon, with
            // crisp edges, lit tops and grey undersides, and thin streaks
            // of high cloud above them.
            const float band = std::exp(-std::pow((y - 0.43f) / 0.06f, 2.0f));
            const float n = TileFbm(x * 16, y * 40, 16, seed);
            const float amount = std::clamp((n - 0.5f) * 6.0f, 0.0f, 1.0f) * band * cover;
            const float lit = std::clamp(0.5f + (0.43f - y) * 12.0f + (n - 0.5f) * 2.0f, 0.0f, 1.0f);
            const Rgba shaded = Mix(Mix(c, Rgba{90, 95, 120, 255}, 0.35f), cloud, lit);
            c = Mix(c, shaded, amount);
            const float high = std::exp(-std::pow((y - 0.3f) / 0.08f, 2.0f));
            const float streak = TileFbm(x * 4, y * 96, 4, seed + 3);
            c = Mix(c, cloud, std::clamp((streak - 0.55f) * 4.0f, 0.0f, 1.0f) * high * cover * 0.5f);
        }
        return c;
    });
}

// `stacks` of the dome's 12 bands of 15 degrees from the zenith are made,
// all when negative: a stage whose floor always hides the sky below a band
// clears the screen to the sky's colour there in place of drawing it.
void SkyDome(const fs::path& folder, const char* file, const char* texture, float radius, int stacks = -1)
{
    Shape s;
    // The dome is drawn with the ambient at 1 and no light: its own colour
    // is what shows.
    s.Ellipsoid({0, 0, 0}, {radius, radius, radius}, s.Material(Self(1, 1, 1, 0.05f, texture)), 24, 12, true, stacks);
    Save(s, folder / file);
}

// ---- scroll meshes ----

// Height of rolling lumps that repeat every `period` along x.
float Lumps(float x, float z, float period, int cells, int seed)
{
    const float u = (x / period + 0.5f) * static_cast<float>(cells);
    const float v = z / period * static_cast<float>(cells);
    return TileFbm(u, v, cells, seed);
}

// Stage 0 and 1: a sea of cloud under the dawn.
void CloudSea(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(30.0f);
    const int cloud = s.Material(Self(1.0f, 0.97f, 0.95f, 0.85f, "TEXTURE/CLOUD.png"));
    auto height = [](float x, float z) {
        const float n = Lumps(x, z, 240, 6, 101);
        return kFloor - 4.0f + 7.0f * n * n;
    };
    // Cells of 12 units, three or more to a lump: the texture carries the
    // billows, and each triangle costs the rasterizer whether it is big or not.
    s.Grid(-120, 120, -160, 160, 20, 27, height, [&](float, float, float) { return cloud; });
    Save(s, folder / "CLOUD.X");
    // Billows of cloud: white tops, blue-grey hollows between them.
    Check(PaintPng(folder / "TEXTURE/CLOUD.png", 256,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 102);
                       const float fine = TileFbm(x * 16, y * 16, 16, 103);
                       const float t = std::clamp((n - 0.35f) * 2.5f + (fine - 0.5f) * 0.6f, 0.0f, 1.0f);
                       return Mix(Rgba{120, 135, 175, 255}, Rgba{255, 250, 245, 255}, t * t * (3 - 2 * t));
                   }),
          folder);
}

// Stage 1 and 2: the open sea with a few rocks.
void Sea(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(24.0f);
    const int water = s.Material(Self(0.5f, 0.6f, 0.72f, 0.55f, "TEXTURE/WATER.png"));
    const int rock = s.Material(Self(0.5f, 0.45f, 0.4f, 0.45f, "TEXTURE/ROCK.png"));
    auto height = [](float x, float z) { return kFloor + 0.25f * std::sin(x * 2 * kPi / 40.0f) * std::cos(z * 0.11f); };
    // Cells of 20 units: two to a swell of 40, enough for the faint light
    // on it; the texture carries the rest, and each cell's edges cost the
    // rasterizer shading on both sides.
    s.Grid(-120, 120, -160, 160, 12, 16, height, [&](float, float, float) { return water; });
    // Rocky islets away from the lane of play, clear of the tile's ends so
    // the copies meet on open water.
    for (int i = 0; i < 9; ++i) {
        auto pick = [i](int seed) { return TileNoise(static_cast<float>(i) + 0.5f, 0.5f, 16, seed); };
        const float x = -95.0f + 190.0f * pick(115);
        const float z = (i % 2 ? 1.0f : -1.0f) * (60.0f + 90.0f * pick(116));
        const float r = 5.0f + 8.0f * pick(117);
        // Few facets: rough rock, and each islet stays cheap to draw.
        s.Ellipsoid({x, kFloor - 1.0f, z}, {r, r * (0.35f + 0.3f * pick(118)), r * 0.8f}, rock, 8, 4);
        s.Ellipsoid({x + r * 0.3f, kFloor, z - r * 0.2f}, {r * 0.5f, r * 0.55f, r * 0.45f}, rock, 6, 4);
    }
    Save(s, folder / "SEA.X");
    Check(PaintPng(folder / "TEXTURE/WATER.png", 128,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 112);
                       // Short broken crests: the wave lines fade where the noise is low.
                       const float crest = std::pow(std::fabs(std::sin((y * 6 + n * 1.5f) * kPi)), 24.0f) *
                                           std::clamp((TileFbm(x * 8, y * 8, 8, 114) - 0.5f) * 4.0f, 0.0f, 1.0f);
                       return Mix(Mix(Rgba{20, 70, 130, 255}, Rgba{50, 120, 175, 255}, n),
                                  Rgba{220, 240, 250, 255}, crest * 0.6f);
                   }),
          folder);
    Check(PaintPng(folder / "TEXTURE/ROCK.png", 128,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 113);
                       return Mix(Rgba{70, 62, 55, 255}, Rgba{150, 140, 120, 255}, n);
                   }),
          folder);
}

// A building: a block with window rows and a flat roof. The roof is the
// block's own top face: a slab laid on it would shade most of the top twice.
void Building(Shape& s, float x, float z, float w, float d, float h, int wall, int roof)
{
    s.Box({x, kFloor + h * 0.5f, z}, {w, h, d}, wall, roof);
}

// Stage 2: a city at dusk, blocks along streets on both sides of the lane.
void City(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(8.0f);
    // Materials draw in this order: the ground last, so that what the
    // buildings hide of it fails the depth test before it is shaded.
    const int wallA = s.Material(Self(0.75f, 0.75f, 0.8f, 0.1f, "TEXTURE/WINDOWS.png"));
    const int wallB = s.Material(Self(0.7f, 0.65f, 0.6f, 0.1f, "TEXTURE/WINDOWS.png"));
    const int roof = s.Material(Self(0.35f, 0.35f, 0.4f, 0.1f, ""));
    const int ground = s.Material(Self(0.75f, 0.75f, 0.8f, 0.15f, "TEXTURE/STREET.png"));
    // The ground's texture is one block of the street plan. It stays whole
    // under the buildings: a height field over the whole tile tells the
    // stage that the city hides the sky wherever it fills the view.
    s.SetTexelScale(24.0f);
    s.Grid(-120, 120, -156, 156, 10, 13, [](float, float) { return kFloor; }, [&](float, float, float) { return ground; });
    s.SetTexelScale(8.0f);
    // 10 x 12 blocks of 24 x 24 units; a building per block where the hash
    // allows, taller away from the middle.
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 13; ++j) {
            const float x = -108.0f + 24.0f * static_cast<float>(i);
            const float z = -144.0f + 24.0f * static_cast<float>(j);
            const float n = TileNoise(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f, 10, 121);
            if (n < 0.25f) {
                continue; // a square
            }
            const float h = 4.0f + n * 10.0f + std::min(std::fabs(z), 90.0f) * 0.15f;
            const float w = 10.0f + 6.0f * TileNoise(static_cast<float>(i) * 3 + 0.5f, static_cast<float>(j), 30, 122);
            Building(s, x, z, w, 12.0f, h, (i + j) % 2 ? wallA : wallB, roof);
            if (n > 0.7f) {
                Building(s, x + 6, z + 5, 6, 6, h * 0.6f, roof, roof);
            }
        }
    }
    Save(s, folder / "CITY.X");
    Check(PaintPng(folder / "TEXTURE/WINDOWS.png", 128,
                   [](float x, float y) {
                       const int col = static_cast<int>(x * 8), row = static_cast<int>(y * 16);
                       const float fx = x * 8 - static_cast<float>(col), fy = y * 16 - static_cast<float>(row);
                       const Rgba wall = Mix(Rgba{150, 150, 160, 255}, Rgba{185, 180, 175, 255},
                                             TileNoise(x * 16, y * 16, 16, 123));
                       if (fx > 0.2f && fx < 0.8f && fy > 0.25f && fy < 0.8f) {
                           const float lit = TileNoise(static_cast<float>(col) + 0.5f, static_cast<float>(row) + 0.5f, 8, 124);
                           return lit > 0.6f ? Rgba{255, 220, 140, 255} : Rgba{50, 65, 90, 255};
                       }
                       return wall;
                   }),
          folder);
    // One city block per repeat: a lot of worn concrete and planted
    // strips, a kerb, and half a street on each side with lane marks.
    Check(PaintPng(folder / "TEXTURE/STREET.png", 256,
                   [](float x, float y) {
                       const float n = TileFbm(x * 8, y * 8, 8, 125);
                       const float dx = std::min(x, 1.0f - x), dy = std::min(y, 1.0f - y);
                       const float edge = std::min(dx, dy);
                       if (edge < 0.11f) {
                           Rgba road = Mix(Rgba{48, 50, 56, 255}, Rgba{72, 74, 80, 255}, n);
                           // Dashed centre lines, and a crossing where two streets meet.
                           const bool alongX = dy < 0.11f && dx >= 0.11f, alongY = dx < 0.11f && dy >= 0.11f;
                           if ((alongX && dy < 0.008f && std::fmod(x * 12, 1.0f) < 0.5f) ||
                               (alongY && dx < 0.008f && std::fmod(y * 12, 1.0f) < 0.5f)) {
                               road = Rgba{220, 190, 90, 255};
                           }
                           if (dx < 0.11f && dy < 0.11f && std::fmod((x + y) * 40, 1.0f) < 0.4f && std::max(dx, dy) > 0.07f) {
                               road = Rgba{200, 200, 195, 255};
                           }
                           return road;
                       }
                       if (edge < 0.135f) {
                           return Mix(Rgba{150, 148, 140, 255}, Rgba{175, 172, 165, 255}, n);
                       }
                       const float green = TileFbm(x * 3, y * 3, 3, 126);
                       return green > 0.6f ? Mix(Rgba{60, 90, 55, 255}, Rgba{85, 120, 70, 255}, n)
                                           : Mix(Rgba{105, 105, 108, 255}, Rgba{130, 128, 124, 255}, n);
                   }),
          folder);
}

// Stage 3: a desert canyon; the lane runs down its floor.
float CanyonHeight(float x, float z)
{
    const float wall = std::clamp((std::fabs(z + 12.0f * std::sin(x * 2 * kPi / 480.0f)) - 45.0f) / 25.0f, 0.0f, 1.0f);
    const float n = Lumps(x, z, 960, 24, 131);
    const float ridge = Lumps(x, z * 0.4f, 960, 12, 132);
    return kFloor - 2.0f + n * 3.0f + wall * wall * (30.0f + ridge * 35.0f);
}

void Valley(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(24.0f);
    const int sand = s.Material(Self(0.9f, 0.75f, 0.5f, 0.15f, "TEXTURE/SAND.png"));
    const int rock = s.Material(Self(0.8f, 0.5f, 0.35f, 0.15f, "TEXTURE/STRATA.png"));
    const int top = s.Material(Self(0.85f, 0.7f, 0.5f, 0.15f, "TEXTURE/SAND.png"));
    // Cells of 12 x 10 units: two or more across a wall's rise.
    s.Grid(-480, 480, -200, 200, 80, 40, CanyonHeight, [&](float, float, float h) {
        return h < kFloor + 3.0f ? sand : (h < kFloor + 40.0f ? rock : top);
    });
    Save(s, folder / "VALLEY.X");
    // Wind ripples over dunes, with scattered dark pebbles.
    Check(PaintPng(folder / "TEXTURE/SAND.png", 256,
                   [](float x, float y) {
                       const float n = TileFbm(x * 8, y * 8, 8, 133);
                       const float ripple = 0.5f + 0.5f * std::sin((y * 24 + x * 4 + n * 3) * 2 * kPi);
                       Rgba c = Mix(Rgba{180, 135, 85, 255}, Rgba{240, 210, 155, 255}, n * 0.6f + ripple * 0.4f);
                       if (TileNoise(x * 96, y * 96, 96, 135) > 0.86f) {
                           c = Mix(c, Rgba{110, 80, 55, 255}, 0.6f);
                       }
                       return c;
                   }),
          folder);
    Check(PaintPng(folder / "TEXTURE/STRATA.png", 128,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 134);
                       const float band = 0.5f + 0.5f * std::sin((y * 10 + n * 1.2f) * 2 * kPi);
                       return Mix(Rgba{140, 70, 45, 255}, Rgba{215, 150, 100, 255}, band * 0.7f + n * 0.3f);
                   }),
          folder);
}

// A tunnel along x at height `centreY`, `length` long, with a ring of `sides`
// walls, ribs every `rib` units and a strip of lights on the ceiling.
void TunnelMesh(const fs::path& path, float length, float radius, float centreY, int sides, float rib,
                const Surface& wallSurface, const Surface& ribSurface, const Surface& lightSurface)
{
    Shape s;
    s.SetTexelScale(12.0f);
    const int wall = s.Material(wallSurface), ribs = s.Material(ribSurface), light = s.Material(lightSurface);
    s.Push({0, centreY, 0}, {0, 90, 0});
    // Sections along z of the turned frame, which is x in the stage.
    std::vector<Ring> rings;
    const int sections = static_cast<int>(length / 20.0f);
    for (int i = 0; i <= sections; ++i) {
        rings.push_back({-length * 0.5f + length * static_cast<float>(i) / static_cast<float>(sections), 0, 0, radius,
                         radius * 0.8f});
    }
    s.Loft(rings, sides, wall, true);
    for (float z = -length * 0.5f + rib * 0.5f; z < length * 0.5f; z += rib) {
        s.Push({0, 0, z}, {0, 0, 0}, {1, 0.8f, 1});
        s.Torus(radius * 0.97f, radius * 0.06f, ribs, sides, 4);
        s.Pop();
        s.Box({0, radius * 0.72f, z}, {radius * 0.15f, radius * 0.05f, rib * 0.6f}, light);
    }
    s.Pop();
    Save(s, path);
}

// Stage 4: a works by night, towers, tanks and chimneys over plated ground.
void Factory(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(16.0f);
    const int plate = s.Material(Self(0.45f, 0.45f, 0.48f, 0.05f, "TEXTURE/PLATE.png"));
    const int wall = s.Material(Self(0.5f, 0.48f, 0.45f, 0.05f, "TEXTURE/PLATE.png"));
    const int hazard = s.Material(Self(0.9f, 0.75f, 0.15f, 0.1f, ""));
    const int lamp = s.Material(Surface{1.0f, 0.55f, 0.15f, 1, true, ""});
    const int pipe = s.Material(Self(0.35f, 0.4f, 0.42f, 0.05f, ""));
    s.Grid(-480, 480, -200, 200, 24, 10, [](float, float) { return kFloor; }, [&](float, float, float) { return plate; });
    for (int i = 0; i < 24; ++i) {
        const float x = -460.0f + 40.0f * static_cast<float>(i);
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            const float n = TileNoise(static_cast<float>(i) + 0.5f, static_cast<float>(side) + 0.5f, 24, 141);
            const float z = sign * (30.0f + 30.0f * n);
            if (n < 0.35f) { // a tank
                s.Push({x, kFloor, z}, {-90, 0, 0});
                s.Loft({{0, 0, 0, 8, 8}, {10, 0, 0, 8, 8}, {12, 0, 0, 5, 5}}, 14, wall);
                s.Pop();
                s.Box({x, kFloor + 12.5f, z}, {1, 1, 1}, lamp);
            } else if (n < 0.7f) { // a hall with a lit band
                const float h = 8 + 10 * n;
                s.Box({x, kFloor + h * 0.5f, z}, {24, h, 14}, wall);
                s.Box({x, kFloor + h * 0.6f, z - sign * 7.1f}, {22, 0.8f, 0.2f}, lamp);
                s.Box({x, kFloor + 0.5f, z - sign * 7.5f}, {24, 1, 0.4f}, hazard);
            } else { // a chimney
                s.Push({x, kFloor, z}, {-90, 0, 0});
                s.Loft({{0, 0, 0, 3, 3}, {30, 0, 0, 2, 2}}, 10, wall);
                s.Pop();
                s.Box({x, kFloor + 30.5f, z}, {4, 1, 4}, lamp);
            }
        }
        // Pipe bridges across the lane every other bay.
        if (i % 2 == 0) {
            s.Push({x + 20, kFloor + 14, 0});
            s.Loft({{-60, 0, 0, 1, 1}, {60, 0, 0, 1, 1}}, 8, pipe);
            s.Pop();
            s.Box({x + 20, kFloor + 7, 58}, {1.5f, 14, 1.5f}, pipe);
            s.Box({x + 20, kFloor + 7, -58}, {1.5f, 14, 1.5f}, pipe);
        }
    }
    Save(s, folder / "FACTORY.X");
    // Deck plating: two by two panels of differing wear, a diamond tread,
    // rust along the seams and a hazard stripe down one panel's side.
    Check(PaintPng(folder / "TEXTURE/PLATE.png", 256,
                   [](float x, float y) {
                       const int px = static_cast<int>(x * 2), py = static_cast<int>(y * 2);
                       const float fx = x * 2 - static_cast<float>(px), fy = y * 2 - static_cast<float>(py);
                       const float n = TileFbm(x * 8, y * 8, 8, 142);
                       const float tone = TileNoise(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f, 2, 143);
                       Rgba c = Mix(Rgba{78, 80, 84, 255}, Rgba{128, 126, 120, 255}, 0.5f * tone + 0.5f * n);
                       // Diamond tread: small raised lozenges in a lattice.
                       const float tx = x * 48 + y * 48, ty = x * 48 - y * 48;
                       const float lozenge = std::fabs(tx - std::floor(tx) - 0.5f) + std::fabs(ty - std::floor(ty) - 0.5f);
                       if (lozenge < 0.22f) {
                           c = Mix(c, Rgba{165, 165, 160, 255}, 0.35f);
                       }
                       const float seam = std::min({fx, fy, 1.0f - fx, 1.0f - fy});
                       const float rust = TileFbm(x * 6, y * 6, 6, 144);
                       if (seam < 0.06f && rust > 0.5f) {
                           c = Mix(c, Rgba{120, 70, 40, 255}, (rust - 0.5f) * 1.6f);
                       }
                       if (seam < 0.008f) {
                           c = Mix(c, Rgba{35, 35, 38, 255}, 0.7f);
                       }
                       if (px == 1 && py == 0 && fx > 0.88f && fx < 0.97f) {
                           c = std::fmod((x + y) * 16, 1.0f) < 0.5f ? Rgba{220, 175, 30, 255} : Rgba{30, 30, 30, 255};
                       }
                       return c;
                   }),
          folder);
}

// Stage 5: the fortress hall, a floor of glowing lines between pillars.
void Hall(const fs::path& folder)
{
    Shape s;
    s.SetTexelScale(20.0f);
    const int floor = s.Material(Self(0.4f, 0.5f, 0.45f, 0.2f, "TEXTURE/CIRCUIT.png"));
    const int pillar = s.Material(Self(0.45f, 0.5f, 0.5f, 0.1f, "TEXTURE/CIRCUIT.png"));
    const int glow = s.Material(Surface{0.4f, 1.0f, 0.6f, 1, true, ""});
    s.Grid(-480, 480, -200, 200, 24, 10, [](float, float) { return kFloor; }, [&](float, float, float) { return floor; });
    for (int i = 0; i < 16; ++i) {
        const float x = -450.0f + 60.0f * static_cast<float>(i);
        for (float z : {-40.0f, 40.0f}) {
            s.Box({x, kFloor + 20, z}, {6, 40, 6}, pillar);
            s.Box({x, kFloor + 20, z - (z > 0 ? 3.1f : -3.1f)}, {1, 36, 0.2f}, glow);
        }
        s.Box({x, kFloor + 40, 0}, {6, 3, 86}, pillar);
        s.Box({x, kFloor + 38.4f, 0}, {1, 0.2f, 80}, glow);
    }
    Save(s, folder / "HALL.X");
    // Dark composite tiles with glowing traces between pads.
    Check(PaintPng(folder / "TEXTURE/CIRCUIT.png", 256,
                   [](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, 151);
                       Rgba c = Mix(Rgba{45, 62, 58, 255}, Rgba{85, 105, 98, 255}, n);
                       const float fx = x * 8 - std::floor(x * 8), fy = y * 8 - std::floor(y * 8);
                       const int cell = static_cast<int>(x * 8) + 8 * static_cast<int>(y * 8);
                       const float pad = std::max(std::fabs(fx - 0.5f), std::fabs(fy - 0.5f));
                       if ((cell % 3 == 0 && std::fabs(fx - 0.5f) < 0.035f) || (cell % 5 == 1 && std::fabs(fy - 0.5f) < 0.035f)) {
                           c = Rgba{120, 255, 170, 255};
                       } else if (cell % 4 == 2 && pad < 0.12f) {
                           c = pad < 0.06f ? Rgba{200, 255, 220, 255} : Rgba{60, 160, 110, 255};
                       } else if (fx < 0.015f || fy < 0.015f) {
                           c = Rgba{30, 38, 36, 255};
                       }
                       return c;
                   }),
          folder);
}

// ---- cloud ceilings, sea, sun and flare ----

// A ceiling of cloud facing down, 660 x 360 before the game's scale of 8;
// two copies 2880 apart tile it along z.
void CloudCeiling(const fs::path& folder, Rgba light, Rgba dark, int seed)
{
    Shape s;
    s.SetTexelScale(360.0f);
    const int cloud = s.Material(Surface{1, 1, 1, 1, false, "TEXTURE/SKYCLOUD.png", 0.9f});
    s.Push({0, 0, 0}, {0, 0, 180});
    s.Grid(-330, 330, -180, 180, 11, 6, [](float, float) { return 0.0f; }, [&](float, float, float) { return cloud; });
    s.Pop();
    Save(s, folder / "SKY.X");
    Check(PaintPng(folder / "TEXTURE/SKYCLOUD.png", 256,
                   [&](float x, float y) {
                       const float n = TileFbm(x * 4, y * 4, 4, seed);
                       const float amount = std::clamp((n - 0.35f) * 2.5f, 0.0f, 1.0f);
                       Rgba c = Mix(dark, light, TileFbm(x * 8, y * 8, 8, seed + 9));
                       c.a = Byte(255 * amount);
                       return c;
                   }),
          folder);
}

bool SeaTexture(const fs::path& path, int seed)
{
    return PaintPng(path, 256, [seed](float x, float y) {
        const float n = TileFbm(x * 8, y * 8, 8, seed);
        const float crest = std::pow(std::fabs(std::sin((y * 8 + x * 2 + n * 2) * kPi)), 16.0f);
        const Rgba deep = Mix(Rgba{25, 70, 130, 255}, Rgba{60, 130, 185, 255}, n);
        return Mix(deep, Rgba{235, 245, 255, 255}, crest * 0.8f);
    });
}

void SunAndFlare(const fs::path& folder)
{
    Shape s;
    s.Quad(3, 3, s.Material(Surface{1.0f, 0.95f, 0.85f, 1, true, "SUN.png"}));
    Save(s, folder / "SUN.X");
    auto radial = [](float x, float y, float cx, float cy) {
        return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    };
    Check(PaintPng(folder / "SUN.png", 128,
                   [&](float x, float y) {
                       const float d = radial(x, y, 0.5f, 0.5f) * 2.0f;
                       const float core = std::clamp((0.35f - d) * 12.0f, 0.0f, 1.0f);
                       const float halo = std::clamp(1.0f - d, 0.0f, 1.0f);
                       const float a = std::max(core, halo * halo * 0.7f);
                       // Dimmed with its alpha, as it is added to the sky.
                       return Rgba{Byte(255 * a), Byte((235 + 20 * core) * a), Byte((190 + 65 * core) * a), Byte(255 * a)};
                   }),
          folder);
    // The flare's sprites: a ghost disc with a rim in the top-left quarter,
    // a wide halo ring in the bottom-right one.
    Check(PaintPng(folder / "FLARE.png", 256,
                   [&](float x, float y) {
                       if (x < 0.5f && y < 0.5f) {
                           const float d = radial(x, y, 0.25f, 0.25f) * 4.0f;
                           const float disc = std::clamp(1.0f - d, 0.0f, 1.0f) * 0.5f;
                           const float rim = std::exp(-(d - 0.85f) * (d - 0.85f) * 200.0f);
                           const uint8_t a = Byte(255 * std::min(1.0f, disc + rim * 0.6f));
                           return Rgba{a, a, a, a};
                       }
                       if (x >= 0.5f && y >= 0.5f) {
                           const float d = radial(x, y, 0.75f, 0.75f) * 4.0f;
                           const float ring = std::exp(-(d - 0.8f) * (d - 0.8f) * 60.0f);
                           const uint8_t a = Byte(200 * ring);
                           return Rgba{a, a, a, a};
                       }
                       return Rgba{0, 0, 0, 0};
                   }),
          folder);
}

} // namespace

bool WriteBackgrounds(const fs::path& root)
{
    s_ok = true;
    const fs::path stage = root / "DATA/IMAGE/STAGE";
    SunAndFlare(stage / "CMN");

    // Stage 0: dawn over a sea of cloud.
    SkyDome(stage / "00", "SPHERE.X", "TEXTURE/SKY.png", 900);
    Check(SkyTexture(stage / "00/TEXTURE/SKY.png",
                     {{0.0f, {25, 55, 135, 255}}, {0.25f, {70, 115, 195, 255}}, {0.4f, {170, 180, 215, 255}},
                      {0.46f, {250, 200, 150, 255}}, {0.5f, {255, 230, 185, 255}}, {0.56f, {185, 195, 220, 255}},
                      {1.0f, {175, 185, 210, 255}}},
                     1.0f, Rgba{255, 240, 225, 255}, 0.3f, 201),
          stage);
    CloudSea(stage / "00");

    // Stage 1 and 2: a clear day over the sea.
    // At the horizon the sky has faded to one colour, the fog's, and the
    // dome stops there: the sea is blended over what lies under it, and
    // the stage clears the screen to that colour (kSkyBelow in
    // Main_Stage.cpp) rather than shade the dome there.
    SkyDome(stage / "01", "SPHERE.X", "TEXTURE/SKY.png", 900, 6);
    Check(SkyTexture(stage / "01/TEXTURE/SKY.png",
                     {{0.0f, {35, 90, 185, 255}}, {0.35f, {90, 150, 225, 255}}, {0.45f, {180, 210, 240, 255}},
                      {0.48f, {180, 192, 218, 255}}, {0.5f, {179, 190, 217, 255}}},
                     1.0f, Rgba{250, 250, 255, 255}, 0, 211),
          stage);
    Sea(stage / "01");

    // Stage 2: the city.
    City(stage / "02");

    // Stage 3: a desert canyon under a hot hazy sky, then a cave.
    // As stage 1's: the canyon hides the sky below the horizon, where it
    // has faded to one colour; the dome stops there and the stage clears
    // to that colour (kSkyBelow in Main_Stage.cpp) under it.
    SkyDome(stage / "03", "SPHERE.X", "TEXTURE/SKY.png", 900, 6);
    Check(SkyTexture(stage / "03/TEXTURE/SKY.png",
                     {{0.0f, {70, 120, 190, 255}}, {0.38f, {150, 180, 215, 255}}, {0.45f, {235, 215, 185, 255}},
                      {0.48f, {190, 180, 170, 255}}, {0.5f, {187, 176, 165, 255}}},
                     0.5f, Rgba{250, 240, 225, 255}, 0, 231),
          stage);
    Valley(stage / "03");
    TunnelMesh(stage / "03/TUNNEL.X", 960, 30, kFloor + 24.0f, 10, 60, Self(0.6f, 0.45f, 0.35f, 0.35f, "TEXTURE/STRATA.png"),
               Self(0.45f, 0.35f, 0.3f, 0.35f, "TEXTURE/STRATA.png"), Surface{1.0f, 0.85f, 0.5f, 1, true, ""});

    // Stage 4: the works at night (no sky: the screen clears to black).
    Factory(stage / "04");

    // Stage 5: the fortress, a trench into the hall.
    // The fortress is dark: its walls light themselves. The stage turns
    // this tunnel about its axis, the x axis: wide enough round it to hold
    // the camera.
    TunnelMesh(stage / "05/TUNNEL.X", 960, 60, 0.0f, 12, 40, Self(0.85f, 1.0f, 0.92f, 0.9f, "TEXTURE/CIRCUIT.png"),
               Self(0.5f, 0.55f, 0.55f, 0.6f, ""), Surface{0.4f, 1.0f, 0.6f, 1, true, ""});
    Hall(stage / "05");

    // Stage 6: high above the clouds at dusk; the second dome is orbit.
    SkyDome(stage / "06", "SPHERE.X", "TEXTURE/SKY.png", 900);
    Check(SkyTexture(stage / "06/TEXTURE/SKY.png",
                     {{0.0f, {15, 10, 40, 255}}, {0.3f, {70, 40, 110, 255}}, {0.45f, {220, 100, 90, 255}},
                      {0.5f, {255, 180, 110, 255}}, {0.55f, {120, 80, 110, 255}}, {1.0f, {40, 30, 60, 255}}},
                     0.8f, Rgba{255, 140, 120, 255}, 1.0f, 261),
          stage);
    SkyDome(stage / "06", "SPHERE2.X", "TEXTURE/ORBIT.png", 880);
    Check(SkyTexture(stage / "06/TEXTURE/ORBIT.png",
                     {{0.0f, {2, 2, 10, 255}}, {0.5f, {10, 10, 35, 255}}, {0.56f, {90, 150, 230, 255}},
                      {0.62f, {40, 90, 170, 255}}, {1.0f, {20, 50, 110, 255}}},
                     0.3f, Rgba{230, 240, 255, 255}, 1.0f, 262),
          stage);
    CloudCeiling(stage / "06", Rgba{255, 235, 220, 255}, Rgba{150, 120, 150, 255}, 263);
    Check(SeaTexture(stage / "06/TEXTURE/SEA.png", 264), stage);

    // The title: the same sea under a bright sky.
    CloudCeiling(stage / "TITLE", Rgba{255, 255, 255, 255}, Rgba{170, 185, 210, 255}, 271);
    Check(SeaTexture(stage / "TITLE/TEXTURE/SEA.png", 272), stage);
    return s_ok;
}

} // namespace sample
