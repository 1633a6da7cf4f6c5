// Programmed effect kind 4: the swirl, a point orbiting a moving centre
// and leaving a strip behind, and the four emitters that spawn swirls in
// bursts.
#pragma once

#include "Effect/PrgEffect.h"

constexpr int PRGSWIRL_POOL = 16;
constexpr int PRGEMITTER4_POOL = 4;
constexpr int PRGSWIRL_TRAIL = 32;

// Swirl flags besides the shared ones.
constexpr u32 PRGSWIRL_BLEND16 = 0x2;
constexpr u32 PRGSWIRL_TEXTURED = 0x40;
constexpr u32 PRGSWIRL_VERTICAL = 0x80;
constexpr u32 PRGSWIRL_TURN = 0x100;
constexpr u32 PRGSWIRL_FROM_CENTRE = 0x200;
constexpr u32 PRGSWIRL_FAST_WIDTH = 0x400;

// Emitter flags.
constexpr u32 PRGEMITTER4_STOP = 0x8;
constexpr u32 PRGEMITTER4_IN_USE = 0x20;
constexpr u32 PRGEMITTER4_AT_OFFSET = 0x40;
constexpr u32 PRGEMITTER4_ALONG_X = 0x80;
constexpr u32 PRGEMITTER4_ALONG_Y = 0x100;
constexpr u32 PRGEMITTER4_ALONG_Z = 0x200;

struct PrgSwirlParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    u32 length;
    s32 steps;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;
    f32 angleX, angleY, angleZ;
    f32 radius0, radius1;
    f32 spread;
    f32 spin;
    f32 angle;
    f32 width0, width1;
    u32 headColour, tailColour;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgSwirlRecord {
    s32 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    u8 length;
    s32 steps;
    // Orientation of the swirl; the translation is the centre.
    D3DXMATRIX frame;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 previousCentre;
    D3DXVECTOR3 orbit[PRGSWIRL_TRAIL];
    D3DXVECTOR3 centres[PRGSWIRL_TRAIL];
    D3DXVECTOR3 velocity;
    f32 angleX, angleY, angleZ;
    f32 radius0, radius1;
    f32 spread;
    f32 spin;
    f32 angle;
    f32 width0, width1;
    u32 headColour, tailColour;
    PrgEffectLife life;
};

struct PrgEmitterParams4 {
    u32 flags;
    PrgSwirlParams swirl;
    // angleX, angleY, angleZ and orbit angle: minimum and maximum, degrees.
    s16 ranges[8];
    s32 delay;
    s32 lifetime;
    s32 interval;
    u32 count;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 angleOffset;
};

struct PrgEmitter4 {
    u32 flags;
    PrgSwirlParams swirl;
    f32 ranges[8];
    s32 delay;
    s32 lifetime;
    s32 interval;
    u8 count;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 angleOffset;
    u32 user;
    s32 frameCounter;
};

extern PrgSwirlRecord PrgEffectPool4[PRGSWIRL_POOL];
extern PrgEmitter4 PrgEmitters4[PRGEMITTER4_POOL];

PrgSwirlRecord* PrgEffect_Spawn4(const PrgSwirlParams* params);
// Not refused by the configuration itself; the swirls it spawns are.
PrgEmitter4* PrgEffect_SpawnEmitter4(const PrgEmitterParams4* params, u32 user);
void PrgEffect_Reset4(PrgSwirlRecord* record);
void PrgEffect_ResetEmitter4(PrgEmitter4* emitter);
void PrgEffect_UpdateAll4();
void PrgEffect_Draw4(void* record);
