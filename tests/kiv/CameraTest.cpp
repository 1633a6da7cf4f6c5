// The two KIV cameras, the projections and the rotation builders.
#include "KIV/KIV_Direct3D.h"
#include "KivFixture.h"
#include "OrbSystem.h"

#include <cmath>

namespace lvtest {
namespace {

constexpr float kPi = 3.14159265f;

class KivCameraTest : public KivTest {};

// Vectors are rows here, so in an inverse view matrix rows 0 to 2 are the camera's right, up and
// forward axes and row 3 is its position.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int row)
{
    return D3DXVECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]);
}

::testing::AssertionResult VectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-5f)
{
    // Each component is compared on its own. A NaN makes its comparison false and so ends in the
    // failure below.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST_F(KivCameraTest, AViewSetFillsTheRecordAndTheDeviceButNotTheInverse)
{
    ASSERT_TRUE(OpenAt(8)); // 1280 x 720
    const D3DXVECTOR3 eye(1.0f, 2.0f, -10.0f);
    const D3DXVECTOR3 target(1.0f, 2.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX lookAt;
    D3DXMatrixLookAtLH(&lookAt, &eye, &target, &up);

    // The last argument is a pointer to a roll angle; null means no roll. One call has to update
    // the global matrix, the device transform and the camera's record together.
    KIV_SetView(1, &eye, &target, &up, nullptr);
    EXPECT_TRUE(MatrixNear(KIV_ViewMtx[1], lookAt));
    EXPECT_TRUE(MatrixNear(Transform(D3DTS_VIEW), lookAt));
    const _CAMERA* record = GetCamera(1);
    EXPECT_TRUE(MatrixNear(record->view, lookAt));
    EXPECT_EQ(record->eye, eye);
    EXPECT_EQ(record->target, target);
    EXPECT_EQ(record->viewport.Width, 1280u);
    EXPECT_EQ(record->viewport.Height, 720u);
    EXPECT_EQ(record->viewport.X, 0u);

    // The inverse follows only on request.
    const D3DXMATRIX before = KIV_InvViewMtx[1];
    const D3DXVECTOR3 elsewhere(5.0f, 0.0f, 0.0f);
    KIV_SetView(1, &elsewhere, &target, &up, nullptr);
    EXPECT_EQ(KIV_InvViewMtx[1], before);
    // Code that reads the inverse must make this call after each view change, or it works with the
    // previous camera position.
    Orb_SetViewInvMtx(1);
    EXPECT_TRUE(VectorNear(Row(KIV_InvViewMtx[1], 3), elsewhere)) << "row 3 is the eye";
    D3DXMATRIX copy;
    Orb_GetViewInvMtx(&copy, 1);
    EXPECT_EQ(copy, KIV_InvViewMtx[1]);
    EXPECT_EQ(GetCamera(1)->invView, KIV_InvViewMtx[1]);
    // Camera 0 was never touched.
    EXPECT_EQ(GetCamera(0)->eye, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(KivCameraTest, ARollTurnsTheViewAboutItsAxis)
{
    ASSERT_TRUE(OpenAt(0));
    const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f);
    const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    KIV_SetView(0, &eye, &target, &up, nullptr);
    const D3DXMATRIX plain = KIV_ViewMtx[0];

    // A pointer to zero must give the same view as the null pointer used for the plain matrix.
    const float zero = 0.0f;
    KIV_SetView(0, &eye, &target, &up, &zero);
    EXPECT_TRUE(MatrixNear(KIV_ViewMtx[0], plain));

    // A 90 degree roll: the camera's up axis turns to the world's -x, its
    // right axis to +y; forward and eye stay.
    const float roll = 90.0f;
    // The roll is in degrees, unlike the field of view and the rotation builders, which take
    // radians.
    KIV_SetView(0, &eye, &target, &up, &roll);
    Orb_SetViewInvMtx(0);
    EXPECT_TRUE(VectorNear(Row(KIV_InvViewMtx[0], 0), D3DXVECTOR3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(VectorNear(Row(KIV_InvViewMtx[0], 1), D3DXVECTOR3(-1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(VectorNear(Row(KIV_InvViewMtx[0], 2), D3DXVECTOR3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(VectorNear(Row(KIV_InvViewMtx[0], 3), eye, 1e-4f));
}

TEST_F(KivCameraTest, ProjectionsUseTheBackBuffersAspectAndTheOrthographicBoxKeepsThePerspective)
{
    ASSERT_TRUE(OpenAt(8));
    KIV_SetProjection(kPi / 4.0f, 0.1f, 3000.0f);
    D3DXMATRIX expected;
    // The aspect 1.7777778 is 1280 / 720, the size of the back buffer opened above.
    D3DXMatrixPerspectiveFovLH(&expected, kPi / 4.0f, 1.7777778f, 0.1f, 3000.0f);
    EXPECT_EQ(KIV_ProjMtx, expected);
    EXPECT_TRUE(MatrixNear(Transform(D3DTS_PROJECTION), expected));
    EXPECT_EQ(GetCamera(0)->projection, expected);

    KIV_SetOrthoProjection(1);
    // The x and y scales are 2 / width and 2 / height of the box, about 17.78 by 13.33 units. The
    // z scale 0.001 maps depths 0 to 1000 onto 0 to 1.
    const D3DXMATRIX ortho(0.1125f, 0, 0, 0, 0, 0.15f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(KIV_OrthoProjMtx, ortho);
    EXPECT_TRUE(MatrixNear(Transform(D3DTS_PROJECTION), ortho));
    EXPECT_EQ(GetCamera(1)->projection, expected) << "camera 1 keeps the perspective current before";
    EXPECT_EQ(KIV_ProjMtx, expected);

    // Setting a perspective again replaces the orthographic matrix on the device. Camera 1's
    // record is a snapshot from the orthographic call and does not follow.
    KIV_SetProjection(kPi / 4.0f, 1.0f, 150.0f);
    D3DXMatrixPerspectiveFovLH(&expected, kPi / 4.0f, 1.7777778f, 1.0f, 150.0f);
    EXPECT_TRUE(MatrixNear(Transform(D3DTS_PROJECTION), expected));
    EXPECT_NE(GetCamera(1)->projection, expected);
}

TEST_F(KivCameraTest, RotationBuildersMatchYawPitchRollWithThePositionInRowThree)
{
    struct Case {
        float ax, ay, az;
    };
    const Case cases[] = {{0, 0, 0}, {0, kPi / 2, 0}, {0.3f, -1.2f, 2.5f}, {-2.0f, 0.7f, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ax << ", " << c.ay << ", " << c.az);
        D3DXMATRIX expected;
        // D3DX takes yaw, pitch, roll, hence the order y, x, z. With row vectors this rolls about
        // z first, then pitches about x, then yaws about y.
        D3DXMatrixRotationYawPitchRoll(&expected, c.ay, c.ax, c.az);
        expected._41 = 1.0f;
        expected._42 = -2.0f;
        expected._43 = 3.0f;
        D3DXMATRIX full;
        KIV_MtxRotationZXY(&full, 1.0f, -2.0f, 3.0f, c.ax, c.ay, c.az);
        EXPECT_TRUE(MatrixNear(full, expected));

        // The row builders write their row and row 3 only.
        for (int row = 0; row < 3; ++row) {
            // No expected element is 7, since rotation entries stay within -1 to 1 and the
            // position is (1, -2, 3), so an element still at 7 was not written.
            D3DXMATRIX partial(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
            if (row == 0) {
                KIV_MtxRotationOrder0(&partial, 1.0f, -2.0f, 3.0f, c.ax, c.ay, c.az);
            } else if (row == 1) {
                KIV_MtxRotationOrder1(&partial, 1.0f, -2.0f, 3.0f, c.ax, c.ay, c.az);
            } else {
                // No z angle is needed: the roll is applied first and turns about the z axis, so
                // it cannot change the row that holds that axis.
                KIV_MtxRotationOrder2(&partial, 1.0f, -2.0f, 3.0f, c.ax, c.ay);
            }
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k) {
                    const float want = (r == row || r == 3) ? expected.m[r][k] : 7.0f;
                    EXPECT_NEAR(partial.m[r][k], want, 1e-5f) << "builder " << row << " [" << r << "][" << k << "]";
                }
            }
        }
    }
    D3DXMATRIX facing;
    KIV_MtxRotationZXY(&facing, 0, 0, 0, 0, kPi / 2, 0);
    EXPECT_TRUE(VectorNear(Row(facing, 2), D3DXVECTOR3(1.0f, 0.0f, 0.0f)));
}

TEST_F(KivCameraTest, TheFreeCameraLooksAlongItsAnglesAndTurnsUpsideDownPastTheVertical)
{
    ASSERT_TRUE(OpenAt(0));
    KIV_SetFreeCamera(0, 1.0f, 2.0f, 3.0f, 0.0f, kPi / 2, 0.0f);
    EXPECT_EQ(GetCamera(0)->eye, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // The target lies one unit ahead of the eye. A yaw of 90 degrees looks along +x, so (1, 2, 3)
    // gives (2, 2, 3).
    EXPECT_TRUE(VectorNear(GetCamera(0)->target, D3DXVECTOR3(2.0f, 2.0f, 3.0f)));

    // A pitch of 180 degrees has to carry the up vector along. With a fixed world up the camera
    // would come out upright instead of upside down.
    KIV_SetFreeCameraAngle(1, kPi, 0.0f, 0.0f);
    Orb_SetViewInvMtx(1);
    EXPECT_TRUE(VectorNear(Row(KIV_InvViewMtx[1], 1), D3DXVECTOR3(0.0f, -1.0f, 0.0f), 1e-4f));

    const D3DXVECTOR3 eye(0.0f, 10.0f, 0.0f);
    const D3DXVECTOR3 target(0.0f, 10.0f, 5.0f);
    KIV_SetCameraTarget(0, &eye, &target);
    // The target ends up one unit along -z from the new eye. That is the pitch of 180 degrees
    // given to camera 1 above, not the yaw given to camera 0 nor the +z direction of the explicit
    // target. The angles are therefore shared by both cameras and outlive KIV_SetCameraTarget.
    KIV_SetFreeCameraPos(0, 0.0f, 10.0f, -1.0f);
    EXPECT_TRUE(VectorNear(GetCamera(0)->target, D3DXVECTOR3(0.0f, 10.0f, -2.0f), 1e-4f))
        << "the angles set before stay";
}

TEST(KivCameraDeathTest, IndicesOutsideTheTwoCamerasFailTheCheck)
{
    // EXPECT_DEATH runs the statement in a child process and matches its error output as a regular
    // expression, hence the escaped parentheses further down. Index 2 is the first one past the
    // end, and -1 tests the lower bound.
    EXPECT_DEATH(GetCamera(2), "カメラインデックスオーバー");
    EXPECT_DEATH(Orb_SetViewInvMtx(2), "Assert!!\\(0\\)");
    D3DXMATRIX out;
    EXPECT_DEATH(Orb_GetViewInvMtx(&out, -1), "Assert!!\\(0\\)");
}

} // namespace
} // namespace lvtest
