// D3DX's surface saving: the screenshots of the game and of the crash report.
#pragma once

#include "port/d3d9.h"

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Writes the surface, or the rectangle of it, as an image file. Only PNG is
// carried out: X8R8G8B8 surfaces become 8-bit RGB, A8R8G8B8 ones RGBA. Render
// targets (the back buffer too) are read back through the device, so they
// must be saved on the device's thread. D3DERR_INVALIDCALL for another file
// format or surface format, a palette, or a rectangle outside the surface;
// E_FAIL when the file cannot be written.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect);
