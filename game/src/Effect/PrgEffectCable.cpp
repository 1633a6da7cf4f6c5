/*
 * A hanging cable is drawn between two ends that may each follow a matrix. Each update finds the
 * ends, lets their middle sag, and keeps a short history of that middle; an older entry bends the
 * curve, so the cable swings behind its ends. The curve is sampled into points, which the draw
 * widens into a strip facing the view. The life is stepped last, and a cable that ends is reset at
 * once.
 */
#include "Effect/PrgEffectCable.h"

#include "KIV/KIV_Math.h"

#include <algorithm>
#include <iterator>
#include <cmath>

PrgCableRecord PrgEffectPool6[PRGCABLE_POOL];

namespace {

// Without a matrix the offset itself is the world position of the end.
D3DXVECTOR3 End(const D3DXMATRIX* matrix, const D3DXVECTOR3& offset)
{
    if (!matrix) {
        return offset;
    }
    D3DXVECTOR3 out;
    KIV_Vec3Transform(&out, matrix, &offset);
    return out;
}

// Only the place of the matrix, without the end's offset; null gives the origin. It serves the
// spawn's first guess of the middle.
D3DXVECTOR3 Translation(const D3DXMATRIX* matrix)
{
    return matrix ? D3DXVECTOR3(matrix->_41, matrix->_42, matrix->_43) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void UpdateCable(PrgCableRecord* record)
{
    if (!PrgEffect_LifeDelay(record->flags, &record->life)) {
        return;
    }
    // Such a cable keeps its last curve and scroll while it fades, and its matrices and floor are
    // no longer read.
    const bool still = record->state == PRGEFFECT_FADE_OUT && (record->flags & PRGCABLE_STILL_FADE);
    if (!still) {
        const D3DXVECTOR3 a = End(record->matrixA, record->offsetA);
        const D3DXVECTOR3 b = End(record->matrixB, record->offsetB);
        record->distance = KIV_Vec3Distance(&a, &b);
        // The lag indexes the history, so it is held inside the array.
        const s32 lag = std::clamp(record->lag, 0, PRGCABLE_POINTS - 1);
        // Moves from the back so that no entry is overwritten before it has been copied. Entry i
        // then holds the middle of i updates ago; with a lag of 3 the curve bends toward where the
        // middle was three updates earlier.
        for (int i = PRGCABLE_POINTS - 1; i > 0; --i) {
            record->history[i] = record->history[i - 1];
        }
        // Entries past the lag repeat the one at the lag, so a cable has no older positions to
        // fall back on.
        for (int i = lag + 1; i < PRGCABLE_POINTS; ++i) {
            record->history[i] = record->history[lag];
        }
        const D3DXVECTOR3 before = record->middle;
        D3DXVECTOR3 middle((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
        // The drop grows with the span: a sag of 2 over a distance of 5 lowers the middle by 2 * 5
        // * 0.1 = 1.
        middle.y -= record->sag * record->distance * 0.1f;
        // The floor is read through its pointer on each update, so it can move but must stay
        // valid. Null means no floor. Only the middle is held above it, not each point of the
        // curve.
        if (record->floor && middle.y < *record->floor) {
            middle.y = *record->floor;
        }
        record->middle = middle;
        record->history[0] = middle;
        if (KIV_Vec3Distance(&middle, &before) >= 1.5f) {
            // No swing after a jump.
            std::fill(std::begin(record->history), std::end(record->history), middle);
        }
        D3DXVECTOR3 control = record->history[lag];
        // Mirrors the old position about the present middle, so the cable swings ahead and not
        // behind: middle x 5 and old x 3 give 7.
        if (record->flags & PRGCABLE_OVERSHOOT) {
            control = D3DXVECTOR3(middle.x * 2.0f - control.x, middle.y * 2.0f - control.y, middle.z * 2.0f - control.z);
        }
        // Three pieces share the control point, and each end is given twice in its outer piece.
        const D3DXVECTOR3 pieces[3][3] = {{a, a, control}, {a, control, b}, {control, b, b}};
        for (int piece = 0; piece < 3; ++piece) {
            // The parameter runs from 0 to 0.9, so each piece leaves its end value out. The pieces
            // fill curve entries 0 to 29, and the array must hold at least these.
            for (int k = 0; k < 10; ++k) {
                KIV_Vec3Spline(&record->curve[piece * 10 + k], &pieces[piece][0], &pieces[piece][1],
                               &pieces[piece][2], static_cast<f32>(k) * 0.1f);
            }
        }
        record->scroll += record->scrollSpeed;
    }
    record->state = static_cast<s16>(PrgEffect_LifeStep(record->state, record->flags, &record->life));
    if (record->state == PRGEFFECT_ENDED) {
        PrgEffect_Reset6(record);
    }
}

// Adds the glint to red, green and blue, each stopped at 255 so that it does not carry into the
// next channel. The alpha is kept: 0x80F01020 with a glint of 0x20 gives 0x80FF3040.
u32 AddGlint(u32 colour, u32 glint)
{
    u32 out = colour & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= std::min<u32>(((colour >> shift) & 0xFF) + glint, 255) << shift;
    }
    return out;
}

} // namespace

// The state must be set after the zeroing, since 0 would mean a waiting cable.
void PrgEffect_Reset6(PrgCableRecord* record)
{
    *record = PrgCableRecord{};
    record->state = static_cast<s16>(PRGCABLE_FREE);
    record->flags = PRGEFFECT_FREE_FLAGS;
}

// Returns null when the effect is refused or the pool is full. Both matrices and the floor are
// kept as pointers, so they must live as long as the updates read them.
PrgCableRecord* PrgEffect_Spawn6(const PrgCableParams* params)
{
    if (PrgEffect_IsRefused(false)) {
        return nullptr;
    }
    for (PrgCableRecord& record : PrgEffectPool6) {
        if (record.state != PRGEFFECT_FREE) {
            continue;
        }
        record = PrgCableRecord{};
        record.state = PRGEFFECT_WAITING;
        record.flags = PrgEffect_FilterFlags(params->flags, PRGCABLE_SCREEN_COPY);
        record.blendMode = static_cast<u8>(params->blendMode);
        record.texture = params->texture;
        record.uScale = params->uScale;
        record.vSize = params->vSize;
        record.scrollSpeed = params->scrollSpeed;
        record.width0 = params->width0;
        record.width1 = params->width1;
        record.sag = params->sag;
        record.lag = params->lag;
        record.matrixA = params->matrixA;
        record.offsetA = params->offsetA;
        record.colourA = params->colourA;
        record.matrixB = params->matrixB;
        record.offsetB = params->offsetB;
        record.colourB = params->colourB;
        record.floor = params->floor;
        // A first value for the middle that leaves out offsets and sag. If the first update finds
        // the real middle 1.5 or more away, it refills the history, so the cable does not swing in
        // from here.
        const D3DXVECTOR3 a = Translation(params->matrixA);
        const D3DXVECTOR3 b = Translation(params->matrixB);
        record.middle = D3DXVECTOR3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
        std::fill(std::begin(record.history), std::end(record.history), record.middle);
        std::fill(std::begin(record.curve), std::end(record.curve), record.middle);
        PrgEffect_SetLife(&record.life, params->delay, params->fadeIn, params->hold, params->fadeOut, params->layers);
        return &record;
    }
    return nullptr;
}

void PrgEffect_UpdateAll6()
{
    for (PrgCableRecord& record : PrgEffectPool6) {
        if (record.state != PRGEFFECT_FREE) {
            UpdateCable(&record);
        }
    }
}

void PrgEffect_Draw6(void* handle)
{
    PrgCableRecord* record = static_cast<PrgCableRecord*>(handle);
    if (record->state <= PRGEFFECT_WAITING) {
        return;
    }
    const bool screenCopy = (record->flags & PRGCABLE_SCREEN_COPY) != 0;
    const bool textured = (record->flags & PRGCABLE_TEXTURED) != 0;
    f32 centreU = 0.0f;
    f32 centreV = 0.0f;
    if (screenCopy) {
        PrgEffect_ScreenUV(&record->middle, &centreU, &centreV);
    }
    KIVLVERTEX strip[PRGCABLE_POINTS * 2];
    // The scroll shifts the start of the texture, and u then grows with the length of each
    // segment, so the pattern keeps its size when the cable is stretched.
    f32 u = record->scroll;
    for (int i = 0; i < PRGCABLE_POINTS; ++i) {
        const D3DXVECTOR3& p = record->curve[i];
        D3DXVECTOR3 direction;
        // The last point has no successor and takes the direction of the segment before it.
        if (i < PRGCABLE_POINTS - 1) {
            KIV_Vec3Sub(&direction, &record->curve[i + 1], &p);
        } else {
            KIV_Vec3Sub(&direction, &p, &record->curve[i - 1]);
        }
        // Stays just below 1 at the last point, so width1 and colourB are approached but not quite
        // reached.
        const f32 t = static_cast<f32>(i) / static_cast<f32>(PRGCABLE_POINTS);
        D3DXVECTOR3 side = PrgEffect_Side(direction);
        KIV_Vec3Scale(&side, &side, record->width0 + (record->width1 - record->width0) * t);
        u32 colour = PrgEffect_LerpColour(record->colourA, record->colourB, t);
        colour = PrgEffect_ScaleAlpha(colour, record->life.intensity);
        if (record->flags & PRGCABLE_GLINT) {
            // The glint lights where the curve turns across the screen's
            // horizontal.
            const f32 g = std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
            // A level stretch gets the full 255, a slope of 30 degrees 127 and a vertical one 0.
            // The alpha was scaled before and is not touched, so the glint fades with the cable.
            colour = AddGlint(colour, static_cast<u32>(255.0f - std::fabs(std::sin(g)) * 255.0f));
        }
        D3DXVECTOR3 a;
        D3DXVECTOR3 b;
        KIV_Vec3Add(&a, &p, &side);
        KIV_Vec3Sub(&b, &p, &side);
        KIVLVERTEX& va = strip[i * 2];
        KIVLVERTEX& vb = strip[i * 2 + 1];
        va = {a.x, a.y, a.z, colour, u, 0.0f};
        vb = {b.x, b.y, b.z, colour, u, record->vSize};
        // Replaces the cable's own texture coordinates. The scale of 1 means the screen picture is
        // sampled without enlarging it.
        if (screenCopy) {
            PrgEffect_RefractUV(&a, centreU, centreV, 1.0f, &va.u, &va.v);
            PrgEffect_RefractUV(&b, centreU, centreV, 1.0f, &vb.u, &vb.v);
        }
        u += record->uScale * KIV_Vec3Length(&direction);
    }
    PrgEffect_BeginDraw(record->flags, screenCopy);
    // A strip has two triangles fewer than vertices. With neither flag set the cable is drawn in
    // plain colours, even if it holds a texture.
    PrgEffect_Render(strip, PRGCABLE_POINTS * 2 - 2, (screenCopy || textured) ? record->texture : nullptr,
                     record->blendMode, D3DPT_TRIANGLESTRIP, record->life.layers);
    PrgEffect_EndDraw(screenCopy);
}
