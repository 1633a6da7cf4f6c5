// Draws from vertex and index buffers mixed with draws from memory, and
// buffers written between draws of one frame: the same pictures whether
// the device streams through buffer objects or reads memory directly.
#include "DeviceFixture.h"

#include <cstring>

namespace lvtest {
namespace {

struct RhwVertex {
    float x, y, z, rhw;
};
constexpr DWORD kRhwVertexFvf = D3DFVF_XYZRHW;

// The corners of an 8x8 square at (x, y), in fan order.
template <typename Vertex>
void Square(Vertex* out, float x, float y)
{
    const float xs[4] = {x, x + 8.0f, x + 8.0f, x};
    const float ys[4] = {y, y, y + 8.0f, y + 8.0f};
    for (int i = 0; i < 4; ++i) {
        out[i].x = xs[i];
        out[i].y = ys[i];
        out[i].z = 0.0f;
    }
}

TLVertex Screen(float x, float y, D3DCOLOR colour)
{
    return TLVertex{x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f};
}

void ScreenSquare(TLVertex* out, float x, float y, D3DCOLOR colour)
{
    Square(out, x, y);
    for (int i = 0; i < 4; ++i) {
        out[i].rhw = 1.0f;
        out[i].colour = colour;
        out[i].u = out[i].v = 0.0f;
    }
}

class BufferDrawTest : public DeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        D3D9_TestUseBufferObjects(GetParam() ? TRUE : FALSE);
        ASSERT_TRUE(CreateDevice(Parameters()));
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    }

    void TearDown() override
    {
        D3D9_TestUseBufferObjects(TRUE);
        DeviceTest::TearDown();
    }

    IDirect3DVertexBuffer9* MakeVertices(const void* data, UINT bytes, DWORD fvf)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(bytes, 0, fvf, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        return Filled(buffer, data, bytes);
    }

    IDirect3DIndexBuffer9* MakeIndices(const void* data, UINT bytes, D3DFORMAT format)
    {
        IDirect3DIndexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateIndexBuffer(bytes, 0, format, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        return Filled(buffer, data, bytes);
    }

    // The buffer with the bytes written into it.
    template <typename Buffer>
    static Buffer* Filled(Buffer* buffer, const void* data, UINT bytes)
    {
        void* out = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &out, 0), D3D_OK);
        std::memcpy(out, data, bytes);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }

    struct Expected {
        UINT x, y;
        Pixel colour;
        const char* what;
    };
    void Check(const std::vector<Pixel>& pixels, std::initializer_list<Expected> cases)
    {
        for (const Expected& c : cases) {
            EXPECT_EQ(At(pixels, c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y;
        }
    }
};

// Every kind of draw after every other: a buffer binding left behind by
// one draw must not be read by the next (indices read through a stale
// binding land far outside any buffer).
TEST_P(BufferDrawTest, BufferAndMemoryDrawsFollowEachOther)
{
    // Transformed vertices whose world units are pixels (y down).
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection = identity;
    projection._11 = 2.0f / kWidth;
    projection._22 = -2.0f / kHeight;
    projection._41 = -1.0f;
    projection._42 = 1.0f;
    mDevice->SetTransform(D3DTS_WORLD, &identity);
    mDevice->SetTransform(D3DTS_VIEW, &identity);
    mDevice->SetTransform(D3DTS_PROJECTION, &projection);

    LVertex green[4];
    Square(green, 10.0f, 0.0f);
    for (LVertex& v : green) {
        v.colour = 0xFF00FF00;
    }
    IDirect3DVertexBuffer9* transformed = MakeVertices(green, sizeof(green), kLVertexFvf);
    // Two squares; the second (yellow) is reached through a base vertex and
    // the second half of a 32-bit index buffer.
    TLVertex screen[8];
    ScreenSquare(screen, 0.0f, 30.0f, 0xFFFF00FF);
    ScreenSquare(screen + 4, 30.0f, 0.0f, 0xFFFFFF00);
    IDirect3DVertexBuffer9* screenBuffer = MakeVertices(screen, sizeof(screen), kTLVertexFvf);
    const DWORD wide[12] = {9, 9, 9, 9, 9, 9, 0, 1, 2, 0, 2, 3};
    IDirect3DIndexBuffer9* wideIndices = MakeIndices(wide, sizeof(wide), D3DFMT_INDEX32);
    const WORD narrow[6] = {0, 1, 2, 0, 2, 3};
    IDirect3DIndexBuffer9* narrowIndices = MakeIndices(narrow, sizeof(narrow), D3DFMT_INDEX16);

    // 1: memory, pre-transformed, red.
    DrawQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xFFFF0000);
    // 2: a buffer of transformed vertices, green.
    mDevice->SetFVF(kLVertexFvf);
    mDevice->SetStreamSource(0, transformed, 0, sizeof(LVertex));
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    // 3: memory with 16-bit indices from a first index above 0, blue.
    TLVertex blue[6];
    blue[0] = blue[1] = Screen(0.0f, 0.0f, 0xFF000000);
    ScreenSquare(blue + 2, 20.0f, 0.0f, 0xFF0000FF);
    const WORD blueIndices[6] = {2, 3, 4, 2, 4, 5};
    mDevice->SetFVF(kTLVertexFvf);
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 2, blueIndices, D3DFMT_INDEX16, blue,
                                              sizeof(TLVertex)),
              D3D_OK);
    // 4: buffers, 32-bit indices, base vertex 4, start index 6: yellow.
    mDevice->SetStreamSource(0, screenBuffer, 0, sizeof(TLVertex));
    mDevice->SetIndices(wideIndices);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 6, 2), D3D_OK);
    // 5: memory without colours: white, whatever colour came before.
    RhwVertex plain[4];
    Square(plain, 40.0f, 0.0f);
    for (RhwVertex& v : plain) {
        v.rhw = 1.0f;
    }
    mDevice->SetFVF(kRhwVertexFvf);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, plain, sizeof(RhwVertex)), D3D_OK);
    // 6: memory with 32-bit indices after the index buffer, cyan.
    TLVertex cyan[4];
    ScreenSquare(cyan, 50.0f, 0.0f, 0xFF00FFFF);
    mDevice->SetFVF(kTLVertexFvf);
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, wide + 6, D3DFMT_INDEX32, cyan,
                                              sizeof(TLVertex)),
              D3D_OK);
    // Indices with no vertices to name are refused, not read.
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 0, 2, wide + 6, D3DFMT_INDEX32, cyan,
                                              sizeof(TLVertex)),
              D3DERR_INVALIDCALL);
    // 7: the first square of the buffer through 16-bit indices: magenta.
    mDevice->SetIndices(narrowIndices);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);

    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
    transformed->Release();
    screenBuffer->Release();
    wideIndices->Release();
    narrowIndices->Release();

    const std::vector<Pixel> pixels = EndAndRead();
    Check(pixels, {{4, 4, 0xFFFF0000u, "memory, pre-transformed"},
                   {14, 4, 0xFF00FF00u, "buffer, transformed"},
                   {24, 4, 0xFF0000FFu, "memory, 16-bit indices"},
                   {34, 4, 0xFFFFFF00u, "buffers, 32-bit indices, base vertex"},
                   {44, 4, 0xFFFFFFFFu, "memory, no colours"},
                   {54, 4, 0xFF00FFFFu, "memory, 32-bit indices"},
                   {4, 34, 0xFFFF00FFu, "buffers, 16-bit indices"},
                   {4, 12, 0xFF000000u, "nothing below the first square"},
                   {62, 4, 0xFF000000u, "nothing right of the last square"}});
}

// A buffer written between two draws of a frame: each draw shows what the
// buffer held when it was made, whether a part or the whole was written.
TEST_P(BufferDrawTest, WritesBetweenDrawsOfAFrameShowInTheNextDraw)
{
    TLVertex squares[8];
    ScreenSquare(squares, 0.0f, 0.0f, 0xFFFF0000);
    ScreenSquare(squares + 4, 10.0f, 0.0f, 0xFF00FF00);
    IDirect3DVertexBuffer9* buffer = MakeVertices(squares, sizeof(squares), kTLVertexFvf);
    mDevice->SetFVF(kTLVertexFvf);
    mDevice->SetStreamSource(0, buffer, 0, sizeof(TLVertex));
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 4, 2), D3D_OK);

    // The second square alone, moved down and turned blue.
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(4 * sizeof(TLVertex), 4 * sizeof(TLVertex), &data, 0), D3D_OK);
    ScreenSquare(static_cast<TLVertex*>(data), 10.0f, 10.0f, 0xFF0000FF);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 4, 2), D3D_OK);
    // A read-only lock changes nothing.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const TLVertex*>(data)[4].colour, 0xFF0000FFu);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // Then the whole buffer: both squares moved right.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    ScreenSquare(static_cast<TLVertex*>(data), 30.0f, 0.0f, 0xFFFFFF00);
    ScreenSquare(static_cast<TLVertex*>(data) + 4, 30.0f, 10.0f, 0xFFFF00FF);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 4, 2), D3D_OK);

    mDevice->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    const std::vector<Pixel> pixels = EndAndRead();
    Check(pixels, {{4, 4, 0xFFFF0000u, "first draw, before the writes"},
                   {14, 4, 0xFF00FF00u, "second square before its write"},
                   {14, 14, 0xFF0000FFu, "second square after its write"},
                   {34, 4, 0xFFFFFF00u, "rewritten buffer, first square"},
                   {34, 14, 0xFFFF00FFu, "rewritten buffer, second square"}});
}

// Draws from memory larger than the stream holds at first, then small ones
// after it: the stream grows, starts over, and every draw shows.
TEST_P(BufferDrawTest, DrawsLargerThanTheStreamShowWhole)
{
    // 200000 vertices (5.6 MB) of zero-area triangles, then one square.
    std::vector<TLVertex> many(200004, Screen(0.0f, 0.0f, 0xFFFFFFFF));
    TLVertex square[4];
    ScreenSquare(square, 20.0f, 20.0f, 0xFF00FF00);
    const TLVertex list[6] = {square[0], square[1], square[2], square[0], square[2], square[3]};
    std::memcpy(&many[many.size() - 6], list, sizeof(list));
    mDevice->SetFVF(kTLVertexFvf);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(many.size() / 3), many.data(),
                                       sizeof(TLVertex)),
              D3D_OK);
    for (int i = 0; i < 6; ++i) {
        ScreenSquare(square, static_cast<float>(10 * i), 0.0f, 0xFF0000FF);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(TLVertex)), D3D_OK);
    }
    const std::vector<Pixel> pixels = EndAndRead();
    Check(pixels, {{24, 24, 0xFF00FF00u, "the large draw's last square"},
                   {4, 4, 0xFF0000FFu, "first small draw"},
                   {54, 4, 0xFF0000FFu, "last small draw"},
                   {4, 40, 0xFF000000u, "nothing else"}});
}

// Vertices spaced wider than their format: the last one ends with its
// format, and nothing past it is read (the sanitizer run checks).
TEST_P(BufferDrawTest, AStrideWiderThanTheVertexReadsNoFurtherThanTheLastVertex)
{
    constexpr UINT kStride = sizeof(TLVertex) + 12;
    std::vector<std::uint8_t> spaced(3 * kStride + sizeof(TLVertex));
    TLVertex square[4];
    ScreenSquare(square, 8.0f, 8.0f, 0xFF00FF00);
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&spaced[i * kStride], &square[i], sizeof(TLVertex));
    }
    mDevice->SetFVF(kTLVertexFvf);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, spaced.data(), kStride), D3D_OK);
    Check(EndAndRead(), {{12, 12, 0xFF00FF00u, "the square"}});
}

INSTANTIATE_TEST_SUITE_P(Sources, BufferDrawTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("BufferObjects") : std::string("Memory");
                         });

} // namespace
} // namespace lvtest
