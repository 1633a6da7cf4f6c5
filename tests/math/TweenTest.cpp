/*
 * Checks how tween records for one float and for two to four floats move from a start to an end
 * value over a duration. A record is filled in, handed to a start call that makes a running tween,
 * and then stepped, either by an explicit amount or by the shared game clock. An update evaluates
 * the curve at the stored time first and advances the time afterwards, so the displayed value lags
 * the time by one step. The expected numbers below all depend on that order.
 */
#include "Utility/OrbGameTime.h"
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbTween.h"

#include <gtest/gtest.h>

namespace {

TWEENF_T Prepared(f32 start, f32 end, f32 duration, u32 flags, s32 kind = NUM_CURVE_LINEAR)
{
    // Value-initialisation leaves time and current at zero, so a tween started from this record
    // begins at the start of its curve.
    TWEENF_T rec{};
    rec.flags = flags;
    rec.start = start;
    rec.end = end;
    rec.duration = duration;
    rec.kind = kind;
    return rec;
}

TEST(Tween, LoopEvaluatesBeforeTheStepAndCarriesTheOvershoot)
{
    // The extra bit 0x100 takes no part in the motion here. It is carried along to show that
    // looping leaves unrelated flags alone.
    const TWEENF_T prepared = Prepared(0.0f, 10.0f, 10.0f, TWEEN_FLAG_LOOP | 0x100);
    TWEENF_T tween;
    TWEENF_Start(&tween, &prepared);
    EXPECT_EQ(tween.current, 0.0f);
    const f32 shown[] = {0.0f, 3.0f, 6.0f, 9.0f};
    for (f32 value : shown) {
        TWEENF_UpdateBy(&tween, 3.0f);
        EXPECT_FLOAT_EQ(tween.current, value);
    }
    // The fourth update shows 9, then moves the time to 12. That is past the duration of 10, so
    // the loop keeps the excess: 12 - 10 = 2.
    EXPECT_FLOAT_EQ(tween.time, 2.0f);
    EXPECT_EQ(tween.flags, TWEEN_FLAG_ACTIVE | TWEEN_FLAG_LOOP | 0x100u);
    TWEENF_UpdateBy(&tween, 3.0f);
    EXPECT_FLOAT_EQ(tween.current, 2.0f);
}

TEST(Tween, PingPongReturnsAfterTwoLegsAndAPlainTweenStopsAtItsEnd)
{
    TWEENF_T tween;
    const TWEENF_T pingPong = Prepared(1.0f, 5.0f, 4.0f, TWEEN_FLAG_PINGPONG);
    TWEENF_Start(&tween, &pingPong);
    // Five updates make one leg, at times 0 to 4. The first leg shows 1, 2, 3, 4, 5, then start
    // and end are swapped and the time restarts at 0, so the second leg shows 5, 4, 3, 2, 1 and
    // swaps them back.
    for (int i = 0; i < 10; ++i) {
        TWEENF_UpdateBy(&tween, 1.0f);
    }
    EXPECT_EQ(tween.start, 1.0f);
    EXPECT_EQ(tween.end, 5.0f);
    EXPECT_EQ(tween.current, 1.0f);
    // The turning value is shown twice: the second leg ended on 1 and the new first leg begins on
    // it.
    TWEENF_UpdateBy(&tween, 1.0f);
    EXPECT_EQ(tween.current, 1.0f);
    TWEENF_UpdateBy(&tween, 1.0f);
    EXPECT_EQ(tween.current, 2.0f);

    // Loop wins over ping-pong.
    const TWEENF_T both = Prepared(0.0f, 4.0f, 4.0f, TWEEN_FLAG_LOOP | TWEEN_FLAG_PINGPONG);
    TWEENF_Start(&tween, &both);
    // Ping-pong would have swapped the ends after the fifth update and shown 4 on the sixth. The
    // loop keeps start at 0 and is already at 1.
    for (int i = 0; i < 6; ++i) {
        TWEENF_UpdateBy(&tween, 1.0f);
    }
    EXPECT_EQ(tween.start, 0.0f);
    EXPECT_EQ(tween.current, 1.0f);

    const TWEENF_T once = Prepared(0.0f, 4.0f, 4.0f, 0x100, NUM_CURVE_DECEL0);
    TWEENF_Start(&tween, &once);
    // The tween is still active when its time equals the duration, because the end value has yet
    // to be evaluated. The fifth update does that and then stops.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(TWEENF_IsActive(&tween));
        TWEENF_UpdateBy(&tween, 1.0f);
    }
    EXPECT_EQ(tween.current, 4.0f);
    // Finishing clears the whole flag word, 0x100 included, not just the active bit.
    EXPECT_EQ(tween.flags, 0u);
    EXPECT_FALSE(TWEENF_IsActive(&tween));
    TWEENF_UpdateBy(&tween, 1.0f);
    EXPECT_EQ(tween.current, 4.0f);
}

TEST(Tween, FloatTweensWithEqualEndsDoNotStart)
{
    TWEENF_T tween;
    TWEENF_Init(&tween, 9.0f);
    EXPECT_EQ(tween.current, 9.0f);
    EXPECT_EQ(tween.flags, 0u);
    // The ends differ by about 0.00005, which counts as equal. The start call then sets current to
    // the start value, zeroes the duration and leaves the tween inactive, even with the loop flag
    // set.
    const TWEENF_T close = Prepared(2.0f, 2.00005f, 10.0f, TWEEN_FLAG_LOOP);
    TWEENF_Start(&tween, &close);
    EXPECT_FALSE(TWEENF_IsActive(&tween));
    EXPECT_EQ(tween.current, 2.0f);
    EXPECT_EQ(tween.duration, 0.0f);

    TWEENV3_T v3{};
    v3.start[0] = 1.0f;
    v3.start[1] = 2.0f;
    v3.end[0] = 1.0f;
    v3.end[1] = 6.0f;
    v3.duration = 4.0f;
    v3.time = 1.0f;
    v3.kind = NUM_CURVE_ACCEL0;
    TWEENF_T component;
    TWEENF_FromV3X(&component, &v3);
    EXPECT_FALSE(TWEENF_IsActive(&component));
    EXPECT_EQ(component.current, 1.0f);
    TWEENF_FromV3Y(&component, &v3);
    EXPECT_TRUE(TWEENF_IsActive(&component));
    // The time of 1 is copied from the vector, but current is the start value until the first
    // update evaluates the curve.
    EXPECT_EQ(component.current, 2.0f);
    EXPECT_EQ(component.end, 6.0f);
    EXPECT_EQ(component.time, 1.0f);
    EXPECT_EQ(component.kind, NUM_CURVE_ACCEL0);

    // Vector tweens start whatever their ends.
    TWEENV3_T running;
    TWEENV3_Start(&running, &v3);
    EXPECT_TRUE(TWEENV3_IsActive(&running));
    EXPECT_EQ(running.current[1], 2.0f);
    TWEENV3_UpdateBy(&running, 1.0f);
    // The start call kept the source's time of 1, so this first update evaluates there: 2 + 4 *
    // (1/4)^2 = 2.25.
    EXPECT_FLOAT_EQ(running.current[1], 2.25f); // time 1 of 4, accelerating
    EXPECT_EQ(running.current[0], 1.0f);
}

TEST(Tween, VectorTweensMoveEveryComponent)
{
    TWEENV4_T v4{};
    const f32 start[4] = {0.0f, 10.0f, 20.0f, 30.0f};
    TWEENV4_Init(&v4, start);
    EXPECT_EQ(v4.current[3], 30.0f);
    EXPECT_FALSE(TWEENV4_IsActive(&v4));
    for (int i = 0; i < 4; ++i) {
        v4.start[i] = start[i];
        v4.end[i] = start[i] + 8.0f;
    }
    v4.duration = 8.0f;
    // Source and destination may be the same record. The updates then evaluate at times 0, 4 and
    // 8, giving component 0 the values 0, 4 and 8.
    TWEENV4_Start(&v4, &v4);
    TWEENV4_UpdateBy(&v4, 4.0f);
    TWEENV4_UpdateBy(&v4, 4.0f);
    EXPECT_EQ(v4.current[0], 4.0f);
    EXPECT_EQ(v4.current[3], 34.0f);
    TWEENV4_UpdateBy(&v4, 4.0f);
    EXPECT_EQ(v4.current[2], 28.0f);
    EXPECT_FALSE(TWEENV4_IsActive(&v4));

    TWEENV4_T source{};
    source.start[3] = 1.0f;
    source.end[3] = 0.0f;
    source.duration = 2.0f;
    TWEENF_T alpha;
    TWEENF_FromV4W(&alpha, &source);
    EXPECT_TRUE(TWEENF_IsActive(&alpha));
    EXPECT_EQ(alpha.current, 1.0f);

    TWEENV2_T v2{};
    v2.flags = TWEEN_FLAG_PINGPONG;
    v2.end[0] = 2.0f;
    v2.end[1] = -2.0f;
    v2.duration = 2.0f;
    TWEENV2_Start(&v2, &v2);
    for (int i = 0; i < 3; ++i) {
        TWEENV2_UpdateBy(&v2, 1.0f);
    }
    // The third update evaluates at time 2 and shows the end value, then the time passes the
    // duration and the ends swap. Current therefore still holds the old end, which is now the
    // start.
    EXPECT_EQ(v2.start[1], -2.0f);
    EXPECT_EQ(v2.end[1], 0.0f);
    EXPECT_EQ(v2.current[0], 2.0f);
}

f32 s_frameTime = 0.0f;
f32 FakeFrameTime()
{
    return s_frameTime;
}

TEST(Tween, UpdatesStepByGameTime)
{
    // A frame of 1/30 second advances a tween by 2, so tween time counts sixtieths of a second. A
    // scale of 0.5 turns that step into 1.
    s_frameTime = 1.0f / 30.0f;
    Orb::GameTime::SetFrameTimeSource(FakeFrameTime);
    const TWEENF_T prepared = Prepared(0.0f, 100.0f, 100.0f, 0);
    TWEENF_T tween;
    TWEENF_Start(&tween, &prepared);
    TWEENF_Update(&tween);
    EXPECT_FLOAT_EQ(tween.time, 2.0f);
    TWEENF_UpdateScaled(&tween, 0.5f);
    EXPECT_FLOAT_EQ(tween.time, 3.0f);

    TWEENV3_T v3{};
    v3.end[2] = 9.0f;
    v3.duration = 9.0f;
    TWEENV3_Start(&v3, &v3);
    TWEENV3_Update(&v3);
    TWEENV3_Update(&v3);
    // The two updates evaluated at times 0 and 2 and left the time at 4, which the scaled update
    // shows before adding 2 * 2.
    EXPECT_FLOAT_EQ(v3.current[2], 2.0f);
    TWEENV3_UpdateScaled(&v3, 2.0f);
    EXPECT_FLOAT_EQ(v3.current[2], 4.0f);
    EXPECT_FLOAT_EQ(v3.time, 8.0f);

    TWEENV2_T v2{};
    v2.duration = 4.0f;
    v2.end[0] = 4.0f;
    TWEENV2_Start(&v2, &v2);
    TWEENV2_Update(&v2);
    TWEENV2_UpdateScaled(&v2, 0.5f);
    EXPECT_FLOAT_EQ(v2.time, 3.0f);
    TWEENV4_T v4{};
    v4.duration = 4.0f;
    TWEENV4_Start(&v4, &v4);
    TWEENV4_Update(&v4);
    TWEENV4_UpdateScaled(&v4, 0.5f);
    EXPECT_FLOAT_EQ(v4.time, 3.0f);

    // The clock and its source are shared by the whole process, so both are reset to keep later
    // tests off the fake frame time.
    Orb::GameTime::DestroyInstance();
    Orb::GameTime::SetFrameTimeSource(nullptr);
}

} // namespace
