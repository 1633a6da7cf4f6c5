// Stage 1's demos (ids 9 to 13).
#include "Effect/Effect3D.h"
#include "KIV/KIV_Random.h"
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_Trail.h"
#include "System.h"

void DemoUpdate_9(DemoStateRecord* state)
{
    if (state->frame == 0) {
        DemoShape_StageStart(true);
    }
    // The remaster reaches both marks 200 frames sooner; the middle phase lasts 140 frames either
    // way.
    const bool remaster = (GameModeFlags & GAMEMODE_REMASTER) != 0;
    const u32 t1 = remaster ? 50 : 250;
    const u32 t2 = remaster ? 190 : 390;
    if (state->frame < t1) {
        // Phases follow the demo frame but spawns follow FrameCounter, so the rhythm does not
        // restart with the demo.
        if (FrameCounter % 10 == 0) {
            DemoShape_Cloud(10, 50.0f, -12.0f, -10.0f, -20.0f, 20.0f);
        }
    } else if (state->frame < t2) {
        if (FrameCounter % 8 == 0) {
            DemoShape_Cloud(11, 20.0f, -10.0f, -7.0f, -5.0f, 5.0f);
        }
    } else if (FrameCounter % 2 == 0 && PlayerState.position.y < -4.0f) {
        // Spray where the fighter skims the sea.
        const D3DXVECTOR3 at(PlayerState.position.x, -12.0f, PlayerState.position.z);
        const D3DXVECTOR3 direction(-1.0f, 0.0f, 0.0f);
        Effect3D_SpawnAtVec(1, 101, 23, &at, &direction);
    }
    if (state->frame >= t2 + 20) {
        StageState.scrollDrawMode = 4;
    }
}

void DemoEnd_9(DemoStateRecord*)
{
    // The waves wait for the cut-scene's end, however early it is skipped.
    DemoShape_WaveOn();
    StageState.bgModel = StageModels[2];
    Stage_SetLighting(&StageState, StageNo);
    Stage_SetViewMode(1);
    DemoShape_Lights(D3DXVECTOR3(0.9f, 0.9f, 0.9f), D3DXVECTOR3(0.4f, 0.4f, 0.4f));
    // DemoUpdate_9 sets this only from frame t2 + 20, 210 or 410, so an earlier skip depends on it
    // being set again.
    StageState.scrollDrawMode = 4;
    Player_EndRibbonTrails();
    PlayerState.flags &= ~PLAYER_FLAG_SHADOWS;
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.4f, 0.0f, 0.0f);
    DemoShape_ScrollCopies(6);
    // The boss rush goes straight into the timed fight, which in normal play begins in DemoEnd_11.
    if (DemoShape_BossRush()) {
        Demo_BossModeStart(140000);
    } else {
        DemoShape_Music(2, false, false);
    }
}

void DemoUpdate_10(DemoStateRecord* state)
{
    if (state->frame == 0) {
        // Pays the count-down, if one is running, but does not raise DF_STAGERESULT: the stage is
        // not over yet.
        Demo_BossModeEnd(1);
    }
}

void DemoEnd_10(DemoStateRecord*)
{
    const D3DXVECTOR3 at(6.0f, 0.0f, 0.0f);
    // Thirty-two enemies leave one point, each turned at random in radians.
    for (s32 n = 0; n < 32; ++n) {
        D3DXVECTOR3 angles;
        angles.x = KIV_RandFloat(0, 0.0f, 2.0f * DEMO_PI);
        angles.y = KIV_RandFloat(0, 0.0f, 2.0f * DEMO_PI);
        angles.z = KIV_RandFloat(0, 0.0f, 2.0f * DEMO_PI);
        Enemy_Spawn(13, &at, &angles, nullptr, -1);
    }
    Stage_SetViewMode(2);
    PlayerState.position = D3DXVECTOR3(-7.0f, 0.0f, 0.0f);
    // Demo 11 follows once they are cleared. DF_NOSKIP lasts into it because DemoEnd has already
    // run and Demo_Start leaves the bit alone.
    Demo_Request(DF_REQCLEAR | DF_NOSKIP, 11, 2);
}

void DemoEnd_11(DemoStateRecord*)
{
    StageFrame = 10000;
    Stage_SetViewMode(1);
    PlayerState.position = D3DXVECTOR3(-5.0f, 0.0f, 0.0f);
    Demo_BossModeStart(140000);
    // The next link of the chain: demo 12 starts when the enemies of this fight are gone.
    Demo_Request(DF_REQCLEAR | DF_NOSKIP, 12, 3);
    DemoShape_Music(3, false, true);
}

void DemoEnd_12(DemoStateRecord*)
{
    // In a boss rush the chain stops here, so demo 13 and its stage change are not requested.
    if (!DemoShape_BossRush()) {
        Demo_Request(DF_REQCLEAR | DF_NOSKIP, 13, 4);
    }
}

void DemoUpdate_13(DemoStateRecord* state)
{
    // The last fight of the stage, so the stage bonus is owed as well as the count-down.
    DemoShape_BossEnd(state, true);
}

void DemoEnd_13(DemoStateRecord*)
{
    FrameStep = 16;
    // Id 17 is stage 2's first: 1 + 2 * 8.
    DemoShape_StageChange(2, 17);
}
