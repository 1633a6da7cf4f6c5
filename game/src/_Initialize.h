// The game's system initialisation: its shared images.
#pragma once

#include "KIV/KIV_2DObject.h"

constexpr int COMMON_IMAGE_COUNT = 4;
// Slot 0 "DATA/IMAGE/2D/COMMON01_nmip" (the pad-button icons in 24 x 24
// cells among the common parts); the others stay empty.
extern tagKIV2DOBJ* CommonImages[COMMON_IMAGE_COUNT];
