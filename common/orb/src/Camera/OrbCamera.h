// The engine's camera record and the two accessors the sound layer reads
// its listener through.
#pragma once

#include "Core/OrbTypes.h"
#include "Utility/OrbTween.h"
#include "port/d3dxmath.h"

namespace Orb {
class RenderTarget;
}

enum OXCAM_MODE : s32 {
    OXCAM_MODE_FIX = 0, // nothing moves the camera
    OXCAM_MODE_FREE = 1, // the mouse
    OXCAM_MODE_AUTO = 2, // autoCallback
    OXCAM_MODE_MOVE = 3, // timed moves
    OXCAM_MODE_ROLL = 4, // an orbit
    OXCAM_MODE_RESOURCE = 5, // no per-frame step
};

constexpr u32 OXCAM_FLAG_MAIN = 0x1;
constexpr u32 OXCAM_FLAG_SFACECLEAR = 0x2;
constexpr u32 OXCAM_FLAG_ZCLEAR = 0x4;

struct _OXCAM_T;
using OXCAM_CALLBACK = void (*)(_OXCAM_T* cam);

// Other records serve as a listener as long as they begin with view,
// invView, projection, viewport and position laid out as here.
struct _OXCAM_T {
    D3DXMATRIX view; // right-handed look-at
    D3DXMATRIX invView;
    D3DXMATRIX projection; // right-handed perspective
    D3DVIEWPORT9 viewport;
    D3DXVECTOR3 position; // the eye
    D3DXVECTOR3 prevPosition;
    D3DXVECTOR3 target;
    f32 twist; // roll of the up vector, degrees
    f32 fov; // vertical, degrees
    f32 aspect;
    f32 nearZ;
    f32 farZ;
    u32 flags; // OXCAM_FLAG_*
    s32 mode; // OXCAM_MODE
    TWEENV3_T shake; // amplitude along right, up and forward
    D3DXVECTOR3 shakeOffset;
    TWEENV3_T positionTween;
    TWEENV3_T targetTween; // also the orbit centre
    TWEENF_T twistTween;
    TWEENF_T fovTween;
    TWEENF_T radiusTween;
    TWEENF_T angleTween; // degrees
    TWEENV3_T axisTween;
    Orb::RenderTarget* renderTarget;
    OXCAM_CALLBACK autoCallback;
};

// out = the eye.
void OXCAM_GetPosition(D3DXVECTOR3* out, const _OXCAM_T* cam);
// The screen position of the world point v in the record's viewport.
void OXCAM_Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const _OXCAM_T* cam);
