/*
 * Runs the tween records declared in the header: a prepared record is copied and activated, each
 * update evaluates the curve and advances the time, and the end rule loops, reverses or stops it.
 * The vector functions are thin wrappers that pick the record type and component count for shared
 * templates, while the float versions spell out the same steps themselves, so a change of rule
 * belongs in both places. All state sits in the caller's record. The plain and scaled updates
 * differ only in the step they pass to the UpdateBy functions.
 */
#include "Utility/OrbTween.h"

#include "Utility/OrbGameTime.h"
#include "Utility/OrbMathFunction.h"

#include <cmath>
#include <utility>

namespace {

// The vector tweens share one body; N is the component count.
template <class T, int N>
void InitVector(T* rec, const f32* value)
{
    *rec = T{};
    // The value-initialised record has all flags clear, so updates leave this value alone until a
    // start.
    for (int i = 0; i < N; ++i) {
        rec->current[i] = value[i];
    }
}

// Unlike the float start, there is no test for equal ends, so a vector tween runs even when
// nothing moves. The prepared time is copied as well; a nonzero one enters the curve part-way.
template <class T, int N>
void StartVector(T* rec, const T* prepared)
{
    *rec = *prepared;
    // The loop and ping-pong bits come from the prepared record, and only the active bit is added.
    rec->flags = prepared->flags | TWEEN_FLAG_ACTIVE;
    for (int i = 0; i < N; ++i) {
        rec->current[i] = rec->start[i];
    }
}

template <class T, int N>
void EndVector(T* rec)
{
    // The active bit stays set, and so does current until the next update. Time 62 of 60 goes on
    // at 2.
    if (rec->flags & TWEEN_FLAG_LOOP) {
        rec->time -= rec->duration;
    } else if (!(rec->flags & TWEEN_FLAG_PINGPONG)) {
        // Clears every flag, not just the active one, so a later run needs its mode bits supplied
        // again.
        rec->flags = 0;
        for (int i = 0; i < N; ++i) {
            rec->current[i] = rec->end[i];
        }
    } else {
        // The overshoot is dropped here, unlike in a loop. Exchanging the ends makes the same
        // forward curve run back.
        rec->time = 0.0f;
        for (int i = 0; i < N; ++i) {
            std::swap(rec->start[i], rec->end[i]);
        }
    }
}

template <class T, int N>
void UpdateVector(T* rec, f32 step)
{
    if (!(rec->flags & TWEEN_FLAG_ACTIVE)) {
        return;
    }
    for (int i = 0; i < N; ++i) {
        rec->current[i] = NUM_Curve(rec->start[i], rec->end[i], rec->time, rec->duration, rec->kind);
    }
    rec->time += step;
    // Strictly greater: with duration 10 and step 1 the updates evaluate times 0 to 10, and the
    // eleventh one reaches the end rule.
    if (rec->time > rec->duration) {
        EndVector<T, N>(rec);
    }
}

// Extracts component c as an independent float tween. A moving component is activated even if the
// source is stopped, and takes over the source's elapsed time.
template <class V>
void FromComponent(TWEENF_T* out, const V* src, int c)
{
    if (std::fabs(src->start[c] - src->end[c]) < 1e-4f) {
        // Only flags and current are written on this path; the other fields of out keep their old
        // contents.
        out->flags = 0;
        out->current = src->start[c];
        return;
    }
    out->flags = src->flags | TWEEN_FLAG_ACTIVE;
    out->start = src->start[c];
    out->end = src->end[c];
    out->time = src->time;
    out->duration = src->duration;
    out->kind = src->kind;
    // A placeholder until the first update, which evaluates the curve at the copied time.
    out->current = out->start;
}

} // namespace

void TWEENF_Init(TWEENF_T* rec, f32 value)
{
    *rec = TWEENF_T{};
    rec->current = value;
}

void TWEENV2_Init(TWEENV2_T* rec, const f32 value[2])
{
    InitVector<TWEENV2_T, 2>(rec, value);
}

void TWEENV3_Init(TWEENV3_T* rec, const f32 value[3])
{
    InitVector<TWEENV3_T, 3>(rec, value);
}

void TWEENV4_Init(TWEENV4_T* rec, const f32 value[4])
{
    InitVector<TWEENV4_T, 4>(rec, value);
}

void TWEENF_Start(TWEENF_T* rec, const TWEENF_T* prepared)
{
    // Nearly equal ends leave the old start, end and timing in rec, since only the flags and the
    // current value are replaced.
    if (std::fabs(prepared->start - prepared->end) < 1e-4f) {
        rec->flags = 0;
        rec->current = prepared->start;
        return;
    }
    *rec = *prepared;
    rec->flags = prepared->flags | TWEEN_FLAG_ACTIVE;
    rec->current = rec->start;
}

void TWEENV2_Start(TWEENV2_T* rec, const TWEENV2_T* prepared)
{
    StartVector<TWEENV2_T, 2>(rec, prepared);
}

void TWEENV3_Start(TWEENV3_T* rec, const TWEENV3_T* prepared)
{
    StartVector<TWEENV3_T, 3>(rec, prepared);
}

void TWEENV4_Start(TWEENV4_T* rec, const TWEENV4_T* prepared)
{
    StartVector<TWEENV4_T, 4>(rec, prepared);
}

void TWEENF_FromV3X(TWEENF_T* out, const TWEENV3_T* src)
{
    FromComponent(out, src, 0);
}

void TWEENF_FromV3Y(TWEENF_T* out, const TWEENV3_T* src)
{
    FromComponent(out, src, 1);
}

void TWEENF_FromV3Z(TWEENF_T* out, const TWEENV3_T* src)
{
    FromComponent(out, src, 2);
}

void TWEENF_FromV4X(TWEENF_T* out, const TWEENV4_T* src)
{
    FromComponent(out, src, 0);
}

void TWEENF_FromV4Y(TWEENF_T* out, const TWEENV4_T* src)
{
    FromComponent(out, src, 1);
}

void TWEENF_FromV4Z(TWEENF_T* out, const TWEENV4_T* src)
{
    FromComponent(out, src, 2);
}

void TWEENF_FromV4W(TWEENF_T* out, const TWEENV4_T* src)
{
    FromComponent(out, src, 3);
}

// The step is read from the game clock at each call, so a record updated twice in one frame
// advances twice.
void TWEENF_Update(TWEENF_T* rec)
{
    TWEENF_UpdateBy(rec, Orb::GameTime::GetDeltaFrame());
}

void TWEENV2_Update(TWEENV2_T* rec)
{
    TWEENV2_UpdateBy(rec, Orb::GameTime::GetDeltaFrame());
}

void TWEENV3_Update(TWEENV3_T* rec)
{
    TWEENV3_UpdateBy(rec, Orb::GameTime::GetDeltaFrame());
}

void TWEENV4_Update(TWEENV4_T* rec)
{
    TWEENV4_UpdateBy(rec, Orb::GameTime::GetDeltaFrame());
}

// A scale of 0.5 makes the run take twice as long; 0 holds the time while the curve is still
// evaluated.
void TWEENF_UpdateScaled(TWEENF_T* rec, f32 scale)
{
    TWEENF_UpdateBy(rec, Orb::GameTime::GetDeltaFrame() * scale);
}

void TWEENV2_UpdateScaled(TWEENV2_T* rec, f32 scale)
{
    TWEENV2_UpdateBy(rec, Orb::GameTime::GetDeltaFrame() * scale);
}

void TWEENV3_UpdateScaled(TWEENV3_T* rec, f32 scale)
{
    TWEENV3_UpdateBy(rec, Orb::GameTime::GetDeltaFrame() * scale);
}

void TWEENV4_UpdateScaled(TWEENV4_T* rec, f32 scale)
{
    TWEENV4_UpdateBy(rec, Orb::GameTime::GetDeltaFrame() * scale);
}

// A stopped record returns at once, which preserves the value set by an init or by the end rule.
void TWEENF_UpdateBy(TWEENF_T* rec, f32 step)
{
    if (!(rec->flags & TWEEN_FLAG_ACTIVE)) {
        return;
    }
    rec->current = NUM_Curve(rec->start, rec->end, rec->time, rec->duration, rec->kind);
    rec->time += step;
    if (rec->time > rec->duration) {
        TWEENF_End(rec);
    }
}

void TWEENV2_UpdateBy(TWEENV2_T* rec, f32 step)
{
    UpdateVector<TWEENV2_T, 2>(rec, step);
}

void TWEENV3_UpdateBy(TWEENV3_T* rec, f32 step)
{
    UpdateVector<TWEENV3_T, 3>(rec, step);
}

void TWEENV4_UpdateBy(TWEENV4_T* rec, f32 step)
{
    UpdateVector<TWEENV4_T, 4>(rec, step);
}

// May also be called directly to end a run early. A loop then has its whole duration subtracted
// whatever its time, so 20 of 60 becomes -40.
void TWEENF_End(TWEENF_T* rec)
{
    if (rec->flags & TWEEN_FLAG_LOOP) {
        rec->time -= rec->duration;
    } else if (!(rec->flags & TWEEN_FLAG_PINGPONG)) {
        rec->flags = 0;
        rec->current = rec->end;
    } else {
        rec->time = 0.0f;
        std::swap(rec->start, rec->end);
    }
}

void TWEENV2_End(TWEENV2_T* rec)
{
    EndVector<TWEENV2_T, 2>(rec);
}

void TWEENV3_End(TWEENV3_T* rec)
{
    EndVector<TWEENV3_T, 3>(rec);
}

void TWEENV4_End(TWEENV4_T* rec)
{
    EndVector<TWEENV4_T, 4>(rec);
}

// The active bit is bit 0, so the result is exactly 0 or 1.
s32 TWEENF_IsActive(const TWEENF_T* rec)
{
    return static_cast<s32>(rec->flags & TWEEN_FLAG_ACTIVE);
}

s32 TWEENV2_IsActive(const TWEENV2_T* rec)
{
    return static_cast<s32>(rec->flags & TWEEN_FLAG_ACTIVE);
}

s32 TWEENV3_IsActive(const TWEENV3_T* rec)
{
    return static_cast<s32>(rec->flags & TWEEN_FLAG_ACTIVE);
}

s32 TWEENV4_IsActive(const TWEENV4_T* rec)
{
    return static_cast<s32>(rec->flags & TWEEN_FLAG_ACTIVE);
}
