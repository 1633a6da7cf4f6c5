// The game's 2D sheets: the font image and the pictures of the title,
// the HUD and the common parts.
#pragma once

#include <filesystem>

namespace sample {

// The names of the scenes (stages) 0 to 6, as the scene select and the
// scene titles show them.
struct SceneName {
    const char* english;
    const char* japanese;
};
extern const SceneName kSceneNames[7];

// "DATA/IMAGE/2D/FONT00_nmip.png" under `root`, one glyph in each cell of
// the font's code table; false when a glyph cannot be drawn.
bool FontSheet(const std::filesystem::path& root);
// "DATA/IMAGE/2D/EFFECT01" to "EFFECT06_NMIP" under `root`, drawn to the
// cells of the 2D effect table; false when one cannot be written.
bool EffectSheets(const std::filesystem::path& root);
// "DATA/IMAGE/2D/PRGEFT00" to "PRGEFT09": the textures that the programmed
// effects stretch over strips, rings and swirls, each one soft glow.
bool ProgramEffectSheets(const std::filesystem::path& root);
// The title, HUD and common sheets under `root`/DATA/IMAGE/2D; false when
// one cannot be written.
bool ScreenSheets(const std::filesystem::path& root);

} // namespace sample
