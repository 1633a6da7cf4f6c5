// The screens' helpers: the bitmap font, the value steppers, the screen
// fade and the visibility test.
#include "ImageFiles.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Screen.h"
#include "KIV/KIV_ScreenFade.h"
#include "KivFixture.h"

#include <gtest/gtest.h>

namespace lvtest {
namespace {

using namespace imagefiles;

// Each 32 x 32 cell of the font image in its own colour: red from the
// column, green from the row.
Pixel CellColour(int cell)
{
    // Column and row run from 0 to 31, so the largest part is 31 * 8 = 248 and fits a byte. Cell
    // 33 is column 1, row 1 and gives red 8, green 8. The fixed blue of 0x80 keeps cell 0 from
    // being black and lets the fade test read a glyph's alpha from blue alone.
    return Argb(0xFF, (cell % 32) * 8, (cell / 32) * 8, 0x80);
}

// A glyph's index in the code table is also its cell in the image, so CellColour(CellOf(c)) is the
// colour a drawn c must show. Returns -1 for a code that is not in the table.
int CellOf(u16 code)
{
    for (int i = 0; i < FONT_GLYPH_COUNT; ++i) {
        if (Font_GlyphCodes[i] == code) {
            return i;
        }
    }
    return -1;
}

// Swaps the real font for an image of flat cells, so that a single pixel tells which glyph covered
// it.
class KivFontTest : public KivLayerTest {
protected:
    void SetUp() override
    {
        // The layer must be running before the image is loaded, and the file must be in place
        // before Font_Load looks for it.
        KivLayerTest::SetUp();
        Argbs texels(1024 * 1024);
        for (int y = 0; y < 1024; ++y) {
            for (int x = 0; x < 1024; ++x) {
                // Texel (40, 70) lies in column 1 of row 2, which is cell 2 * 32 + 1 = 65.
                texels[y * 1024 + x] = CellColour((y / 32) * 32 + x / 32);
            }
        }
        AddFile("DATA/IMAGE/2D/FONT00_nmip.DDS", MakeDds(1024, 1024, 0, kDdsArgb, BgraBytes(texels)));
        Font_Load();
        ASSERT_NE(Font_Images[0], nullptr);
    }
    void TearDown() override
    {
        // The font goes first, while the layer that holds its textures is still up; the base class
        // then ends the layer.
        Font_Release();
        KivLayerTest::TearDown();
    }
    // Draws the text over black and reads the screen back.
    std::vector<Pixel> Draw(const char* text, float x, float y, float scale = 1.0f, float shown = 65535.0f)
    {
        Begin();
        // The default of 65535 shown characters is far beyond these texts, so none falls in the
        // fading tail. White leaves the cell colours as they are, and mode 16 blends them.
        Font_DrawEx(text, x, y, scale, 16, 0xFFFFFFFF, shown);
        return End();
    }
};

// Runs without a fixture, as fitting and measuring need neither a device nor the font image. A
// plain single-byte character advances 10 and a double-byte one 16. "aaa bbb" is 70 and fits in
// 75, but " ccc" would make it 110. Two double-byte characters take 32 of 40, and a third would
// need 48.
TEST(KivFontLayout, LongTextsBreakToFitTheirWidth)
{
    const struct {
        const char* text;
        f32 width;
        const char* fitted;
    } cases[] = {
        {"short text", 200.0f, "short text"},
        // "The online ranking is not" is 248 wide: "t" moves 8.
        {"The online ranking is not available.", 272.0f, "The online ranking is not\navailable."},
        {"a b|c d", 35.0f, "a b|c d"},
        {"aaa bbb ccc", 75.0f, "aaa bbb\nccc"},
        // A word longer than the width breaks inside; Japanese has no blanks.
        {"abcdefgh", 40.0f, "abcd\nefgh"},
        {"\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 40.0f, "\x82\xA0\x82\xA2\n\x82\xA4\x82\xA6"},
    };
    // A break at a blank replaces the blank, while a break inside a word adds a line feed and
    // drops nothing. Measuring the result again ties Font_Fit to Font_Width.
    for (const auto& c : cases) {
        const std::string fitted = Font_Fit(c.text, c.width);
        EXPECT_EQ(fitted, c.fitted) << c.text;
        EXPECT_LE(Font_Width(fitted.c_str()), c.width) << c.text;
    }
    // "tAm" is 8 + 10 + 13 = 31 and "OO" is 12 + 12 = 24. The bar ends a line, so the two are not
    // added.
    EXPECT_EQ(Font_Width("tAm|OO"), 31.0f) << "the widest line, with the spacing of some letters";
}

// The image has 32 cells to a row. Letters and digits fill cells 0 to 61, and full-width letters
// begin on a new row at 64; 128, 224, 320 and 416 are starts of rows too.
TEST_F(KivFontTest, TheTableKnowsItsRowsAndLeadBytes)
{
    EXPECT_EQ(CellOf('a'), 0);
    EXPECT_EQ(CellOf('A'), 26);
    EXPECT_EQ(CellOf('0'), 52);
    EXPECT_EQ(CellOf(0x8281), 64) << "full-width a";
    EXPECT_EQ(CellOf(0x829F), 128) << "small a of hiragana";
    EXPECT_EQ(CellOf(0x8340), 224) << "small a of katakana";
    EXPECT_EQ(CellOf('!'), 320);
    EXPECT_GE(CellOf(0x90DD), 416) << "a kanji of the texts";
    // Shift-JIS lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC. The checks sit on the edges, since a
    // wrong flag would make the text reader take one byte too many or too few.
    EXPECT_EQ(Font_LeadByte[0x81], 1);
    EXPECT_EQ(Font_LeadByte[0x9F], 1);
    EXPECT_EQ(Font_LeadByte[0xA0], 0);
    EXPECT_EQ(Font_LeadByte[0xE0], 1);
    EXPECT_EQ(Font_LeadByte[0xFC], 1);
    EXPECT_EQ(Font_LeadByte[0xFD], 0);
    EXPECT_EQ(Font_LeadByte['a'], 0);
}

TEST_F(KivFontTest, BlanksBarsAndLineFeedsMoveThePen)
{
    // "A" at 100, "b" 10 further, a blank 10, "c" at 130; "|" and "\n"
    // start lines 18 lower at the starting x.
    const std::vector<Pixel> pixels = Draw("Ab c|d\ne", 100, 100);
    EXPECT_EQ(At(pixels, 104, 110), CellColour(CellOf('A')));
    EXPECT_EQ(At(pixels, 118, 110), CellColour(CellOf('b')));
    EXPECT_EQ(At(pixels, 140, 110), CellColour(CellOf('c')));
    // Nothing may be drawn left of the starting x.
    EXPECT_EQ(At(pixels, 99, 110), 0xFF000000u);
    EXPECT_EQ(At(pixels, 104, 128), CellColour(CellOf('d')));
    EXPECT_EQ(At(pixels, 104, 146), CellColour(CellOf('e')));
    // The third line starts at 100 + 2 * 18 = 136 and ends at 156. Lines are 18 apart but glyphs
    // 20 high, so neighbouring lines overlap by 2.
    EXPECT_EQ(At(pixels, 104, 166), 0xFF000000u) << "20 high";
}

// The first literal is written in pieces because a hex escape takes every hex digit after it: the
// a following \xA0 and the b following \x7F would otherwise become part of the number.
TEST_F(KivFontTest, DoubleByteAndUnknownCharactersAndTheSpacingOfSomeLetters)
{
    // Shift-JIS "あ" then "a": 19 wide, the next 16 further; an unknown
    // byte is a "-" of the same size and the text goes on.
    std::vector<Pixel> pixels = Draw("\x82\xA0"
                                     "a\x7F"
                                     "b",
                                     100, 100);
    EXPECT_EQ(At(pixels, 104, 110), CellColour(CellOf(0x82A0)));
    EXPECT_EQ(At(pixels, 114, 110), CellColour(CellOf(0x82A0))) << "wider than a single-byte glyph";
    // The pen goes 100, 116, 126, 142: 16 for the double-byte character, 10 for "a", 16 for the
    // "-" that replaces the unknown byte. Later glyphs cover the overhang of earlier ones, so 141
    // is still "-" and 142 is already "b".
    EXPECT_EQ(At(pixels, 120, 110), CellColour(CellOf('a')));
    EXPECT_EQ(At(pixels, 128, 110), CellColour(CellOf('-')));
    EXPECT_EQ(At(pixels, 141, 110), CellColour(CellOf('-')));
    EXPECT_EQ(At(pixels, 142, 110), CellColour(CellOf('b')));

    // "t" advances 2 less, "m" is drawn 2 right and advances 3 more, "O"
    // advances 2 more, "g" is drawn 1 lower.
    pixels = Draw("tAmBOCg", 100, 100);
    // The probes sit on both sides of each boundary. "t" advances 8, so "A" starts at 108; "m" has
    // its pen at 118 but is drawn from 120; 118 + 13 = 131 is "B", 141 is "O", and 141 + 12 = 153
    // is "C". "g" follows at 163, and its top row is 101.
    EXPECT_EQ(At(pixels, 107, 110), CellColour(CellOf('t')));
    EXPECT_EQ(At(pixels, 108, 110), CellColour(CellOf('A')));
    EXPECT_EQ(At(pixels, 119, 110), CellColour(CellOf('A')));
    EXPECT_EQ(At(pixels, 120, 110), CellColour(CellOf('m')));
    EXPECT_EQ(At(pixels, 130, 110), CellColour(CellOf('m')));
    EXPECT_EQ(At(pixels, 131, 110), CellColour(CellOf('B')));
    EXPECT_EQ(At(pixels, 141, 110), CellColour(CellOf('O')));
    EXPECT_EQ(At(pixels, 153, 110), CellColour(CellOf('C')));
    EXPECT_EQ(At(pixels, 170, 100), 0xFF000000u);
    EXPECT_EQ(At(pixels, 170, 101), CellColour(CellOf('g')));
}

TEST_F(KivFontTest, TheLastSixShownCharactersFadeIn)
{
    // At scale 2 glyphs are 32 wide and 20 apart; blue shows the alpha.
    const std::vector<Pixel> pixels = Draw("abcd", 0, 100, 2.0f, 3.0f);
    // Alpha is 255 * (shown - index) / 6, cut to a whole number: with 3 shown, 3/6, 2/6 and 1/6
    // give 127, 85 and 42. Over black, the blue of 0x80 is scaled by that alpha.
    const int expected[] = {0x80 * 127 / 255, 0x80 * 85 / 255, 0x80 * 42 / 255};
    // Glyphs 0, 1 and 2 cover 0 to 31, 20 to 51 and 40 to 71. Each probe lies where just one of
    // them draws, as an overlap would blend two alphas.
    const UINT probes[] = {10, 36, 56};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(static_cast<int>(At(pixels, probes[i], 120) & 0xFF), expected[i], 2) << "character " << i;
    }
    EXPECT_EQ(At(pixels, 80, 120), 0xFF000000u) << "beyond the shown count nothing is drawn";

    // Ten shown: characters 0 to 4 in full, 5 to 9 fading.
    const std::vector<Pixel> ten = Draw("aaaaaaaaaa", 0, 200, 2.0f, 10.0f);
    EXPECT_EQ(At(ten, 10, 220) & 0xFF, 0x80u);
    // Character 4 has (10 - 4) / 6 = 1, the first full alpha counted from the end. It covers 80 to
    // 111, and 96 is clear of its neighbours.
    EXPECT_EQ(At(ten, 96, 220) & 0xFF, 0x80u) << "character 4";
    EXPECT_NEAR(static_cast<int>(At(ten, 205, 220) & 0xFF), 0x80 * 42 / 255, 2) << "character 9";
}

TEST_F(KivFontTest, WithoutTheFontImageEveryGlyphIsReported)
{
    // TearDown calls Font_Release once more, so a release with nothing loaded has to be harmless.
    Font_Release();
    EXPECT_EQ(Font_Images[0], nullptr);
    Draw("ab", 0, 0);
    const std::string log = Log();
    const std::string line = "2DオブジェクトがNULLだぜ";
    // The second search starts behind the first hit, so two separate reports are needed, one for
    // each of the two glyphs. The line is the one the plain 2D draw logs for a null object.
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(line, first + line.size()), std::string::npos);
}

TEST(KivValueStepTest, IntegersAndFloatsWrapOrClamp)
{
    struct Case {
        int value, min, max, step, mode, expected;
    };
    // Mode 1 wraps, while 0 and 2 stop at the end. An integer range counts both ends, so 0 to 3
    // has length 4: 0 - 1 becomes 3, and 2 + 9 = 11 comes back as 3, which is 11 modulo 4. A range
    // of one value stays where it is.
    const Case cases[] = {{0, 0, 3, -1, 1, 3}, {0, 0, 3, -1, 0, 0}, {3, 0, 3, 1, 1, 0}, {3, 0, 3, 1, 2, 3},
                          {2, 0, 3, 9, 1, 3},  {5, 5, 5, 1, 1, 5},  {1, 0, 9, 3, 0, 4}};
    for (const Case& c : cases) {
        int value = c.value;
        Value_StepInt(&value, c.min, c.max, c.step, c.mode);
        EXPECT_EQ(value, c.expected) << c.value << " + " << c.step << " mode " << c.mode;
    }
    float f = 0.5f;
    // A float range has length max - min, here 1: 0.5 - 0.75 = -0.25 wraps to 0.75. Only one
    // length is taken off, so 0.5 + 3 ends at 2.5, outside the range; wrapping stays inside only
    // for steps no longer than the range.
    Value_StepFloat(&f, 0.0f, 1.0f, -0.75f, 1);
    EXPECT_FLOAT_EQ(f, 0.75f);
    f = 0.5f;
    Value_StepFloat(&f, 0.0f, 1.0f, -0.75f, 0);
    EXPECT_EQ(f, 0.0f);
    f = 0.5f;
    Value_StepFloat(&f, 0.0f, 1.0f, 0.75f, 1);
    EXPECT_FLOAT_EQ(f, 0.25f);
    f = 0.5f;
    Value_StepFloat(&f, 0.0f, 1.0f, 3.0f, 1);
    EXPECT_FLOAT_EQ(f, 2.5f) << "one range length at most";
    f = 0.5f;
    Value_StepFloat(&f, 0.0f, 1.0f, 3.0f, 0);
    EXPECT_EQ(f, 1.0f);
}

TEST(KivVisibilityTest, BothScreenEdgesAreInside)
{
    // Identity view and projection: x = 1 projects to 640, y = -1 to 480.
    D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    KIV_ViewMtx[0] = identity;
    KIV_ViewMtx[1] = identity;
    KIV_ProjMtx = identity;
    const D3DXVECTOR3 corner(1.0f, -1.0f, 0.0f);
    // x = 321/320 projects to (321/320 + 1) * 320 = 641, one past the right edge, while y = 1
    // projects to 0 and is inside, so x alone decides. The left point lands on -1 in the same way.
    const D3DXVECTOR3 past(321.0f / 320.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 left(-321.0f / 320.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Screen_IsPointVisible(0, &corner));
    EXPECT_FALSE(Screen_IsPointVisible(0, &past));
    EXPECT_TRUE(Screen_IsPointVisible(1, &centre));
    EXPECT_FALSE(Screen_IsPointVisible(1, &left));
}

// All of these tests work on the one global ScreenFade record, so each begins with a
// ScreenFade_Start that sets it afresh.
class KivScreenFadeTest : public KivLayerTest {};

TEST_F(KivScreenFadeTest, AlphaStepsTowardItsTargetAfterTheDelay)
{
    ASSERT_NE(ScreenFade.capture, nullptr) << "made at the layer's start-up";
    EXPECT_EQ(ScreenFade.capture->width, mWidth);
    // The arguments are flags, red, green, blue, start alpha, end alpha, number of updates and
    // delay. 255 / 60 = 4.25 for each update, so 59 updates reach 250.75 and the 60th reaches 255.
    ScreenFade_Start(0, 0, 0, 0, 0.0f, 255.0f, 60, 0);
    for (int i = 1; i < 60; ++i) {
        ScreenFade_Update();
        ASSERT_LT(ScreenFade.alpha, 255.0f) << "update " << i;
    }
    ScreenFade_Update();
    EXPECT_EQ(ScreenFade.alpha, 255.0f);
    ScreenFade_Update();
    EXPECT_EQ(ScreenFade.alpha, 255.0f) << "it stays at its target";

    // A delay of d changes first on the d-th update; 0 and 1 on the first.
    for (s32 delay : {0, 1, 3}) {
        ScreenFade_Start(0, 0, 0, 0, 200.0f, 0.0f, 4, delay);
        int updates = 0;
        // The limit of 10 ends the loop if the fade never moves, and the count check then fails.
        while (ScreenFade.alpha == 200.0f && updates < 10) {
            ScreenFade_Update();
            ++updates;
        }
        EXPECT_EQ(updates, delay < 1 ? 1 : delay) << "delay " << delay;
        // The first change is already a full step: 200 / 4 = 50 off 200. With a delay of 3,
        // updates 1 and 2 change nothing and the third gives 150.
        EXPECT_EQ(ScreenFade.alpha, 150.0f);
        for (int i = 0; i < 5; ++i) {
            ScreenFade_Update();
        }
        EXPECT_EQ(ScreenFade.alpha, 0.0f) << "a falling fade stops at its target";
    }
    ScreenFade_Start(0, 0, 0, 0, 250.0f, 300.0f, 1, 0);
    ScreenFade_Update();
    EXPECT_EQ(ScreenFade.alpha, 255.0f) << "clamped to 255";
}

TEST_F(KivScreenFadeTest, AFadeHeldAtItsTargetFadesOutFromWhereItStands)
{
    ScreenFade_Start(SCREENFADE_EARLY, 255, 128, 0, 0.0f, 200.0f, 2, 0);
    // Two updates of 100 reach the target; the other eight show the fade holding there.
    for (int i = 0; i < 10; ++i) {
        ScreenFade_Update();
    }
    ASSERT_EQ(ScreenFade.alpha, 200.0f);
    // Only the length is given. The fade starts from the present alpha, 200 / 4 = 50 for each
    // update, and keeps its flags and colour, so the caller need not know which fade is up.
    ScreenFade_FadeOut(4);
    ScreenFade_Update();
    EXPECT_EQ(ScreenFade.alpha, 150.0f);
    for (int i = 0; i < 5; ++i) {
        ScreenFade_Update();
    }
    EXPECT_EQ(ScreenFade.alpha, 0.0f);
    EXPECT_EQ(ScreenFade.flags, SCREENFADE_EARLY);
    EXPECT_EQ(ScreenFade.red, 255);
    EXPECT_EQ(ScreenFade.green, 128);

    // Nothing shown: nothing changes.
    ScreenFade_FadeOut(4);
    ScreenFade_Update();
    EXPECT_EQ(ScreenFade.alpha, 0.0f);
}

// ScreenFade_Draw is called twice a frame, with false for the early pass and true for the late
// one, and the EARLY flag picks the pass a fade belongs to. ScreenFade_Start sets the alpha at
// once, so these draws need no update first.
TEST_F(KivScreenFadeTest, EachFadeDrawsInItsOwnPass)
{
    ScreenFade_Start(0, 0x00, 0x00, 0x00, 128.0f, 128.0f, 1, 0);
    Begin(0xFFFFFFFF);
    ScreenFade_Draw(false);
    std::vector<Pixel> pixels = End();
    EXPECT_EQ(At(pixels, 10, 10), 0xFFFFFFFFu) << "a late fade skips the early pass";
    Begin(0xFFFFFFFF);
    ScreenFade_Draw(true);
    pixels = End();
    // Black at alpha 128 leaves 255 - 128 = 127 of the white. The second probe is the last pixel
    // of the 640 x 480 screen, so the fade covers all of it.
    EXPECT_TRUE(ColourNear(At(pixels, 10, 10), 0xFF7F7F7F));
    EXPECT_TRUE(ColourNear(At(pixels, 639, 479), 0xFF7F7F7F));

    ScreenFade_Start(SCREENFADE_EARLY, 0xFF, 0x00, 0x00, 255.0f, 255.0f, 1, 0);
    Begin(0xFFFFFFFF);
    ScreenFade_Draw(true);
    ScreenFade_Draw(false);
    pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 10, 10), 0xFFFF0000));

    ScreenFade_Start(0, 0xFF, 0xFF, 0xFF, 0.0f, 0.0f, 1, 0);
    Begin(0xFF000000);
    ScreenFade_Draw(true);
    pixels = End();
    EXPECT_EQ(At(pixels, 10, 10), 0xFF000000u) << "nothing at alpha 0";
}

TEST_F(KivScreenFadeTest, ACaptureFadeDrawsTheScreenOfItsStart)
{
    // The screen is green at the start; the fade later draws that copy.
    Begin(0xFF00FF00);
    ScreenFade_Start(SCREENFADE_CAPTURE, 0xFF, 0xFF, 0xFF, 255.0f, 255.0f, 1, 0);
    EXPECT_EQ(ScreenFade.flags, SCREENFADE_CAPTURE);
    // The copy is taken inside ScreenFade_Start, so that call has to come after the picture is
    // drawn. Painting the screen blue here shows that the later draw uses the copy and not the
    // live screen.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    ScreenFade_Draw(true);
    std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 320, 240), 0xFF00FF00));

    // Without a capture image the fade is solid.
    ScreenFade_Release();
    EXPECT_EQ(ScreenFade.capture, nullptr);
    ScreenFade_Start(SCREENFADE_CAPTURE, 0xFF, 0x00, 0xFF, 255.0f, 255.0f, 1, 0);
    // The flag is dropped at the start when there is no image to copy into, so the draw falls back
    // to the plain colour.
    EXPECT_EQ(ScreenFade.flags, 0u);
    Begin(0xFF000000);
    ScreenFade_Draw(true);
    pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 320, 240), 0xFFFF00FF));

    // Made again after a device reset.
    ScreenFade_Init();
    ASSERT_NE(ScreenFade.capture, nullptr);
    // ScreenFade_Init also resets the alpha, which was 255, so a fade that was up before does not
    // return.
    EXPECT_EQ(ScreenFade.alpha, 0.0f);
}

} // namespace
} // namespace lvtest
