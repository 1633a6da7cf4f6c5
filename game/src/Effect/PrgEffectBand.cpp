/*
 * Bands and camera-facing discs are kept in two fixed pools and go through the same cycle: spawn
 * copies the parameters, update rebuilds the world-space points, draw builds vertices from them.
 * An update first waits out the delay, then computes the geometry from the current life counter,
 * and steps the life last. A record that ends is reset in that same update, so the draw that
 * follows skips it. The screen-copy flag changes only the texture and its coordinates, not the
 * shape.
 */
#include "Effect/PrgEffectBand.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"

#include <algorithm>
#include <cmath>

PrgBandRecord PrgEffectPool0[PRGBAND_POOL];
PrgRingRecord PrgEffectPool1[PRGRING_POOL];

namespace {

// Exchanges two whole rows, which swaps two axes of a matrix whose rows are its axes.
void SwapRows(D3DXMATRIX* m, int a, int b)
{
    for (int c = 0; c < 4; ++c) {
        std::swap(m->m[a][c], m->m[b][c]);
    }
}

// The followed matrix's rotation (axes exchanged as the flags say) or the
// identity, then turned by the spawn angles unless the band faces the camera.
void BandOrientation(PrgBandRecord* record)
{
    if (record->matrix) {
        // The rows are copied with their length, so a scaled owner also scales the band. The ring
        // below normalises them instead.
        record->orientation = *record->matrix;
        if (record->flags & PRGBAND_SWAP_XY) {
            SwapRows(&record->orientation, 0, 1);
        }
        if (record->flags & PRGBAND_SWAP_XZ) {
            SwapRows(&record->orientation, 0, 2);
        }
        if (record->flags & PRGBAND_SWAP_YZ) {
            SwapRows(&record->orientation, 1, 2);
        }
        // Only the rotation is wanted here; the place of the band is held in centre.
        record->orientation._41 = record->orientation._42 = record->orientation._43 = 0.0f;
    } else {
        KIV_MtxIdentity(&record->orientation);
    }
    // The update replaces the orientation of such a band with the camera's, so the angles would be
    // lost anyway.
    if (record->flags & PRGBAND_FACE_CAMERA) {
        return;
    }
    D3DXMATRIX rotation;
    // Each turn is multiplied on the right, so with row vectors it acts after the owner's
    // rotation: about the world's X, then Y, then Z axis. Changing the order changes the result.
    if (record->angles[0] != 0.0f) {
        D3DXMatrixRotationX(&rotation, record->angles[0] * 0.017453292f);
        D3DXMatrixMultiply(&record->orientation, &record->orientation, &rotation);
    }
    if (record->angles[1] != 0.0f) {
        D3DXMatrixRotationY(&rotation, record->angles[1] * 0.017453292f);
        D3DXMatrixMultiply(&record->orientation, &record->orientation, &rotation);
    }
    if (record->angles[2] != 0.0f) {
        D3DXMatrixRotationZ(&rotation, record->angles[2] * 0.017453292f);
        D3DXMatrixMultiply(&record->orientation, &record->orientation, &rotation);
    }
}

// Straight blend over the whole life. From 2 to 6 at counter 15 of 60 gives 4 * 15 / 60 + 2 = 3. A
// total of zero or less has no end to move toward, so the first value stays; this also avoids the
// division by zero.
f32 LifeLerp(f32 from, f32 to, const PrgEffectLife& life)
{
    if (life.total <= 0) {
        return from;
    }
    return (to - from) * static_cast<f32>(life.lifeCounter) / static_cast<f32>(life.total) + from;
}

void UpdateBand(PrgBandRecord* record)
{
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    // A negative radius would carry the points through the centre to the other side, so it is held
    // at 0.
    const f32 innerRadius = std::max(LifeLerp(record->innerRadius0, record->innerRadius1, record->life), 0.0f);
    const f32 outerRadius = std::max(LifeLerp(record->outerRadius0, record->outerRadius1, record->life), 0.0f);
    // Without the follow flag the position is a world point and the orientation made at spawn
    // stays in use, even if the owner turns later.
    if ((record->flags & PRGBAND_FOLLOW) && record->matrix) {
        KIV_Vec3Transform(&record->centre, record->matrix, &record->position);
        BandOrientation(record);
    } else {
        record->centre = record->position;
    }
    const bool facing = (record->flags & PRGBAND_FACE_CAMERA) != 0;
    // This has to come after the follow branch, which writes the same matrix.
    if (facing) {
        Orb_GetViewInvMtx(&record->orientation, 0);
    }
    // The points are spread evenly: with 8 segments they stand 45 degrees apart. The first is not
    // stored again at the end; the draw closes the loop.
    for (int i = 0; i < record->segments; ++i) {
        const f32 angle = static_cast<f32>(i) * 360.0f / static_cast<f32>(record->segments);
        const f32 s = PrgEffect_Sin(angle);
        const f32 c = PrgEffect_Cos(angle);
        D3DXVECTOR3 inner;
        D3DXVECTOR3 outer;
        // A facing band lies flat in the camera's XY plane and ignores both heights. Otherwise the
        // circles lie in XZ, each at its own height, so different heights give a cone or a tube.
        if (facing) {
            inner = D3DXVECTOR3(innerRadius * s, innerRadius * c, 0.0f);
            outer = D3DXVECTOR3(outerRadius * s, outerRadius * c, 0.0f);
        } else {
            inner = D3DXVECTOR3(innerRadius * s, record->innerHeight, innerRadius * c);
            outer = D3DXVECTOR3(outerRadius * s, record->outerHeight, outerRadius * c);
        }
        KIV_Vec3TransformNormal(&inner, &record->orientation, &inner);
        KIV_Vec3TransformNormal(&outer, &record->orientation, &outer);
        KIV_Vec3Add(&record->inner[i], &record->centre, &inner);
        KIV_Vec3Add(&record->outer[i], &record->centre, &outer);
    }
    // Stepped after the geometry, so the first visible frame uses the starting radii.
    record->state = PrgEffect_LifeStep(record->state, record->flags, &record->life);
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset0(record);
    }
}

void UpdateRing(PrgRingRecord* record)
{
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    // This must come before the matrix is tested below. Once it is cleared, position is read as a
    // world point, which is why the last centre is copied into it.
    if ((record->flags & PRGEFFECT_STOP) && record->matrix) {
        // Let go of the owner; the fade-out stays where the ring was.
        record->matrix = nullptr;
        record->position = record->centre;
    }
    const f32 radius = std::max(LifeLerp(record->radius0, record->radius1, record->life), 0.0f);
    if (record->matrix) {
        // The axes of a copy are made unit length, so the owner's scale does not stretch the
        // offset.
        D3DXMATRIX frame = *record->matrix;
        for (int row = 0; row < 3; ++row) {
            D3DXVECTOR3 axis;
            KIV_GetMtxRow(&axis, row, &frame);
            KIV_Vec3Normalize(&axis, &axis);
            KIV_SetMtxRow(&frame, row, &axis);
        }
        KIV_Vec3Transform(&record->centre, &frame, &record->position);
    } else {
        record->centre = record->position;
    }
    // The inverse view turns the flat circle toward camera 0, and aspectX stretches it along that
    // camera's horizontal axis.
    const D3DXMATRIX& basis = KIV_InvViewMtx[0];
    for (int i = 0; i < PRGRING_RIM; ++i) {
        const f32 angle = 22.5f * static_cast<f32>(i);
        D3DXVECTOR3 rim(radius * PrgEffect_Sin(angle) * record->aspectX, radius * PrgEffect_Cos(angle), 0.0f);
        KIV_Vec3TransformNormal(&rim, &basis, &rim);
        KIV_Vec3Add(&record->rim[i], &record->centre, &rim);
    }
    record->state = PrgEffect_LifeStep(record->state, record->flags, &record->life);
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset1(record);
    }
}

} // namespace

// Zeroing alone is not enough: state 0 is PRGEFFECT_WAITING and the update would take the record
// for a live one.
void PrgEffect_Reset0(PrgBandRecord* record)
{
    *record = PrgBandRecord{};
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

void PrgEffect_Reset1(PrgRingRecord* record)
{
    *record = PrgRingRecord{};
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

// Returns null when the effect is refused or the pool is full. The segment count is cut to its low
// byte before it is limited, so 300 becomes 44 and then 40, and 256 becomes 0 and then 1. At least
// 1 is needed because the update and the draw divide by it.
PrgBandRecord* PrgEffect_Spawn0(const PrgBandParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgBandRecord& record : PrgEffectPool0) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgBandRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = PrgEffect_FilterFlags(params->flags, PRGEFFECT_SCREEN_COPY);
        record.blendMode = static_cast<u8>(params->blendMode);
        record.texture = params->texture;
        // The point arrays hold 40.
        record.segments = static_cast<u8>(std::clamp<u32>(params->segments & 0xFF, 1, PRGBAND_MAX_SEGMENTS));
        record.matrix = params->matrix;
        record.position = params->position;
        record.centre = params->position;
        record.innerRadius0 = params->innerRadius0;
        record.outerRadius0 = params->outerRadius0;
        record.innerRadius1 = params->innerRadius1;
        record.outerRadius1 = params->outerRadius1;
        record.innerHeight = params->innerHeight;
        record.outerHeight = params->outerHeight;
        record.innerColour = params->innerColour;
        record.outerColour = params->outerColour;
        record.wave0 = params->wave0;
        record.wave1 = params->wave1;
        // Turns a strength into a scale about the centre: 1 leaves the picture as it is, and 1.2
        // becomes 0.8, which samples nearer the centre and so enlarges it.
        record.refraction = 2.0f - params->refraction;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        record.angles[0] = params->angleX;
        record.angles[1] = params->angleY;
        record.angles[2] = params->angleZ;
        // Needs the flags, matrix and angles set above. For a band that neither follows nor faces
        // the camera this is the only time the orientation is made.
        BandOrientation(&record);
        return &record;
    }
    return nullptr;
}

// Returns null on refusal or a full pool. The matrix is kept as a pointer and read on the updates
// after the delay, until a stop releases it, so the owner must keep it alive that long.
PrgRingRecord* PrgEffect_Spawn1(const PrgRingParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgRingRecord& record : PrgEffectPool1) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgRingRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = PrgEffect_FilterFlags(params->flags, PRGEFFECT_SCREEN_COPY);
        record.blendMode = static_cast<u8>(params->blendMode);
        record.texture = params->texture;
        record.matrix = params->matrix;
        record.position = params->position;
        record.centre = params->position;
        record.radius0 = params->radius0;
        record.radius1 = params->radius1;
        record.aspectX = params->aspectX;
        record.centreColour = params->centreColour;
        record.rimColour = params->rimColour;
        record.refraction = 2.0f - params->refraction;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

void PrgEffect_UpdateAll0()
{
    for (PrgBandRecord& record : PrgEffectPool0) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateBand(&record);
        }
    }
}

void PrgEffect_UpdateAll1()
{
    for (PrgRingRecord& record : PrgEffectPool1) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateRing(&record);
        }
    }
}

void PrgEffect_Draw0(void* handle)
{
    PrgBandRecord* record = static_cast<PrgBandRecord*>(handle);
    // Covers free and waiting records; their points have not been computed yet.
    if (record->state <= PRGEFFECT_WAITING) {
        return;
    }
    const bool screenCopy = (record->flags & PRGEFFECT_SCREEN_COPY) != 0;
    const int segments = record->segments;
    const f32 wave = record->life.total < 0 ? record->wave0 : LifeLerp(record->wave0, record->wave1, record->life);
    f32 centreU = 0.0f;
    f32 centreV = 0.0f;
    if (screenCopy) {
        PrgEffect_ScreenUV(&record->centre, &centreU, &centreV);
    }
    KIVLVERTEX vertices[(PRGBAND_MAX_SEGMENTS + 1) * 2];
    // Goes one step past the last segment and wraps to point 0, which closes the strip. 40
    // segments give 82 vertices and 80 triangles.
    for (int i = 0; i <= segments; ++i) {
        const int point = i % segments;
        // The wave is an angle in degrees spread around the band, and its cosine dims the alpha.
        // With 360 the band is full at the start and half way round and dark at the quarters; with
        // 0 it is even. Using the wrapped point gives the closing pair the same alpha as the
        // first.
        const f32 angle = wave * static_cast<f32>(point) / static_cast<f32>(segments);
        const f32 factor = record->life.intensity * std::fabs(PrgEffect_Cos(angle));
        const D3DXVECTOR3& outer = record->outer[point];
        const D3DXVECTOR3& inner = record->inner[point];
        KIVLVERTEX& o = vertices[i * 2];
        KIVLVERTEX& n = vertices[i * 2 + 1];
        o = {outer.x, outer.y, outer.z, PrgEffect_ScaleAlpha(record->outerColour, factor), 0.0f, 0.0f};
        n = {inner.x, inner.y, inner.z, PrgEffect_ScaleAlpha(record->innerColour, factor), 0.0f, 0.0f};
        if (screenCopy) {
            PrgEffect_RefractUV(&outer, centreU, centreV, record->refraction, &o.u, &o.v);
            PrgEffect_RefractUV(&inner, centreU, centreV, record->refraction, &n.u, &n.v);
        }
    }
    PrgEffect_BeginDraw(record->flags, screenCopy);
    // The texture is used only for the screen copy; otherwise the band is drawn in plain vertex
    // colours.
    PrgEffect_Render(vertices, static_cast<u32>(segments * 2), screenCopy ? record->texture : nullptr,
                     record->blendMode, D3DPT_TRIANGLESTRIP, record->life.layers);
    PrgEffect_EndDraw(screenCopy);
}

void PrgEffect_Draw1(void* handle)
{
    PrgRingRecord* record = static_cast<PrgRingRecord*>(handle);
    if (record->state <= PRGEFFECT_WAITING) {
        return;
    }
    const bool screenCopy = (record->flags & PRGEFFECT_SCREEN_COPY) != 0;
    f32 centreU = 0.0f;
    f32 centreV = 0.0f;
    if (screenCopy) {
        PrgEffect_ScreenUV(&record->centre, &centreU, &centreV);
    }
    // A fan: the centre, the 16 rim points and the first rim point again, 18 vertices for 16
    // triangles.
    KIVLVERTEX vertices[PRGRING_RIM + 2];
    const D3DXVECTOR3& centre = record->centre;
    vertices[0] = {centre.x, centre.y, centre.z, PrgEffect_ScaleAlpha(record->centreColour, record->life.intensity),
                   centreU, centreV};
    const u32 rimColour = PrgEffect_ScaleAlpha(record->rimColour, record->life.intensity);
    for (int i = 0; i <= PRGRING_RIM; ++i) {
        const D3DXVECTOR3& rim = record->rim[i % PRGRING_RIM];
        KIVLVERTEX& vertex = vertices[i + 1];
        vertex = {rim.x, rim.y, rim.z, rimColour, 0.0f, 0.0f};
        if (screenCopy) {
            PrgEffect_RefractUV(&rim, centreU, centreV, record->refraction, &vertex.u, &vertex.v);
        }
    }
    PrgEffect_BeginDraw(record->flags, screenCopy);
    PrgEffect_Render(vertices, PRGRING_RIM, screenCopy ? record->texture : nullptr, record->blendMode,
                     D3DPT_TRIANGLEFAN, record->life.layers);
    PrgEffect_EndDraw(screenCopy);
}
