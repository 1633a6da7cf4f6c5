// Names and descriptions of the result codes the engine prints in its logs
// ("DirectX Error : CreateDevice is %s!!"). Our own table.
#pragma once

#include "port/types.h"

// The code's name ("D3DERR_DEVICELOST"), or "Unknown" for a code not in the
// table.
const char* DXGetErrorStringA(HRESULT result);
// A sentence that says what the code means, or "n/a" for a code not in the
// table.
const char* DXGetErrorDescriptionA(HRESULT result);
