// The whole program inside a test: frames of the application and its close.
#pragma once

#include "port/d3dxmath.h"
#include "Core/OrbTypes.h"

namespace Orb {
class Application;
}

namespace lvtest {

// Updates and draws the given number of frames.
void RunFrames(Orb::Application& application, int count);
// Closes the window as a player would, runs the loop to its end and releases.
void CloseApplication(Orb::Application& application);
// The point of the fighter's plane seen at (x, y) of the 640 x 480 picture
// through camera 0.
D3DXVECTOR3 FieldPoint(f32 x, f32 y);

} // namespace lvtest
