// The main menu, the scene select and the pre-game settings that start a
// game from them.
#include "GlobalText.h"
#include "Main/Main.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_Menu.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_Step.h"
#include "TitleFixture.h"

#include <cstring>

namespace lvtest {
namespace {

class TitleMenuTest : public TitleTest {
protected:
    void SetName(const char* name) { std::strncpy(GameConfig.playerName, name, PLAYER_NAME_SIZE - 1); }
    void Down(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame({kDown});
        }
    }
};

TEST_F(TitleMenuTest, AfterTheAttractLoopsRankingsTheMenuMakesItsOwnFrame)
{
    Enter();
    // The rankings reached from the demonstration stand without the band
    // (181), the help bar (27) and the help line (28) of the menu.
    for (const int item : {27, 28, 181}) {
        MenuItemTable[item].flags = 0;
    }
    Title.step = TITLE_STEP_RANKING;
    TMENU_Initialize(&Title);
    for (const int item : {27, 28, 181}) {
        EXPECT_TRUE(MenuItemTable[item].flags & MENUITEM_ACTIVE) << item;
    }
    EXPECT_FALSE(Text(28).empty()) << "the help line shows";
}

TEST_F(TitleMenuTest, TheCursorWrapsAndUpWinsOverDown)
{
    ToMainMenu();
    Frame({kUp});
    EXPECT_EQ(Title.cursor, 7) << "up from Start Game is Exit";
    Frame({kDown});
    EXPECT_EQ(Title.cursor, 0);
    Frame({kUp, kDown});
    EXPECT_EQ(Title.cursor, 7);
    EXPECT_EQ(Text(28), GetGText(12, 0));
}

TEST_F(TitleMenuTest, LockedRowsShowQuestionMarksTakeTheCursorAndRefuseAccept)
{
    SetName("PILOT");
    ToMainMenu();
    EXPECT_EQ(Text(12), "????????");
    EXPECT_EQ(Text(16), "????????");
    EXPECT_EQ(Text(13), "Hi-scores");
    Down(2);
    EXPECT_EQ(Text(28), GetGText(0, 0)) << "Cannot be selected at this time.";
    Frame({kAccept});
    Frame();
    EXPECT_EQ(Title.step, TITLE_STEP_MENU);
}

TEST_F(TitleMenuTest, AGameNeedsAPlayerNameAndStartsThroughThePreGameSettings)
{
    ToMainMenu();
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_NONAME) << "an empty name";
    Frames(10);
    Frame({kCancel});
    EXPECT_EQ(Title.step, TITLE_STEP_NONAME) << "Cancel does nothing here";
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_OPTION);
    Frame();
    EXPECT_EQ(Title.nextStep, -1);
    EXPECT_EQ(Title.step, TITLE_STEP_NAME) << "the options open the name entry at once";

    Title_Release();
    SetName("PILOT");
    ToMainMenu();
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_PLAYSET);
    EXPECT_TRUE(Active(10)) << "the menu stays under the pre-game settings";
    EXPECT_EQ(Title.startFlags, 0u);
    EXPECT_EQ(Title.startStage, 0);
    EXPECT_EQ(Title.startIndex, -1);
    Frames(10);
    Frame({kAccept, kCancel, kDown});
    EXPECT_TRUE(Title.flags & TITLE_LEAVE_GAME);
    EXPECT_EQ(Title.cursor, 0) << "keys after Accept are ignored";
    for (int i = 0; i < 30; ++i) {
        Frame({kCancel});
    }
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    Frame();
    EXPECT_EQ(ProcessMode, PROCESS_GAME) << "the game starts 31 frames after Accept";
}

TEST_F(TitleMenuTest, BossRushOpensThePreGameSettingsAndCancelReturnsToItsRow)
{
    SetName("PILOT");
    GameConfig.unlockFlags |= CONFIG_UNLOCK_BOSS_RUSH;
    ToMainMenu();
    Down(2);
    const f32 lineY = MenuItemTable[9].pos.value.y;
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_PLAYSET);
    EXPECT_EQ(Title.startFlags, 0x10u);
    EXPECT_TRUE(Title.flags & TITLE_FROM_BOSSRUSH);
    Frames(10);
    Frame({kCancel});
    EXPECT_EQ(Title.step, TITLE_STEP_MENU);
    EXPECT_EQ(Title.cursor, 2);
    EXPECT_FALSE(Title.flags & (TITLE_FROM_BOSSRUSH | TITLE_FROM_SCENE));
    EXPECT_FLOAT_EQ(MenuItemTable[9].pos.value.y, lineY) << "the menu is not rebuilt";
    EXPECT_EQ(Text(28), GetGText(5, 2));
}

TEST_F(TitleMenuTest, ExitFadesToBlackAndEndsTheTitleInThe31stFrame)
{
    ToMainMenu();
    Frame({kUp});
    Frame({kAccept});
    EXPECT_TRUE(Title.flags & TITLE_LEAVING);
    for (int i = 0; i < 30; ++i) {
        Frame({kCancel});
    }
    EXPECT_EQ(Title.step, TITLE_STEP_MENU) << "Cancel is ignored while leaving";
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    Frame();
    EXPECT_EQ(ProcessMode, PROCESS_EXIT);
}

TEST_F(TitleMenuTest, SceneSelectOffersTheScenesReachedAndStartsASingleSceneGame)
{
    SetName("PILOT");
    ToMainMenu();
    Down(1);
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_SCENE);
    Frames(10);
    Frame({kRight});
    EXPECT_EQ(Title.startStage, 0) << "only scene 0 was reached";
    Frame({kUp, kDown});
    EXPECT_EQ(Title.cursor, 0) << "up and down together leave the row";

    GameConfig.furthestStage = 6;
    for (int i = 0; i < 9; ++i) {
        Frame({kRight});
    }
    EXPECT_EQ(Title.startStage, 6) << "no wrap";
    Frame({kLeft});
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_PLAYSET);
    EXPECT_EQ(Title.startFlags, 0x08u);
    EXPECT_TRUE(Title.flags & TITLE_FROM_SCENE);
    Frames(10);
    Frame({kCancel});
    EXPECT_EQ(Title.step, TITLE_STEP_SCENE);
    EXPECT_EQ(Title.startStage, 5) << "kept across the pre-game settings";
    EXPECT_EQ(Text(28), GetGText(13, 0));

    GameConfig.cutsceneType = 1;
    Frames(10);
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_PLAYSET);
    Frames(10);
    Frame({kAccept});
    Frames(31);
    ASSERT_EQ(ProcessMode, PROCESS_GAME);
    EXPECT_EQ(GameModeFlags, GAMEMODE_SCENE | GAMEMODE_REMASTER) << "a single-scene game in the Remaster set";
    EXPECT_EQ(StageNo, 5);
}

TEST_F(TitleMenuTest, ScenePicturesAreThirdsOfThreeImages)
{
    for (int i = 0; i < TITLE_IMAGE_COUNT; ++i) {
        TitleImages[i] = reinterpret_cast<tagKIV2DOBJ*>(static_cast<uintptr_t>(0x100 + i));
    }
    const struct {
        int scene, image, sx;
    } cases[] = {{0, 8, 1}, {2, 8, 683}, {3, 9, 1}, {4, 9, 342}, {6, 10, 1}};
    for (const auto& c : cases) {
        tagKIV2DOBJ* image = nullptr;
        int sx, sy, sw, sh;
        SCENESEL_ScenePicture(c.scene, &image, &sx, &sy, &sw, &sh);
        EXPECT_EQ(image, TitleImages[c.image]) << "scene " << c.scene;
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, 1);
        EXPECT_EQ(sw, 339);
        EXPECT_EQ(sh, 254);
    }
    std::memset(TitleImages, 0, sizeof(TitleImages));
}

TEST_F(TitleMenuTest, TheFighterSkipsLockedOnesAndTheCutsceneTypeWraps)
{
    SetName("PILOT");
    ToMainMenu();
    Frame({kAccept});
    ASSERT_EQ(Title.step, TITLE_STEP_PLAYSET);
    Frames(10);
    Frame({kRight});
    EXPECT_EQ(GameConfig.cutsceneType, 1u);
    EXPECT_EQ(Text(167), "Remaster");
    Frame({kRight});
    EXPECT_EQ(GameConfig.cutsceneType, 0u);
    Frame({kDown});
    EXPECT_EQ(Text(28), GetGText(17, 0));
    Frame({kRight});
    Frame({kLeft});
    EXPECT_EQ(GameConfig.fighterType, 0u) << "nothing unlocked";
    GameConfig.unlockFlags |= CONFIG_UNLOCK_EXTRA_FIGHTER;
    Frame({kRight});
    EXPECT_EQ(GameConfig.fighterType, 2u) << "straight to the bonus fighter";
    EXPECT_EQ(Text(169), "Bonus fighter");
    Frame({kRight});
    EXPECT_EQ(GameConfig.fighterType, 0u);
}

TEST_F(TitleMenuTest, TheExtrasAddressIsASetting)
{
    unsetenv("LUMIVEX_WEB_HOST");
    EXPECT_EQ(TMENU_GetExtrasAddress(), "");
    setenv("LUMIVEX_WEB_HOST", "example.org", 1);
    EXPECT_EQ(TMENU_GetExtrasAddress(), "http://example.org/works/lumivex/end.html");
    unsetenv("LUMIVEX_WEB_HOST");
}

} // namespace
} // namespace lvtest
