// Programmed effects: ten kinds of effects whose geometry is rebuilt every
// frame from a few parameters (bands, rings, ribbons, swirls, arcs,
// cables, lenses and screen copies). This unit is their shared frame: the
// life cycle, the draw gate with its three passes, the update and draw
// tables, the effect textures, the stop request and the suppression by the
// configuration. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Primitive.h"
#include "port/d3dxmath.h"

constexpr int PRGEFFECT_KINDS = 10;
constexpr int PRGEFFECT_TEXTURES = 10;

// Record states.
constexpr s32 PRGEFFECT_FREE = -1;
constexpr s32 PRGEFFECT_WAITING = 0;
constexpr s32 PRGEFFECT_FADE_IN = 1;
constexpr s32 PRGEFFECT_HOLDING = 2;
constexpr s32 PRGEFFECT_FADE_OUT = 3;
constexpr s32 PRGEFFECT_ENDED = 4;

// Flags shared by the kinds.
constexpr u32 PRGEFFECT_ZTEST = 0x1;
constexpr u32 PRGEFFECT_LATE = 0x4;
constexpr u32 PRGEFFECT_STOP = 0x8;
constexpr u32 PRGEFFECT_FREE_FLAGS = 0x10;
constexpr u32 PRGEFFECT_SCREEN_COPY = 0x20;

struct PrgEffectLife {
    s32 delay;
    s32 fadeIn;
    // -1: until stopped.
    s32 hold;
    s32 fadeOut;
    s32 total;
    s32 lifeCounter;
    s32 frameCounter;
    f32 intensity;
    u8 layers;
};

using PrgEffectUpdateFunc = void (*)();
using PrgEffectDrawFunc = void (*)(void* record);

extern tagKIV2DOBJ* PrgEffectTextures[PRGEFFECT_TEXTURES];
extern const PrgEffectUpdateFunc PrgEffectUpdateTable[PRGEFFECT_KINDS];
extern const PrgEffectDrawFunc PrgEffectDrawTable[PRGEFFECT_KINDS];

// Loads "DATA/IMAGE/2D/PRGEFT%02d" up to the first number that is missing
// and frees every record of every kind.
void PrgEffect_Initialize();
void PrgEffect_Release();
void PrgEffect_UpdateAll();
// The draw gate: pass 0 takes blend modes 0, 8 and 16, pass 1 modes 1, 2,
// 4 and 5, pass 2 every late record and every record that adds the screen
// copy (modes 1 and 5), which must not read its own glow back.
void PrgEffect_DrawRecord(void* record, s32 pass, s32 state, u32 flags, u8 blendMode, s32 kind);
// Every record of kinds 0 to 7 offered to the gate (the 3D effect draw).
void PrgEffect_DrawWorldKinds(s32 pass);
// Every record of kinds 8 and 9 offered to the gate with blend mode 16 (the
// game render, before and after the screen copy).
void PrgEffect_DrawScreenKinds(s32 pass);
// A record of kinds 0 to 8 that is not free holds `texture` (it may draw
// with it now or later in its life).
bool PrgEffect_HoldsTexture(const tagKIV2DOBJ* texture);
// The record fades out and frees itself; null and freed records are left
// alone.
void PrgEffect_Stop(void* record);

// Shared by the kinds.
// True when the configuration refuses the spawn (effects off; blur off for
// the screen-copy kinds).
bool PrgEffect_IsRefused(bool screenCopyKind);
// The flags with the screen-copy bit cleared when blur effects are off.
u32 PrgEffect_FilterFlags(u32 flags, u32 screenCopyBit);
void PrgEffect_SetLife(PrgEffectLife* life, s32 delay, s32 fadeIn, s32 hold, s32 fadeOut, u32 layers);
// Steps 1 and 2 of the life cycle: false while the delay runs.
bool PrgEffect_LifeDelay(u32 flags, PrgEffectLife* life);
// Steps 3 to 5: counters, state and intensity. Returns the new state;
// PRGEFFECT_ENDED means the caller frees the record.
s32 PrgEffect_LifeStep(s32 state, u32 flags, PrgEffectLife* life);
// Z-test from flag 0x1; clamped addressing for a screen copy.
void PrgEffect_BeginDraw(u32 flags, bool screenCopy);
void PrgEffect_EndDraw(bool screenCopy);
// Texture coordinates of a world point on the screen copy: camera 0's
// viewport pixel + 0.5 over the back buffer, clamped to the rendered area.
void PrgEffect_ScreenUV(const D3DXVECTOR3* point, f32* u, f32* v);
// Screen-copy coordinates of a point, scaled about the centre's by `scale`.
void PrgEffect_RefractUV(const D3DXVECTOR3* point, f32 centreU, f32 centreV, f32 scale, f32* u, f32* v);
// Sine and cosine of an angle in degrees, from the KIV sine table.
f32 PrgEffect_Sin(f32 degrees);
f32 PrgEffect_Cos(f32 degrees);
// Each channel (alpha too) from `from` toward `to` by t, truncated.
u32 PrgEffect_LerpColour(u32 from, u32 to, f32 t);
// The colour with its alpha multiplied by the factor, rounded.
u32 PrgEffect_ScaleAlpha(u32 colour, f32 factor);
// Camera 0's viewing direction (row 2 of its inverse view).
D3DXVECTOR3 PrgEffect_ViewDirection();
// The unit vector across a strip at a point whose direction is `direction`.
D3DXVECTOR3 PrgEffect_Side(const D3DXVECTOR3& direction);
// `layers` polygon draws of the vertices.
void PrgEffect_Render(const KIVLVERTEX* vertices, u32 primitives, tagKIV2DOBJ* texture, u8 blendMode,
                      D3DPRIMITIVETYPE type, u8 layers);
