// The KIV layer's scalar kit: add-and-clamp, add-and-wrap, approach,
// interpolation, the ease curves and the trapezoid speed profile, and the
// 16384-entry sine table that game code reads directly. Plain functions on
// the main thread; the vector, matrix and colour helpers are KIV_Vector's
// and the random streams KIV_Random's (both included here: the whole kit).
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Vector.h"

constexpr int KIV_SIN_TABLE_SIZE = 16384;
// Entry i is the sine of i x 360 / 16384 degrees; the cosine of index k is
// entry (k + 4096) & 16383. Filled at the layer's start-up.
extern f32 KIV_SinTable[KIV_SIN_TABLE_SIZE];
void KIV_InitSinTable();
// The table index of an angle in degrees, rounded to the nearest 1/16384
// turn (halves upward).
int KIV_SinIndex(f32 degrees);

// min(max(a + b, lo), hi).
int KIV_AddClamp(int a, int b, int lo, int hi);
f32 KIV_AddClampF(f32 a, f32 b, f32 lo, f32 hi);
// a + b wrapped into lo..hi as often as needed (lo <= hi).
int KIV_AddWrap(int a, int b, int lo, int hi);
// a + b moved back into lo..hi by one range length at most.
f32 KIV_AddWrapF(f32 a, f32 b, f32 lo, f32 hi);
// cur - (cur - target) x rate.
f32 KIV_Approach(f32 cur, f32 target, f32 rate);
// from + (to - from) x t, truncated toward zero.
int KIV_LerpInt(int from, int to, f32 t);
f32 KIV_Lerp(f32 from, f32 to, f32 t);
// from before frame 0, to from the duration on; modes -6..0 all give
// to + (from - to) x u^8 with u the part of the duration left; other
// modes 0.0.
f32 KIV_Ease(f32 from, f32 to, int frame, int duration, int mode);
// Linear for accel 0; otherwise speeds up over `accel` frames, runs at
// constant speed and slows down over the last `accel` frames (needs
// 1 <= accel and 2 x (duration >> 1) > accel).
f32 KIV_AccelMove(f32 from, f32 to, int frame, int duration, int accel);
