// The two game cameras: the stage camera (KIV camera 1) and the character
// camera (KIV camera 0).
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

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
