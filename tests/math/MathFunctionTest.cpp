/*
 * Pins the numeric helpers to hand-computed values: easing curves, wrapping, clamping,
 * trigonometry tables and colour arithmetic. Most cases sit in small tables of inputs and expected
 * results, with a trace message that names the failing row. The helpers are free functions without
 * shared state, except for the lookup tables, which the table tests fill with NUM_InitTables
 * before reading them.
 */
#include "Utility/OrbMathFunction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NumCurve, KindsAtTheStartMiddleAndEnd)
{
    struct Case {
        s32 kind;
        f32 middle; // 0 -> 100 at half time
    };
    // At half time the accelerating kinds give 0.5 to the power 2, 4 and 8, so 25, 6.25 and
    // 0.390625 of 100. The decelerating kinds give the rest up to 100. The kind 10 is a parabola
    // with ramps of ten frames, symmetric about the middle and therefore at 50.
    const Case cases[] = {
        {NUM_CURVE_LINEAR, 50.0f},   {NUM_CURVE_ACCEL0, 25.0f},    {NUM_CURVE_ACCEL1, 6.25f},
        {NUM_CURVE_ACCEL2, 0.390625f}, {NUM_CURVE_DECEL0, 75.0f}, {NUM_CURVE_DECEL1, 93.75f},
        {NUM_CURVE_DECEL2, 99.609375f}, {10, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_FLOAT_EQ(NUM_Curve(0.0f, 100.0f, 0.0f, 60.0f, c.kind), 0.0f);
        EXPECT_FLOAT_EQ(NUM_Curve(0.0f, 100.0f, 30.0f, 60.0f, c.kind), c.middle);
        EXPECT_EQ(NUM_Curve(0.0f, 100.0f, 60.0f, 60.0f, c.kind), 100.0f);
        // A time past the end holds the target, and a duration of zero gives the target at once
        // instead of dividing by it.
        EXPECT_EQ(NUM_Curve(0.0f, 100.0f, 75.0f, 60.0f, c.kind), 100.0f);
        EXPECT_EQ(NUM_Curve(3.0f, 7.0f, 0.0f, 0.0f, c.kind), 7.0f);
    }
    // Falling curves mirror the rising ones.
    EXPECT_FLOAT_EQ(NUM_Curve(100.0f, 0.0f, 30.0f, 60.0f, NUM_CURVE_ACCEL0), 75.0f);
}

// With ramps of 10 in 60 frames the middle speed v covers v * (60 - 10) = 60, so v is 1.2. The
// first ramp covers half of 1.2 * 10, which is 6, and the last one starts at 60 - 6 = 54.
TEST(NumCurve, ParabolaRampsJoinWithoutSteps)
{
    // Ten frames of acceleration, a constant middle, ten of deceleration.
    auto at = [](f32 time) { return NUM_Curve(0.0f, 60.0f, time, 60.0f, 10); };
    EXPECT_FLOAT_EQ(at(10.0f), 6.0f);
    EXPECT_FLOAT_EQ(at(50.0f), 54.0f);
    EXPECT_NEAR(at(9.999f), at(10.0f), 2e-3f); // the slope is 1.2 per frame
    EXPECT_NEAR(at(49.999f), at(50.0f), 2e-3f);
    EXPECT_FLOAT_EQ(at(20.0f) - at(10.0f), at(30.0f) - at(20.0f));
    // Within the ramp distance grows with the square of time: 1.5 after five frames, against 3 for
    // a straight line.
    EXPECT_LT(at(5.0f), 0.5f * at(10.0f));

    // A ramp that leaves no room for the middle moves linearly instead of
    // dividing by zero.
    EXPECT_FLOAT_EQ(NUM_Curve(0.0f, 100.0f, 15.0f, 60.0f, 60), 25.0f);
}

TEST(NumCurve, Names)
{
    const std::pair<s32, std::string> cases[] = {
        {0, "等速"},  {-1, "加速0"}, {-2, "加速1"}, {-3, "加速2"},  {-4, "減速0"},
        {-5, "減速1"}, {-6, "減速2"}, {1, "放物線"}, {90, "放物線"}, {-7, "不明"},
    };
    for (const auto& [kind, name] : cases) {
        EXPECT_EQ(NUM_CurveName(kind), name) << kind;
    }
}

// Both helpers add and then bring the result back into min..max, limits included. AddLoop carries
// the overshoot round a ring of max - min + 1 values: 9 + 3 = 12 becomes 12 - 11 = 1, and 1 - 3 =
// -2 becomes 9. AddWrap drops the overshoot and lands on the opposite limit, so the same inputs
// give 0 and 10. A range of a single value returns that value.
TEST(NumWrap, AddLoopAndAddWrap)
{
    struct Case {
        s32 value, add, min, max, loop, wrap;
    };
    const Case cases[] = {
        {10, 1, 0, 10, 0, 0},  {0, -1, 0, 10, 10, 10}, {5, 3, 5, 5, 5, 5},    {5, 2, 0, 10, 7, 7},
        {9, 3, 0, 10, 1, 0},   {1, -3, 0, 10, 9, 10},  {1, 1, 0, 1, 0, 0},    {0, -1, 0, 1, 1, 1},
        {250, 10, 0, 255, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " + " << c.add << " in " << c.min << ".." << c.max);
        EXPECT_EQ(NUM_AddLoop(c.value, c.add, c.min, c.max), c.loop);
        EXPECT_EQ(NUM_AddWrap<s32>(c.value, c.add, c.min, c.max), c.wrap);
    }
    // The float form also jumps to the opposite limit: 360.5 gives 0, not 0.5.
    EXPECT_FLOAT_EQ(NUM_AddWrap<f32>(359.5f, 1.0f, 0.0f, 360.0f), 0.0f);
    EXPECT_FLOAT_EQ(NUM_AddWrap<f32>(0.5f, -1.0f, 0.0f, 360.0f), 360.0f);
    EXPECT_FLOAT_EQ(NUM_AddWrap<f32>(10.0f, 5.5f, 0.0f, 360.0f), 15.5f);
    EXPECT_FLOAT_EQ(NUM_AddWrap<f32>(5.0f, 0.0f, 5.0f, 5.0f), 5.0f);
}

TEST(NumWrap, NormalizeDegrees)
{
    // Whole turns are added or removed until the angle is within -180..180. Both limits are left
    // as they are, so 540 ends at 180 and -540 at -180, although they are the same direction.
    const std::pair<s32, s32> whole[] = {{540, 180}, {-190, 170}, {181, -179}, {180, 180},
                                         {-180, -180}, {-540, -180}, {720, 0}, {359, -1}};
    for (const auto& [in, out] : whole) {
        EXPECT_EQ(NUM_NormalizeDeg(in), out) << in;
    }
    // The float form tolerates a fraction beyond the limit: 180.5 and -180.5 come back unchanged,
    // and 540.75 loses one turn to become 180.75. Callers can't rely on a strict limit of 180.
    EXPECT_FLOAT_EQ(NUM_NormalizeDegF(180.5f), 180.5f);
    EXPECT_FLOAT_EQ(NUM_NormalizeDegF(540.75f), 180.75f);
    EXPECT_FLOAT_EQ(NUM_NormalizeDegF(-190.25f), 169.75f);
    EXPECT_FLOAT_EQ(NUM_NormalizeDegF(-180.5f), -180.5f);
}

TEST(NumClamp, LimitsAndReportsWhetherALimitApplied)
{
    s32 value = 5;
    // The four-argument form adds before limiting: 5 + 10 = 15 is cut to 12 and reported as true.
    EXPECT_TRUE(NUM_Clamp<s32>(&value, 10, 0, 12));
    EXPECT_EQ(value, 12);
    value = 5;
    EXPECT_FALSE(NUM_Clamp<s32>(&value, 1, 0, 12));
    EXPECT_EQ(value, 6);
    EXPECT_TRUE(NUM_Clamp<s32>(&value, -10, 0, 12));
    EXPECT_EQ(value, 0);

    f32 f = 0.75f;
    EXPECT_TRUE(NUM_Clamp<f32>(&f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(f, 1.0f);
    f = 1.5f;
    // The three-argument form only limits. A value already equal to a limit is not reported as
    // clamped, as the second call shows.
    EXPECT_TRUE(NUM_Clamp<f32>(&f, 0.0f, 1.0f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_FALSE(NUM_Clamp<f32>(&f, 0.0f, 1.0f));
}

// The expected text is a regular expression, hence the escaped brackets and stars. The source
// position and the signature belong to the message, so moving the checks within the header changes
// what these patterns have to match.
TEST(NumClampDeathTest, NullTargetFailsTheCheckWithItsSignature)
{
    EXPECT_DEATH(NUM_Clamp<s32>(nullptr, 1, 0, 2),
                 "utility/OrbMathFunction.h\\(273\\)\nbool __cdecl NUM_Clamp<int>\\(int \\*,int,int,int\\)\n\n"
                 "Assert!!\\(pNum\\)");
    EXPECT_DEATH(NUM_Clamp<f32>(nullptr, 1.0f, 0.0f, 2.0f),
                 "\\(273\\)\nbool __cdecl NUM_Clamp<float>\\(float \\*,float,float,float\\)");
    EXPECT_DEATH(NUM_Clamp<f32>(nullptr, 0.0f, 2.0f), "\\(292\\)\nbool __cdecl NUM_Clamp<float>\\(float \\*,float,float\\)");
}

TEST(NumTables, SpotValues)
{
    NUM_InitTables();
    // A full turn has 16384 entries, so 4096 is a quarter turn and 12288 three quarters. The last
    // entry lies one step before the full turn, at about -2 * pi / 16384.
    EXPECT_EQ(NUM_SinTable[0], 0.0f);
    EXPECT_FLOAT_EQ(NUM_SinTable[4096], 1.0f);
    EXPECT_NEAR(NUM_SinTable[2048], 0.70710678f, 1e-6f);
    EXPECT_NEAR(NUM_SinTable[8192], 0.0f, 1e-6f);
    EXPECT_NEAR(NUM_SinTable[12288], -1.0f, 1e-6f);
    EXPECT_NEAR(NUM_SinTable[16383], -0.00038349f, 1e-6f);

    EXPECT_EQ(NUM_AcosTable[0], 0);
    // Angles count 65536 to the turn and are truncated: a third is 21845.33 and a sixth 10922.67.
    EXPECT_EQ(NUM_AcosTable[4096], 21845); // acos(-0.5): a third of a turn
    EXPECT_NEAR(NUM_AcosTable[8192], 16384, 1);
    EXPECT_EQ(NUM_AcosTable[12288], 10922); // acos(0.5): a sixth
    EXPECT_EQ(NUM_AcosTable[16383], 91);
    EXPECT_EQ(NUM_AcosTable[16384], 0);

    EXPECT_EQ(NUM_AtanTable[0], 0);
    // The index is the ratio times 2048, so 0.5 is found at 1024 and 1 at 2048, an eighth of a
    // turn.
    EXPECT_EQ(NUM_AtanTable[1024], 4836); // atan(0.5)
    EXPECT_EQ(NUM_AtanTable[2048], 8192);
    EXPECT_EQ(NUM_AtanLookup(0.5f), 4836);
    EXPECT_EQ(NUM_AtanLookup(1.0f), 8192);
}

// Angles start at the positive y axis and grow towards positive x, so (0, 1) is 0 and (1, 0) is
// 16384. The expected values are built from the ratio 0.5, whose angle is 4836, mirrored into the
// octants: (1, 0.5) is 16384 - 4836. Negative x gives negative angles, straight down gives +32768,
// and the origin gives 0.
TEST(NumTables, Atan2ByOctants)
{
    NUM_InitTables();
    struct Case {
        f32 x, y;
        s32 angle;
    };
    const Case cases[] = {
        {1, 1, 8192},     {0, -1, 32768},    {-1, 0, -16384},  {0, 0, 0},       {0, 1, 0},
        {1, 0, 16384},    {1, -1, 24576},    {-1, 1, -8192},   {-1, -1, -24576}, {0.5f, 1, 4836},
        {1, 0.5f, 16384 - 4836}, {0.5f, -1, 32768 - 4836}, {1, -0.5f, 16384 + 4836}, {-0.5f, 1, -4836},
        {-1, 0.5f, 4836 - 16384}, {-0.5f, -1, 4836 - 32768}, {-1, -0.5f, -16384 - 4836},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NUM_Atan2(c.x, c.y), c.angle) << c.x << ", " << c.y;
    }
}

// The deltas come in the order red, green, blue, alpha, although alpha is the top byte. ArgbAdd
// limits a channel to 0..255, so 0xFF + 10 stays 0xFF and 0x80 - 200 becomes 0. ColorAddWrap sends
// it to the opposite end instead. Neither carries into the neighbouring channel.
TEST(NumColor, PackedColours)
{
    EXPECT_EQ(NUM_ArgbAdd(0x80FF0000u, 10, 0, 0, -200), 0x00FF0000u);
    EXPECT_EQ(NUM_ArgbAdd(0x10203040u, 1, -0x30, 0x10, 0x7F), 0x8F210050u);
    EXPECT_EQ(NUM_ColorAddWrap(0x00FF0000u, 1, 0, 0, -1), 0xFF000000u);
    EXPECT_EQ(NUM_ColorAddWrap(0x10203040u, 1, 2, 3, 4), 0x14213243u);
    EXPECT_EQ(NUM_ColorScaleAlpha(0x80123456u, 1.5f), 0xC0123456u);
    EXPECT_EQ(NUM_ColorScaleAlpha(0x80123456u, 2.5f), 0x40123456u); // low 8 bits of 320
    u32 mixed = 0;
    NUM_ArgbLerp(&mixed, 0xFF000000u, 0x00FFFFFFu, 0.5f);
    // Half of 255 is 127.5, cut to 0x7F in the four channels.
    EXPECT_EQ(mixed, 0x7F7F7F7Fu);
    NUM_ArgbLerp(&mixed, 0x12345678u, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(mixed, 0x12345678u);
}

TEST(NumColor, IntAndFloatChannels)
{
    s32 c[4];
    NUM_ColorSet(c, -5, 300, 7, 255);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[2], 7);
    EXPECT_EQ(c[3], 255);
    NUM_ColorAdd(c, 10, -10, 1, -300);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], 245);
    EXPECT_EQ(c[2], 8);
    EXPECT_EQ(c[3], 0);
    const s32 a[4] = {0, 10, 100, 255};
    const s32 b[4] = {10, 0, -100, 0};
    NUM_ColorLerp(c, a, b, 0.25f);
    EXPECT_EQ(c[0], 2); // truncation towards zero
    EXPECT_EQ(c[1], 7);
    EXPECT_EQ(c[2], 50);
    EXPECT_EQ(c[3], 191);
    EXPECT_EQ(NUM_LerpInt(0, -10, 0.25f), -2);

    f32 f[4];
    // The second argument is the upper limit, with 0 as the lower one. A limit of 0 turns limiting
    // off altogether, so the next call keeps -0.5 and 1.5.
    NUM_ColorSetF(f, 1.0f, -0.5f, 1.5f, 0.25f, 1.0f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 1.0f);
    EXPECT_EQ(f[2], 0.25f);
    NUM_ColorSetF(f, 0.0f, -0.5f, 1.5f, 0.25f, 1.0f);
    EXPECT_EQ(f[0], -0.5f);
    EXPECT_EQ(f[1], 1.5f);
    NUM_ColorAddF(f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 2.5f);
    NUM_ColorAddF(f, 2.0f, -1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 2.0f);
    f32 m[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // 0.5 * 4 = 2 is cut to the limit 1, and 0.5 * -1 is raised to 0.
    NUM_ColorMulF(m, 1.0f, 4.0f, 1.0f, 0.5f, -1.0f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.5f);
    EXPECT_EQ(m[2], 0.25f);
    EXPECT_EQ(m[3], 0.0f);
    NUM_ColorMulF(m, 0.0f, 4.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(m[0], 4.0f);
    const f32 fa[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    const f32 fb[4] = {1.0f, 0.0f, 0.5f, 0.0f};
    NUM_ColorLerpF(f, fa, fb, 0.25f);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 0.75f);
    EXPECT_EQ(f[2], 0.5f);
}

} // namespace
