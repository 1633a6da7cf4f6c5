/*
 * Exercises values that move from a start to a target over time, as a float, vectors and a packed
 * colour. start sets the ends and the timing, update shows the value for the present time and then
 * advances it, and an end rule chosen by the mode stops, loops or reverses the move. setTime
 * evaluates a moment directly without that rule, so the curve tests use it. Many expected values
 * depend on update showing before it steps.
 */
#include "Utility/OrbTransValue.h"

#include <gtest/gtest.h>

namespace {

using namespace Orb;

TEST(TransValue, ConstructedStopped)
{
    TransFloat f;
    EXPECT_EQ(f.getMode(), TRANS_MODE_STOP);
    EXPECT_EQ(f.getDuration(), 60.0f);
    EXPECT_EQ(f.getCurve(), TRANS_CURVE_LINEAR);
    EXPECT_EQ(f.getCurveParam(), 1);
    EXPECT_EQ(f.getCurrent(), 0.0f);
    EXPECT_EQ(TransRgba().getCurrent(), 0xFFFFFFFFu);
    EXPECT_EQ(TransVec4().getCurrent(), D3DXVECTOR4(0, 0, 0, 0));
}

TEST(TransValue, CurvesAtHalfTime)
{
    const std::pair<u32, f32> cases[] = {
        {TRANS_CURVE_LINEAR, 50.0f}, {TRANS_CURVE_ACCEL0, 25.0f},  {TRANS_CURVE_ACCEL1, 6.25f},
        {TRANS_CURVE_ACCEL2, 0.390625f}, {TRANS_CURVE_DECEL0, 75.0f}, {TRANS_CURVE_DECEL1, 93.75f},
        {TRANS_CURVE_DECEL2, 99.609375f}, {TRANS_CURVE_PARABOLA, 50.0f},
    };
    // The parameter 10 matters only to the parabola, as its ramp length. The other kinds are
    // powers of the elapsed fraction: 2, 4 and 8 for acceleration, mirrored for deceleration.
    for (const auto& [curve, middle] : cases) {
        SCOPED_TRACE(curve);
        TransFloat f;
        f.start(TRANS_MODE_ONCE, 60.0f, curve, 10, 0.0f, 100.0f, false);
        f.setTime(0.0f);
        EXPECT_EQ(f.getCurrent(), 0.0f);
        f.setTime(30.0f);
        EXPECT_FLOAT_EQ(f.getCurrent(), middle);
        f.setTime(60.0f);
        EXPECT_EQ(f.getCurrent(), 100.0f);
        EXPECT_EQ(f.getMode(), TRANS_MODE_ONCE); // setTime runs no end rule
    }
}

// Update n shows time n - 1, so the 60th shows 10 + 59 = 69. The end rule asks for a time greater
// than the duration, which is why it takes a 61st update to stop.
TEST(TransValue, OnceShowsEachStepBeforeItIsTakenAndStopsAfterTheDuration)
{
    TransFloat f;
    f.start(TRANS_MODE_ONCE, 60.0f, TRANS_CURVE_LINEAR, 0, 10.0f, 70.0f, false);
    f.update(1.0f);
    EXPECT_EQ(f.getCurrent(), 10.0f);
    for (int i = 2; i <= 60; ++i) {
        f.update(1.0f);
    }
    EXPECT_FLOAT_EQ(f.getCurrent(), 69.0f);
    EXPECT_EQ(f.getMode(), TRANS_MODE_ONCE);
    f.update(1.0f); // time 60 shows the target, then 61 > 60 ends it
    EXPECT_EQ(f.getCurrent(), 70.0f);
    EXPECT_EQ(f.getMode(), TRANS_MODE_STOP);
    f.update(1.0f);
    EXPECT_EQ(f.getCurrent(), 70.0f);

    // Duration 0: the first update already ends at the target.
    TransFloat instant;
    instant.start(TRANS_MODE_ONCE, 0.0f, TRANS_CURVE_LINEAR, 0, 1.0f, 2.0f, false);
    // Time goes from 0 to 1, which is past the duration 0, and the end rule sets the target.
    instant.update(1.0f);
    EXPECT_EQ(instant.getCurrent(), 2.0f);
    EXPECT_EQ(instant.getMode(), TRANS_MODE_STOP);
}

TEST(TransValue, LoopKeepsTheOvershootAndPingPongSwapsTheEnds)
{
    TransFloat loop;
    loop.start(TRANS_MODE_LOOP, 10.0f, TRANS_CURVE_LINEAR, 0, 0.0f, 10.0f, false);
    // After showing 9 the time becomes 12, past the duration 10, and continues at 2 instead of 0.
    // The six updates leave it at 8.
    const f32 shown[] = {0.0f, 3.0f, 6.0f, 9.0f, 2.0f, 5.0f};
    for (f32 value : shown) {
        loop.update(3.0f);
        EXPECT_FLOAT_EQ(loop.getCurrent(), value);
    }
    EXPECT_EQ(loop.getMode(), TRANS_MODE_LOOP);
    EXPECT_FLOAT_EQ(loop.getTime(), 8.0f);

    TransVec pingPong;
    const D3DXVECTOR3 a(0, 0, 0);
    const D3DXVECTOR3 b(4, 8, 0);
    pingPong.start(TRANS_MODE_PINGPONG, 4.0f, TRANS_CURVE_LINEAR, 0, &a, &b, false);
    // The fifth update shows time 4, the target b, then passes the duration and swaps the ends.
    // Unlike the loop, it restarts at exactly 0. Two more updates show b and then a quarter of the
    // way back: (4, 8) becomes (3, 6).
    for (int i = 0; i < 5; ++i) {
        pingPong.update(1.0f);
    }
    EXPECT_EQ(pingPong.getCurrent(), b);
    EXPECT_EQ(pingPong.getStart(), b);
    EXPECT_EQ(pingPong.getTarget(), a);
    EXPECT_EQ(pingPong.getTime(), 0.0f);
    pingPong.update(1.0f);
    pingPong.update(1.0f);
    EXPECT_EQ(pingPong.getCurrent(), D3DXVECTOR3(3, 6, 0));
}

TEST(TransValue, EqualEndsDoNotStartWithoutForce)
{
    TransFloat f;
    f.start(TRANS_MODE_LOOP, 10.0f, TRANS_CURVE_ACCEL0, 3, 5.0f, 6.0f, false);
    f.update(4.0f);
    // The ends differ by 0.00005, which counts as equal. The value is then set to the start and
    // stopped, and the new ends are stored, but the duration and curve passed in are not taken
    // over.
    f.start(TRANS_MODE_ONCE, 60.0f, TRANS_CURVE_LINEAR, 0, 1.0f, 1.00005f, false);
    EXPECT_EQ(f.getMode(), TRANS_MODE_STOP);
    EXPECT_EQ(f.getCurrent(), 1.0f);
    EXPECT_EQ(f.getTarget(), 1.00005f);
    // The old timing stays.
    EXPECT_EQ(f.getTime(), 4.0f);
    EXPECT_EQ(f.getDuration(), 10.0f);
    EXPECT_EQ(f.getCurve(), TRANS_CURVE_ACCEL0);

    f.start(TRANS_MODE_ONCE, 60.0f, TRANS_CURVE_LINEAR, 0, 1.0f, 1.00005f, true);
    // A forced start resets the time from 4 to 0, so 60 updates still leave it running and the
    // next one ends it.
    for (int i = 0; i < 60; ++i) {
        f.update(1.0f);
    }
    EXPECT_EQ(f.getMode(), TRANS_MODE_ONCE);
    f.update(1.0f);
    EXPECT_EQ(f.getMode(), TRANS_MODE_STOP);

    // A four-float value compares squared distances, a vector distances.
    const D3DXVECTOR4 a4(1, 1, 1, 1);
    const D3DXVECTOR4 b4(1, 1, 1.005f, 1);
    TransVec4 v4;
    v4.start(TRANS_MODE_ONCE, 10.0f, TRANS_CURVE_LINEAR, 0, &a4, &b4, false);
    EXPECT_EQ(v4.getMode(), TRANS_MODE_STOP);
    const D3DXVECTOR3 a3(1, 1, 1);
    const D3DXVECTOR3 b3(1, 1, 1.005f);
    TransVec v3;
    v3.start(TRANS_MODE_ONCE, 10.0f, TRANS_CURVE_LINEAR, 0, &a3, &b3, false);
    EXPECT_EQ(v3.getMode(), TRANS_MODE_ONCE);

    TransRgba c;
    c.start(TRANS_MODE_ONCE, 10.0f, TRANS_CURVE_LINEAR, 0, 0xFF000000u, 0xFF000000u, false);
    EXPECT_EQ(c.getMode(), TRANS_MODE_STOP);
    // Colours are compared exactly, so a difference of 1 in blue is enough.
    c.start(TRANS_MODE_ONCE, 10.0f, TRANS_CURVE_LINEAR, 0, 0xFF000000u, 0xFF000001u, false);
    EXPECT_EQ(c.getMode(), TRANS_MODE_ONCE);
}

// The ramp is limited when the value is evaluated, not by start, and the limited number is written
// back. Half of 60 frames allows at most 30, and the lower limit is 1. With two ramps of 30 there
// is no constant middle, and half time is still half way.
TEST(TransValue, ParabolaRampIsLoweredInPlace)
{
    TransFloat f;
    f.start(TRANS_MODE_ONCE, 60.0f, TRANS_CURVE_PARABOLA, 100, 0.0f, 60.0f, false);
    EXPECT_EQ(f.getCurveParam(), 100);
    f.update(1.0f);
    EXPECT_EQ(f.getCurveParam(), 30);
    f.update(1.0f);
    EXPECT_EQ(f.getCurveParam(), 30);
    f.setTime(30.0f);
    EXPECT_FLOAT_EQ(f.getCurrent(), 30.0f);

    f.start(TRANS_MODE_ONCE, 60.0f, TRANS_CURVE_PARABOLA, -4, 0.0f, 60.0f, false);
    f.setTime(0.0f);
    EXPECT_EQ(f.getCurveParam(), 1);

    // Under two frames the ramp would be 0: the value moves linearly.
    f.start(TRANS_MODE_ONCE, 1.5f, TRANS_CURVE_PARABOLA, 1, 0.0f, 3.0f, false);
    f.setTime(0.5f);
    EXPECT_FLOAT_EQ(f.getCurrent(), 1.0f);
}

TEST(TransValue, UnknownCurveGivesZeroForAFloatAndKeepsAVector)
{
    TransFloat f;
    f.set(7.0f);
    f.start(TRANS_MODE_ONCE, 3.0f, 9, 0, 1.0f, 2.0f, false);
    f.update(1.0f);
    EXPECT_EQ(f.getCurrent(), 0.0f);
    // The end rule doesn't depend on the curve: the fourth update passes time 3 and sets the
    // target.
    for (int i = 0; i < 3; ++i) {
        f.update(1.0f);
    }
    EXPECT_EQ(f.getCurrent(), 2.0f);
    EXPECT_EQ(f.getMode(), TRANS_MODE_STOP);

    TransVec v;
    const D3DXVECTOR3 keep(5, 5, 5);
    const D3DXVECTOR3 from(0, 0, 0);
    const D3DXVECTOR3 to(1, 1, 1);
    v.set(&keep);
    v.start(TRANS_MODE_LOOP, 3.0f, 9, 0, &from, &to, false);
    v.update(1.0f);
    EXPECT_EQ(v.getCurrent(), from); // start sets current
    v.setTime(1.0f);
    EXPECT_EQ(v.getCurrent(), from);

    TransRgba c;
    c.start(TRANS_MODE_ONCE, 3.0f, 9, 0, 0x11223344u, 0x55667788u, false);
    // A colour behaves like the vector here: the start value set by start remains.
    c.setTime(1.0f);
    EXPECT_EQ(c.getCurrent(), 0x11223344u);
}

TEST(TransValue, ColourChannelsAreTruncated)
{
    TransRgba c;
    c.start(TRANS_MODE_ONCE, 60.0f, TRANS_CURVE_LINEAR, 0, 0xFF000000u, 0xFFFFFFFFu, false);
    c.setTime(30.0f);
    EXPECT_EQ(c.getCurrent(), 0xFF7F7F7Fu);
    c.start(TRANS_MODE_ONCE, 4.0f, TRANS_CURVE_LINEAR, 0, 0x00FF0000u, 0xFF0000FFu, false);
    // A quarter of the way, alpha and blue rise to 63.75, cut to 0x3F, and red falls to 191.25,
    // cut to 0xBF.
    c.setTime(1.0f);
    EXPECT_EQ(c.getCurrent(), 0x3FBF003Fu);
    // From time 1 the fourth update shows time 4 and ends the move; the fifth finds it stopped and
    // changes nothing.
    for (int i = 0; i < 5; ++i) {
        c.update(1.0f);
    }
    EXPECT_EQ(c.getCurrent(), 0xFF0000FFu);
    EXPECT_EQ(c.getMode(), TRANS_MODE_STOP);
}

TEST(TransValue, SetStopsAndSetCurrentIsOverwrittenByARunningTransition)
{
    TransFloat f;
    f.start(TRANS_MODE_LOOP, 10.0f, TRANS_CURVE_LINEAR, 0, 0.0f, 10.0f, false);
    f.update(1.0f);
    // setCurrent leaves mode and time alone, so the next update replaces 99 with the value for
    // time 1. set also stops the move, and 42 stays.
    f.setCurrent(99.0f);
    EXPECT_EQ(f.getCurrent(), 99.0f);
    f.update(1.0f);
    EXPECT_EQ(f.getCurrent(), 1.0f);
    f.set(42.0f);
    f.update(1.0f);
    EXPECT_EQ(f.getCurrent(), 42.0f);
    EXPECT_EQ(f.getMode(), TRANS_MODE_STOP);

    TransVec4 v;
    const D3DXVECTOR4 from(0, 0, 0, 0);
    const D3DXVECTOR4 to(4, 8, 12, 16);
    v.start(TRANS_MODE_ONCE, 4.0f, TRANS_CURVE_DECEL0, 0, &from, &to, false);
    // Half time on this curve is three quarters of the way: 1 - 0.5 * 0.5 = 0.75.
    v.setTime(2.0f);
    EXPECT_EQ(v.getCurrent(), D3DXVECTOR4(3, 6, 9, 12));
    const D3DXVECTOR4 fixed(1, 2, 3, 4);
    v.set(&fixed);
    v.update(1.0f);
    EXPECT_EQ(v.getCurrent(), fixed);

    EXPECT_EQ(TRANS_Lerp(2.0f, 6.0f, 0.25f), 3.0f);
    // setup changes mode and timing and restarts the time, but evaluates nothing, so the value is
    // still 42.
    f.setup(TRANS_MODE_PINGPONG, 8.0f, TRANS_CURVE_ACCEL1, 2);
    EXPECT_EQ(f.getMode(), TRANS_MODE_PINGPONG);
    EXPECT_EQ(f.getTime(), 0.0f);
    EXPECT_EQ(f.getCurrent(), 42.0f);
}

} // namespace
