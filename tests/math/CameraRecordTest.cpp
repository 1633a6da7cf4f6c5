/*
 * Checks camera projection and matrix references against results that can be worked out by hand.
 * MakeCamera turns an eye, a target and a viewport into a filled camera record, which the camera
 * tests read back through the OXCAM calls, once through a different struct with the same leading
 * layout. The matrix test takes one reference through its life: unset, set, copied, cleared.
 */
#include "Camera/OrbCamera.h"
#include "Utility/OrbMtxRef.h"
#include "Utility/OrbVectorMath.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

_OXCAM_T MakeCamera(const D3DVIEWPORT9& viewport)
{
    _OXCAM_T cam{};
    cam.position = D3DXVECTOR3(3.0f, 4.0f, 12.0f);
    cam.target = D3DXVECTOR3(1.0f, -2.0f, 0.5f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtRH(&cam.view, &cam.position, &cam.target, &up);
    // The inverse is taken from the finished view matrix, so this has to follow the look-at call.
    MTX_Inverse(&cam.invView, &cam.view);
    D3DXMatrixPerspectiveFovRH(&cam.projection, 0.7f, 4.0f / 3.0f, 1.0f, 150.0f);
    cam.viewport = viewport;
    return cam;
}

// The target lies on the view axis, so it lands in the middle of the viewport, offset included: X
// 100 with width 320 gives 260, Y 50 with height 240 gives 170. Its distance from the eye is about
// 13.1, between the planes at 1 and 150, so the depth is strictly inside 0 to 1.
TEST(CameraRecord, TheTargetProjectsToTheViewportCentre)
{
    for (const D3DVIEWPORT9& viewport :
         {D3DVIEWPORT9{0, 0, 640, 480, 0.0f, 1.0f}, D3DVIEWPORT9{100, 50, 320, 240, 0.0f, 1.0f}}) {
        const _OXCAM_T cam = MakeCamera(viewport);
        D3DXVECTOR3 screen;
        OXCAM_Project(&screen, &cam.target, &cam);
        EXPECT_NEAR(screen.x, viewport.X + viewport.Width / 2.0f, 1e-3f);
        EXPECT_NEAR(screen.y, viewport.Y + viewport.Height / 2.0f, 1e-3f);
        EXPECT_GT(screen.z, 0.0f);
        EXPECT_LT(screen.z, 1.0f);
        D3DXVECTOR3 eye;
        OXCAM_GetPosition(&eye, &cam);
        EXPECT_EQ(eye, cam.position);
    }
}

// A record of its own that keeps only the leading fields of the camera.
struct Listener {
    D3DXMATRIX view;
    D3DXMATRIX invView;
    D3DXMATRIX projection;
    D3DVIEWPORT9 viewport;
    D3DXVECTOR3 position;
    int ownFields[3];
};
// The cast in the next test depends on position having the same offset in both records.
static_assert(offsetof(Listener, position) == offsetof(_OXCAM_T, position));

TEST(CameraRecord, ARecordWithTheSameLeadingFieldsReadsTheSame)
{
    const _OXCAM_T cam = MakeCamera({0, 0, 800, 600, 0.0f, 1.0f});
    Listener listener{cam.view, cam.invView, cam.projection, cam.viewport, cam.position, {7, 8, 9}};
    const auto* asCamera = reinterpret_cast<const _OXCAM_T*>(&listener);
    const D3DXVECTOR3 point(-2.0f, 1.5f, -3.0f);
    D3DXVECTOR3 fromCamera, fromListener;
    OXCAM_Project(&fromCamera, &point, &cam);
    OXCAM_Project(&fromListener, &point, asCamera);
    EXPECT_EQ(fromCamera, fromListener);
    OXCAM_GetPosition(&fromListener, asCamera);
    EXPECT_EQ(fromListener, cam.position);
}

TEST(MatrixReference, FollowsItsMatrixAndResolvesOnlyWhenSet)
{
    MTXREF_T ref{};
    std::strcpy(ref.boneName, "spine");
    D3DXMATRIX out;
    MTX_Identity(&out);
    out._42 = 9.0f;
    // Without a matrix the call reports false and leaves the output alone; the 9 in _42 would
    // reveal a write.
    EXPECT_FALSE(MTXREF_GetMatrix(&out, &ref));
    EXPECT_EQ(out._42, 9.0f); // untouched
    EXPECT_FALSE(MTXREF_IsValid(&ref));
    EXPECT_FALSE(MTXREF_IsValid(nullptr));

    D3DXMATRIX followed;
    MTX_Identity(&followed);
    ref.model = reinterpret_cast<Orb::Model*>(&followed); // a bone reference as the model code makes it
    MTXREF_SetMatrix(&ref, &followed);
    EXPECT_EQ(ref.model, nullptr);
    followed._41 = 5.0f; // changed after the reference was set
    ASSERT_TRUE(MTXREF_GetMatrix(&out, &ref));
    EXPECT_EQ(out._41, 5.0f);
    EXPECT_TRUE(MTXREF_IsValid(&ref));

    MTXREF_T copy;
    // The 0x7F fill makes a checked field that MTXREF_Copy left unwritten show up.
    std::memset(&copy, 0x7F, sizeof(copy));
    MTXREF_Copy(&copy, &ref);
    EXPECT_EQ(copy.matrix, &followed);
    EXPECT_STREQ(copy.boneName, "spine");
    // A null source and a null reference are both ignored, so the copy still points at the same
    // matrix.
    MTXREF_Copy(&copy, nullptr);
    MTXREF_SetMatrix(nullptr, &followed);
    EXPECT_EQ(copy.matrix, &followed);

    MTXREF_Clear(&ref);
    EXPECT_FALSE(MTXREF_IsValid(&ref));
    EXPECT_STREQ(ref.boneName, "spine");
}

} // namespace
