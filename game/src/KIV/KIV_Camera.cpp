/*
 * Keeps two camera records with their view, inverse view and projection matrices and hands view
 * and projection to the device. Every view ends in KIV_SetCameraView, whether given directly, by a
 * target or by the free camera's position and angles. The inverse is not part of that:
 * Orb_SetViewInvMtx has to run after a view change before readers of the inverse see it. The
 * rotation builders use row vectors, with the position in row 3.
 */
#include "KIV/KIV_Camera.h"

#include "Camera/OrbCamera.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"

#include <cmath>
#include <cstddef>

D3DXMATRIX KIV_ViewMtx[2];
// Filled only by Orb_SetViewInvMtx, so these lag behind KIV_ViewMtx until it is called.
D3DXMATRIX KIV_InvViewMtx[2];
D3DXMATRIX KIV_ProjMtx;
D3DXMATRIX KIV_OrthoProjMtx;

namespace {

_CAMERA s_cameras[2];

// One position and one angle serve both cameras: moving the free camera for index 1 and then
// updating index 0 gives both the same view.
D3DXVECTOR3 s_freeCameraPosition(0.0f, 0.0f, 0.0f);
D3DXVECTOR3 s_freeCameraAngle(0.0f, 0.0f, 0.0f);

// The sound layer reads camera 0 as an engine camera record.
static_assert(offsetof(_CAMERA, view) == offsetof(_OXCAM_T, view));
static_assert(offsetof(_CAMERA, projection) == offsetof(_OXCAM_T, projection));
static_assert(offsetof(_CAMERA, viewport) == offsetof(_OXCAM_T, viewport));
static_assert(offsetof(_CAMERA, eye) == offsetof(_OXCAM_T, position));

// Sine and cosine of the standard library, kept in single precision.
struct Trig {
    f32 s;
    f32 c;
};
Trig SinCos(f32 angle)
{
    return {static_cast<f32>(std::sin(static_cast<double>(angle))),
            static_cast<f32>(std::cos(static_cast<double>(angle)))};
}

void SetRow(D3DXMATRIX* out, int row, f32 a, f32 b, f32 c, f32 d)
{
    out->m[row][0] = a;
    out->m[row][1] = b;
    out->m[row][2] = c;
    out->m[row][3] = d;
}

} // namespace

_CAMERA* GetCamera(int index)
{
    // clang-format off
    ORB_ASSERT(index<2&&"カメラインデックスオーバー");
    // clang-format on
    // Past the check only under a debugger; stay inside the table there.
    return &s_cameras[index < 2 ? index : 1];
}

void KIV_SetView(int camera, const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const D3DXVECTOR3* up, const f32* roll)
{
    KIV_SetCameraView(camera, eye, target, up, roll);
}

void KIV_SetCameraView(int camera, const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const D3DXVECTOR3* up,
                       const f32* roll)
{
    // Any index but 0 uses the second matrix, in step with GetCamera, which returns the second
    // record for an index above 1.
    D3DXMATRIX* view = &KIV_ViewMtx[camera == 0 ? 0 : 1];
    D3DXMatrixLookAtLH(view, eye, target, up);
    if (roll) {
        // Turn the look-at about its own view axis: rotate in camera space.
        D3DXMATRIX inverse;
        D3DXMATRIX rotation;
        // The inverse of a view is the camera's placement in the world. A rotation multiplied on
        // its left acts in camera space, so the eye stays where it is; inverting again gives the
        // rolled view.
        D3DXMatrixInverse(&inverse, nullptr, view);
        // The roll is in degrees, unlike the radians of the free camera: 90 x 0.0174532924 is
        // about 1.5708.
        D3DXMatrixRotationZ(&rotation, *roll * 0.0174532924f);
        D3DXMatrixMultiply(&inverse, &rotation, &inverse);
        D3DXMatrixInverse(view, nullptr, &inverse);
    }
    _CAMERA* record = GetCamera(camera);
    record->eye = *eye;
    record->target = *target;
    record->view = *view;
    // Before the system object exists the record keeps the viewport size it had.
    if (const Orb::System* settings = Orb::System::mpInstance) {
        const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(settings->mDisplayMode);
        record->viewport.Width = size.width;
        record->viewport.Height = size.height;
    }
    // The device has one view transform, so the camera set last is the one drawn with, whichever
    // index it has.
    OXDX_GetDevice()->SetTransform(D3DTS_VIEW, view);
}

// Works from the stored KIV_ViewMtx, so set the camera's view first. Any index but 0 and 1 changes
// nothing.
void Orb_SetViewInvMtx(int camera)
{
    if (camera != 0 && camera != 1) {
        ORB_ASSERT(0);
        return;
    }
    D3DXMatrixInverse(&KIV_InvViewMtx[camera], nullptr, &KIV_ViewMtx[camera]);
    GetCamera(camera)->invView = KIV_InvViewMtx[camera];
}

// Copies the inverse stored last and computes nothing; with a bad index `out` is left untouched.
void Orb_GetViewInvMtx(D3DXMATRIX* out, int camera)
{
    if (camera != 0 && camera != 1) {
        ORB_ASSERT(0);
        return;
    }
    *out = KIV_InvViewMtx[camera];
}

void KIV_SetProjection(f32 fovY, f32 zNear, f32 zFar)
{
    const D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    // Taken from the back buffer, not the display mode: 1280 x 720 gives about 1.778. The height
    // must not be zero.
    const double aspect = static_cast<double>(pp->BackBufferWidth) / static_cast<double>(pp->BackBufferHeight);
    D3DXMatrixPerspectiveFovLH(&KIV_ProjMtx, fovY, static_cast<f32>(aspect), zNear, zFar);
    GetCamera(0)->projection = KIV_ProjMtx;
    OXDX_GetDevice()->SetTransform(D3DTS_PROJECTION, &KIV_ProjMtx);
}

void KIV_SetOrthoProjection(u32 rebuild)
{
    // The matrix is kept between calls, so the first call needs a nonzero rebuild; later ones may
    // pass 0 and just select it again.
    if (rebuild) {
        // A 4:3 box: x within +-8.89, y within +-6.67, z from 0 to 1000.
        KIV_OrthoProjMtx = D3DXMATRIX(0.1125f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.001f, 0.0f,
                                      0.0f, 0.0f, 0.0f, 1.0f);
    }
    GetCamera(1)->projection = KIV_ProjMtx;
    // Replaces the perspective projection on the device until KIV_SetProjection is called again.
    OXDX_GetDevice()->SetTransform(D3DTS_PROJECTION, &KIV_OrthoProjMtx);
}

// Turns about Z, then X, then Y, and then moves, written out as one product. Row 2 is where the
// forward axis ends up: with only angleY at 90 degrees it is (1, 0, 0), and a positive angleX tips
// it towards negative y.
void KIV_MtxRotationZXY(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ)
{
    const Trig ax = SinCos(angleX);
    const Trig ay = SinCos(angleY);
    const Trig az = SinCos(angleZ);
    SetRow(out, 0, az.c * ay.c + az.s * ax.s * ay.s, az.s * ax.c, az.s * ax.s * ay.c - az.c * ay.s, 0.0f);
    SetRow(out, 1, az.c * ax.s * ay.s - az.s * ay.c, az.c * ax.c, az.s * ay.s + az.c * ax.s * ay.c, 0.0f);
    SetRow(out, 2, ax.c * ay.s, -ax.s, ax.c * ay.c, 0.0f);
    SetRow(out, 3, x, y, z, 1.0f);
}

// Writes the x axis of KIV_MtxRotationZXY and the position; rows 1 and 2 keep what the caller had
// in them.
void KIV_MtxRotationOrder0(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ)
{
    const Trig ax = SinCos(angleX);
    const Trig ay = SinCos(angleY);
    const Trig az = SinCos(angleZ);
    SetRow(out, 0, az.c * ay.c + az.s * ax.s * ay.s, az.s * ax.c, az.s * ax.s * ay.c - az.c * ay.s, 0.0f);
    SetRow(out, 3, x, y, z, 1.0f);
}

// The same for the y axis: only rows 1 and 3 are written.
void KIV_MtxRotationOrder1(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ)
{
    const Trig ax = SinCos(angleX);
    const Trig ay = SinCos(angleY);
    const Trig az = SinCos(angleZ);
    SetRow(out, 1, az.c * ax.s * ay.s - az.s * ay.c, az.c * ax.c, az.s * ay.s + az.c * ax.s * ay.c, 0.0f);
    SetRow(out, 3, x, y, z, 1.0f);
}

// Writes rows 2 and 3. The z axis takes no angleZ, because the turn about Z comes first and leaves
// that axis in place.
void KIV_MtxRotationOrder2(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY)
{
    const Trig ax = SinCos(angleX);
    const Trig ay = SinCos(angleY);
    SetRow(out, 2, ay.s * ax.c, -ax.s, ay.c * ax.c, 0.0f);
    SetRow(out, 3, x, y, z, 1.0f);
}

void KIV_SetFreeCamera(int camera, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ)
{
    s_freeCameraPosition = D3DXVECTOR3(x, y, z);
    s_freeCameraAngle = D3DXVECTOR3(angleX, angleY, angleZ);
    KIV_UpdateFreeCamera(camera);
}

// Keeps the angle set last, just as KIV_SetFreeCameraAngle keeps the position.
void KIV_SetFreeCameraPos(int camera, f32 x, f32 y, f32 z)
{
    s_freeCameraPosition = D3DXVECTOR3(x, y, z);
    KIV_UpdateFreeCamera(camera);
}

void KIV_SetFreeCameraAngle(int camera, f32 angleX, f32 angleY, f32 angleZ)
{
    s_freeCameraAngle = D3DXVECTOR3(angleX, angleY, angleZ);
    KIV_UpdateFreeCamera(camera);
}

void KIV_UpdateFreeCamera(int camera)
{
    D3DXMATRIX rotation;
    KIV_MtxRotationZXY(&rotation, 0.0f, 0.0f, 0.0f, s_freeCameraAngle.x, s_freeCameraAngle.y, s_freeCameraAngle.z);
    const D3DXVECTOR3 forward(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 direction;
    // The matrix has no translation, so this is a pure direction of length 1 and the target lies
    // one unit ahead of the eye. angleZ does not alter the view: it leaves the forward axis alone,
    // and the up vector ignores it.
    D3DXVec3TransformCoord(&direction, &forward, &rotation);
    const D3DXVECTOR3 target = s_freeCameraPosition + direction;
    // Upside down once the pitch passes the vertical.
    const D3DXVECTOR3 up(0.0f, std::cos(s_freeCameraAngle.x) < 0.0f ? -1.0f : 1.0f, 0.0f);
    KIV_SetCameraView(camera, &s_freeCameraPosition, &target, &up, nullptr);
}

// The eye becomes the free camera's position but its angle is not changed, so a later
// KIV_SetFreeCameraAngle turns from this eye with no regard to the target. The line from eye to
// target must not be vertical, since up is fixed to the y axis.
void KIV_SetCameraTarget(int camera, const D3DXVECTOR3* eye, const D3DXVECTOR3* target)
{
    s_freeCameraPosition = *eye;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    KIV_SetCameraView(camera, eye, target, &up, nullptr);
}
