// The game's sound-name tables: one-shot sound effects in "data/SE" and
// music tracks in "data/BGM", named by the indices every caller uses.
#pragma once

#include "Core/OrbTypes.h"

constexpr u32 SOUND_SE_COUNT = 41;
constexpr u32 SOUND_BGM_COUNT = 19;

// Registers both tables with the sound layer and loads sound effects 0 to 40.
void Sound_InitTables();
// The name, or an empty text for an index outside the table.
const char* Sound_GetSeName(u32 index);
const char* Sound_GetBgmName(u32 index);
