/*
 * Moves the stage and character cameras each frame and hands the result to the KIV layer. Game
 * code starts timed moves or a shake on a GameCamera; GameCamera_Update then runs the moves, eases
 * whatever no move has set toward its goal and adds the shake offset. Both cameras share
 * CurrentCamera, which decides whether a camera is sent again. GameCamera_Reset has to come before
 * the first update, because a zeroed camera has no up vector.
 */
#include "Main/Main_Camera.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Math.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "Player/Player.h"

#include <cstring>
#include <initializer_list>

GameCamera StgCamera{};
GameCamera ChrCamera{};

namespace {

// The KIV camera last sent to the device: 0 character, 1 stage; none yet
// at start, so the first update sends both.
constexpr u8 kNoCamera = 0xFF;
// Updating the two cameras in turn sends both, as each differs from the last one sent. The same
// camera updated twice in a row is not sent the second time; GameCamera_SetCurrent with force does
// that.
u8 CurrentCamera = kNoCamera;

constexpr f32 kApproachRate = 0.08f;
// Within this distance a value is left alone, so it comes to rest up to 0.01 short of its goal.
constexpr f32 kSettled = 0.01f;
// Debug free cameras (either one) hold the game cameras where they are.
constexpr u32 kDebugFreeCameras = 0x30;

// Indexed by ViewMode; each eye looks at the origin. In row 0 the x of -0.01 keeps the view
// direction from lying parallel to the up vector (0, 1, 0), which would leave the view without a
// defined right axis.
const D3DXVECTOR3 kPresetEye[3] = {
    {-0.01f, 16.0f, -0.0f},
    {-0.01f, 0.0f, -16.0f},
    {-12.0f, 2.0f, 0.0f},
};

int LayerIndex(const GameCamera* camera)
{
    return camera == &StgCamera ? 1 : 0;
}

// Sends the final values, so a camera sent outside GameCamera_Update shows the state of its last
// update.
void Send(GameCamera* camera, int index)
{
    CurrentCamera = static_cast<u8>(index);
    KIV_SetView(index, &camera->finalEye, &camera->finalTarget, &camera->up, &camera->roll.x);
}

// Replaces a running move of the same kind from frame 0. It does not set GAMECAMERA_MANUAL:
// without that flag the preset goals return once the move is over, and the camera eases back to
// them.
void StartMove(GameCamera* camera, u32 flag, CameraMove* move, const D3DXVECTOR3& start, const D3DXVECTOR3& goal,
               s32 duration, s32 mode)
{
    camera->flags |= flag;
    move->start = start;
    move->goal = goal;
    move->duration = duration;
    move->easing = mode;
    move->frame = 0;
}

// One frame of a timed move; true when it set the value this frame.
bool RunMove(GameCamera* camera, u32 flag, CameraMove* move, D3DXVECTOR3* value, D3DXVECTOR3* goal, bool held)
{
    if ((camera->flags & flag) == 0) {
        return false;
    }
    bool moved = false;
    if (!held) {
        // The goal is moved along with the value, so a manual camera stays where the move ended
        // instead of easing back to an older goal.
        KIV_Vec3Ease(value, &move->start, &move->goal, static_cast<u32>(move->duration), move->easing, move->frame);
        *goal = *value;
        moved = true;
    }
    // The count runs on while a debug camera holds the value, so the move still ends on time. A
    // duration of 60 takes 61 updates, frames 0 to 60, and the last one clears the flag.
    if (move->frame < move->duration) {
        move->frame += 1;
    } else {
        camera->flags &= ~flag;
    }
    return moved;
}

void Settle(D3DXVECTOR3* value, const D3DXVECTOR3* goal)
{
    if (KIV_Vec3Distance(value, goal) > kSettled) {
        KIV_Vec3Approach(value, value, goal, kApproachRate);
    }
}

f32 Sine(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

void Shake(GameCamera* camera, int index, bool still)
{
    camera->shakeOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if ((camera->flags & GAMECAMERA_SHAKE) == 0) {
        return;
    }
    // Counted down before the test: a delay of 0 shakes in this update, a delay of 3 lets three
    // updates pass first.
    camera->shakeDelay -= 1;
    if (camera->shakeDelay >= 0) {
        return;
    }
    const s32 n = camera->shakeFrame;
    f32 strength = 1.0f;
    // Full strength up to shakeDuration, then a straight fall to 0. With duration 30 and fade 10,
    // frame 35 gives 1 - 5/10 = 0.5. A fade of 0 never reaches the division, since the shake ends
    // right after frame shakeDuration.
    if (n > camera->shakeDuration) {
        strength = 1.0f - static_cast<f32>(n - camera->shakeDuration) / static_cast<f32>(camera->shakeFade);
    }
    // The two axes swing at different speeds, so the path is not one straight line. Frame 0 gives
    // no offset.
    const D3DXVECTOR3 offset(Sine(77.0f * static_cast<f32>(n)) * camera->shakeAmplitudeX * strength,
                             Sine(69.0f * static_cast<f32>(n)) * camera->shakeAmplitudeY * strength, 0.0f);
    // The offset is made in view space, x across and y up the screen, and turned into world space
    // here.
    KIV_Vec3TransformNormal(&camera->shakeOffset, &KIV_InvViewMtx[index], &offset);
    if (!still) {
        camera->shakeFrame += 1;
    }
    if (camera->shakeFrame > camera->shakeDuration + camera->shakeFade) {
        camera->flags &= ~GAMECAMERA_SHAKE;
    }
}

} // namespace

// ViewMode must be set before this call. The up vector is written after the clear, which would
// wipe it.
void GameCamera_Reset()
{
    for (GameCamera* camera : {&ChrCamera, &StgCamera}) {
        std::memset(camera, 0, sizeof(*camera));
        GameCamera_ApplyViewMode(camera, 1);
        camera->up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    }
}

void GameCamera_ApplyViewMode(GameCamera* camera, s32 snap)
{
    if (ViewMode < 3) {
        camera->goalEye = kPresetEye[ViewMode];
        camera->goalTarget = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        camera->goalRoll = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    if (snap != 0) {
        camera->eye = camera->goalEye;
        camera->target = camera->goalTarget;
        camera->roll = camera->goalRoll;
    }
}

void GameCamera_MoveEye(GameCamera* camera, const D3DXVECTOR3* goal, s32 duration, s32 mode)
{
    StartMove(camera, GAMECAMERA_EYE_MOVE, &camera->eyeMove, camera->eye, *goal, duration, mode);
}

void GameCamera_MoveTarget(GameCamera* camera, const D3DXVECTOR3* goal, s32 duration, s32 mode)
{
    StartMove(camera, GAMECAMERA_TARGET_MOVE, &camera->targetMove, camera->target, *goal, duration, mode);
}

void GameCamera_MoveRoll(GameCamera* camera, f32 angle, s32 duration, s32 mode)
{
    StartMove(camera, GAMECAMERA_ROLL_MOVE, &camera->rollMove, camera->roll, D3DXVECTOR3(angle, 0.0f, 0.0f),
              duration, mode);
}

// Unlike GameCamera_MoveEye, which starts from the current eye, this can jump to the given start
// on the first update.
void GameCamera_MoveEyeFromTo(GameCamera* camera, const D3DXVECTOR3* start, const D3DXVECTOR3* goal, s32 duration,
                              s32 mode)
{
    StartMove(camera, GAMECAMERA_EYE_MOVE, &camera->eyeMove, *start, *goal, duration, mode);
}

void GameCamera_MoveTargetFromTo(GameCamera* camera, const D3DXVECTOR3* start, const D3DXVECTOR3* goal,
                                 s32 duration, s32 mode)
{
    StartMove(camera, GAMECAMERA_TARGET_MOVE, &camera->targetMove, *start, *goal, duration, mode);
}

void GameCamera_MoveRollFromTo(GameCamera* camera, f32 startAngle, f32 goalAngle, s32 duration, s32 mode)
{
    StartMove(camera, GAMECAMERA_ROLL_MOVE, &camera->rollMove, D3DXVECTOR3(startAngle, 0.0f, 0.0f),
              D3DXVECTOR3(goalAngle, 0.0f, 0.0f), duration, mode);
}

// A running shake is kept, and the current values stay in place, to ease back from there.
void GameCamera_ClearMoves(GameCamera* camera)
{
    camera->flags &= ~(GAMECAMERA_MANUAL | GAMECAMERA_EYE_MOVE | GAMECAMERA_TARGET_MOVE | GAMECAMERA_ROLL_MOVE |
                       GAMECAMERA_FOLLOW_PLAYER);
}

void GameCamera_Shake(GameCamera* camera, f32 amplitudeX, f32 amplitudeY, s32 delay, s32 duration, s32 fade)
{
    camera->shakeAmplitudeX = amplitudeX;
    camera->shakeAmplitudeY = amplitudeY;
    camera->shakeDelay = delay;
    camera->shakeDuration = duration;
    camera->shakeFade = fade;
    camera->shakeFrame = 0;
    camera->flags |= GAMECAMERA_SHAKE;
    KIV_SetVibration(delay, duration);
}

// The last offset stays in the final values until the next GameCamera_Update. The pad's vibration
// is not stopped here.
void GameCamera_StopShake(GameCamera* camera)
{
    camera->flags &= ~GAMECAMERA_SHAKE;
    camera->shakeAmplitudeX = 0.0f;
    camera->shakeAmplitudeY = 0.0f;
    camera->shakeFrame = 0;
    camera->shakeDelay = 0;
    camera->shakeDuration = 0;
    camera->shakeFade = 0;
}

void GameCamera_SetCurrent(GameCamera* camera, s32 force)
{
    const int index = LayerIndex(camera);
    if (force == 0 && CurrentCamera == index) {
        return;
    }
    Send(camera, index);
}

void GameCamera_Update(GameCamera* camera, s32 index)
{
    const bool frozen = (DebugViewFlags & DEBUGVIEW_FREEZE) != 0;
    const bool held = (DebugViewFlags & kDebugFreeCameras) != 0;
    const bool paused = (GameModeFlags & GAMEMODE_PAUSE) != 0;
    // Preset goals are written first, so that the moves and the player follow below can override
    // them.
    if (!held && (camera->flags & GAMECAMERA_MANUAL) == 0) {
        GameCamera_ApplyViewMode(camera, 0);
    }
    bool eyeMoved = false;
    bool targetMoved = false;
    bool rollMoved = false;
    if (!frozen && !paused) {
        eyeMoved = RunMove(camera, GAMECAMERA_EYE_MOVE, &camera->eyeMove, &camera->eye, &camera->goalEye, held);
        targetMoved = RunMove(camera, GAMECAMERA_TARGET_MOVE, &camera->targetMove, &camera->target,
                              &camera->goalTarget, held);
        // Comes after the target move so that the player's position wins as goal; while that move
        // runs, it still sets the target itself.
        if ((camera->flags & GAMECAMERA_FOLLOW_PLAYER) != 0) {
            camera->goalTarget = PlayerState.position;
        }
        rollMoved = RunMove(camera, GAMECAMERA_ROLL_MOVE, &camera->rollMove, &camera->roll, &camera->goalRoll, held);
    }
    // Settling is not held by freeze or pause, so a camera away from its goal keeps easing.
    if (!eyeMoved) {
        Settle(&camera->eye, &camera->goalEye);
    }
    if (!targetMoved) {
        Settle(&camera->target, &camera->goalTarget);
    }
    if (!rollMoved) {
        Settle(&camera->roll, &camera->goalRoll);
    }
    Shake(camera, index, frozen || paused);
    // Eye and target get the same offset, so a shake shifts the picture without turning the view.
    KIV_Vec3Add(&camera->finalEye, &camera->eye, &camera->shakeOffset);
    KIV_Vec3Add(&camera->finalTarget, &camera->target, &camera->shakeOffset);
    const int layer = index == 1 ? 1 : 0;
    if (CurrentCamera != layer) {
        Send(camera, layer);
    }
    Orb_SetViewInvMtx(layer);
}
