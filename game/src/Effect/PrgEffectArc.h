// Programmed effect kind 5: the arc burst, an emitter that sends out
// jagged growing arcs in bursts.
#pragma once

#include "Effect/PrgEffect.h"

constexpr int PRGARC_POOL = 8;
constexpr int PRGARC_ARCS = 16;
constexpr int PRGARC_POINTS = 16;

// Drawing flags of the block besides the shared ones.
constexpr u32 PRGARC_TEXTURED = 0x40;

struct PrgArcParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    f32 radius;
    f32 spread;
    f32 speed;
    f32 jitter;
    f32 headWidthMin, headWidthMax;
    f32 tailWidthMin, tailWidthMax;
    u32 headColour, tailColour;
    u32 unused20;
    f32 vRepeat;
    f32 vSpeedMin, vSpeedMax;
    s32 maxArcs;
    s32 burst;
    s32 intervalMin, intervalMax;
    s32 delay;
    s32 fadeInMin, fadeInMax;
    s32 holdMin, holdMax;
    s32 fadeOutMin, fadeOutMax;
    u32 layers;
};

struct PrgArc {
    bool inUse;
    s32 state;
    // The direction the arc left the axis in; its first segment turns off it.
    D3DXVECTOR3 heading;
    D3DXVECTOR3 points[PRGARC_POINTS];
    D3DXVECTOR3 directions[PRGARC_POINTS];
    D3DXVECTOR3 wander[PRGARC_POINTS];
    D3DXVECTOR3 wanderStep[PRGARC_POINTS];
    f32 headWidth, tailWidth;
    f32 speed;
    f32 scroll, scrollSpeed;
    PrgEffectLife life;
};

struct PrgArcRecord {
    s32 state;
    // What the draw gate reads as flags and the stop request sets.
    u32 control;
    PrgArcParams params;
    D3DXVECTOR3 emitterPosition;
    s32 burstCounter;
    s32 interval;
    s32 emitted;
    PrgArc arcs[PRGARC_ARCS];
};

extern PrgArcRecord PrgEffectPool5[PRGARC_POOL];

PrgArcRecord* PrgEffect_Spawn5(const PrgArcParams* params);
void PrgEffect_Reset5(PrgArcRecord* record);
void PrgEffect_UpdateAll5();
void PrgEffect_Draw5(void* record);
