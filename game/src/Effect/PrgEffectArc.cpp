/*
 * Arcs leave an emitter in bursts and grow from a fixed root toward a moving tip. Each update
 * first settles the emitter (delay, position, new arcs) and then advances the arcs in use, those
 * just started included. An arc is a chain of points rebuilt from remembered directions, so it
 * keeps its jagged shape while its speed stretches it. Drawing turns the chains into strips and
 * leaves the record as it was. Records must be reset before first use, because zeroed memory reads
 * as PRGEFFECT_WAITING, not as free.
 */
#include "Effect/PrgEffectArc.h"

#include "KIV/KIV_Math.h"

#include <algorithm>
#include <iterator>
#include <cmath>

PrgArcRecord PrgEffectPool5[PRGARC_POOL];

namespace {

// `direction` turned away from itself by two angles (degrees).
D3DXVECTOR3 Turned(const D3DXVECTOR3& direction, f32 a, f32 b)
{
    D3DXMATRIX basis;
    KIV_MtxIdentity(&basis);
    KIV_MtxFromDir(&basis, 1, &direction);
    D3DXVECTOR3 local;
    KIV_Vec3FromPolar(&local, a, b);
    D3DXVECTOR3 out;
    KIV_Vec3TransformNormal(&out, &basis, &local);
    KIV_Vec3Normalize(&out, &out);
    return out;
}

// Overwrites the slot completely, so nothing of the arc that used it before survives. The life
// gets one layer because drawing takes the layer count from the emitter's parameters.
void StartArc(PrgArcRecord* record, PrgArc* arc)
{
    const PrgArcParams& p = record->params;
    *arc = PrgArc{};
    arc->inUse = true;
    PrgEffect_SetLife(&arc->life, 0, KIV_RandInt(0, p.fadeInMin, p.fadeInMax), KIV_RandInt(0, p.holdMin, p.holdMax),
                      KIV_RandInt(0, p.fadeOutMin, p.fadeOutMax), 1);
    D3DXMATRIX basis;
    KIV_MtxIdentity(&basis);
    KIV_MtxFromDir(&basis, 1, &p.direction);
    const f32 a = KIV_RandFloat(0, -p.spread, p.spread);
    const f32 b = KIV_RandFloat(0, -p.spread, p.spread);
    D3DXVECTOR3 local;
    KIV_Vec3FromPolar(&local, a, b);
    KIV_Vec3TransformNormal(&arc->heading, &basis, &local);
    KIV_Vec3Normalize(&arc->heading, &arc->heading);
    // The root lies at a random place on a circle of p.radius around the emitter. The circle has
    // no Y part in the basis built from the direction, so it turns with that direction.
    const f32 around = KIV_RandFloat(0, 0.0f, 360.0f);
    D3DXVECTOR3 rim(p.radius * PrgEffect_Sin(around), 0.0f, p.radius * PrgEffect_Cos(around));
    KIV_Vec3TransformNormal(&rim, &basis, &rim);
    D3DXVECTOR3 start;
    KIV_Vec3Add(&start, &record->emitterPosition, &rim);
    // The last point is not moved again and stays the root. The others are rebuilt from it on each
    // update.
    std::fill(std::begin(arc->points), std::end(arc->points), start);
    arc->headWidth = KIV_RandFloat(0, p.headWidthMin, p.headWidthMax);
    arc->tailWidth = KIV_RandFloat(0, p.tailWidthMin, p.tailWidthMax);
    arc->scrollSpeed = KIV_RandFloat(0, p.vSpeedMin, p.vSpeedMax);
}

void UpdateArc(const PrgArcParams& p, PrgArc* arc)
{
    const f32 total = static_cast<f32>(std::max(arc->life.total, 1));
    arc->speed = KIV_Ease(0.0f, p.speed, arc->life.lifeCounter, arc->life.total, -3);
    for (int j = 0; j < PRGARC_POINTS; ++j) {
        // A direction of zero length has not been chosen yet, so it has no drift to add up.
        if (KIV_Vec3Length(&arc->directions[j]) >= 0.001f) {
            KIV_Vec3Add(&arc->wander[j], &arc->wander[j], &arc->wanderStep[j]);
        }
    }
    // One sixteenth of the speed is the length of a segment. At speed 4 a segment is 0.25 long, so
    // four segments share a direction before the next one is used.
    const f32 step = arc->speed * 0.0625f;
    f32 length = 0.0f;
    int j = 0;
    for (int k = PRGARC_POINTS - 2; k >= 0; --k) {
        D3DXVECTOR3& direction = arc->directions[j];
        // A direction is chosen once, when the growing arc first reaches it, and is then kept.
        // Choosing again on each update would make the whole arc flicker.
        if (KIV_Vec3Length(&direction) < 0.001f) {
            const D3DXVECTOR3& previous = j == 0 ? arc->heading : arc->directions[j - 1];
            direction = Turned(previous, KIV_RandFloat(0, -p.jitter, p.jitter), KIV_RandFloat(0, -p.jitter, p.jitter));
            // Directions chosen late in the life drift less: the limit is 0.02 at the start and
            // 0.01 at counter 20 of 40.
            const f32 a = 0.02f * (1.0f - static_cast<f32>(arc->life.lifeCounter) / total);
            arc->wanderStep[j] = D3DXVECTOR3(KIV_RandFloat(0, -a, a), KIV_RandFloat(0, -a, a), KIV_RandFloat(0, -a, a));
        }
        D3DXVECTOR3 move;
        KIV_Vec3Scale(&move, &direction, step);
        KIV_Vec3Add(&move, &move, &arc->wander[j]);
        KIV_Vec3Add(&arc->points[k], &arc->points[k + 1], &move);
        const f32 before = std::floor(length);
        length += step;
        // The index moves on when the summed length passes a whole number, and stops at the last
        // direction.
        if (std::floor(length) > before) {
            j = std::min(j + 1, PRGARC_POINTS - 1);
        }
    }
    arc->scroll += arc->scrollSpeed;
    // The flags are passed as 0, so a stop request on the emitter does not reach its arcs; they
    // live out their own times.
    arc->state = PrgEffect_LifeStep(arc->state, 0, &arc->life);
    if (arc->state == PRGEFFECT_ENDED) {
        arc->inUse = false;
    }
}

void UpdateEmitter(PrgArcRecord* record)
{
    PrgArcParams& p = record->params;
    const bool stop = (record->control & PRGEFFECT_STOP) != 0;
    if (stop) {
        p.delay = 0;
    }
    // A delay of 2 skips two updates and starts on the third. A stop sets it to 0 first, so this
    // update goes straight on to the clean-up below.
    p.delay -= 1;
    if (p.delay >= 0) {
        return;
    }
    record->state = PRGEFFECT_HOLDING;
    // After a stop the matrix is no longer read and the emitter stays at its last position.
    if (!stop) {
        if (p.matrix) {
            D3DXMATRIX frame = *p.matrix;
            // Unit axes take the owner's scale out of the offset. The work is done on a copy, so
            // the owner's matrix is untouched.
            for (int row = 0; row < 3; ++row) {
                D3DXVECTOR3 axis;
                KIV_GetMtxRow(&axis, row, &frame);
                KIV_Vec3Normalize(&axis, &axis);
                KIV_SetMtxRow(&frame, row, &axis);
            }
            KIV_Vec3Transform(&record->emitterPosition, &frame, &p.position);
        } else {
            record->emitterPosition = p.position;
        }
    }
    // A negative maxArcs means no limit. The limit is tested before a burst and not inside it.
    const bool exhausted = p.maxArcs >= 0 && record->emitted >= p.maxArcs;
    if (!stop && !exhausted) {
        record->burstCounter += 1;
        // The first burst comes at once. Later ones come when the counter is a multiple of the
        // interval, which each started arc draws anew; an interval of 0 or less leaves only the
        // first burst.
        if (record->burstCounter == 1 || (record->interval > 0 && record->burstCounter % record->interval == 0)) {
            for (int started = 0; started < p.burst; ++started) {
                PrgArc* free = nullptr;
                for (PrgArc& arc : record->arcs) {
                    if (!arc.inUse) {
                        free = &arc;
                        break;
                    }
                }
                // With no slot left the rest of the burst is dropped, not postponed.
                if (!free) {
                    break;
                }
                StartArc(record, free);
                record->emitted += 1;
                record->interval = KIV_RandInt(0, p.intervalMin, p.intervalMax);
            }
        }
    }
    bool busy = false;
    for (PrgArc& arc : record->arcs) {
        if (arc.inUse) {
            UpdateArc(p, &arc);
            busy = busy || arc.inUse;
        }
    }
    // The record is freed only after its last arc has ended, so a stopped emitter can stay in the
    // pool for a while.
    const bool done = stop || (p.maxArcs >= 0 && record->emitted >= p.maxArcs);
    if (done && !busy) {
        PrgEffect_Reset5(record);
    }
}

} // namespace

void PrgEffect_Reset5(PrgArcRecord* record)
{
    *record = PrgArcRecord{};
    record->state = PRGEFFECT_FREE;
    record->control = PRGEFFECT_FREE_FLAGS;
}

// Returns null when the configuration refuses the effect or the pool is full. The parameters are
// copied, but the matrix and texture stay pointers and must outlive their use by the record.
PrgArcRecord* PrgEffect_Spawn5(const PrgArcParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgArcRecord& record : PrgEffectPool5) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgArcRecord{};
        record.state = PRGEFFECT_WAITING;
        record.params = *params;
        record.params.flags = PrgEffect_FilterFlags(params->flags, PRGEFFECT_SCREEN_COPY);
        record.interval = KIV_RandInt(0, params->intervalMin, params->intervalMax);
        return &record;
    }
    return nullptr;
}

void PrgEffect_UpdateAll5()
{
    for (PrgArcRecord& record : PrgEffectPool5) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateEmitter(&record);
        }
    }
}

void PrgEffect_Draw5(void* handle)
{
    PrgArcRecord* record = static_cast<PrgArcRecord*>(handle);
    const PrgArcParams& p = record->params;
    if (record->state <= PRGEFFECT_WAITING || (p.flags & PRGEFFECT_SCREEN_COPY)) {
        return;
    }
    const bool textured = (p.flags & PRGARC_TEXTURED) != 0;
    PrgEffect_BeginDraw(p.flags, false);
    for (const PrgArc& arc : record->arcs) {
        if (!arc.inUse) {
            continue;
        }
        KIVLVERTEX strip[PRGARC_POINTS * 2];
        int count = 0;
        for (int i = 0; i < PRGARC_POINTS; ++i) {
            D3DXVECTOR3 segment;
            if (i < PRGARC_POINTS - 1) {
                KIV_Vec3Sub(&segment, &arc.points[i], &arc.points[i + 1]);
            } else {
                KIV_Vec3Sub(&segment, &arc.points[i - 1], &arc.points[i]);
            }
            // Points that still lie together give no direction for the side vector, so the strip
            // ends here.
            if (KIV_Vec3Length(&segment) < 0.001f) {
                break;
            }
            const f32 t = static_cast<f32>(i) / static_cast<f32>(PRGARC_POINTS);
            D3DXVECTOR3 side = PrgEffect_Side(segment);
            KIV_Vec3Scale(&side, &side, KIV_Lerp(arc.headWidth, arc.tailWidth, t));
            const u32 colour = PrgEffect_ScaleAlpha(PrgEffect_LerpColour(p.headColour, p.tailColour, t), arc.life.intensity);
            const f32 v = p.vRepeat * t + arc.scroll;
            D3DXVECTOR3 a;
            D3DXVECTOR3 b;
            KIV_Vec3Add(&a, &arc.points[i], &side);
            KIV_Vec3Sub(&b, &arc.points[i], &side);
            strip[count++] = {a.x, a.y, a.z, colour, 0.0f, v};
            strip[count++] = {b.x, b.y, b.z, colour, 1.0f, v};
        }
        // Two points, four vertices, are the least that make a piece of strip. A full arc has 32
        // vertices and 30 triangles.
        if (count < 4) {
            continue;
        }
        PrgEffect_Render(strip, static_cast<u32>(count - 2), textured ? p.texture : nullptr,
                         static_cast<u8>(p.blendMode), D3DPT_TRIANGLESTRIP, static_cast<u8>(p.layers));
    }
    PrgEffect_EndDraw(false);
}
