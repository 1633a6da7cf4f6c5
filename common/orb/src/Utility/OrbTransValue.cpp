/*
 * Evaluates timed values at a stored time and applies the timing part of their end rule. Each
 * start passes its ends to Begin along with a verdict on whether they are already the same; later
 * updates come back here through Evaluate. The float and vector kinds go through calc, the colour
 * kind splits its channels first, and all of them meet in CalcComponents, which reads the clock,
 * curve and curve parameter held in TransValue. That function may also lower or raise the stored
 * curve parameter, so evaluating is not purely a read.
 */
#include "Utility/OrbTransValue.h"

#include "Utility/OrbVectorMath.h"

#include <cmath>

namespace Orb {

namespace {

// p^2, p^4 and p^8 by repeated squaring, rounded at every step.
f32 Power(f32 p, u32 step)
{
    // The first square is taken before the loop, so step 1 gives p^2 and step 3 gives p^8: for p =
    // 0.5 that is 0.25 and 0.00390625.
    f32 value = p * p;
    for (u32 i = 1; i < step; ++i) {
        value = value * value;
    }
    return value;
}

void Unpack(f32 out[4], u32 argb)
{
    out[0] = static_cast<f32>((argb >> 16) & 0xFFu);
    out[1] = static_cast<f32>((argb >> 8) & 0xFFu);
    out[2] = static_cast<f32>(argb & 0xFFu);
    out[3] = static_cast<f32>((argb >> 24) & 0xFFu);
}

// Inverse of Unpack for whole channel values. The cast drops the fraction, so 127.9 becomes 127,
// and the mask keeps the low eight bits rather than clamping.
u32 Pack(const f32 rgba[4])
{
    const u32 r = static_cast<u32>(static_cast<s32>(rgba[0])) & 0xFFu;
    const u32 g = static_cast<u32>(static_cast<s32>(rgba[1])) & 0xFFu;
    const u32 b = static_cast<u32>(static_cast<s32>(rgba[2])) & 0xFFu;
    const u32 a = static_cast<u32>(static_cast<s32>(rgba[3])) & 0xFFu;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

f32 TRANS_Lerp(f32 a, f32 b, f32 t)
{
    return a + (b - a) * t;
}

// ---- TransValue ----

void TransValue::update(f32)
{
}

void TransValue::setup(u32 mode, f32 duration, u32 curve, s32 curveParam)
{
    mTime = 0.0f;
    mMode = mode;
    mDuration = duration;
    mCurve = curve;
    mCurveParam = curveParam;
}

bool TransValue::CalcComponents(f32* out, const f32* from, const f32* to, u32 count)
{
    const f32 d = mDuration;
    const f32 t = mTime;
    // Tested before the time, so a duration this short yields the start; a one-shot run then
    // reaches its target through finish.
    if (d < 1e-4f) {
        for (u32 i = 0; i < count; ++i) {
            out[i] = from[i];
        }
        return true;
    }
    // Past this point t / d stays below 1. It also means that an unknown curve is reported only
    // before the duration is reached.
    if (t >= d) {
        for (u32 i = 0; i < count; ++i) {
            out[i] = to[i];
        }
        return true;
    }
    if (mCurve == TRANS_CURVE_PARABOLA) {
        // The ramp is lowered in place so that both ramps fit the duration.
        const s32 limit = static_cast<s32>(d) / 2;
        // The upper limit is applied last and wins: under two frames it is 0, which leads to the
        // zero denominator handled below.
        if (mCurveParam < 1) {
            mCurveParam = 1;
        }
        if (mCurveParam > limit) {
            mCurveParam = limit;
        }
        const f32 r = static_cast<f32>(mCurveParam);
        const f32 h = std::trunc(d * 0.5f);
        const f32 denominator = (2.0f * h - r) * r;
        for (u32 i = 0; i < count; ++i) {
            if (denominator == 0.0f) {
                // Under two frames there is no room for ramps: move linearly.
                out[i] = to[i] + (from[i] - to[i]) * ((d - t) / d);
                continue;
            }
            const f32 c = (to[i] - from[i]) * 0.5f / denominator;
            if (t < r) {
                out[i] = from[i] + c * t * t;
            } else if (t < d - r) {
                out[i] = (2.0f * r * c) * (t - h) + 0.5f * (from[i] + to[i]);
            } else {
                out[i] = to[i] - (t - d) * (t - d) * c;
            }
        }
        return true;
    }

    // The share of the start, not of the target: 1 gives from, 0 gives to.
    f32 weight;
    const f32 p = t / d;
    const f32 rest = (d - t) / d;
    switch (mCurve) {
    case TRANS_CURVE_LINEAR:
        weight = rest;
        break;
    case TRANS_CURVE_ACCEL0:
    case TRANS_CURVE_ACCEL1:
    case TRANS_CURVE_ACCEL2:
        // The subtraction turns the three curve values into steps 1 to 3 for Power, so the enum
        // order matters here and in the next group.
        weight = 1.0f - Power(p, mCurve - TRANS_CURVE_PARABOLA);
        break;
    case TRANS_CURVE_DECEL0:
    case TRANS_CURVE_DECEL1:
    case TRANS_CURVE_DECEL2:
        weight = Power(rest, mCurve - TRANS_CURVE_ACCEL2);
        break;
    default:
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        out[i] = to[i] + (from[i] - to[i]) * weight;
    }
    return true;
}

bool TransValue::FinishTiming()
{
    // One duration is taken off per call: 65 of 60 leaves 5, while 130 leaves 70, which shows the
    // target at the next update and is reduced again.
    if (mMode == TRANS_MODE_LOOP) {
        // The overshoot carries into the next round.
        mTime -= mDuration;
    } else if (mMode == TRANS_MODE_PINGPONG) {
        mTime = 0.0f;
        return true;
    }
    return false;
}

// ---- TransFloat ----

void TransFloat::start(u32 mode, f32 duration, u32 curve, s32 curveParam, f32 from, f32 to, bool force)
{
    Begin(!force && std::fabs(from - to) < 1e-4f, mode, duration, curve, curveParam, from, to);
}

f32 TransFloat::calc(f32 from, f32 to)
{
    f32 value;
    return CalcComponents(&value, &from, &to, 1) ? value : 0.0f;
}

// ---- TransVec ----

void TransVec::start(u32 mode, f32 duration, u32 curve, s32 curveParam, const D3DXVECTOR3* from,
                     const D3DXVECTOR3* to, bool force)
{
    Begin(!force && VEC3_Distance(from, to) < 1e-4f, mode, duration, curve, curveParam, *from, *to);
}

void TransVec::calc(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to)
{
    // Filled first and copied only on success, which keeps out unchanged for an unknown curve.
    f32 value[3];
    if (CalcComponents(value, &from->x, &to->x, 3)) {
        *out = D3DXVECTOR3(value);
    }
}

// ---- TransVec4 ----

void TransVec4::start(u32 mode, f32 duration, u32 curve, s32 curveParam, const D3DXVECTOR4* from,
                      const D3DXVECTOR4* to, bool force)
{
    D3DXVECTOR4 d;
    VEC4_Sub(&d, from, to);
    // The squared length is compared, so the ends count as the same below a distance of 0.01.
    const bool same = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-4f;
    Begin(!force && same, mode, duration, curve, curveParam, *from, *to);
}

void TransVec4::calc(D3DXVECTOR4* out, const D3DXVECTOR4* from, const D3DXVECTOR4* to)
{
    f32 value[4];
    if (CalcComponents(value, &from->x, &to->x, 4)) {
        *out = D3DXVECTOR4(value);
    }
}

// ---- TransRgba ----

void TransRgba::start(u32 mode, f32 duration, u32 curve, s32 curveParam, u32 from, u32 to, bool force)
{
    Begin(!force && from == to, mode, duration, curve, curveParam, from, to);
}

void TransRgba::Evaluate()
{
    f32 from[4];
    f32 to[4];
    f32 value[4];
    Unpack(from, mStart);
    Unpack(to, mTarget);
    // An unknown curve leaves the colour as it was.
    Unpack(value, mCurrent);
    CalcComponents(value, from, to, 4);
    mCurrent = Pack(value);
}

} // namespace Orb
