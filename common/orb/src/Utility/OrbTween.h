// Tween records: plain records that move a float or a 2-, 3- or 4-float
// vector from start to end over `duration` frames along a NUM_Curve kind,
// once, looping or back and forth. An update evaluates the curve for the
// time before the step, then adds the step; the end rule runs once the time
// exceeds the duration, so the end value shows for one update first.
#pragma once

#include "Core/OrbTypes.h"

// Flag bits; other bits are carried along untouched. Loop wins over
// ping-pong.
constexpr u32 TWEEN_FLAG_ACTIVE = 1;
constexpr u32 TWEEN_FLAG_LOOP = 2;
constexpr u32 TWEEN_FLAG_PINGPONG = 4;

struct TWEENF_T {
    u32 flags;
    f32 current;
    f32 start;
    f32 end;
    f32 time;     // frames elapsed
    f32 duration; // frames
    s32 kind;     // a NUM_Curve kind
};

struct TWEENV2_T {
    u32 flags;
    f32 current[2];
    f32 start[2];
    f32 end[2];
    f32 time;
    f32 duration;
    s32 kind;
};

struct TWEENV3_T {
    u32 flags;
    f32 current[3];
    f32 start[3];
    f32 end[3];
    f32 time;
    f32 duration;
    s32 kind;
};

struct TWEENV4_T {
    u32 flags;
    f32 current[4];
    f32 start[4];
    f32 end[4];
    f32 time;
    f32 duration;
    s32 kind;
};

// Stopped, holding `value`; everything else zero.
void TWEENF_Init(TWEENF_T* rec, f32 value);
void TWEENV2_Init(TWEENV2_T* rec, const f32 value[2]);
void TWEENV3_Init(TWEENV3_T* rec, const f32 value[3]);
void TWEENV4_Init(TWEENV4_T* rec, const f32 value[4]);

// Copies a prepared record and makes it run from its start. A float tween
// whose ends lie within 1e-4 does not run: it stops holding the start.
void TWEENF_Start(TWEENF_T* rec, const TWEENF_T* prepared);
void TWEENV2_Start(TWEENV2_T* rec, const TWEENV2_T* prepared);
void TWEENV3_Start(TWEENV3_T* rec, const TWEENV3_T* prepared);
void TWEENV4_Start(TWEENV4_T* rec, const TWEENV4_T* prepared);

// A float tween from one component of a vector tween, with the same rule.
void TWEENF_FromV3X(TWEENF_T* out, const TWEENV3_T* src);
void TWEENF_FromV3Y(TWEENF_T* out, const TWEENV3_T* src);
void TWEENF_FromV3Z(TWEENF_T* out, const TWEENV3_T* src);
void TWEENF_FromV4X(TWEENF_T* out, const TWEENV4_T* src);
void TWEENF_FromV4Y(TWEENF_T* out, const TWEENV4_T* src);
void TWEENF_FromV4Z(TWEENF_T* out, const TWEENV4_T* src);
void TWEENF_FromV4W(TWEENF_T* out, const TWEENV4_T* src);

// Advance by the game-time step.
void TWEENF_Update(TWEENF_T* rec);
void TWEENV2_Update(TWEENV2_T* rec);
void TWEENV3_Update(TWEENV3_T* rec);
void TWEENV4_Update(TWEENV4_T* rec);
// Advance by the game-time step times `scale`.
void TWEENF_UpdateScaled(TWEENF_T* rec, f32 scale);
void TWEENV2_UpdateScaled(TWEENV2_T* rec, f32 scale);
void TWEENV3_UpdateScaled(TWEENV3_T* rec, f32 scale);
void TWEENV4_UpdateScaled(TWEENV4_T* rec, f32 scale);
// Advance by `step` frames.
void TWEENF_UpdateBy(TWEENF_T* rec, f32 step);
void TWEENV2_UpdateBy(TWEENV2_T* rec, f32 step);
void TWEENV3_UpdateBy(TWEENV3_T* rec, f32 step);
void TWEENV4_UpdateBy(TWEENV4_T* rec, f32 step);

// The end rule: a loop carries its overshoot into the next round, a
// ping-pong restarts with start and end exchanged, anything else stops at
// the end with all flags cleared.
void TWEENF_End(TWEENF_T* rec);
void TWEENV2_End(TWEENV2_T* rec);
void TWEENV3_End(TWEENV3_T* rec);
void TWEENV4_End(TWEENV4_T* rec);

// flags & TWEEN_FLAG_ACTIVE.
s32 TWEENF_IsActive(const TWEENF_T* rec);
s32 TWEENV2_IsActive(const TWEENV2_T* rec);
s32 TWEENV3_IsActive(const TWEENV3_T* rec);
s32 TWEENV4_IsActive(const TWEENV4_T* rec);
