// D3DX textures from image files and empty textures, over the device's own
// CreateTexture and LockRect: the pixels are decoded, keyed, scaled and
// mip-mapped here on the CPU, so this runs on any thread.
#include "image.h"
#include "port/d3dx9tex.h"
#include "port/file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using d3dx::PixelFormat;

// Gives the Direct3D format that stands for a file's format, both in D3DXIMAGE_INFO and as the
// texture format when the caller asks for none. Layouts without an entry of their own here widen
// to 32 bits: A8L8 becomes A8R8G8B8 and X4R4G4B4 becomes X8R8G8B8.
D3DFORMAT ToD3DFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::A8B8G8R8:
    case PixelFormat::A8L8:
        return D3DFMT_A8R8G8B8;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::X8B8G8R8:
    case PixelFormat::X4R4G4B4:
        return D3DFMT_X8R8G8B8;
    case PixelFormat::R8G8B8:
        return D3DFMT_R8G8B8;
    case PixelFormat::R5G6B5:
        return D3DFMT_R5G6B5;
    case PixelFormat::X1R5G5B5:
        return D3DFMT_X1R5G5B5;
    case PixelFormat::A1R5G5B5:
        return D3DFMT_A1R5G5B5;
    case PixelFormat::A4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case PixelFormat::L8:
        return D3DFMT_L8;
    case PixelFormat::A8:
        return D3DFMT_A8;
    case PixelFormat::Dxt1:
        return D3DFMT_DXT1;
    case PixelFormat::Dxt3:
        return D3DFMT_DXT3;
    case PixelFormat::Dxt5:
        return D3DFMT_DXT5;
    case PixelFormat::Unknown:
        break;
    }
    return D3DFMT_UNKNOWN;
}

// Steers the fallback in NearestFormat. DXT1 counts as having alpha because its blocks can hold
// transparent texels, which X8R8G8B8 would lose.
bool HasAlpha(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

// The formats whose texels are written here.
bool IsWritable(D3DFORMAT format)
{
    // This list has to match the cases of WriteRow: a format accepted here but missing there would
    // give a texture whose texels are never written.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
        return true;
    default:
        return false;
    }
}

// Asks about textures of the default hardware adapter under an X8R8G8B8 display mode. A failure to
// reach the Direct3D object counts as a refusal, which sends NearestFormat on to its next choice.
bool DeviceTakes(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage)
{
    IDirect3D9* direct3D = nullptr;
    if (FAILED(device->GetDirect3D(&direct3D)) || !direct3D) {
        return false;
    }
    const HRESULT result = direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage,
                                                       D3DRTYPE_TEXTURE, format);
    // GetDirect3D added a reference, so it is released before the answer is looked at.
    direct3D->Release();
    return SUCCEEDED(result);
}

// The format itself when the device takes it (and, for textures filled
// here, when it can be written), else 32-bit colour with or without alpha.
D3DFORMAT NearestFormat(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage, bool filled)
{
    if (format != D3DFMT_UNKNOWN && (!filled || IsWritable(format)) && DeviceTakes(device, format, usage)) {
        return format;
    }
    // Reached by opaque formats that are refused or cannot be written. R8G8B8 in a filled texture
    // ends here as X8R8G8B8, while DXT1 has alpha and goes on to A8R8G8B8.
    if (format != D3DFMT_UNKNOWN && !HasAlpha(format) && DeviceTakes(device, D3DFMT_X8R8G8B8, usage)) {
        return D3DFMT_X8R8G8B8;
    }
    // The last choice is not checked with the device; if it is refused, CreateTexture reports that
    // to the caller.
    return D3DFMT_A8R8G8B8;
}

// The defaults hold when the device does not report its capabilities; a reported maximum of zero
// leaves the default in place as well.
struct Limits {
    UINT maxWidth = d3dx::kMaxImageSize;
    UINT maxHeight = d3dx::kMaxImageSize;
    bool powersOfTwo = false;
};

Limits LimitsOf(IDirect3DDevice9* device)
{
    Limits limits;
    D3DCAPS9 caps{};
    if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
        limits.maxWidth = caps.MaxTextureWidth ? caps.MaxTextureWidth : limits.maxWidth;
        limits.maxHeight = caps.MaxTextureHeight ? caps.MaxTextureHeight : limits.maxHeight;
        // A device that sets both flags accepts other sizes under conditions, so only the plain
        // power-of-two flag makes Fit round.
        limits.powersOfTwo =
            (caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    }
    return limits;
}

// Rounds up first and clamps afterwards, so the maximum wins: 300 becomes 512, or 256 where the
// device allows no more than 256. The result is at least 1, even for a size or maximum of 0.
UINT Fit(UINT size, UINT maximum, bool powerOfTwo)
{
    if (powerOfTwo) {
        size = std::bit_ceil(size);
    }
    return std::clamp(size, 1u, std::max(maximum, 1u));
}

// The default rounds the file's size up to a power of two whatever the device can do: a file 300
// wide gives 512. The non-power-of-two default and D3DX_FROM_FILE keep 300, and any other request
// is taken literally. Device limits are applied later by Fit.
UINT SizeFromFile(UINT requested, UINT file)
{
    if (requested == 0 || requested == D3DX_DEFAULT) {
        return std::bit_ceil(file);
    }
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) {
        return file;
    }
    return requested;
}

// Takes the final texture size, not the file's, since the full chain depends on it. More levels
// than the chain has are cut: a request for 20 where the full chain has 9 gives 9.
UINT LevelCount(UINT requested, UINT width, UINT height, UINT fileLevels)
{
    const UINT full = d3dx::FullMipCount(width, height);
    if (requested == 0 || requested == D3DX_DEFAULT) {
        return full;
    }
    if (requested == D3DX_FROM_FILE) {
        return std::min(fileLevels, full);
    }
    return std::min(requested, full);
}

bool ToFilter(DWORD value, DWORD byDefault, d3dx::Filter* filter)
{
    // The default is tested before masking, because its low byte alone would no longer be
    // recognised. For other values only the low byte names the filter; the higher bits are
    // modifier flags and are ignored.
    switch (value == D3DX_DEFAULT ? byDefault : (value & 0xFF)) {
    case D3DX_FILTER_NONE:
        *filter = d3dx::Filter::None;
        return true;
    case D3DX_FILTER_POINT:
        *filter = d3dx::Filter::Point;
        return true;
    case D3DX_FILTER_LINEAR:
        *filter = d3dx::Filter::Linear;
        return true;
    case D3DX_FILTER_TRIANGLE:
        *filter = d3dx::Filter::Triangle;
        return true;
    case D3DX_FILTER_BOX:
        *filter = d3dx::Filter::Box;
        return true;
    default:
        return false;
    }
}

void FillInfo(const d3dx::ImageInfo& image, D3DXIMAGE_INFO* info)
{
    info->Width = image.width;
    info->Height = image.height;
    info->Depth = 1;
    info->MipLevels = image.mipLevels;
    // This is the mapped format, so for layouts that ToD3DFormat widens it differs from the one
    // stored in the file.
    info->Format = ToD3DFormat(image.format);
    info->ResourceType = D3DRTYPE_TEXTURE;
    // A plain cast, so the decoder's file format numbers have to stay equal to those of
    // D3DXIMAGE_FILEFORMAT.
    info->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(image.fileFormat);
}

// One row of B, G, R, A texels in the texture's format: the format is
// looked at once a row, so the common 32-bit ones are plain copies.
void WriteRow(D3DFORMAT format, const uint8_t* bgra, uint8_t* to, uint32_t width)
{
    // Reads four bytes and writes two per texel. The packer gets red, green, blue, alpha although
    // the source starts with blue, and the value is stored low byte first: pure red in R5G6B5 is
    // 31 << 11 = 0xF800, written as 00 F8.
    const auto packed16 = [&](auto pack) {
        for (uint32_t x = 0; x < width; ++x, bgra += 4, to += 2) {
            const uint32_t value = pack(bgra[2], bgra[1], bgra[0], bgra[3]);
            to[0] = static_cast<uint8_t>(value);
            to[1] = static_cast<uint8_t>(value >> 8);
        }
    };
    switch (format) {
    case D3DFMT_A8R8G8B8:
        std::memcpy(to, bgra, static_cast<std::size_t>(width) * 4);
        return;
    case D3DFMT_X8R8G8B8:
        for (uint32_t x = 0; x < width; ++x, bgra += 4, to += 4) {
            to[0] = bgra[0];
            to[1] = bgra[1];
            to[2] = bgra[2];
            // The unused byte is set to full, so a reader that takes it for alpha sees an opaque
            // texel.
            to[3] = 0xFF;
        }
        return;
    case D3DFMT_A8:
        for (uint32_t x = 0; x < width; ++x) {
            to[x] = bgra[static_cast<std::size_t>(x) * 4 + 3];
        }
        return;
    case D3DFMT_L8:
        for (uint32_t x = 0; x < width; ++x, bgra += 4) {
            // The weights add up to 256 and the 128 rounds to nearest, so white stays white: (255
            // * 256 + 128) >> 8 = 255. No sum can overflow the byte.
            to[x] = static_cast<uint8_t>((bgra[2] * 77u + bgra[1] * 150u + bgra[0] * 29u + 128u) >> 8);
        }
        return;
    case D3DFMT_R5G6B5:
        packed16([](uint32_t r, uint32_t g, uint32_t b, uint32_t) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); });
        return;
    case D3DFMT_X1R5G5B5:
        packed16([](uint32_t r, uint32_t g, uint32_t b, uint32_t) {
            return 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        });
        return;
    case D3DFMT_A1R5G5B5:
        packed16([](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
            // One bit of alpha is left: 128 and above becomes opaque, 127 and below transparent.
            return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        });
        return;
    case D3DFMT_A4R4G4B4:
        packed16([](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
            return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        });
        return;
    default:
        return;
    }
}

// The level must have exactly the size of the texture's level at this index, because the loop goes
// by the picture's size and does not compare it with the texture.
HRESULT WriteLevel(IDirect3DTexture9* texture, UINT index, D3DFORMAT format, const d3dx::ImageLevel& level)
{
    D3DLOCKED_RECT locked{};
    const HRESULT result = texture->LockRect(index, &locked, nullptr, 0);
    if (FAILED(result)) {
        return result;
    }
    // Source rows are packed at width * 4 bytes, target rows are a pitch apart, so each side steps
    // by its own distance.
    for (uint32_t y = 0; y < level.height; ++y) {
        WriteRow(format, level.pixels.data() + static_cast<std::size_t>(y) * level.width * 4,
                 static_cast<uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch, level.width);
    }
    return texture->UnlockRect(index);
}

bool ReadWholeFile(LPCSTR path, std::vector<uint8_t>* bytes)
{
    if (!path) {
        return false;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // A high part other than zero means 4 GiB or more, which the 32-bit count of a single ReadFile
    // cannot cover.
    bool read = size != INVALID_FILE_SIZE && high == 0;
    if (read) {
        bytes->resize(size);
        DWORD got = 0;
        // A short read counts as failure. A size of zero is not refused here, so the callers have
        // to deal with empty data.
        read = ReadFile(file, bytes->data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    return read;
}

} // namespace

// Reads only the description of the picture, so no device is needed. The info is written only when
// the data was understood.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT size, D3DXIMAGE_INFO* info)
{
    if (!data || size == 0 || !info) {
        return D3DERR_INVALIDCALL;
    }
    d3dx::ImageInfo image;
    std::string error;
    if (!d3dx::ReadImageInfo(data, size, &image, &error)) {
        return D3DXERR_INVALIDDATA;
    }
    FillInfo(image, info);
    return D3D_OK;
}

HRESULT D3DXGetImageInfoFromFileA(LPCSTR path, D3DXIMAGE_INFO* info)
{
    std::vector<uint8_t> bytes;
    if (!info || !ReadWholeFile(path, &bytes)) {
        return D3DERR_INVALIDCALL;
    }
    // An empty file is refused by the size check of this call.
    return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), info);
}

// Decodes the picture, settles size, level count and format against the device, then creates the
// texture and fills it level by level. The caller owns the returned texture; after any failure the
// output pointer is null, provided one was given.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture)
{
    (void)palette;
    if (texture) {
        *texture = nullptr;
    }
    d3dx::Filter imageFilter;
    d3dx::Filter levelFilter;
    // Render targets are refused because the levels are filled through LockRect, which such
    // textures do not allow.
    if (!device || !data || size == 0 || !texture || !ToFilter(filter, D3DX_FILTER_TRIANGLE, &imageFilter) ||
        !ToFilter(mipFilter, D3DX_FILTER_BOX, &levelFilter) || (usage & D3DUSAGE_RENDERTARGET)) {
        return D3DERR_INVALIDCALL;
    }
    // Pictures the device cannot hold are refused, not decoded and shrunk.
    const Limits limits = LimitsOf(device);
    d3dx::Image image;
    std::string error;
    if (!d3dx::DecodeImage(data, size, &image, &error, limits.maxWidth, limits.maxHeight)) {
        std::fprintf(stderr, "d3dx: image refused: %s\n", error.c_str());
        return D3DXERR_INVALIDDATA;
    }
    // Describes the file, not the texture, and is filled in before the texture exists, so it can
    // be set even when the call fails later.
    if (info) {
        FillInfo(image.info, info);
    }

    // Example: a 300 by 200 file with default sizes becomes 512 by 256, as long as the device's
    // maximum is not smaller.
    const UINT targetWidth = Fit(SizeFromFile(width, image.info.width), limits.maxWidth, limits.powersOfTwo);
    const UINT targetHeight = Fit(SizeFromFile(height, image.info.height), limits.maxHeight, limits.powersOfTwo);
    const UINT levels = LevelCount(mipLevels, targetWidth, targetHeight, image.info.mipLevels);
    D3DFORMAT wanted = format;
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) {
        wanted = ToD3DFormat(image.info.format);
    }
    const D3DFORMAT chosen = NearestFormat(device, wanted, usage, true);

    // Zero means no key. The key is applied before any scaling, since filtering would blend keyed
    // texels with their neighbours and the colour would no longer match.
    if (colorKey != 0) {
        for (d3dx::ImageLevel& level : image.levels) {
            d3dx::ApplyColorKey(&level, colorKey);
        }
    }
    IDirect3DTexture9* made = nullptr;
    HRESULT result = device->CreateTexture(targetWidth, targetHeight, levels, usage, chosen, pool, &made, nullptr);
    if (FAILED(result)) {
        return result;
    }
    // Level by level, each made from the one above and written before the
    // next, so a big picture is held once besides the texture's own copy.
    // Levels stored in the file are taken while the size is the file's.
    const bool fileSize = targetWidth == image.info.width && targetHeight == image.info.height;
    d3dx::ImageLevel above;
    for (UINT i = 0; i < levels && SUCCEEDED(result); ++i) {
        // The shorter side reaches 1 before the longer one and must stay there: for 8 by 2, level
        // 2 is 2 by 1, not 2 by 0.
        const UINT levelWidth = std::max(targetWidth >> i, 1u);
        const UINT levelHeight = std::max(targetHeight >> i, 1u);
        d3dx::ImageLevel level;
        // If the file holds three levels and the texture has nine, levels 0 to 2 come from the
        // file and level 3 is scaled down from level 2.
        if (fileSize && i < image.levels.size()) {
            level = std::move(image.levels[i]);
        } else if (i == 0) {
            level = d3dx::ResizeLevel(image.levels[0], levelWidth, levelHeight, imageFilter);
            // Swapping with an empty vector frees the decoded picture at once, where clear() would
            // keep the vector's own storage. Nothing reads it afterwards, because this branch is
            // taken only when the sizes differ.
            std::vector<d3dx::ImageLevel>().swap(image.levels);
        } else {
            level = d3dx::ResizeLevel(above, levelWidth, levelHeight, levelFilter);
        }
        result = WriteLevel(made, i, chosen, level);
        // Moved only after WriteLevel has read it; the next round scales from here.
        above = std::move(level);
    }
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return D3D_OK;
}

// Uses the defaults throughout: sides rounded up to powers of two, a full mip chain, the file's
// own format where possible and the managed pool. An unreadable file and an empty one both give
// D3DERR_INVALIDCALL.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture)
{
    std::vector<uint8_t> bytes;
    if (texture) {
        *texture = nullptr;
    }
    if (!ReadWholeFile(path, &bytes) || bytes.empty()) {
        return D3DERR_INVALIDCALL;
    }
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture)
{
    if (texture) {
        *texture = nullptr;
    }
    if (!device || !texture) {
        return D3DERR_INVALIDCALL;
    }
    // A side without a real size becomes 256, as there is no file to take one from.
    const auto sized = [](UINT requested) {
        return requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_DEFAULT_NONPOW2 ? 256u : requested;
    };
    const Limits limits = LimitsOf(device);
    const UINT targetWidth = Fit(sized(width), limits.maxWidth, limits.powersOfTwo);
    const UINT targetHeight = Fit(sized(height), limits.maxHeight, limits.powersOfTwo);
    const UINT full = d3dx::FullMipCount(targetWidth, targetHeight);
    const UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full : std::min(mipLevels, full);
    // Nothing is written into this texture here, so formats that WriteRow cannot produce, such as
    // DXT1, are kept when the device takes them.
    const D3DFORMAT chosen = NearestFormat(device, format, usage, false);
    return device->CreateTexture(targetWidth, targetHeight, levels, usage, chosen, pool, texture, nullptr);
}
