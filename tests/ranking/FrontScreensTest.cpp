// The name entry, statistics, result and high-score steps driven through
// the title with one-frame button presses.
#include "LoopbackServer.h"
#include "Main/Main_Score.h"
#include "SaveData.h"
#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "System.h"
#include "TitleFixture.h"
#include "Title/Title_Ranking.h"
#include "Title/Title_RankingNet.h"

#include <cstdlib>
#include <cstring>

namespace lvtest {
namespace {

// Each helper advances the title by whole frames, so the number of calls also decides when a
// screen begins to take input.
class FrontScreensTest : public TitleTest {
protected:
    void Press(int button, int times = 1)
    {
        // One frame per press, so a count of 3 moves the cursor three times.
        for (int i = 0; i < times; ++i) {
            Frame({button});
        }
    }
    // The step from the main menu, input accepted.
    void Open(s32 step)
    {
        ToMainMenu();
        Jump(step);
    }
    void Jump(s32 step)
    {
        // The request takes effect in the next frame, and ten more pass before input counts. A
        // failed assertion here leaves this helper only, not the calling test.
        Title_RequestStep(step);
        Frame();
        ASSERT_EQ(Title.step, step);
        Frames(10);
    }
    // Stops at the first zero byte, so leftovers behind it stay unseen.
    std::string Name() const { return GameConfig.playerName; }
};

TEST_F(FrontScreensTest, NameEntryTypesFromTheGridAndEditsInPlace)
{
    std::memset(GameConfig.playerName, 0, sizeof(GameConfig.playerName));
    Open(TITLE_STEP_NAME);
    // Empty name: Cancel and Backspace do nothing.
    Press(kCancel);
    EXPECT_EQ(Name(), "");
    Frame({kAccept}); // "a" at row 0, column 0
    Press(kLeft); // wraps to column 13
    Frame({kAccept});
    Press(kDown, 4);
    Frame({kAccept}); // row 4, column 13
    Press(kUp, 3);
    Press(kLeft);
    Frame({kAccept}); // row 1, column 12
    // Moving up or down keeps the column: from row 4, column 13, three up and one left give row 1,
    // column 12, the "(".
    EXPECT_EQ(Name(), "an_(");
    // "Space", then "Backspace" on row 5.
    Press(kDown, 4);
    Frame({kAccept});
    Press(kRight);
    Frame({kAccept});
    Frame({kAccept});
    // The space made five characters; the first Backspace removes it and the second removes the
    // "(".
    EXPECT_EQ(Name(), "an_");
    // With text present Cancel deletes one character instead of leaving the screen.
    Press(kCancel);
    EXPECT_EQ(Name(), "an");
    // Up from row 0 lands on "Ok", which returns to the options.
    Press(kDown); // "Ok"
    Press(kDown); // wraps to grid row 0
    Press(kUp);
    EXPECT_EQ(Title.cursor, 6);
    Press(kLeft);
    // "Ok" stands alone on its row, so Left has nowhere to go.
    EXPECT_EQ(Title.cursor, 6);
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_OPTION);
    EXPECT_EQ(Name(), "an");
}

TEST_F(FrontScreensTest, NameEntryStopsAtFifteenAndFillsAnEmptyName)
{
    std::strcpy(GameConfig.playerName, "ABCDEFGHIJKLMNO");
    Open(TITLE_STEP_NAME);
    // The cursor starts on "a", so this would be the sixteenth character and must be dropped.
    Frame({kAccept});
    EXPECT_EQ(Name(), "ABCDEFGHIJKLMNO");
    Press(kCancel, 15);
    // Compares the whole buffer, which Name() cannot do: each deletion has to zero its byte, not
    // just shorten the string.
    EXPECT_EQ(std::string(GameConfig.playerName, PLAYER_NAME_SIZE), std::string(PLAYER_NAME_SIZE, '\0'));
    Press(kUp);
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_OPTION);
    // Leaving through "Ok" with nothing typed puts in the default name.
    EXPECT_EQ(Name(), "Anonymous");
}

TEST_F(FrontScreensTest, StatisticsShowTheConfigurationTotals)
{
    // Set after the title's entry, which banks play time into rewards.
    ToMainMenu();
    GameConfig.gamesPlayed = 12;
    GameConfig.totalPlayTime = 3723000;
    // Larger than 32 bits can hold, so a narrowed total would show.
    GameConfig.totalScore = 5000000000ull;
    GameConfig.totalDestroyed = 9;
    GameConfig.totalGatlingHits = 1;
    GameConfig.totalWinderHits = 2;
    GameConfig.totalLockonHits = 3;
    GameConfig.gamesCleared = 4;
    Jump(TITLE_STEP_STATS);
    EXPECT_EQ(Text(55), "12\n");
    // Play time is in frames, 60 a second: 3723000 / 60 = 62050 seconds, which is 17 h 14 min 10
    // s.
    EXPECT_EQ(Text(57), "17:14:10\n");
    EXPECT_EQ(Text(59), "5000000000\n");
    // The total comes first, then gatling, winder and lock-on hits.
    EXPECT_EQ(Text(61), "9 (1/2/3)\n");
    EXPECT_EQ(Text(63), "4\n");
    Press(kUp); // wraps to "Back"
    EXPECT_EQ(Title.cursor, 5);
    Frame({kAccept});
    EXPECT_EQ(Title.step, TITLE_STEP_MENU);
}

TEST_F(FrontScreensTest, ResultShowsTheRunAndWaitsForFrameThirty)
{
    // The two passes differ only in the notice flag, which decides the step that follows the
    // result.
    for (const bool notices : {false, true}) {
        SCOPED_TRACE(notices);
        std::memset(&LastRunEntry, 0, sizeof(LastRunEntry));
        std::strcpy(LastRunEntry.ranked.name, "Pilot");
        LastRunEntry.ranked.score = 4321;
        LastRunEntry.framesPlayed = 3930;
        // The run's own record comes first; the stages follow it.
        LastRunEntry.records[0].score = 4321;
        LastRunEntry.records[0].framesPlayed = 3930;
        for (int stage = 0; stage < 4; ++stage) {
            LastRunEntry.records[1 + stage].score = 10 * (stage + 1);
            LastRunEntry.records[1 + stage].framesPlayed = 1;
        }
        Open(TITLE_STEP_RESULT);
        if (notices) {
            Title.flags |= TITLE_NOTICES;
        }
        EXPECT_EQ(Text(171), "Pilot");
        EXPECT_EQ(Text(172), "4321    ");
        // 3930 / 60 = 65.5 seconds; the half second is cut off.
        EXPECT_EQ(Text(173), "01min.05sec.");
        EXPECT_EQ(Text(174), "      10");
        EXPECT_EQ(Text(177), "      40");
        // Four stages were filled, shown at 174 to 177; the zeroed records after them show a dash.
        EXPECT_EQ(Text(178), "    -");
        EXPECT_EQ(Text(180), "    -");
        Frame({kAccept}); // frame 11: too early
        EXPECT_EQ(Title.step, TITLE_STEP_RESULT);
        // Ten frames in Jump, the early press and these 20 make 31, so the next press is past the
        // wait.
        Frames(20);
        Frame({kAccept});
        EXPECT_EQ(Title.step, notices ? TITLE_STEP_NOTICE : TITLE_STEP_LOGO);
        TearDown();
        // Gives the second pass a fresh title. After the last pass it also leaves a live fixture
        // for the TearDown that the framework itself calls.
        SetUp();
    }
}

TEST_F(FrontScreensTest, HighScoreViewsAndFilters)
{
    // A host left in the environment would make the online view ask a real server.
    unsetenv("LUMIVEX_RANKING_HOST");
    std::memset(&GameRanking, 0, sizeof(GameRanking));
    RankingEntry& best = GameRanking.tables[0].groups[0][0];
    best.flags = RANKING_ENTRY_USED;
    best.time.wYear = 2011;
    best.time.wMonth = 3;
    best.time.wDay = 9;
    best.framesPlayed = 3700 * 60;
    std::strcpy(best.ranked.name, "Ace");
    best.ranked.score = 777;
    // The run's own record comes first; scene 1 is the stage record after it.
    best.records[0] = best.ranked;
    best.records[0].framesPlayed = best.framesPlayed;
    best.records[1].score = 500;
    best.records[1].framesPlayed = 60;
    GameConfig.unlockFlags = CONFIG_UNLOCK_EXTRA_FIGHTER;
    Open(TITLE_STEP_RANKING);
    EXPECT_EQ(Text(32), " 1st      777 pts");
    EXPECT_EQ(Text(33), " 2nd   (No Record)");
    EXPECT_NE(Text(51).find(" Ace\n\n              500\n         --------\n"), std::string::npos) << Text(51);
    // 3700 seconds are 61 min 40 s; minutes run past 60 without turning into hours.
    EXPECT_NE(Text(51).find("\n  61:40  "), std::string::npos);

    // The fighter filter skips the locked overdrive.
    Press(kUp, 3); // wraps to 13, then 12, 11
    ASSERT_EQ(Title.cursor, 11);
    // Right goes to 0, skips the locked 1, reaches 2 and then wraps to -1, which stands for no
    // filter.
    const s32 filters[] = {0, 2, -1};
    for (const s32 filter : filters) {
        Press(kRight);
        EXPECT_EQ(Title.startIndex, filter);
    }
    // Left of "Total" is "Online": without a host it asks nothing.
    Press(kUp);
    Press(kLeft);
    EXPECT_EQ(Title.startStage, RANKING_VIEW_ONLINE);
    EXPECT_EQ(Text(46), "Online");
    // Broken to stay on the screen from x 360.
    EXPECT_EQ(Text(51), "The online ranking is not\navailable.");
    // The local best is not shown in its place, so the row is empty.
    EXPECT_EQ(Text(32), " 1st   (No Record)");
    Press(kRight);
    EXPECT_EQ(Title.startStage, RANKING_VIEW_TOTAL);
    // "By Scene": the rows cannot be chosen.
    Press(kRight);
    EXPECT_EQ(Title.startStage, RANKING_VIEW_SCENES);
    Press(kUp);
    // Up from 10 passes over the rows and wraps straight to 13; Down wraps back to 10.
    EXPECT_EQ(Title.cursor, 13);
    Press(kDown);
    EXPECT_EQ(Title.cursor, 10);
    Press(kCancel);
    EXPECT_EQ(Title.step, TITLE_STEP_MENU);
}

TEST_F(FrontScreensTest, RegistrationOpensTheOnlineViewOfTheFilter)
{
    LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    setenv("LUMIVEX_RANKING_HOST", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
    server.Serve("/lumivex/ranking/upload.php", "ok");
    std::string document = "[";
    // Thirteen rows spill onto a second page. Only the last carries the ID 0xbeef, matching the
    // installId set below, so it is the player's own row.
    for (int row = 0; row < 13; ++row) {
        document += FormatString("%s{\"Name\":\"R%d\",\"Score\":\"%d\",\"CreateDate\":\"2011-3-9 1:2:3\","
                                      "\"ID\":\"%x\"}",
                                      row ? "," : "", row, 100 - row, row == 12 ? 0xbeefu : 1u);
    }
    server.Serve("/lumivex/ranking/data/rankingOverDrive.json", document + "]");
    ToMainMenu();
    GameConfig.installId = 0xbeef;
    GameConfig.unlockFlags = CONFIG_UNLOCK_OVERDRIVE;
    std::memset(&GameRanking, 0, sizeof(GameRanking));
    // The fighter flag makes this entry belong to filter 1, the one chosen before registering.
    GameRanking.tables[0].groups[0][0].flags = RANKING_ENTRY_USED | RANKING_ENTRY_FIGHTER1;
    GameRanking.tables[0].groups[0][0].time.wYear = 2011;
    // Clears what an earlier upload in the same process may have left.
    std::memset(&LastUploadTime, 0, sizeof(LastUploadTime));
    Jump(TITLE_STEP_RANKING);
    Press(kUp, 3);
    Press(kRight, 2); // filter 1, overdrive
    ASSERT_EQ(Title.startIndex, 1);
    Press(kDown);
    ASSERT_EQ(Title.cursor, 12);
    Frame({kAccept});
    EXPECT_EQ(Title.startStage, RANKING_VIEW_ONLINE);
    EXPECT_EQ(Text(187), GetGText(86, 0));
    EXPECT_EQ(Text(47), "Vexwing (Overdrive)");
    // The own row is on page 1, shown there as its third row.
    EXPECT_EQ(Title.startFlags, 1u);
    EXPECT_EQ(Title.stepWords[0], 1);
    // Page 1 starts at row 10, which is 11th with 100 - 10 = 90 points.
    EXPECT_EQ(Text(32), "11th       90 pts");
    EXPECT_EQ(OnlineOwnRow, 12);
    // Row 12 is two below the page's first row, so its item is 32 + 2 = 34; only the own row
    // pulses, not the first.
    EXPECT_TRUE(MenuItemTable[34].flags & MENUITEM_PULSE);
    EXPECT_FALSE(MenuItemTable[32].flags & MENUITEM_PULSE);
    // The environment outlives the test, while the server stops with it.
    unsetenv("LUMIVEX_RANKING_HOST");
}

TEST(RankingDateTest, DateLinesFollowTheLocale)
{
    SYSTEMTIME time {};
    time.wYear = 2011;
    time.wMonth = 3;
    time.wDay = 9;
    struct Case {
        u32 locale;
        bool shortYear;
        const char* line;
    };
    // The locale sets the order: year first for 1041, month first for 1033, day first for 2057.
    // The short form keeps the last two digits of the year.
    const Case cases[] = {
        {1041, true, "11/03/09\n"},
        {1041, false, "2011/03/09\n"},
        {1033, true, "03/09/11\n"},
        {2057, true, "09/03/11\n"},
    };
    for (const Case& c : cases) {
        // Starts with text in place, so overwriting instead of appending would fail.
        std::string text = "x";
        Ranking_AppendDate(&text, time, c.locale, c.shortYear);
        EXPECT_EQ(text, std::string("x") + c.line);
    }
}

} // namespace
} // namespace lvtest
