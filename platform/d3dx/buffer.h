// D3DX's memory blocks, made by the mesh functions. Private to the layer.
#pragma once

#include "port/d3dxmesh.h"

namespace d3dx {

// A zeroed block of `size` bytes with one reference.
ID3DXBuffer* CreateBuffer(DWORD size);

} // namespace d3dx
