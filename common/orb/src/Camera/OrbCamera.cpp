/*
 * Drives a camera record from its pose to the graphics device. Once per OXCAM_Update the current
 * mode picks the pose's source (mouse input, a callback, straight tweens or an orbit around the
 * target), then shake is added and the view, inverse view and projection matrices are rebuilt.
 * OXCAM_Apply later hands those matrices, the target and the viewport to the device. The Move
 * functions only start tweens; the pose changes when a later update in a matching mode advances
 * them. A file-wide pointer remembers the camera last applied, and rebuilding that camera's
 * matrices clears it.
 */
#include "Camera/OrbCamera.h"

#include "Core/OrbMemory.h"
#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/OrbMouse.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbVectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The listener is often a record of another type that only shares the
// leading fields, so its fields are read as bytes, never through a typed
// _OXCAM_T access.
template <class T>
T ReadField(const _OXCAM_T* cam, std::size_t offset)
{
    // Copying bytes avoids aliasing and alignment trouble when cam really points to another type.
    // Such a record must match _OXCAM_T's layout up to the end of the field read.
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(cam) + offset, sizeof(T));
    return value;
}

} // namespace

void OXCAM_GetPosition(D3DXVECTOR3* out, const _OXCAM_T* cam)
{
    *out = ReadField<D3DXVECTOR3>(cam, offsetof(_OXCAM_T, position));
}

// Uses the matrices as last built, so a pose changed since then has no effect until they are
// rebuilt. The null world matrix means v is already in world space.
void OXCAM_Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const _OXCAM_T* cam)
{
    const D3DVIEWPORT9 viewport = ReadField<D3DVIEWPORT9>(cam, offsetof(_OXCAM_T, viewport));
    const D3DXMATRIX projection = ReadField<D3DXMATRIX>(cam, offsetof(_OXCAM_T, projection));
    const D3DXMATRIX view = ReadField<D3DXMATRIX>(cam, offsetof(_OXCAM_T, view));
    D3DXVec3Project(out, v, &viewport, &projection, &view, nullptr);
}

namespace {

// The camera last set on the device, so applying it again does nothing.
const _OXCAM_T* s_pLastApplied = nullptr;

constexpr float kDegToRad = 0.017453293f;

// Sine and cosine of degrees through the engine's sine table.
void SinCosDeg(float degrees, float* sine, float* cosine)
{
    // 65536 / 360 = 182.04444 turns degrees into a 16-bit angle, and adding 2 before the shift by
    // 2 rounds it to the table's 16384 steps. For 90 degrees the product truncates to 16383, and
    // (2 + 16383) >> 2 = 4096, a quarter turn. That is also why the cosine reads 4096 entries
    // further on. The mask wraps negative angles and those past a full turn: 370 and 10 both give
    // entry 455.
    const s32 index = (2 - static_cast<s32>(-degrees * 182.04444f)) >> 2;
    *sine = NUM_SinTable[index & 0x3FFF];
    *cosine = NUM_SinTable[(index + 4096) & 0x3FFF];
}

float SinDeg(float degrees)
{
    float sine = 0.0f;
    float cosine = 0.0f;
    SinCosDeg(degrees, &sine, &cosine);
    return sine;
}

// Falls back to display mode 1 while no System instance exists, so a camera can be set up before
// it.
void ResolutionOf(u32* width, u32* height)
{
    const Orb::System* system = Orb::System::getInstance();
    const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(system ? system->mDisplayMode : 1);
    *width = size.width;
    *height = size.height;
}

float AspectOfResolution()
{
    u32 width = 0;
    u32 height = 0;
    ResolutionOf(&width, &height);
    return static_cast<float>(width) / static_cast<float>(height);
}

// Only a camera flagged MAIN steers light 1, along its own line of sight. The direction comes from
// the stored pose, so shake doesn't make the light tremble.
void PointMainLight(const _OXCAM_T* cam)
{
    if (cam->flags & OXCAM_FLAG_MAIN) {
        D3DXVECTOR3 direction;
        VEC3_Direction(&direction, &cam->position, &cam->target);
        OXLIGHT_SetDirectionXYZ(1, direction.x, direction.y, direction.z);
    }
}

// The tweens own the pose in this mode: a value written straight to position, target, twist or fov
// is overwritten here at the next update.
void UpdateMove(_OXCAM_T* cam)
{
    TWEENV3_Update(&cam->positionTween);
    TWEENV3_Update(&cam->targetTween);
    TWEENF_Update(&cam->twistTween);
    TWEENF_Update(&cam->fovTween);
    VEC3_Load(&cam->position, cam->positionTween.current);
    VEC3_Load(&cam->target, cam->targetTween.current);
    cam->twist = cam->twistTween.current;
    cam->fov = cam->fovTween.current;
}

// Places the eye on a circle around the target, in the plane set by the axis tween. Position is a
// result here and its own tween isn't advanced. A radius must be given before the first update,
// since a reset in OXCAM_SetMode leaves it 0 and the eye would land on the target.
void UpdateRoll(_OXCAM_T* cam)
{
    TWEENV3_Update(&cam->targetTween);
    TWEENF_Update(&cam->twistTween);
    TWEENF_Update(&cam->fovTween);
    TWEENF_Update(&cam->radiusTween);
    TWEENF_Update(&cam->angleTween);
    TWEENV3_Update(&cam->axisTween);
    float sine = 0.0f;
    float cosine = 0.0f;
    SinCosDeg(cam->angleTween.current, &sine, &cosine);
    const float radius = cam->radiusTween.current;
    // In the circle's own frame angle 0 lies on +Z and 90 degrees on +X.
    const D3DXVECTOR3 offset(sine * radius, 0.0f, cosine * radius);
    D3DXVECTOR3 axis;
    VEC3_Load(&axis, cam->axisTween.current);
    D3DXMATRIX frame;
    MTX_Identity(&frame);
    MTX_AimAxis(&frame, 1, &axis, false);
    D3DXVECTOR3 centre;
    VEC3_Load(&centre, cam->targetTween.current);
    // The centre becomes the frame's translation row, so the transform below turns the offset and
    // moves it to the target in one step.
    MTX_SetRow3(&frame, 3, &centre);
    VEC3_Transform(&cam->position, &frame, &offset);
    cam->target = centre;
    cam->twist = cam->twistTween.current;
    cam->fov = cam->fovTween.current;
}

// Turns the shake tween's fading amplitudes into an offset along the camera's right, up and
// forward directions. It needs this frame's final pose, so it runs after the mode's own update.
// The offset lasts for one matrix build only.
void UpdateShake(_OXCAM_T* cam)
{
    if (!TWEENV3_IsActive(&cam->shake)) {
        return;
    }
    // Whole steps of time drive the sines. Their different rates (77, 69 and 73 degrees a step)
    // keep the three directions from swinging together. At time 0 all three are zero, so a shake
    // starts without a jump.
    const float n = static_cast<float>(static_cast<s32>(cam->shake.time));
    D3DXVECTOR3 forward;
    D3DXVECTOR3 up;
    D3DXVECTOR3 right;
    VEC3_Direction(&forward, &cam->position, &cam->target);
    OXCAM_GetUp(&up, cam);
    OXCAM_GetRight(&right, cam);
    const float* amplitude = cam->shake.current;
    const float r = SinDeg(77.0f * n) * amplitude[0];
    const float u = SinDeg(69.0f * n) * amplitude[1];
    const float f = SinDeg(73.0f * n) * amplitude[2];
    cam->shakeOffset = D3DXVECTOR3(right.x * r + up.x * u + forward.x * f, right.y * r + up.y * u + forward.y * f,
                                   right.z * r + up.z * u + forward.z * f);
    TWEENV3_Update(&cam->shake);
}

} // namespace

// Returns null when the allocation fails. Clearing the memory matters because OXCAM_Init doesn't
// touch the tweens, the shake offset or the callback.
_OXCAM_T* OXCAM_Create(u32 flags, Orb::RenderTargetSlot* renderTarget)
{
    void* memory = Orb::Memory::Allocater::Malloc(sizeof(_OXCAM_T), Orb::Memory::AREA_TYPE_SYS);
    if (!memory) {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(_OXCAM_T));
    _OXCAM_T* cam = static_cast<_OXCAM_T*>(memory);
    cam->flags = flags;
    cam->renderTarget = renderTarget;
    OXCAM_Init(cam);
    return cam;
}

// Sets the default pose, lens and full-screen viewport. Flags, render target, callback, tweens and
// shake offset stay as they are, so storage that didn't come from OXCAM_Create must be cleared
// first.
void OXCAM_Init(_OXCAM_T* pCam)
{
    ORB_ASSERT_MSG(((pCam) != NULL), "(　´∀｀)＜ぬるぽ");
    if (!pCam) {
        return;
    }
    OXCAM_Reset(pCam);
    pCam->mode = OXCAM_MODE_FIX;
    u32 width = 0;
    u32 height = 0;
    ResolutionOf(&width, &height);
    pCam->aspect = static_cast<float>(width) / static_cast<float>(height);
    pCam->nearZ = 0.29999998f;
    pCam->farZ = 200.0f;
    pCam->viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    // Has to come last, as it reads the pose, aspect and depth range set above. It also drops a
    // stale last-applied pointer if this camera reuses a freed one's address.
    OXCAM_UpdateMatrices(pCam);
}

// Restores the pose only. The mode, tweens and matrices stay, so the picture follows at the next
// matrix build, and in MOVE or ROLL mode the tweens overwrite the pose again. Setting prevPosition
// too keeps the jump from looking like motion.
void OXCAM_Reset(_OXCAM_T* cam)
{
    cam->position = D3DXVECTOR3(0.0f, 2.0f, 5.0f);
    cam->target = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    cam->prevPosition = cam->position;
    cam->fov = 40.0f;
    cam->twist = 0.0f;
}

// The new ratio reaches the projection at the next matrix build; the viewport isn't resized.
void OXCAM_SetAspectRatio(_OXCAM_T* pCam)
{
    ORB_ASSERT_MSG(((pCam) != NULL), "(　´∀｀)＜ぬるぽ");
    if (!pCam) {
        return;
    }
    const float aspect = AspectOfResolution();
    Orb::Logger::Log("アスペクト比 : %f → %f", static_cast<double>(pCam->aspect), static_cast<double>(aspect));
    pCam->aspect = aspect;
}

// The device sees the new rectangle at the next OXCAM_Apply that isn't skipped. If this camera was
// the last applied, its matrices must be rebuilt first.
_OXCAM_T* OXCAM_SetViewport(_OXCAM_T* cam, u32 x, u32 y, u32 width, u32 height)
{
    cam->viewport.X = x;
    cam->viewport.Y = y;
    cam->viewport.Width = width;
    cam->viewport.Height = height;
    return cam;
}

_OXCAM_T* OXCAM_SetRenderTarget(_OXCAM_T* cam, Orb::RenderTargetSlot* renderTarget)
{
    if (cam) {
        cam->renderTarget = renderTarget;
    }
    return cam;
}

// The callback runs only in AUTO mode, once per OXCAM_Update and before the matrices are built, so
// the pose it writes shows in the same frame.
void OXCAM_SetAutoCallback(_OXCAM_T* cam, OXCAM_CALLBACK callback)
{
    cam->autoCallback = callback;
}

int OXCAM_GetMode(const _OXCAM_T* cam)
{
    return cam->mode;
}

// With reset, entering MOVE or ROLL clears the tweens and seeds them from the present pose.
// Switching between those two modes never clears them, so running target, twist and fov moves
// carry on. Without reset the tweens keep their old values, and the pose jumps to those at the
// next update.
void OXCAM_SetMode(_OXCAM_T* cam, int mode, bool reset)
{
    const bool orbitOrMove = mode == OXCAM_MODE_MOVE || mode == OXCAM_MODE_ROLL;
    const bool between = (cam->mode == OXCAM_MODE_MOVE && mode == OXCAM_MODE_ROLL) ||
                         (cam->mode == OXCAM_MODE_ROLL && mode == OXCAM_MODE_MOVE);
    if (reset && orbitOrMove && !between) {
        std::memset(&cam->positionTween, 0, sizeof(TWEENV3_T));
        std::memset(&cam->targetTween, 0, sizeof(TWEENV3_T));
        std::memset(&cam->twistTween, 0, sizeof(TWEENF_T));
        std::memset(&cam->fovTween, 0, sizeof(TWEENF_T));
        std::memset(&cam->radiusTween, 0, sizeof(TWEENF_T));
        std::memset(&cam->angleTween, 0, sizeof(TWEENF_T));
        std::memset(&cam->axisTween, 0, sizeof(TWEENV3_T));
        // Seeding the current values lets the first UpdateMove write back the same pose; zeroed
        // tweens would throw the camera to the origin with a fov of 0.
        VEC3_Store(cam->positionTween.current, &cam->position);
        VEC3_Store(cam->targetTween.current, &cam->target);
        // World up as the orbit axis gives a level circle until OXCAM_MoveAxis changes it.
        cam->axisTween.current[1] = 1.0f;
        cam->twistTween.current = cam->twist;
        cam->fovTween.current = cam->fov;
    }
    cam->mode = mode;
}

D3DXMATRIX* OXCAM_GetInvView(_OXCAM_T* cam)
{
    return &cam->invView;
}

bool OXCAM_GetDirection(D3DXVECTOR3* out, const _OXCAM_T* cam)
{
    return VEC3_Direction(out, &cam->position, &cam->target);
}

float OXCAM_GetDistance(const _OXCAM_T* cam)
{
    return VEC3_Distance(&cam->target, &cam->position);
}

// Builds the unit vector at right angles to the line of sight that leans most towards world up,
// then rolls it about that line by the twist. For d = (0, -0.6, -0.8) and no twist, h = 0.8 and up
// = (0, 0.8, -0.6).
void OXCAM_GetUp(D3DXVECTOR3* out, const _OXCAM_T* cam)
{
    D3DXVECTOR3 d;
    VEC3_Direction(&d, &cam->position, &cam->target);
    D3DXVECTOR3 up;
    // Near the vertical h goes to zero and the division would blow up, so the other branch builds
    // the perpendicular from the X axis instead.
    if (1.0f - std::fabs(d.y) >= 1e-5f) {
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        up = D3DXVECTOR3(-d.x * d.y / h, h, -d.z * d.y / h);
    } else {
        // Looking straight up or down.
        const float g = std::sqrt(d.y * d.y + d.z * d.z);
        up = D3DXVECTOR3(g, -d.x * d.y / g, -d.x * d.z / g);
    }
    D3DXMATRIX roll;
    MTX_RotationAxisDeg(&roll, &d, cam->twist);
    VEC3_TransformNormal(&up, &roll, &up);
    VEC3_Normalize(out, &up);
}

// The order of the cross product fixes the sign of the result; swapping it would reverse sideways
// panning in OXCAM_Pan.
void OXCAM_GetRight(D3DXVECTOR3* out, const _OXCAM_T* cam)
{
    D3DXVECTOR3 d;
    D3DXVECTOR3 up;
    VEC3_Direction(&d, &cam->position, &cam->target);
    OXCAM_GetUp(&up, cam);
    D3DXVECTOR3 right;
    VEC3_Cross(&right, &up, &d);
    VEC3_Normalize(out, &right);
}

// Takes a bit number, not a mask: bit 2 gives "ZCLEAR". Numbers outside the table give an empty
// string.
const char* OXCAM_GetFlagName(int bit)
{
    static const char* const kNames[] = {"MAIN", "SFACECLEAR", "ZCLEAR"};
    return bit >= 0 && bit < 3 ? kNames[bit] : "";
}

const char* OXCAM_GetModeName(int mode)
{
    static const char* const kNames[] = {"FIX", "FREE", "AUTO", "MOVE", "ROLL", "RESOURCE"};
    return mode >= 0 && mode < 6 ? kNames[mode] : "";
}

// True only in MOVE mode; an orbit reports false even while its tweens run.
bool OXCAM_IsMoving(const _OXCAM_T* cam)
{
    return cam->mode == OXCAM_MODE_MOVE &&
           (TWEENV3_IsActive(&cam->positionTween) || TWEENV3_IsActive(&cam->targetTween) ||
            TWEENF_IsActive(&cam->twistTween) || TWEENF_IsActive(&cam->fovTween));
}

// The order matters: prevPosition keeps the last frame's eye, the mode sets the new pose, shake
// reads that pose, and the matrices take in the shake. Modes without a case, such as FIX, keep
// their pose but still shake.
void OXCAM_Update(_OXCAM_T* cam)
{
    cam->prevPosition = cam->position;
    switch (cam->mode) {
    case OXCAM_MODE_FREE:
        OXCAM_UpdateFree(cam);
        break;
    case OXCAM_MODE_AUTO:
        OXCAM_RunAutoCallback(cam);
        break;
    case OXCAM_MODE_MOVE:
        UpdateMove(cam);
        break;
    case OXCAM_MODE_ROLL:
        UpdateRoll(cam);
        break;
    default:
        break;
    }
    UpdateShake(cam);
    OXCAM_UpdateMatrices(cam);
    PointMainLight(cam);
}

// For a pose that was edited directly: rebuilds the matrices without advancing tweens or shake and
// without touching prevPosition.
void OXCAM_Refresh(_OXCAM_T* cam)
{
    OXCAM_UpdateMatrices(cam);
    PointMainLight(cam);
}

void OXCAM_UpdateMatrices(_OXCAM_T* cam)
{
    D3DXVECTOR3 eye;
    D3DXVECTOR3 at;
    // Eye and target get the same offset, so shake shifts the view without turning it, and the
    // stored pose stays unshaken.
    VEC3_Add(&eye, &cam->position, &cam->shakeOffset);
    VEC3_Add(&at, &cam->target, &cam->shakeOffset);
    // The offset is used up here. Otherwise the last one would stay in the picture after the shake
    // ends.
    VEC3_Zero(&cam->shakeOffset);
    float sine = 0.0f;
    float cosine = 0.0f;
    SinCosDeg(cam->twist, &sine, &cosine);
    // Twist leans the up vector in the world's XY plane: 0 gives (0, 1, 0) and 90 gives (1, 0, 0).
    const D3DXVECTOR3 up(sine, cosine, 0.0f);
    D3DXMatrixLookAtRH(&cam->view, &eye, &at, &up);
    D3DXMatrixInverse(&cam->invView, nullptr, &cam->view);
    D3DXMatrixPerspectiveFovRH(&cam->projection, cam->fov * kDegToRad, cam->aspect, cam->nearZ, cam->farZ);
    // The device still holds the old matrices, so the next OXCAM_Apply must not be skipped.
    if (s_pLastApplied == cam) {
        s_pLastApplied = nullptr;
    }
}

// Does nothing if this camera was the last applied and its matrices haven't been rebuilt since;
// the skip covers the clear as well. Changes made to the device by other code go unnoticed here.
// Without a render target of its own, the camera draws to whichever is set.
void OXCAM_Apply(_OXCAM_T* cam)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (cam == s_pLastApplied || !device) {
        return;
    }
    device->SetTransform(D3DTS_VIEW, &cam->view);
    device->SetTransform(D3DTS_PROJECTION, &cam->projection);
    if (cam->renderTarget) {
        device->SetRenderTarget(0, cam->renderTarget->surface);
    }
    const Orb::Renderer* renderer = Orb::Renderer::getInstance();
    if (renderer) {
        device->SetDepthStencilSurface(renderer->getDepthSurface());
    }
    // Must follow SetRenderTarget, which resets the viewport to the whole surface in Direct3D 9,
    // and precede Clear, which is limited to the viewport.
    device->SetViewport(&cam->viewport);
    DWORD clear = 0;
    if (cam->flags & OXCAM_FLAG_SFACECLEAR) {
        clear |= D3DCLEAR_TARGET;
    }
    if (cam->flags & OXCAM_FLAG_ZCLEAR) {
        clear |= D3DCLEAR_ZBUFFER;
    }
    if (clear) {
        // Render mode 2 forces opaque black; other modes use the renderer's colour, or 0 when
        // there is no renderer.
        const u32 colour = Orb::Renderer::getRenderMode() == 2 ? 0xFF000000u
                                                                : (renderer ? renderer->getClearColor() : 0u);
        device->Clear(0, nullptr, clear, colour, 1.0f, 0);
    }
    s_pLastApplied = cam;
}

// Without a callback the pose stays as it was.
void OXCAM_RunAutoCallback(_OXCAM_T* cam)
{
    if (cam->autoCallback) {
        cam->autoCallback(cam);
    }
}

// Replaces whatever the tween was doing, flags included. Setting current to the start value makes
// it right even before the first update.
void OXCAM_StartTweenF(TWEENF_T* tween, int frames, int kind, float from, float to, u32 flags)
{
    tween->flags = flags;
    tween->current = from;
    tween->start = from;
    tween->end = to;
    tween->time = 0.0f;
    tween->duration = static_cast<float>(frames);
    tween->kind = kind;
}

void OXCAM_StartTweenV3(TWEENV3_T* tween, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to,
                        u32 flags)
{
    tween->flags = flags;
    VEC3_Store(tween->current, from);
    VEC3_Store(tween->start, from);
    VEC3_Store(tween->end, to);
    tween->time = 0.0f;
    tween->duration = static_cast<float>(frames);
    tween->kind = kind;
}

namespace {

D3DXVECTOR3 CurrentOf(const TWEENV3_T& tween)
{
    D3DXVECTOR3 value;
    VEC3_Load(&value, tween.current);
    return value;
}

} // namespace

// Only UpdateMove advances this tween, so the move has no effect on the pose outside MOVE mode.
void OXCAM_MovePosition(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to)
{
    OXCAM_StartTweenV3(&cam->positionTween, frames, kind, from, to, TWEEN_FLAG_ACTIVE);
}

// Starts from the real eye position, not the tween's last value. After a switch from ROLL, whose
// orbit doesn't write the position tween, this picks the eye up where the orbit left it.
void OXCAM_MovePositionTo(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* to)
{
    const D3DXVECTOR3 from = cam->position;
    OXCAM_MovePosition(cam, frames, kind, &from, to);
}

// Works in both MOVE and ROLL mode; in ROLL the target is the centre of the orbit.
void OXCAM_MoveTarget(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to)
{
    OXCAM_StartTweenV3(&cam->targetTween, frames, kind, from, to, TWEEN_FLAG_ACTIVE);
}

void OXCAM_MoveTargetTo(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* to)
{
    const D3DXVECTOR3 from = cam->target;
    OXCAM_MoveTarget(cam, frames, kind, &from, to);
}

void OXCAM_MoveTwist(_OXCAM_T* cam, int frames, int kind, float from, float to)
{
    OXCAM_StartTweenF(&cam->twistTween, frames, kind, from, to, TWEEN_FLAG_ACTIVE);
}

void OXCAM_MoveTwistTo(_OXCAM_T* cam, int frames, int kind, float to)
{
    OXCAM_MoveTwist(cam, frames, kind, cam->twist, to);
}

void OXCAM_MoveFov(_OXCAM_T* cam, int frames, int kind, float from, float to)
{
    OXCAM_StartTweenF(&cam->fovTween, frames, kind, from, to, TWEEN_FLAG_ACTIVE);
}

void OXCAM_MoveFovTo(_OXCAM_T* cam, int frames, int kind, float to)
{
    OXCAM_MoveFov(cam, frames, kind, cam->fov, to);
}

void OXCAM_MoveRadius(_OXCAM_T* cam, int frames, int kind, float from, float to)
{
    OXCAM_StartTweenF(&cam->radiusTween, frames, kind, from, to, TWEEN_FLAG_ACTIVE);
}

// The camera has no plain radius field, so the tween's current value is the starting point. Angle
// and axis work the same way.
void OXCAM_MoveRadiusTo(_OXCAM_T* cam, int frames, int kind, float to)
{
    OXCAM_MoveRadius(cam, frames, kind, cam->radiusTween.current, to);
}

// Degrees; the caller's flags are added to the active flag. Values beyond 360 are fine, since
// SinCosDeg wraps them.
void OXCAM_MoveAngle(_OXCAM_T* cam, int frames, int kind, float from, float to, int flags)
{
    OXCAM_StartTweenF(&cam->angleTween, frames, kind, from, to, static_cast<u32>(flags) | TWEEN_FLAG_ACTIVE);
}

void OXCAM_MoveAngleTo(_OXCAM_T* cam, int frames, int kind, float to, int flags)
{
    OXCAM_MoveAngle(cam, frames, kind, cam->angleTween.current, to, flags);
}

void OXCAM_MoveAxis(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* from, const D3DXVECTOR3* to)
{
    OXCAM_StartTweenV3(&cam->axisTween, frames, kind, from, to, TWEEN_FLAG_ACTIVE);
}

void OXCAM_MoveAxisTo(_OXCAM_T* cam, int frames, int kind, const D3DXVECTOR3* to)
{
    const D3DXVECTOR3 from = CurrentOf(cam->axisTween);
    OXCAM_MoveAxis(cam, frames, kind, &from, to);
}

// The amplitudes run along right, up and forward and fade to zero over the given frames. A weaker
// shake doesn't cut off a stronger one: with (0.3, 0.3, 0) left, sum 0.6, a new (0.2, 0.2, 0.1),
// sum 0.5, is ignored. An equal sum restarts it. The comparison expects amplitudes that aren't
// negative.
void OXCAM_Shake(_OXCAM_T* cam, int frames, const D3DXVECTOR3* amplitude, int kind)
{
    const float* running = cam->shake.current;
    if (TWEENV3_IsActive(&cam->shake) &&
        running[0] + running[1] + running[2] > amplitude->x + amplitude->y + amplitude->z) {
        return;
    }
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    OXCAM_StartTweenV3(&cam->shake, frames, kind, amplitude, &zero, TWEEN_FLAG_ACTIVE);
}

void OXCAM_StopShake(_OXCAM_T* cam)
{
    cam->shake.flags &= ~TWEEN_FLAG_ACTIVE;
}

// Turns the eye around a fixed target at an unchanged distance, 0.3 degrees per unit of movement.
void OXCAM_Orbit(_OXCAM_T* cam, float dx, float dy)
{
    if (std::fabs(dx) + std::fabs(dy) < 1e-4f) {
        return;
    }
    const float distance = OXCAM_GetDistance(cam);
    D3DXVECTOR3 d;
    VEC3_Direction(&d, &cam->position, &cam->target);
    const D3DXVECTOR3 worldUp(0.0f, 1.0f, 0.0f);
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const float dot = std::clamp(VEC3_Dot(&d, &worldUp), -1.0f, 1.0f);
    const float polar = static_cast<float>(std::acos(dot) * 57.29577791868205);
    float pitch = dy * 0.3f;
    // Keeps the line of sight at least 1 degree off the vertical, where the side axis would
    // vanish. At polar 170 with dy = 40, the pitch of 12 would reach 182, so it is cut to 9.
    if (polar + pitch > 179.0f) {
        pitch = 179.0f - polar;
    }
    if (polar + pitch < 1.0f) {
        pitch = 1.0f - polar;
    }
    D3DXVECTOR3 side;
    VEC3_Cross(&side, &worldUp, &d);
    VEC3_Normalize(&side, &side);
    D3DXMATRIX rotation;
    MTX_RotationAxisDeg(&rotation, &side, pitch);
    VEC3_TransformNormal(&d, &rotation, &d);
    // Turning about world up leaves the polar angle alone, so the limit above still holds.
    MTX_RotationAxisDeg(&rotation, &worldUp, -0.3f * dx);
    VEC3_TransformNormal(&d, &rotation, &d);
    VEC3_Scale(&d, &d, distance);
    VEC3_Sub(&cam->position, &cam->target, &d);
}

void OXCAM_Zoom(_OXCAM_T* cam, float d)
{
    if (std::fabs(d) < 1e-4f) {
        return;
    }
    D3DXVECTOR3 direction;
    VEC3_Direction(&direction, &cam->position, &cam->target);
    // Scales the distance to the target and leaves the fov alone: d = 20 gives 1.1 times the
    // distance, d = -20 gives 0.9.
    VEC3_Scale(&direction, &direction, OXCAM_GetDistance(cam) * (1.0f + 0.005f * d));
    VEC3_Sub(&cam->position, &cam->target, &direction);
}

void OXCAM_Pan(float dx, float dy, _OXCAM_T* cam)
{
    if (std::fabs(dx) + std::fabs(dy) < 1e-4f) {
        return;
    }
    // One unit of movement shifts the view by 1/500 of its height at the target's distance, so
    // panning feels alike near and far. With fov 40 and distance 5 that height is about 3.64, and
    // k about 0.0073.
    const float k = OXCAM_GetDistance(cam) * 2.0f * std::tan(cam->fov * kDegToRad * 0.5f) * 0.002f;
    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    OXCAM_GetRight(&right, cam);
    OXCAM_GetUp(&up, cam);
    D3DXVECTOR3 offset;
    VEC3_Scale(&right, &right, k * dx);
    VEC3_Scale(&up, &up, k * dy);
    VEC3_Add(&offset, &right, &up);
    // Moving target and eye together keeps direction and distance.
    VEC3_Add(&cam->target, &cam->target, &offset);
    VEC3_Add(&cam->position, &cam->position, &offset);
}

void OXCAM_AddFov(_OXCAM_T* cam, float d)
{
    // At 180 degrees the tangent of the half angle, used by the projection and by OXCAM_Pan, has
    // no finite value.
    cam->fov = std::clamp(cam->fov + d, 1.0f, 179.0f);
}

void OXCAM_AddTwist(_OXCAM_T* cam, float d)
{
    cam->twist += d;
}

void OXCAM_UpdateFree(_OXCAM_T* cam)
{
    using Orb::IO::Mouse;
    const Mouse* mouse = Mouse::mpInstance;
    if (!mouse) {
        return;
    }
    // A debug window that has the focus takes the mouse.
    if (Orb::DebugGUI::Manager::GetInstance() && Orb::DebugGUI::Manager::IsAnyActive()) {
        return;
    }
    const u32 flags = mouse->mFlags;
    const bool left = (flags & Mouse::FLAG_HOLD_L) != 0;
    const bool right = (flags & Mouse::FLAG_HOLD_R) != 0;
    const bool middle = (flags & Mouse::FLAG_HOLD_M) != 0;
    // The reset comes first, so a drag held in the same frame acts on the restored pose.
    if (flags & Mouse::FLAG_DOUBLE_L) {
        OXCAM_Reset(cam);
    }
    // Both buttons must be tested before either one alone, or zoom could never be reached.
    if (left && right) {
        OXCAM_Zoom(cam, mouse->mMoveY);
    } else if (left) {
        OXCAM_Pan(mouse->mMoveX, mouse->mMoveY, cam);
    } else if (right) {
        OXCAM_Orbit(cam, mouse->mMoveX, mouse->mMoveY);
    }
    if (middle) {
        cam->twist = NUM_AddWrap<f32>(cam->twist, mouse->mMoveX, 0.0f, 360.0f);
    }
    if (flags & Mouse::FLAG_WHEEL_UP) {
        OXCAM_AddFov(cam, -5.0f);
    }
    if (flags & Mouse::FLAG_WHEEL_DOWN) {
        OXCAM_AddFov(cam, 5.0f);
    }
    // While a button is held, axes are drawn at the target, the point that orbit and zoom work
    // around.
    if (left || right || middle) {
        D3DXMATRIX marker;
        MTX_Identity(&marker);
        MTX_SetRow3(&marker, 3, &cam->target);
        OXPRIM_Axis(0, 0, &marker, 1.0f);
    }
}

void OXCAM_DebugDisplay(_OXCAM_T* cam, float x, float y)
{
    using Orb::DebugFont;
    OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 320.0f, 120.0f, 0x800000A0);
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    std::string names;
    // Every set bit adds its name and a comma, so bits 0 and 2 show as "MAIN,ZCLEAR,".
    for (int bit = 0; bit < 3; ++bit) {
        if (cam->flags & (1u << bit)) {
            names = FormatString("%s%s,", names.c_str(), OXCAM_GetFlagName(bit));
        }
    }
    DebugFont::Print("[OX CAMERA]\n");
    DebugFont::Print("FLAG  : %s\n", names.c_str());
    DebugFont::Print("MODE  : %d \"%s\"\n", cam->mode, OXCAM_GetModeName(cam->mode));
    DebugFont::Print("POS   :%6.2f,%6.2f,%6.2f\n", static_cast<double>(cam->position.x),
                     static_cast<double>(cam->position.y), static_cast<double>(cam->position.z));
    DebugFont::Print("TAR   :%6.2f,%6.2f,%6.2f\n", static_cast<double>(cam->target.x),
                     static_cast<double>(cam->target.y), static_cast<double>(cam->target.z));
    DebugFont::Print("TWIST : %5.1f  FOV: %5.1f\n", static_cast<double>(cam->twist), static_cast<double>(cam->fov));
    DebugFont::Print("NEAR  : %5.2f  FAR: %5.2f\n", static_cast<double>(cam->nearZ), static_cast<double>(cam->farZ));
    DebugFont::Print("ASPECT: %5.2f\n", static_cast<double>(cam->aspect));
    DebugFont::RestorePosition();
}
