// The two game cameras: the stage camera (KIV camera 1) and the character
// camera (KIV camera 0). Left alone a camera eases toward its view mode's
// preset; timed moves drive it along a curve and a shake adds an
// oscillating offset. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// GameCamera flags.
constexpr u32 GAMECAMERA_MANUAL = 0x1; // the goals no longer follow the view mode
constexpr u32 GAMECAMERA_EYE_MOVE = 0x2;
constexpr u32 GAMECAMERA_TARGET_MOVE = 0x4;
constexpr u32 GAMECAMERA_ROLL_MOVE = 0x8;
constexpr u32 GAMECAMERA_FOLLOW_PLAYER = 0x10; // the goal target is the player
constexpr u32 GAMECAMERA_SHAKE = 0x20;

struct CameraMove {
    D3DXVECTOR3 start;
    D3DXVECTOR3 goal;
    s32 duration;
    // As KIV_Vec3Ease: -6..0 a curve, else a trapezoid profile.
    s32 easing;
    s32 frame;
};

struct GameCamera {
    u32 flags;
    // eye + shake offset and target + shake offset: what the layer receives.
    D3DXVECTOR3 finalEye;
    D3DXVECTOR3 finalTarget;
    D3DXVECTOR3 eye;
    D3DXVECTOR3 goalEye;
    D3DXVECTOR3 target;
    D3DXVECTOR3 goalTarget;
    // Only x is used: degrees about the view axis.
    D3DXVECTOR3 roll;
    D3DXVECTOR3 goalRoll;
    CameraMove eyeMove;
    CameraMove targetMove;
    CameraMove rollMove;
    D3DXVECTOR3 up;
    D3DXVECTOR3 shakeOffset;
    f32 shakeAmplitudeX;
    f32 shakeAmplitudeY;
    s32 shakeDelay;
    s32 shakeDuration;
    s32 shakeFade;
    s32 shakeFrame;
};

extern GameCamera StgCamera;
extern GameCamera ChrCamera;

// Clears both cameras, snaps them to the view mode's preset, up (0, 1, 0).
void GameCamera_Reset();
// Goals from the preset of ViewMode 0, 1 or 2 (other modes keep the goals);
// with snap the current values jump to them.
void GameCamera_ApplyViewMode(GameCamera* camera, s32 snap);
void GameCamera_MoveEye(GameCamera* camera, const D3DXVECTOR3* goal, s32 duration, s32 mode);
void GameCamera_MoveTarget(GameCamera* camera, const D3DXVECTOR3* goal, s32 duration, s32 mode);
void GameCamera_MoveRoll(GameCamera* camera, f32 angle, s32 duration, s32 mode);
void GameCamera_MoveEyeFromTo(GameCamera* camera, const D3DXVECTOR3* start, const D3DXVECTOR3* goal, s32 duration,
                              s32 mode);
void GameCamera_MoveTargetFromTo(GameCamera* camera, const D3DXVECTOR3* start, const D3DXVECTOR3* goal,
                                 s32 duration, s32 mode);
void GameCamera_MoveRollFromTo(GameCamera* camera, f32 startAngle, f32 goalAngle, s32 duration, s32 mode);
// Back to following the view mode: clears manual, the moves and the follow.
void GameCamera_ClearMoves(GameCamera* camera);
// Also starts the pad's vibration for the same delay and duration.
void GameCamera_Shake(GameCamera* camera, f32 amplitudeX, f32 amplitudeY, s32 delay, s32 duration, s32 fade);
void GameCamera_StopShake(GameCamera* camera);
// Sends the camera to its KIV camera unless it is already the current one
// (force sends it anyway).
void GameCamera_SetCurrent(GameCamera* camera, s32 force);
// One frame: index 0 for ChrCamera, 1 for StgCamera.
void GameCamera_Update(GameCamera* camera, s32 index);
