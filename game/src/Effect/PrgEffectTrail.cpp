/*
 * Keeps two pools of effects whose shape comes from a history of where moving points have been. A
 * spawn claims the first free slot, keeps pointers to the caller's matrices and fills the history
 * with the starting point. Each update moves the history toward the tail, writes the new head from
 * index 0 on, then steps the life and clears the slot once that has ended. The draw calls leave
 * the record unchanged and rebuild their triangle strips from the history, so what they show
 * depends on the updates made before. Both effects share the path helpers, and sub-steps smooth a
 * fast head by adding several points per update.
 */
#include "Effect/PrgEffectTrail.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"

#include <algorithm>
#include <iterator>
#include <cmath>

// Slots are reused in place, so a pointer returned by a spawn stands for that effect only until
// its update resets the record.
PrgRibbonRecord PrgEffectPool2[PRGRIBBON_POOL];
PrgTrailRecord PrgEffectPool3[PRGTRAIL_POOL];

namespace {

// Two vertices per point. A ribbon sheet is the largest user: 2 for the current heads plus 2 for
// each of up to 130 points, 262 of the 264 here.
constexpr int kMaxStrip = (PRGTRAIL_HISTORY + 2) * 2;

// The history length of segments x subSteps points, within the arrays.
s32 LastPoint(u8 segments, u8 subSteps)
{
    // A subSteps of 0 counts as 1 and the product is held between 1 and 130: 20 x 4 gives 80
    // points and last index 79, 40 x 4 is cut from 160 to 130 and gives 129, and 0 segments give
    // index 0.
    const s32 points = std::clamp(static_cast<s32>(segments) * std::max<s32>(subSteps, 1), 1, PRGTRAIL_HISTORY);
    return points - 1;
}

// The matrix is read through its pointer at each call, which is how a path follows a moving frame.
// It has to stay valid for as long as the head is being advanced. Without a matrix the offset
// itself is the position.
D3DXVECTOR3 HeadOf(const PrgTrailPath& path)
{
    if (!path.matrix) {
        return path.offset;
    }
    D3DXVECTOR3 head;
    KIV_Vec3Transform(&head, path.matrix, &path.offset);
    return head;
}

void StartPath(PrgTrailPath* path, const D3DXMATRIX* matrix, const D3DXVECTOR3& offset)
{
    path->matrix = matrix;
    path->offset = offset;
    const D3DXVECTOR3 head = HeadOf(*path);
    // All three heads start equal, so the spline has defined input before the path has moved.
    path->current = path->previous = path->second = head;
    std::fill(std::begin(path->points), std::end(path->points), head);
}

// Every point one place toward the tail, `times` times.
void ShiftHistory(PrgTrailPath* path, s32 last, int times)
{
    for (int pass = 0; pass < times; ++pass) {
        // Runs from the tail to the head so that each point is copied before it is overwritten.
        // Afterwards the first places still hold the old head; PlaceHead rewrites as many of them
        // as there were passes.
        for (s32 i = last; i > 0; --i) {
            path->points[i] = path->points[i - 1];
        }
    }
}

// Drifted points then pulled halfway toward their predecessors.
void DriftHistory(PrgTrailPath* path, s32 last, int times, const D3DXVECTOR3& drift, bool alongPath,
                  const D3DXVECTOR3* axis)
{
    // Point 0 is left out because PlaceHead sets it. The loop climbs, so with alongPath the
    // direction points to a neighbour that has already drifted in this update. alongPath takes
    // precedence over axis; with neither, the drift is added as it is.
    for (s32 i = 1; i <= last; ++i) {
        D3DXVECTOR3 step = drift;
        if (alongPath) {
            D3DXVECTOR3 toward;
            KIV_Vec3Sub(&toward, &path->points[i - 1], &path->points[i]);
            KIV_Vec3Normalize(&toward, &toward);
            KIV_Vec3Mul(&step, &drift, &toward);
        } else if (axis) {
            KIV_Vec3Mul(&step, &drift, axis);
        }
        KIV_Vec3Add(&path->points[i], &path->points[i], &step);
    }
    // This replaces ShiftHistory when drifting: points are pulled after the head instead of
    // copied. Going from the tail, each one uses its neighbour's position from before the pass, so
    // 0, 4, 8 along one axis becomes 0, 2, 6 after one pass.
    for (int pass = 0; pass < times; ++pass) {
        for (s32 i = last; i > 0; --i) {
            D3DXVECTOR3& p = path->points[i];
            const D3DXVECTOR3& q = path->points[i - 1];
            p.x += (q.x - p.x) * 0.5f;
            p.y += (q.y - p.y) * 0.5f;
            p.z += (q.z - p.z) * 0.5f;
        }
    }
}

void AdvanceHead(PrgTrailPath* path)
{
    // The oldest is replaced first; in any other order a head would be overwritten before it is
    // handed on.
    path->second = path->previous;
    path->previous = path->current;
    path->current = HeadOf(*path);
}

// The new head points: the head itself, or sub-steps on the spline through
// the last three heads.
void PlaceHead(PrgTrailPath* path, int subSteps)
{
    if (subSteps <= 1) {
        path->points[0] = path->current;
        return;
    }
    // With four sub-steps, points 0 to 3 are taken at the parameters 0, 0.25, 0.5 and 0.75. The
    // caller has to move the history by the same number of places beforehand, or the spacing along
    // the trail would be wrong.
    for (int k = 0; k < subSteps; ++k) {
        KIV_Vec3Spline(&path->points[k], &path->current, &path->previous, &path->second,
                       static_cast<f32>(k) / static_cast<f32>(subSteps));
    }
}

// The matrix's normalised axis chosen by the drift flags, if any.
bool DriftAxis(const PrgTrailRecord& record, D3DXVECTOR3* axis)
{
    // The first flag set in the order X, Y, Z wins. With none set, or without a matrix, axis stays
    // unwritten and the result is false, so UpdateTrail passes no axis on.
    int row = -1;
    if (record.flags & PRGTRAIL_DRIFT_X) {
        row = 0;
    } else if (record.flags & PRGTRAIL_DRIFT_Y) {
        row = 1;
    } else if (record.flags & PRGTRAIL_DRIFT_Z) {
        row = 2;
    }
    if (row < 0 || !record.path.matrix) {
        return false;
    }
    KIV_GetMtxRow(axis, row, record.path.matrix);
    KIV_Vec3Normalize(axis, axis);
    return true;
}

// The history moves first, while index 0 still holds the old head, then the head is placed and
// last the life is stepped. Nothing moves until PrgEffect_LifeDelay returns true.
void UpdateTrail(PrgTrailRecord* record)
{
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    PrgTrailPath& path = record->path;
    const s32 last = record->lastPoint;
    const int subSteps = std::max<int>(record->subSteps, 1);
    // A stop request and the fade-out both count as ending. The history keeps moving in either
    // case, so with PRGTRAIL_HEAD_STAYS the tail runs up into the resting head.
    const bool ending = (record->flags & PRGEFFECT_STOP) || record->state == PRGEFFECT_FADE_OUT;

    if (record->flags & PRGTRAIL_DRIFT) {
        D3DXVECTOR3 axis;
        const bool hasAxis = DriftAxis(*record, &axis);
        DriftHistory(&path, last, subSteps, record->drift, (record->flags & PRGTRAIL_DRIFT_ALONG) != 0,
                     hasAxis ? &axis : nullptr);
    } else {
        ShiftHistory(&path, last, subSteps);
    }

    // Neither way of moving the history touches index 0, so this is still the head of the previous
    // update.
    const D3DXVECTOR3 oldHead = path.points[0];
    if (ending && (record->flags & PRGTRAIL_HEAD_STAYS)) {
        // The head stays where it is.
    } else if (ending && (record->flags & PRGTRAIL_HEAD_FLIES)) {
        // The head leaves its matrix and goes on in a straight line, by the same step at each
        // update.
        path.second = path.previous;
        path.previous = path.current;
        KIV_Vec3Add(&path.current, &path.current, &record->lastStep);
    } else {
        AdvanceHead(&path);
    }
    PlaceHead(&path, subSteps);
    // Left alone during the ending, so lastStep keeps the final movement made while the head still
    // followed its frame.
    if (!ending) {
        KIV_Vec3Sub(&record->lastStep, &path.points[0], &oldHead);
    }
    Value_StepFloat(&record->uOffset, 0.0f, 1.0f, record->uSpeed, 1);
    Value_StepFloat(&record->vOffset, 0.0f, 1.0f, record->vSpeed, 1);
    // On the first update after the delay the whole history is gathered at the new head. Otherwise
    // the strip would begin by spanning the way from where the effect was spawned.
    if (record->life.frameCounter == 0) {
        std::fill(path.points + 1, path.points + last + 1, path.points[0]);
    }
    record->state = PrgEffect_LifeStep(record->state, record->flags, &record->life);
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset3(record);
    }
}

// Follows the order of UpdateTrail for ribbonCount paths, which share one drift, one length and
// one life.
void UpdateRibbons(PrgRibbonRecord* record)
{
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    const s32 last = record->lastPoint;
    const int subSteps = std::max<int>(record->subSteps, 1);
    const bool fadingOut = record->state == PRGEFFECT_FADE_OUT;
    // Freezing skips history and heads alike: the sheets keep their shape while the life below
    // still runs to its end.
    const bool frozen = fadingOut && (record->flags & PRGRIBBON_FREEZE);
    // Holding the heads does not hold the history, so the points keep closing up on the last head
    // positions.
    bool advance = !(fadingOut && (record->flags & PRGRIBBON_HEADS_STOP));
    if ((record->flags & PRGEFFECT_STOP) && !(record->flags & PRGRIBBON_FOLLOW_AFTER_STOP)) {
        advance = false;
    }
    for (s32 k = 0; k < record->ribbonCount && !frozen; ++k) {
        PrgTrailPath& path = record->ribbons[k];
        if (record->flags & PRGRIBBON_DRIFT) {
            DriftHistory(&path, last, subSteps, record->drift, (record->flags & PRGRIBBON_DRIFT_ALONG) != 0, nullptr);
        } else {
            ShiftHistory(&path, last, subSteps);
        }
        if (advance) {
            AdvanceHead(&path);
        }
        PlaceHead(&path, subSteps);
    }
    if (record->life.frameCounter == 0) {
        for (s32 k = 0; k < record->ribbonCount; ++k) {
            PrgTrailPath& path = record->ribbons[k];
            std::fill(path.points + 1, path.points + last + 1, path.points[0]);
        }
    }
    record->state = PrgEffect_LifeStep(record->state, record->flags, &record->life);
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset2(record);
    }
}

// 0 at the ends, 1 in the middle of n + 1 points.
f32 Diamond(s32 i, s32 n)
{
    // For n = 4, h is 2 and the points get 0, 0.5, 1, 0.5 and 0. An n below 2 has no middle and
    // returns 0 before h is used as a divisor.
    const s32 h = n / 2;
    if (h <= 0) {
        return 0.0f;
    }
    if (i < h) {
        return static_cast<f32>(i) / static_cast<f32>(h);
    }
    return 1.0f - static_cast<f32>(i - (n + 1) / 2) / static_cast<f32>(h);
}

KIVLVERTEX Vertex(const D3DXVECTOR3& p, u32 colour, f32 u = 0.0f, f32 v = 0.0f)
{
    return {p.x, p.y, p.z, colour, u, v};
}

// Draws a disc of radius headWidth around the head. Its rim is laid out along the first two rows
// of the inverse view matrix, the camera's right and up axes, so it faces the viewer from any
// direction.
void DrawCap(const PrgTrailRecord& record, tagKIV2DOBJ* texture, const D3DXVECTOR3& head)
{
    KIVLVERTEX fan[10];
    fan[0] = Vertex(head, PrgEffect_ScaleAlpha(record.centreColour, record.life.intensity));
    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    KIV_GetMtxRow(&right, 0, &KIV_InvViewMtx[0]);
    KIV_GetMtxRow(&up, 1, &KIV_InvViewMtx[0]);
    const u32 rim = PrgEffect_ScaleAlpha(record.edgeColour, record.life.intensity);
    // Nine rim points make eight triangles; the one at 360 degrees repeats the one at 0 and closes
    // the fan.
    for (int i = 0; i <= 8; ++i) {
        const f32 angle = static_cast<f32>(i) * 45.0f;
        const f32 s = PrgEffect_Sin(angle) * record.headWidth;
        const f32 c = PrgEffect_Cos(angle) * record.headWidth;
        const D3DXVECTOR3 p(head.x + right.x * s + up.x * c, head.y + right.y * s + up.y * c,
                            head.z + right.z * s + up.z * c);
        fan[i + 1] = Vertex(p, rim);
    }
    PrgEffect_Render(fan, 8, texture, record.blendMode, D3DPT_TRIANGLEFAN, record.life.layers);
}

} // namespace

void PrgEffect_Reset2(PrgRibbonRecord* record)
{
    *record = PrgRibbonRecord{};
    // The free marks have to follow the clearing of the whole record, which would wipe them.
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

void PrgEffect_Reset3(PrgTrailRecord* record)
{
    *record = PrgTrailRecord{};
    record->state = PRGEFFECT_FREE;
    record->flags = PRGEFFECT_FREE_FLAGS;
}

// Returns null when the effect is refused or all 48 slots are taken. The parameters are read only
// during the call, but the texture and matrix they point to are kept by pointer and must outlive
// their use by the effect.
PrgTrailRecord* PrgEffect_Spawn3(const PrgTrailParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgTrailRecord& record : PrgEffectPool3) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgTrailRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = PrgEffect_FilterFlags(params->flags, PRGEFFECT_SCREEN_COPY);
        // A drift of 0.01 or shorter does not set the flag by itself, and without the flag the
        // trail uses ShiftHistory.
        if (KIV_Vec3Length(&params->drift) > 0.01f) {
            record.flags |= PRGTRAIL_DRIFT;
        }
        record.blendMode = static_cast<u8>(params->blendMode);
        record.texture = params->texture;
        record.segments = params->segments;
        record.subSteps = params->subSteps;
        record.lastPoint = LastPoint(params->segments, params->subSteps);
        StartPath(&record.path, params->matrix, params->offset);
        record.drift = params->drift;
        record.headWidth = params->headWidth;
        record.tailWidth = params->tailWidth;
        record.centreColour = params->centreColour;
        record.edgeColour = params->edgeColour;
        record.uRepeat = params->uRepeat;
        record.vSize = params->vSize;
        // The record holds both speeds with the opposite sign to the parameters, which matters to
        // code that changes them on a running effect.
        record.uSpeed = -params->uSpeed;
        record.vSpeed = -params->vSpeed;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

// Returns null under the same conditions as PrgEffect_Spawn3, here with 32 slots. At least two
// matrices are needed for anything to be drawn, since a sheet lies between two ribbons.
PrgRibbonRecord* PrgEffect_Spawn2(const PrgRibbonParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgRibbonRecord& record : PrgEffectPool2) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgRibbonRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = PrgEffect_FilterFlags(params->flags, PRGEFFECT_SCREEN_COPY);
        // Unlike in PrgEffect_Spawn3 there is no threshold: any component other than zero turns
        // the drift on.
        if (params->drift.x != 0.0f || params->drift.y != 0.0f || params->drift.z != 0.0f) {
            record.flags |= PRGRIBBON_DRIFT;
        }
        record.blendMode = static_cast<u8>(params->blendMode);
        record.texture = params->texture;
        record.segments = params->segments;
        record.subSteps = params->subSteps;
        record.lastPoint = LastPoint(params->segments, params->subSteps);
        for (int k = 0; k < PRGRIBBON_COUNT; ++k) {
            record.colour[k] = params->colour[k];
            // ribbonCount counts the matrices while each path stays at its own index, and the
            // other functions walk the first ribbonCount slots. The matrices must therefore be
            // given from index 0 without gaps.
            if (params->matrix[k]) {
                StartPath(&record.ribbons[k], params->matrix[k], params->offset[k]);
                ++record.ribbonCount;
            }
        }
        record.drift = params->drift;
        record.tailScale = params->tailScale;
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

void PrgEffect_UpdateAll2()
{
    for (PrgRibbonRecord& record : PrgEffectPool2) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateRibbons(&record);
        }
    }
}

void PrgEffect_UpdateAll3()
{
    for (PrgTrailRecord& record : PrgEffectPool3) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateTrail(&record);
        }
    }
}

// Builds two strips that share the path as their centre line and reach out to one edge each, so
// centre and edge can differ in colour and alpha.
void PrgEffect_Draw3(void* handle)
{
    PrgTrailRecord* record = static_cast<PrgTrailRecord*>(handle);
    if (record->state <= PRGEFFECT_WAITING) {
        return;
    }
    const int subSteps = std::max<int>(record->subSteps, 1);
    // While the trail grows, only points laid since the start are used: with 10 segments and 4
    // sub-steps, a frameCounter of 5 gives 16 points, and from 10 on all 40 are drawn.
    const s32 count = record->life.frameCounter < record->segments ? subSteps * (record->life.frameCounter - 1)
                                                                     : record->lastPoint + 1;
    // Fewer than two points make no strip. Returning here also keeps n at 1 or more, which the
    // division by n below relies on.
    if (count < 2) {
        return;
    }
    const s32 n = std::min(count, record->lastPoint + 1) - 1;
    const D3DXVECTOR3* points = record->path.points;
    const bool screenCopy = (record->flags & PRGEFFECT_SCREEN_COPY) != 0;
    const bool textured = (record->flags & PRGTRAIL_TEXTURED) != 0;
    tagKIV2DOBJ* texture = (screenCopy || textured) ? record->texture : nullptr;
    f32 headU = 0.0f;
    f32 headV = 0.0f;
    if (screenCopy) {
        PrgEffect_ScreenUV(&points[0], &headU, &headV);
    }
    KIVLVERTEX halves[2][kMaxStrip];
    for (s32 i = 0; i <= n; ++i) {
        const f32 along = static_cast<f32>(i) / static_cast<f32>(n);
        f32 width = record->headWidth + (record->tailWidth - record->headWidth) * along;
        if (record->flags & PRGTRAIL_DIAMOND) {
            width *= Diamond(i, n);
        } else if ((record->flags & PRGTRAIL_BEADED) && i > 0) {
            // For i = 1, 2, 3 the angles are 90, 135 and 45 degrees, giving factors of 1, about
            // 0.71 and about 0.71, so every third point bulges. The head is exempt and keeps its
            // full width.
            width *= PrgEffect_Sin(45.0f * static_cast<f32>(i % 3 + 1));
        }
        D3DXVECTOR3 direction;
        // The last point has no successor and borrows the segment before it. Both differences
        // point toward the head, so the side vector does not flip at the end.
        if (i < n) {
            KIV_Vec3Sub(&direction, &points[i], &points[i + 1]);
        } else {
            KIV_Vec3Sub(&direction, &points[i - 1], &points[i]);
        }
        D3DXVECTOR3 side = PrgEffect_Side(direction);
        KIV_Vec3Scale(&side, &side, width);
        f32 centreFactor = record->life.intensity;
        // Only the centre line loses alpha toward the tail; the edges keep theirs.
        if (record->flags & PRGTRAIL_CENTRE_FADE) {
            centreFactor *= 1.0f - along;
        }
        const u32 centreColour = PrgEffect_ScaleAlpha(record->centreColour, centreFactor);
        const u32 edgeColour = PrgEffect_ScaleAlpha(record->edgeColour, record->life.intensity);
        const f32 u = along * record->uRepeat + record->uOffset;
        for (int half = 0; half < 2; ++half) {
            D3DXVECTOR3 edge;
            if (half == 0) {
                KIV_Vec3Add(&edge, &points[i], &side);
            } else {
                KIV_Vec3Sub(&edge, &points[i], &side);
            }
            KIVLVERTEX& centre = halves[half][i * 2];
            KIVLVERTEX& outer = halves[half][i * 2 + 1];
            // The two halves split the texture across the trail: with vOffset 0 and vSize 1 the
            // edges get v 0 and 1 and the shared centre 0.5.
            centre = Vertex(points[i], centreColour, u, record->vOffset + record->vSize * 0.5f);
            outer = Vertex(edge, edgeColour, u, record->vOffset + (half == 0 ? 0.0f : record->vSize));
            if (screenCopy) {
                PrgEffect_RefractUV(&points[i], headU, headV, 1.0f, &centre.u, &centre.v);
                PrgEffect_RefractUV(&edge, headU, headV, 1.0f, &outer.u, &outer.v);
            }
        }
    }
    // The early returns all lie above, so this call is matched by PrgEffect_EndDraw, which has to
    // get the same screenCopy value.
    PrgEffect_BeginDraw(record->flags, screenCopy);
    for (const KIVLVERTEX* half : halves) {
        // A strip of 2(n + 1) vertices has 2n triangles.
        PrgEffect_Render(half, static_cast<u32>(n * 2), texture, record->blendMode, D3DPT_TRIANGLESTRIP,
                         record->life.layers);
    }
    if (record->flags & PRGTRAIL_CAP) {
        DrawCap(*record, screenCopy ? texture : nullptr, points[0]);
    }
    PrgEffect_EndDraw(screenCopy);
}

// Stretches one sheet between each two neighbouring ribbons: four ribbons give three sheets, and
// the last is not joined to the first.
void PrgEffect_Draw2(void* handle)
{
    PrgRibbonRecord* record = static_cast<PrgRibbonRecord*>(handle);
    if (record->state <= PRGEFFECT_WAITING) {
        return;
    }
    const int subSteps = std::max<int>(record->subSteps, 1);
    // Here n is the last index drawn rather than a count. With 4 sub-steps, a frameCounter of 5 in
    // a longer trail gives 16, so points 0 to 16 are used.
    s32 n = record->life.frameCounter < record->segments ? subSteps * (record->life.frameCounter - 1)
                                                           : record->lastPoint;
    n = std::min(n, record->lastPoint);
    if (n <= 0 || record->ribbonCount < 2) {
        return;
    }
    const bool screenCopy = (record->flags & PRGEFFECT_SCREEN_COPY) != 0;
    const bool diamond = (record->flags & PRGRIBBON_DIAMOND) != 0;
    const PrgTrailPath& first = record->ribbons[0];
    f32 headU = 0.0f;
    f32 headV = 0.0f;
    if (screenCopy) {
        PrgEffect_ScreenUV(&first.current, &headU, &headV);
    }
    // Moves p toward q: 0 leaves it at p, 1 puts it on q, and a factor above 1 carries it past q.
    auto moved = [](const D3DXVECTOR3& p, const D3DXVECTOR3& q, f32 f) {
        return D3DXVECTOR3(p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f);
    };
    PrgEffect_BeginDraw(record->flags, screenCopy);
    for (s32 k = 0; k + 1 < record->ribbonCount; ++k) {
        const u32 colourA = record->colour[k];
        const u32 colourB = record->colour[k + 1];
        // The top byte is alpha. A sheet is skipped only if both sides are fully transparent; with
        // one such side it still blends across.
        if ((colourA >> 24) == 0 && (colourB >> 24) == 0) {
            continue;
        }
        const PrgTrailPath& a = record->ribbons[k];
        const PrgTrailPath& b = record->ribbons[k + 1];
        KIVLVERTEX strip[kMaxStrip];
        int count = 0;
        auto add = [&](const D3DXVECTOR3& p, u32 colour, f32 factor) {
            KIVLVERTEX& vertex = strip[count++];
            vertex = Vertex(p, PrgEffect_ScaleAlpha(colour, factor));
            if (screenCopy) {
                PrgEffect_RefractUV(&p, headU, headV, 1.0f, &vertex.u, &vertex.v);
            }
        };
        // The strip opens with the current heads, ahead of the history. In diamond form both
        // vertices fall on ribbon 0 and the sheet starts as a point.
        const f32 t0 = diamond ? 1.0f : 0.0f;
        add(moved(a.current, first.current, t0), colourA, record->life.intensity);
        add(moved(b.current, first.current, t0), colourB, record->life.intensity);
        for (s32 i = 0; i <= n; ++i) {
            const f32 along = static_cast<f32>(i) / static_cast<f32>(n);
            // Ribbon 0 stays put and the others move relative to it. With tailScale 0.25 the plain
            // form reaches f = 0.75 at the tail, leaving a quarter of the distance. In diamond
            // form f is 1 at both ends, on ribbon 0, and 1.75 where Diamond gives 1, which is on
            // its far side.
            const f32 f = diamond ? 1.0f + (1.0f - record->tailScale) * Diamond(i, n)
                                  : (1.0f - record->tailScale) * along;
            f32 factor = record->life.intensity;
            if (record->flags & PRGRIBBON_TAIL_FADE) {
                factor *= 1.0f - along;
            }
            add(moved(a.points[i], first.points[i], f), colourA, factor);
            add(moved(b.points[i], first.points[i], f), colourB, factor);
        }
        PrgEffect_Render(strip, static_cast<u32>(count - 2), screenCopy ? record->texture : nullptr,
                         record->blendMode, D3DPT_TRIANGLESTRIP, record->life.layers);
    }
    PrgEffect_EndDraw(screenCopy);
}
