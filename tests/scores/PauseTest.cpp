// The pause's help toggle and leaving, and the continue screen's input
// delay, continue and give-up.
#include "KIV/KIV_Input.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Main.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "SaveData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Steps the pause and continue screens one frame at a time with faked button input. These numbers
// are actions, not buttons: Push looks an action up in GameConfig.buttons, marks that button in
// KIV_ButtonState for a single call of the update function and clears it again. The tests enter a
// screen with Main_Pause or Main_StartContinue and then follow GameModeFlags, PauseRequest and
// ContinueCredits.
constexpr u32 kAccept = 0;
constexpr u32 kCancel = 1;
constexpr u32 kGatling = 2;
constexpr u32 kPause = 6;

class PauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&GameConfig), 0, sizeof(GameConfig));
        std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
        std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
        // Action 0 gets button 4 and action 6 button 10, so code that read an action number as a
        // button would miss the push.
        for (u32 a = 0; a < CONFIG_ACTION_COUNT; ++a) {
            GameConfig.buttons[a] = static_cast<u8>(4 + a);
        }
        GameModeFlags = 0;
        StageNo = 0;
        ContinueCredits = 3;
        Main_ClearPauseRequests();
    }
    // One frame with the action's button pushed (or none).
    template <class Step>
    static void Push(Step step, int action)
    {
        std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
        if (action >= 0) {
            KIV_ButtonState[GameConfig.buttons[action]] = 3;
        }
        step();
        std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
    }
};

TEST_F(PauseTest, GatlingTogglesTheHelpAndPauseLeaves)
{
    Main_Pause();
    EXPECT_TRUE(GameModeFlags & GAMEMODE_PAUSE);
    EXPECT_TRUE(PauseRequest[0] & PAUSE_REQ_HELP);

    Push(Main_UpdatePause, kGatling);
    EXPECT_FALSE(PauseRequest[0] & PAUSE_REQ_HELP);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_PAUSE);
    Push(Main_UpdatePause, kGatling);
    EXPECT_TRUE(PauseRequest[0] & PAUSE_REQ_HELP);
    // Third update since Main_Pause, this one without a push, and PauseRequest[1] stands at 3.
    Push(Main_UpdatePause, -1);
    EXPECT_EQ(PauseRequest[1], 3u);

    Push(Main_UpdatePause, kPause);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_PAUSE);
    EXPECT_FALSE(PauseRequest[0] & PAUSE_REQ_HELP);
}

TEST_F(PauseTest, ContinueIgnoresInputForSixtyFramesThenResetsTheScores)
{
    StageNo = 2;
    std::memcpy(RunScore.name, "ACE", 4);
    RunScore.score = 1000;
    RunScore.destroyed = 5;
    RunScore.framesPlayed = 900;
    // Stage 3 is filled although StageNo is 2, so that the test can see the reset stop at the
    // current stage.
    for (u32 s = 0; s < 4; ++s) {
        StageScores[s].score = 100 + s;
        StageScores[s].framesPlayed = 10 + s;
    }
    Main_StartContinue();
    EXPECT_TRUE(GameModeFlags & GAMEMODE_CONTINUE);
    EXPECT_EQ(ScreenFade.target, 160.0f);

    for (int i = 0; i < 60; ++i) {
        Push(Continue_Update, kAccept);
    }
    EXPECT_TRUE(GameModeFlags & GAMEMODE_CONTINUE);
    EXPECT_EQ(ContinueCredits, 3u);
    EXPECT_EQ(RunScore.score, 1000u);

    // Push 61 is the first one taken: it spends one credit, and the reset keeps the name and play
    // time while clearing score and kills.
    Push(Continue_Update, kAccept);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_CONTINUE);
    EXPECT_TRUE(GameModeFlags & GAMEMODE_CONTINUE_USED);
    EXPECT_EQ(ContinueCredits, 2u);
    EXPECT_EQ(GameConfig.continuesUsed, 1u);
    EXPECT_EQ(ScreenFade.target, 0.0f);
    EXPECT_STREQ(RunScore.name, "ACE");
    EXPECT_EQ(RunScore.score, 0u);
    EXPECT_EQ(RunScore.destroyed, 0u);
    EXPECT_EQ(RunScore.framesPlayed, 900u);
    for (u32 s = 0; s <= 2; ++s) {
        EXPECT_EQ(StageScores[s].score, 0u) << s;
        EXPECT_EQ(StageScores[s].framesPlayed, 10 + s) << s;
    }
    EXPECT_EQ(StageScores[3].score, 103u); // not played yet
}

TEST_F(PauseTest, CancelGivesUpWithoutSpendingACredit)
{
    Main_StartContinue();
    // The sixty frames in which input is ignored have to pass first, or the Cancel push would be
    // lost.
    for (int i = 0; i < 60; ++i) {
        Push(Continue_Update, -1);
    }
    Push(Continue_Update, kCancel);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_CONTINUE);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_CONTINUE_USED);
    EXPECT_EQ(ContinueCredits, 3u);
}

} // namespace
