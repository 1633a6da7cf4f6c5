/*
 * Turns a vertex format code into byte offsets by walking the components in their fixed memory
 * order and adding up the size of each one present. Absent components keep their offset of -1. A
 * caller must check valid first, because the early returns leave a partly filled layout with size
 * 0.
 */
#include "fvf.h"

namespace d3dx {

FvfLayout DecodeFvf(DWORD fvf)
{
    FvfLayout layout;
    UINT offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case D3DFVF_XYZ:
        layout.positionFloats = 3;
        break;
    case D3DFVF_XYZRHW:
        layout.positionFloats = 4;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        layout.positionFloats = 3;
        layout.blendCount = (position - D3DFVF_XYZ) / 2;
        break;
    default:
        return layout;
    }
    offset = 4 * layout.positionFloats;
    if (layout.blendCount > 0) {
        layout.blendOffset = static_cast<int>(offset);
        offset += 4 * layout.blendCount;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normalOffset = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.psizeOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specularOffset = static_cast<int>(offset);
        offset += 4;
    }
    layout.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (layout.texCount > 8) {
        return layout;
    }
    // Sets lie one after another behind the colours, so each offset depends on the sizes before
    // it. Position, normal and one two-float set give 12 + 12 + 8: texOffset[0] is 24 and size is
    // 32.
    for (UINT i = 0; i < layout.texCount; ++i) {
        // Two floats unless the size bits above the count say 3, 4 or 1.
        static const UINT floats[4] = {2, 3, 4, 1};
        layout.texFloats[i] = floats[(fvf >> (16 + 2 * i)) & 3];
        layout.texOffset[i] = offset;
        offset += 4 * layout.texFloats[i];
    }
    layout.size = offset;
    layout.valid = true;
    return layout;
}

} // namespace d3dx
