#include "Main/Main.h"

u32 GameModeFlags = 0;
u8 StageNo = 0;
tagKIV2DOBJ* SceneWorkTexture = nullptr;
