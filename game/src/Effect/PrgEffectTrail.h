// Programmed effect kinds 2 and 3: the four-ribbon trail, sheets stretched
// between up to four paths, and the ribbon trail, the path swept by one
// point of a moving frame.
#pragma once

#include "Effect/PrgEffect.h"

constexpr int PRGRIBBON_POOL = 32;
constexpr int PRGTRAIL_POOL = 48;
constexpr int PRGRIBBON_COUNT = 4;
// Points of one path's history.
constexpr int PRGTRAIL_HISTORY = 130;

// Kind-3 flags besides the shared ones.
constexpr u32 PRGTRAIL_TEXTURED = 0x40;
constexpr u32 PRGTRAIL_CENTRE_FADE = 0x80;
constexpr u32 PRGTRAIL_CAP = 0x200;
constexpr u32 PRGTRAIL_DIAMOND = 0x400;
constexpr u32 PRGTRAIL_BEADED = 0x800;
constexpr u32 PRGTRAIL_HEAD_STAYS = 0x1000;
constexpr u32 PRGTRAIL_HEAD_FLIES = 0x2000;
constexpr u32 PRGTRAIL_DRIFT_ALONG = 0x4000;
constexpr u32 PRGTRAIL_DRIFT_X = 0x8000;
constexpr u32 PRGTRAIL_DRIFT_Y = 0x10000;
constexpr u32 PRGTRAIL_DRIFT_Z = 0x20000;
constexpr u32 PRGTRAIL_DRIFT = 0x40000;

// Kind-2 flags besides the shared ones.
constexpr u32 PRGRIBBON_TAIL_FADE = 0x40;
constexpr u32 PRGRIBBON_DIAMOND = 0x80;
constexpr u32 PRGRIBBON_HEADS_STOP = 0x100;
constexpr u32 PRGRIBBON_FREEZE = 0x200;
constexpr u32 PRGRIBBON_FOLLOW_AFTER_STOP = 0x400;
constexpr u32 PRGRIBBON_DRIFT = 0x800;
constexpr u32 PRGRIBBON_DRIFT_ALONG = 0x1000;

struct PrgTrailParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    u8 segments;
    u8 subSteps;
    u16 unused3;
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    f32 headWidth, tailWidth;
    u32 centreColour, edgeColour;
    f32 uRepeat, vSize;
    f32 uSpeed, vSpeed;
    D3DXVECTOR3 drift;
    u32 unused19;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

// One path: its frame, the head's history and the last three heads.
struct PrgTrailPath {
    const D3DXMATRIX* matrix;
    D3DXVECTOR3 offset;
    D3DXVECTOR3 points[PRGTRAIL_HISTORY];
    D3DXVECTOR3 current, previous, second;
};

struct PrgTrailRecord {
    s32 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    u8 segments;
    u8 subSteps;
    // Index of the last history point.
    s32 lastPoint;
    PrgTrailPath path;
    D3DXVECTOR3 drift;
    D3DXVECTOR3 lastStep;
    f32 headWidth, tailWidth;
    u32 centreColour, edgeColour;
    f32 uRepeat, vSize;
    f32 uSpeed, vSpeed;
    f32 uOffset, vOffset;
    PrgEffectLife life;
};

struct PrgRibbonParams {
    u32 flags;
    u32 blendMode;
    tagKIV2DOBJ* texture;
    u8 segments;
    u8 subSteps;
    u16 unused3;
    const D3DXMATRIX* matrix[PRGRIBBON_COUNT];
    D3DXVECTOR3 offset[PRGRIBBON_COUNT];
    u32 colour[PRGRIBBON_COUNT];
    D3DXVECTOR3 drift;
    f32 tailScale;
    s32 delay, fadeIn, hold, fadeOut;
    u32 layers;
};

struct PrgRibbonRecord {
    s32 state;
    u32 flags;
    u8 blendMode;
    tagKIV2DOBJ* texture;
    u8 segments;
    u8 subSteps;
    s32 lastPoint;
    // Ribbons in use: the first that many slots.
    s32 ribbonCount;
    PrgTrailPath ribbons[PRGRIBBON_COUNT];
    u32 colour[PRGRIBBON_COUNT];
    D3DXVECTOR3 drift;
    f32 tailScale;
    PrgEffectLife life;
};

extern PrgRibbonRecord PrgEffectPool2[PRGRIBBON_POOL];
extern PrgTrailRecord PrgEffectPool3[PRGTRAIL_POOL];

PrgRibbonRecord* PrgEffect_Spawn2(const PrgRibbonParams* params);
PrgTrailRecord* PrgEffect_Spawn3(const PrgTrailParams* params);
void PrgEffect_Reset2(PrgRibbonRecord* record);
void PrgEffect_Reset3(PrgTrailRecord* record);
void PrgEffect_UpdateAll2();
void PrgEffect_UpdateAll3();
void PrgEffect_Draw2(void* record);
void PrgEffect_Draw3(void* record);
