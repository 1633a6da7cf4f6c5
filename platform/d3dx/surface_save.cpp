// PNG files of surfaces, encoded with libpng in memory and written through
// the file layer (so "\" separators and case-insensitive folders work as for
// every other file of the program).
#include "port/d3dxsurface.h"
#include "port/file.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The pixels of a surface as 32-bit B, G, R, A rows, top row first.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    // Rows follow each other without padding, so pixel (x, y) starts at byte (y * width + x) * 4;
    // a 3 by 2 surface takes 24 bytes.
    std::vector<std::uint8_t> bytes;
};

// Works only for formats of four bytes a pixel, which D3DXSaveSurfaceToFileA checks before it
// reads any. When the lock fails, the output stays as it was.
HRESULT CopyLocked(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, Pixels* out)
{
    D3DLOCKED_RECT locked{};
    const HRESULT result = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(result)) {
        return result;
    }
    out->width = desc.Width;
    out->height = desc.Height;
    out->bytes.resize(static_cast<size_t>(desc.Width) * desc.Height * 4);
    // Copied row by row because the pitch of a locked surface may be larger than width * 4, while
    // the output is packed.
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&out->bytes[static_cast<size_t>(y) * desc.Width * 4],
                    static_cast<const std::uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    static_cast<size_t>(desc.Width) * 4);
    }
    surface->UnlockRect();
    return D3D_OK;
}

// Render targets cannot be locked: they are copied into system memory first.
HRESULT ReadSurface(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, Pixels* out)
{
    const bool onCard = desc.Pool == D3DPOOL_DEFAULT || (desc.Usage & D3DUSAGE_RENDERTARGET) != 0;
    if (!onCard) {
        return CopyLocked(surface, desc, out);
    }
    IDirect3DDevice9* device = nullptr;
    HRESULT result = surface->GetDevice(&device);
    if (FAILED(result)) {
        return result;
    }
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system memory surface of the same size and format as its source,
    // so all three values come from the source's description.
    result = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                 nullptr);
    if (SUCCEEDED(result)) {
        result = device->GetRenderTargetData(surface, copy);
        if (SUCCEEDED(result)) {
            D3DSURFACE_DESC copyDesc{};
            copy->GetDesc(&copyDesc);
            result = CopyLocked(copy, copyDesc, out);
        }
        copy->Release();
    }
    // GetDevice added a reference, which has to be given back on success and on failure alike.
    device->Release();
    return result;
}

// libpng hands over its output piece by piece; the I/O pointer is the vector that EncodePng gave
// to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flush, but for a null callback libpng would put in its stdio flush, which takes
// the I/O pointer for a FILE.
void FlushNothing(png_structp) {}

// Encodes the rectangle as RGB or RGBA; false when libpng gives up.
bool EncodePng(const Pixels& pixels, const RECT& rect, bool alpha, std::vector<std::uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const UINT width = static_cast<UINT>(rect.right - rect.left);
    const UINT height = static_cast<UINT>(rect.bottom - rect.top);
    const UINT channels = alpha ? 4 : 3;
    // One row buffer serves the whole picture. It is made before setjmp, so both ways out of the
    // function destroy it normally.
    std::vector<std::uint8_t> row(static_cast<size_t>(width) * channels);
    // libpng reports errors by longjmp; nothing with a destructor is made
    // between here and the end of the encoding.
    if (setjmp(png_jmpbuf(png))) {
        // An error in any libpng call below lands here. Bytes appended until then remain in the
        // output, so the caller must not use them.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (UINT y = 0; y < height; ++y) {
        // The rectangle only shifts the start of each row: with a surface 640 wide, left 10 and
        // top 2, the first row starts at byte (2 * 640 + 10) * 4 = 5160.
        const std::uint8_t* source =
            &pixels.bytes[(static_cast<size_t>(rect.top + y) * pixels.width + static_cast<size_t>(rect.left)) * 4];
        for (UINT x = 0; x < width; ++x) {
            std::uint8_t* target = &row[static_cast<size_t>(x) * channels];
            // PNG stores red first, the surface blue first: the bytes 10, 20, 30 are written as
            // 30, 20, 10.
            target[0] = source[x * 4 + 2];
            target[1] = source[x * 4 + 1];
            target[2] = source[x * 4 + 0];
            if (alpha) {
                target[3] = source[x * 4 + 3];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

HRESULT D3DXSaveSurfaceToFileA(LPCSTR path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect)
{
    if (!path || !surface || format != D3DXIFF_PNG || palette) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    HRESULT result = surface->GetDesc(&desc);
    if (FAILED(result)) {
        return result;
    }
    if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    RECT area{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (rect) {
        // Right and bottom are exclusive, so they may equal the surface's size. Empty and inverted
        // rectangles are refused, which keeps the unsigned width and height in EncodePng above
        // zero.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > area.right || rect->bottom > area.bottom) {
            return D3DERR_INVALIDCALL;
        }
        area = *rect;
    }
    Pixels pixels;
    result = ReadSurface(surface, desc, &pixels);
    if (FAILED(result)) {
        return result;
    }
    std::vector<std::uint8_t> encoded;
    // Only A8R8G8B8 keeps its fourth byte; in X8R8G8B8 that byte has no defined meaning and is
    // left out of the file.
    if (!EncodePng(pixels, area, desc.Format == D3DFMT_A8R8G8B8, &encoded)) {
        return E_FAIL;
    }
    // The file is created only once the picture is encoded, because CREATE_ALWAYS empties an
    // existing file; a failed read or encoding leaves the old one alone.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return E_FAIL;
    }
    DWORD written = 0;
    const bool wrote = WriteFile(file, encoded.data(), static_cast<DWORD>(encoded.size()), &written, nullptr) &&
                       written == encoded.size();
    // Closed on its own line, not inside the condition below, so that the handle is released even
    // after a failed or short write.
    const bool closed = CloseHandle(file);
    return wrote && closed ? D3D_OK : E_FAIL;
}
