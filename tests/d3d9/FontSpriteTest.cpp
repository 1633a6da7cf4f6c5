// The D3DX sprite and font on the offscreen device: texel-exact sprites
// with the device's states given back, glyphs of ASCII and code page 932
// text from a Japanese fixed-pitch system font, and the font's line layout.
#include "DeviceFixture.h"

#include "port/d3dxfont.h"
#include "port/d3dxsprite.h"

#include <algorithm>

namespace {

using lvtest::DeviceTest;
using lvtest::Pixel;

// A sprite that records where glyphs go instead of drawing them.
class RecordingSprite final : public ID3DXSprite {
public:
    struct DrawCall {
        RECT source;
        float x;
        float y;
        D3DCOLOR colour;
    };
    std::vector<DrawCall> draws;

    // The object lives on the stack of Layout, so AddRef and Release return a constant and never
    // delete anything.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT Begin(DWORD) override { return D3D_OK; }
    HRESULT Draw(IDirect3DTexture9*, const RECT* source, const D3DXVECTOR3*, const D3DXVECTOR3* position,
                 D3DCOLOR colour) override
    {
        // The rectangle and position are copied at call time, so the caller may reuse its own.
        // Both pointers are dereferenced, so a draw through this class has to pass a source and a
        // position, though the real sprite takes null for either.
        draws.push_back(DrawCall{*source, position->x, position->y, colour});
        return D3D_OK;
    }
    HRESULT Flush() override { return D3D_OK; }
    HRESULT End() override { return D3D_OK; }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }
};

// The debug font's description: cell height 14, fixed pitch, a face Linux
// does not have.
D3DXFONT_DESCA DebugFontDesc()
{
    D3DXFONT_DESCA desc{};
    desc.Height = 14;
    desc.Weight = FW_NORMAL;
    desc.MipLevels = D3DX_DEFAULT;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_DEFAULT_PRECIS;
    desc.Quality = DEFAULT_QUALITY;
    desc.PitchAndFamily = FIXED_PITCH | FF_MODERN;
    // The face name is written as escaped bytes so that it doesn't depend on the encoding of the
    // source file. Passing it through "%s" keeps its bytes from being read as format directives,
    // and the size argument bounds the copy.
    std::snprintf(desc.FaceName, sizeof(desc.FaceName), "%s", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
    return desc;
}

// The box of the lit pixels (brighter than `threshold` in green), or an
// empty box.
RECT Ink(const std::vector<Pixel>& pixels, UINT width, UINT height, int threshold = 0x40)
{
    // The box starts inside out, so the first lit pixel sets all four sides and a picture with
    // none leaves left greater than right. Callers check left < right before they trust the other
    // sides. Right and bottom are exclusive: a single lit pixel at (10, 12) gives {10, 12, 11,
    // 13}.
    RECT box{static_cast<LONG>(width), static_cast<LONG>(height), -1, -1};
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            if (static_cast<int>((pixels[y * width + x] >> 8) & 0xFF) > threshold) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// Holds one font per test. MakeFont has to succeed before DrawText or Layout, since both go
// through mFont unchecked. DrawText looks at real pixels, while Layout looks only at where the
// glyphs would go.
class FontSpriteTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(CreateDevice(Parameters()));
    }

    void TearDown() override
    {
        // The font was created on the device, so it goes before the base class tears down. A count
        // of zero also shows that nothing else kept a reference to it.
        if (mFont) {
            EXPECT_EQ(mFont->Release(), 0u);
        }
        DeviceTest::TearDown();
    }

    ID3DXFont* MakeFont()
    {
        const D3DXFONT_DESCA desc = DebugFontDesc();
        // A fatal ASSERT can't be used in a function that returns a value, so a failure is only
        // recorded here and the tests check the returned pointer themselves.
        EXPECT_EQ(D3DXCreateFontIndirectA(mDevice, &desc, &mFont), D3D_OK);
        return mFont;
    }

    // Draws the text white on black at (x, y) through a sprite of its own
    // and reads the back buffer.
    std::vector<Pixel> DrawText(const char* text, LONG x, LONG y, DWORD format = DT_NOCLIP)
    {
        // Black everywhere means that whatever Ink finds afterwards comes from the text.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        mDevice->BeginScene();
        RECT rect{x, y, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
        mFont->DrawTextA(nullptr, text, -1, &rect, format, 0xFFFFFFFF);
        mDevice->EndScene();
        return Read();
    }

    std::vector<RecordingSprite::DrawCall> Layout(const char* text, RECT rect, DWORD format)
    {
        RecordingSprite sprite;
        // The return value of DrawTextA, the height of the text, goes to mHeight. Each call
        // overwrites it, so check it before the next Layout.
        mHeight = mFont->DrawTextA(&sprite, text, -1, &rect, format, 0xFF00FF00);
        return sprite.draws;
    }

    ID3DXFont* mFont = nullptr;
    INT mHeight = 0;
};

TEST_F(FontSpriteTest, SpriteDrawsTexelExactAndGivesTheStatesBack)
{
    IDirect3DTexture9* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF});
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(mDevice, &sprite), D3D_OK);
    // These states are set before Begin so that the reads after End can tell whether the sprite
    // put them back.
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    mDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    mDevice->SetFVF(D3DFVF_XYZ);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
    mDevice->BeginScene();
    EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL) << "outside Begin";
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    const D3DXVECTOR3 at(10.0f, 20.0f, 0.0f);
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &at, 0xFFFFFFFF), D3D_OK);
    // Right and bottom are exclusive, so this picks column 1 of row 0, the green texel.
    const RECT oneTexel{1, 0, 2, 1};
    const D3DXVECTOR3 half(30.0f, 5.0f, 0.0f);
    ASSERT_EQ(sprite->Draw(texture, &oneTexel, nullptr, &half, 0x80FFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    mDevice->EndScene();

    const std::vector<Pixel> pixels = Read();
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 10, 20), 0xFFFF0000, 2));
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 11, 20), 0xFF00FF00, 2));
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 10, 21), 0xFF0000FF, 2));
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 11, 21), 0xFF202020, 2)) << "alpha 0 is not drawn";
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 12, 20), 0xFF202020, 2));
    // Alpha 0x80 is about 0.502. Green is 255 * 0.502 + 32 * 0.498, about 144 or 0x90; red and
    // blue keep 32 * 0.498, about 16 or 0x10.
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 30, 5), 0xFF109010, 3)) << "green at half alpha over the grey";
    EXPECT_TRUE(lvtest::ArgbNear(At(pixels, 31, 5), 0xFF202020, 2)) << "a one-texel source is one pixel";

    DWORD value = 0;
    mDevice->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    mDevice->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    mDevice->GetFVF(&value);
    EXPECT_EQ(value, D3DFVF_XYZ);
    // The first End closed the batch, so a second one without a Begin is refused.
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    sprite->Release();
    texture->Release();
}

TEST_F(FontSpriteTest, AsciiAndJapaneseTextDrawFromAFixedPitchFont)
{
    ASSERT_NE(MakeFont(), nullptr);
    const RECT latin = Ink(DrawText("A", 10, 10), kWidth, kHeight);
    ASSERT_LT(latin.left, latin.right) << "the letter shows";
    EXPECT_GE(latin.left, 10);
    EXPECT_LE(latin.right, 17) << "within a 7-pixel cell";
    EXPECT_GE(latin.top, 10);
    EXPECT_LE(latin.bottom, 24) << "within the 14-pixel line";

    const RECT kana = Ink(DrawText("\x82\xA0", 10, 10), kWidth, kHeight); // "あ" in code page 932
    ASSERT_LT(kana.left, kana.right) << "the Japanese character shows";
    // Two bytes make one glyph here. Its cell runs from 10 to 24, so ink wider than 7 pixels can't
    // come from a half-width cell.
    EXPECT_GT(kana.right - kana.left, 7) << "a double-byte character is full width";
    EXPECT_LE(kana.right, 24);
    EXPECT_LE(kana.bottom, 24);

    const RECT utf8 = Ink(DrawText("\xE3\x81\x82", 10, 10), kWidth, kHeight); // the same in UTF-8
    // No flag tells the font which encoding it gets, yet the three UTF-8 bytes have to give ink
    // with the same left and right edges as the two-byte form.
    EXPECT_EQ(utf8.left, kana.left);
    EXPECT_EQ(utf8.right, kana.right);
}

TEST_F(FontSpriteTest, LinesBreakCentreAndClip)
{
    ASSERT_NE(MakeFont(), nullptr);
    // The advance of the fixed-pitch font: half-width 7, full-width 14.
    std::vector<RecordingSprite::DrawCall> draws = Layout("aa\nab", RECT{16, 16, 640, 480}, DT_NOCLIP);
    // The line feed makes no draw call, so the four draws are a, a, a, b.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(mHeight, 28);
    // Draws 0, 1 and 2 are the same letter, so any offset of the glyph inside its cell cancels out
    // and the differences are pure advance and line height.
    const float step = draws[1].x - draws[0].x;
    EXPECT_EQ(step, 7.0f);
    EXPECT_EQ(draws[2].x, draws[0].x) << "a line feed goes back to the left";
    EXPECT_EQ(draws[2].y - draws[0].y, 14.0f) << "and 14 pixels down";
    EXPECT_EQ(draws[0].colour, 0xFF00FF00u);

    draws = Layout("\x82\xA0\x82\xA0", RECT{0, 0, 640, 480}, DT_NOCLIP);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].x - draws[0].x, 14.0f) << "a full-width character";

    // Centred: "ab" (14 wide) in a 100-wide rectangle starts 43 in.
    const std::vector<RecordingSprite::DrawCall> left = Layout("ab", RECT{0, 0, 100, 480}, DT_NOCLIP);
    const std::vector<RecordingSprite::DrawCall> centred = Layout("ab", RECT{0, 0, 100, 480}, DT_NOCLIP | DT_CENTER);
    ASSERT_EQ(centred.size(), 2u);
    // (100 - 14) / 2 = 43. Measuring against the left-aligned layout removes the offset of the
    // glyph in its cell.
    EXPECT_EQ(centred[0].x - left[0].x, 43.0f);

    // Word breaks: "ab cd" in 30 pixels is two lines; a word longer than
    // the width stays whole.
    draws = Layout("ab cd", RECT{0, 0, 30, 480}, DT_WORDBREAK | DT_NOCLIP);
    // Five cells of 7 are 35 pixels, over the 30 allowed, so the line breaks at the space. The
    // space isn't drawn, and draw 2 is the c.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(mHeight, 28);
    EXPECT_EQ(draws[2].x, draws[0].x);
    EXPECT_EQ(draws[2].y - draws[0].y, 14.0f);
    draws = Layout("abcdefgh", RECT{0, 0, 30, 480}, DT_WORDBREAK | DT_NOCLIP);
    EXPECT_EQ(mHeight, 14);
    // Japanese breaks between any two characters.
    Layout("\x82\xA0\x82\xA2\x82\xA4", RECT{0, 0, 30, 480}, DT_WORDBREAK | DT_NOCLIP);
    // Three characters of 14 need 42 pixels. Two fit in 30 and the third starts a second line,
    // hence 2 * 14.
    EXPECT_EQ(mHeight, 28);

    // Without DT_NOCLIP glyphs are cut to the rectangle.
    draws = Layout("ab", RECT{0, 0, 10, 480}, 0);
    // The loop below would pass on an empty list, so at least one glyph must be there. The cell of
    // b runs from 7 to 14 and has to be cut at 10.
    ASSERT_FALSE(draws.empty());
    for (const auto& draw : draws) {
        EXPECT_LE(draw.x + (draw.source.right - draw.source.left), 10.0f);
    }

    // A lead byte with nothing after it ends the text.
    draws = Layout("a\x82", RECT{0, 0, 640, 480}, DT_NOCLIP);
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(Layout("", RECT{0, 0, 640, 480}, DT_NOCLIP).size(), 0u);
    EXPECT_EQ(mHeight, 0);
}

TEST_F(FontSpriteTest, GlyphsSurviveADeviceReset)
{
    ASSERT_NE(MakeFont(), nullptr);
    // The digits are prepared before the reset, so the "8" drawn afterwards tests glyphs that
    // existed across it.
    ASSERT_EQ(mFont->PreloadTextA("0123456789", 11), D3D_OK);
    EXPECT_EQ(mFont->OnLostDevice(), D3D_OK);
    // Reset may write to the parameters it is given, so it gets a copy.
    D3DPRESENT_PARAMETERS parameters = mCreatedWith;
    ASSERT_EQ(mDevice->Reset(&parameters), D3D_OK) << "the font holds nothing of the default pool";
    EXPECT_EQ(mFont->OnResetDevice(), D3D_OK);
    const RECT ink = Ink(DrawText("8", 0, 0), kWidth, kHeight);
    EXPECT_LT(ink.left, ink.right);

    D3DXFONT_DESCA desc{};
    EXPECT_EQ(mFont->GetDescA(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 14);
    ID3DXFont* none = nullptr;
    EXPECT_EQ(D3DXCreateFontIndirectA(mDevice, nullptr, &none), D3DERR_INVALIDCALL);
}

} // namespace
