// The game's own start-up, run once the device, the sound, the input and the
// file manager exist: packs, projection, font, common images, sound tables,
// Steam and the achievement table, the frame pacer; and the common images.
#pragma once

#include "Core/OrbTypes.h"

struct tagKIV2DOBJ;

constexpr u32 COMMON_IMAGE_COUNT = 4;
// Slot 0 holds the common parts image; the other slots stay empty.
extern tagKIV2DOBJ* CommonImages[COMMON_IMAGE_COUNT];

// Always 1.
int System_Initialize();
void CommonImages_Load();
// Frees every loaded slot; safe to call again.
void CommonImages_Release();
