// The game step's order and counters, and the replay-aware queries over the
// frames it records.
#include "KIV/KIV_Input.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Input.h"
#include "Main/Main_Replay.h"
#include "SaveData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the game step by hand, without window or device: a test sets the globals for buttons,
// mode flags, cut-scene flags and stage, calls GameStep_Update and reads back the counters and the
// replay buffer. Outside playback the step writes the input into the buffer, and during playback
// the Input queries answer from there. This trace collects what a stage timeline saw when it was
// called.
std::vector<std::string> s_trace;

// Notes StageFrame as it stands during the call, which tells whether the timeline ran before or
// after the counter moved.
void TimelineOfStage3()
{
    s_trace.push_back("timeline 3 at " + std::to_string(StageFrame));
}

class GameStepTest : public ::testing::Test {
protected:
    // Also called by hand between the cases of one test, so it must bring back the full starting
    // state each time. Clearing 64 replay frames is enough, as no test here records more than 24.
    void SetUp() override
    {
        GameModeFlags = 0;
        StageNo = 0;
        StageFrame = 0;
        ReplayFrameIndex = 0;
        std::memset(StageScores, 0, sizeof(StageScores));
        std::memset(&DemoState, 0, sizeof(DemoState));
        std::memset(&ReplayBuffer.header, 0, sizeof(ReplayBuffer.header));
        std::memset(ReplayBuffer.frames, 0, 64 * sizeof(ReplayFrame));
        std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
        // Puts action n on button n + 4, so action 2 is button 6 and action 5 is button 9.
        const u8 buttons[CONFIG_ACTION_COUNT] = {4, 5, 6, 7, 8, 9, 10, 11};
        std::memcpy(GameConfig.buttons, buttons, sizeof(buttons));
        s_trace.clear();
        // The stages' own timelines open their cut-scenes at frame 0; the
        // tests here put in their own.
        std::memset(StageTimelineTable, 0, sizeof(StageTimelineTable));
    }
    // Takes out the timelines a test put in and ends any playback mode, as these globals outlive
    // the fixture.
    void TearDown() override
    {
        std::memset(StageTimelineTable, 0, sizeof(StageTimelineTable));
        GameModeFlags = 0;
    }
};

TEST_F(GameStepTest, CountsFramesAndRecordsTheInputOfEachStep)
{
    KIV_ButtonState[1] = KIV_BUTTON_HELD; // down
    KIV_ButtonState[7] = KIV_BUTTON_PRESSED; // action 3's button
    KIV_ButtonState[4] = KIV_BUTTON_PRESSED; // Accept: not recorded
    GameStep_Update();
    EXPECT_EQ(StageFrame, 1u);
    EXPECT_EQ(ReplayFrameIndex, 1u);
    EXPECT_EQ(ReplayBuffer.header.frameCount, 1u);
    // Bytes 0 to 3 take buttons 0 to 3 directly, and actions 2 to 5 follow in bytes 4 to 7. Action
    // 3 on button 7 therefore lands in byte 5, while Accept, action 0 on button 4, has no byte.
    // The counter moves before the write, so the first record is frame 1.
    const u8 expected[REPLAY_FRAME_BUTTONS] = {0, KIV_BUTTON_HELD, 0, 0, 0, KIV_BUTTON_PRESSED, 0, 0};
    EXPECT_EQ(std::memcmp(ReplayBuffer.frames[1].buttons, expected, sizeof(expected)), 0);
    EXPECT_EQ(ReplayBuffer.frames[0].buttons[1], 0) << "frame 0 is never written";
}

TEST_F(GameStepTest, AFrozenStepDoesNothing)
{
    StageNo = 3;
    StageTimelineTable[3] = TimelineOfStage3;
    // Everything that could act is armed, the timeline, the countdown and the extra step, so that
    // each check below would catch a part that ran despite the freeze.
    GameModeFlags = GAMEMODE_FROZEN | GAMEMODE_BONUS_COUNTDOWN;
    StageScores[3].bossTime = 100;
    DemoState.flags = DF_STARTFRAME;
    GameStep_Update();
    EXPECT_TRUE(s_trace.empty());
    EXPECT_EQ(StageFrame, 0u);
    EXPECT_EQ(ReplayFrameIndex, 0u);
    EXPECT_EQ(StageScores[3].bossTime, 100);
    EXPECT_EQ(DemoState.flags, DF_STARTFRAME);
}

TEST_F(GameStepTest, TheTimelineRunsBeforeTheCountersAdvance)
{
    StageNo = 3;
    StageTimelineTable[3] = TimelineOfStage3;
    GameStep_Update();
    GameStep_Update();
    EXPECT_EQ(s_trace, (std::vector<std::string>{"timeline 3 at 0", "timeline 3 at 1"}));
    StageNo = 4; // an empty entry is skipped
    GameStep_Update();
    EXPECT_EQ(s_trace.size(), 2u);
    EXPECT_EQ(StageFrame, 3u);
}

TEST_F(GameStepTest, TheBonusCountDownStopsAtZeroAndWaitsForCutScenes)
{
    StageNo = 2;
    GameModeFlags = GAMEMODE_BONUS_COUNTDOWN;
    StageScores[2].bossTime = 40;
    GameStep_Update();
    // A step takes off 16: 40 becomes 24.
    EXPECT_EQ(StageScores[2].bossTime, 24);
    DemoState.flags = DF_RUN;
    GameStep_Update();
    EXPECT_EQ(StageScores[2].bossTime, 24) << "held while a cut-scene runs";
    DemoState.flags = 0;
    // Two steps are needed from 24: the first leaves 8, and the second stops at 0 instead of going
    // to -8.
    GameStep_Update();
    GameStep_Update();
    EXPECT_EQ(StageScores[2].bossTime, 0);
}

TEST_F(GameStepTest, CutScenesHoldTheCountersUnlessTheyLetTheGameRun)
{
    // A step counts 1 unless a cut-scene runs without DF_GAMERUNS, and DF_STARTFRAME adds 1 of its
    // own. Only the ordinary step records, and only outside playback: with DF_RUN and
    // DF_STARTFRAME the counters move by 1 and nothing is written.
    struct Case {
        u32 demoFlags;
        u32 replayFlag;
        u32 frameAdvance;
        bool recorded;
    };
    const Case cases[] = {
        {DF_RUN, 0, 0, false},
        {DF_RUN | DF_GAMERUNS, 0, 1, true},
        {DF_RUN | DF_STARTFRAME, 0, 1, false}, // the step a cut-scene starts in
        {DF_STARTFRAME, 0, 2, true},
        {DF_STARTFRAME, GAMEMODE_REPLAY, 2, false},
        {0, GAMEMODE_REPLAY, 1, false},
    };
    for (const Case& c : cases) {
        SetUp();
        KIV_ButtonState[0] = KIV_BUTTON_HELD;
        DemoState.flags = c.demoFlags;
        GameModeFlags = c.replayFlag;
        GameStep_Update();
        EXPECT_EQ(StageFrame, c.frameAdvance) << c.demoFlags << " " << c.replayFlag;
        EXPECT_EQ(ReplayFrameIndex, c.frameAdvance) << c.demoFlags << " " << c.replayFlag;
        // Even where the counters end at 2 the input is found in frame 1, so the extra step comes
        // after the recording and does not shift it.
        EXPECT_EQ(ReplayBuffer.frames[1].buttons[0] == KIV_BUTTON_HELD, c.recorded) << c.demoFlags;
        EXPECT_EQ(DemoState.flags & DF_STARTFRAME, 0u) << "the extra step is taken once";
    }
}

TEST_F(GameStepTest, RecordingStopsAtTheCapWhileTheCountersGoOn)
{
    ReplayFrameIndex = REPLAY_FRAME_MAX - 1;
    // An arbitrary mark: a recorded step would overwrite it with the new frame index.
    ReplayBuffer.header.frameCount = 7;
    GameStep_Update();
    EXPECT_EQ(ReplayFrameIndex, REPLAY_FRAME_MAX);
    EXPECT_EQ(ReplayBuffer.header.frameCount, 7u);
}

// What the player's code would see on each frame: the queries run after the
// game step, as in the game frame.
std::vector<std::string> Observe(const std::vector<std::vector<u8>>& inputs)
{
    // Each frame gives one string, five letters for each of actions 2 to 5 and then three for each
    // of buttons 0 to 3. A dot means no, so two runs can be compared as plain text.
    std::vector<std::string> seen;
    for (const std::vector<u8>& states : inputs) {
        // Cleared on each frame, so states a shorter input list leaves out count as up.
        std::memset(KIV_ButtonState, 0, sizeof(KIV_ButtonState));
        for (size_t i = 0; i < states.size(); ++i) {
            KIV_ButtonState[i] = states[i];
        }
        GameStep_Update();
        std::string line;
        for (u32 action = 2; action <= 5; ++action) {
            line += Input_ActionHeld(action, false) ? 'H' : '.';
            line += Input_ActionPushed(action, false) ? 'P' : '.';
            line += Input_ActionReleased(action, false) ? 'R' : '.';
            line += Input_ActionPushedOrRepeat(action, false) ? 'A' : '.';
            line += Input_ActionUp(action, false) ? 'U' : '.';
        }
        for (u32 button = 0; button < 4; ++button) {
            line += Input_ButtonHeld(button, false) ? 'h' : '.';
            line += Input_ButtonPushed(button, false) ? 'p' : '.';
            line += Input_ButtonPushedOrRepeat(button, false) ? 'a' : '.';
        }
        seen.push_back(line);
    }
    return seen;
}

TEST_F(GameStepTest, PlaybackAnswersAsTheRecordingDid)
{
    // Gatling (action 2, button 6) pushed, held 20 frames with repeat from
    // frame 16, released; the stick up on some frames; BIT (button 9) tapped.
    std::vector<std::vector<u8>> inputs;
    for (int frame = 0; frame < 24; ++frame) {
        std::vector<u8> states(KIV_BUTTON_COUNT, 0);
        if (frame == 0) {
            states[6] = KIV_BUTTON_PRESSED;
        } else if (frame < 20) {
            states[6] = frame >= 16 ? KIV_BUTTON_REPEAT : KIV_BUTTON_HELD;
        } else if (frame == 20) {
            states[6] = KIV_BUTTON_RELEASED;
        }
        // Pressed on frames 1, 6, 11 and so on, held on the next and then straight back to 0, with
        // no released state in between.
        states[0] = frame % 5 == 1 ? KIV_BUTTON_PRESSED : frame % 5 == 2 ? KIV_BUTTON_HELD : 0;
        states[9] = frame == 7 ? KIV_BUTTON_PRESSED : frame == 8 ? KIV_BUTTON_RELEASED : 0;
        inputs.push_back(states);
    }
    const std::vector<std::string> recorded = Observe(inputs);
    // On the first frame the action is held, newly pushed and so also pushed-or-repeat. On frame
    // 19 it is held and repeating, which must not read as a new push.
    EXPECT_EQ(recorded[0].substr(0, 5), "HP.A.");
    EXPECT_EQ(recorded[19].substr(0, 5), "H..A.");

    // Only the counters go back; the recorded frames stay in the buffer. Starting from 0 makes the
    // first step move to frame 1, where the recording began.
    StageFrame = 0;
    ReplayFrameIndex = 0;
    GameModeFlags = GAMEMODE_REPLAY;
    // Live input during playback is something else entirely.
    std::vector<std::vector<u8>> other(inputs.size(), std::vector<u8>(KIV_BUTTON_COUNT, KIV_BUTTON_HELD));
    // With all live buttons held, an answer taken from live input would break the match, so equal
    // strings show that the buffer alone was asked.
    EXPECT_EQ(Observe(other), recorded);
}

TEST_F(GameStepTest, PlaybackLeavesUnrecordedInputNeitherHeldNorUp)
{
    GameModeFlags = GAMEMODE_REPLAY;
    // Points at a frame SetUp has cleared, so what the recording covers reads as up.
    ReplayFrameIndex = 1;
    std::memset(KIV_ButtonState, KIV_BUTTON_PRESSED, sizeof(KIV_ButtonState));
    // These actions have no byte in a frame, so playback cannot know their state and denies held
    // and up alike.
    for (u32 action : {0u, 1u, 6u, 7u}) {
        EXPECT_FALSE(Input_ActionPushed(action, false)) << action;
        EXPECT_FALSE(Input_ActionHeld(action, false)) << action;
        EXPECT_FALSE(Input_ActionUp(action, false)) << action;
        EXPECT_TRUE(Input_ActionPushed(action, true)) << "live input is still there";
    }
    EXPECT_FALSE(Input_ButtonUp(4, false));
    EXPECT_FALSE(Input_ButtonHeld(19, false));
    EXPECT_TRUE(Input_ButtonUp(2, false)) << "a recorded byte of 0 is up";

    // The counter can reach this value, since it goes on after recording has stopped at the cap.
    ReplayFrameIndex = REPLAY_FRAME_MAX;
    EXPECT_FALSE(Input_ButtonUp(2, false)) << "past the recording nothing is up";
    EXPECT_FALSE(Input_ActionUp(2, false));
    EXPECT_TRUE(Input_ButtonPushed(2, true));
}

} // namespace
