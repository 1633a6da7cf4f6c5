// The engine's camera: a plain record with a right-handed view and
// projection, a viewport, the eye and target, six modes (fixed, the mouse's
// free camera, a per-frame callback, timed moves, an orbit, and one for
// resource-driven cameras) and a decaying shake. The renderer creates,
// advances and applies its cameras; the sound layer reads its listener
// through the two accessors at the end. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "Graphics/Renderer/OrbRenderTargetSlot.h"
#include "Utility/OrbTween.h"
#include "port/d3dxmath.h"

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
    // The render target the camera draws into (its third field is the
    // surface), or null for the device's current one.
    Orb::RenderTargetSlot* renderTarget;
    OXCAM_CALLBACK autoCallback;
};

// Creation and state.
// Allocated in the system area, cleared, then OXCAM_Init; the owner frees
// it with the allocator.
_OXCAM_T* OXCAM_Create(u32 flags, Orb::RenderTargetSlot* renderTarget);
// Reset, mode FIX, the aspect and viewport of the settings' resolution,
// near 0.29999998, far 200, matrices.
void OXCAM_Init(_OXCAM_T* pCam);
// Eye (0, 2, 5) looking at the origin, fov 40, no twist.
void OXCAM_Reset(_OXCAM_T* cam);
// The aspect of the settings' resolution, logged with the old one.
void OXCAM_SetAspectRatio(_OXCAM_T* pCam);
_OXCAM_T* OXCAM_SetViewport(_OXCAM_T* cam, u32 x, u32 y, u32 width, u32 height);
// Nothing for a null camera.
_OXCAM_T* OXCAM_SetRenderTarget(_OXCAM_T* cam, Orb::RenderTargetSlot* renderTarget);
void OXCAM_SetAutoCallback(_OXCAM_T* cam, OXCAM_CALLBACK callback);
int OXCAM_GetMode(const _OXCAM_T* cam);
// With reset, entering MOVE or ROLL seeds the tweens from the camera,
// except between MOVE and ROLL, which keeps the running ones.
void OXCAM_SetMode(_OXCAM_T* cam, int mode, bool reset);
D3DXMATRIX* OXCAM_GetInvView(_OXCAM_T* cam);
// The unit direction from the eye to the target; false when they meet.
bool OXCAM_GetDirection(D3DXVECTOR3* out, const _OXCAM_T* cam);
float OXCAM_GetDistance(const _OXCAM_T* cam);
// The screen's up and right in the world, twist included.
void OXCAM_GetUp(D3DXVECTOR3* out, const _OXCAM_T* cam);
void OXCAM_GetRight(D3DXVECTOR3* out, const _OXCAM_T* cam);
// "MAIN", "SFACECLEAR", "ZCLEAR" for bits 0..2; empty otherwise.
const char* OXCAM_GetFlagName(int bit);
// "FIX" ... "RESOURCE"; empty for another number.
const char* OXCAM_GetModeName(int mode);
// In MOVE with a position, target, twist or fov tween running.
bool OXCAM_IsMoving(const _OXCAM_T* cam);

// Per frame and device.
// The mode's step, the shake, the matrices, and for a MAIN camera light 1
// along the view.
void OXCAM_Update(_OXCAM_T* cam);
// Matrices and the MAIN light without a mode or shake step.
void OXCAM_Refresh(_OXCAM_T* cam);
void OXCAM_UpdateMatrices(_OXCAM_T* cam);
// View, projection, render target, the renderer's depth surface, viewport
// and the clears of the flags; nothing when the camera was the last one
// applied and has not changed since.
void OXCAM_Apply(_OXCAM_T* cam);
void OXCAM_RunAutoCallback(_OXCAM_T* cam);
// The FREE mode's step from this frame's mouse: left drag pans, right drag
// orbits, both zoom, the middle button twists, the wheel changes the field
// of view and a left double click resets; while a button is held the
// target is marked with axes. Nothing moves while a debug window has the
// focus.
void OXCAM_UpdateFree(_OXCAM_T* cam);
// The camera's state as debug text at (x, y) on a translucent backdrop.
void OXCAM_DebugDisplay(_OXCAM_T* cam, float x, float y);

// Timed moves along NUM_Curve kinds over game-time frames. The "To" forms
// start from the current value.
void OXCAM_StartTweenF(TWEENF_T* tween, int frames, int kind, float from, float to, u32 flags);
void OXCAM_StartTweenV3(TWEENV3_T* tween, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to,
                        u32 flags);
void OXCAM_MovePosition(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to);
void OXCAM_MovePositionTo(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* to);
void OXCAM_MoveTarget(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to);
void OXCAM_MoveTargetTo(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* to);
void OXCAM_MoveTwist(_OXCAM_T* cam, int frames, int kind, float from, float to);
void OXCAM_MoveTwistTo(_OXCAM_T* cam, int frames, int kind, float to);
void OXCAM_MoveFov(_OXCAM_T* cam, int frames, int kind, float from, float to);
void OXCAM_MoveFovTo(_OXCAM_T* cam, int frames, int kind, float to);
void OXCAM_MoveRadius(_OXCAM_T* cam, int frames, int kind, float from, float to);
void OXCAM_MoveRadiusTo(_OXCAM_T* cam, int frames, int kind, float to);
// flags may add loop (2) or ping-pong (4).
void OXCAM_MoveAngle(_OXCAM_T* cam, int frames, int kind, float from, float to, int flags);
void OXCAM_MoveAngleTo(_OXCAM_T* cam, int frames, int kind, float to, int flags);
void OXCAM_MoveAxis(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to);
void OXCAM_MoveAxisTo(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* to);
// Ignored while a stronger shake (by the sum of its amplitudes) runs.
void OXCAM_Shake(_OXCAM_T* cam, int frames, const D3DXVECTOR3* amplitude, int kind);
void OXCAM_StopShake(_OXCAM_T* cam);

// Direct steering, in mouse pixels.
// Around the target, stopping 1 degree before either pole.
void OXCAM_Orbit(_OXCAM_T* cam, float dx, float dy);
void OXCAM_Zoom(_OXCAM_T* cam, float d);
void OXCAM_Pan(float dx, float dy, _OXCAM_T* cam);
// Kept within 1 to 179 degrees.
void OXCAM_AddFov(_OXCAM_T* cam, float d);
void OXCAM_AddTwist(_OXCAM_T* cam, float d);

// out = the eye.
void OXCAM_GetPosition(D3DXVECTOR3* out, const _OXCAM_T* cam);
// The screen position of the world point v in the record's viewport.
void OXCAM_Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const _OXCAM_T* cam);
