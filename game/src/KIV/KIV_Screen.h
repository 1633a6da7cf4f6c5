// Small services of the game's screens: value steppers for menu cursors,
// option values and counters, and the test if a world point lies on the
// 640 x 480 logical screen.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// *value += step, then wrapped into min..max for mode 1 (one below min
// gives max), clamped for any other mode.
void Value_StepInt(int* value, int min, int max, int step, int mode);
// The float form; a wrap moves by one range length at most.
void Value_StepFloat(f32* value, f32 min, f32 max, f32 step, int mode);
// The point as camera 0 or 1 sees it lies within 0..640 x 0..480, both
// bounds included.
bool Screen_IsPointVisible(int camera, const D3DXVECTOR3* point);
