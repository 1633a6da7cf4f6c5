/*
 * Runs three small fixed pools of screen effects: a ring-built lens, a flat quad and a wobble. A
 * spawn claims the first free slot and copies the caller's parameters into it; the update for that
 * kind counts down the delay, animates, then steps the life and resets the slot once it has ended.
 * Drawing reads what the update left behind. The lens and wobble draws take one record, while the
 * quad draw walks its whole pool in one call.
 */
#include "Effect/PrgEffectScreen.h"

#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "Main/Main.h"
#include "OrbSystem.h"

#include <algorithm>
#include <iterator>

PrgLensRecord PrgEffectPool7[PRGLENS_POOL];
PrgScreenRecord PrgEffectPool8[PRGSCREEN_POOL];
PrgWobbleRecord PrgEffectPool9[PRGWOBBLE_POOL];

namespace {

void UpdateLens(PrgLensRecord* record)
{
    // During the delay nothing below runs, so phase and radius keep their spawn values until the
    // lens starts.
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    // The phase is in degrees, kept within one turn so that it does not grow without limit.
    record->phase = KIV_AddWrapF(record->phase, record->spin, 0.0f, 360.0f);
    // The radius is moved by an equal share per update, not recomputed from a counter: going from
    // 10 to 40 with a total of 60 adds 0.5 each time. A total of zero would divide by zero, so the
    // radius then stays as spawned.
    if (record->life.total > 0) {
        record->radius += (record->radius1 - record->radius0) / static_cast<f32>(record->life.total);
    }
    record->state = static_cast<s16>(PrgEffect_LifeStep(record->state, record->flags, &record->life));
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset7(record);
    }
}

// One ring of the lens: segments + 1 vertices around the centre.
void LensRing(const PrgLensRecord& record, const D3DXVECTOR3& centre, int ring, KIVLVERTEX* out)
{
    // Rows 0 and 1 of the inverse view matrix are the camera's right and up axes in world space,
    // so a ring built from them faces the camera.
    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    KIV_GetMtxRow(&right, 0, &KIV_InvViewMtx[0]);
    KIV_GetMtxRow(&up, 1, &KIV_InvViewMtx[0]);
    // Runs from 0 at the centre to 1 at the rim. Draw7 turns away records with zero rings or
    // segments, which both serve as divisors here.
    const f32 part = static_cast<f32>(ring) / static_cast<f32>(record.rings);
    const f32 radius = record.radius * part;
    // Two colour ramps meet at the half radius. With 4 rings, ring 1 has part 0.25 and lies
    // halfway from centre to mid colour; ring 3 has part 0.75 and lies halfway from mid to rim
    // colour.
    const u32 colour = part <= 0.5f ? PrgEffect_LerpColour(record.centreColour, record.midColour, part * 2.0f)
                                    : PrgEffect_LerpColour(record.midColour, record.rimColour, (part - 0.5f) * 2.0f);
    const u32 shown = PrgEffect_ScaleAlpha(colour, record.life.intensity);
    // Each ring wobbles a little behind the one inside it.
    const f32 wobble = PrgEffect_Sin(record.phase + static_cast<f32>(ring) * record.ringStep / static_cast<f32>(record.rings));
    // The loop includes i == segments, whose angle of 360 degrees repeats the first vertex and
    // closes the ring, so out needs room for segments + 1 vertices.
    for (int i = 0; i <= record.segments; ++i) {
        const f32 angle = static_cast<f32>(i) * 360.0f / static_cast<f32>(record.segments);
        const f32 c = PrgEffect_Cos(angle);
        const f32 s = PrgEffect_Sin(angle);
        const D3DXVECTOR3 p(centre.x + (right.x * c + up.x * s) * radius, centre.y + (right.y * c + up.y * s) * radius,
                            centre.z + (right.z * c + up.z * s) * radius);
        KIVLVERTEX& vertex = out[i];
        vertex = {p.x, p.y, p.z, shown, 0.0f, 0.0f};
        // The undistorted screen position must be written first, since the wobble is added on top.
        // With wobbleU 0.02, wobble 0.5 and c = 1, u shifts by 0.01.
        PrgEffect_ScreenUV(&p, &vertex.u, &vertex.v);
        vertex.u += record.wobbleU * wobble * c;
        vertex.v += record.wobbleV * wobble * s;
    }
}

} // namespace

void PrgEffect_Reset7(PrgLensRecord* record)
{
    *record = PrgLensRecord{};
    // The cast makes 0xFFFF into -1 in the s16 state. Spawn7 and UpdateAll7 look for
    // PRGEFFECT_FREE instead, so the two constants must agree once cast.
    record->state = static_cast<s16>(PRGLENS_FREE);
    record->flags = PRGEFFECT_FREE_FLAGS;
}

void PrgEffect_Reset8(PrgScreenRecord* record)
{
    *record = PrgScreenRecord{};
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

void PrgEffect_Reset9(PrgWobbleRecord* record)
{
    *record = PrgWobbleRecord{};
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

// Returns null both when the effect is refused and when all slots are taken, so callers must be
// ready for either.
PrgLensRecord* PrgEffect_Spawn7(const PrgLensParams* params)
{
    if (PrgEffect_IsRefused(true)) {
        return nullptr;
    }
    for (PrgLensRecord& record : PrgEffectPool7) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgLensRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = params->flags;
        record.blendMode = static_cast<u8>(params->blendMode);
        record.texture = params->texture;
        // Only the pointer is kept and Draw7 reads through it at draw time, so the matrix must
        // stay valid as long as the lens can be drawn.
        record.matrix = params->matrix;
        record.offset = params->offset;
        record.position = params->position;
        record.segments = params->segments;
        record.rings = params->rings;
        record.wobbleU = params->wobbleU;
        record.wobbleV = params->wobbleV;
        record.spin = params->spin;
        record.ringStep = params->ringStep;
        record.radius0 = params->radius0;
        record.radius1 = params->radius1;
        // UpdateLens adds to this value, so it has to start at radius0.
        record.radius = params->radius0;
        record.centreColour = params->centreColour;
        record.midColour = params->midColour;
        record.rimColour = params->rimColour;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

PrgScreenRecord* PrgEffect_Spawn8(const PrgScreenParams* params)
{
    if (PrgEffect_IsRefused(true)) {
        return nullptr;
    }
    for (PrgScreenRecord& record : PrgEffectPool8) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgScreenRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = params->flags;
        // The parameters carry no texture for this kind; the pointer held by SceneWorkTexture at
        // spawn time is used for the whole life.
        record.texture = SceneWorkTexture;
        record.colour = params->colour;
        record.x = params->x;
        record.y = params->y;
        record.width = params->width;
        record.height = params->height;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

PrgWobbleRecord* PrgEffect_Spawn9(const PrgWobbleParams* params)
{
    if (PrgEffect_IsRefused(true)) {
        return nullptr;
    }
    for (PrgWobbleRecord& record : PrgEffectPool9) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgWobbleRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = params->flags;
        record.texture = SceneWorkTexture;
        std::copy(std::begin(params->speeds), std::end(params->speeds), record.speeds);
        std::copy(std::begin(params->values), std::end(params->values), record.values);
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

void PrgEffect_UpdateAll7()
{
    for (PrgLensRecord& record : PrgEffectPool7) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateLens(&record);
        }
    }
}

void PrgEffect_UpdateAll8()
{
    for (PrgScreenRecord& record : PrgEffectPool8) {
        // The free test comes first so that the delay of an unused slot is not counted down.
        if (record.state == PRGEFFECT_FREE || !PrgEffect_LifeDelay(record.flags, &record.life)) {
            continue;
        }
        record.state = PrgEffect_LifeStep(record.state, record.flags, &record.life);
        if (record.state == PRGEFFECT_ENDED) {
            PrgEffect_Reset8(&record);
        }
    }
}

void PrgEffect_UpdateAll9()
{
    for (PrgWobbleRecord& record : PrgEffectPool9) {
        if (record.state == PRGEFFECT_FREE || !PrgEffect_LifeDelay(record.flags, &record.life)) {
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            record.phases[i] += record.speeds[i];
            // Phases wrap at two full turns: 719 plus a speed of 3 gives 722, which becomes 2. One
            // correction is enough while a speed stays within 720 either way.
            if (record.phases[i] > 720.0f) {
                record.phases[i] -= 720.0f;
            } else if (record.phases[i] < -720.0f) {
                record.phases[i] += 720.0f;
            }
        }
        record.state = PrgEffect_LifeStep(record.state, record.flags, &record.life);
        if (record.state == PRGEFFECT_ENDED) {
            PrgEffect_Reset9(&record);
        }
    }
}

void PrgEffect_Draw7(void* handle)
{
    PrgLensRecord* record = static_cast<PrgLensRecord*>(handle);
    // Besides unstarted records, this stops zero counts from reaching the divisions in LensRing.
    if (record->state <= PRGEFFECT_WAITING || record->segments == 0 || record->rings == 0) {
        return;
    }
    D3DXVECTOR3 centre = record->position;
    // An attached lens takes its centre from the matrix as it stands now; otherwise the fixed
    // position is used.
    if (record->matrix) {
        KIV_Vec3Transform(&centre, record->matrix, &record->offset);
    }
    // segments is a u8, so a ring has at most 256 vertices. That just fits the ring buffers, and
    // two interleaved rings just fit the batch of 512; widening the field would need larger
    // arrays.
    const int perRing = record->segments + 1;
    // Rings are built two at a time: the fan in the middle, then a strip
    // between each ring and the next.
    KIVLVERTEX inside[256];
    KIVLVERTEX outside[256];
    KIVLVERTEX batch[512];
    LensRing(*record, centre, 0, inside);
    LensRing(*record, centre, 1, outside);
    PrgEffect_BeginDraw(record->flags, true);
    // Ring 0 has radius zero, so its vertices all lie on the centre and one serves as the hub. A
    // fan of 16 segments takes this hub plus 17 ring vertices for 16 triangles.
    batch[0] = inside[0];
    std::copy(outside, outside + perRing, batch + 1);
    PrgEffect_Render(batch, record->segments, record->texture, record->blendMode, D3DPT_TRIANGLEFAN,
                     record->life.layers);
    for (int ring = 1; ring < record->rings; ++ring) {
        // The previous outer ring becomes the inner one, so it need not be built again and both
        // strips share the same edge.
        std::copy(outside, outside + perRing, inside);
        LensRing(*record, centre, ring + 1, outside);
        // Outer and inner vertices alternate to form the strip: 16 segments give 34 vertices and
        // 32 triangles.
        for (int i = 0; i < perRing; ++i) {
            batch[i * 2] = outside[i];
            batch[i * 2 + 1] = inside[i];
        }
        PrgEffect_Render(batch, static_cast<u32>(record->segments * 2), record->texture, record->blendMode,
                         D3DPT_TRIANGLESTRIP, record->life.layers);
    }
    PrgEffect_EndDraw(true);
}

void PrgEffect_DrawAll8(void*)
{
    // The source rectangle covers the current display mode, with 640 by 480 used when there is no
    // system instance.
    f32 sourceWidth = 640.0f;
    f32 sourceHeight = 480.0f;
    if (const Orb::System* settings = Orb::System::mpInstance) {
        const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(settings->mDisplayMode);
        sourceWidth = static_cast<f32>(size.width);
        sourceHeight = static_cast<f32>(size.height);
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    for (PrgScreenRecord& record : PrgEffectPool8) {
        if (record.state == PRGEFFECT_FREE) {
            continue;
        }
        if (record.state == PRGEFFECT_WAITING) {
            break;
        }
        // Clamping keeps filtering at the quad's border from picking up texels of the opposite
        // edge. The sampler is set to wrap afterwards, whatever mode it had before.
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        const u32 colour = PrgEffect_ScaleAlpha(record.colour, record.life.intensity);
        // The same quad is drawn again for each layer, which strengthens it; zero layers draw
        // nothing.
        for (u8 layer = 0; layer < record.life.layers; ++layer) {
            KIV_Render2DObject(static_cast<f32>(record.x), static_cast<f32>(record.y), static_cast<f32>(record.width),
                               static_cast<f32>(record.height), record.texture, 0, 0, static_cast<s32>(sourceWidth),
                               static_cast<s32>(sourceHeight), 0, colour);
        }
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
}

void PrgEffect_Draw9(void* handle)
{
    const PrgWobbleRecord* record = static_cast<const PrgWobbleRecord*>(handle);
    if (record->state <= PRGEFFECT_WAITING) {
        return;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
