// The KIV layer's two cameras (0 and 1) with their view and inverse view
// matrices, the one current perspective projection, the fixed orthographic
// projection, and the rotation builders that place the layer's objects.
// Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// A camera record. The view, projection, viewport and eye lie where the
// engine's camera record keeps its view, projection, viewport and
// position, so the sound layer can take camera 0 as its listener.
struct _CAMERA {
    D3DXMATRIX view;
    D3DXMATRIX invView;
    // Camera 0: every perspective projection; camera 1: the perspective
    // projection that was current when the orthographic one was set.
    D3DXMATRIX projection;
    // Width and height of the current display mode; X, Y, MinZ, MaxZ stay 0.
    D3DVIEWPORT9 viewport;
    D3DXVECTOR3 eye;
    D3DXVECTOR3 target;
};

// Identity at the layer's start-up.
extern D3DXMATRIX KIV_ViewMtx[2];
// As of the last Orb_SetViewInvMtx of each camera: rows 0..2 are the
// camera's right, up and forward axes in the world, row 3 its eye.
extern D3DXMATRIX KIV_InvViewMtx[2];
extern D3DXMATRIX KIV_ProjMtx;
extern D3DXMATRIX KIV_OrthoProjMtx;

// The record of camera 0 or 1; a larger index fails the check.
_CAMERA* GetCamera(int index);

// The entry game code calls; the same as KIV_SetCameraView.
void KIV_SetView(int camera, const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const D3DXVECTOR3* up, const f32* roll);
// Left-handed look-at into view 0 (camera 0) or view 1 (any other index),
// turned about the view axis by `roll` degrees when given; fills the
// camera's record and sets the device's view. The inverse is left alone.
void KIV_SetCameraView(int camera, const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const D3DXVECTOR3* up,
                       const f32* roll);
// Inverse view of camera 0 or 1, also into its record.
void Orb_SetViewInvMtx(int camera);
void Orb_GetViewInvMtx(D3DXMATRIX* out, int camera);

// Perspective with the back buffer's aspect; also camera 0's projection
// and the device's.
void KIV_SetProjection(f32 fovY, f32 zNear, f32 zFar);
// The device gets the orthographic projection (rebuilt when `rebuild` is
// non-zero); camera 1 keeps the perspective one. KIV_ProjMtx is unchanged.
void KIV_SetOrthoProjection(u32 rebuild);

// Rotation from yaw (angle y), pitch (angle x) and roll (angle z), as
// D3DXMatrixRotationYawPitchRoll, with the position in row 3.
void KIV_MtxRotationZXY(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ);
// Only row 0 (or row 1) of that rotation, and row 3; the other rows keep
// what they held.
void KIV_MtxRotationOrder0(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ);
void KIV_MtxRotationOrder1(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ);
// Only row 2 (the forward axis, from pitch and yaw) and row 3.
void KIV_MtxRotationOrder2(D3DXMATRIX* out, f32 x, f32 y, f32 z, f32 angleX, f32 angleY);

// The free camera: one position and one angle triple (radians) shared by
// both cameras; each setter then updates the given camera's view.
void KIV_SetFreeCamera(int camera, f32 x, f32 y, f32 z, f32 angleX, f32 angleY, f32 angleZ);
void KIV_SetFreeCameraPos(int camera, f32 x, f32 y, f32 z);
void KIV_SetFreeCameraAngle(int camera, f32 angleX, f32 angleY, f32 angleZ);
void KIV_UpdateFreeCamera(int camera);
// The eye becomes the free camera's position; up is +Y, no roll.
void KIV_SetCameraTarget(int camera, const D3DXVECTOR3* eye, const D3DXVECTOR3* target);
