/*
 * Steps bounded values for menus and tests projected points against the logical screen.
 */
#include "KIV/KIV_Screen.h"

#include "KIV/KIV_Math.h"

#include <algorithm>

void Value_StepInt(int* value, int min, int max, int step, int mode)
{
    int v = *value + step;
    if (mode == 1) {
        v = KIV_AddWrap(v, 0, min, max);
    } else {
        v = std::min(std::max(v, min), max);
    }
    *value = v;
}

void Value_StepFloat(f32* value, f32 min, f32 max, f32 step, int mode)
{
    f32 v = *value + step;
    if (v < min) {
        // The overshoot carries over to the other end: in 0..10, -2 becomes 8 and, below, 12
        // becomes 2.
        v = mode == 1 ? max - (min - v) : min;
    }
    if (v > max) {
        v = mode == 1 ? v - max + min : max;
    }
    *value = v;
}

bool Screen_IsPointVisible(int camera, const D3DXVECTOR3* point)
{
    POINT screen;
    KIV_WorldToScreen(camera, &screen, point);
    return screen.x >= 0 && screen.x <= 640 && screen.y >= 0 && screen.y <= 480;
}
