// How the layer makes the diagnostics provider for CoCreateInstance.
#pragma once

#include "port/dxdiag.h"

namespace lvdxdiag {
HRESULT CreateProvider(REFIID iid, void** object);
}
