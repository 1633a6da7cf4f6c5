// The stage timelines: each stage's own choreography, keyed on StageFrame,
// GameSceneNo and the cut-scene step. They start the stage's opening, move
// the game cameras, change the view mode, set the scroll speed, drive the
// fighter into fixed poses and spawn decorative 3D effects. The game step
// calls the current stage's entry of StageTimelineTable once a frame.
#pragma once

#include "Core/OrbTypes.h"

void StageTimeline_Stage0();
void StageTimeline_Stage1();
void StageTimeline_Stage2();
void StageTimeline_Stage3();
void StageTimeline_Stage4();
void StageTimeline_Stage5();
void StageTimeline_Stage6();

// Stage 5's swing: a counter and two values, kept in the first words of
// the cut-scene state's work area, so a cut-scene start clears them.
struct StageSwing {
    s32 counter;
    f32 angle;
    f32 offset;
};
StageSwing StageTimeline_GetSwing();
void StageTimeline_SetSwing(const StageSwing& swing);
