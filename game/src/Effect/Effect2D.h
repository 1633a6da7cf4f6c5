// The 2D sprite effects' textures, which the shot draws use too. Data only
// here.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

constexpr int EFFECT2D_TEXTURES = 8;

extern tagKIV2DOBJ* Effect2DTextures[EFFECT2D_TEXTURES];
