/*
 * Checks matrix, quaternion, camera and vector functions against results worked out by hand or
 * built from simpler functions of the same library. Points are row vectors: they stand to the left
 * of the matrix, and translation sits in its fourth row. Coord takes a point through a matrix, and
 * ExpectVec and ExpectMatrix compare the outcome within a tolerance. The tests share only
 * constants, so they can run in any order.
 */
#include "port/d3dxmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Exact comparison would fail on rounded angles: the cosine of kPi / 2 in float is about -4e-8 and
// not 0.
void ExpectVec(const D3DXVECTOR3& actual, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

void ExpectMatrix(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "row " << r << " column " << c;
        }
    }
}

// The offsets fill the fourth row, so the row vector (0, 0, 0, 1) times this matrix gives (x, y,
// z, 1).
D3DXMATRIX Translation(float x, float y, float z)
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Treats v as a point with w = 1 and divides the result by its w, so perspective matrices can be
// checked through it too.
D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(D3dxMatrix, ProductsApplyTheLeftMatrixFirstAndMayAliasTheirInputs)
{
    const D3DXMATRIX move = Translation(1, 2, 3);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, kPi / 2);
    const D3DXVECTOR3 x(1, 0, 0);
    // Moving first gives (2, 2, 3), and the quarter turn sends (x, y) to (-y, x), so the result is
    // (-2, 2, 3). Turning first gives (0, 1, 0), which then moves to (1, 3, 3).
    ExpectVec(Coord(x, move * turn), -2, 2, 3);
    ExpectVec(Coord(x, turn * move), 1, 3, 3);

    D3DXMATRIX aliased = move;
    // The output is first the left input and then the right one. A product written straight into
    // its output would read entries it had already overwritten.
    D3DXMatrixMultiply(&aliased, &aliased, &turn);
    ExpectMatrix(aliased, move * turn);
    D3DXMatrixMultiply(&aliased, &turn, &aliased);
    ExpectMatrix(aliased, turn * (move * turn));
}

TEST(D3dxMatrix, InverseUndoesTheMatrixAndRefusesASingularOne)
{
    D3DXMATRIX m(2, 0, 1, 0, 0, 3, 0, 0, 1, 0, 4, 0.5f, 5, -6, 7, 1);
    D3DXMATRIX inverse;
    float determinant = 0;
    // The determinant pointer may be null. On success the function returns its output pointer,
    // which is how callers tell it from the null returned for a singular matrix.
    ASSERT_EQ(D3DXMatrixInverse(&inverse, nullptr, &m), &inverse);
    // Both orders are checked, so the result has to be an inverse from the left and from the
    // right.
    ExpectMatrix(m * inverse, kIdentity);
    ExpectMatrix(inverse * m, kIdentity);

    const D3DXMATRIX diagonal(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);
    ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &diagonal), nullptr);
    // For a diagonal matrix the determinant is the product 2 * 3 * 4 * 1 = 24, and each diagonal
    // entry of the inverse is one over the original.
    EXPECT_FLOAT_EQ(determinant, 24.0f);
    EXPECT_FLOAT_EQ(inverse._22, 1.0f / 3.0f);

    // Two equal rows: singular; the output keeps what it held.
    const D3DXMATRIX singular(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1);
    D3DXMATRIX untouched = Translation(9, 9, 9);
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_EQ(untouched, Translation(9, 9, 9));
}

TEST(D3dxMatrix, RotationsTurnTheAxesCounterClockwiseAboutTheirAxis)
{
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 from;
        D3DXVECTOR3 to;
    };
    D3DXMATRIX rx, ry, rz, axisZ, diagonal;
    D3DXMatrixRotationX(&rx, kPi / 2);
    D3DXMatrixRotationY(&ry, kPi / 2);
    D3DXMatrixRotationZ(&rz, kPi / 2);
    // The axis has length 2 on purpose. It must be normalized inside the function, or the result
    // would not equal the plain rotation about Z.
    const D3DXVECTOR3 longZ(0, 0, 2);
    D3DXMatrixRotationAxis(&axisZ, &longZ, kPi / 2);
    const D3DXVECTOR3 ones(1, 1, 1);
    // A third of a turn about (1, 1, 1) moves each axis onto the next, X to Y, Y to Z and Z to X,
    // so (1, 0, 0) lands on (0, 1, 0).
    D3DXMatrixRotationAxis(&diagonal, &ones, 2 * kPi / 3);
    const Case cases[] = {
        {"X", rx, {0, 1, 0}, {0, 0, 1}},
        {"Y", ry, {0, 0, 1}, {1, 0, 0}},
        {"Z", rz, {1, 0, 0}, {0, 1, 0}},
        {"axis of length 2", axisZ, {1, 0, 0}, {0, 1, 0}},
        {"diagonal axis", diagonal, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVec(Coord(c.from, c.m), c.to.x, c.to.y, c.to.z);
    }
    // One rotated point cannot show an error along the axis itself, so the whole matrix is
    // compared as well.
    ExpectMatrix(axisZ, rz);
}

TEST(D3dxMatrix, YawPitchRollIsRollThenPitchThenYaw)
{
    D3DXMATRIX roll, pitch, yaw, combined;
    D3DXMatrixRotationZ(&roll, 0.3f);
    D3DXMatrixRotationX(&pitch, -0.7f);
    D3DXMatrixRotationY(&yaw, 1.1f);
    // The arguments come as yaw, pitch, roll, the reverse of the order in which they are applied.
    // Three different angles make a swapped pair visible.
    D3DXMatrixRotationYawPitchRoll(&combined, 1.1f, -0.7f, 0.3f);
    ExpectMatrix(combined, roll * pitch * yaw);
}

TEST(D3dxQuaternion, MatrixRoundTripsThroughEveryBranch)
{
    const D3DXVECTOR3 tilted(0.3f, -0.8f, 0.5f);
    // The trace of a rotation by a is 1 + 2 cos(a). Half turns give -1 and 2.9 gives about -0.94,
    // so only the first matrix can use the formula for a positive trace. The last two turn about a
    // tilted axis in opposite directions, which tests the signs.
    D3DXMATRIX rotations[6];
    D3DXMatrixRotationYawPitchRoll(&rotations[0], 0.4f, 0.2f, -0.3f); // positive trace
    D3DXMatrixRotationX(&rotations[1], kPi);                          // X dominates
    D3DXMatrixRotationY(&rotations[2], kPi);                          // Y dominates
    D3DXMatrixRotationZ(&rotations[3], kPi);                          // Z dominates
    D3DXMatrixRotationAxis(&rotations[4], &tilted, 2.9f);
    D3DXMatrixRotationAxis(&rotations[5], &tilted, -2.9f);
    for (const D3DXMATRIX& m : rotations) {
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &m);
        // The quaternion must come out with length 1, since that is what makes it a pure rotation.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        D3DXMATRIX back;
        D3DXMatrixRotationQuaternion(&back, &q);
        // The matrices are compared and not the quaternions, because q and -q stand for the same
        // rotation and either one is a correct answer.
        ExpectMatrix(back, m);
    }

    // (axis sin(a/2), cos(a/2)) is the rotation by a about the axis.
    const float s = std::sin(kPi / 4);
    // A turn of kPi / 2 has the half angle kPi / 4, so z and w are both about 0.7071.
    const D3DXQUATERNION quarterZ(0, 0, s, std::cos(kPi / 4));
    D3DXMATRIX fromQuaternion, rz;
    D3DXMatrixRotationQuaternion(&fromQuaternion, &quarterZ);
    D3DXMatrixRotationZ(&rz, kPi / 2);
    ExpectMatrix(fromQuaternion, rz);
}

TEST(D3dxQuaternion, SlerpTakesTheShorterArc)
{
    const D3DXQUATERNION identity(0, 0, 0, 1);
    const D3DXQUATERNION quarterZ(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
    // This is the same rotation as quarterZ with every sign flipped. Its dot product with the
    // identity is about -0.71, so an unadjusted slerp would go the long way round.
    const D3DXQUATERNION negated(-quarterZ.x, -quarterZ.y, -quarterZ.z, -quarterZ.w);
    D3DXQUATERNION half;
    D3DXQuaternionSlerp(&half, &identity, &quarterZ, 0.5f);
    // Halfway to 90 degrees is 45 degrees. The quaternion holds half of that angle, kPi / 8, so z
    // is about 0.3827 and w about 0.9239.
    EXPECT_NEAR(half.z, std::sin(kPi / 8), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(kPi / 8), 1e-6f);

    D3DXQUATERNION viaNegated;
    D3DXQuaternionSlerp(&viaNegated, &identity, &negated, 0.5f);
    EXPECT_NEAR(viaNegated.z, half.z, 1e-6f);
    EXPECT_NEAR(viaNegated.w, half.w, 1e-6f);

    D3DXQUATERNION ends;
    D3DXQuaternionSlerp(&ends, &identity, &quarterZ, 0.0f);
    EXPECT_NEAR(ends.w, 1.0f, 1e-6f);
    D3DXQuaternionSlerp(&ends, &identity, &quarterZ, 1.0f);
    EXPECT_NEAR(ends.z, quarterZ.z, 1e-6f);
    // Nearly equal rotations fall back to a straight blend instead of 0 / 0.
    D3DXQuaternionSlerp(&ends, &quarterZ, &quarterZ, 0.3f);
    EXPECT_NEAR(ends.z, quarterZ.z, 1e-6f);
    EXPECT_NEAR(ends.w, quarterZ.w, 1e-6f);
}

TEST(D3dxCamera, LookAtPutsTheEyeAtTheOriginFacingAlongZ)
{
    const D3DXVECTOR3 up(0, 1, 0);
    const D3DXVECTOR3 target(0, 0, 0);

    D3DXMATRIX left;
    const D3DXVECTOR3 leftEye(0, 0, -5);
    D3DXMatrixLookAtLH(&left, &leftEye, &target, &up);
    // The eye is 5 units from the target. The left-handed view looks along +Z and puts the target
    // at z = 5, while the right-handed one below looks along -Z and puts it at -5.
    ExpectVec(Coord(leftEye, left), 0, 0, 0);
    ExpectVec(Coord(target, left), 0, 0, 5);
    // A point off the axis keeps x = 1 and y = 2, which shows that the view is neither mirrored
    // nor upside down.
    ExpectVec(Coord(D3DXVECTOR3(1, 2, 0), left), 1, 2, 5);

    D3DXMATRIX right;
    const D3DXVECTOR3 rightEye(0, 0, 5);
    D3DXMatrixLookAtRH(&right, &rightEye, &target, &up);
    ExpectVec(Coord(rightEye, right), 0, 0, 0);
    ExpectVec(Coord(target, right), 0, 0, -5);
    ExpectVec(Coord(D3DXVECTOR3(1, 2, 0), right), 1, 2, -5);
}

TEST(D3dxCamera, PerspectiveMapsNearToDepthZeroAndFarToOne)
{
    D3DXMATRIX left, right;
    D3DXMatrixPerspectiveFovLH(&left, kPi / 2, 2.0f, 1.0f, 100.0f);
    D3DXMatrixPerspectiveFovRH(&right, kPi / 2, 2.0f, 1.0f, 100.0f);
    ExpectVec(Coord(D3DXVECTOR3(0, 0, 1), left), 0, 0, 0);
    ExpectVec(Coord(D3DXVECTOR3(0, 0, 100), left), 0, 0, 1);
    // With a 90 degree vertical field and aspect 2, the view at depth 1 reaches 1 up and 2
    // sideways. So (2, 1, 1) is the corner of the near plane and maps to (1, 1, 0).
    ExpectVec(Coord(D3DXVECTOR3(2, 1, 1), left), 1, 1, 0);
    ExpectVec(Coord(D3DXVECTOR3(0, 0, -1), right), 0, 0, 0);
    ExpectVec(Coord(D3DXVECTOR3(0, 0, -100), right), 0, 0, 1);
    ExpectVec(Coord(D3DXVECTOR3(2, 1, -1), right), 1, 1, 0);
}

TEST(D3dxCamera, ProjectMapsClipSpaceToViewportPixelsWithYDown)
{
    const D3DVIEWPORT9 viewport = {10, 20, 640, 480, 0.0f, 1.0f};
    struct Case {
        D3DXVECTOR3 in;
        D3DXVECTOR3 out;
    };
    // The x range -1 to 1 spans 640 pixels from 10, so x = 0 gives 10 + 320 = 330. The y range
    // spans 480 pixels from 20 and is flipped, so y = 1 gives 20 and y = -1 gives 500.
    const Case cases[] = {
        {{0, 0, 0.5f}, {330, 260, 0.5f}},
        {{1, 1, 0}, {650, 20, 0}},
        {{-1, -1, 1}, {10, 500, 1}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 out;
        // Null stands for a matrix that is left out, so the input is already in clip space. The
        // wider tolerance is needed because floats near 650 are about 6e-5 apart.
        D3DXVec3Project(&out, &c.in, &viewport, nullptr, nullptr, &kIdentity);
        ExpectVec(out, c.out.x, c.out.y, c.out.z, 1e-3f);
    }

    // World, view and projection apply in that order.
    const D3DXMATRIX world = Translation(0.5f, 0, 0);
    const D3DXMATRIX view = Translation(0, 0, 2);
    D3DXMATRIX projection;
    // Near is 1 and far is 3, so a point at z = 2 gets depth 3 / (3 - 1) * (1 - 1 / 2) = 0.75.
    // Depth is not linear in distance: halfway does not give 0.5.
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, 1.0f, 1.0f, 3.0f);
    const D3DXVECTOR3 point(0.5f, 0, 0);
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &point, &viewport, &projection, &view, &world);
    // (1, 0, 2) seen through a 90 degree lens is halfway to the right edge.
    ExpectVec(out, 10 + 320 * 1.5f, 260, 0.75f, 1e-3f);
}

TEST(D3dxVector, NormalizeTransformAndCatmullRom)
{
    D3DXVECTOR3 unit;
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero vector has no direction. It must stay zero and not become NaN from a division by its
    // length.
    D3DXVec3Normalize(&unit, &zero);
    ExpectVec(unit, 0, 0, 0);
    D3DXVECTOR3 v(3, 4, 0);
    // Input and output are the same vector. The length is 5, so (3, 4, 0) becomes (0.6, 0.8, 0).
    D3DXVec3Normalize(&v, &v);
    ExpectVec(v, 0.6f, 0.8f, 0);

    // Scale 2, move (1, 2, 3), w 2.
    const D3DXMATRIX m(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 2);
    const D3DXVECTOR3 p(1, 1, 1);
    D3DXVECTOR4 homogeneous;
    D3DXVec3Transform(&homogeneous, &p, &m);
    // Transform keeps w: (2 + 1, 2 + 2, 2 + 3, 2). Coord divides this by 2 to get (1.5, 2, 2.5).
    // TransformNormal leaves out the move and the division and gives (2, 2, 2).
    EXPECT_EQ(homogeneous, D3DXVECTOR4(3, 4, 5, 2));
    ExpectVec(Coord(p, m), 1.5f, 2, 2.5f);
    D3DXVECTOR3 normal;
    D3DXVec3TransformNormal(&normal, &p, &m);
    ExpectVec(normal, 2, 2, 2);

    const D3DXVECTOR3 points[4] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    D3DXVECTOR3 spline;
    // The curve runs from the second point at 0 to the third at 1, and the outer two only shape
    // it. On evenly spaced points in a line it moves at constant speed, so 0.25 gives 1.25.
    D3DXVec3CatmullRom(&spline, &points[0], &points[1], &points[2], &points[3], 0.0f);
    ExpectVec(spline, 1, 1, 0);
    D3DXVec3CatmullRom(&spline, &points[0], &points[1], &points[2], &points[3], 1.0f);
    ExpectVec(spline, 2, 2, 0);
    D3DXVec3CatmullRom(&spline, &points[0], &points[1], &points[2], &points[3], 0.25f);
    ExpectVec(spline, 1.25f, 1.25f, 0);
    // A bend pulls the curve off the chord.
    const D3DXVECTOR3 bent(2, 5, 0);
    D3DXVec3CatmullRom(&spline, &points[0], &points[1], &points[2], &bent, 0.5f);
    // At 0.5 the weights are -1/16, 9/16, 9/16 and -1/16. That makes x = (9 + 18 - 2) / 16 =
    // 1.5625 and y = (9 + 18 - 5) / 16 = 1.375.
    ExpectVec(spline, 1.5625f, 1.375f, 0);
}

} // namespace
