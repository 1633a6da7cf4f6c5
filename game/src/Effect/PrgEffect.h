// The programmed effects' textures, which the shot draws use too. Data only
// here.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

constexpr int PRGEFFECT_TEXTURES = 10;

extern tagKIV2DOBJ* PrgEffectTextures[PRGEFFECT_TEXTURES];
