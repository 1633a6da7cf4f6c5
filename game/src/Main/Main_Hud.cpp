#include "Main/Main_Hud.h"

tagKIV2DOBJ* HudImages[HUD_IMAGE_COUNT] = {};
