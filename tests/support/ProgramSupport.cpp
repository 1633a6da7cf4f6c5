/*
 * Drives the application frame by frame, closes it through its own message loop, and turns a
 * picture position into a world point. FieldPoint reads the camera and the fighter as they stand,
 * so its answer holds only until either moves.
 */
#include "ProgramSupport.h"

#include "Application.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Vector.h"
#include "Player/Player.h"
#include "port/window.h"

namespace lvtest {

void RunFrames(Orb::Application& application, int count)
{
    for (int i = 0; i < count; ++i) {
        application.UpdateAll();
        application.RenderAll();
    }
}

void CloseApplication(Orb::Application& application)
{
    // Posted before Run, so that the message is already waiting when the loop starts.
    PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    MSG msg{};
    application.Run(&msg);
    application.Release();
}


D3DXVECTOR3 FieldPoint(f32 x, f32 y)
{
    const D3DXMATRIX& view = KIV_InvViewMtx[0];
    const D3DXVECTOR3 right(view._11, view._12, view._13);
    const D3DXVECTOR3 up(view._21, view._22, view._23);
    const D3DXVECTOR3 forward(view._31, view._32, view._33);
    const D3DXVECTOR3 eye(view._41, view._42, view._43);
    const D3DXVECTOR3 toFighter = PlayerState.position - eye;
    // The point straight ahead of the camera at the fighter's depth.
    const D3DXVECTOR3 centre = eye + forward * KIV_Vec3Dot(&toFighter, &forward);
    // Pixels a unit along the picture's axes at that depth.
    POINT middle;
    POINT across;
    POINT down;
    const D3DXVECTOR3 atRight = centre + right;
    const D3DXVECTOR3 atUp = centre + up;
    KIV_WorldToScreen(0, &middle, &centre);
    KIV_WorldToScreen(0, &across, &atRight);
    KIV_WorldToScreen(0, &down, &atUp);
    const f32 perRight = static_cast<f32>(across.x - middle.x);
    // Normally negative, as screen y grows downwards. With middle.y 240 and -20 pixels a unit, y =
    // 200 gives (200 - 240) / -20 = 2 units up.
    const f32 perUp = static_cast<f32>(down.y - middle.y);
    // Screen points are whole pixels, so a unit step can come out as 0; the centre is returned
    // instead of dividing by it.
    if (perRight == 0.0f || perUp == 0.0f) {
        return centre;
    }
    return centre + right * ((x - static_cast<f32>(middle.x)) / perRight) +
           up * ((y - static_cast<f32>(middle.y)) / perUp);
}

} // namespace lvtest
