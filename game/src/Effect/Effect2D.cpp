#include "Effect/Effect2D.h"

tagKIV2DOBJ* Effect2DTextures[EFFECT2D_TEXTURES] = {};
