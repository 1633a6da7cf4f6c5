#include "Graphics/Renderer/OrbRenderer.h"

#include "Graphics/OrbGraphics.h"

namespace Orb {

HRESULT Renderer::present()
{
    return OXDX_GetDevice()->Present(nullptr, nullptr, OXDX_GetPresentParameters()->hDeviceWindow, nullptr);
}

} // namespace Orb
