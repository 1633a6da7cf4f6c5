// Programmed effect kinds 7, 8 and 9, which work on the screen copy: the
// distortion lens, the screen copy quad and the screen wobble (which draws
// nothing). All three are refused when blur effects are off.
#pragma once

#include "Effect/PrgEffect.h"

constexpr int PRGLENS_POOL = 4;
constexpr int PRGSCREEN_POOL = 3;
constexpr int PRGWOBBLE_POOL = 3;
constexpr u16 PRGLENS_FREE = 0xFFFF;

struct PrgLensParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 position;
    u8 segments;
    u8 rings;
    u16 unused10;
    f32 wobbleU, wobbleV;
    f32 spin;
    f32 ringStep;
    f32 radius0, radius1;
    u32 centreColour, midColour, rimColour;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgLensRecord {
    s16 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 position;
    u8 segments;
    u8 rings;
    f32 wobbleU, wobbleV;
    f32 spin;
    f32 ringStep;
    f32 radius0, radius1;
    f32 radius;
    f32 phase;
    u32 centreColour, midColour, rimColour;
    PrgEffectLife life;
};

struct PrgScreenParams {
    u32 flags;
    s32 x, y, width, height;
    u32 colour;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgScreenRecord {
    s32 state;
    u32 flags;
    tagKIV2DOBJ* texture;
    u32 colour;
    s32 x, y, width, height;
    PrgEffectLife life;
};

struct PrgWobbleParams {
    u32 flags;
    f32 speeds[4];
    // Read by no draw; callers pass a colour in the last.
    u32 values[9];
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgWobbleRecord {
    s32 state;
    u32 flags;
    tagKIV2DOBJ* texture;
    f32 phases[4];
    f32 speeds[4];
    u32 values[9];
    PrgEffectLife life;
};

extern PrgLensRecord PrgEffectPool7[PRGLENS_POOL];
extern PrgScreenRecord PrgEffectPool8[PRGSCREEN_POOL];
extern PrgWobbleRecord PrgEffectPool9[PRGWOBBLE_POOL];

PrgLensRecord* PrgEffect_Spawn7(const PrgLensParams* params);
PrgScreenRecord* PrgEffect_Spawn8(const PrgScreenParams* params);
PrgWobbleRecord* PrgEffect_Spawn9(const PrgWobbleParams* params);
void PrgEffect_Reset7(PrgLensRecord* record);
void PrgEffect_Reset8(PrgScreenRecord* record);
void PrgEffect_Reset9(PrgWobbleRecord* record);
void PrgEffect_UpdateAll7();
void PrgEffect_UpdateAll8();
void PrgEffect_UpdateAll9();
void PrgEffect_Draw7(void* record);
// Draws every started kind-8 record up to the first still waiting one; the
// record handed to it is not used.
void PrgEffect_DrawAll8(void* record = nullptr);
void PrgEffect_Draw9(void* record);
