// Screenshots: the presented back buffer as a numbered PNG file in the user
// folder, and the PNG surface saving under it.
#include "GraphicsSupport.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/OrbFile.h"
#include "port/d3dxsurface.h"
#include "port/os.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

namespace lvtest {
namespace {

// Rows are packed without padding, so channel c of pixel (x, y) lies at (y * width + x) * channels
// + c. ReadPng reports failure as a default Image, so a caller must check the width before it
// looks at any pixel.
struct Image {
    UINT width = 0;
    UINT height = 0;
    UINT channels = 0;
    std::vector<std::uint8_t> bytes; // rows from the top
};

// The image of a PNG file; empty when it is not one.
Image ReadPng(const std::string& path)
{
    Image image;
    png_image png{};
    // libpng's simplified reader wants a zeroed structure with the version filled in, and refuses
    // to start on any other version.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return image;
    }
    // At this point the format describes the file. Four channels are read as RGBA and anything
    // else as RGB, so the channel count is taken again from the chosen format: a plain grey file
    // has 1 channel here and 3 after the conversion.
    image.channels = PNG_IMAGE_PIXEL_CHANNELS(png.format);
    png.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.channels = PNG_IMAGE_PIXEL_CHANNELS(png.format);
    // The size follows from the format set above, so the order matters. A 320 x 240 RGB picture
    // needs 230400 bytes.
    image.bytes.resize(PNG_IMAGE_SIZE(png));
    // A stride of 0 asks for packed rows, which the pixel lookups rely on. On failure a new Image
    // is returned, because the channels and bytes of this one are already filled in.
    if (!png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr)) {
        return Image{};
    }
    image.width = png.width;
    image.height = png.height;
    return image;
}

// The RGB of a pixel of the image as 0xFFRRGGBB.
Pixel RgbAt(const Image& image, UINT x, UINT y)
{
    // Pixel (100, 50) of a 320 wide RGB picture starts at (50 * 320 + 100) * 3 = 48300. There is
    // no range check, so the position must lie inside the image.
    const std::uint8_t* p = &image.bytes[(static_cast<size_t>(y) * image.width + x) * image.channels];
    return 0xFF000000u | (static_cast<Pixel>(p[0]) << 16) | (static_cast<Pixel>(p[1]) << 8) | p[2];
}

std::string TodaysName(int number)
{
    // The name is built from local time, so it matches only if the saver uses the same clock. The
    // year is cut to two digits and the number padded to four, so number 1 ends in _0001.png.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FormatString("%02d%02d%02d_%04d.png", now.wYear % 100, now.wMonth, now.wDay, number);
}

using ScreenshotTest = GraphicsTest;

TEST_F(ScreenshotTest, AfterPresentTheShownPixelsGoToTheFirstFreeNumberOfTheDay)
{
    ASSERT_TRUE(OpenDevice());
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF112233, 1.0f, 0);
    // The right and bottom edges are exclusive: the block covers x 100 to 199 and y 50 to 149. The
    // corner checks below look at its first and last pixel and at the one just past it, (200,
    // 150).
    const D3DRECT block{100, 50, 200, 150};
    device->Clear(1, &block, D3DCLEAR_TARGET, 0xFFAABBCC, 1.0f, 0);
    ASSERT_EQ(Orb::Renderer::present(), D3D_OK);
    // Read after the present and before any file is saved, as the reference for both pictures.
    const std::vector<Pixel> shown = ReadBackBuffer();

    // An empty file of number 0 is taken over; the next one gets number 1.
    const std::string folder = UserFolder() + "/screenshot/";
    std::filesystem::create_directories(folder);
    const std::string first = folder + TodaysName(0);
    ASSERT_TRUE(WriteFile(first, ""));
    // This call fills number 0, which is then no longer empty, so the next call has to move on to
    // number 1.
    ASSERT_TRUE(Orb::IO::File::SaveScreenShot(nullptr, "LumiVex"));
    ASSERT_TRUE(Orb::IO::File::SaveScreenShot(nullptr, "LumiVex"));
    const std::string second = folder + TodaysName(1);
    EXPECT_FALSE(std::filesystem::exists(folder + TodaysName(2)));
    EXPECT_NE(Log().find("スクリーンショットを保存しました。[" + second + "]"), std::string::npos) << Log();

    for (const std::string& path : {first, second}) {
        const Image image = ReadPng(path);
        ASSERT_EQ(image.width, 320u) << path;
        ASSERT_EQ(image.height, 240u);
        EXPECT_EQ(image.channels, 3u) << "the back buffer has no alpha";
        size_t differing = 0;
        for (UINT y = 0; y < image.height; ++y) {
            for (UINT x = 0; x < image.width; ++x) {
                // Each mismatch adds one. The unused top byte of the back buffer is forced to
                // 0xFF, because RgbAt gives that for every pixel and the file stores no alpha.
                differing += RgbAt(image, x, y) != (shown[y * 320 + x] | 0xFF000000u);
            }
        }
        EXPECT_EQ(differing, 0u) << path;
        EXPECT_EQ(RgbAt(image, 0, 0), 0xFF112233u);
        EXPECT_EQ(RgbAt(image, 100, 50), 0xFFAABBCCu);
        EXPECT_EQ(RgbAt(image, 199, 149), 0xFFAABBCCu);
        EXPECT_EQ(RgbAt(image, 200, 150), 0xFF112233u);
    }

    // A name given by the caller is used as it is, with no folder made.
    const std::string named = DataHome() + "/crash.png";
    ASSERT_TRUE(Orb::IO::File::SaveScreenShot(named.c_str(), nullptr));
    EXPECT_EQ(ReadPng(named).width, 320u);
}

TEST_F(ScreenshotTest, WithoutADeviceNothingIsWritten)
{
    // No device was opened, so the call must give up before it makes the folder or logs a line.
    EXPECT_FALSE(Orb::IO::File::SaveScreenShot(nullptr, "LumiVex"));
    EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/screenshot"));
    EXPECT_EQ(Log().find("スクリーンショット"), std::string::npos);
}

TEST_F(ScreenshotTest, SurfacesWithAlphaKeepItAndRectanglesCrop)
{
    ASSERT_TRUE(OpenDevice());
    IDirect3DDevice9* device = OXDX_GetDevice();
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 3, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 3; ++y) {
        // Pitch counts bytes and may exceed the 16 bytes of four pixels, so the row is stepped to
        // in bytes before the cast.
        auto* row = reinterpret_cast<Pixel*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < 4; ++x) {
            // Alpha and red follow the column and green the row, so a shifted crop or a swapped
            // channel changes the result. Pixel (2, 2) gets alpha 0x30, red 0x40, green 0x80 and
            // blue 0x7F.
            row[x] = D3DCOLOR_ARGB(0x10 * (x + 1), 0x20 * x, 0x40 * y, 0x7F);
        }
    }
    surface->UnlockRect();

    const std::string path = DataHome() + "/part.png";
    // With exclusive right and bottom edges this takes columns 1 and 2 of rows 1 and 2, hence a 2
    // x 2 picture.
    const RECT rect{1, 1, 3, 3};
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, surface, nullptr, &rect), D3D_OK);
    const Image image = ReadPng(path);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    ASSERT_EQ(image.channels, 4u);
    const std::uint8_t* pixel = &image.bytes[(1 * 2 + 1) * 4]; // source (2, 2)
    // The file stores R, G, B, A, while the surface has blue first in memory, so these four checks
    // also cover the reordering.
    EXPECT_EQ(pixel[0], 0x40);
    EXPECT_EQ(pixel[1], 0x80);
    EXPECT_EQ(pixel[2], 0x7F);
    EXPECT_EQ(pixel[3], 0x30);

    const PALETTEENTRY palette[1] = {};
    // The right edge of 5 lies beyond the surface's width of 4.
    const RECT outside{2, 2, 5, 3};
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, surface, palette, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, surface, nullptr, &outside), D3DERR_INVALIDCALL);
    // The arguments are acceptable here and only the folder is absent, so the result is E_FAIL and
    // not D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DXSaveSurfaceToFileA((DataHome() + "/no/such/folder.png").c_str(), D3DXIFF_PNG, surface, nullptr,
                                     nullptr),
              E_FAIL);
    surface->Release();
}

} // namespace
} // namespace lvtest
