// The one full-screen fade: a solid colour, or a captured copy of the
// screen, faded from one alpha to another over a number of frames, drawn
// in an early or a late pass of the frame. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

// Fade flags.
constexpr u32 SCREENFADE_EARLY = 0x1;   // drawn in the early pass
constexpr u32 SCREENFADE_CAPTURE = 0x2; // drawn over the screen captured at the start

struct ScreenFadeRecord {
    u32 flags;
    u8 red;
    u8 green;
    u8 blue;
    // 0 to 255.
    f32 alpha;
    f32 target;
    // Per update.
    f32 step;
    // Updates before the first change.
    s32 delay;
    // A render target the size of the back buffer, made again after a
    // device reset.
    tagKIV2DOBJ* capture;
};

extern ScreenFadeRecord ScreenFade;

// Idle fade; makes the capture image when there is none.
void ScreenFade_Init();
void ScreenFade_Release();
// Replaces the running fade. With SCREENFADE_CAPTURE the screen is copied
// now (a solid fade when there is no capture image). `frames` at least 1.
void ScreenFade_Start(u32 flags, u8 red, u8 green, u8 blue, f32 alphaFrom, f32 alphaTo, s32 frames, s32 delay);
// Fades the running fade out from the alpha it stands at to 0 over
// `frames` (at least 1), in its colour, pass and captured picture.
void ScreenFade_FadeOut(s32 frames);
// Once per frame of the process that owns the fade.
void ScreenFade_Update();
// The early pass (late false) draws a fade with SCREENFADE_EARLY, the late
// pass one without it; nothing while the alpha is 0 or less.
void ScreenFade_Draw(bool late);
