/*
 * Advances the stage by one step: bonus count-down, pending demo start, stage timeline, demo, then
 * enemy scripts, with the frame counters and input recording last. GameStep_Update keeps this
 * order and works through shared globals; the demo flags decide whether the counters move. The
 * frames recorded here are laid out the way Main_Input.cpp reads them back.
 */
#include "Main/Main_GameStep.h"

#include "KIV/KIV_Input.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Replay.h"
#include "Main/Main_StageTimeline.h"
#include "SaveData.h"

StageTimeline StageTimelineTable[STAGE_COUNT] = {StageTimeline_Stage0, StageTimeline_Stage1, StageTimeline_Stage2,
                                                 StageTimeline_Stage3, StageTimeline_Stage4, StageTimeline_Stage5,
                                                 StageTimeline_Stage6};

namespace {

// The actions whose buttons a replay frame keeps after the four directions.
constexpr u32 kRecordedActions[4] = {2, 3, 4, 5};

void RecordFrame(u32 index)
{
    ReplayBuffer.header.frameCount = index;
    ReplayFrame& frame = ReplayBuffer.frames[index];
    for (u32 button = 0; button < 4; ++button) {
        frame.buttons[button] = KIV_GetButton(static_cast<int>(button));
    }
    for (u32 i = 0; i < 4; ++i) {
        // Slots 4 to 7 are filled by action, not by button, so playback does not depend on the
        // button assignment. ReplaySlotTable must keep the same mapping.
        frame.buttons[4 + i] = KIV_GetButton(GameConfig.buttons[kRecordedActions[i]]);
    }
}

} // namespace

void GameStep_Initialize()
{
    EnemySetController = {};
    Demo_Reset();
}

void GameStep_Update()
{
    if (GameModeFlags & GAMEMODE_FROZEN) {
        return;
    }
    const bool demoRuns = (DemoState.flags & DF_RUN) != 0;
    if ((GameModeFlags & GAMEMODE_BONUS_COUNTDOWN) && !demoRuns) {
        ScoreRecord& stage = StageScores[StageNo < STAGE_SCORE_SLOTS ? StageNo : 0];
        // Stops at 0: with 10 left, 10 - 16 = -6 is stored as 0.
        const s32 left = stage.bossTime - BONUS_COUNTDOWN_STEP;
        stage.bossTime = left > 0 ? left : 0;
    }
    Demo_StartPending();
    if (StageNo < STAGE_COUNT && StageTimelineTable[StageNo]) {
        StageTimelineTable[StageNo]();
    }
    Demo_Update();
    EnemySet_Update();
    // Reads the flags afresh, since the calls above may have started or ended a demo after
    // demoRuns was taken.
    if (!(DemoState.flags & DF_RUN) || (DemoState.flags & DF_GAMERUNS)) {
        ++StageFrame;
        ++ReplayFrameIndex;
        if (!(GameModeFlags & GAMEMODE_REPLAY) && ReplayFrameIndex < REPLAY_FRAME_MAX) {
            RecordFrame(ReplayFrameIndex);
        }
    }
    if (DemoState.flags & DF_STARTFRAME) {
        DemoState.flags &= ~DF_STARTFRAME;
        ++StageFrame;
        ++ReplayFrameIndex;
    }
}

u32 Stage_SetViewMode(u32 mode)
{
    ViewMode = mode;
    return mode;
}
