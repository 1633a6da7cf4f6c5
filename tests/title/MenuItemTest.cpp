// Menu items: their animation channels, colour fades, typewriter texts and
// closing rules, and how the anchor places the drawn rectangle.
#include "KIV/KIV_Math.h"
#include "KivFixture.h"
#include "Title/Title_MenuItem.h"

#include <gtest/gtest.h>

namespace lvtest {
namespace {

class MenuItemTest : public ::testing::Test {
protected:
    void SetUp() override { MenuItem_ClearAll(); }
    static void Updates(int count)
    {
        for (int i = 0; i < count; ++i) {
            MenuItem_UpdateAll();
        }
    }
    static bool Active(int index) { return (MenuItemTable[index].flags & MENUITEM_ACTIVE) != 0; }
};

TEST_F(MenuItemTest, ANewItemIsOpaqueWhiteCentredAndHasNoSize)
{
    MenuItemTable[5].text[0] = 'x';
    MenuItem_Create(5, 100, 200);
    const MenuItem& item = MenuItemTable[5];
    EXPECT_EQ(item.flags, MENUITEM_ACTIVE);
    EXPECT_EQ(item.anchor, 4);
    EXPECT_EQ(item.width, 0);
    EXPECT_EQ(item.height, 0);
    EXPECT_EQ(item.text[0], '\0') << "the record is zeroed first";
    EXPECT_EQ(MenuItem_GetX(5), 100);
    EXPECT_EQ(MenuItem_GetY(5), 200);
    EXPECT_FLOAT_EQ(item.scale.value.x, 1.0f);
    EXPECT_FLOAT_EQ(item.scale.value.y, 1.0f);
    EXPECT_EQ(item.fadeFrames, -1);
    for (f32 c : item.color) {
        EXPECT_FLOAT_EQ(c, 255.0f);
    }
}

TEST_F(MenuItemTest, AMovementWaitsForItsDelayThenEasesToTheTargetAndStops)
{
    MenuItem_Create(0, 0, 0);
    MenuItem_Move(0, 0, 0, 100, 50, 10, 20, 0);
    Updates(10);
    EXPECT_EQ(MenuItem_GetX(0), 0) << "still waiting";
    MenuItem_UpdateAll();
    D3DXVECTOR3 from(0, 0, 0), to(100, 50, 0), expected;
    KIV_Vec3Ease(&expected, &from, &to, 20, 0, 1);
    EXPECT_FLOAT_EQ(MenuItemTable[0].pos.value.x, expected.x) << "the 11th update shows frame 1";
    Updates(19);
    EXPECT_FLOAT_EQ(MenuItemTable[0].pos.value.x, 100.0f);
    EXPECT_FLOAT_EQ(MenuItemTable[0].pos.value.y, 50.0f);
    EXPECT_TRUE(MenuItemTable[0].pos.flags & MENUANIM_RUNNING);
    MenuItem_UpdateAll();
    EXPECT_FALSE(MenuItemTable[0].pos.flags & MENUANIM_RUNNING);
    EXPECT_TRUE(Active(0)) << "an item that is not closing stays";
}

TEST_F(MenuItemTest, APulsingFadeGoesBackAndForthAndKeepsItsPhaseWithoutRestart)
{
    MenuItem_Create(0, 0, 0);
    MenuItem_FadeColor(0, KIV_MakeARGB(0, 0, 0, 255), KIV_MakeARGB(200, 0, 0, 255), 20, true, true);
    Updates(11);
    EXPECT_FLOAT_EQ(MenuItemTable[0].color[0], 100.0f) << "frame 10 of 20";
    Updates(10);
    EXPECT_FLOAT_EQ(MenuItemTable[0].color[0], 200.0f);
    Updates(11);
    EXPECT_FLOAT_EQ(MenuItemTable[0].color[0], 100.0f) << "on its way back";
    const s32 phase = MenuItemTable[0].fadeFrame;
    MenuItem_FadeColor(0, KIV_MakeARGB(0, 0, 0, 255), KIV_MakeARGB(0, 200, 0, 255), 20, true, false);
    EXPECT_EQ(MenuItemTable[0].fadeFrame, phase);
    MenuItem_UpdateAll();
    EXPECT_FLOAT_EQ(MenuItemTable[0].color[1], 110.0f) << "new colours, same place in the fade";
}

TEST_F(MenuItemTest, TextsRevealAtTheirSpeedOrAtOnceAndAreCut)
{
    MenuItem_Create(0, 0, 0);
    MenuItem_SetText(0, 0.5f, "0123456789");
    Updates(20);
    EXPECT_FLOAT_EQ(MenuItemTable[0].shownChars, 10.0f);
    MenuItem_SetText(0, -1.0f, "now");
    EXPECT_FLOAT_EQ(MenuItemTable[0].shownChars, MENUITEM_SHOW_ALL);
    EXPECT_TRUE(MenuItemTable[0].flags & MENUITEM_TEXT);
    const std::string longText(400, 'a');
    MenuItem_SetText(0, -1.0f, longText.c_str());
    EXPECT_EQ(std::string(MenuItemTable[0].text).size(), 255u);
}

TEST_F(MenuItemTest, ClosingItemsLeaveByTheirMovementTheirTimerOrANegativeScale)
{
    // Removed when its movement ends.
    MenuItem_Create(1, 0, 0);
    MenuItem_MoveTo(1, 10, 0, 0, 5, 0);
    MenuItem_CloseAfter(1, -1);
    // Fading out while moving: the movement's end removes it first.
    MenuItem_Create(2, 0, 0);
    MenuItem_MoveTo(2, 10, 0, 0, 5, 0);
    MenuItem_Close(2, 60);
    // Fading out without a movement: it stays, invisible.
    MenuItem_Create(3, 0, 0);
    MenuItem_Close(3, 4);
    // A timer.
    MenuItem_Create(4, 0, 0);
    MenuItem_CloseAfter(4, 3);
    // A scale below zero.
    MenuItem_Create(5, 0, 0);
    MenuItem_Scale(5, 1.0f, 1.0f, -1.0f, 1.0f, 0, 4, 0);
    MenuItem_CloseAfter(5, 100);

    Updates(2);
    EXPECT_TRUE(Active(4));
    EXPECT_TRUE(Active(5)) << "scale 0 is not below zero";
    MenuItem_UpdateAll();
    EXPECT_FALSE(Active(4));
    EXPECT_FALSE(Active(5));
    Updates(2);
    EXPECT_TRUE(Active(1));
    EXPECT_TRUE(Active(2));
    MenuItem_UpdateAll();
    EXPECT_FALSE(Active(1));
    EXPECT_FALSE(Active(2));
    EXPECT_LT(MenuItemTable[2].color[3], 255.0f);
    EXPECT_GT(MenuItemTable[2].color[3], 0.0f) << "removed before the fade ended";
    EXPECT_TRUE(Active(3));
    EXPECT_FLOAT_EQ(MenuItemTable[3].color[3], 0.0f);
}

// Only a plain rectangle of full alpha over every pixel of the 640x480
// screen hides what lies under the items.
TEST_F(MenuItemTest, OnlyAnOpaquePlainRectangleOverTheWholeScreenCoversIt)
{
    static tagKIV2DOBJ picture{};
    struct Case {
        const char* what;
        void (*change)(MenuItem&);
        bool covers;
    };
    const Case cases[] = {
        {"full screen", [](MenuItem&) {}, true},
        {"larger", [](MenuItem& m) { m.width = 700; }, true},
        {"alpha under full", [](MenuItem& m) { m.color[3] = 254.0f; }, false},
        {"a pixel short", [](MenuItem& m) { m.width = 639; }, false},
        {"moved", [](MenuItem& m) { m.pos.value.x = 321.0f; }, false},
        {"scaled", [](MenuItem& m) { m.scale.value.y = 0.99f; }, false},
        {"anchored at its corner", [](MenuItem& m) { m.anchor = 0; }, false},
        {"a picture", [](MenuItem& m) { m.image = &picture; }, false},
        {"closed", [](MenuItem& m) { m.flags = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuItem_ClearAll();
        EXPECT_FALSE(MenuItem_CoversScreen());
        MenuItem_Create(7, 320, 240);
        MenuItem_SetSize(7, 640, 480);
        MenuItem_SetColor(7, 0xFF000000);
        c.change(MenuItemTable[7]);
        EXPECT_EQ(MenuItem_CoversScreen(), c.covers);
    }
}

class MenuItemDrawTest : public KivLayerTest {};

// Anchors place the rectangle around the position; higher indices lie on top.
TEST_F(MenuItemDrawTest, RectanglesWithoutAnImageAreDrawnSolidAroundTheirAnchor)
{
    MenuItem_ClearAll();
    MenuItem_Create(10, 320, 240);
    MenuItem_SetSize(10, 100, 100);
    MenuItem_SetColor(10, 0xFFFF0000);
    MenuItem_Create(11, 320, 240);
    MenuItem_SetAnchor(11, 0);
    MenuItem_SetSize(11, 40, 40);
    MenuItem_SetColor(11, 0xFF00FF00);
    MenuItem_Create(12, 100, 100);
    MenuItem_Close(12, 1);
    MenuItem_UpdateAll();

    Begin(0xFF000000);
    MenuItem_DrawAll();
    const std::vector<Pixel> pixels = End();
    EXPECT_TRUE(ColourNear(At(pixels, 300, 230), 0xFFFF0000)) << "centred: left of and above the position";
    EXPECT_TRUE(ColourNear(At(pixels, 340, 260), 0xFF00FF00)) << "top-left anchored, drawn over the lower index";
    EXPECT_TRUE(ColourNear(At(pixels, 365, 285), 0xFFFF0000));
    EXPECT_TRUE(ColourNear(At(pixels, 200, 240), 0xFF000000));
}

} // namespace
} // namespace lvtest
