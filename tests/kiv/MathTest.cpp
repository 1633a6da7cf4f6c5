// The KIV arithmetic kit: random streams, scalar steps and curves, the sine
// table, vector, matrix and colour helpers and the screen projection.
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Math.h"
#include "OrbSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Single precision is enough here, as the angle checks allow 1e-5.
constexpr float kPi = 3.14159265f;

::testing::AssertionResult VectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int row)
{
    // Drops the fourth column. With row vectors, rows 0 to 2 are the matrix's axes and row 3 is
    // its position.
    return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

TEST(KivRandomTest, StreamsFollowTheLinearCongruentialSequence)
{
    // The upper 16 bits of seed x 214013 + 2531011; the low 15 of them are
    // the well-known runtime sequence of seed 1.
    KIV_SetRandSeed(1, 1);
    // First draw by hand: 1 x 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41. The second value
    // has bit 15 set, so it differs from the runtime's: 51235 - 32768 = 18467.
    const u32 expected[] = {41, 51235, 6334, 59268, 51937, 15724};
    const u32 runtime[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int i = 0; i < 6; ++i) {
        const u32 r = KIV_Rand(1);
        EXPECT_EQ(r, expected[i]) << i;
        EXPECT_EQ(r & 0x7FFF, runtime[i]) << i;
    }

    // Seed 0 counts as 1; the channels are independent.
    KIV_SetRandSeed(0, 12345);
    // Reseeding channel 1 after channel 0 shows that neither this nor the draw below disturbs
    // channel 0, which still yields the first value of seed 12345.
    KIV_SetRandSeed(1, 0);
    EXPECT_EQ(KIV_RandSeed[1], 1u);
    EXPECT_EQ(KIV_RandInt(1, 0, 100), 0) << "(41 x 100) >> 16";
    EXPECT_EQ(KIV_Rand(0), 40352u);

    // Every kind of draw is exactly one step.
    KIV_SetRandSeed(1, 1);
    // The draws below consume the six values of the table above in order. A helper that took two
    // steps, or none, would shift the values after it and fail the later checks, so keep the order
    // when adding one.
    EXPECT_EQ(KIV_RandFloat(1, 0.0f, 1.0f), 41.0f / 65536.0f);
    EXPECT_EQ(KIV_Rand01(1), 51235.0f / 65536.0f);
    EXPECT_EQ(KIV_RandSigned(1), 2.0f * 6334.0f / 65536.0f - 1.0f);
    // The fourth value scaled to the range of 20: 59268 x 20 = 1185360, >> 16 = 18, so the result
    // is 8. The upper bound itself is not reached.
    EXPECT_EQ(KIV_RandInt(1, -10, 10), -10 + static_cast<int>((59268u * 20u) >> 16));
    EXPECT_EQ(KIV_RandFloat(1, 2.0f, 4.0f), 2.0f + 2.0f * 51937.0f / 65536.0f);
    // An empty range scales the draw by zero and gives the lower bound.
    EXPECT_EQ(KIV_RandInt(1, 5, 5), 5);

    // Ranges hold over many draws, a full 65536 range included.
    KIV_SetRandSeed(0, 7);
    for (int i = 0; i < 10000; ++i) {
        const int n = KIV_RandInt(0, -3, 4);
        EXPECT_TRUE(n >= -3 && n < 4) << n;
        // The largest product, 65535 x 65536, still fits 32 unsigned bits but not a signed int.
        const int wide = KIV_RandInt(0, 0, 65536);
        EXPECT_TRUE(wide >= 0 && wide < 65536) << wide;
        const float f = KIV_RandFloat(0, -1.0f, 1.0f);
        EXPECT_TRUE(f >= -1.0f && f < 1.0f) << f;
    }
}

TEST(KivMathTest, ClampsWrapsAndApproaches)
{
    struct Wrap {
        int a, b, lo, hi, expected;
    };
    // Both bounds belong to the range, so its length is hi - lo + 1. 0 - 5 in 0..3 wraps by 4
    // twice to 3, and 5 - 12 = -7 in 1..5 wraps by 5 twice to 3. A range of one value gives that
    // value.
    const Wrap wraps[] = {{3, 1, 0, 3, 0}, {0, -1, 0, 3, 3},    {0, -5, 0, 3, 3}, {7, 1, 7, 7, 7},
                          {2, 9, 0, 3, 3}, {-4, 0, -5, -2, -4}, {5, -12, 1, 5, 3}};
    for (const Wrap& w : wraps) {
        EXPECT_EQ(KIV_AddWrap(w.a, w.b, w.lo, w.hi), w.expected)
            << w.a << " + " << w.b << " in " << w.lo << ".." << w.hi;
    }
    EXPECT_EQ(KIV_AddClamp(3, 5, 0, 6), 6);
    EXPECT_EQ(KIV_AddClamp(3, -5, 0, 6), 0);
    EXPECT_EQ(KIV_AddClampF(0.5f, 0.25f, 0.0f, 1.0f), 0.75f);
    EXPECT_EQ(KIV_AddClampF(0.5f, 0.75f, 0.0f, 1.0f), 1.0f);
    // The float wrap moves by one range length at most.
    EXPECT_EQ(KIV_AddWrapF(9.0f, 2.0f, 0.0f, 10.0f), 1.0f);
    EXPECT_EQ(KIV_AddWrapF(1.0f, -3.0f, 0.0f, 10.0f), 8.0f);
    // 1 + 25 = 26 loses one length of 10 and stays at 16, outside the range. Callers must keep the
    // step within one range length.
    EXPECT_EQ(KIV_AddWrapF(1.0f, 25.0f, 0.0f, 10.0f), 16.0f);

    EXPECT_EQ(KIV_Approach(10.0f, 0.0f, 0.25f), 7.5f);
    EXPECT_EQ(KIV_Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // The whole result is truncated, not the step alone.
    EXPECT_EQ(KIV_LerpInt(3, 2, 0.5f), 2);
    EXPECT_EQ(KIV_LerpInt(0, -3, 0.5f), -1);
    EXPECT_EQ(KIV_LerpInt(0, 10, 0.99f), 9);
}

TEST(KivMathTest, EaseCurvesAndTheTrapezoidProfile)
{
    // The scalar ease has one curve for modes -6..0.
    for (int mode = -6; mode <= 0; ++mode) {
        // Halfway through, the start value keeps a weight of 0.5 to the eighth power, 1 / 256.
        EXPECT_EQ(KIV_Ease(1.0f, 0.0f, 5, 10, mode), 0.00390625f) << mode;
    }
    EXPECT_EQ(KIV_Ease(1.0f, 0.0f, 5, 10, 1), 0.0f);
    // Frames before the start give the start value, and a frame equal to the duration already
    // gives the end value.
    EXPECT_EQ(KIV_Ease(1.0f, 3.0f, -1, 10, 0), 1.0f);
    EXPECT_EQ(KIV_Ease(1.0f, 3.0f, 10, 10, 0), 3.0f);
    EXPECT_EQ(KIV_Ease(1.0f, 3.0f, 0, 0, 0), 3.0f) << "a zero duration never divides";

    struct Step {
        int frame;
        float expected;
    };
    // Speed ramps up over 2 frames, holds, and ramps down over 2. The peak is 2 / (10 - 2) = 0.25
    // per frame, so the ramp covers 0.25 by frame 2, the steady part reaches 0.25 + 3 x 0.25 = 1
    // at frame 5, and frame 9 is 0.0625 short of the end, mirroring frame 1.
    const Step steps[] = {{-1, 0.0f}, {0, 0.0f},    {1, 0.0625f}, {2, 0.25f}, {5, 1.0f},
                          {8, 1.75f}, {9, 1.9375f}, {10, 2.0f},   {12, 2.0f}};
    for (const Step& s : steps) {
        EXPECT_FLOAT_EQ(KIV_AccelMove(0.0f, 2.0f, s.frame, 10, 2), s.expected) << "frame " << s.frame;
    }
    EXPECT_EQ(KIV_AccelMove(0.0f, 2.0f, 5, 10, 0), 1.0f) << "accel 0 is linear";
    EXPECT_EQ(KIV_AccelMove(4.0f, 2.0f, 3, 4, 0), 2.5f);

    const D3DXVECTOR3 from(1.0f, 2.0f, 3.0f);
    const D3DXVECTOR3 to(3.0f, 6.0f, -1.0f);
    D3DXVECTOR3 out;
    struct Curve {
        int mode;
        float weight; // of `from` at frame 5 of 10
    };
    const float h = 0.5f;
    // Unlike the scalar ease, the vector ease has a separate curve per mode: -1, -2 and -3 raise
    // the remaining time to the powers 2, 4 and 8, and -4 to -6 are their mirror images. For mode
    // -1 the x component is 3 + (1 - 3) x 0.25 = 2.5.
    const Curve curves[] = {{0, h},
                            {-1, h * h},
                            {-2, h * h * h * h},
                            {-3, 0.00390625f},
                            {-4, 1 - h * h},
                            {-5, 1 - h * h * h * h},
                            {-6, 1 - 0.00390625f}};
    for (const Curve& c : curves) {
        KIV_Vec3Ease(&out, &from, &to, 10, c.mode, 5);
        EXPECT_TRUE(VectorNear(out, to + (from - to) * c.weight)) << "mode " << c.mode;
    }
    // A positive mode is the ramp length in frames. At frame 2 of 10 an eighth of the way is done,
    // so x is 1 + 2 / 8 = 1.25.
    KIV_Vec3Ease(&out, &from, &to, 10, 2, 2);
    EXPECT_TRUE(VectorNear(out, D3DXVECTOR3(1.25f, 2.5f, 2.5f))) << "trapezoid per component";
    KIV_Vec3Ease(&out, &from, &to, 10, 0, -1);
    EXPECT_EQ(out, from);
    KIV_Vec3Ease(&out, &from, &to, 10, 0, 10);
    EXPECT_EQ(out, to);
}

TEST(KivMathTest, SineTableAndItsIndexRule)
{
    // Fills the table, which must happen before the entries are read. A full turn is 16384 steps,
    // so 4096 is a quarter turn.
    KIV_InitSinTable();
    EXPECT_EQ(KIV_SinTable[0], 0.0f);
    EXPECT_EQ(KIV_SinTable[4096], 1.0f);
    EXPECT_EQ(KIV_SinTable[8192], 0.0f) << "exactly zero, not the computed value";
    EXPECT_EQ(KIV_SinTable[12288], -1.0f);
    // 30 degrees falls at index 1365.33. The missing third of a step costs about 1.1e-4, hence the
    // wider tolerance.
    EXPECT_NEAR(KIV_SinTable[1365], std::sin(30.0 * 3.14159265358979 / 180.0), 2e-4);
    struct Index {
        float degrees;
        int index;
    };
    // Indices round to the nearest step, as 1 degree is 45.51 steps and gives 46, and wrap into
    // one turn, so -90 degrees becomes 270 and 360 becomes 0.
    const Index indices[] = {{90.0f, 4096}, {1.0f, 46}, {-90.0f, 12288}, {0.0f, 0}, {360.0f, 0}, {22.5f, 1024}};
    for (const Index& i : indices) {
        EXPECT_EQ(KIV_SinIndex(i.degrees), i.index) << i.degrees;
    }

    D3DXVECTOR3 polar;
    // The first angle is measured from +y and the second turns around the y axis, so the second
    // has no effect when the first is 0.
    KIV_Vec3FromPolar(&polar, 90.0f, 0.0f);
    EXPECT_TRUE(VectorNear(polar, D3DXVECTOR3(-1.0f, 0.0f, 0.0f)));
    KIV_Vec3FromPolar(&polar, 90.0f, 90.0f);
    EXPECT_TRUE(VectorNear(polar, D3DXVECTOR3(0.0f, 0.0f, 1.0f)));
    KIV_Vec3FromPolar(&polar, 0.0f, 45.0f);
    EXPECT_TRUE(VectorNear(polar, D3DXVECTOR3(0.0f, 1.0f, 0.0f)));
}

TEST(KivMathTest, VectorHelpers)
{
    const D3DXVECTOR3 a(1.0f, 2.0f, 3.0f);
    const D3DXVECTOR3 b(-2.0f, 0.5f, 4.0f);
    D3DXVECTOR3 out;
    KIV_Vec3Lerp(&out, &a, &b, 0.25f);
    EXPECT_TRUE(VectorNear(out, b + (a - b) * 0.25f)) << "t weighs the first vector";
    D3DXVECTOR3 moving = a;
    // Output and input are the same vector here, as they are for the cross product below, which
    // has to read its operands before overwriting them.
    KIV_Vec3Approach(&moving, &moving, &b, 0.5f);
    EXPECT_TRUE(VectorNear(moving, D3DXVECTOR3(-0.5f, 1.25f, 3.5f)));
    D3DXVECTOR3 cross = a;
    KIV_Vec3Cross(&cross, &cross, &b);
    EXPECT_TRUE(VectorNear(cross, D3DXVECTOR3(6.5f, -10.0f, 4.5f))) << "in place";
    KIV_Vec3Mul(&out, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(-2.0f, 1.0f, 12.0f));
    EXPECT_EQ(KIV_Vec3Dot(&a, &b), 11.0f);
    EXPECT_FLOAT_EQ(KIV_Vec3Distance(&a, &b), std::sqrt(9.0f + 2.25f + 1.0f));

    const D3DXVECTOR3 p0(0, 0, 0), p1(2, 2, 0), p2(4, 0, 0);
    // The curve runs between the midpoints of the two legs, from (p0 + p1) / 2 to (p1 + p2) / 2,
    // and not through p1. Segments that share two control points therefore join up.
    KIV_Vec3Spline(&out, &p0, &p1, &p2, 0.0f);
    EXPECT_TRUE(VectorNear(out, D3DXVECTOR3(1.0f, 1.0f, 0.0f)));
    KIV_Vec3Spline(&out, &p0, &p1, &p2, 1.0f);
    EXPECT_TRUE(VectorNear(out, D3DXVECTOR3(3.0f, 1.0f, 0.0f)));

    KIV_Vec3ToAngle(&out, &b);
    // The first angle stays 0, the second is the elevation from -z over the xy length, and the
    // third is the heading in the xy plane.
    EXPECT_TRUE(VectorNear(out, D3DXVECTOR3(0.0f, std::atan2(-4.0f, std::sqrt(4.25f)), std::atan2(0.5f, -2.0f))));

    // Degenerate triangles leave the output alone.
    const D3DXVECTOR3 o(0, 0, 0), x(2, 0, 0), y(0, 3, 0), onAxis(5, 0, 0);
    D3DXVECTOR3 perp(9, 9, 9);
    // The three points lie on one line, so there is no normal to build the perpendicular from.
    EXPECT_FALSE(KIV_TriEdgePerp(&perp, &o, &x, &onAxis));
    EXPECT_EQ(perp, D3DXVECTOR3(9, 9, 9));
    ASSERT_TRUE(KIV_TriEdgePerp(&perp, &o, &x, &y));
    // Only the direction matters to the check, so the length is removed first.
    KIV_Vec3Normalize(&perp, &perp);
    EXPECT_TRUE(VectorNear(perp, D3DXVECTOR3(0.0f, -1.0f, 0.0f))) << "(b - a) x n points away from c";

    struct Angle {
        D3DXVECTOR3 to;
        int plane;
        float expected;
    };
    // The plane number names the axis left out. The angle runs from +q toward +p and is kept in 0
    // to 2 pi: for plane 1, p is x and q is z, so (-1, 0, 1) gives 7 pi / 4 and not -pi / 4.
    const Angle angles[] = {
        {{1, 0, 0}, 2, kPi / 2},                               // q = 0: pi/2 or 3pi/2
        {{-1, 0, 0}, 2, kPi * 1.5f},  {{0, 0, -1}, 0, kPi},    // p = 0, q < 0
        {{0, 0, 1}, 0, 0.0f},         {{1, 0, 1}, 1, kPi / 4}, // first quadrant
        {{1, 0, -1}, 1, kPi * 0.75f}, {{-1, 0, 1}, 1, kPi * 1.75f}, {{-1, 0, -1}, 1, kPi * 1.25f},
    };
    for (const Angle& c : angles) {
        EXPECT_NEAR(KIV_PointAngle(&o, &c.to, c.plane), c.expected, 1e-5f)
            << "(" << c.to.x << ", " << c.to.y << ", " << c.to.z << ") plane " << c.plane;
    }
}

TEST(KivMathTest, MatrixHelpers)
{
    D3DXMATRIX m;
    KIV_MtxIdentity(&m);
    m._41 = 5.0f;
    KIV_MtxRotateY(&m, kPi / 2);
    EXPECT_TRUE(VectorNear(Row(m, 2), D3DXVECTOR3(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(m._41, 5.0f) << "the position stays";
    KIV_MtxRotateX(&m, kPi / 2);
    // Pitching in the matrix's own frame: its forward axis turns to -y.
    EXPECT_TRUE(VectorNear(Row(m, 2), D3DXVECTOR3(0.0f, -1.0f, 0.0f)));
    // A roll about the matrix's own forward axis leaves that axis where it was.
    KIV_MtxRotateZ(&m, kPi);
    EXPECT_TRUE(VectorNear(Row(m, 2), D3DXVECTOR3(0.0f, -1.0f, 0.0f)));

    D3DXVECTOR3 row(7, 7, 7);
    // Rows run from 0 to 3. Row 4 is ignored and the output keeps its 7s, which then serve as the
    // position written to row 3.
    KIV_GetMtxRow(&row, 4, &m);
    EXPECT_EQ(row, D3DXVECTOR3(7, 7, 7));
    KIV_SetMtxRow(&m, 3, &row);
    KIV_GetMtxRow(&row, 3, &m);
    EXPECT_EQ(row, D3DXVECTOR3(7, 7, 7));
    D3DXMATRIX inverse;
    KIV_MtxInverse(&inverse, &m);
    D3DXMATRIX product = m * inverse;
    D3DXMATRIX identity;
    KIV_MtxIdentity(&identity);
    // A matrix times its inverse has to be the identity, including the position of 7, 7, 7 set
    // above.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product.m[i / 4][i % 4], identity.m[i / 4][i % 4], 1e-5f);
    }

    // From one direction: the chosen row is d, the others orthonormal.
    struct Dir {
        D3DXVECTOR3 d;
        int row;
    };
    // The first direction has length 2 and shows that the chosen row takes it as given, without
    // normalising, while the other two rows still come out with unit length.
    const Dir dirs[] = {{{0, 0, 2}, 2}, {{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{0.6f, 0.8f, 0}, 1}};
    for (const Dir& c : dirs) {
        // The 9s mark elements the call must leave alone: the fourth column and the position row.
        D3DXMATRIX built(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
        KIV_MtxFromDir(&built, c.row, &c.d);
        EXPECT_EQ(Row(built, c.row), c.d);
        EXPECT_EQ(built._14, 9.0f);
        EXPECT_EQ(built._41, 9.0f);
        for (int r = 0; r < 3; ++r) {
            if (r == c.row) {
                continue;
            }
            const D3DXVECTOR3 axis = Row(built, r);
            EXPECT_NEAR(KIV_Vec3Length(&axis), 1.0f, 1e-5f);
            EXPECT_NEAR(KIV_Vec3Dot(&axis, &c.d), 0.0f, 1e-5f);
        }
    }
    // A vertical direction takes X as its helper: rows (B, d, A) with
    // A = normalise(X x d) = +z and B = normalise(A x d) = -x.
    D3DXMATRIX vertical;
    const D3DXVECTOR3 up(0, 1, 0);
    KIV_MtxFromDir(&vertical, 1, &up);
    EXPECT_TRUE(VectorNear(Row(vertical, 0), D3DXVECTOR3(-1, 0, 0)));
    EXPECT_TRUE(VectorNear(Row(vertical, 2), D3DXVECTOR3(0, 0, 1)));

    const D3DXVECTOR3 forward(0, 0, 1);
    D3DXMATRIX axisBuilt(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    KIV_MtxFromDirAxis(&axisBuilt, 2, 1, &forward);
    // A = normalise(d x Y) = -x, B = normalise(A x d) = +y; rows (B, A, d).
    EXPECT_TRUE(VectorNear(Row(axisBuilt, 0), D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(VectorNear(Row(axisBuilt, 1), D3DXVECTOR3(-1, 0, 0)));
    EXPECT_EQ(Row(axisBuilt, 2), forward);
    D3DXMATRIX untouched(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    // Row 3 is the position and no axis, so the call writes nothing.
    KIV_MtxFromDirAxis(&untouched, 3, 1, &forward);
    EXPECT_EQ(untouched._11, 9.0f);
}

TEST(KivMathTest, ColoursAndTransforms)
{
    // Arguments come as red, green, blue, alpha, while alpha lands in the top byte. 0x112 is cut
    // to 0x12 and does not spill into its neighbour.
    EXPECT_EQ(KIV_MakeARGB(0x112, 0x34, 0x56, 0x178), 0x78123456u) << "low 8 bits of each";
    // Fractions are dropped and not rounded: 18.9 becomes 18 (0x12) and 255.5 becomes 255.
    EXPECT_EQ(KIV_MakeARGBF(18.9f, 52.2f, 86.99f, 255.5f), 0xFF123456u);
    float split[4];
    KIV_SplitARGB(split, 0x80FF4020);
    EXPECT_EQ(split[0], 255.0f);
    EXPECT_EQ(split[1], 64.0f);
    EXPECT_EQ(split[2], 32.0f);
    EXPECT_EQ(split[3], 128.0f);

    // A transform takes the point with w = 1 and does not divide by w.
    D3DXMATRIX m(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 1, 1, 2, 3, 1);
    const D3DXVECTOR3 v(1, 1, 1);
    D3DXVECTOR3 out;
    KIV_Vec3Transform(&out, &m, &v);
    EXPECT_EQ(out, D3DXVECTOR3(3, 4, 5));
    KIV_Vec3TransformNormal(&out, &m, &v);
    EXPECT_EQ(out, D3DXVECTOR3(2, 2, 2));
}

TEST(KivMathTest, WorldPointsOnTheLogicalScreen)
{
    // The constructor sets mpInstance, which the next line uses. The checks below are EXPECTs, so
    // a failure still reaches the delete at the end.
    new Orb::System();
    Orb::System::mpInstance->setResolution(1); // 640 x 480
    const D3DXVECTOR3 eye(0, 0, -10), target(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&KIV_ViewMtx[0], &eye, &target, &up);
    const D3DXVECTOR3 side(10, 0, 0);
    D3DXMatrixLookAtLH(&KIV_ViewMtx[1], &side, &target, &up);
    D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, kPi / 4, 4.0f / 3.0f, 1.0f, 100.0f);

    POINT point;
    KIV_WorldToScreen(0, &point, &target);
    EXPECT_EQ(point.x, 320);
    EXPECT_EQ(point.y, 240);
    // The top edge of the view at the target's distance.
    const float half = 10.0f * std::tan(kPi / 8);
    // Half of the way to the right and top edges, so the screen point is 320 + 160 = 480 and 240 -
    // 120 = 120, with y growing downward.
    const D3DXVECTOR3 corner(half * 4.0f / 3.0f * 0.5f, half * 0.5f, 0.0f);
    KIV_WorldToScreen(0, &point, &corner);
    EXPECT_NEAR(point.x, 480, 1);
    EXPECT_NEAR(point.y, 120, 1);
    POINT viewport;
    KIV_WorldToViewport(0, &viewport, &corner);
    EXPECT_NEAR(viewport.x, 480, 1);
    EXPECT_NEAR(viewport.y, 120, 1);
    // Camera 1 looks along -x, with +z to its right.
    const D3DXVECTOR3 ahead(0, 0, 2);
    // The point lies on the axis of camera 0 and projects to the centre column; camera 1 sees the
    // same point off to the side, which proves the index selects the view matrix.
    KIV_WorldToScreen(0, &point, &ahead);
    EXPECT_EQ(point.x, 320);
    KIV_WorldToScreen(1, &point, &ahead);
    EXPECT_GT(point.x, 320);
    EXPECT_EQ(point.y, 240);
    // A point in the eye's plane (w = 0) lands far off the screen, not on an
    // overflowed integer.
    const D3DXVECTOR3 beside(3, 4, -10);
    KIV_WorldToScreen(0, &point, &beside);
    // The signs survive: the point is right of the eye and above it, so x goes far positive and y
    // far negative.
    EXPECT_GT(point.x, 1000000);
    EXPECT_LT(point.y, -1000000);
    delete Orb::System::mpInstance;
}

} // namespace
