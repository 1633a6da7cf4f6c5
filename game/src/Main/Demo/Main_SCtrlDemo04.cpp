// Stage 3's demos (ids 25 to 30).
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_Trail.h"

namespace {

constexpr u32 kStageBgModel = 0x1;
// The fighter flies low over the floor of the deep section: shadows, pad
// along world axes and the floor limit.
constexpr u32 kDeepFlags = PLAYER_FLAG_SHADOWS | PLAYER_FLAG_FLOOR_LIMIT | PLAYER_FLAG_PAD_WORLD;

// One view of the deep section, shared by the ends of demos 25 (boss rush), 28 and 29, so the
// fight is seen the same way from each entry.
const D3DXVECTOR3 kDeepEye(1.27f, -15.55f, -14.52f);
const D3DXVECTOR3 kDeepTarget(2.16f, -25.46f, 6.58f);

void KeepBoth(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPCHRCAM | DF_KEEPSTGCAM;
    }
}

// Gives both cameras the same view, so the fighter's and the stage's pictures line up.
void SnapBoth(bool manual, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, f32 roll)
{
    DemoShape_Snap(&ChrCamera, manual, eye, target, roll);
    DemoShape_Snap(&StgCamera, manual, eye, target, roll);
}

// The stage clock and the enemy set's clock are moved together; changing one alone would leave
// them at different points of the stage.
void SetFrames(u32 frame)
{
    StageFrame = frame;
    EnemySetController.frame = static_cast<s32>(frame);
}

// Puts the fighter into the deep section. The flags are added to those already set, and the ribbon
// trails are ended because the position jumps instead of being flown to.
void Deep()
{
    PlayerState.flags |= kDeepFlags;
    SetFrames(40000);
    PlayerState.position = D3DXVECTOR3(-5.0f, -20.0f, 0.0f);
    Player_EndRibbonTrails();
}

void SlowScroll()
{
    // Both the current speed and the target are written, so the slow scroll holds at once with no
    // run-down from the earlier speed.
    StageState.scrollSpeed = StageState.scrollSpeedTarget = D3DXVECTOR3(-0.01f, 0.0f, 0.0f);
}

} // namespace

void DemoUpdate_25(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
        DemoShape_StageStart(true);
    }
}

void DemoEnd_25(DemoStateRecord* state)
{
    // Boss rush skips the whole stage: it goes to the deep section's view, place and frame 40000,
    // starts boss mode and returns, so the wave, lighting and music steps below do not run.
    if (DemoShape_BossRush()) {
        Stage_SetViewMode(1);
        SnapBoth(true, kDeepEye, kDeepTarget, 0.0f);
        Deep();
        Demo_BossModeStart(160000);
        return;
    }
    state->resultAlpha = 0.0f;
    Stage_SetLighting(&StageState, StageNo);
    Stage_SetViewMode(1);
    DemoShape_WaveOn();
    DemoShape_Home(false);
    StageState.scrollSpeedTarget = D3DXVECTOR3(-1.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    DemoShape_Snap(&ChrCamera, true, D3DXVECTOR3(0.0f, 0.0f, -16.0f), zero, 0.0f);
    DemoShape_Snap(&StgCamera, true, D3DXVECTOR3(-13.51f, 21.89f, -20.94f), D3DXVECTOR3(-12.29f, -2.98f, 35.6f), 0.0f);
    DemoShape_Music(6, false, false);
}

void DemoUpdate_26(DemoStateRecord* state)
{
    KeepBoth(state);
}

void DemoEnd_26(DemoStateRecord* state)
{
    PlayerState.flags |= PLAYER_FLAG_NOPAD;
    PlayerState.position = D3DXVECTOR3(-4.0f, 18.0f, 10.0f);
    // The heading is -60 degrees about Y, and the twist below is -90 degrees.
    PlayerState.rotation = D3DXVECTOR3(0.0f, -DEMO_PI / 3.0f, 0.0f);
    PlayerState.twist = -DEMO_PI / 2.0f;
    Player_EndRibbonTrails();
    StageState.scrollSpeedTarget = D3DXVECTOR3(-0.4f, 0.0f, 0.0f);
    SnapBoth(true, D3DXVECTOR3(4.09f, 20.9f, 0.23f), D3DXVECTOR3(-4.58f, 18.36f, 15.18f), -20.0f);
    // If the demo ended before step 2, enemy 11 has not been brought in yet and is spawned here;
    // from step 2 on, a second one would be a duplicate. DemoEnd_28 takes this type away again.
    if (state->step < 2) {
        const D3DXVECTOR3 at(-40.0f, 20.0f, 100.0f);
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        Enemy_Spawn(11, &at, &zero, nullptr, -1);
    }
    DemoShape_WaveOn();
    SetFrames(10000);
}

void DemoUpdate_27(DemoStateRecord* state)
{
    KeepBoth(state);
}

void DemoEnd_27(DemoStateRecord*)
{
    Stage_SetViewMode(2);
    // No snap follows, so this handler takes the cameras over without giving them a new view.
    ChrCamera.flags |= GAMECAMERA_MANUAL;
    StgCamera.flags |= GAMECAMERA_MANUAL;
    DemoShape_WaveOn();
    SetFrames(30000);
    Demo_BossModeStart(25000);
    Demo_Request(DF_REQCLEAR | DF_NOSKIP, 28, 3);
}

void DemoUpdate_28(DemoStateRecord* state)
{
    KeepBoth(state);
    if (state->frame == 0) {
        // Ends the boss mode that DemoEnd_27 started; DemoEnd_28 starts the next one.
        Demo_BossModeEnd(1);
    }
}

void DemoEnd_28(DemoStateRecord* state)
{
    Stage_SetViewMode(1);
    SnapBoth(true, kDeepEye, kDeepTarget, 0.0f);
    GameCamera_StopShake(&ChrCamera);
    GameCamera_StopShake(&StgCamera);
    SlowScroll();
    Deep();
    // Catches up on the scene change when the demo ended early. At step 10 both this block and the
    // spawn below run, at step 21 or 22 just the spawn, and from step 23 neither.
    if (state->step < 21) {
        for (EnemyRecord& e : EnemyPool) {
            // Enemy_Kill clears the record in place, so the pool can be walked while killing; the
            // search stops at the first enemy of type 11.
            if (e.type == 11) {
                Enemy_Kill(&e);
                break;
            }
        }
        StageState.scrollPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        Stage_PlaceScrollCopy(&StageState, 0);
        Stage_PlaceScrollCopy(&StageState, 1);
        DemoShape_ScrollCopies(6);
        StageState.shadowFloor = -27.0f;
        KIV_SetFog(3, 60.0f, 420.0f, KIV_MakeARGB(0, 0, 0, 255));
        StageState.darknessTarget = 0.0f;
        StageState.drawFlags &= ~kStageBgModel;
    }
    if (state->step < 23) {
        // The height matches the shadow floor of -27 set above, so the enemy starts at floor
        // level.
        const D3DXVECTOR3 at(10.0f, -27.0f, 0.0f);
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        Enemy_Spawn(25, &at, &zero, nullptr, -1);
    }
    DemoShape_Music(7, false, true);
    Demo_BossModeStart(160000);
}

void DemoUpdate_29(DemoStateRecord* state)
{
    KeepBoth(state);
}

void DemoEnd_29(DemoStateRecord*)
{
    SnapBoth(true, kDeepEye, kDeepTarget, 0.0f);
    GameCamera_StopShake(&ChrCamera);
    GameCamera_StopShake(&StgCamera);
    SlowScroll();
    // Outside remaster mode the fighter goes back to the place Deep() uses, but the flags, frame
    // counts and trails are left alone. In remaster mode it stays where it is.
    if (!(GameModeFlags & GAMEMODE_REMASTER)) {
        PlayerState.position = D3DXVECTOR3(-5.0f, -20.0f, 0.0f);
    }
}

void DemoUpdate_30(DemoStateRecord* state)
{
    DemoShape_BossEnd(state, true);
    if (state->frame == 0) {
        PlayerState.flags &= ~DEMO_PLAYER_PASSAGE_FLAGS;
    }
}

void DemoEnd_30(DemoStateRecord*)
{
    DemoShape_StageChange(4, 33);
}
