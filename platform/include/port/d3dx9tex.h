// The D3DX texture functions the engine calls: image information and
// textures made from image files (PNG, BMP, TGA, JPEG, DDS) in memory or on
// disk, and empty textures. Textures may be made on any thread (the device
// keeps their pixels in memory until they are first drawn with).
#pragma once

#include "port/d3d9.h"

// Sizes and level counts: the file's size rounded up to powers of two (also
// for 0), the file's size as it is, and the file's own value.
constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

// Filters: the low byte is the kind; D3DX_DEFAULT is TRIANGLE | DITHER for
// the image and BOX for the mip levels. The other bits are accepted and
// have no effect.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_DITHER = 0x00080000;

// The data is not an image of a kind that is read.
constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DHRESULT(2905);

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    // The file's pixel format; layouts without a Direct3D name give the
    // nearest one (A8L8 reads as A8R8G8B8).
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT size, D3DXIMAGE_INFO* info);
HRESULT D3DXGetImageInfoFromFileA(LPCSTR path, D3DXIMAGE_INFO* info);

// Width and height 0 or D3DX_DEFAULT: the file's size rounded up to powers
// of two. Mip levels 0 or D3DX_DEFAULT: a full chain. Format D3DFMT_UNKNOWN
// or D3DFMT_FROM_FILE: the file's, or the nearest the device takes (DXT
// files are decoded: A8R8G8B8). Pixels equal to the colour key (0xAARRGGBB,
// 0 for none) become transparent black. Levels stored in a DDS file are used
// when their size fits; the others are made with the mip filter. Managed and
// system-memory textures only; palettes are not written.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
// The file with every setting at its default (managed pool).
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture);

// An empty texture. Width and height 0 or D3DX_DEFAULT: 256. Mip levels 0 or
// D3DX_DEFAULT: a full chain. A format the device does not take becomes the
// nearest one it does (R8G8B8 becomes X8R8G8B8).
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
