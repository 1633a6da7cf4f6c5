/*
 * Saves a picture to an image file in two ways: for a pending request flag, or straight from the
 * device's render target.
 */
#include "Screenshot.h"

#include "Application.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFile.h"
#include "port/d3dxsurface.h"
#include "port/os.h"

void Screenshot_ServeRequest()
{
    if (ScreenshotRequest) {
        Orb::IO::File::SaveScreenShot(nullptr, ProductName);
        ScreenshotRequest = 0;
    }
}

int Screenshot_SaveTo(const char* path)
{
    SHCreateDirectoryExA(nullptr, "ScreenShot", nullptr);
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!device) {
        return 1;
    }
    device->EndScene();
    IDirect3DSurface9* surface = nullptr;
    if (SUCCEEDED(device->GetRenderTarget(0, &surface)) && surface) {
        D3DXSaveSurfaceToFileA(path, D3DXIFF_PNG, surface, nullptr, nullptr);
        // GetRenderTarget adds a reference to the surface; if it were kept, a later device Reset
        // would fail.
        surface->Release();
    }
    return 1;
}
