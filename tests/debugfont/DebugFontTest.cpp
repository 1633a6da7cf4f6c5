// The debug font: the queued layout replayed through a recording font
// (positions, shadow, colours, line breaks, the two buffers), and real
// ASCII and Japanese text on the offscreen device, across a device reset.
#include "GraphicsSupport.h"

#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"

#include "port/d3dxfont.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Orb::DebugFont;

// Holds copies of the text and the rectangle, not the pointers DrawTextA was given, so a record
// stays valid after the call returns.
struct TextDraw {
    std::string text;
    RECT rect;
    DWORD format;
    D3DCOLOR colour;
};

// A font that records what it is asked to draw.
class RecordingFont final : public ID3DXFont {
public:
    RecordingFont() { ++sLive; }
    ULONG AddRef() override { return ++mRefs; }
    // The count starts at 1 for the creator's reference, so one Release without an AddRef destroys
    // the object. The new count is kept in a local because mRefs is gone after the delete.
    ULONG Release() override
    {
        const ULONG left = --mRefs;
        if (left == 0) {
            --sLive;
            delete this;
        }
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDescA(D3DXFONT_DESCA*) override { return D3DERR_INVALIDCALL; }
    HRESULT PreloadTextA(LPCSTR text, INT count) override
    {
        // strnlen stops at the terminator or at count, whichever comes first, so a count that
        // takes in the terminator does not lengthen the recorded string.
        sPreloaded = std::string(text, strnlen(text, static_cast<size_t>(count)));
        sPreloadCount = count;
        return D3D_OK;
    }
    INT DrawTextA(ID3DXSprite*, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR colour) override
    {
        // A count of -1 means null-terminated text, which the std::string made from it below
        // relies on.
        EXPECT_EQ(count, -1);
        sDraws.push_back(TextDraw{text, *rect, format, colour});
        return 14;
    }
    HRESULT OnLostDevice() override
    {
        ++sLost;
        return D3D_OK;
    }
    HRESULT OnResetDevice() override
    {
        ++sReset;
        return D3D_OK;
    }

    // The records are static because DebugFont makes the font itself through the hook and a test
    // never holds a pointer to it. SetUp clears the draws alone; the lost and reset counts run on
    // from test to test.
    static inline int sLive = 0;
    static inline int sLost = 0;
    static inline int sReset = 0;
    static inline std::vector<TextDraw> sDraws;
    static inline std::string sPreloaded;
    static inline INT sPreloadCount = 0;
    static inline D3DXFONT_DESCA sDesc{};

private:
    // Being private, it leaves Release as the way to destroy a font, so the live count follows the
    // reference count.
    ~RecordingFont() override = default;
    ULONG mRefs = 1;
};

// Stands in for the real creation call. The description is copied for later checks, and the new
// font goes to the caller with its single reference.
HRESULT CreateRecordingFont(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font)
{
    EXPECT_NE(device, nullptr);
    RecordingFont::sDesc = *desc;
    *font = new RecordingFont;
    return D3D_OK;
}

// Fails without writing to the font pointer, for the test of a failed creation.
HRESULT RefuseFont(IDirect3DDevice9*, const D3DXFONT_DESCA*, ID3DXFont**)
{
    return D3DERR_NOTAVAILABLE;
}

class DebugFontTest : public lvtest::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(OpenDevice());
        RecordingFont::sDraws.clear();
        // The selected buffer is static state of DebugFont, so a test that ended on buffer B would
        // otherwise pass that choice on to the next one.
        DebugFont::SelectBuffer(true);
    }

    void TearDown() override
    {
        // The font has to be released before the live count is checked, and before the base class
        // takes the device down.
        DebugFont::Finalize();
        D3DX_SetCreateFontHook(nullptr);
        EXPECT_EQ(RecordingFont::sLive, 0) << "every font made was released";
        GraphicsTest::TearDown();
    }

    void StartRecording()
    {
        // The hook must be in place before Initialize, which creates the font.
        D3DX_SetCreateFontHook(CreateRecordingFont);
        DebugFont::Initialize();
        DebugFont::Clear(false);
    }

    // Replays the buffers; the recorded draws.
    static std::vector<TextDraw> Render()
    {
        // Emptied first so that the result holds the draws of this one replay.
        RecordingFont::sDraws.clear();
        DebugFont::Render();
        return RecordingFont::sDraws;
    }
};

// Compares the text and the top left corner exactly. The other corner, the format and the colour
// are left to separate checks.
MATCHER_P3(DrawnAt, text, x, y, "")
{
    *result_listener << "\"" << arg.text << "\" at (" << arg.rect.left << ", " << arg.rect.top << ")";
    return arg.text == text && arg.rect.left == x && arg.rect.top == y;
}

TEST_F(DebugFontTest, CreatesTheFontItsDescriptionAsks)
{
    StartRecording();
    const D3DXFONT_DESCA& desc = RecordingFont::sDesc;
    EXPECT_EQ(desc.Height, 14);
    EXPECT_EQ(desc.Weight, 400u);
    EXPECT_EQ(desc.MipLevels, D3DX_DEFAULT);
    EXPECT_EQ(desc.CharSet, DEFAULT_CHARSET);
    EXPECT_EQ(desc.PitchAndFamily, 0x31);
    EXPECT_STREQ(desc.FaceName, "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E"); // "ＭＳ ゴシック"
    EXPECT_EQ(RecordingFont::sPreloaded.size(), 94u);
    // The count is one more than the 94 characters because it includes the terminator.
    EXPECT_EQ(RecordingFont::sPreloadCount, 95);
}

// The grid starts at (16, 16), with 7 pixels for a single-byte character, 14 for a double-byte one
// and 14 for a line. "ab\ncd" therefore ends at x = 16 + 2 * 7 = 30 on line y = 30, where "x"
// goes, leaving the cursor at (37, 30).
TEST_F(DebugFontTest, TextIsLaidOutOnTheFixedGrid)
{
    StartRecording();
    DebugFont::Print("ab\ncd");
    DebugFont::Print("x");
    int x = 0;
    int y = 0;
    DebugFont::GetCursor(&x, &y);
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 30);
    DebugFont::Print("\n");
    DebugFont::Print("\x82\xA0"); // a double-byte character
    DebugFont::Print("a");
    DebugFont::Print("bc");
    DebugFont::Print("d");
    // This is drawn whole from (58, 44), but its line break takes the cursor to (16, 58). "a" adds
    // 7 and the pair 14, so "e" lands at x = 37.
    DebugFont::Print("\n%s%d", "a\x82", 5); // a lead byte followed by '5' is one character
    DebugFont::Print("e");
    const std::vector<TextDraw> draws = Render();
    EXPECT_THAT(draws, ::testing::ElementsAre(DrawnAt("ab\ncd", 16, 16), DrawnAt("x", 30, 30),
                                              DrawnAt("\n", 37, 30), DrawnAt("\x82\xA0", 16, 44),
                                              DrawnAt("a", 30, 44), DrawnAt("bc", 37, 44), DrawnAt("d", 51, 44),
                                              DrawnAt("\na\x82" "5", 58, 44), DrawnAt("e", 37, 58)));
    const Orb::DisplayModeSize& mode = Orb::System::getDisplayMode(Settings().mDisplayMode);
    EXPECT_EQ(draws[0].rect.right, static_cast<LONG>(mode.width)) << "to the display mode's width";
    EXPECT_EQ(draws[0].rect.bottom, static_cast<LONG>(mode.height));
    EXPECT_EQ(draws[0].format, DT_NOCLIP);
    EXPECT_EQ(draws[0].colour, 0xFFFFFFFFu);

    // A lead byte that ends the text ends it: nothing after it counts.
    DebugFont::Clear(false);
    DebugFont::Print("a\x82");
    DebugFont::Print("b");
    // "a" moves the cursor by 7 and the lone lead byte by nothing, hence 23.
    EXPECT_THAT(Render(), ::testing::ElementsAre(DrawnAt("a\x82", 16, 16), DrawnAt("b", 23, 16)));
}

TEST_F(DebugFontTest, FollowsTheRenderersScaleAndLetterBox)
{
    // Full screen of 1024 x 768 on 1280 x 1024: scale 1.25, 32 pixels down
    // (the renderer's geometry reads the present parameters alone).
    D3DPRESENT_PARAMETERS* pp = OXDX_GetPresentParameters();
    // The parameters are altered just while the renderer is created, then put back, since the
    // device itself keeps its real back buffer.
    const D3DPRESENT_PARAMETERS saved = *pp;
    Settings().setResolution(3);
    pp->Windowed = FALSE;
    pp->BackBufferWidth = 1280;
    pp->BackBufferHeight = 1024;
    Orb::Renderer* renderer = Orb::Renderer::create();
    *pp = saved;
    StartRecording();
    DebugFont::Print("a");
    int x = 0;
    int y = 0;
    DebugFont::GetCursor(&x, &y);
    EXPECT_EQ(y, 16) << "the cursor stays logical";
    // Scaling comes at replay: x = 16 * 1.25 = 20 and y = 16 * 1.25 + 32 = 52. The 32 is half of
    // what 768 * 1.25 = 960 leaves of 1024.
    EXPECT_THAT(Render(), ::testing::ElementsAre(DrawnAt("a", 20, 52)));
    // Deleted after the replay, which takes its scale and offset from this renderer.
    delete renderer;
}

TEST_F(DebugFontTest, PositionsSavedAndRestored)
{
    StartRecording();
    DebugFont::Print("0123");
    // Saves the cursor, at x = 16 + 4 * 7 = 44 after "0123", and also makes 100 the column that
    // line breaks return to. RestorePosition later brings "c" back to (44, 16).
    DebugFont::SetPosition(100, 50);
    DebugFont::Print("a\nb");
    // The cursor a caller reads is where the next text goes, also after a
    // line end.
    int x = 0;
    int y = 0;
    DebugFont::GetCursor(&x, &y);
    EXPECT_EQ(x, 107);
    EXPECT_EQ(y, 64);
    DebugFont::Print("z");
    DebugFont::RestorePosition();
    DebugFont::Print("c");
    // Moves the cursor as well as the line start: "o" is drawn at (200, 10), the break goes to
    // (200, 24) and "p" ends at 207.
    DebugFont::SetOrigin(200, 10);
    DebugFont::Print("o\np");
    DebugFont::GetCursor(&x, &y);
    EXPECT_EQ(x, 207);
    EXPECT_EQ(y, 24);
    DebugFont::Print("q");
    EXPECT_THAT(Render(), ::testing::ElementsAre(DrawnAt("0123", 16, 16), DrawnAt("a\nb", 100, 50),
                                                 DrawnAt("z", 107, 64), DrawnAt("c", 44, 16),
                                                 DrawnAt("o\np", 200, 10), DrawnAt("q", 207, 24)));
}

// The two buffers have separate cursors, so "b" starts at (16, 16) although buffer A has moved on.
// A shadow adds a draw but no advance: "42" follows the five characters of "title" at 16 + 35 =
// 51, centred or not.
TEST_F(DebugFontTest, ShadowColoursFlagsAndTheTwoBuffers)
{
    StartRecording();
    DebugFont::PrintEx(DebugFont::FORMAT_SHADOW | DebugFont::FORMAT_CENTER, 0xFFFFFF00, "%s", "title");
    DebugFont::PrintColor(0xFFA0FFA0, "%d", 42);
    DebugFont::SelectBuffer(false);
    DebugFont::Print("b");
    DebugFont::SelectBuffer(true);
    std::vector<TextDraw> draws = Render();
    // An assertion that stops the test, because the lines below index the draws.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_THAT(draws[0], DrawnAt("b", 16, 16)) << "buffer B goes first, under A";
    EXPECT_THAT(draws[1], DrawnAt("title", 18, 18)) << "the shadow, 2 pixels right and down";
    EXPECT_EQ(draws[1].colour, 0xFF000000u);
    EXPECT_THAT(draws[2], DrawnAt("title", 16, 16));
    EXPECT_EQ(draws[2].colour, 0xFFFFFF00u);
    EXPECT_EQ(draws[2].format, DT_NOCLIP | DT_CENTER);
    EXPECT_THAT(draws[3], DrawnAt("42", 51, 16));
    EXPECT_EQ(draws[3].colour, 0xFFA0FFA0u);

    EXPECT_EQ(Render().size(), 4u) << "replaying keeps the commands";
    // With true buffer A alone is emptied; with false, as below, both are.
    DebugFont::Clear(true);
    draws = Render();
    ASSERT_EQ(draws.size(), 1u) << "buffer B kept, drawn again";
    EXPECT_THAT(draws[0], DrawnAt("b", 16, 16));
    DebugFont::Clear(false);
    EXPECT_TRUE(Render().empty());
}

TEST_F(DebugFontTest, FullBufferDropsCommandsAndTextIsCut)
{
    StartRecording();
    for (int i = 0; i < DebugFont::COMMAND_MAX + 1; ++i) {
        DebugFont::Print("%d", i % 10);
    }
    DebugFont::SetPosition(5, 5); // dropped too
    std::vector<TextDraw> draws = Render();
    ASSERT_EQ(draws.size(), static_cast<size_t>(DebugFont::COMMAND_MAX)) << "the 1025th command is dropped";
    // The last command kept is number 1024, where i is 1023, and 1023 % 10 is 3.
    EXPECT_EQ(draws.back().text, "3");

    DebugFont::Clear(false);
    DebugFont::Print("%s", std::string(300, 'w').c_str());
    draws = Render();
    ASSERT_EQ(draws.size(), 1u);
    // Text that is too long loses its end, but its command is still queued.
    EXPECT_EQ(draws[0].text.size(), 255u);
}

// 4 * 200 = 800 commands stay below COMMAND_MAX, so a full buffer cannot account for a missing
// one. The texts are all alike, which makes the order in which the threads interleave irrelevant.
TEST_F(DebugFontTest, QueueingFromSeveralThreadsLosesNothing)
{
    StartRecording();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                DebugFont::Print("t");
            }
        });
    }
    // All queueing must be over before the replay, and a std::thread destroyed while still
    // joinable ends the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<TextDraw> draws = Render();
    ASSERT_EQ(draws.size(), 800u);
    EXPECT_THAT(draws.back(), DrawnAt("t", 16 + 799 * 7, 16));
}

TEST_F(DebugFontTest, DeviceLossIsForwardedAndAResetMakesNewObjectsWithoutLeaks)
{
    DebugFont::Render(); // no font yet: nothing
    StartRecording();
    DebugFont::OnLostDevice();
    DebugFont::OnResetDevice();
    EXPECT_EQ(RecordingFont::sLost, 1);
    EXPECT_EQ(RecordingFont::sReset, 1);
    DebugFont::Print("kept?");
    DebugFont::Initialize();
    EXPECT_EQ(RecordingFont::sLive, 1) << "the old font was released before the new one was made";
    EXPECT_TRUE(Render().empty()) << "a new start empties the buffers";
    DebugFont::Finalize();
    EXPECT_EQ(RecordingFont::sLive, 0);
    // A second Finalize has no font left to release and must do nothing; TearDown then calls it
    // once more.
    DebugFont::Finalize();
}

TEST_F(DebugFontTest, FailedFontCreationIsReported)
{
    D3DX_SetCreateFontHook(RefuseFont);
    // The statement runs in a child process, so the test's own process goes on with no font made.
    EXPECT_DEATH(DebugFont::Initialize(), "DirectX Error : D3DXCreateFontIndirect is");
}

// The real font on the offscreen device, before and after a device reset.
TEST_F(DebugFontTest, DrawsAsciiAndJapaneseOnTheDevice)
{
    // No hook is set here, so this creates the real font.
    DebugFont::Initialize();
    auto frame = [this] {
        IDirect3DDevice9* device = OXDX_GetDevice();
        // A blue background adds nothing to either the white or the black count.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        device->BeginScene();
        DebugFont::Render();
        device->EndScene();
        UINT width = 0;
        UINT height = 0;
        const std::vector<lvtest::Pixel> pixels = ReadBackBuffer(&width, &height);
        // Count the white and the black (shadow) pixels in the text's cells.
        int white = 0;
        int black = 0;
        // The area spans 73 by 17 pixels. The text takes 2 * 7 + 2 * 14 = 42 by 14, and its shadow
        // reaches 2 pixels further each way.
        for (UINT y = 16; y < 16 + 14 + 3; ++y) {
            for (UINT x = 16; x < 16 + 5 * 14 + 3; ++x) {
                // The mask drops alpha, so colour alone decides. Blended edge pixels count as
                // neither white nor black.
                const lvtest::Pixel p = pixels[y * width + x] & 0xFFFFFF;
                white += p == 0xFFFFFF;
                black += p == 0x000000;
            }
        }
        return std::pair<int, int>(white, black);
    };
    // "Ab" and "日本" (code page 932), with a shadow.
    DebugFont::PrintEx(DebugFont::FORMAT_SHADOW, 0xFFFFFFFF, "Ab\x93\xFA\x96\x7B");
    const auto [white, black] = frame();
    EXPECT_GT(white, 30) << "the glyphs are drawn";
    EXPECT_GT(black, 10) << "the shadow shows beside them";

    // The font hears of the loss before the device is reset, and is told of the reset and made
    // anew afterwards.
    ASSERT_EQ(lvtest::ResetDevice([] { DebugFont::OnLostDevice(); },
                                  [] {
                                      DebugFont::OnResetDevice();
                                      DebugFont::Initialize();
                                  }),
              D3D_OK);
    // Initialize emptied the buffers during the reset, so the text has to be queued again.
    DebugFont::PrintEx(DebugFont::FORMAT_SHADOW, 0xFFFFFFFF, "Ab\x93\xFA\x96\x7B");
    const auto [whiteAfter, blackAfter] = frame();
    EXPECT_EQ(whiteAfter, white) << "the same text after the reset";
    EXPECT_EQ(blackAfter, black);
}

} // namespace
