// The diagnostics provider as the layer's COM class table makes it.
#pragma once

#include "port/dxdiag.h"

namespace lvdxdiag {
HRESULT CreateProvider(REFIID iid, void** object);
}
