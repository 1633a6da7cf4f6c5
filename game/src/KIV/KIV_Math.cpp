/*
 * Scalar helpers for angles, bounded sums and movement curves. The sine table is the only state:
 * KIV_InitSinTable must fill it before an index from KIV_SinIndex is looked up. Everything else
 * depends on its arguments alone.
 */
#include "KIV/KIV_Math.h"

#include <algorithm>
#include <cmath>

f32 KIV_SinTable[KIV_SIN_TABLE_SIZE];

void KIV_InitSinTable()
{
    for (int i = 0; i < KIV_SIN_TABLE_SIZE; ++i) {
        KIV_SinTable[i] = std::sin(static_cast<f32>(i) * 360.0f * (1.0f / 16384.0f) * 0.0174532924f);
    }
    // Exactly zero at half a turn.
    KIV_SinTable[8192] = 0.0f;
}

int KIV_SinIndex(f32 degrees)
{
    // The angle in 1/65536 turns with its sign reversed.
    const int k = static_cast<int>(degrees * -182.0444489f);
    // Adding 2 before the shift rounds quarter steps to the nearest entry, and the mask wraps
    // negative angles and whole turns. 90 degrees gives k = -16384 and index 4096.
    return ((2 - k) >> 2) & (KIV_SIN_TABLE_SIZE - 1);
}

int KIV_AddClamp(int a, int b, int lo, int hi)
{
    return std::min(std::max(a + b, lo), hi);
}

f32 KIV_AddClampF(f32 a, f32 b, f32 lo, f32 hi)
{
    return std::min(std::max(a + b, lo), hi);
}

int KIV_AddWrap(int a, int b, int lo, int hi)
{
    const int count = hi - lo + 1;
    // The remainder takes the sign of the dividend, hence the correction below. Both ends count: 0
    // - 1 in 0..5 gives offset -1, then 5.
    int offset = (a + b - lo) % count;
    if (offset < 0) {
        offset += count;
    }
    return lo + offset;
}

f32 KIV_AddWrapF(f32 a, f32 b, f32 lo, f32 hi)
{
    f32 v = a + b;
    if (v < lo) {
        v = hi - (lo - v);
    }
    if (v > hi) {
        v = v - hi + lo;
    }
    return v;
}

f32 KIV_Approach(f32 cur, f32 target, f32 rate)
{
    return cur - (cur - target) * rate;
}

int KIV_LerpInt(int from, int to, f32 t)
{
    return static_cast<int>(static_cast<f32>(from) + static_cast<f32>(to - from) * t);
}

f32 KIV_Lerp(f32 from, f32 to, f32 t)
{
    return from + (to - from) * t;
}

f32 KIV_Ease(f32 from, f32 to, int frame, int duration, int mode)
{
    if (frame < 0) {
        return from;
    }
    if (frame >= duration) {
        return to;
    }
    if (mode < -6 || mode > 0) {
        return 0.0f;
    }
    // Three squarings make u^8: halfway through, 1/256 of the distance is left.
    f32 u = static_cast<f32>(duration - frame) / static_cast<f32>(duration);
    u = u * u;
    u = u * u;
    u = u * u;
    return to + (from - to) * u;
}

f32 KIV_AccelMove(f32 from, f32 to, int frame, int duration, int accel)
{
    if (frame < 0) {
        return from;
    }
    if (frame >= duration) {
        return to;
    }
    if (accel == 0) {
        return to + (from - to) * static_cast<f32>(duration - frame) / static_cast<f32>(duration);
    }
    const int half = duration >> 1;
    // This k makes the three phases meet. From 0 to 16 with duration 10 and accel 2, k is 0.5; at
    // frame 2 the curve and the line both give 2.
    const f32 k = (to - from) * 0.5f / static_cast<f32>((2 * half - accel) * accel);
    if (frame < accel) {
        return from + k * static_cast<f32>(frame * frame);
    }
    if (frame < duration - accel) {
        return (from + to) / 2.0f + static_cast<f32>(2 * accel) * k * static_cast<f32>(frame - half);
    }
    const int left = duration - frame;
    return to - k * static_cast<f32>(left * left);
}
