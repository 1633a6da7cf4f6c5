// The engine's debug menu driven by keys through the window's pump and the
// engine pad: F2, the cursor, decide and cancel, values that step and wrap,
// and what a page draws.
#include "GuiFixture.h"

#include "Debug/OrbDebugMenu.h"
#include "Debug/OrbDebugSwitch.h"
#include "Debug/OrbEngineDebugMenu.h"
#include "Graphics/OrbLightFog.h"
#include "IO/OrbPad.h"

#include <gmock/gmock.h>

#include <SDL.h>

#include <memory>

namespace {

using Orb::DebugMenu;
using Orb::DebugMenuItem;
namespace Debug = Orb::Debug;

// Code page 932 texts of the menu.
#define MENU "\x83\x66\x83\x6f\x83\x62\x83\x4f\x83\x81\x83\x6a\x83\x85\x81\x5b"
#define SYSTEM "\x83\x56\x83\x58\x83\x65\x83\x80"
#define DRAWING "\x95\x60\x89\xe6"

class DebugMenuTest : public lvtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        OXLIGHT_SetDefault();
    }
    void TearDown() override
    {
        Debug::DestroyDebugMenu();
        mPad.reset();
        GuiTest::TearDown();
    }

    void MakePad() { mPad = std::make_unique<Orb::Pad>(mWindow); }
    // One frame of a program with the menu.
    void MenuFrame()
    {
        if (mPad) {
            mPad->Update();
        }
        Debug::UpdateDebugMenu();
    }
    void Key(SDL_Scancode key, bool down)
    {
        PushKey(key, down);
        Pump();
    }
    // Pressed for one frame, released the next.
    void Tap(SDL_Scancode key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            Key(key, true);
            MenuFrame();
            Key(key, false);
            MenuFrame();
        }
    }
    static DebugMenu* Page(int index) { return Debug::GetDebugMenu()->GetPages()[static_cast<size_t>(index)]; }

    std::unique_ptr<Orb::Pad> mPad;
};

TEST_F(DebugMenuTest, F2OpensAndClosesTheMenuAndCancelClosesIt)
{
    EXPECT_FALSE(Debug::IsDebugMenuOpen()) << "no menu yet";
    Debug::CreateDebugMenu();
    EXPECT_FALSE(Debug::IsDebugMenuOpen());
    // Without a pad nothing opens it.
    MenuFrame();
    EXPECT_FALSE(Debug::IsDebugMenuOpen());

    MakePad();
    Tap(SDL_SCANCODE_F2);
    EXPECT_TRUE(Debug::IsDebugMenuOpen());
    // Not with Shift held.
    Key(SDL_SCANCODE_LSHIFT, true);
    Tap(SDL_SCANCODE_F2);
    Key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_TRUE(Debug::IsDebugMenuOpen());
    Tap(SDL_SCANCODE_F2);
    EXPECT_FALSE(Debug::IsDebugMenuOpen());

    // Cancel (logical button 1: the X key) on the root closes it.
    Tap(SDL_SCANCODE_F2);
    Tap(SDL_SCANCODE_X);
    EXPECT_FALSE(Debug::IsDebugMenuOpen());
    Debug::DestroyDebugMenu();
    EXPECT_EQ(Debug::GetDebugMenu(), nullptr);
    EXPECT_FALSE(Debug::IsDebugMenuOpen());
}

TEST_F(DebugMenuTest, TheStickAndTheButtonsWalkThePagesAndEditTheSwitches)
{
    MakePad();
    Debug::CreateDebugMenu();
    DebugMenu* root = Debug::GetDebugMenu();
    Tap(SDL_SCANCODE_F2);
    ASSERT_EQ(root->GetItems().size(), 2u);
    EXPECT_EQ(root->GetItems()[0]->GetName(), SYSTEM);
    EXPECT_EQ(root->GetX(), 32);

    // Decide (the Z key) opens "システム"; down six times is "マウス情報".
    Tap(SDL_SCANCODE_Z);
    DebugMenu* system = Page(0);
    EXPECT_TRUE(system->IsActive());
    EXPECT_FALSE(root->IsActive());
    Tap(SDL_SCANCODE_DOWN, 6);
    EXPECT_EQ(system->GetCursorIndex(), 6);
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_TRUE(Debug::IsMouseInfoOn());
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_FALSE(Debug::IsMouseInfoOn()) << "an on/off choice steps round";
    Tap(SDL_SCANCODE_LEFT);
    EXPECT_TRUE(Debug::IsMouseInfoOn());

    // Cancel goes back up; "描画" is the second item.
    Tap(SDL_SCANCODE_X);
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(Debug::IsDebugMenuOpen());
    Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_Z);
    DebugMenu* drawing = Page(1);
    ASSERT_TRUE(drawing->IsActive());
    ASSERT_EQ(drawing->GetItems().size(), 11u);

    // Up from the first item is the last, "ハイライト", the glow strength.
    Tap(SDL_SCANCODE_UP);
    EXPECT_EQ(drawing->GetCursorIndex(), 10);
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_FLOAT_EQ(*Debug::GetHighlightParam(), 3.1f);
    // "グレア", which the glow reads, goes off.
    Tap(SDL_SCANCODE_UP);
    ASSERT_TRUE(Debug::IsGlareOn());
    Tap(SDL_SCANCODE_LEFT);
    EXPECT_FALSE(Debug::IsGlareOn());

    // The diffuse colour of light 0: decide moves to green, right steps it.
    const float green = OXLIGHT_Get(0)->Diffuse.g;
    Tap(SDL_SCANCODE_DOWN, 4); // round to 2
    EXPECT_EQ(drawing->GetCursorIndex(), 2);
    Tap(SDL_SCANCODE_Z);
    EXPECT_TRUE(drawing->IsActive()) << "a value keeps the focus on its page";
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_FLOAT_EQ(OXLIGHT_Get(0)->Diffuse.g, green + 0.05f);

    // Closing leaves the focus on the root.
    Tap(SDL_SCANCODE_F2);
    EXPECT_FALSE(Debug::IsDebugMenuOpen());
    EXPECT_TRUE(root->IsActive());
    EXPECT_FALSE(drawing->IsActive());
    *Orb::Debug::GetSwitch(Orb::Debug::SWITCH_GLARE) = 1;
    *Debug::GetHighlightParam() = 3.0f;
}

TEST_F(DebugMenuTest, ValuesStepWithinTheirRangeOrRoundIt)
{
    struct Case {
        const char* what;
        float start;
        float max;
        float step;
        bool wrap;
        bool decrease;
        float expected;
    };
    const Case floats[] = {
        {"past the top with wrap", 4.95f, 5.0f, 0.1f, true, false, 0.0f},
        {"past the top without wrap", 4.95f, 5.0f, 0.1f, false, false, 5.0f},
        {"past the bottom with wrap", 0.05f, 5.0f, 0.1f, true, true, 5.0f},
        {"a colour past 2.0 with wrap", 1.98f, 2.0f, 0.05f, true, false, 0.0f},
        {"inside the range", 1.0f, 2.0f, 0.05f, true, true, 0.95f},
    };
    for (const Case& c : floats) {
        float value = c.start;
        DebugMenuItem item("f");
        item.SetValueFLOAT(&value, 0.0f, c.max, c.step, c.wrap);
        item.Change(c.decrease);
        EXPECT_FLOAT_EQ(value, c.expected) << c.what;
    }

    // A colour item names its components and brackets the selected one.
    D3DCOLORVALUE colour{0.1f, 0.2f, 0.3f, 1.0f};
    DebugMenuItem swatch("c");
    swatch.SetValueD3DCOLORVALUE(&colour, 0.0f, 2.0f, 0.05f, true);
    std::string text;
    const char* const texts[] = {"[r:0.10]g:0.20 b:0.30 a:1.00", " r:0.10[g:0.20]b:0.30 a:1.00",
                                 " r:0.10 g:0.20[b:0.30]a:1.00", " r:0.10 g:0.20 b:0.30[a:1.00]"};
    for (const char* expected : texts) {
        swatch.GetValueText(text);
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(swatch.Decide(false)) << "a value item keeps the focus";
    }
    swatch.GetValueText(text);
    EXPECT_EQ(text, texts[0]) << "round from alpha to red";
    swatch.Decide(true);
    swatch.GetValueText(text);
    EXPECT_EQ(text, texts[3]) << "backwards from red to alpha";

    // Choices: the value is clamped before it is shown; no choices, "error".
    s32 choice = 7;
    DebugMenuItem list("s");
    DebugMenuItem::SetValueString(&list, &choice, "a", "b", "c", "");
    EXPECT_EQ(choice, 2);
    choice = -3;
    list.GetValueText(text);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(choice, 0);
    list.Change(true);
    list.GetValueText(text);
    EXPECT_EQ(text, "c");
    DebugMenuItem::SetValueString(&list, &choice, static_cast<const char*>(nullptr));
    list.GetValueText(text);
    EXPECT_EQ(text, "error");
    DebugMenuItem label("l");
    label.GetValueText(text);
    EXPECT_EQ(text, "");
}

TEST_F(DebugMenuTest, APageDrawsItsTitleItemsAndValuesOverTwoBackdrops)
{
    MakePad();
    Debug::CreateDebugMenu();
    Tap(SDL_SCANCODE_F2);
    Tap(SDL_SCANCODE_Z);
    Debug::DrawDebugMenu();
    const auto texts = Texts();
    // "【 システム < デバッグメニュー 】" one line above the items.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "\x81\x79 " SYSTEM);
    EXPECT_EQ(texts[0].x, 32);
    EXPECT_EQ(texts[0].y, 18);
    EXPECT_EQ(texts[1].text, " < " MENU);
    EXPECT_EQ(texts[2].text, " \x81\x7a\n");
    // Each item with a shadow, the cursor's in pink, then its value.
    EXPECT_EQ(texts[3].text, "       FPS\t");
    EXPECT_EQ(texts[3].colour, 0xFF000000u);
    EXPECT_EQ(texts[4].text, "       FPS\t");
    EXPECT_EQ(texts[4].x, 32);
    EXPECT_EQ(texts[4].y, 32);
    EXPECT_EQ(texts[4].colour, 0xFFFFC0C0u);
    EXPECT_EQ(texts[5].text, ": Off");
    EXPECT_EQ(texts[5].colour, 0xFFC8C8C8u);
    EXPECT_EQ(texts[8].colour, 0xFFFFFFFFu) << "the next item";
    EXPECT_EQ(texts[8].y, 46);

    const auto shapes = Shapes();
    // Title 8 + 5 and ancestor 16 + 3 characters, plus 2; nine items in a
    // list at least 20 characters wide.
    auto has = [&](float x, float y, float width, float height, u32 colour) {
        for (const lvtest::Shape& s : shapes) {
            if (s.x == x && s.y == y && s.width == width && s.height == height && s.colour == colour) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(34, 20, 34 * 7, 14, 0x80000050));
    EXPECT_TRUE(has(32, 18, 34 * 7, 14, 0x80000000));
    EXPECT_TRUE(has(34, 34, 20 * 7 + 75, 9 * 14 + 5, 0x80000000));
    EXPECT_TRUE(has(30, 30, 20 * 7 + 75, 9 * 14 + 5, 0x800000A0));
}

TEST_F(DebugMenuTest, AColourItemDrawsASwatchBesideItsName)
{
    D3DCOLORVALUE colour{1.0f, 0.5f, 0.0f, 1.0f};
    DebugMenu page("page");
    page.SetPosition(40, 60);
    DebugMenuItem* item = page.AddItem(new DebugMenuItem("Diffuse"));
    item->SetValueD3DCOLORVALUE(&colour, 0.0f, 2.0f, 0.05f, true);
    page.Draw();
    Texts();
    // "   Diffuse\t" is 11 characters; the swatch follows 15 pixels on, as
    // wide as its text and 2 characters more.
    std::string text;
    item->GetValueText(text);
    bool found = false;
    for (const lvtest::Shape& s : Shapes()) {
        found = found || (s.x == 40 + 77 + 15 && s.y == 60 && s.width == (text.size() + 2) * 7 && s.height == 14 &&
                          s.colour == 0xFEFF7F00u);
    }
    EXPECT_TRUE(found);

    // A page without items shows its title bar only, and the stick and the
    // buttons do nothing on it.
    DebugMenu empty("empty");
    empty.Draw();
    EXPECT_EQ(Texts().size(), 2u);
    MakePad();
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_Z, true);
    mPad->Update();
    empty.Update();
    EXPECT_TRUE(empty.IsActive());
    EXPECT_EQ(empty.GetCursorIndex(), 0);
}

} // namespace
