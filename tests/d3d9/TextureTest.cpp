// Textures: filled on the load thread and drawn on the device thread,
// pixel formats, mip levels and sub-rectangle locks.
#include "DeviceFixture.h"

#include <cstring>
#include <thread>

namespace lvtest {
namespace {

// Fills textures through LockRect, draws them as quads and compares the pixels that arrive on the
// back buffer. The fixture leaves each test with a black target and an open scene, lighting and
// depth off; EndAndRead then fetches the picture once all drawing is done. Texels are written to
// memory first and handed to OpenGL when the texture is drawn, and that decides which thread may
// do what. Creating and filling work on another thread, but drawing, and locking a texture that
// has been drawn, belong to the device's thread.
class TextureTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    }
};

TEST_F(TextureTest, TexturesMadeOnAnotherThreadAreUploadedWhenDrawn)
{
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* dropped = nullptr;
    // Captures by reference, so the join has to come before the test reads the pointers or leaves
    // the scope.
    std::thread loader([&] {
        // The engine's texture reader runs on the file manager's thread.
        ASSERT_EQ(mDevice->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const Pixel row[2] = {0xFF123456, 0xFF654321};
        // One row of two texels, 8 bytes, so the pitch plays no part.
        std::memcpy(locked.pBits, row, sizeof(row));
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // Drawing itself belongs to the device's thread.
        EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
        ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &dropped, nullptr), D3D_OK);
    });
    loader.join();
    // An ASSERT inside the lambda leaves only the lambda. This check stops the test if the loader
    // gave up before making the texture.
    ASSERT_NE(texture, nullptr);
    // Drawn once, then released on another thread: its OpenGL name is freed
    // later on the device thread.
    mDevice->SetTexture(0, dropped);
    // Its contents do not matter: the draw makes OpenGL take the texture, and it lands on pixel
    // (0, 0), away from the ones checked.
    DrawQuad(0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF);
    // Taking the texture off the stage first leaves the test's reference as the last one, so the
    // Release on the other thread really ends the texture.
    mDevice->SetTexture(0, nullptr);
    std::thread([dropped] { dropped->Release(); }).join();

    mDevice->SetTexture(0, texture);
    DrawQuad(9.5f, 9.5f, 2.0f, 1.0f, 0xFFFFFFFF);
    mDevice->SetTexture(0, nullptr);
    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 10, 10), 0xFF123456u);
    EXPECT_EQ(At(pixels, 11, 10), 0xFF654321u);
    texture->Release();
}

TEST_F(TextureTest, PixelFormatsReadAsTheirColours)
{
    struct Case {
        D3DFORMAT format;
        std::vector<std::uint8_t> bytes; // one 4x4 image
        Pixel expected;
    };
    // Spells out one texel's bytes in memory order, lowest byte first, and repeats them for the
    // image. The bytes 0x00, 0xF8 form the 16-bit value 0xF800, which has just the five red bits
    // of R5G6B5 set.
    auto repeat = [](std::initializer_list<std::uint8_t> pixel, size_t times) {
        std::vector<std::uint8_t> bytes;
        for (size_t i = 0; i < times; ++i) {
            bytes.insert(bytes.end(), pixel);
        }
        return bytes;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, repeat({0x30, 0x20, 0x10, 0xFF}, 16), 0xFF102030},
        // X8: whatever the fourth byte holds, the texel is opaque.
        {D3DFMT_X8R8G8B8, repeat({0x30, 0x20, 0x10, 0x00}, 16), 0xFF102030},
        {D3DFMT_R5G6B5, repeat({0x00, 0xF8}, 16), 0xFFFF0000},
        {D3DFMT_A1R5G5B5, repeat({0xE0, 0x83}, 16), 0xFF00FF00},
        {D3DFMT_A4R4G4B4, repeat({0x0F, 0xF0}, 16), 0xFF0000FF},
        {D3DFMT_L8, repeat({0x80}, 16), 0xFF808080},
        // One DXT1 block: both end colours pure red, every index 0.
        {D3DFMT_DXT1, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, 0xFFFF0000},
    };
    // Without blending the texel replaces the target colour, so alpha cannot alter what is
    // compared.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    float x = 0.0f;
    std::vector<IDirect3DTexture9*> textures;
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK)
            << c.format;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // DXT1 stores 4x4 blocks, so the whole image is a single row of 8 bytes. Elsewhere a row
        // is a quarter of the image: 64 / 4 = 16 bytes for A8R8G8B8, 16 / 4 = 4 for L8.
        const size_t rowBytes = c.format == D3DFMT_DXT1 ? 8 : c.bytes.size() / 4;
        const size_t rows = c.format == D3DFMT_DXT1 ? 1 : 4;
        // The copy below writes all rows in one run, which is right only when no padding follows a
        // row.
        EXPECT_EQ(static_cast<size_t>(locked.Pitch), rowBytes) << c.format;
        std::memcpy(locked.pBits, c.bytes.data(), rowBytes * rows);
        texture->UnlockRect(0);
        mDevice->SetTexture(0, texture);
        // The quads stand side by side, four pixels each: the third covers columns 8 to 11 and is
        // checked at column 9.
        DrawQuad(x - 0.5f, -0.5f, 4.0f, 4.0f, 0xFFFFFFFF);
        textures.push_back(texture);
        x += 4.0f;
    }
    mDevice->SetTexture(0, nullptr);
    const std::vector<Pixel> pixels = EndAndRead();
    UINT left = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(ArgbNear(At(pixels, left + 1, 1), c.expected, 1)) << "format " << c.format;
        left += 4;
    }
    for (IDirect3DTexture9* texture : textures) {
        texture->Release();
    }
    IDirect3DTexture9* refused = nullptr;
    EXPECT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &refused, nullptr),
              D3DERR_INVALIDCALL);
    // Halving 4x4 gives 4, 2 and 1, so a fourth level cannot exist.
    EXPECT_EQ(mDevice->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused, nullptr),
              D3DERR_INVALIDCALL)
        << "a 4x4 texture has three levels";
    // Both refused calls must have left the pointer null.
    EXPECT_EQ(refused, nullptr);
}

TEST_F(TextureTest, MipLevelsAndSubRectangleLocks)
{
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain down to 1x1.
    ASSERT_EQ(mDevice->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    const Pixel colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (UINT level = 0; level < 3; ++level) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 4u >> level);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // The same structure is passed again, and the loop below writes through it, so the refused
        // call must leave the first lock's pointer and pitch alone.
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
        for (UINT y = 0; y < desc.Height; ++y) {
            // The pitch counts bytes, so the row is found with a byte pointer before it is treated
            // as pixels.
            Pixel* row = reinterpret_cast<Pixel*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) {
                row[x] = colours[level];
            }
        }
        texture->UnlockRect(level);
    }
    // A sub-rectangle lock starts at its own corner.
    const RECT corner{3, 2, 4, 4};
    D3DLOCKED_RECT locked{};
    // The returned pointer is already at column 3, row 2, so the single write below changes that
    // texel and nothing else.
    ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), D3D_OK);
    *static_cast<Pixel*>(locked.pBits) = 0xFFFFFF00;
    texture->UnlockRect(0);
    // Right edge 5 is past the 4 texel width.
    const RECT outside{3, 2, 5, 4};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);

    mDevice->SetTexture(0, texture);
    DrawQuad(-0.5f, -0.5f, 4.0f, 4.0f, 0xFFFFFFFF);
    // One pixel for the whole texture: the smallest level when mipmapping.
    mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // Four texels fall on one pixel each way, and log2(4) is 2, so level 2 is picked: the blue
    // one.
    DrawQuad(9.5f, -0.5f, 1.0f, 1.0f, 0xFFFFFFFF);
    mDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // With the mip filter off the same draw samples level 0, which holds no blue.
    DrawQuad(11.5f, -0.5f, 1.0f, 1.0f, 0xFFFFFFFF);
    mDevice->SetTexture(0, nullptr);
    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 3, 2), 0xFFFFFF00u);
    EXPECT_EQ(At(pixels, 10, 0), 0xFF0000FFu);
    EXPECT_NE(At(pixels, 12, 0), 0xFF0000FFu);
    texture->Release();
}

// Once drawn, a texture's pixels are kept by OpenGL only: a later lock reads
// them back, so a sub-rectangle change (as the glyph cache makes) keeps the
// rest of the picture.
TEST_F(TextureTest, LocksAfterDrawingKeepThePixels)
{
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0});
    mDevice->SetTexture(0, texture);
    DrawQuad(-0.5f, -0.5f, 2.0f, 2.0f, 0xFFFFFFFF);

    D3DLOCKED_RECT locked{};
    // The draw above has moved the pixels to OpenGL, so this lock has to fetch them. Only the
    // first row is looked at.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const Pixel*>(locked.pBits);
    EXPECT_EQ(row[0], 0xFF102030u);
    EXPECT_EQ(row[1], 0xFF405060u);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    const RECT corner{1, 1, 2, 2};
    // Covers texel (1, 1) alone; the other three must come through the read-back and the next
    // upload unchanged.
    ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), D3D_OK);
    *static_cast<Pixel*>(locked.pBits) = 0xFFFFFFFF;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    // Off the device thread there is no context to read back with.
    DrawQuad(9.5f, 9.5f, 2.0f, 2.0f, 0xFFFFFFFF);
    // The draw just before this matters: it hands the changed pixels to OpenGL again, so a lock
    // must read them back. A texture not yet drawn can be locked from another thread, as the
    // loader test does.
    std::thread([texture] {
        D3DLOCKED_RECT elsewhere{};
        EXPECT_EQ(texture->LockRect(0, &elsewhere, nullptr, 0), D3DERR_INVALIDCALL);
    }).join();
    mDevice->SetTexture(0, nullptr);
    const std::vector<Pixel> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 10, 10), 0xFF102030u);
    EXPECT_EQ(At(pixels, 11, 10), 0xFF405060u);
    EXPECT_EQ(At(pixels, 10, 11), 0xFF708090u);
    // Texel (1, 1), the one rewritten; the three checks above it are the original colours.
    EXPECT_EQ(At(pixels, 11, 11), 0xFFFFFFFFu);
    texture->Release();
}

} // namespace
} // namespace lvtest
