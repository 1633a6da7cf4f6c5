// The sample game's models, stage backgrounds and their textures.
#pragma once

#include "Image.h"

#include <filesystem>
#include <functional>
#include <string>

namespace sample {

// Fighters, enemies, bosses, shots and effect meshes with their textures;
// false when a file could not be written.
bool WriteModels(const std::filesystem::path& root, const std::string& kmfwriter);
// Skies, scroll meshes, the sun, the flare and the sea pictures of the
// title and the seven stages.
bool WriteBackgrounds(const std::filesystem::path& root);

// Smooth noise in 0..1 that repeats every `period` units on both axes, so
// textures drawn from it tile.
float TileNoise(float x, float y, int period, int seed);
// Fractal sum of four octaves of TileNoise, in 0..1.
float TileFbm(float x, float y, int period, int seed);
// A size x size picture whose every pixel `paint` gives (x, y in 0..1).
bool PaintPng(const std::filesystem::path& path, int size, const std::function<Rgba(float x, float y)>& paint);

} // namespace sample
