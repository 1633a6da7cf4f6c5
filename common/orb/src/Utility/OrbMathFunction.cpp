/*
 * Mostly stateless arithmetic; the exceptions are the tables, which NUM_InitTables must fill
 * before the arc lookups work, and the shared generator behind the random draws. Packed colours
 * are split into channels, computed as signed ints so that negative deltas work, and packed again.
 * The colour functions differ in how they treat overshoot: NUM_ColorAddWrap wraps it round, the
 * other additions limit it, and the interpolations leave it alone.
 */
#include "Utility/OrbMathFunction.h"

#include "Debug/OrbLogger.h"
#include "Utility/OrbRandom.h"

#include <cmath>

f32 NUM_SinTable[NUM_SIN_TABLE_SIZE];
u16 NUM_AcosTable[NUM_ACOS_TABLE_SIZE];
u16 NUM_AtanTable[NUM_ATAN_TABLE_SIZE];

namespace {

// 2 pi in single precision; the tables' turn is 65536 units.
constexpr f32 kTwoPi = 6.2831855f;
constexpr f32 kDegToRad = 0.017453293f;
// The failed-check texts name the header in which these live.
constexpr const char* kClampFile = "utility/OrbMathFunction.h";

u32 Channel(u32 argb, u32 shift)
{
    return (argb >> shift) & 0xFFu;
}

s32 ClampChannel(s32 value, s32 max)
{
    if (value < 0) {
        return 0;
    }
    return value > max ? max : value;
}

f32 ClampChannelF(f32 value, f32 max)
{
    if (value < 0.0f) {
        return 0.0f;
    }
    return value > max ? max : value;
}

// Masking keeps an oversized channel from spilling into its neighbour, but it also wraps the
// value: 256 is stored as 0. Callers that want a limit apply it first.
u32 PackArgb(s32 a, s32 r, s32 g, s32 b)
{
    return (static_cast<u32>(a & 0xFF) << 24) | (static_cast<u32>(r & 0xFF) << 16) |
           (static_cast<u32>(g & 0xFF) << 8) | static_cast<u32>(b & 0xFF);
}

// p^2, p^4 and p^8 by repeated squaring, rounded at every step.
f32 Power(f32 p, s32 step)
{
    f32 value = p * p;
    // Step 1 skips the loop and leaves p^2; each further step doubles the exponent.
    for (s32 i = 1; i < step; ++i) {
        value = value * value;
    }
    return value;
}

} // namespace

void NUM_InitTables()
{
    for (u32 i = 0; i < NUM_SIN_TABLE_SIZE; ++i) {
        const f32 angle = static_cast<f32>(i) * 360.0f * (1.0f / 16384.0f) * kDegToRad;
        NUM_SinTable[i] = std::sin(angle);
    }
    for (u32 i = 0; i < NUM_ACOS_TABLE_SIZE - 1; ++i) {
        const f32 x = static_cast<f32>(i) * (2.0f / 16384.0f) - 1.0f;
        NUM_AcosTable[i] = (x > -1.0f && x < 1.0f) ? static_cast<u16>(std::acos(x) * 65536.0f / kTwoPi) : 0;
    }
    NUM_AcosTable[16383] = 91;
    NUM_AcosTable[16384] = 0;
    for (u32 k = 0; k < NUM_ATAN_TABLE_SIZE - 1; ++k) {
        NUM_AtanTable[k] = static_cast<u16>(std::atan(static_cast<f32>(k) * (1.0f / 2048.0f)) * 65536.0f / kTwoPi);
    }
    // atan(1) is an eighth of a turn, 65536 / 8 = 8192. Writing it directly keeps the truncating
    // cast above from turning it into 8191.
    NUM_AtanTable[2048] = 8192;
}

s32 NUM_AddLoop(s32 value, s32 add, s32 min, s32 max)
{
    // Equal limits would make the range 0 and the remainders below a division by zero.
    if (min == max) {
        return value;
    }
    s32 v = value + add;
    const s32 range = max - min;
    // With a range of 1 every remainder is 0 and the general formulas would end at min - 1, so
    // this case picks the opposite limit itself.
    if (range == 1) {
        if (v < min) {
            return max;
        }
        return v > max ? min : v;
    }
    if (v < min) {
        // In 0..255 a sum of -3 gives 255 - 3 + 1 = 253, since -1 is the step that lands on 255.
        v = max - ((min - v) % range) + 1;
    }
    if (v > max) {
        // In 0..255 a sum of 260 gives 5 + 0 - 1 = 4, since 256 is the step that lands on 0.
        v = ((v - max) % range) + min - 1;
    }
    return v;
}

// Unlike NUM_AddLoop, this drops the overshoot: 9 + 5 in 0..10 gives 0, where NUM_AddLoop gives 3.
template <>
s32 NUM_AddWrap<s32>(s32 value, s32 add, s32 min, s32 max)
{
    if (min == max) {
        return value;
    }
    const s32 v = value + add;
    if (v < min) {
        return max;
    }
    return v > max ? min : v;
}

// There is no early return for equal limits here, so value is pulled to that limit, whereas the
// integer form returns it unchanged.
template <>
f32 NUM_AddWrap<f32>(f32 value, f32 add, f32 min, f32 max)
{
    const f32 v = value + add;
    if (v < min) {
        return max;
    }
    return v > max ? min : v;
}

namespace {

// Clamps *pNum to [min, max]; true when it had to. A null target fails the
// check with the caller's own signature.
template <class T>
bool ClampInPlace(T* pNum, T min, T max, u32 line, const char* signature)
{
    if (!pNum) {
        Orb::Assert("pNum", kClampFile, line, signature);
        return false;
    }
    bool limited = false;
    if (*pNum < min) {
        *pNum = min;
        limited = true;
    }
    // Tested after the lower limit, so max wins if the limits are crossed.
    if (*pNum > max) {
        *pNum = max;
        limited = true;
    }
    return limited;
}

} // namespace

template <>
bool NUM_Clamp<s32>(s32* pNum, s32 add, s32 min, s32 max)
{
    // The guard lets a null pointer reach the check in ClampInPlace instead of being dereferenced
    // here.
    if (pNum) {
        *pNum += add;
    }
    return ClampInPlace(pNum, min, max, 273, "bool __cdecl NUM_Clamp<int>(int *,int,int,int)");
}

template <>
bool NUM_Clamp<f32>(f32* pNum, f32 add, f32 min, f32 max)
{
    if (pNum) {
        *pNum += add;
    }
    return ClampInPlace(pNum, min, max, 273, "bool __cdecl NUM_Clamp<float>(float *,float,float,float)");
}

template <>
bool NUM_Clamp<f32>(f32* pNum, f32 min, f32 max)
{
    return ClampInPlace(pNum, min, max, 292, "bool __cdecl NUM_Clamp<float>(float *,float,float)");
}

s32 NUM_NormalizeDeg(s32 degrees)
{
    // The remainder keeps the sign of degrees and lies in -359..359, so one turn is enough to
    // correct it: 190 becomes -170 and -190 becomes 170. Both -180 and 180 stay as they are.
    const s32 r = degrees % 360;
    if (r >= -180 && r <= 180) {
        return r;
    }
    return r > 0 ? r - 360 : r + 360;
}

f32 NUM_NormalizeDegF(f32 degrees)
{
    // The fraction carries the sign of the input: 190.5 splits into 190 and 0.5 and gives -169.5.
    // The whole part must fit an s32.
    const s32 whole = static_cast<s32>(degrees);
    const f32 fraction = degrees - static_cast<f32>(whole);
    return static_cast<f32>(NUM_NormalizeDeg(whole)) + fraction;
}

void NUM_RandSeed(u32 seed)
{
    // The generator is shared, so this restarts the sequence for every user of S_Random.
    S_Random.setSeed(seed);
}

s32 NUM_RandInt(s32 lo, s32 hi)
{
    return S_Random.getInt(lo, hi);
}

f32 NUM_RandFloat()
{
    return S_Random.getFloat();
}

f32 NUM_RandFloatRange(f32 lo, f32 hi)
{
    return S_Random.getFloatRange(lo, hi);
}

f32 NUM_Curve(f32 start, f32 end, f32 time, f32 duration, s32 kind)
{
    // Coming first, this also keeps a duration of 0 away from the divisions below, as long as time
    // is not negative.
    if (time >= duration) {
        return end;
    }
    if (kind <= NUM_CURVE_LINEAR && kind >= NUM_CURVE_DECEL2) {
        const f32 p = time / duration;
        const f32 rest = (duration - time) / duration;
        // The weight is the share of the distance still to go, 1 at the start and 0 at the end. At
        // half time NUM_CURVE_ACCEL0 has 1 - 0.25 = 0.75 left, while NUM_CURVE_DECEL0 has 0.25
        // left.
        f32 weight = rest;
        switch (kind) {
        case NUM_CURVE_ACCEL0:
        case NUM_CURVE_ACCEL1:
        case NUM_CURVE_ACCEL2:
            weight = 1.0f - Power(p, -kind);
            break;
        case NUM_CURVE_DECEL0:
        case NUM_CURVE_DECEL1:
        case NUM_CURVE_DECEL2:
            // Maps kinds -4, -5 and -6 to steps 1, 2 and 3, thus to powers 2, 4 and 8.
            weight = Power(rest, -kind - 3);
            break;
        default:
            break;
        }
        return end - weight * (end - start);
    }

    // Parabola: constant acceleration over the first `kind` frames, constant
    // speed through the middle, constant deceleration over the last ones.
    const f32 ramp = static_cast<f32>(kind);
    const f32 half = std::trunc(duration * 0.5f);
    const f32 denominator = (2.0f * half - ramp) * ramp;
    if (denominator == 0.0f) {
        // A ramp as long as the whole curve has no constant part: move linearly.
        return end - ((duration - time) / duration) * (end - start);
    }
    // This factor makes the three pieces meet when duration is even. From 0 to 16 over 10 frames
    // with a ramp of 2, it is 8 / 16 = 0.5: the ramp and the straight part both give 2 at time 2,
    // and the straight part and the final ramp both give 14 at time 8.
    const f32 c = ((end - start) * 0.5f) * (1.0f / denominator);
    if (time < ramp) {
        return start + c * time * time;
    }
    if (time < duration - ramp) {
        return (2.0f * ramp * c) * (time - half) + 0.5f * (end + start);
    }
    const f32 fromEnd = time - duration;
    return end - fromEnd * fromEnd * c;
}

const char* NUM_CurveName(s32 kind)
{
    static const char* const kNames[] = {"等速", "加速0", "加速1", "加速2", "減速0", "減速1", "減速2"};
    if (kind > 0) {
        return "放物線";
    }
    if (kind < NUM_CURVE_DECEL2) {
        return "不明";
    }
    // Only kinds 0 down to -6 get here, so the index stays in 0..6; the names must keep the order
    // of NUM_CURVE.
    return kNames[-kind];
}

u16 NUM_AtanLookup(f32 ratio)
{
    const f32 scaled = 2048.0f * ratio;
    // A ratio outside 0..1 (or NaN) must not read outside the table.
    if (!(scaled >= 0.0f)) {
        return NUM_AtanTable[0];
    }
    if (scaled >= 2048.0f) {
        return NUM_AtanTable[2048];
    }
    // Adding a half rounds to the nearest entry. The value is below 2048, so the index is at most
    // 2048, the last entry.
    return NUM_AtanTable[static_cast<s32>(scaled + 0.5f)];
}

s32 NUM_Atan2(f32 x, f32 y)
{
    const f32 a = std::fabs(x);
    const f32 b = std::fabs(y);
    if (x >= 0.0f) {
        if (y >= 0.0f) {
            if (y > x) {
                return NUM_AtanLookup(x / y);
            }
            // With y not above x, x can be 0 only at the origin, which has no direction and gives
            // 0.
            if (x != 0.0f) {
                return 16384 - NUM_AtanLookup(y / x);
            }
            return 0;
        }
        if (b > x) {
            return 32768 - NUM_AtanLookup(x / b);
        }
        return 16384 + NUM_AtanLookup(b / x);
    }
    if (y == 0.0f) {
        return -16384;
    }
    if (y > 0.0f) {
        if (a < y) {
            return -static_cast<s32>(NUM_AtanLookup(a / y));
        }
        return NUM_AtanLookup(y / a) - 16384;
    }
    if (b > a) {
        return NUM_AtanLookup(a / b) - 32768;
    }
    return -16384 - NUM_AtanLookup(b / a);
}

u32 NUM_ColorAddWrap(u32 argb, s32 dr, s32 dg, s32 db, s32 da)
{
    const s32 a = NUM_AddLoop(static_cast<s32>(Channel(argb, 24)), da, 0, 255);
    const s32 r = NUM_AddLoop(static_cast<s32>(Channel(argb, 16)), dr, 0, 255);
    const s32 g = NUM_AddLoop(static_cast<s32>(Channel(argb, 8)), dg, 0, 255);
    const s32 b = NUM_AddLoop(static_cast<s32>(Channel(argb, 0)), db, 0, 255);
    return PackArgb(a, r, g, b);
}

u32 NUM_ColorScaleAlpha(u32 argb, f32 scale)
{
    const s32 alpha = static_cast<s32>(static_cast<f32>(Channel(argb, 24)) * scale);
    // The alpha is masked, not limited, so scale has to stay within 0..1 for a sensible result:
    // 200 * 1.5 = 300 would be stored as 44.
    return (argb & 0x00FFFFFFu) | (static_cast<u32>(alpha & 0xFF) << 24);
}

u32 NUM_ArgbAdd(u32 argb, s32 dr, s32 dg, s32 db, s32 da)
{
    return PackArgb(ClampChannel(static_cast<s32>(Channel(argb, 24)) + da, 255),
                    ClampChannel(static_cast<s32>(Channel(argb, 16)) + dr, 255),
                    ClampChannel(static_cast<s32>(Channel(argb, 8)) + dg, 255),
                    ClampChannel(static_cast<s32>(Channel(argb, 0)) + db, 255));
}

void NUM_ArgbLerp(u32* out, u32 a, u32 b, f32 t)
{
    s32 channels[4];
    for (u32 i = 0; i < 4; ++i) {
        // Shifts of 24, 16, 8 and 0 fill the array as a, r, g, b, the argument order of PackArgb.
        const u32 shift = 24 - 8 * i;
        channels[i] = NUM_LerpInt(static_cast<s32>(Channel(a, shift)), static_cast<s32>(Channel(b, shift)), t);
    }
    *out = PackArgb(channels[0], channels[1], channels[2], channels[3]);
}

void NUM_ColorSet(s32 out[4], s32 r, s32 g, s32 b, s32 a)
{
    out[0] = ClampChannel(r, 255);
    out[1] = ClampChannel(g, 255);
    out[2] = ClampChannel(b, 255);
    out[3] = ClampChannel(a, 255);
}

void NUM_ColorAdd(s32 color[4], s32 dr, s32 dg, s32 db, s32 da)
{
    const s32 deltas[4] = {dr, dg, db, da};
    for (u32 i = 0; i < 4; ++i) {
        NUM_Clamp<s32>(&color[i], deltas[i], 0, 255);
    }
}

void NUM_ColorLerp(s32 out[4], const s32 a[4], const s32 b[4], f32 t)
{
    for (u32 i = 0; i < 4; ++i) {
        // Each element is read before the same element is written, so out may be a or b itself.
        out[i] = NUM_LerpInt(a[i], b[i], t);
    }
}

s32 NUM_LerpInt(s32 a, s32 b, f32 t)
{
    // Gives a at t = 0 and b at t = 1; 0 to 255 at t = 0.5 is 127.5, cut to 127. A t outside 0..1
    // is not limited and extrapolates.
    return static_cast<s32>(static_cast<f32>(a) - static_cast<f32>(a - b) * t);
}

void NUM_ColorSetF(f32 out[4], f32 max, f32 r, f32 g, f32 b, f32 a)
{
    const f32 values[4] = {r, g, b, a};
    for (u32 i = 0; i < 4; ++i) {
        out[i] = max <= 0.0f ? values[i] : ClampChannelF(values[i], max);
    }
}

void NUM_ColorAddF(f32 color[4], f32 max, f32 dr, f32 dg, f32 db, f32 da)
{
    const f32 deltas[4] = {dr, dg, db, da};
    for (u32 i = 0; i < 4; ++i) {
        if (max <= 0.0f) {
            color[i] += deltas[i];
        } else {
            // The lower limit of 0 applies only together with a positive max; otherwise channels
            // may go negative.
            NUM_Clamp<f32>(&color[i], deltas[i], 0.0f, max);
        }
    }
}

void NUM_ColorMulF(f32 color[4], f32 max, f32 mr, f32 mg, f32 mb, f32 ma)
{
    const f32 factors[4] = {mr, mg, mb, ma};
    for (u32 i = 0; i < 4; ++i) {
        color[i] *= factors[i];
        if (max > 0.0f) {
            color[i] = ClampChannelF(color[i], max);
        }
    }
}

void NUM_ColorLerpF(f32 out[4], const f32 a[4], const f32 b[4], f32 t)
{
    for (u32 i = 0; i < 4; ++i) {
        out[i] = a[i] - (a[i] - b[i]) * t;
    }
}
