#include "Effect/PrgEffect.h"

tagKIV2DOBJ* PrgEffectTextures[PRGEFFECT_TEXTURES] = {};
