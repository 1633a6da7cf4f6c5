// The camera functions: a new camera, applying it to the device, timed
// moves, the orbit, the shake and the direct steering.
#include "Camera/OrbCamera.h"
#include "Core/OrbMemory.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"
#include "RendererFixture.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbVectorMath.h"

#include <cmath>
#include <cstring>

namespace lvtest {
namespace {

// Angle between the view direction and the upward vertical: 0 looks straight up, 180 straight
// down. The direction has to be of unit length for its y to be the cosine; 57.29578 turns radians
// into degrees.
float PolarDegrees(const _OXCAM_T* cam)
{
    D3DXVECTOR3 d;
    OXCAM_GetDirection(&d, cam);
    return std::acos(d.y) * 57.29578f;
}

class CameraTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        mCam = OXCAM_Create(OXCAM_FLAG_MAIN, nullptr);
        ASSERT_NE(mCam, nullptr);
    }
    void TearDown() override
    {
        // The time source is global and would otherwise carry over into the next test.
        Orb::GameTime::SetFrameTimeSource(nullptr);
        // The test owns the camera and gives it back to the SYS area before the renderer is taken
        // down.
        Orb::Memory::Allocater::Free(mCam, Orb::Memory::AREA_TYPE_SYS);
        RendererTest::TearDown();
    }
    // One game-time frame per update.
    static void RunGameTime()
    {
        // A fixed step makes durations countable: a move of n frames advances by one frame per
        // update, whatever the real speed.
        Orb::GameTime::SetFrameTimeSource([] { return 1.0f / 60.0f; });
    }

    _OXCAM_T* mCam = nullptr;
};

TEST_F(CameraTest, ANewCameraLooksAtTheOriginWithTheResolutionsAspect)
{
    EXPECT_EQ(mCam->position, D3DXVECTOR3(0.0f, 2.0f, 5.0f));
    EXPECT_EQ(mCam->prevPosition, mCam->position);
    EXPECT_EQ(mCam->target, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mCam->fov, 40.0f);
    // Compared exactly. This is the float just below 0.3f, so writing 0.3f here would fail.
    EXPECT_EQ(mCam->nearZ, 0.29999998f);
    EXPECT_EQ(mCam->farZ, 200.0f);
    EXPECT_FLOAT_EQ(mCam->aspect, 320.0f / 240.0f);
    EXPECT_EQ(mCam->viewport.Width, 320u);
    EXPECT_EQ(mCam->viewport.Height, 240u);
    EXPECT_EQ(OXCAM_GetMode(mCam), OXCAM_MODE_FIX);
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0, 2, 5);
    const D3DXVECTOR3 at(0, 0, 0);
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // i / 4 is the row and i % 4 the column, so i = 14 is the view distance in the last row.
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mCam->view.m[i / 4][i % 4], view.m[i / 4][i % 4], 1e-5f);
    }
    // The target lands in the middle of the viewport.
    D3DXVECTOR3 screen;
    OXCAM_Project(&screen, &mCam->target, mCam);
    EXPECT_NEAR(screen.x, 160.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 120.0f, 1e-3f);

    // The setting alone does not reach an existing camera; its aspect changes with the call that
    // follows.
    Settings().setResolution(8);
    OXCAM_SetAspectRatio(mCam);
    EXPECT_FLOAT_EQ(mCam->aspect, 1280.0f / 720.0f);
    EXPECT_NE(Log().find("アスペクト比 : 1.333333 → 1.777778"), std::string::npos) << Log();
    EXPECT_STREQ(OXCAM_GetFlagName(2), "ZCLEAR");
    // 3 is two bits together, not one flag, and gives an empty string instead of a null pointer.
    EXPECT_STREQ(OXCAM_GetFlagName(3), "");
}

TEST_F(CameraTest, ApplyingTheSameCameraAgainChangesNothingUntilItMoves)
{
    ASSERT_NE(Make(), nullptr);
    IDirect3DDevice9* device = OXDX_GetDevice();
    mRenderer->setClearColor(0xFF445566);
    // Replaces the flags given at creation, so this apply clears both colour and depth.
    mCam->flags = OXCAM_FLAG_SFACECLEAR | OXCAM_FLAG_ZCLEAR;
    // Covers x 10 to 109 and y 10 to 59, which puts the pixel at 20, 20 inside and the one at 5, 5
    // outside.
    OXCAM_SetViewport(mCam, 10, 10, 100, 50);
    OXCAM_Apply(mCam);
    D3DMATRIX view{};
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._43, mCam->view._43);
    std::vector<Pixel> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 20, 20), 0xFF445566u);
    EXPECT_NE(At(pixels, 5, 5), 0xFF445566u) << "only the viewport is cleared";
    IDirect3DSurface9* depth = nullptr;
    device->GetDepthStencilSurface(&depth);
    EXPECT_EQ(depth, mRenderer->getDepthSurface());
    // GetDepthStencilSurface adds a reference, which the caller has to release.
    depth->Release();

    // All zeros despite its name. It is set past the camera, whose own _43 is about -5.39 (the
    // distance from 0, 2, 5 to the origin), so a zero read back later means that the apply left
    // the device alone.
    const D3DMATRIX identity = {};
    device->SetTransform(D3DTS_VIEW, &identity);
    OXCAM_Apply(mCam);
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._43, 0.0f) << "the second apply made no call";
    // Rebuilding the matrices makes the camera count as changed even though its position is the
    // same.
    OXCAM_UpdateMatrices(mCam);
    OXCAM_Apply(mCam);
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._43, mCam->view._43);
}

TEST_F(CameraTest, SteeringKeepsTheFieldOfViewAndThePolesInBounds)
{
    struct FovCase {
        float add;
        float expected;
    };
    for (const FovCase& c : {FovCase{-50.0f, 1.0f}, FovCase{150.0f, 179.0f}, FovCase{-5.0f, 35.0f}}) {
        // OXCAM_AddFov adds to the current value, so each case starts again from 40: -10 is raised
        // to 1, 190 is lowered to 179, and 35 stays.
        mCam->fov = 40.0f;
        OXCAM_AddFov(mCam, c.add);
        EXPECT_EQ(mCam->fov, c.expected);
    }
    const float distance = OXCAM_GetDistance(mCam);
    // A drag far past the pole stops one degree short of it, where the view would become parallel
    // to the vertical. The distance must survive the clamping.
    OXCAM_Orbit(mCam, 0.0f, 10000.0f);
    EXPECT_NEAR(PolarDegrees(mCam), 179.0f, 0.01f);
    EXPECT_NEAR(OXCAM_GetDistance(mCam), distance, 1e-4f);
    OXCAM_Orbit(mCam, 0.0f, -10000.0f);
    EXPECT_NEAR(PolarDegrees(mCam), 1.0f, 0.01f);
    // Sideways: 300 pixels turn the eye by 90 degrees about the vertical.
    OXCAM_Reset(mCam);
    OXCAM_Orbit(mCam, 300.0f, 0.0f);
    EXPECT_NEAR(mCam->position.y, 2.0f, 1e-4f);
    // The eye starts at z = 5, so a quarter turn moves that 5 onto the x axis and leaves the
    // height at 2.
    EXPECT_NEAR(std::fabs(mCam->position.x), 5.0f, 1e-4f);
    EXPECT_NEAR(mCam->position.z, 0.0f, 1e-4f);

    OXCAM_Reset(mCam);
    OXCAM_Zoom(mCam, 100.0f);
    // 100 units of zoom add half the distance: about 5.39 becomes 8.08.
    EXPECT_NEAR(OXCAM_GetDistance(mCam), distance * 1.5f, 1e-4f);
    D3DXVECTOR3 before;
    OXCAM_GetDirection(&before, mCam);
    OXCAM_Pan(50.0f, 20.0f, mCam);
    D3DXVECTOR3 after;
    OXCAM_GetDirection(&after, mCam);
    EXPECT_TRUE(VEC3_Equal(&before, &after)) << "panning moves eye and target together";
    // The mouse drags the scene: moving right takes the camera left.
    EXPECT_LT(mCam->target.x, 0.0f);
    EXPECT_GT(mCam->target.y, 0.0f);
}

TEST_F(CameraTest, UpAndRightFollowTheTwist)
{
    D3DXVECTOR3 up;
    D3DXVECTOR3 right;
    D3DXVECTOR3 forward;
    OXCAM_GetUp(&up, mCam);
    OXCAM_GetRight(&right, mCam);
    OXCAM_GetDirection(&forward, mCam);
    EXPECT_NEAR(VEC3_Dot(&up, &forward), 0.0f, 1e-5f);
    EXPECT_NEAR(VEC3_Dot(&right, &up), 0.0f, 1e-5f);
    EXPECT_NEAR(VEC3_Length(&up), 1.0f, 1e-5f);
    EXPECT_GT(up.y, 0.9f);
    // Up × forward, as the engine computes it.
    EXPECT_NEAR(right.x, -1.0f, 1e-5f);
    OXCAM_AddTwist(mCam, 90.0f);
    D3DXVECTOR3 twisted;
    OXCAM_GetUp(&twisted, mCam);
    EXPECT_NEAR(std::fabs(twisted.x), 1.0f, 1e-4f) << "a quarter turn lays the up vector on the old right";
    // Straight down the vertical the up vector still stands across the view.
    mCam->position = D3DXVECTOR3(0.0f, 5.0f, 0.0f);
    mCam->twist = 0.0f;
    // The view direction is now (0, -1, 0). Its cross product with the vertical has no length, so
    // an up vector built from that product alone would fail the check below.
    OXCAM_GetUp(&up, mCam);
    EXPECT_NEAR(VEC3_Length(&up), 1.0f, 1e-5f);
}

TEST_F(CameraTest, TimedMovesAndTheirModes)
{
    RunGameTime();
    OXCAM_SetMode(mCam, OXCAM_MODE_MOVE, true);
    EXPECT_EQ(mCam->positionTween.current[2], 5.0f) << "seeded from the camera";
    EXPECT_EQ(mCam->axisTween.current[1], 1.0f);
    const D3DXVECTOR3 to(10.0f, 2.0f, 5.0f);
    OXCAM_MovePositionTo(mCam, 4, 0, &to);
    EXPECT_TRUE(OXCAM_IsMoving(mCam));
    // Four frames of movement are over by the fifth update. One more is needed before the camera
    // reports that it is at rest and prevPosition has caught up with position.
    for (int i = 0; i < 5; ++i) {
        OXCAM_Update(mCam);
    }
    EXPECT_NEAR(mCam->position.x, 10.0f, 1e-4f);
    OXCAM_Update(mCam);
    EXPECT_FALSE(OXCAM_IsMoving(mCam));
    EXPECT_EQ(mCam->prevPosition, mCam->position);

    // The orbit: radius 3 at 90 degrees around a centre, in the plane
    // across the axis (Y).
    OXCAM_SetMode(mCam, OXCAM_MODE_ROLL, true);
    EXPECT_EQ(mCam->positionTween.current[0], 10.0f) << "MOVE to ROLL keeps the tweens";
    const D3DXVECTOR3 centre(1.0f, 0.0f, 0.0f);
    // Start and end are equal in these three calls, so the orbit has its final values at the first
    // update.
    OXCAM_MoveTarget(mCam, 1, 0, &centre, &centre);
    OXCAM_MoveRadius(mCam, 1, 0, 3.0f, 3.0f);
    OXCAM_MoveAngle(mCam, 1, 0, 90.0f, 90.0f, 0);
    OXCAM_Update(mCam);
    EXPECT_NEAR(OXCAM_GetDistance(mCam), 3.0f, 1e-3f);
    // The circle lies across the Y axis through a centre at height 0, so the eye has to be at
    // height 0 as well.
    EXPECT_NEAR(mCam->position.y, 0.0f, 1e-4f);
    EXPECT_EQ(mCam->target, centre);
    // Back to MOVE with reset from FIX seeds again.
    OXCAM_SetMode(mCam, OXCAM_MODE_FIX, false);
    OXCAM_SetMode(mCam, OXCAM_MODE_MOVE, true);
    // The orbit left a radius of 3 behind; zero shows that the tweens were reset and not carried
    // over.
    EXPECT_EQ(mCam->radiusTween.current, 0.0f);
    EXPECT_EQ(mCam->positionTween.current[0], mCam->position.x);
}

TEST_F(CameraTest, AStrongerShakeIsNotReplacedByAWeakerOne)
{
    RunGameTime();
    const D3DXVECTOR3 strong(1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 weak(0.5f, 0.5f, 0.5f);
    OXCAM_Shake(mCam, 10, &strong, 0);
    OXCAM_Shake(mCam, 10, &weak, 0);
    // The second request was dropped, so the start amplitude is still that of the strong shake.
    EXPECT_EQ(mCam->shake.start[0], 1.0f);
    // The eye moves while it runs and the amplitude decays.
    const D3DXMATRIX still = mCam->view;
    OXCAM_Update(mCam);
    OXCAM_Update(mCam);
    EXPECT_NE(std::memcmp(&still, &mCam->view, sizeof(still)), 0);
    EXPECT_EQ(mCam->position, D3DXVECTOR3(0.0f, 2.0f, 5.0f)) << "the shake moves the view, not the eye";
    // Strength is the sum of the three components: 3 at the start against 1.5 for the weak shake.
    // While the decaying sum is above 1.5 the weak one is refused; the update in the loop brings
    // it down, so the loop ends.
    while (mCam->shake.current[0] * 3.0f > 1.5f) {
        OXCAM_Shake(mCam, 10, &weak, 0);
        EXPECT_NE(mCam->shake.start[0], 0.5f);
        OXCAM_Update(mCam);
    }
    OXCAM_Shake(mCam, 10, &weak, 0);
    EXPECT_EQ(mCam->shake.start[0], 0.5f);
    OXCAM_Shake(mCam, 20, &strong, 0);
    OXCAM_Shake(mCam, 20, &strong, 0);
    // The stronger shake replaces the weak one together with its duration. Asking for it twice
    // leaves 20 frames and does not add up to 40.
    EXPECT_EQ(mCam->shake.duration, 20.0f);
    OXCAM_StopShake(mCam);
    // Stopping takes effect at once, without another update.
    EXPECT_FALSE(TWEENV3_IsActive(&mCam->shake));
}

} // namespace
} // namespace lvtest
