// Programmed effect kinds 0 and 1: the band, a closed strip between two
// circles whose radii change over its life, and the ring, a camera-facing
// disc of 16 rim points.
#pragma once

#include "Effect/PrgEffect.h"

constexpr int PRGBAND_POOL = 32;
constexpr int PRGRING_POOL = 32;
// Sizes the point arrays of the record and the vertex array of the draw. The count is stored in a
// u8, so this must not pass 255.
constexpr int PRGBAND_MAX_SEGMENTS = 40;
// The update places the points in fixed steps of 22.5 degrees, so the two must change together.
constexpr int PRGRING_RIM = 16;

// Band flags besides the shared ones.
constexpr u32 PRGBAND_FACE_CAMERA = 0x40;
// Reads the matrix again on each update. Without it the matrix gives only the orientation, once,
// at spawn.
constexpr u32 PRGBAND_FOLLOW = 0x80;
// The swaps are applied in the order XY, XZ, YZ, so setting several of them combines them.
constexpr u32 PRGBAND_SWAP_XY = 0x100;
constexpr u32 PRGBAND_SWAP_XZ = 0x200;
constexpr u32 PRGBAND_SWAP_YZ = 0x400;

struct PrgBandParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    u32 segments;
    const D3DXMATRIX* matrix;
    // An offset in the matrix's frame when following, otherwise a world point.
    D3DXVECTOR3 position;
    f32 angleX, angleY, angleZ;
    f32 innerRadius0, outerRadius0;
    f32 innerRadius1, outerRadius1;
    // Not used by a band that faces the camera.
    f32 innerHeight, outerHeight;
    u32 innerColour, outerColour;
    // Degrees of the brightness wave around the band, at the start and end of the life.
    f32 wave0, wave1;
    f32 refraction;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgBandRecord {
    s32 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    u8 segments;
    D3DXMATRIX orientation;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 position;
    D3DXVECTOR3 centre;
    // Degrees, applied again whenever the orientation is rebuilt.
    f32 angles[3];
    // World-space points, valid once the delay has run out.
    D3DXVECTOR3 inner[PRGBAND_MAX_SEGMENTS];
    D3DXVECTOR3 outer[PRGBAND_MAX_SEGMENTS];
    f32 innerRadius0, outerRadius0, innerRadius1, outerRadius1;
    f32 innerHeight, outerHeight;
    u32 innerColour, outerColour;
    f32 wave0, wave1;
    f32 refraction;
    PrgEffectLife life;
};

struct PrgRingParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    // May be null, and position is then a world point.
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 position;
    f32 radius0, radius1;
    f32 aspectX;
    u32 centreColour, rimColour;
    f32 refraction;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgRingRecord {
    s32 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 position;
    D3DXVECTOR3 centre;
    D3DXVECTOR3 rim[PRGRING_RIM];
    f32 radius0, radius1;
    f32 aspectX;
    u32 centreColour, rimColour;
    // Stored as 2 minus the parameter, ready to use as a scale.
    f32 refraction;
    PrgEffectLife life;
};

extern PrgBandRecord PrgEffectPool0[PRGBAND_POOL];
extern PrgRingRecord PrgEffectPool1[PRGRING_POOL];

PrgBandRecord* PrgEffect_Spawn0(const PrgBandParams* params);
PrgRingRecord* PrgEffect_Spawn1(const PrgRingParams* params);
void PrgEffect_Reset0(PrgBandRecord* record);
void PrgEffect_Reset1(PrgRingRecord* record);
void PrgEffect_UpdateAll0();
void PrgEffect_UpdateAll1();
void PrgEffect_Draw0(void* record);
void PrgEffect_Draw1(void* record);
