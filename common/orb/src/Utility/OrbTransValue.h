// Timed values: a float, a vector or a colour that moves from a start to a
// target over a duration in frames along one of eight curves, once, in a
// loop or back and forth, advanced by the step its owner passes each frame.
// The value is evaluated for the time before the step; the end rule runs
// only once the time exceeds the duration.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

#include <utility>

namespace Orb {

enum TRANS_MODE : u32 {
    TRANS_MODE_STOP = 0,
    TRANS_MODE_ONCE = 1,
    TRANS_MODE_LOOP = 2,
    TRANS_MODE_PINGPONG = 3,
};

// Weights of the target with p = time / duration.
enum TRANS_CURVE : u32 {
    TRANS_CURVE_LINEAR = 0,   // p
    TRANS_CURVE_PARABOLA = 1, // ramps of curve-parameter frames at both ends
    TRANS_CURVE_ACCEL0 = 2,   // p^2
    TRANS_CURVE_ACCEL1 = 3,   // p^4
    TRANS_CURVE_ACCEL2 = 4,   // p^8
    TRANS_CURVE_DECEL0 = 5,   // 1 - (1 - p)^2
    TRANS_CURVE_DECEL1 = 6,   // 1 - (1 - p)^4
    TRANS_CURVE_DECEL2 = 7,   // 1 - (1 - p)^8
};

// a + (b - a) t.
f32 TRANS_Lerp(f32 a, f32 b, f32 t);

class TransValue {
public:
    TransValue() = default;
    virtual ~TransValue() = default;
    // The base has no value to move.
    virtual void update(f32 step);

    // Restarts the clock with new timing; the values are untouched.
    void setup(u32 mode, f32 duration, u32 curve, s32 curveParam);

    u32 getMode() const { return mMode; }
    f32 getTime() const { return mTime; }
    f32 getDuration() const { return mDuration; }
    u32 getCurve() const { return mCurve; }
    s32 getCurveParam() const { return mCurveParam; }

protected:
    // The curve value of `count` components for the stored time; false, with
    // out untouched, for a curve type that is not one.
    bool CalcComponents(f32* out, const f32* from, const f32* to, u32 count);
    // The timing part of the end rule for loops and ping-pong; true when the
    // caller must exchange start and target.
    bool FinishTiming();

    u32 mMode = TRANS_MODE_STOP;
    f32 mTime = 0.0f;
    f32 mDuration = 60.0f;
    u32 mCurve = TRANS_CURVE_LINEAR;
    s32 mCurveParam = 1;
};

// What the four kinds share: a current value moving between a start and a
// target, with the end rules; each kind evaluates its own curve.
template <class T>
class TransValueOf : public TransValue {
public:
    void update(f32 step) override
    {
        if (mMode == TRANS_MODE_STOP) {
            return;
        }
        Evaluate();
        mTime += step;
        if (mTime > mDuration) {
            finish();
        }
    }
    // Moves the clock to `time` and evaluates; no end rule.
    void setTime(f32 time)
    {
        mTime = time;
        Evaluate();
    }
    void finish()
    {
        if (mMode == TRANS_MODE_ONCE) {
            mCurrent = mTarget;
            mMode = TRANS_MODE_STOP;
        } else if (FinishTiming()) {
            std::swap(mStart, mTarget);
        }
    }

    const T& getCurrent() const { return mCurrent; }
    const T& getStart() const { return mStart; }
    const T& getTarget() const { return mTarget; }

protected:
    explicit TransValueOf(const T& initial) : mCurrent(initial), mStart(initial), mTarget(initial) {}
    // Starts a move, or only sets the values and stops when the ends are the same.
    void Begin(bool same, u32 mode, f32 duration, u32 curve, s32 curveParam, const T& from, const T& to)
    {
        if (same) {
            mMode = TRANS_MODE_STOP;
        } else {
            setup(mode, duration, curve, curveParam);
        }
        mCurrent = from;
        mStart = from;
        mTarget = to;
    }
    void Hold(const T& value)
    {
        mMode = TRANS_MODE_STOP;
        mCurrent = value;
    }
    // The current value for the stored time.
    virtual void Evaluate() = 0;

    T mCurrent;
    T mStart;
    T mTarget;
};

class TransFloat : public TransValueOf<f32> {
public:
    TransFloat() : TransValueOf(0.0f) {}

    // Without force, equal ends (within 1e-4) only set the values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, f32 from, f32 to, bool force);
    // Stops at value.
    void set(f32 value) { Hold(value); }
    // Overwritten by a running transition at its next update.
    void setCurrent(f32 value) { mCurrent = value; }
    // The curve value for the stored time; 0 for an unknown curve type.
    f32 calc(f32 from, f32 to);

private:
    void Evaluate() override { mCurrent = calc(mStart, mTarget); }
};

class TransVec : public TransValueOf<D3DXVECTOR3> {
public:
    TransVec() : TransValueOf(D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {}

    // Without force, ends closer than 1e-4 only set the values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, const D3DXVECTOR3* from, const D3DXVECTOR3* to,
               bool force);
    void set(const D3DXVECTOR3* value) { Hold(*value); }
    // out is untouched for an unknown curve type.
    void calc(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to);

private:
    void Evaluate() override { calc(&mCurrent, &mStart, &mTarget); }
};

class TransVec4 : public TransValueOf<D3DXVECTOR4> {
public:
    TransVec4() : TransValueOf(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f)) {}

    // Without force, ends whose squared distance is below 1e-4 only set the
    // values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, const D3DXVECTOR4* from, const D3DXVECTOR4* to,
               bool force);
    void set(const D3DXVECTOR4* value) { Hold(*value); }
    // out is untouched for an unknown curve type.
    void calc(D3DXVECTOR4* out, const D3DXVECTOR4* from, const D3DXVECTOR4* to);

private:
    void Evaluate() override { calc(&mCurrent, &mStart, &mTarget); }
};

// An ARGB colour, moved per channel (red, green, blue, alpha) by the curve of
// TransVec4; channels are truncated to integers.
class TransRgba : public TransValueOf<u32> {
public:
    TransRgba() : TransValueOf(0xFFFFFFFFu) {}

    // Without force, identical colours only set the values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, u32 from, u32 to, bool force);
    void set(u32 value) { Hold(value); }

private:
    void Evaluate() override;
};

} // namespace Orb
