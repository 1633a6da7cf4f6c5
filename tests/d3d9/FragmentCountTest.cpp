// The fragments the driver shades, counted per frame: what a hidden opaque
// draw costs, and that the alpha test stays where a texture can drop pixels.
#include "DeviceFixture.h"

#include <map>

namespace lvtest {
namespace {

class FragmentCountTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
    }
    void TearDown() override
    {
        D3D9_CountFragments(FALSE);
        DeviceTest::TearDown();
    }

    // A full-target quad at depth z, textured, with the engine's alpha
    // test (alpha >= 1) on and depth written.
    void DrawLayer(IDirect3DTexture9* texture, float z, D3DCOLOR colour)
    {
        const float w = static_cast<float>(kWidth);
        const float h = static_cast<float>(kHeight);
        const TLVertex quad[4] = {
            {0.0f, 0.0f, z, 1.0f, colour, 0.0f, 0.0f},
            {w, 0.0f, z, 1.0f, colour, 1.0f, 0.0f},
            {0.0f, h, z, 1.0f, colour, 0.0f, 1.0f},
            {w, h, z, 1.0f, colour, 1.0f, 1.0f},
        };
        mDevice->SetTexture(0, texture);
        mDevice->SetFVF(kTLVertexFvf);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLVertex)), D3D_OK);
    }

    // One frame: a near layer with `nearTexture`, then a far one in green
    // with `farTexture` behind it; nothing when `nearTexture` is null.
    void Frame(IDirect3DTexture9* nearTexture, IDirect3DTexture9* farTexture)
    {
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        mDevice->SetRenderState(D3DRS_ALPHAREF, 1);
        if (nearTexture) {
            DrawLayer(nearTexture, 0.2f, 0xFFFFFFFF);
            DrawLayer(farTexture, 0.8f, 0xFF00FF00);
        }
        ASSERT_EQ(mDevice->EndScene(), D3D_OK);
        ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
};

// Each frame after counting is turned on gets its own count, in order, and
// only while counting is on. The alpha test, which the device leaves off
// where every pixel passes it, still drops the transparent texels of a
// texture that has them, depth and all.
TEST_F(FragmentCountTest, CountsEachFrameAndTheAlphaTestStillDropsTransparentTexels)
{
    IDirect3DTexture9* opaque = MakeTexture(2, 1, {0xFFFF0000u, 0xFFFF0000u});
    IDirect3DTexture9* halfClear = MakeTexture(2, 1, {0x00FF0000u, 0xFFFF0000u});
    ASSERT_TRUE(opaque && halfClear);
    Frame(opaque, nullptr);
    D3D9FrameFragments stale{};
    while (D3D9_TakeFrameFragments(&stale)) {
    }
    D3D9_CountFragments(TRUE);
    // The Present that follows opens the first counted frame.
    Frame(nullptr, nullptr);
    Frame(nullptr, nullptr);
    Frame(halfClear, nullptr);
    const std::vector<Pixel> pixels = Read();
    D3D9_CountFragments(FALSE);
    Frame(opaque, nullptr);
    Read();
    Frame(opaque, nullptr);
    Read();
    Frame(opaque, nullptr);
    std::map<ULONGLONG, ULONGLONG> counts;
    D3D9FrameFragments frame{};
    while (D3D9_TakeFrameFragments(&frame)) {
        counts[frame.frame] = frame.fragments;
    }
    mDevice->SetTexture(0, nullptr);
    opaque->Release();
    halfClear->Release();

    // The near layer's left texel is dropped: the far layer shows there.
    EXPECT_EQ(At(pixels, 4, 20), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, kWidth - 4, 20), 0xFFFF0000u);

    if (counts.empty()) {
        GTEST_SKIP() << "the driver does not count shaded fragments";
    }
    // The empty frame, the two layers and the frame the Present turning
    // counting off closed; none after it.
    ASSERT_EQ(counts.size(), 3u);
    const ULONGLONG first = counts.begin()->first;
    ASSERT_TRUE(counts.count(first + 1) && counts.count(first + 2));
    const double pixelCount = static_cast<double>(kWidth) * kHeight;
    EXPECT_EQ(counts[first], 0u) << "a frame with nothing drawn (Present's copy is not counted)";
    // Two layers over the whole target: two fragments a pixel, and some
    // more where both triangles of a quad take a block along the diagonal.
    const double layers = static_cast<double>(counts[first + 1]) / pixelCount;
    EXPECT_GE(layers, 2.0);
    EXPECT_LT(layers, 3.0);
    EXPECT_GE(static_cast<double>(counts[first + 2]) / pixelCount, 2.0);
}

} // namespace
} // namespace lvtest
