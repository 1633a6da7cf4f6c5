// The title's step machine: where it starts, the rewards it grants, step
// changes at the end of the render, the opening and the ways out.
#include "GlobalText.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Input.h"
#include "Main/Main.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "System.h"
#include "TitleFixture.h"

#include <cstring>

namespace lvtest {
namespace {

class TitleStepTest : public TitleTest {};

// Each entry is set up with its own flags, so the order of precedence shows: result first, then
// notices, then splash. Only the run's first entry leaves pending notices waiting, and there a new
// configuration asks for the language instead.
TEST_F(TitleStepTest, TheFirstStepFollowsTheResultNoticesAndANewConfiguration)
{
    // First entry of the run: pending notices do not open the notice step.
    GameConfig.optionFlags |= CONFIG_OPTION_RANKING_CONVERTED;
    Title_Initialize();
    mEntered = true;
    EXPECT_EQ(Title.step, TITLE_STEP_LANGUAGE) << "a new configuration asks for the language";
    EXPECT_EQ(Title.newConfig, 1);
    EXPECT_TRUE(Title.flags & TITLE_NOTICES);
    EXPECT_FALSE(GameConfig.flags & CONFIG_FLAG_NEW) << "cleared by the save";
    Title_Release();

    // The flag is set again because the previous entry used it up.
    GameConfig.optionFlags |= CONFIG_OPTION_RANKING_CONVERTED;
    Title_Initialize();
    EXPECT_EQ(Title.step, TITLE_STEP_NOTICE) << "later entries show pending notices";
    Title_Release();

    // Both flags are up at once, so the step has to come from precedence: the result wins over the
    // notices.
    GameConfig.optionFlags |= CONFIG_OPTION_GAME_ENDED | CONFIG_OPTION_RANKING_CONVERTED;
    Title_Initialize();
    EXPECT_EQ(Title.step, TITLE_STEP_RESULT) << "a game just ended";
    EXPECT_FALSE(GameConfig.optionFlags & CONFIG_OPTION_GAME_ENDED);
    Title_Release();

    // Nothing is set before this entry, so the splash also shows that the earlier entries cleared
    // their flags.
    Title_Initialize();
    EXPECT_EQ(Title.step, TITLE_STEP_SPLASH);
    EXPECT_EQ(Title.nextStep, -1);
}

// One row of the reward table: the values put into GameConfig, with total and rewarded going to
// totalPlayTime and rewardPlayTime, then what one call of Title_GrantRewards must leave. Whole
// periods are counted on each running total and subtracted, so the distance between the two times
// alone decides nothing.
struct RewardCase {
    const char* name;
    u32 credits, maxShields, total, rewarded, cleared, optionFlags, unlockFlags;
    u32 wantCredits, wantMaxShields, wantUnlocks, wantNotices;
};

TEST_F(TitleStepTest, RewardsComeFromPlayPeriodsOnTheRunningTotalsAndFromClears)
{
    constexpr u32 kCheck = CONFIG_OPTION_CHECK_REWARDS;
    constexpr u32 kAllUnlocks = 0xF;
    // A credit comes every 54000: from 53999 to 54001 the count goes 0 to 1 and pays one credit
    // for a step of 2, while 54001 to 107999 stays at 1 and pays nothing for 53998. The credit
    // rows hold the shields at 9, since 162000 also crosses 108000 once; the shield row holds the
    // credits at 99 for the same reason.
    const RewardCase cases[] = {
        {"three periods stop at 99", 98, 9, 3 * 54000, 0, 0, kCheck, 0, 99, 9, 0, TITLE_NOTICE_CREDITS},
        {"at 99 nothing is banked", 99, 9, 5 * 54000, 0, 0, kCheck, 0, 99, 9, 0, 0},
        {"a period boundary crossed", 2, 9, 54001, 53999, 0, kCheck, 0, 3, 9, 0, TITLE_NOTICE_CREDITS},
        {"no boundary crossed", 2, 9, 107999, 54001, 0, kCheck, 0, 2, 9, 0, 0},
        {"shields every 108000", 99, 2, 2 * 108000, 0, 0, kCheck, 0, 99, 4, 0, TITLE_NOTICE_SHIELDS},
        {"unchecked time is left", 2, 2, 5 * 108000, 0, 0, 0, 0, 2, 2, 0, 0},
        {"a clear unlocks", 2, 2, 0, 0, 1, 0, 0, 2, 2, 0xB,
         TITLE_NOTICE_OVERDRIVE | TITLE_NOTICE_BOSSRUSH | TITLE_NOTICE_EXTRAS},
        {"a clear with the overdrive fighter", 2, 2, 0, 0, 1, CONFIG_OPTION_CLEARED_OVERDRIVE, 0xB, 2, 2,
         kAllUnlocks, TITLE_NOTICE_BONUS_FIGHTER},
        {"hi-score data", 2, 2, 0, 0, 0, CONFIG_OPTION_RANKING_CONVERTED, 0, 2, 2, 0, TITLE_NOTICE_HISCORE},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are compared for equality below, so notices left from the previous row would
        // fail this one.
        Title.flags = 0;
        GameConfig.credits = c.credits;
        GameConfig.maxInitialShields = c.maxShields;
        GameConfig.totalPlayTime = c.total;
        GameConfig.rewardPlayTime = c.rewarded;
        GameConfig.gamesCleared = c.cleared;
        GameConfig.optionFlags = c.optionFlags;
        GameConfig.unlockFlags = c.unlockFlags;
        // The return value is true exactly when the row raises a notice.
        EXPECT_EQ(Title_GrantRewards(), c.wantNotices != 0);
        EXPECT_EQ(GameConfig.credits, c.wantCredits);
        EXPECT_EQ(GameConfig.maxInitialShields, c.wantMaxShields);
        EXPECT_EQ(GameConfig.unlockFlags, c.wantUnlocks);
        EXPECT_EQ(Title.flags, c.wantNotices);
        if (c.optionFlags & kCheck) {
            // This holds also for the row at 99 credits: the time is used up although it paid
            // nothing, so it can't be claimed after credits are spent.
            EXPECT_EQ(GameConfig.rewardPlayTime, c.total) << "the reward time catches up";
        }
        // The three option flags are one-shot requests and are gone after the call, whether or not
        // they earned anything.
        EXPECT_FALSE(GameConfig.optionFlags & (kCheck | CONFIG_OPTION_CLEARED_OVERDRIVE |
                                               CONFIG_OPTION_RANKING_CONVERTED));
    }
}

TEST_F(TitleStepTest, OnlyTheLastRequestOfAFrameIsCarriedOutAtTheEndOfTheRender)
{
    Enter();
    Frame();
    // A request is only stored in nextStep, so the second one overwrites the first before anything
    // acts on it.
    Title_RequestStep(TITLE_STEP_LOGO);
    Title_RequestStep(TITLE_STEP_RATING);
    EXPECT_EQ(Title.step, TITLE_STEP_SPLASH) << "nothing happens before the render";
    Frame();
    EXPECT_EQ(Title.step, TITLE_STEP_RATING);
    EXPECT_EQ(Title.nextStep, -1);
    // Items 2 and 183 tell which step really ran, since Title.step alone would not show a logo
    // step that was entered and left again.
    EXPECT_FALSE(Active(2)) << "the logo step never ran";
    EXPECT_TRUE(Active(183));
    EXPECT_EQ(FrameCounter, 0u) << "the new step starts from frame 0";
}

TEST_F(TitleStepTest, TheSplashLasts180FramesAndAcceptCutsItShortFromItsTenthFrame)
{
    Enter();
    // The counter starts at 0, so 180 frames cover 0 to 179 and the change needs one more.
    Frames(180);
    EXPECT_EQ(Title.step, TITLE_STEP_SPLASH) << "frames 0 to 179";
    Frame();
    EXPECT_EQ(Title.step, TITLE_STEP_LOGO) << "requested in the update of frame 180";

    Title_Release();
    Enter();
    // Accept is given in each of the ten frames 0 to 9 and must be ignored; the next press falls
    // on frame 10.
    for (int i = 0; i < 10; ++i) {
        Frame({kAccept});
    }
    EXPECT_EQ(Title.step, TITLE_STEP_SPLASH) << "frames 0 to 9 take no input";
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_LOGO);
}

// The quad hides the backdrop; the step's own items and fades lie over it.
TEST_F(TitleStepTest, TheBackdropIsHiddenForTheFirstTenFramesOfAnEntry)
{
    Enter();
    Frame();
    // The items and the fade would also colour the sampled pixel, so they are removed and only the
    // quad and the backdrop remain.
    MenuItem_ClearAll();
    ScreenFade.alpha = 0.0f;
    ScreenFade.target = 0.0f;
    Frames(8);
    std::vector<Pixel> pixels = ReadBackBuffer();
    EXPECT_TRUE(ColourNear(At(pixels, 10, 10), 0xFF000000)) << "frame 9";
    Frame();
    pixels = ReadBackBuffer();
    // The wide tolerance sits in a negated check, so the pixel must be clearly brighter than black
    // and not just a rounding step away.
    EXPECT_FALSE(ColourNear(At(pixels, 10, 10), 0xFF000000, 40)) << "frame 10 shows the backdrop";
}

// Under the language choice's opaque screen the backdrop is left undrawn;
// the items over it must look as they do over a drawn backdrop (the same
// frame drawn again with the screen's alpha a hair under full, which draws
// it and lets 1/255 of it through).
TEST_F(TitleStepTest, AnOpaqueFullScreenItemLeavesTheBackdropUndrawnAndTheItemsUnchanged)
{
    Title_Initialize();
    mEntered = true;
    ASSERT_EQ(Title.step, TITLE_STEP_LANGUAGE);
    Frames(40);
    // Draws without an update in between, so both pictures show the same state and differ only by
    // the alpha changed below.
    const auto render = [&] {
        EXPECT_EQ(mDevice->BeginScene(), D3D_OK);
        Title_Render();
        EXPECT_EQ(mDevice->EndScene(), D3D_OK);
        return ReadBackBuffer();
    };
    ASSERT_TRUE(MenuItem_CoversScreen());
    const std::vector<Pixel> undrawn = render();
    // 254 of 255 is enough to fail the full-cover test and bring the backdrop back.
    MenuItemTable[0].color[3] = 254.0f;
    ASSERT_FALSE(MenuItem_CoversScreen());
    const std::vector<Pixel> drawn = render();
    ASSERT_EQ(undrawn.size(), drawn.size());
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // A leak of 1/255 moves a channel of at most 255 by 1, hence the tolerance of 1.
        differing += !ColourNear(undrawn[i], drawn[i], 1);
    }
    EXPECT_EQ(differing, 0);
    // Two equally wrong pictures would pass the comparison, so two pixels are also checked for
    // their exact colours.
    EXPECT_TRUE(ColourNear(At(undrawn, 10, 10), 0xFF000000, 0));
    EXPECT_TRUE(ColourNear(At(undrawn, 320, 200), 0xFF000060, 0)) << "the band";
}

TEST_F(TitleStepTest, TheLanguageChoiceTakesInputAtOnceAndSwitchesTheTexts)
{
    Title_Initialize();
    mEntered = true;
    ASSERT_EQ(Title.step, TITLE_STEP_LANGUAGE);
    // Starting from 0 makes sure that the 1 read below comes from the choice.
    GameConfig.language = 0;
    Frame({kLeft, kRight});
    EXPECT_EQ(Title.cursor, 1) << "right is tested last";
    // This is only the second frame of the step, so there is no wait as in the splash.
    Frame({kAccept});
    EXPECT_EQ(GameConfig.language, 1u);
    // The choice must reach both the configuration and the running system.
    EXPECT_EQ(Orb::System::mpInstance->mLanguage, 1u);
    EXPECT_EQ(Title.step, TITLE_STEP_SPLASH);
}

TEST_F(TitleStepTest, NoticesShowOneAcceptEachInTheirOwnOrderThenTheLogo)
{
    // Entering and leaving once makes the next entry a later one; the first entry of a run would
    // not open the notice step.
    Enter();
    Title_Release();
    // One clear raises three notices and the converted ranking a fourth, which gives the four
    // presses counted below.
    GameConfig.gamesCleared = 1;
    GameConfig.optionFlags |= CONFIG_OPTION_RANKING_CONVERTED;
    Title_Initialize();
    ASSERT_EQ(Title.step, TITLE_STEP_NOTICE);
    const std::string first = Text(162);
    EXPECT_EQ(first, GetGText(78, 0));
    Frames(30);
    int presses = 0;
    // The limit of 10 ends the loop if a notice never goes away.
    while (Title.step == TITLE_STEP_NOTICE && presses < 10) {
        Frame({kAccept});
        ++presses;
    }
    EXPECT_EQ(presses, 4) << "hi-score, overdrive fighter, boss rush and extras";
    EXPECT_EQ(Title.step, TITLE_STEP_LOGO);
}

TEST_F(TitleStepTest, TheLogoHandsOverToTheAttractDemonstrationsInTurn)
{
    Enter();
    ASSERT_TRUE(RunTo(TITLE_STEP_LOGO));
    Updates(1799);
    Frame();
    ASSERT_EQ(FrameCounter, 1800u);
    // Accept arrives in the very update that starts the leaving, and must not act as a choice on
    // the logo.
    Frame({kAccept});
    EXPECT_TRUE(Title.flags & TITLE_LEAVE_DEMO);
    EXPECT_EQ(Title.step, TITLE_STEP_LOGO) << "input was withdrawn by the leaving";
    Frames(30);
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    Frame();
    EXPECT_EQ(ProcessMode, PROCESS_GAME) << "31 frames after frame 1800";
    EXPECT_EQ(Title.demoIndex, 1);

    // The index runs 1, 2 and back to 0, so there are three demonstrations in the cycle.
    for (int expected : {2, 0}) {
        Main_Release();
        ProcessMode = PROCESS_TITLE;
        Title_Initialize();
        Title.step = TITLE_STEP_LOGO;
        // Starting the leaving by hand skips the 1800 frames of waiting. The 32 frames below match
        // the first pass: frame 1800 itself and the 31 after it.
        Title_StartLeaving(&Title, TITLE_LEAVE_DEMO, 255);
        Frames(32);
        EXPECT_EQ(Title.demoIndex, expected);
    }
}

} // namespace
} // namespace lvtest
