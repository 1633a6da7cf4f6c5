/*
 * Pins down the conventions of the vector and matrix helpers with small inputs whose results can
 * be worked out by hand. Matrices follow D3DX: vectors are rows, the basis axes are rows 0 to 2
 * and the translation is row 3. Much of the checking concerns edges, such as coincident points,
 * row or axis indices out of range, outputs that alias inputs, and singular or gimbal-locked
 * matrices. Outputs are often preloaded with a marker value, so a refused call can be seen to have
 * left them untouched.
 */
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbVectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;

// The default tolerance absorbs float rounding. Callers pass a wider one where the result is less
// exact.
void ExpectVec(const D3DXVECTOR3& actual, f32 x, f32 y, f32 z, f32 tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// The row must be 0 to 3, since MTX_Row returns null for others. The fourth column is not
// compared. The trace adds the row number to failures reported inside ExpectVec.
void ExpectRow(D3DXMATRIX& m, s32 row, f32 x, f32 y, f32 z)
{
    SCOPED_TRACE(testing::Message() << "row " << row);
    ExpectVec(D3DXVECTOR3(MTX_Row(&m, row)), x, y, z);
}

void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual(r, c), expected(r, c), 1e-5f) << "row " << r << " column " << c;
        }
    }
}

D3DXMATRIX Translation(f32 x, f32 y, f32 z)
{
    // The offsets sit in the fourth row, as D3DX's row-vector convention needs.
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

TEST(VectorMath, DirectionFallsBackToUpForCoincidentPoints)
{
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 out(9, 9, 9);
    // The call returns false but still writes a usable unit vector, so a caller may ignore the
    // result.
    EXPECT_FALSE(VEC3_Direction(&out, &origin, &origin));
    ExpectVec(out, 0, 1, 0);

    // Together with tooClose this brackets the limit: a distance of 1e-5 still yields a direction,
    // 0.99e-5 does not.
    const D3DXVECTOR3 barely(1e-5f, 0, 0);
    EXPECT_TRUE(VEC3_Direction(&out, &origin, &barely));
    ExpectVec(out, 1, 0, 0);
    const D3DXVECTOR3 tooClose(0, 0.99e-5f, 0);
    EXPECT_FALSE(VEC3_Direction(&out, &origin, &tooClose));

    const D3DXVECTOR3 from(1, 2, 3);
    const D3DXVECTOR3 to(1, 2, -1);
    EXPECT_TRUE(VEC3_Direction(&out, &from, &to));
    // The direction runs from the first point to the second: (1, 2, -1) - (1, 2, 3) = (0, 0, -4),
    // normalised to (0, 0, -1).
    ExpectVec(out, 0, 0, -1);

    VEC3_NormalizeSafe(&out, &tooClose);
    ExpectVec(out, 0, 1, 0);
    // Unlike the safe variant, plain normalising has no up fallback: a zero vector stays zero.
    VEC3_Normalize(&out, &origin);
    ExpectVec(out, 0, 0, 0);
    EXPECT_TRUE(VEC3_IsZero(&tooClose));
    EXPECT_FALSE(VEC3_IsZero(&barely));
    const D3DXVECTOR2 flat(0, 2e-5f);
    EXPECT_FALSE(VEC2_IsZero(&flat));
}

TEST(VectorMath, ComponentHelpersAndConventions)
{
    const D3DXVECTOR3 a(1, 2, 3);
    const D3DXVECTOR3 b(5, -2, 1);
    D3DXVECTOR3 out;
    VEC3_Lerp(&out, &a, &b, 0.25f);
    // A quarter of the way from a to b: 1 + 4/4 = 2, 2 - 4/4 = 1 and 3 - 2/4 = 2.5.
    ExpectVec(out, 2, 1, 2.5f);
    const D3DXVECTOR4 a4(0, 4, 8, 1);
    const D3DXVECTOR4 b4(4, 0, 8, 0);
    D3DXVECTOR4 out4;
    VEC4_Lerp(&out4, &a4, &b4, 0.25f);
    EXPECT_EQ(out4, D3DXVECTOR4(1, 3, 8, 0.75f));

    // The cross product may write over one of its inputs.
    D3DXVECTOR3 x(1, 0, 0);
    const D3DXVECTOR3 y(0, 1, 0);
    VEC3_Cross(&x, &x, &y);
    ExpectVec(x, 0, 0, 1);

    // The difference is (4, -4, -2), with length sqrt(36) = 6. The dot product is 5 - 4 + 3 = 4.
    EXPECT_FLOAT_EQ(VEC3_Distance(&a, &b), 6.0f);
    EXPECT_FLOAT_EQ(VEC3_Dot(&a, &b), 4.0f);
    // Components that differ by 0.00005 count as equal, while a difference of 0.0003 in one
    // component is enough to fail.
    const D3DXVECTOR3 nearA(1.00005f, 2, 2.99995f);
    const D3DXVECTOR3 farA(1.0003f, 2, 3);
    EXPECT_TRUE(VEC3_Equal(&a, &nearA));
    EXPECT_FALSE(VEC3_Equal(&a, &farA));

    D3DXVECTOR4 colour;
    // The input is packed as alpha, red, green, blue, but the vector holds red, green, blue,
    // alpha. Green 0x33 is 51, and 51 / 255 = 0.2.
    VEC4_FromArgb(&colour, 0x80FF3300u);
    EXPECT_EQ(colour, D3DXVECTOR4(1.0f, 0.2f, 0.0f, static_cast<f32>(128 / 255.0)));

    // A point transform ignores w; a normal transform ignores the translation.
    const D3DXMATRIX m(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 4);
    VEC3_Transform(&out, &m, &a);
    // The first component is 1 * 2 + 1 = 3. Dividing by the resulting w of 4 would have given
    // 0.75.
    ExpectVec(out, 3, 6, 9);
    VEC3_TransformNormal(&out, &m, &a);
    ExpectVec(out, 2, 4, 6);
    VEC3_TransformNormalUnit(&out, &m, &a);
    EXPECT_NEAR(VEC3_Length(&out), 1.0f, 1e-6f);
}

TEST(VectorMath, RowAccessRefusesRowsOutsideTheMatrix)
{
    D3DXMATRIX m = Translation(7, 8, 9);
    EXPECT_EQ(MTX_Row(&m, 3), MTX_Position(&m));
    EXPECT_EQ(MTX_Row(&m, 1), MTX_AxisY(&m));
    EXPECT_EQ(MTX_Row(&m, 4), nullptr);
    EXPECT_EQ(MTX_Row(&m, -1), nullptr);

    const D3DXMATRIX before = m;
    const D3DXVECTOR3 v(1, 2, 3);
    // A bad destination row and a bad source row are both ignored, so the matrix must still equal
    // its earlier copy exactly.
    MTX_SetRow3(&m, 4, &v);
    MTX_CopyRow(&m, 0, &before, 4);
    EXPECT_EQ(m, before);
    D3DXVECTOR3 out(5, 5, 5);
    MTX_GetRow3(&out, 4, &m);
    ExpectVec(out, 5, 5, 5);

    MTX_SetRow3(&m, 2, &v);
    ExpectRow(m, 2, 1, 2, 3);
    // Setting a row from a three-component vector leaves the fourth column as it was.
    EXPECT_EQ(m._34, 0.0f);
    MTX_GetRow3(&out, 3, &m);
    ExpectVec(out, 7, 8, 9);
    MTX_CopyRow(&m, 0, &before, 3);
    // Copying a row takes all four elements, so the 1 from _44 arrives in _14.
    EXPECT_EQ(m._14, 1.0f);

    // Only rows 0..2 are copied.
    D3DXMATRIX copy = Translation(0, 0, 0);
    MTX_Copy43(&copy, &m);
    ExpectRow(copy, 0, 7, 8, 9);
    ExpectRow(copy, 3, 0, 0, 0);
}

TEST(VectorMath, SegmentDistanceMarksFeetOutsideTheSegment)
{
    const D3DXVECTOR3 start(0, 0, 0);
    const D3DXVECTOR3 end(10, 0, 0);
    struct Case {
        D3DXVECTOR3 point;
        f32 distance;
    };
    // The value -100 marks a point whose perpendicular foot lies off the segment, at x = -1 or x =
    // 11 here. Feet exactly on an end point still count as inside, as the cases at x = 0 and x =
    // 10 show.
    const Case cases[] = {
        {{5, 3, 0}, 3.0f},    {{0, 4, 0}, 4.0f},      {{10, 0, 2}, 2.0f},
        {{-1, 0, 0}, -100.0f}, {{11, 2, 0}, -100.0f}, {{3, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VEC3_DistanceToSegment(&start, &end, &c.point), c.distance)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST(VectorMath, EdgeOutwardPointsAwayFromTheThirdCorner)
{
    const D3DXVECTOR3 p0(0, 0, 0);
    const D3DXVECTOR3 p1(2, 0, 0);
    const D3DXVECTOR3 p2(0, 1, 0);
    D3DXVECTOR3 out;
    // The edge lies along X with the third corner above it at +Y, so outward is -Y. Only the sign
    // of y is checked, not the length.
    ASSERT_TRUE(VEC3_EdgeOutward(&out, &p0, &p1, &p2));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_LT(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);

    // With all three corners on one line the edge has no outward side. The call returns false and
    // leaves the output alone.
    const D3DXVECTOR3 collinear(4, 0, 0);
    out = D3DXVECTOR3(7, 7, 7);
    EXPECT_FALSE(VEC3_EdgeOutward(&out, &p0, &p1, &collinear));
    ExpectVec(out, 7, 7, 7);
}

TEST(VectorMath, CurvesAndSplinesMeetTheirEnds)
{
    const D3DXVECTOR3 from(0, 10, -4);
    const D3DXVECTOR3 to(8, 2, 4);
    D3DXVECTOR3 out;
    VEC3_Curve(&out, &from, &to, 0.0f, 20.0f, NUM_CURVE_LINEAR);
    ExpectVec(out, 0, 10, -4);
    VEC3_Curve(&out, &from, &to, 20.0f, 20.0f, NUM_CURVE_LINEAR);
    ExpectVec(out, 8, 2, 4);
    VEC3_Curve(&out, &from, &to, 10.0f, 20.0f, NUM_CURVE_DECEL0);
    // At half time the decelerating curve has covered 1 - (1 - 0.5)^2 = 0.75 of the way, so x is 8
    // * 0.75 = 6.
    ExpectVec(out, 6, 4, 2);

    const D3DXVECTOR3 p0(0, 0, 0);
    const D3DXVECTOR3 p1(2, 2, 0);
    const D3DXVECTOR3 p2(4, 0, 2);
    VEC3_BSpline(&out, &p0, &p1, &p2, 0.0f);
    // The spline does not pass through its outer control points. It starts midway between p0 and
    // p1 and ends midway between p1 and p2.
    ExpectVec(out, 1, 1, 0);
    VEC3_BSpline(&out, &p0, &p1, &p2, 1.0f);
    ExpectVec(out, 3, 1, 1);
    VEC3_BSpline(&out, &p0, &p1, &p2, 0.5f);
    // The weights at the middle are 1/8, 3/4 and 1/8, so y is 2 * 3/4 = 1.5 and z is 2 * 1/8 =
    // 0.25.
    ExpectVec(out, 2, 1.5f, 0.25f);
}

TEST(VectorMath, AnglesAndPolarDirections)
{
    NUM_InitTables();
    D3DXVECTOR3 out;
    const D3DXVECTOR3 up(0, 1, 0);
    VEC3_ToAngleDeg(&out, &up);
    // Angles are measured from the +X direction: z holds the elevation, and y the heading, which
    // is positive towards -Z.
    ExpectVec(out, 0, 0, 90);
    const D3DXVECTOR3 rising(1, 0, -1);
    VEC3_ToAngleDeg(&out, &rising);
    ExpectVec(out, 0, 45, 0);

    struct Case {
        s32 axis;
        f32 a, b;
        D3DXVECTOR3 expected;
    };
    // These cases fit one scheme: start on the given axis, turn by a around the next axis in X, Y,
    // Z, X order, then by b around the starting axis. For axis 2 with 90 and 90, +Z turns around X
    // to -Y, then around Z to +X.
    const Case cases[] = {
        {2, 0, 0, {0, 0, 1}},  {2, 90, 0, {0, -1, 0}}, {2, 90, 90, {1, 0, 0}},
        {0, 90, 90, {0, 1, 0}}, {1, 90, 0, {-1, 0, 0}}, {1, -90, 0, {1, 0, 0}},
        {0, 45, 0, {0.70710678f, 0, -0.70710678f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " a " << c.a << " b " << c.b);
        VEC3_FromPolarDeg(&out, c.axis, c.a, c.b);
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z, 1e-4f);
    }
    out = D3DXVECTOR3(7, 7, 7);
    VEC3_FromPolarDeg(&out, 3, 10, 10);
    ExpectVec(out, 7, 7, 7);
}

TEST(VectorMath, RandomUnitIsAUnitVectorFromTheGlobalGenerator)
{
    NUM_RandSeed(99);
    D3DXVECTOR3 first;
    VEC3_RandomUnit(&first);
    EXPECT_NEAR(VEC3_Length(&first), 1.0f, 1e-6f);
    // Seeding again replays the same sequence, so the second vector must match the first bit for
    // bit.
    NUM_RandSeed(99);
    D3DXVECTOR3 again;
    VEC3_RandomUnit(&again);
    EXPECT_EQ(first, again);
}

TEST(VectorMath, AimAxisBuildsABasisAroundTheDirection)
{
    // Straight up: the reference switches to X.
    D3DXMATRIX m = Translation(4, 5, 6);
    const D3DXVECTOR3 up(0, 1, 0);
    // The last argument says whether to clear the translation. False keeps (4, 5, 6) in row 3, and
    // true zeroes it below.
    MTX_AimAxis(&m, 1, &up, false);
    ExpectRow(m, 0, -1, 0, 0);
    ExpectRow(m, 1, 0, 1, 0);
    ExpectRow(m, 2, 0, 0, 1);
    ExpectRow(m, 3, 4, 5, 6);

    // |y| = 0.9 still uses Y as the reference.
    const D3DXVECTOR3 steep(std::sqrt(1.0f - 0.9f * 0.9f), 0.9f, 0.0f);
    MTX_AimAxis(&m, 1, &steep, true);
    // The sign of row 2 reveals the reference used. It is the reference crossed with the
    // direction, which gives -Z for a Y reference and would give +Z for an X one.
    ExpectRow(m, 2, 0, 0, -1);
    ExpectRow(m, 3, 0, 0, 0);

    const D3DXVECTOR3 forward(0, 0, 1);
    MTX_AimAxis(&m, 2, &forward, true);
    ExpectRow(m, 0, 1, 0, 0);
    ExpectRow(m, 1, 0, -1, 0);
    ExpectRow(m, 2, 0, 0, 1);
    MTX_AimAxis(&m, 0, &forward, true);
    ExpectRow(m, 0, 0, 0, 1);
    ExpectRow(m, 1, 1, 0, 0);
    ExpectRow(m, 2, 0, 1, 0);

    // The fixed reference: a right-handed basis.
    const D3DXVECTOR3 east(1, 0, 0);
    MTX_AimAxisFixedUp(&m, 2, 1, &east, true);
    // Right-handed means row 0 crossed with row 1 gives row 2. Here Y x Z = X, and in the next
    // case X x Z = -Y.
    ExpectRow(m, 0, 0, 1, 0);
    ExpectRow(m, 1, 0, 0, 1);
    ExpectRow(m, 2, 1, 0, 0);
    MTX_AimAxisFixedUp(&m, 0, 2, &east, true);
    ExpectRow(m, 0, 1, 0, 0);
    ExpectRow(m, 1, 0, 0, 1);
    ExpectRow(m, 2, 0, -1, 0);

    const D3DXMATRIX before = m;
    // An index of 3 is refused for the aimed axis as well as for the second axis, and the matrix
    // stays unchanged.
    MTX_AimAxis(&m, 3, &east, true);
    MTX_AimAxisFixedUp(&m, 1, 3, &east, true);
    EXPECT_EQ(m, before);
}

TEST(VectorMath, RotationsThatKeepTheTranslation)
{
    D3DXMATRIX m = Translation(1, 2, 3);
    MTX_RotateAxisDeg(&m, 2, 90.0f);
    D3DXMATRIX expected;
    // The factor 0.017453293 is pi / 180. Multiplying the whole matrix by this rotation would also
    // have moved the translation to (-2, 1, 3), so it is put back to (1, 2, 3) in the expected
    // matrix.
    D3DXMatrixRotationZ(&expected, 90.0f * 0.017453293f);
    expected._41 = 1;
    expected._42 = 2;
    expected._43 = 3;
    ExpectMatrix(m, expected);
    const D3DXMATRIX before = m;
    MTX_RotateAxisDeg(&m, 3, 90.0f);
    EXPECT_EQ(m, before);

    // The axis has length 5, so the result only matches if the helper does not depend on its
    // length. Turning by -90 undoes the earlier rotation.
    const D3DXVECTOR3 zAxis(0, 0, 5);
    MTX_RotateAroundDeg(&m, &zAxis, -90.0f);
    ExpectMatrix(m, Translation(1, 2, 3));

    // Yaw 90 in front of the matrix: its X axis turns to -Z.
    const D3DXVECTOR3 yaw(0, 90, 0);
    MTX_RotateYawPitchRollDeg(&m, &m, &yaw);
    ExpectRow(m, 0, 0, 0, -1);
    ExpectRow(m, 3, 1, 2, 3);

    D3DXMATRIX fixed;
    // The vector holds pitch, yaw and roll in x, y and z, while the D3DX function takes yaw first.
    const D3DXVECTOR3 pitchRoll(30, 0, 45);
    MTX_RotationYawPitchRollDeg(&fixed, &pitchRoll);
    D3DXMatrixRotationYawPitchRoll(&expected, 0.0f, 30 * 0.017453293f, 45 * 0.017453293f);
    ExpectMatrix(fixed, expected);
    MTX_RotationAxisIndexDeg(&fixed, 0, 90.0f);
    D3DXMatrixRotationX(&expected, 90 * 0.017453293f);
    ExpectMatrix(fixed, expected);
}

TEST(VectorMath, InterpolationSlerpsTheRotationAndBlendsThePosition)
{
    const D3DXMATRIX a = Translation(0, 0, 0);
    D3DXMATRIX b;
    D3DXMatrixRotationZ(&b, kPi / 2);
    b._41 = 10;
    b._42 = -4;
    D3DXMATRIX out;
    // Half of a 90 degree turn is 45 degrees with the axes still of unit length. Blending the
    // matrix elements directly would have shrunk the X and Y axes to about 0.707.
    MTX_Interpolate(&out, &a, &b, 0.5f);
    D3DXMATRIX expected;
    D3DXMatrixRotationZ(&expected, kPi / 4);
    expected._41 = 5;
    expected._42 = -2;
    ExpectMatrix(out, expected);

    out = Translation(7, 8, 9);
    // Only the rotation is written. The translation already in the output survives, and the
    // positions of a and b are ignored.
    MTX_InterpolateRotation(&out, &a, &b, 0.5f);
    expected._41 = 7;
    expected._42 = 8;
    expected._43 = 9;
    ExpectMatrix(out, expected);

    // The inverse and the quaternion wrappers are D3DX's.
    D3DXMATRIX inverse;
    ASSERT_TRUE(MTX_Inverse(&inverse, &b));
    D3DXMATRIX product;
    MTX_Multiply(&product, &b, &inverse);
    ExpectMatrix(product, a);
    // The first two rows are equal, so the determinant is zero and there is no inverse.
    const D3DXMATRIX singular(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(MTX_Inverse(&inverse, &singular));
}

TEST(VectorMath, DecomposeFindsAnglesScaleAndGimbalLock)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationX(&rotation, kPi / 2);
    const D3DXMATRIX scaling(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    D3DXMATRIX m;
    // Scaling after the rotation stretches the columns, giving rows (2, 0, 0), (0, 0, 4) and (0,
    // -3, 0). The column lengths are 2, 3, 4 as expected below, whereas the row lengths would read
    // 2, 4, 3.
    MTX_Multiply(&m, &rotation, &scaling);
    m._41 = 1;
    m._42 = 2;
    m._43 = 3;
    D3DXVECTOR3 translation, angles, scale;
    EXPECT_TRUE(MTX_Decompose(&m, &translation, &angles, &scale));
    ExpectVec(translation, 1, 2, 3);
    ExpectVec(angles, kPi / 2, 0, 0);
    ExpectVec(scale, 2, 3, 4);

    // Outputs that are not wanted may be null.
    EXPECT_TRUE(MTX_Decompose(&rotation, nullptr, &angles, nullptr));
    ExpectVec(angles, kPi / 2, 0, 0);

    // First column (0, 0, 1): gimbal lock.
    const D3DXMATRIX locked(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    // False reports the gimbal lock, but the angles and scale are still written. The X angle is
    // set to 0 and Z takes the remaining turn.
    EXPECT_FALSE(MTX_Decompose(&locked, nullptr, &angles, &scale));
    ExpectVec(angles, 0, kPi / 2, kPi / 2);
    ExpectVec(scale, 1, 1, 1);
}

} // namespace
