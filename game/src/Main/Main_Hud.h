// The in-game HUD.
#pragma once

#include "KIV/KIV_2DObject.h"

constexpr int HUD_IMAGE_COUNT = 4;

// 0 "DATA/IMAGE/2D/INTERFACE01_nmip", 1 "DATA/IMAGE/2D/INTERFACE02_nmip";
// 2 and 3 stay empty.
extern tagKIV2DOBJ* HudImages[HUD_IMAGE_COUNT];
