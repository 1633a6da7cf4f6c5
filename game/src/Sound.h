// The game's sound-name tables: one-shot sound effects in "data/SE" and
// music tracks in "data/BGM", named by the indices every caller uses; and
// the placement of a playing sound by a world point.
#pragma once

#include "Core/OrbTypes.h"
#include "SoundDS/OrbDSound.h"
#include "port/d3dxmath.h"

constexpr u32 SOUND_SE_COUNT = 41;
constexpr u32 SOUND_BGM_COUNT = 19;

// Registers both tables with the sound layer and loads sound effects 0 to 40.
void Sound_InitTables();
// The name, or an empty text for an index outside the table.
const char* Sound_GetSeName(u32 index);
const char* Sound_GetBgmName(u32 index);
// Pans a channel just returned by OXSND_Play by where the point falls on the
// screen of KIV camera 0. When positional, the sound layer keeps panning it
// from the point (and, with distance, attenuates it). A null channel (the
// sound was refused) is ignored.
void Sound_PlayAt(_OXSNDCH_T* channel, const D3DXVECTOR3* position, bool positional, bool distance);
