/*
 * Checks the texture functions of port/d3dx9tex.h with small image files built in memory: the
 * format, size and level count a file turns into, and the error that broken input returns. Most
 * cases go through the fixture's Load, and the result is then seen from two sides: LevelBytes
 * locks a level and copies its texels, while DrawAndRead renders the texture and reads the frame
 * back. The device made in SetUp serves the whole test, and a texture is released before its
 * pointer is filled again. The images are small enough for their expected bytes to be worked out
 * by hand.
 */
#include "DeviceFixture.h"
#include "ImageFiles.h"
#include "TestSupport.h"
#include "port/d3dx9tex.h"
#include "port/dxerr.h"

#include <cstring>
#include <thread>

namespace {

using namespace imagefiles;
using lvtest::Pixel;

class D3dxTextureTest : public lvtest::DeviceTest {
protected:
    // The base class sets up first, since CreateDevice builds on it. A failed ASSERT here makes
    // GoogleTest skip the test body, so the tests use mDevice without checking it.
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
    }

    // Texture from a file with the engine's texture-resource settings
    // unless told otherwise.
    HRESULT Load(const Bytes& file, IDirect3DTexture9** texture, UINT size = 0, UINT levels = D3DX_DEFAULT,
                 D3DFORMAT format = D3DFMT_UNKNOWN, DWORD filter = D3DX_FILTER_LINEAR, D3DCOLOR key = 0,
                 D3DXIMAGE_INFO* info = nullptr)
    {
        // One size serves as width and height, and one filter both scales the top level and
        // shrinks the levels below it. The managed pool lets LevelBytes lock the result. A key of
        // 0 turns colour keying off.
        return D3DXCreateTextureFromFileInMemoryEx(mDevice, file.data(), static_cast<UINT>(file.size()), size, size,
                                                   levels, 0, format, D3DPOOL_MANAGED, filter, filter, key, info,
                                                   nullptr, texture);
    }

    // The level's texels as 0xAARRGGBB, read through LockRect (32-bit
    // formats) or as raw bytes.
    static Bytes LevelBytes(IDirect3DTexture9* texture, UINT level)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        // Bytes per texel: 4 for the 32-bit formats, 1 for L8 and A8, and 2 for whatever is left,
        // which suits the R5G6B5 and A4R4G4B4 textures below. A block-compressed level has no such
        // size; the DXT1 file is read as the A8R8G8B8 texture it becomes.
        const UINT bytes = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8 ? 4
                           : desc.Format == D3DFMT_L8 || desc.Format == D3DFMT_A8      ? 1
                                                                                         : 2;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        Bytes out;
        // Pitch may be larger than the texels of a row, so rows are copied one at a time and
        // padding stays out: a 32-bit level 3 texels wide gives 12 bytes a row, however far apart
        // the rows lie.
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
            out.insert(out.end(), row, row + desc.Width * bytes);
        }
        texture->UnlockRect(level);
        return out;
    }
    static D3DSURFACE_DESC Desc(IDirect3DTexture9* texture, UINT level = 0)
    {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }
    // Draws the texture 1:1 at (x, y) with point sampling and reads it back.
    std::vector<Pixel> DrawAndRead(IDirect3DTexture9* texture, float x, float y, float width, float height)
    {
        EXPECT_EQ(mDevice->BeginScene(), D3D_OK);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // SELECTARG1 passes on the first argument alone, by default the texture, so the quad's
        // vertex colour has no say in the result.
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        mDevice->SetTexture(0, texture);
        // Direct3D 9 puts pixel centres at whole coordinates. Moved back by half, a quad at x = 8
        // with width 4 spans 7.5 to 11.5 and covers pixels 8 to 11, each sampling the centre of
        // one texel.
        DrawQuad(x - 0.5f, y - 0.5f, width, height, 0xFFFFFFFF);
        // Unbound so that the device no longer refers to the texture when the caller releases it.
        mDevice->SetTexture(0, nullptr);
        EXPECT_EQ(mDevice->EndScene(), D3D_OK);
        return Read();
    }
};

// Each texel differs from the others, so a swapped row, column or channel shows. Red grows fastest
// and passes 0xFF first: texel 18 has 0x10 + 18 * 13 = 250, so a pattern may have at most 19
// texels.
Argbs Pattern(int width, int height, bool alpha)
{
    Argbs texels;
    for (int i = 0; i < width * height; ++i) {
        texels.push_back(Argb(alpha ? 0x40 + i * 9 : 0xFF, 0x10 + i * 13, 0xF0 - i * 7, 0x33 + i * 5));
    }
    return texels;
}

TEST_F(D3dxTextureTest, ImageFilesBecomeTexturesWithTheirPixels)
{
    const Argbs alpha = Pattern(4, 4, true);
    const Argbs opaque = Pattern(4, 4, false);
    // Texels of one DXT1 block: red, blue, then 2/3 and 1/3 of the way, then blue rows.
    const Bytes dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x55, 0x55, 0x55};
    // The end colours 0xF800 and 0x001F are stored low byte first; the first being larger selects
    // the mode with two blended colours. Index byte 0xE4 read from its low bits gives 0, 1, 2, 3,
    // and 0x55 gives 1 four times.
    Argbs dxtTexels = {Argb(0xFF, 0xFF, 0, 0), Argb(0xFF, 0, 0, 0xFF), Argb(0xFF, 0xAA, 0, 0x55),
                       Argb(0xFF, 0x55, 0, 0xAA)};
    dxtTexels.resize(16, Argb(0xFF, 0, 0, 0xFF));
    struct Case {
        const char* label;
        Bytes file;
        // The format the file holds, as reported in the image info; it differs from textureFormat
        // for DXT1, which is unpacked.
        D3DFORMAT fileFormat;
        D3DXIMAGE_FILEFORMAT kind;
        D3DFORMAT textureFormat;
        Argbs texels;
        // Largest difference allowed; JPEG needs some because its coding loses detail, even on a
        // single colour.
        int tolerance;
    };
    const Case cases[] = {
        {"PNG", MakePng(4, 4, alpha), D3DFMT_A8R8G8B8, D3DXIFF_PNG, D3DFMT_A8R8G8B8, alpha, 0},
        {"BMP", MakeBmp(4, 4, opaque), D3DFMT_X8R8G8B8, D3DXIFF_BMP, D3DFMT_X8R8G8B8, opaque, 0},
        {"TGA", MakeTga(4, 4, alpha), D3DFMT_A8R8G8B8, D3DXIFF_TGA, D3DFMT_A8R8G8B8, alpha, 0},
        {"JPEG", MakeJpeg(4, 4, Argbs(16, Argb(0xFF, 0x20, 0x90, 0xE0))), D3DFMT_X8R8G8B8, D3DXIFF_JPG,
         D3DFMT_X8R8G8B8, Argbs(16, Argb(0xFF, 0x20, 0x90, 0xE0)), 3},
        {"DDS", MakeDds(4, 4, 0, kDdsArgb, BgraBytes(alpha)), D3DFMT_A8R8G8B8, D3DXIFF_DDS, D3DFMT_A8R8G8B8, alpha, 0},
        {"DDS DXT1", MakeDds(4, 4, 0, {kDdsFourCC, FourCC("DXT1"), 0, 0, 0, 0, 0}, dxt1), D3DFMT_DXT1, D3DXIFF_DDS,
         D3DFMT_A8R8G8B8, dxtTexels, 0},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info{};
        // The file's own 4 x 4 size is already a power of two and one level is asked for, so no
        // texel is resampled and exact values can be expected.
        ASSERT_EQ(Load(c.file, &texture, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_POINT, 0, &info), D3D_OK) << c.label;
        EXPECT_EQ(info.Width, 4u) << c.label;
        EXPECT_EQ(info.Height, 4u) << c.label;
        EXPECT_EQ(info.MipLevels, 1u) << c.label;
        EXPECT_EQ(info.Format, c.fileFormat) << c.label;
        EXPECT_EQ(info.ImageFileFormat, c.kind) << c.label;
        D3DXIMAGE_INFO header{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &header), D3D_OK);
        // The header query must agree with the load in every field. Both structures start zeroed
        // and hold 32-bit fields without padding, so their bytes can be compared.
        EXPECT_EQ(std::memcmp(&header, &info, sizeof(info)), 0) << c.label;
        EXPECT_EQ(Desc(texture).Format, c.textureFormat) << c.label;

        // The texture's own bytes, and the texture drawn on the device.
        const Bytes stored = LevelBytes(texture, 0);
        const std::vector<Pixel> pixels = DrawAndRead(texture, 8, 4, 4, 4);
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x) {
                Pixel texel = 0;
                std::memcpy(&texel, &stored[(y * 4 + x) * 4], 4);
                EXPECT_TRUE(lvtest::ArgbNear(texel, c.texels[y * 4 + x], c.tolerance)) << c.label << " " << x << "," << y;
                // The stored texel is compared with its alpha, the drawn one as opaque. Colour is
                // not scaled by alpha on the way, since the quad is drawn without blending.
                EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 8 + x, 4 + y), c.texels[y * 4 + x] | 0xFF000000, c.tolerance))
                    << c.label << " drawn " << x << "," << y;
            }
        }
        texture->Release();
    }
}

// A 3 x 2 file shows each sizing rule, because 3 is not a power of two: it becomes 4 where sizes
// round up and stays 3 where they do not.
TEST_F(D3dxTextureTest, SizesRoundUpToPowersOfTwoAndLevelsFollowTheRequest)
{
    // 3 x 2 texels in two columns of grey: 0, 0, 90 / 0, 0, 90.
    const Argbs texels = {Argb(0xFF, 0, 0, 0), Argb(0xFF, 0, 0, 0), Argb(0xFF, 90, 90, 90),
                          Argb(0xFF, 0, 0, 0), Argb(0xFF, 0, 0, 0), Argb(0xFF, 90, 90, 90)};
    const Bytes png = MakePng(3, 2, texels);
    struct Case {
        const char* label;
        UINT size;
        UINT levels;
        UINT width, height, levelCount;
    };
    // A full chain halves down to 1 x 1, so 4 x 2 has 4 x 2, 2 x 1 and 1 x 1. From 3 x 2 the next
    // level is already 1 x 1, which cuts the 9 levels asked for to 2. The PNG itself holds one
    // level.
    const Case cases[] = {
        {"0 rounds up, full chain", 0, 0, 4, 2, 3},
        {"D3DX_DEFAULT rounds up", D3DX_DEFAULT, D3DX_DEFAULT, 4, 2, 3},
        {"NONPOW2 keeps the size", D3DX_DEFAULT_NONPOW2, 1, 3, 2, 1},
        {"explicit size", 8, 2, 8, 8, 2},
        {"levels above the chain are cut", D3DX_FROM_FILE, 9, 3, 2, 2},
        {"levels from the file", 0, D3DX_FROM_FILE, 4, 2, 1},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(Load(png, &texture, c.size, c.levels, D3DFMT_UNKNOWN, D3DX_FILTER_POINT), D3D_OK) << c.label;
        EXPECT_EQ(texture->GetLevelCount(), c.levelCount) << c.label;
        EXPECT_EQ(Desc(texture).Width, c.width) << c.label;
        EXPECT_EQ(Desc(texture).Height, c.height) << c.label;
        texture->Release();
    }

    // Point scaling repeats texels; linear blends them; mip levels shrink
    // with the mip filter.
    IDirect3DTexture9* point = nullptr;
    // An explicit 6 is taken as it is, without rounding to 8. Twice the file's width, it repeats
    // each texel once; the 24 bytes compared are one row of six texels.
    ASSERT_EQ(Load(png, &point, 6, 3, D3DFMT_UNKNOWN, D3DX_FILTER_POINT), D3D_OK);
    const Bytes row = LevelBytes(point, 0);
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 24),
              (Bytes{0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 90, 90, 90, 0xFF, 90, 90, 90, 0xFF}));
    point->Release();
    IDirect3DTexture9* linear = nullptr;
    // The third of four texels has its centre at 2.5 * 3 / 4 - 0.5 = 1.375 in the file, so it
    // takes 0.375 of 90, which is 33.75 and rounds to 34. The rows are alike, so blending them
    // changes nothing.
    ASSERT_EQ(Load(png, &linear, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DX_FILTER_LINEAR), D3D_OK);
    const Bytes smallest = LevelBytes(linear, 2);
    // Rows 0, 0, 90 widen to 0, 0, 34, 90, then halve to 0, 62 and 31.
    EXPECT_EQ(LevelBytes(linear, 0)[8], 34);
    EXPECT_EQ(smallest[0], 31);
    linear->Release();
}

// Each stored level has its own blue value, 10, 20 or 30, which no filter would produce from the
// level above. Byte 0 of a level is the blue of its first texel, so it tells where the level came
// from.
TEST_F(D3dxTextureTest, StoredDdsLevelsAreUsedWhileTheSizeIsTheFiles)
{
    Bytes data = BgraBytes(Argbs(8, Argb(0xFF, 0, 0, 10)));
    const Bytes level1 = BgraBytes(Argbs(2, Argb(0xFF, 0, 0, 20)));
    const Bytes level2 = BgraBytes(Argbs(1, Argb(0xFF, 0, 0, 30)));
    data.insert(data.end(), level1.begin(), level1.end());
    data.insert(data.end(), level2.begin(), level2.end());
    const Bytes dds = MakeDds(4, 2, 3, kDdsArgb, data);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(dds, &texture, 0, D3DX_DEFAULT), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(LevelBytes(texture, 1)[0], 20);
    EXPECT_EQ(LevelBytes(texture, 2)[0], 30);
    texture->Release();
    // Scaled, the levels are made again from the scaled top level.
    ASSERT_EQ(Load(dds, &texture, 8, D3DX_DEFAULT), D3D_OK);
    // At 8 x 8 the stored 20 no longer fits; shrinking a plain 10 gives 10.
    EXPECT_EQ(LevelBytes(texture, 1)[0], 10);
    texture->Release();
}

TEST_F(D3dxTextureTest, FormatsColourKeysAndBrokenFiles)
{
    // The colour key makes opaque black transparent, and nothing else.
    const Argbs keyed = {Argb(0xFF, 0, 0, 0), Argb(0xFF, 1, 0, 0), Argb(0x80, 0, 0, 0), Argb(0xFF, 0xFF, 0xFF, 0xFF)};
    IDirect3DTexture9* texture = nullptr;
    // The comparison includes alpha: black at 0x80 stays as it is, while the matching texel turns
    // into four zero bytes. Texels lie in memory as blue, green, red, alpha.
    ASSERT_EQ(Load(MakePng(4, 1, keyed), &texture, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_POINT, 0xFF000000), D3D_OK);
    EXPECT_EQ(LevelBytes(texture, 0), (Bytes{0, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));
    texture->Release();

    struct Case {
        const char* label;
        Bytes file;
        D3DFORMAT requested;
        D3DFORMAT made;
        Bytes texels;
    };
    // Expected texels are bytes in memory order, low byte first. For A4R4G4B4, 0x80, 0xF0, 0x70
    // and 0x10 keep their upper four bits, giving 0x8F71, stored as 0x71, 0x8F. The 24-bit cases
    // gain a fourth byte of 0xFF.
    const Case cases[] = {
        {"L8 stays L8", MakeDds(2, 1, 0, {kDdsLuminance, 0, 8, 0xFF, 0, 0, 0}, {0x12, 0xEE}), D3DFMT_UNKNOWN,
         D3DFMT_L8, {0x12, 0xEE}},
        {"R5G6B5 keeps its bits", MakeDds(2, 1, 0, {kDdsRgb, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, {0x34, 0x12, 0xCD, 0xAB}),
         D3DFMT_UNKNOWN, D3DFMT_R5G6B5, {0x34, 0x12, 0xCD, 0xAB}},
        {"R8G8B8 becomes X8R8G8B8", MakeDds(1, 1, 0, {kDdsRgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3}),
         D3DFMT_FROM_FILE, D3DFMT_X8R8G8B8, {1, 2, 3, 0xFF}},
        {"asked A8R8G8B8 for an opaque file", MakeBmp(1, 1, {Argb(0xFF, 3, 2, 1)}), D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
         {1, 2, 3, 0xFF}},
        {"asked A4R4G4B4", MakePng(1, 1, {Argb(0x80, 0xF0, 0x70, 0x10)}), D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4,
         {0x71, 0x8F}},
        {"asked R8G8B8", MakeBmp(1, 1, {Argb(0xFF, 3, 2, 1)}), D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, {1, 2, 3, 0xFF}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(c.file, &texture, D3DX_DEFAULT_NONPOW2, 1, c.requested, D3DX_FILTER_POINT), D3D_OK) << c.label;
        EXPECT_EQ(Desc(texture).Format, c.made) << c.label;
        EXPECT_EQ(LevelBytes(texture, 0), c.texels) << c.label;
        texture->Release();
    }

    const Bytes png = MakePng(2, 2, Argbs(4, 0xFFFFFFFF));
    D3DXIMAGE_INFO info{};
    // A pointer that is not null beforehand proves that a failed load clears it rather than
    // leaving it alone.
    texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    // The PNG signature and IHDR chunk take 33 bytes, so 60 bytes hold a whole header and the
    // failure comes from what follows it.
    EXPECT_EQ(Load(Bytes(png.begin(), png.begin() + 60), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(Load(Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, &texture), D3DXERR_INVALIDDATA);
    // A JPEG Huffman table of more codes than a table holds.
    const Bytes overrun = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(Load(overrun, &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(overrun.data(), static_cast<UINT>(overrun.size()), &info),
              D3DXERR_INVALIDDATA);
    EXPECT_STREQ(DXGetErrorStringA(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
    // The file is good and the argument is not, hence a different error from that of broken data.
    EXPECT_EQ(Load(png, &texture, 0, 0, D3DFMT_UNKNOWN, 7), D3DERR_INVALIDCALL) << "no filter 7";
    // Ten bytes end just after the signature, before the image size.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(png.data(), 10, &info), D3DXERR_INVALIDDATA);
}

TEST_F(D3dxTextureTest, TexturesMadeOnAnotherThreadDrawOnTheDeviceThread)
{
    const Argbs texels = Pattern(4, 4, false);
    const Bytes bmp = MakeBmp(4, 4, texels);
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = E_FAIL;
    // The lambda writes result and texture by reference; they may be read after join, which waits
    // for the thread and makes its writes visible here. Until then result holds E_FAIL.
    std::thread loader([&] { result = Load(bmp, &texture, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_POINT); });
    loader.join();
    ASSERT_EQ(result, D3D_OK);
    const std::vector<Pixel> pixels = DrawAndRead(texture, 20, 10, 4, 4);
    for (UINT i = 0; i < 16; ++i) {
        EXPECT_EQ(At(pixels, 20 + i % 4, 10 + i / 4), texels[i]) << i;
    }
    texture->Release();
}

TEST_F(D3dxTextureTest, FilesOnDiskAndEmptyTextures)
{
    const std::string folder = lvtest::MakeTempFolder();
    const Argbs texels = Pattern(2, 2, true);
    const Bytes png = MakePng(2, 2, texels);
    // Written as Title.png and asked for below in two other spellings.
    ASSERT_TRUE(lvtest::WriteFile(folder + "/Title.png", std::string(png.begin(), png.end())));
    D3DXIMAGE_INFO info{};
    // Found in any letter case, as the Windows file system would.
    ASSERT_EQ(D3DXGetImageInfoFromFileA((folder + "/TITLE.PNG").c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 2u);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(mDevice, (folder + "/title.png").c_str(), &texture), D3D_OK);
    // The short form builds the full chain: 2 x 2 and 1 x 1.
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    EXPECT_EQ(LevelBytes(texture, 0), BgraBytes(texels));
    texture->Release();
    // A missing file reports a bad call, not bad data.
    EXPECT_EQ(D3DXCreateTextureFromFileA(mDevice, (folder + "/missing.png").c_str(), &texture), D3DERR_INVALIDCALL);
    lvtest::RemoveTree(folder);

    // Render targets: the nearest format the device renders to.
    ASSERT_EQ(D3DXCreateTexture(mDevice, 100, 50, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    EXPECT_EQ(Desc(texture).Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Desc(texture).Width, 100u);
    EXPECT_EQ(Desc(texture).Usage, D3DUSAGE_RENDERTARGET);
    texture->Release();
    // Zero for both sizes gives 256, and zero levels the full chain: 256 halves eight times to
    // reach 1, which makes 9 levels.
    ASSERT_EQ(D3DXCreateTexture(mDevice, 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(Desc(texture).Width, 256u);
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    texture->Release();
}

} // namespace
