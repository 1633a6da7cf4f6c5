// Stage 4's demos (ids 33 to 36).
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"

namespace {

// The view from above both demos 33 and 34 set.
void SnapAbove()
{
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    // The eye is 0.01 off the point straight above the target. Looking exactly down would put the
    // view direction in line with a vertical up vector, and a look-at matrix then has no defined
    // sideways axis.
    DemoShape_Snap(&ChrCamera, true, D3DXVECTOR3(-0.01f, 16.0f, 0.0f), zero, 0.0f);
    DemoShape_Snap(&StgCamera, true, D3DXVECTOR3(-7.21f, 36.27f, 0.0f), D3DXVECTOR3(15.91f, 6.27f, 0.0f), 0.0f);
}

} // namespace

void DemoUpdate_33(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
        DemoShape_StageStart(true);
    }
}

void DemoEnd_33(DemoStateRecord*)
{
    // Boss mode starts here, but the handler does not return: boss rush gets the same lighting,
    // wave, scroll and views as normal play. The music call at the end stays silent there, because
    // it does not pass `always`.
    if (DemoShape_BossRush()) {
        Demo_BossModeStart(120000);
    }
    Stage_SetLighting(&StageState, StageNo);
    Stage_SetViewMode(0);
    DemoShape_WaveOn();
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.2f, 0.0f, 0.0f);
    SnapAbove();
    DemoShape_Music(8, false, false);
}

void DemoUpdate_34(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
    }
}

void DemoEnd_34(DemoStateRecord*)
{
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.1f, 0.0f, 0.0f);
    SnapAbove();
    Demo_BossModeStart(120000);
    // Passing `always` lets track 9 play in boss rush too.
    DemoShape_Music(9, true, true);
}

void DemoUpdate_35(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPCHRCAM | DF_KEEPSTGCAM;
        if (DemoShape_English()) {
            state->typeRate = 2.5f;
        }
    }
}

void DemoEnd_35(DemoStateRecord*)
{
    Stage_SetViewMode(2);
    DemoShape_Home(false);
    DemoShape_Snap(&ChrCamera, true, D3DXVECTOR3(-11.77f, 2.2f, -5.5f), D3DXVECTOR3(1.44f, 1.21f, 1.25f), -15.0f);
    // The same view as above, raised by 5: the eye goes from 2.2 to 7.2 and the target from 1.21
    // to 6.21, so both cameras keep one direction and roll.
    DemoShape_Snap(&StgCamera, true, D3DXVECTOR3(-11.77f, 7.2f, -5.5f), D3DXVECTOR3(1.44f, 6.21f, 1.25f), -15.0f);
}

void DemoUpdate_36(DemoStateRecord* state)
{
    DemoShape_BossEnd(state, true);
    if (state->frame == 0) {
        PlayerState.flags &= ~DEMO_PLAYER_PASSAGE_FLAGS;
    }
}

void DemoEnd_36(DemoStateRecord*)
{
    DemoShape_StageChange(5, 41);
}
