// Timed values: a float, a vector or a colour that moves from a start to a
// target over a duration in frames along one of eight curves, once, in a
// loop or back and forth, advanced by the step its owner passes each frame.
// The value is evaluated for the time before the step; the end rule runs
// only once the time exceeds the duration.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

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

class TransFloat : public TransValue {
public:
    TransFloat() = default;

    // Without force, equal ends (within 1e-4) only set the values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, f32 from, f32 to, bool force);
    // Stops at value.
    void set(f32 value);
    // Overwritten by a running transition at its next update.
    void setCurrent(f32 value) { mCurrent = value; }
    void update(f32 step) override;
    // Moves the clock to `time` and evaluates; no end rule.
    void setTime(f32 time);
    void finish();
    // The curve value for the stored time; 0 for an unknown curve type.
    f32 calc(f32 from, f32 to);

    f32 getCurrent() const { return mCurrent; }
    f32 getStart() const { return mStart; }
    f32 getTarget() const { return mTarget; }

private:
    f32 mCurrent = 0.0f;
    f32 mStart = 0.0f;
    f32 mTarget = 0.0f;
};

class TransVec : public TransValue {
public:
    TransVec() = default;

    // Without force, ends closer than 1e-4 only set the values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, const D3DXVECTOR3* from, const D3DXVECTOR3* to,
               bool force);
    void set(const D3DXVECTOR3* value);
    void update(f32 step) override;
    void setTime(f32 time);
    void finish();
    // out is untouched for an unknown curve type.
    void calc(D3DXVECTOR3* out, const D3DXVECTOR3* from, const D3DXVECTOR3* to);

    const D3DXVECTOR3& getCurrent() const { return mCurrent; }
    const D3DXVECTOR3& getStart() const { return mStart; }
    const D3DXVECTOR3& getTarget() const { return mTarget; }

private:
    D3DXVECTOR3 mCurrent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 mStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 mTarget{0.0f, 0.0f, 0.0f};
};

class TransVec4 : public TransValue {
public:
    TransVec4() = default;

    // Without force, ends whose squared distance is below 1e-4 only set the
    // values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, const D3DXVECTOR4* from, const D3DXVECTOR4* to,
               bool force);
    void set(const D3DXVECTOR4* value);
    void update(f32 step) override;
    void setTime(f32 time);
    void finish();
    // out is untouched for an unknown curve type.
    void calc(D3DXVECTOR4* out, const D3DXVECTOR4* from, const D3DXVECTOR4* to);

    const D3DXVECTOR4& getCurrent() const { return mCurrent; }
    const D3DXVECTOR4& getStart() const { return mStart; }
    const D3DXVECTOR4& getTarget() const { return mTarget; }

private:
    D3DXVECTOR4 mCurrent{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 mStart{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 mTarget{0.0f, 0.0f, 0.0f, 0.0f};
};

// An ARGB colour, moved per channel (red, green, blue, alpha) by the curve of
// TransVec4; channels are truncated to integers.
class TransRgba : public TransValue {
public:
    TransRgba() = default;

    // Without force, identical colours only set the values and stop.
    void start(u32 mode, f32 duration, u32 curve, s32 curveParam, u32 from, u32 to, bool force);
    void set(u32 value);
    void update(f32 step) override;
    void setTime(f32 time);
    void finish();

    u32 getCurrent() const { return mCurrent; }
    u32 getStart() const { return mStart; }
    u32 getTarget() const { return mTarget; }

private:
    u32 mCurrent = 0xFFFFFFFFu;
    u32 mStart = 0xFFFFFFFFu;
    u32 mTarget = 0xFFFFFFFFu;
};

} // namespace Orb
