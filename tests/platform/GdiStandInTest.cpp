// The drawing context of the engine's own windows: what fills, frames,
// outlined rectangles, lines, stretched copies and text leave in the
// picture, and which objects it refuses.
#include "port/wingdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Pixels are compared as 0xAARRGGBB words with full alpha. RGB(255, 0, 0) keeps red in its low
// byte, so it has to come back with red moved to bits 16 to 23.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// The picture as rows of characters: '.' white, 'r' red, 'b' blue, '?' else.
std::string Picture(HDC dc)
{
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GDI_GetPixels(dc, &width, &height);
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            // The match is exact: a blended colour or a wrong alpha byte turns into '?' and so
            // shows up in the failure text.
            rows += p == kWhite ? '.' : p == kRed ? 'r' : p == kBlue ? 'b' : '?';
        }
        rows += '\n';
    }
    return rows;
}

class GdiTest : public ::testing::Test {
protected:
    // 6 by 4 is the size the picture strings are written for: four rows of six characters, each
    // ended by a newline.
    void SetUp() override { mDc = GDI_CreateBufferDC(6, 4); }
    void TearDown() override
    {
        // The context goes first because a drawing case can leave mBlue selected in it.
        DeleteDC(mDc);
        DeleteObject(mRed);
        DeleteObject(mBlue);
    }
    HDC mDc = nullptr;
    HBRUSH mRed = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH mBlue = CreateSolidBrush(RGB(0, 0, 255));
};

TEST_F(GdiTest, ShapesLeaveOutTheirRightAndBottomEdgesAndStayInThePicture)
{
    ASSERT_NE(mDc, nullptr);
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the brushes
        // arrive as parameters.
        void (*draw)(HDC, HBRUSH red, HBRUSH blue);
        const char* picture;
    };
    // Rectangles are half-open: {1, 1, 3, 3} colours columns and rows 1 and 2. {4, -2, 9, 2} is
    // cut down to columns 4 and 5 of rows 0 and 1.
    const Case cases[] = {
        {"fill", [](HDC dc, HBRUSH red, HBRUSH) { const RECT r{1, 1, 3, 3}; FillRect(dc, &r, red); },
         "......\n.rr...\n.rr...\n......\n"},
        {"fill past the picture", [](HDC dc, HBRUSH red, HBRUSH) { const RECT r{4, -2, 9, 2}; FillRect(dc, &r, red); },
         "....rr\n....rr\n......\n......\n"},
        {"frame", [](HDC dc, HBRUSH red, HBRUSH) { const RECT r{0, 0, 4, 4}; FrameRect(dc, &r, red); },
         "rrrr..\nr..r..\nr..r..\nrrrr..\n"},
        {"outlined rectangle",
         [](HDC dc, HBRUSH, HBRUSH blue) {
             HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
             SelectObject(dc, pen);
             SelectObject(dc, blue);
             // The selected pen draws the border and the selected brush fills the inside: red in
             // columns 0 and 4 and rows 0 and 3, blue in the 3 by 2 pixels between.
             Rectangle(dc, 0, 0, 5, 4);
             DeleteObject(pen);
         },
         "rrrrr.\nrbbbr.\nrbbbr.\nrrrrr.\n"},
        {"line, end left out",
         [](HDC dc, HBRUSH, HBRUSH) {
             HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
             SelectObject(dc, pen);
             MoveToEx(dc, 0, 0, nullptr);
             // LineTo starts at the current position and moves it to its end. The first call draws
             // (0,0), (1,1) and (2,2); the second begins at (3,3), the point the first left out.
             LineTo(dc, 3, 3);
             LineTo(dc, 5, 3);
             DeleteObject(pen);
         },
         "b.....\n.b....\n..b...\n...bb.\n"},
        {"stretched copy",
         [](HDC dc, HBRUSH red, HBRUSH blue) {
             HDC source = GDI_CreateBufferDC(2, 1);
             const RECT left{0, 0, 1, 1};
             const RECT right{1, 0, 2, 1};
             FillRect(source, &left, red);
             FillRect(source, &right, blue);
             // COLORONCOLOR picks source pixels without mixing them, so each one becomes a clean
             // block of 2 by 2.
             SetStretchBltMode(dc, COLORONCOLOR);
             StretchBlt(dc, 1, 1, 4, 2, source, 0, 0, 2, 1, SRCCOPY);
             DeleteDC(source);
         },
         "......\n.rrbb.\n.rrbb.\n......\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT all{0, 0, 6, 4};
        // The cases share one context, so each starts by painting over the picture of the one
        // before.
        FillRect(mDc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        c.draw(mDc, mRed, mBlue);
        EXPECT_EQ(Picture(mDc), c.picture);
    }
}

TEST_F(GdiTest, TextIsDrawnInTheFontAndMeasured)
{
    // Nothing paints this context before the text, so the count below relies on a new one starting
    // out white.
    HDC dc = GDI_CreateBufferDC(80, 20);
    // A negative height asks for 12 pixels of character height, without the font's internal
    // leading.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                             "ＭＳ ゴシック");
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1)) << "no font selected";
    SelectObject(dc, font);
    SIZE one{};
    SIZE two{};
    // The length counts bytes, not characters: this character takes three in UTF-8, so 3 and 6
    // measure one and two of them.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "止", 3, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "止止", 6, &two));
    EXPECT_GT(one.cx, 6);
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_GT(one.cy, 10);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(dc, 2, 2, "止止", 6));
    int red = 0;
    int outside = 0;
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GDI_GetPixels(dc, &width, &height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Anything that is not pure white counts, so softened stroke edges are included.
            const bool touched = pixels[y * width + x] != kWhite;
            red += touched ? 1 : 0;
            // The text starts at column 2 and should end before column 2 + two.cx. One column more
            // is tolerated.
            outside += touched && x >= 2 + two.cx + 1 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(outside, 0) << "the text stays within its measured width";
    DeleteObject(font);
    DeleteDC(dc);
}

TEST_F(GdiTest, ForeignAndStockObjectsAreRefused)
{
    int notMine = 0;
    // The address of a local is a handle the layer never gave out. It has to be turned down by
    // select, delete and fill alike.
    EXPECT_EQ(SelectObject(mDc, &notMine), nullptr);
    EXPECT_FALSE(DeleteObject(&notMine));
    EXPECT_FALSE(DeleteObject(GetStockObject(LTGRAY_BRUSH))) << "stock objects stay";
    const RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(mDc, &r, reinterpret_cast<HBRUSH>(&notMine)), 0);
    HBRUSH gone = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(DeleteObject(gone));
    EXPECT_EQ(FillRect(mDc, &r, gone), 0) << "a deleted brush is not used";
    EXPECT_EQ(GDI_CreateBufferDC(0, 5), nullptr);
    // Only the refusal of 9000 is fixed here, not the exact limit.
    EXPECT_EQ(GDI_CreateBufferDC(9000, 5), nullptr);
}

} // namespace
