/*
 * Draws ribbons left behind by points that circle a moving centre, and runs the emitters that
 * spawn them in bursts. A swirl's frame carries its orientation and centre; the update turns an
 * offset and an orbit angle into world points and pushes them onto two parallel arrays, newest
 * first. The draw pairs those arrays index by index and widens them into a triangle strip.
 * Emitters hold a template of swirl parameters, which they copy and vary before passing it to the
 * ordinary spawn.
 */
#include "Effect/PrgEffectSwirl.h"

#include "KIV/KIV_Math.h"

#include <algorithm>
#include <cmath>

PrgSwirlRecord PrgEffectPool4[PRGSWIRL_POOL];
PrgEmitter4 PrgEmitters4[PRGEMITTER4_POOL];

namespace {

// The rotation part of the frame turned by the swirl's three angles
// (multiplied on the right), its translation kept.
void TurnByAngles(PrgSwirlRecord* record)
{
    // Multiplying on the right would also swing the translation around the origin, so it is taken
    // out first and put back last. The angles are in degrees and applied in the order X, Y, Z;
    // changing that order changes the result.
    const D3DXVECTOR3 translation(record->frame._41, record->frame._42, record->frame._43);
    record->frame._41 = record->frame._42 = record->frame._43 = 0.0f;
    D3DXMATRIX rotation;
    if (record->angleX != 0.0f) {
        D3DXMatrixRotationX(&rotation, record->angleX * 0.017453292f);
        D3DXMatrixMultiply(&record->frame, &record->frame, &rotation);
    }
    if (record->angleY != 0.0f) {
        D3DXMatrixRotationY(&rotation, record->angleY * 0.017453292f);
        D3DXMatrixMultiply(&record->frame, &record->frame, &rotation);
    }
    if (record->angleZ != 0.0f) {
        D3DXMatrixRotationZ(&rotation, record->angleZ * 0.017453292f);
        D3DXMatrixMultiply(&record->frame, &record->frame, &rotation);
    }
    KIV_SetMtxRow(&record->frame, 3, &translation);
}

D3DXVECTOR3 CentreOf(const PrgSwirlRecord& record)
{
    return D3DXVECTOR3(record.frame._41, record.frame._42, record.frame._43);
}

void UpdateSwirl(PrgSwirlRecord* record)
{
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    // The clamps keep the loops inside the trail arrays and keep steps from being a zero divisor.
    const int length = std::clamp<int>(record->length, 1, PRGSWIRL_TRAIL);
    const int steps = std::max(record->steps, 1);
    // Each step adds one trail point, which smooths fast spins: a spin of 20 with 4 steps advances
    // 5 degrees per point. The velocity is not divided, so it counts per step, not per update.
    for (int step = 0; step < steps; ++step) {
        // Copying runs from the tail towards the head so that no entry is overwritten before it
        // has moved on; the oldest point drops out.
        for (int i = length - 1; i > 0; --i) {
            record->orbit[i] = record->orbit[i - 1];
            record->centres[i] = record->centres[i - 1];
        }
        // An attached swirl follows the matrix's translation, not its rotation.
        if (record->matrix) {
            const D3DXVECTOR3 translation(record->matrix->_41, record->matrix->_42, record->matrix->_43);
            KIV_SetMtxRow(&record->frame, 3, &translation);
        }
        // previousCentre still holds the spawn position on the first started update, so movement
        // during the delay would be taken for motion if the frame were turned then.
        if ((record->flags & PRGSWIRL_TURN) && record->life.frameCounter >= 1) {
            const D3DXVECTOR3 centre = CentreOf(*record);
            D3DXVECTOR3 motion;
            KIV_Vec3Sub(&motion, &centre, &record->previousCentre);
            // With hardly any motion there is no usable direction, so the frame keeps its last
            // orientation.
            if (KIV_Vec3Length(&motion) > 0.0001f) {
                KIV_MtxFromDirAxis(&record->frame, 0, 1, &motion);
                TurnByAngles(record);
            }
        }
        KIV_Vec3Add(&record->offset, &record->offset, &record->velocity);
        // The radius follows the life counter: from 10 to 30 with a total of 40, counter 10 gives
        // 15. The counter does not move inside this loop, so all steps of one update share a
        // radius.
        f32 radius = record->radius0;
        if (record->life.total > 0) {
            radius += (record->radius1 - record->radius0) * static_cast<f32>(record->life.lifeCounter) /
                      static_cast<f32>(record->life.total);
        }
        // The orbit is a circle in the frame's local XZ plane around the offset. Angle 0 lies on
        // +Z and 90 on +X, before the frame turns and places it.
        const D3DXVECTOR3 orbit(record->offset.x + radius * PrgEffect_Sin(record->angle), record->offset.y,
                                record->offset.z + radius * PrgEffect_Cos(record->angle));
        KIV_Vec3Transform(&record->orbit[0], &record->frame, &orbit);
        KIV_Vec3Transform(&record->centres[0], &record->frame, &record->offset);
        record->angle += record->spin / static_cast<f32>(steps);
    }
    // Stored after the loop, so that all steps measure their motion from the same earlier centre.
    record->previousCentre = CentreOf(*record);
    // The spawn leaves the trail zeroed. Filling it with the first real point keeps the ribbon
    // from stretching to the world origin.
    if (record->life.frameCounter == 0) {
        std::fill(record->orbit + 1, record->orbit + length, record->orbit[0]);
        std::fill(record->centres + 1, record->centres + length, record->centres[0]);
    }
    record->state = PrgEffect_LifeStep(record->state, record->flags, &record->life);
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset4(record);
    }
}

void UpdateEmitter(PrgEmitter4* emitter)
{
    // A delay of 0 acts on the first update, while a delay of 3 skips three updates and acts on
    // the fourth. A stop request also waits for this countdown.
    emitter->delay -= 1;
    if (emitter->delay >= 0) {
        return;
    }
    const bool stop = (emitter->flags & PRGEMITTER4_STOP) != 0;
    // An interval of 5 bursts at frames 0, 5 and 10. Zero or less bursts on each update and must
    // be tested first, as it would break the modulo.
    const bool burst = emitter->interval <= 0 || emitter->frameCounter % emitter->interval == 0;
    if (!stop && burst) {
        D3DXMATRIX frame;
        KIV_MtxIdentity(&frame);
        if (emitter->matrix) {
            // Works on a copy with its three axes normalised, so scale in the matrix does not
            // stretch the offset or affect the angles; the translation row is kept.
            frame = *emitter->matrix;
            for (int row = 0; row < 3; ++row) {
                D3DXVECTOR3 axis;
                KIV_GetMtxRow(&axis, row, &frame);
                KIV_Vec3Normalize(&axis, &axis);
                KIV_SetMtxRow(&frame, row, &axis);
            }
        }
        D3DXVECTOR3 start;
        KIV_Vec3Transform(&start, &frame, &emitter->offset);
        int axisRow = -1;
        // If several axis flags are set, X wins over Y and Y over Z.
        if (emitter->flags & PRGEMITTER4_ALONG_X) {
            axisRow = 0;
        } else if (emitter->flags & PRGEMITTER4_ALONG_Y) {
            axisRow = 1;
        } else if (emitter->flags & PRGEMITTER4_ALONG_Z) {
            axisRow = 2;
        }
        D3DXVECTOR3 base(0.0f, 0.0f, 0.0f);
        if (axisRow >= 0) {
            D3DXVECTOR3 axis;
            KIV_GetMtxRow(&axis, axisRow, &frame);
            KIV_Vec3ToAngle(&base, &axis);
            // Converts radians to the degrees that swirl angles use. The angle offset is added
            // here, so it has no effect without an axis flag.
            KIV_Vec3Scale(&base, &base, 57.29578f);
            KIV_Vec3Add(&base, &base, &emitter->angleOffset);
        }
        for (int i = 0; i < emitter->count; ++i) {
            // Starting from a fresh copy of the template keeps the random angles of one swirl from
            // piling up on the next.
            PrgSwirlParams swirl = emitter->swirl;
            // start is already in world space. Spawn4 uses position as the world centre when the
            // swirl has no matrix, but as a local offset when it has one.
            if (emitter->flags & PRGEMITTER4_AT_OFFSET) {
                swirl.position = start;
            }
            if (axisRow >= 0) {
                swirl.angleX = base.x;
                swirl.angleY = base.y;
                swirl.angleZ = base.z;
            }
            // The ranges are consecutive pairs for X, Y, Z and the starting orbit angle, added to
            // the base or template angles.
            swirl.angleX += KIV_RandFloat(0, emitter->ranges[0], emitter->ranges[1]);
            swirl.angleY += KIV_RandFloat(0, emitter->ranges[2], emitter->ranges[3]);
            swirl.angleZ += KIV_RandFloat(0, emitter->ranges[4], emitter->ranges[5]);
            swirl.angle += KIV_RandFloat(0, emitter->ranges[6], emitter->ranges[7]);
            // The result is ignored: with the pool full, the swirl is dropped and the emitter
            // carries on.
            PrgEffect_Spawn4(&swirl);
        }
    }
    emitter->frameCounter += 1;
    // With lifetime 10 and interval 5, bursts fall on frames 0 and 5 and the slot is released
    // after frame 9. A lifetime of zero still gets one working update.
    if (stop || emitter->frameCounter >= emitter->lifetime) {
        PrgEffect_ResetEmitter4(emitter);
    }
}

u32 ColourStep(u32 head, u32 tail, int i, int n)
{
    u32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int h = static_cast<int>((head >> shift) & 0xFF);
        const int t = static_cast<int>((tail >> shift) & 0xFF);
        // The division comes first and truncates: from 255 to 0 with n = 30 the step is -8, so i =
        // 10 gives 175. The clamp stops a channel from spilling into its neighbours when i passes
        // n; n must not be zero.
        const int c = std::clamp(h + (t - h) / n * i, 0, 255);
        out |= static_cast<u32>(c) << shift;
    }
    return out;
}

} // namespace

void PrgEffect_Reset4(PrgSwirlRecord* record)
{
    *record = PrgSwirlRecord{};
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

// Clearing the flags drops PRGEMITTER4_IN_USE, and that is what frees the slot.
void PrgEffect_ResetEmitter4(PrgEmitter4* emitter)
{
    *emitter = PrgEmitter4{};
}

PrgSwirlRecord* PrgEffect_Spawn4(const PrgSwirlParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgSwirlRecord& record : PrgEffectPool4) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgSwirlRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = PrgEffect_FilterFlags(params->flags, PRGEFFECT_SCREEN_COPY);
        record.blendMode = static_cast<u8>(params->blendMode);
        if (record.blendMode == 16) {
            record.flags |= PRGSWIRL_BLEND16;
        }
        record.texture = params->texture;
        // The low byte is taken before clamping, so 0 and 0x100 both give a length of 1.
        record.length = static_cast<u8>(std::clamp<u32>(params->length & 0xFF, 1, PRGSWIRL_TRAIL));
        record.steps = params->steps;
        record.matrix = params->matrix;
        record.velocity = params->velocity;
        record.angleX = params->angleX;
        record.angleY = params->angleY;
        record.angleZ = params->angleZ;
        KIV_MtxIdentity(&record.frame);
        TurnByAngles(&record);
        // With a matrix, position becomes a local offset and the matrix supplies the centre.
        // Without one, position is the centre itself and the offset starts at zero.
        if (params->matrix) {
            record.offset = params->position;
            const D3DXVECTOR3 translation(params->matrix->_41, params->matrix->_42, params->matrix->_43);
            KIV_SetMtxRow(&record.frame, 3, &translation);
        } else {
            KIV_SetMtxRow(&record.frame, 3, &params->position);
        }
        record.previousCentre = CentreOf(record);
        record.radius0 = params->radius0;
        record.radius1 = params->radius1;
        record.spread = params->spread;
        record.spin = params->spin;
        record.angle = params->angle;
        record.width0 = params->width0;
        record.width1 = params->width1;
        record.headColour = params->headColour;
        record.tailColour = params->tailColour;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

PrgEmitter4* PrgEffect_SpawnEmitter4(const PrgEmitterParams4* params, u32 user)
{
    for (PrgEmitter4& emitter : PrgEmitters4) {
        if (emitter.flags & PRGEMITTER4_IN_USE) {
            continue;
        }
        emitter = PrgEmitter4{};
        // The in-use bit is added here, so callers need not pass it.
        emitter.flags = params->flags | PRGEMITTER4_IN_USE;
        emitter.swirl = params->swirl;
        for (int i = 0; i < 8; ++i) {
            emitter.ranges[i] = static_cast<f32>(params->ranges[i]);
        }
        emitter.delay = params->delay;
        emitter.lifetime = params->lifetime;
        emitter.interval = params->interval;
        emitter.count = static_cast<u8>(params->count);
        emitter.matrix = params->matrix;
        emitter.offset = params->offset;
        emitter.angleOffset = params->angleOffset;
        emitter.user = user;
        return &emitter;
    }
    return nullptr;
}

void PrgEffect_UpdateAll4()
{
    // Emitters run before swirls, so a swirl spawned in this call also gets its first update in
    // it.
    for (PrgEmitter4& emitter : PrgEmitters4) {
        if (emitter.flags & PRGEMITTER4_IN_USE) {
            UpdateEmitter(&emitter);
        }
    }
    for (PrgSwirlRecord& record : PrgEffectPool4) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateSwirl(&record);
        }
    }
}

void PrgEffect_Draw4(void* handle)
{
    PrgSwirlRecord* record = static_cast<PrgSwirlRecord*>(handle);
    // The first started update puts the whole trail on one point, so there is no ribbon to show
    // until later updates spread it out.
    if (record->state <= PRGEFFECT_WAITING || record->life.frameCounter < 2) {
        return;
    }
    const int length = std::clamp<int>(record->length, 1, PRGSWIRL_TRAIL);
    // A young swirl paces its steps by its age: with length 30 and life counter 5, n is 5. The
    // lower bound of 1 protects the divisions by n.
    const int n = std::max(1, std::min(length, record->life.lifeCounter));
    const bool screenCopy = (record->flags & PRGEFFECT_SCREEN_COPY) != 0;
    const bool textured = (record->flags & PRGSWIRL_TEXTURED) != 0;
    const D3DXVECTOR3 current = record->centres[0];
    f32 centreU = 0.0f;
    f32 centreV = 0.0f;
    if (screenCopy) {
        PrgEffect_ScreenUV(&current, &centreU, &centreV);
    }
    // Going from width 4 to 0 with n = 8 changes it by -0.5 per point; the fast flag makes that
    // -1, reaching the end width in half as many points.
    const f32 widthStep = (record->width1 - record->width0) / static_cast<f32>(n) *
                          ((record->flags & PRGSWIRL_FAST_WIDTH) ? 2.0f : 1.0f);
    KIVLVERTEX strip[PRGSWIRL_TRAIL * 2];
    int count = 0;
    // n only paces the width and colour steps, which so run past their
    // ends while the swirl is young; points faded out are left out.
    for (int i = 0; i < length; ++i) {
        const D3DXVECTOR3& orbit = record->orbit[i];
        const D3DXVECTOR3& centre = (record->flags & PRGSWIRL_FROM_CENTRE) ? current : record->centres[i];
        D3DXVECTOR3 out;
        KIV_Vec3Sub(&out, &orbit, &centre);
        D3DXVECTOR3 middle;
        // Pushes older points further from their centre: with spread 1 and length 30, point 15
        // lies at 1.5 times its recorded distance.
        KIV_Vec3Scale(&middle, &out, 1.0f + record->spread * static_cast<f32>(i) / static_cast<f32>(length));
        KIV_Vec3Add(&middle, &centre, &middle);
        const f32 width = record->width0 + widthStep * static_cast<f32>(i);
        // The ribbon widens along world Y when vertical, otherwise along the line from the centre
        // to the point. The width is applied to both sides, so the full ribbon is twice as wide.
        D3DXVECTOR3 side(0.0f, width, 0.0f);
        if (!(record->flags & PRGSWIRL_VERTICAL)) {
            KIV_Vec3Normalize(&side, &out);
            KIV_Vec3Scale(&side, &side, width);
        }
        const u32 colour = PrgEffect_ScaleAlpha(ColourStep(record->headColour, record->tailColour, i, n),
                                                record->life.intensity);
        // A skipped point leaves no gap: the strip joins the points kept on either side of it.
        if ((colour >> 24) == 0) {
            continue;
        }
        D3DXVECTOR3 a;
        D3DXVECTOR3 b;
        KIV_Vec3Sub(&a, &middle, &side);
        KIV_Vec3Add(&b, &middle, &side);
        const f32 u = static_cast<f32>(i) / static_cast<f32>(length);
        KIVLVERTEX& va = strip[count++];
        KIVLVERTEX& vb = strip[count++];
        va = {a.x, a.y, a.z, colour, u, 0.0f};
        vb = {b.x, b.y, b.z, colour, u, 1.0f};
        // Screen-copy swirls replace the trail coordinates with refracted screen ones, measured
        // against the newest centre.
        if (screenCopy) {
            PrgEffect_RefractUV(&a, centreU, centreV, 1.0f, &va.u, &va.v);
            PrgEffect_RefractUV(&b, centreU, centreV, 1.0f, &vb.u, &vb.v);
        }
    }
    // Two points, or four vertices, are the least that form a ribbon. This also keeps count - 2
    // from wrapping to a huge unsigned number when no point was kept.
    if (count <= 2) {
        return;
    }
    PrgEffect_BeginDraw(record->flags, screenCopy);
    // A strip has two triangles fewer than vertices: 10 points give 20 vertices and 18 triangles.
    PrgEffect_Render(strip, static_cast<u32>(count - 2), (screenCopy || textured) ? record->texture : nullptr,
                     record->blendMode, D3DPT_TRIANGLESTRIP, record->life.layers);
    PrgEffect_EndDraw(screenCopy);
}
