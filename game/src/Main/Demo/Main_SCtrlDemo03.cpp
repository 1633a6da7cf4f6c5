// Stage 2's demos (ids 17 to 20).
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main_Camera.h"
#include "Main/Main.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Stage.h"

void DemoUpdate_17(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
        DemoShape_StageStart(true);
    }
}

// Hands stage 2 over to play. Lighting, view, home place and scroll are set in both modes; only
// the last choice differs, as boss rush goes straight into boss mode while normal play starts
// track 4.
void DemoEnd_17(DemoStateRecord*)
{
    DemoShape_WaveOn();
    Stage_SetLighting(&StageState, StageNo);
    Stage_SetViewMode(0);
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.3f, 0.0f, 0.0f);
    DemoShape_ScrollCopies(6);
    if (DemoShape_BossRush()) {
        Demo_BossModeStart(60000);
    } else {
        DemoShape_Music(4, false, false);
    }
    StgCamera.flags |= GAMECAMERA_MANUAL;
}

void DemoUpdate_18(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
    }
}

void DemoEnd_18(DemoStateRecord*)
{
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.3f, 0.0f, 0.0f);
    DemoShape_Snap(&StgCamera, true, D3DXVECTOR3(-28.27f, 39.31f, -9.52f), D3DXVECTOR3(-3.44f, -5.21f, -1.24f),
                   -21.16f);
    Demo_BossModeStart(60000);
    Demo_Request(DF_REQCLEAR, 19, 2);
    DemoShape_Music(5, false, true);
}

void DemoUpdate_19(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
        // Closes the boss mode that DemoEnd_18 started; the frame test makes this run once.
        Demo_BossModeEnd(1);
        DemoShape_Lights(D3DXVECTOR3(0.9f, 0.9f, 0.9f), D3DXVECTOR3(0.4f, 0.4f, 0.4f));
        if (DemoShape_English()) {
            state->typeRate = 1.75f;
        }
    }
}

void DemoEnd_19(DemoStateRecord* state)
{
    const D3DXVECTOR3 at(-15.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    // The step tells how far the demo got before it ended, so an enemy not yet brought in is
    // spawned now. Step 0 spawns types 19 and 23, step 1 spawns 23 alone, step 2 or more spawns
    // neither.
    if (state->step < 1) {
        Enemy_Spawn(19, &at, &zero, nullptr, -1);
    }
    if (state->step < 2) {
        Enemy_Spawn(23, &at, &zero, nullptr, -1);
    }
    // Cleared after both tests above, which need the old value.
    state->step = 0;
    Stage_SetViewMode(1);
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.3f, 0.0f, 0.0f);
    DemoShape_Snap(&StgCamera, true, D3DXVECTOR3(0.0f, 0.0f, -12.0f), zero, 0.0f);
    Demo_BossModeStart(90000);
    Demo_Request(DF_REQCLEAR, 20, 3);
}

void DemoUpdate_20(DemoStateRecord* state)
{
    // Needs no frame test here, since the shared shape acts on frame 0 by itself.
    DemoShape_BossEnd(state, true);
}

void DemoEnd_20(DemoStateRecord*)
{
    DemoShape_StageChange(3, 25);
}
