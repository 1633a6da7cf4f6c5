// The engine's light table (four fixed-function lights that model drawing
// reads for its shader constants) and fog table (a current record and four
// indexed ones, as timed values). The device's lights of the same indices
// are left disabled: code that wants them lit enables them itself.
#pragma once

#include "Core/OrbTypes.h"
#include "Utility/OrbTransValue.h"
#include "port/d3d9.h"

constexpr u32 OXLIGHT_COUNT = 4;
constexpr u32 OXFOG_COUNT = 4;

// Every function does nothing for an index outside the table.
void OXLIGHT_Reset(u32 index);
void OXLIGHT_ResetAll();
// Marks the light in use and hands it to the device (still disabled).
void OXLIGHT_Set(u32 index);
// The record of a light in use; null otherwise.
D3DLIGHT9* OXLIGHT_Get(u32 index);
// Colours as 0xAARRGGBB; specular and ambient leave alpha as it is.
void OXLIGHT_SetDiffuse(u32 index, D3DCOLOR argb);
void OXLIGHT_SetSpecular(u32 index, D3DCOLOR argb);
void OXLIGHT_SetAmbient(u32 index, D3DCOLOR argb);
void OXLIGHT_GetDirection(u32 index, float out[3]);
void OXLIGHT_SetDirection(u32 index, const float v[3]);
void OXLIGHT_SetDirectionXYZ(u32 index, float x, float y, float z);
// Lights 0 and 1 in use with the engine's defaults, 2 and 3 reset.
void OXLIGHT_SetDefault();

struct OXFOG_T {
    Orb::TransFloat near;
    Orb::TransFloat far;
    // r, g, b, a
    Orb::TransVec4 colour;
};

// The current record.
OXFOG_T* OXFOG_Get();
// Current: 10 to 40 in (0.7, 0.9, 1.0, 0.0); indexed: 5 to 50 in white with
// alpha 0. Running transitions stop.
void OXFOG_Reset();
// The current record when index < 0, else indexed record `index` (0..3).
void OXFOG_Set(float near, float far, D3DCOLOR argb, int index);
