// Where each component of a vertex lies for a vertex format code, for the
// mesh functions that copy, blend and draw vertices. Private to the layer.
#pragma once

#include "port/d3d9.h"

namespace d3dx {

struct FvfLayout {
    bool valid = false;
    UINT size = 0;
    // Position: 3 floats (4 when pre-transformed) at offset 0.
    UINT positionFloats = 0;
    // Blend weights after the position (the last may be four index bytes).
    int blendOffset = -1;
    UINT blendCount = 0;
    int normalOffset = -1;
    int psizeOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    UINT texCount = 0;
    UINT texOffset[8] = {};
    UINT texFloats[8] = {};
};

// Not valid for a format without a position, or with more than eight
// texture coordinate sets.
FvfLayout DecodeFvf(DWORD fvf);

} // namespace d3dx
