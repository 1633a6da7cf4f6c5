// Stage 0's demos (ids 1 to 3).
#include "Effect/PrgEffect.h"
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_Trail.h"

namespace {

constexpr u32 kHitDefined = 0x1;
constexpr u32 kHitEnabled = 0x2;

} // namespace

void DemoUpdate_1(DemoStateRecord* state)
{
    // Setup has to come before the first cloud, which is due on frame 0 as well.
    if (state->frame == 0) {
        DemoShape_StageStart(false);
    }
    if (state->frame % 10 == 0) {
        DemoShape_Cloud(10, 35.0f, -12.0f, -11.0f, -15.0f, 15.0f);
    }
}

void DemoEnd_1(DemoStateRecord*)
{
    // DemoUpdate_1 prepared no waves, so they start here, also after a skip.
    EnemySet_Start(0);
    DemoShape_Home(true);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.2f, 0.0f, 0.0f);
    if (DemoShape_BossRush()) {
        Demo_BossModeStart(60000);
    } else {
        DemoShape_Music(0, false, false);
    }
}

void DemoUpdate_2(DemoStateRecord* state)
{
    if (state->frame % 10 == 0) {
        DemoShape_Cloud(10, 35.0f, -12.0f, -11.0f, -20.0f, 20.0f);
    }
}

void DemoEnd_2(DemoStateRecord*)
{
    DemoShape_Home(true);
    // A hit shape that was never defined must not be switched on.
    if (PlayerState.hitShape.flags & kHitDefined) {
        PlayerState.hitShape.flags |= kHitEnabled;
    }
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.25f, 0.0f, 0.0f);
    Player_EndTrails();
    // The effects are cleared between ending and restarting the trails, so no running trail is
    // caught by it.
    if (!DemoShape_BossRush()) {
        PrgEffect_Initialize();
    }
    Player_StartTrails();
    Demo_BossModeStart(60000);
    // Demo 3 waits until no counted enemy is left.
    Demo_Request(DF_REQCLEAR, 3, 3);
    DemoShape_Music(1, false, true);
}

void DemoUpdate_3(DemoStateRecord* state)
{
    DemoShape_BossEnd(state, true);
    // The first cloud comes at frame 370.
    if (state->frame > 360 && state->frame % 10 == 0) {
        DemoShape_Cloud(10, 30.0f, -12.0f, -10.0f, -20.0f, 20.0f);
    }
}

void DemoEnd_3(DemoStateRecord*)
{
    // Id 9 is stage 1's first: 1 + 1 * 8.
    DemoShape_StageChange(1, 9);
}
