// The renderer's square colour targets as cameras point at them, without
// the renderer's own header (and the device's) for the camera record's
// readers.
#pragma once

#include "Core/OrbTypes.h"

struct _OX2DOBJ_T;
struct IDirect3DSurface9;

namespace Orb {

// In use, its texture record and the texture's level 0 (the surface a
// camera draws into).
struct RenderTargetSlot {
    u8 inUse;
    _OX2DOBJ_T* object;
    IDirect3DSurface9* surface;
};

} // namespace Orb
