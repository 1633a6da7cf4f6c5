// The options hub and its game, controller and system settings: values
// change in the configuration record and are saved on the way back to the
// main menu.
#include "GlobalText.h"
#include "KIV/KIV_Input.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "System.h"
#include "TitleFixture.h"
#include "port/window.h"

#include <cstring>
#include <string>
#include <vector>

namespace lvtest {
namespace {

class TitleSettingsTest : public TitleTest {
protected:
    void Press(int button, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            Frame({button});
        }
    }
    // The options screen from the main menu, input accepted.
    void ToOptions()
    {
        ToMainMenu();
        Press(kDown, 5);
        Frame({kAccept});
        ASSERT_EQ(Title.step, TITLE_STEP_OPTION);
        Frames(10);
    }
    // A sub-screen of the options by its row, input accepted.
    void ToSubScreen(int row, s32 step)
    {
        ToOptions();
        Press(kDown, row);
        Frame({kAccept});
        ASSERT_EQ(Title.step, step);
        Frames(10);
    }
};

TEST_F(TitleSettingsTest, GameSettingsChangeTheRecordAndTheOptionsSaveItForTheMainMenu)
{
    GameConfig.maxInitialShields = 3;
    GameConfig.initialShields = 1;
    GameConfig.refillStep = 3;
    ToSubScreen(2, TITLE_STEP_GAMESET);
    EXPECT_EQ(Text(118), "2");
    EXPECT_EQ(Text(120), "1/3");

    Press(kDown);
    Press(kRight, 4);
    EXPECT_EQ(GameConfig.initialShields, 3u) << "held within the maximum";
    EXPECT_EQ(Text(120), "3/3");

    Press(kDown);
    Press(kRight);
    EXPECT_EQ(Text(122), "None");
    Press(kRight);
    EXPECT_EQ(GameConfig.refillStep, 0u) << "wraps";
    EXPECT_EQ(Text(122), "Every 600000 points");

    Press(kDown, 3);
    EXPECT_EQ(Text(128), "On") << "story text on while its bit is clear";
    Press(kLeft);
    EXPECT_EQ(Text(128), "Off");
    EXPECT_TRUE(GameConfig.optionFlags & CONFIG_OPTION_STORY_OFF);

    GameConfig.optionFlags |= CONFIG_OPTION_HITBOX;
    Press(kDown);
    Frame({kAccept});
    EXPECT_EQ(GameConfig.initialShields, 2u);
    EXPECT_EQ(GameConfig.refillStep, 1u);
    EXPECT_FALSE(GameConfig.optionFlags & CONFIG_OPTION_HITBOX);
    EXPECT_TRUE(GameConfig.optionFlags & CONFIG_OPTION_STORY_OFF) << "restore leaves the story text";
    EXPECT_TRUE(GameConfig.optionFlags & CONFIG_OPTION_PORTRAITS);

    const std::string path = UserFolder() + "/DATA/config.dat";
    Frame({kCancel});
    ASSERT_EQ(Title.step, TITLE_STEP_OPTION);
    ConfigRecord stored;
    std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), sizeof(ConfigRecord));
    std::memcpy(&stored, bytes.data(), sizeof(stored));
    EXPECT_NE(stored.refillStep, 1u) << "nothing is saved before the main menu";

    Frames(10);
    Frame({kCancel});
    ASSERT_EQ(Title.step, TITLE_STEP_MENU);
    bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), sizeof(ConfigRecord));
    std::memcpy(&stored, bytes.data(), sizeof(stored));
    EXPECT_EQ(stored.refillStep, 1u);
    EXPECT_EQ(stored.initialShields, 2u);
    EXPECT_TRUE(stored.optionFlags & CONFIG_OPTION_STORY_OFF);
    EXPECT_TRUE(Active(184));
    EXPECT_EQ(Text(184), GetGText(1, 0)) << "Settings saved";
}

TEST_F(TitleSettingsTest, TheOptionsOpenTheirScreensAndPlaceTheNameRowByItsLength)
{
    std::strcpy(GameConfig.playerName, "ABCDEFGHIJKLMNO");
    ToOptions();
    EXPECT_EQ(MenuItem_GetX(70), 175);
    EXPECT_EQ(Text(70), "Player Name [ABCDEFGHIJKLMNO]");
    const s32 screens[] = {TITLE_STEP_PAD, TITLE_STEP_SYSTEM, TITLE_STEP_GAMESET};
    for (int row = 0; row < 3; ++row) {
        Frame({kAccept});
        EXPECT_EQ(Title.step, screens[row]);
        Frames(10);
        if (row == 0) {
            // Cancel is a button to assign there: leave by "Back".
            Frame({kUp});
            Frame({kAccept});
        } else {
            Frame({kCancel});
        }
        ASSERT_EQ(Title.step, TITLE_STEP_OPTION);
        EXPECT_TRUE(Active(65)) << "the panel stays across the sub-screens";
        Frames(10);
        Press(kDown, row + 1);
    }
    Press(kDown);
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_MENU) << "Back";
}

TEST_F(TitleSettingsTest, ButtonRowsAssignAnyPadButtonAndSwapWithinTheirGroup)
{
    ToSubScreen(0, TITLE_STEP_PAD);
    Press(kDown);
    Frame({kAccept});
    EXPECT_EQ(GameConfig.buttons[1], 4) << "Accept pressed on the Cancel row";
    EXPECT_EQ(GameConfig.buttons[0], 5) << "the old Cancel button moves to Accept";
    EXPECT_EQ(GameConfig.buttons[2], 4) << "game buttons untouched";
    EXPECT_EQ(Title.step, TITLE_STEP_PAD);

    Press(kDown, 2);
    Frame({6});
    EXPECT_EQ(GameConfig.buttons[3], 6) << "the Lock-on button on the Winder row";
    EXPECT_EQ(GameConfig.buttons[4], 5) << "swapped";
    EXPECT_EQ(GameConfig.buttons[0], 5);
    EXPECT_EQ(GameConfig.buttons[1], 4);

    Frame({19});
    EXPECT_EQ(GameConfig.buttons[3], 6) << "the sixteenth pad button cannot be assigned";
    Frame({9, 7});
    EXPECT_EQ(GameConfig.buttons[3], 7) << "the lowest pressed button";
    EXPECT_EQ(MenuItemTable[80].srcX, 24 * 3);
    EXPECT_EQ(MenuItemTable[80].width, 20);

    Press(kDown, 4);
    ASSERT_EQ(Title.cursor, 7);
    Frame({kRight});
    EXPECT_EQ(GameConfig.vibration, 0);
    EXPECT_EQ(Text(88), "Off");

    Press(kDown);
    Frame({GameConfig.buttons[1]});
    EXPECT_EQ(Title.step, TITLE_STEP_OPTION) << "the Cancel button leaves Restore Defaults";
}

TEST_F(TitleSettingsTest, RestoreDefaultsTakesAnyButtonButCancel)
{
    GameConfig.buttons[2] = 12;
    ToSubScreen(0, TITLE_STEP_PAD);
    Press(kUp, 2);
    ASSERT_EQ(Title.cursor, 8);
    Frame({10});
    const u8 defaults[7] = {4, 5, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(GameConfig.buttons, defaults, 7), 0);
    EXPECT_EQ(Title.step, TITLE_STEP_PAD);
}

TEST_F(TitleSettingsTest, SystemSettingsStepTheirValuesWithinTheirRanges)
{
    Orb::System* system = Orb::System::mpInstance;
    GameConfig.musicVolume = 0.99f;
    GameConfig.antialias = 2;
    GameConfig.language = 0;
    system->mLanguage = 0;
    ToSubScreen(1, TITLE_STEP_SYSTEM);
    EXPECT_EQ(Text(95), "Japanese");

    const std::string japaneseHelp = Text(28);
    Frame({kRight});
    EXPECT_EQ(GameConfig.language, 1u);
    EXPECT_EQ(system->mLanguage, 1u);
    EXPECT_EQ(Text(28), GetGText(56, 0)) << "the help line changes at once";
    EXPECT_NE(Text(28), japaneseHelp);

    Press(kDown, 5);
    ASSERT_EQ(Title.cursor, 5);
    Frame({kRight});
    EXPECT_EQ(GameConfig.antialias, 0u) << "x4 wraps to Off";
    EXPECT_EQ(Text(105), "Off");
    Frame({kLeft});
    EXPECT_EQ(GameConfig.antialias, 2u);
    EXPECT_EQ(system->mAntialiasType, 2u);

    Press(kDown, 2);
    Frame({kRight});
    Frame({kRight});
    EXPECT_FLOAT_EQ(GameConfig.musicVolume, 1.0f) << "stops at 100 %";
    EXPECT_EQ(Text(109), "100%");
    EXPECT_EQ(MenuItemTable[92].width, 150);
    Frame({kLeft});
    EXPECT_EQ(Text(109), " 99%");

    Press(kDown, 2);
    ASSERT_EQ(Title.cursor, 9);
    Frame({kRight});
    EXPECT_TRUE(GameConfig.flags & CONFIG_FLAG_ANAGLYPH);
    EXPECT_EQ(GameConfig.antialias, 0u) << "anaglyph turns anti-aliasing off";
    EXPECT_EQ(system->mAntialiasType, 0u);

    Press(kDown);
    GameConfig.flags |= CONFIG_FLAG_BLUR_OFF;
    Frame({kAccept});
    EXPECT_FALSE(GameConfig.flags & CONFIG_FLAG_BLUR_OFF);
    EXPECT_FLOAT_EQ(GameConfig.musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(GameConfig.seVolume, 1.0f);
    EXPECT_EQ(GameConfig.quality, 1u);
    EXPECT_EQ(GameConfig.resolution, 0u);
    EXPECT_TRUE(GameConfig.flags & CONFIG_FLAG_ANAGLYPH) << "anaglyph keeps its value";
    EXPECT_EQ(GameConfig.language, 1u);
    EXPECT_EQ(system->mDisplayMode, 1u);
}

TEST_F(TitleSettingsTest, TheResolutionRowWrapsAndReportsTheMode)
{
    GameConfig.resolution = 4;
    ToSubScreen(1, TITLE_STEP_SYSTEM);
    Press(kDown);
    Frame({kRight});
    EXPECT_EQ(GameConfig.resolution, 0u);
    EXPECT_EQ(Text(97), "640x480");
    EXPECT_EQ(Orb::System::mpInstance->mDisplayMode, 1u);
    EXPECT_EQ(Text(185), GetGText(3, 0)) << "Settings changed";
}

// The offscreen desktop is 1024 x 768 and its windows have no frame of
// their own: 1280 x 960 and 1600 x 1200 would leave the menu partly off the
// screen, so the row offers 640x480 to 1024x768 only; a size already chosen
// that does not fit stays until the player steps away from it.
TEST_F(TitleSettingsTest, TheResolutionRowOffersOnlySizesThatFitTheDesktop)
{
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    GameConfig.resolution = 3;
    ToSubScreen(1, TITLE_STEP_SYSTEM);
    EXPECT_EQ(Text(97), "1280x960") << "the current size stays listed";
    Press(kDown);
    std::vector<std::string> offered;
    for (int i = 0; i < 4; ++i) {
        Frame({kLeft});
        offered.push_back(Text(97));
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"1024x768", "800x600", "640x480", "1024x768"}));
    Frame({kRight});
    EXPECT_EQ(Text(97), "640x480") << "wraps past the sizes that do not fit";
    Frame({kRight});
    EXPECT_EQ(Text(97), "800x600");
    EXPECT_EQ(GameConfig.resolution, 1u);
    EXPECT_EQ(Orb::System::mpInstance->mDisplayMode, 2u);
}

} // namespace
} // namespace lvtest
