// The renderer class. So far it holds the present call, which the game shell
// makes every frame without any renderer object.
#pragma once

#include "port/d3d9.h"

namespace Orb {

class Renderer {
public:
    // Shows the frame in the present parameters' window; D3DERR_DEVICELOST
    // (negative) while the device is lost.
    static HRESULT present();
};

} // namespace Orb
