/*
 * Keeps the light and fog records in program memory, where drawing code can read them back, and
 * copies a light to the device on request. The light setters change just the record; OXLIGHT_Set
 * then marks it in use, sends it to the device and leaves the device light off. OXLIGHT_Get gives
 * out a record only while that mark is set, and OXLIGHT_Reset clears it. A setter called after
 * OXLIGHT_Set alters what OXLIGHT_Get shows, but the device keeps the earlier values until the
 * next OXLIGHT_Set.
 */
#include "Graphics/OrbLightFog.h"

#include "Graphics/OrbGraphics.h"

namespace {

D3DLIGHT9 S_Light[OXLIGHT_COUNT];
u8 S_LightEnable[OXLIGHT_COUNT];

// The current record, then the four indexed ones.
OXFOG_T S_Fog[1 + OXFOG_COUNT];

// Splits 0xAARRGGBB into floats from 0 to 1: 0x80FF0000 gives r 1.0, g and b 0, and a 128 / 255,
// about 0.502.
D3DCOLORVALUE ColourOf(D3DCOLOR argb)
{
    return D3DCOLORVALUE{static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
                         static_cast<float>((argb >> 24) & 0xFF) / 255.0f};
}

// Red, green and blue of the colour; alpha stays.
void SetRgb(D3DCOLORVALUE* target, D3DCOLOR argb)
{
    const D3DCOLORVALUE colour = ColourOf(argb);
    target->r = colour.r;
    target->g = colour.g;
    target->b = colour.b;
}

void EnableDeviceLight(u32 index, BOOL enable)
{
    if (IDirect3DDevice9* device = OXDX_GetDevice()) {
        device->LightEnable(index, enable);
    }
}

void SetFog(OXFOG_T* fog, float near, float far, const D3DXVECTOR4& colour)
{
    fog->near.set(near);
    fog->far.set(far);
    fog->colour.set(&colour);
}

} // namespace

void OXLIGHT_Reset(u32 index)
{
    if (index >= OXLIGHT_COUNT) {
        return;
    }
    EnableDeviceLight(index, FALSE);
    S_LightEnable[index] = 0;
    D3DLIGHT9& light = S_Light[index];
    light = D3DLIGHT9{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.0f, 0.0f, 0.0f, 0.0f};
    light.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    // Red only: the engine's reset light is not a grey.
    light.Ambient = {0.2f, 0.0f, 0.0f, 0.0f};
    light.Position = {0.0f, 0.0f, 0.0f};
    light.Direction = {1.0f, 0.0f, 0.0f};
    light.Range = 0.0f;
    light.Falloff = 1.0f;
    light.Attenuation0 = 0.0f;
    light.Attenuation1 = 1.0f;
    light.Attenuation2 = 0.0f;
    light.Theta = 0.0f;
    light.Phi = 0.0f;
}

void OXLIGHT_ResetAll()
{
    for (u32 i = 0; i < OXLIGHT_COUNT; ++i) {
        OXLIGHT_Reset(i);
    }
}

void OXLIGHT_Set(u32 index)
{
    if (index >= OXLIGHT_COUNT) {
        return;
    }
    // Marked even when there is no device, so OXLIGHT_Get works from the record alone.
    S_LightEnable[index] = 1;
    if (IDirect3DDevice9* device = OXDX_GetDevice()) {
        device->SetLight(index, &S_Light[index]);
        device->LightEnable(index, FALSE);
    }
}

D3DLIGHT9* OXLIGHT_Get(u32 index)
{
    return index < OXLIGHT_COUNT && S_LightEnable[index] ? &S_Light[index] : nullptr;
}

void OXLIGHT_SetDiffuse(u32 index, D3DCOLOR argb)
{
    if (index < OXLIGHT_COUNT) {
        S_Light[index].Diffuse = ColourOf(argb);
    }
}

void OXLIGHT_SetSpecular(u32 index, D3DCOLOR argb)
{
    if (index < OXLIGHT_COUNT) {
        SetRgb(&S_Light[index].Specular, argb);
    }
}

void OXLIGHT_SetAmbient(u32 index, D3DCOLOR argb)
{
    if (index < OXLIGHT_COUNT) {
        SetRgb(&S_Light[index].Ambient, argb);
    }
}

// For an index outside the table the output is left untouched, so the caller's earlier contents
// remain.
void OXLIGHT_GetDirection(u32 index, float out[3])
{
    if (index < OXLIGHT_COUNT) {
        const D3DVECTOR& direction = S_Light[index].Direction;
        out[0] = direction.x;
        out[1] = direction.y;
        out[2] = direction.z;
    }
}

void OXLIGHT_SetDirection(u32 index, const float v[3])
{
    OXLIGHT_SetDirectionXYZ(index, v[0], v[1], v[2]);
}

void OXLIGHT_SetDirectionXYZ(u32 index, float x, float y, float z)
{
    if (index < OXLIGHT_COUNT) {
        S_Light[index].Direction = {x, y, z};
    }
}

void OXLIGHT_SetDefault()
{
    OXLIGHT_ResetAll();

    OXLIGHT_SetDiffuse(0, 0xFF000000);
    // Red 0x30 is 48 / 255, about 0.19; alpha stays at the 0 that OXLIGHT_ResetAll has just set.
    OXLIGHT_SetAmbient(0, 0x00300000);
    OXLIGHT_SetSpecular(0, 0x00000000);
    OXLIGHT_SetDirectionXYZ(0, -0.28f, -0.03f, -0.96f);
    OXLIGHT_Set(0);

    OXLIGHT_SetDiffuse(1, 0x80000000);
    OXLIGHT_SetAmbient(1, 0x00300000);
    OXLIGHT_SetSpecular(1, 0x00000000);
    OXLIGHT_SetDirectionXYZ(1, 0.0f, 0.0f, 1.0f);
    OXLIGHT_Set(1);
}

OXFOG_T* OXFOG_Get()
{
    return &S_Fog[0];
}

void OXFOG_Reset()
{
    SetFog(&S_Fog[0], 10.0f, 40.0f, D3DXVECTOR4(0.7f, 0.9f, 1.0f, 0.0f));
    for (u32 i = 0; i < OXFOG_COUNT; ++i) {
        SetFog(&S_Fog[1 + i], 5.0f, 50.0f, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f));
    }
}

void OXFOG_Set(float near, float far, D3DCOLOR argb, int index)
{
    if (index >= static_cast<int>(OXFOG_COUNT)) {
        return;
    }
    const D3DCOLORVALUE colour = ColourOf(argb);
    // Slot 0 is the current record, so index 0 goes to slot 1 and index 3 to slot 4, while a
    // negative index picks slot 0.
    SetFog(&S_Fog[index < 0 ? 0 : 1 + index], near, far, D3DXVECTOR4(colour.r, colour.g, colour.b, colour.a));
}
