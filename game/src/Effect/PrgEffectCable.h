// Programmed effect kind 6: the cable, a curved strip between two frames
// whose middle sags and lags behind their motion.
#pragma once

#include "Effect/PrgEffect.h"

// Lays out the caller's parameters and the pooled record for a cable held between two frames, with
// the spawn, reset, update and draw calls that share the pool. The matrices and the floor height
// are held by pointer, so what they point to must outlive the record's use of it.
constexpr int PRGCABLE_POOL = 16;
constexpr int PRGCABLE_POINTS = 30;
// Cast this to s16 before storing it in or comparing it with state: an s16 with these bits reads
// as -1, while the bare constant promotes to 65535.
constexpr u16 PRGCABLE_FREE = 0xFFFF;

// Cable flags besides the z-test and late pass.
constexpr u32 PRGCABLE_TEXTURED = 0x20;
constexpr u32 PRGCABLE_SCREEN_COPY = 0x40;
constexpr u32 PRGCABLE_GLINT = 0x100;
constexpr u32 PRGCABLE_OVERSHOOT = 0x1000;
constexpr u32 PRGCABLE_STILL_FADE = 0x2000;

struct PrgCableParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    f32 uScale;
    f32 vSize;
    f32 scrollSpeed;
    f32 width0, width1;
    f32 sag;
    s32 lag;
    const D3DXMATRIX* matrixA;
    D3DXVECTOR3 offsetA;
    u32 colourA;
    const D3DXMATRIX* matrixB;
    D3DXVECTOR3 offsetB;
    u32 colourB;
    const f32* floor;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgCableRecord {
    s16 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    const D3DXMATRIX* matrixA;
    D3DXVECTOR3 offsetA;
    const D3DXMATRIX* matrixB;
    D3DXVECTOR3 offsetB;
    u32 colourA, colourB;
    D3DXVECTOR3 middle;
    D3DXVECTOR3 history[PRGCABLE_POINTS];
    D3DXVECTOR3 curve[PRGCABLE_POINTS];
    f32 scroll;
    f32 uScale, vSize, scrollSpeed;
    f32 width0, width1;
    f32 sag;
    s32 lag;
    const f32* floor;
    f32 distance;
    PrgEffectLife life;
};

extern PrgCableRecord PrgEffectPool6[PRGCABLE_POOL];

PrgCableRecord* PrgEffect_Spawn6(const PrgCableParams* params);
void PrgEffect_Reset6(PrgCableRecord* record);
void PrgEffect_UpdateAll6();
void PrgEffect_Draw6(void* record);
