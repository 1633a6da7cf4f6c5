// Stage 5's and stage 6's demos (ids 41 to 45 and 49 to 52).
#include "Debug/OrbLogger.h"
#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "KIV/KIV_Random.h"
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_Trail.h"
#include "SaveData.h"
#include "System.h"

namespace {

// The drawFlags bit that Stage5Boss clears before the fight.
constexpr u32 kStageFlare2D = 0x4;
// What demo 42 gives back to the player for its fight.
constexpr u32 kPlayerPlayFlags = PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT | PLAYER_FLAG_NOAUTOBANK |
                                 PLAYER_FLAG_FACEMOVE | PLAYER_FLAG_NODISP | PLAYER_FLAG_BIT_AIM;
constexpr u32 kStage5FightEnd = 6070;
// The step value DemoUpdate_42 waits for to spawn its effect once.
constexpr s32 kStep99 = 99;
constexpr f32 kDegToRad = 0.01745329f;

void KeepBoth(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPCHRCAM | DF_KEEPSTGCAM;
    }
}

// The boss-rush start of stage 5, which demo 43 repeats in the story.
void Stage5Boss()
{
    StageState.drawFlags &= ~kStageFlare2D;
    Stage_SetViewMode(1);
    DemoShape_Lights(D3DXVECTOR3(0.6f, 0.8f, 0.6f), D3DXVECTOR3(0.6f, 0.8f, 0.6f));
    // 0.000872665 radians is 0.05 degrees. Speed and target get the same value, so the turn starts
    // at full rate with no run-up.
    StageState.scrollRotSpeed = StageState.scrollRotSpeedTarget = D3DXVECTOR3(0.0f, 0.000872665f, 0.0f);
    PlayerState.flags &= ~DEMO_PLAYER_PASSAGE_FLAGS;
    DemoShape_Home(true);
    Player_SetTrailWidth(4, -0.6f);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 eye(0.0f, 0.0f, 16.0f);
    DemoShape_Snap(&ChrCamera, false, eye, zero, 0.0f);
    // Same eye as the line above with the target 2 lower, which tilts the stage view down by about
    // 7 degrees (2 over a distance of 16).
    DemoShape_Snap(&StgCamera, false, eye, D3DXVECTOR3(0.0f, -2.0f, 0.0f), 0.0f);
    // The home place is (-5, 0, 0) facing +X, so the boss appears 11 units straight ahead of the
    // fighter.
    const D3DXVECTOR3 at(6.0f, 0.0f, 0.0f);
    Enemy_Spawn(34, &at, &zero, nullptr, -1);
    Demo_BossModeStart(90000);
}

// Shared by the ends of demos 50 and 51, so both hand over a fighter with the same damage factor
// and textures.
void LastStageFighter()
{
    PlayerState.damageFactor = 20.0f;
    Player_SetFighterTextures(1);
}

} // namespace

void DemoUpdate_41(DemoStateRecord* state)
{
    KeepBoth(state);
    if (state->frame == 0) {
        DemoShape_StageStart(true);
    }
}

void DemoEnd_41(DemoStateRecord*)
{
    // Boss rush enters the fight at once and returns before demo 42 is requested, so the story
    // chain from 41 through 42 to 43 is passed over.
    if (DemoShape_BossRush()) {
        Stage5Boss();
        return;
    }
    Stage_SetViewMode(2);
    DemoShape_WaveOn();
    Player_SetTrailWidth(4, -0.6f);
    Demo_Request(DF_REQNOW, 42, 1);
}

// The fighter fights while the texts run, until the demo's frame 6070.
void DemoUpdate_42(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPCHRCAM | DF_KEEPSTGCAM | DF_TEXTSOLID | DF_GAMERUNS | DF_PLAYERCTRL;
        if (!DemoShape_English()) {
            state->flags |= DF_TEXTCENTER;
        }
        // Clearing these bits gives the pad, the display and the hits back to the fighter, in step
        // with the DF_PLAYERCTRL flag set above.
        PlayerState.flags &= ~kPlayerPlayFlags;
        DemoShape_WaveOn();
    }
    // An exact match, so this happens on a single frame: control is taken away, invincibility is
    // cleared, and the no-pad and no-hit flags go back on for the rest of the demo.
    if (state->frame == kStage5FightEnd) {
        state->flags &= ~DF_PLAYERCTRL;
        Player_ClearInvincible(&PlayerState);
        PlayerState.flags |= PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT;
    }
    if (state->step == kStep99) {
        Effect2D_SpawnRotated(11, 0.0f, -16.0f, 0.0f, 1, 0, 0);
        // Moving the step on from 99 keeps the effect from being spawned again on the next update.
        state->step = 100;
    }
}

void DemoEnd_42(DemoStateRecord*)
{
    Demo_Request(DF_REQNOW, 43, 2);
}

void DemoUpdate_43(DemoStateRecord* state)
{
    if (state->frame == 0) {
        // Drops the text flags that demo 42 uses, so they do not carry on into this demo.
        state->flags &= ~(DF_TEXTCENTER | DF_TEXTSOLID);
        state->flags |= DF_KEEPCHRCAM | DF_KEEPSTGCAM;
    }
}

void DemoEnd_43(DemoStateRecord*)
{
    Stage5Boss();
    DemoShape_Music(11, false, true);
}

void DemoUpdate_44(DemoStateRecord* state)
{
    KeepBoth(state);
    if (state->frame == 0) {
        // Ends the boss mode that Stage5Boss started; DemoEnd_44 starts the one for the next
        // fight.
        Demo_BossModeEnd(1);
    }
}

void DemoEnd_44(DemoStateRecord*)
{
    Stage_SetViewMode(2);
    StageState.scrollRot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // 0.00261799 radians is 0.15 degrees, three times the turning rate Stage5Boss sets. The angle
    // is zeroed first, so the turn starts from a known position.
    StageState.scrollRotSpeed = StageState.scrollRotSpeedTarget = D3DXVECTOR3(0.0f, 0.00261799f, 0.0f);
    // The two masks share no bits, so clearing one group cannot undo the locks set in the same
    // statement. The locks stay on until DemoUpdate_45 clears them.
    PlayerState.flags = (PlayerState.flags & ~DEMO_PLAYER_PASSAGE_FLAGS) | DEMO_PLAYER_WEAPON_LOCKS;
    PlayerState.position = D3DXVECTOR3(-5.0f, 0.0f, 15.0f);
    PlayerState.rotation = D3DXVECTOR3(0.0f, DEMO_PI / 2.0f, 0.0f);
    const D3DXVECTOR3 eye(-9.48f, 5.53f, 6.61f);
    const D3DXVECTOR3 target(1.56f, -5.11f, 34.52f);
    DemoShape_Snap(&ChrCamera, false, eye, target, -30.0f);
    DemoShape_Snap(&StgCamera, false, eye, target, -30.0f);
    Demo_BossModeStart(120000);
    DemoShape_Music(12, false, true);
}

void DemoUpdate_45(DemoStateRecord* state)
{
    DemoShape_BossEnd(state, true);
    if (state->frame == 0) {
        PlayerState.flags &= ~(DEMO_PLAYER_PASSAGE_FLAGS | DEMO_PLAYER_WEAPON_LOCKS);
    }
}

void DemoEnd_45(DemoStateRecord*)
{
    DemoShape_StageChange(6, 49);
    PlayerState.weaponMode = 0;
}

void DemoUpdate_49(DemoStateRecord* state)
{
    KeepBoth(state);
    if (state->frame == 0) {
        DemoShape_StageStart(true);
    }
    // Tested against the game's frame counter and not the demo's own, so the first effect can come
    // up to 59 frames after the demo starts. Quality 0 spawns none.
    if (FrameCounter % 60 == 0 && GameConfig.quality != 0) {
        const f32 y = KIV_RandFloat(0, -96.0f, -32.0f);
        const f32 z = KIV_RandFloat(0, -100.0f, 100.0f);
        const D3DXVECTOR3 at(120.0f, y, z);
        // The first angle is random within one degree either way.
        const D3DXVECTOR3 angles(KIV_RandFloat(0, -kDegToRad, kDegToRad), 0.0f, -999.9f);
        Effect3D_SpawnAtAngles(1, 109, 13, &at, &angles);
    }
}

void DemoEnd_49(DemoStateRecord*)
{
    GameSceneNo = 1;
    Stage_SetViewMode(2);
    DemoShape_WaveOn();
    PlayerState.flags |= DEMO_PLAYER_WEAPON_LOCKS;
    PlayerState.position = D3DXVECTOR3(-5.0f, 0.0f, -100.0f);
    PlayerState.rotation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    Player_EndRibbonTrails();
    // Eye and target both move 90 units along Z (-106.17 to -16.17, and -79.02 to 10.98) with X
    // and Y fixed. Over 1800 frames that averages 0.05 a frame, and since both moves share length
    // and easing, the view direction holds.
    const D3DXVECTOR3 eyeFrom(-9.18f, 1.9f, -106.17f), eyeTo(-9.18f, 1.9f, -16.17f);
    const D3DXVECTOR3 targetFrom(1.98f, -3.81f, -79.02f), targetTo(1.98f, -3.81f, 10.98f);
    for (GameCamera* camera : {&ChrCamera, &StgCamera}) {
        camera->flags |= GAMECAMERA_MANUAL;
        GameCamera_MoveEyeFromTo(camera, &eyeFrom, &eyeTo, 1800, 0);
        GameCamera_MoveTargetFromTo(camera, &targetFrom, &targetTo, 1800, 0);
        // The roll is set to 0 by a one-frame move while the eye and target moves run on.
        GameCamera_MoveRoll(camera, 0.0f, 1, 0);
    }
    Demo_BossModeStart(120000);
    DemoShape_Music(1, false, true);
}

void DemoUpdate_50(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
        if (DemoShape_English()) {
            state->typeRate = 3.0f;
        }
    }
}

void DemoEnd_50(DemoStateRecord*)
{
    // In boss rush the fighter's place and both cameras are left as they are; the fighter setup
    // and the effects below apply in both modes.
    const bool bossRush = DemoShape_BossRush();
    if (!bossRush) {
        DemoShape_Home(true);
    }
    LastStageFighter();
    if (!bossRush) {
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        DemoShape_Snap(&ChrCamera, false, D3DXVECTOR3(-0.01f, 16.0f, 0.0f), zero, 0.0f);
        DemoShape_Snap(&StgCamera, false, D3DXVECTOR3(-2.68f, 15.16f, 0.36f), D3DXVECTOR3(6.76f, 2.27f, 11.93f),
                       -45.0f);
    }
    Effect2D_Spawn(35, 0.0f, 8.0f, 0);
    Effect2D_Spawn(35, 0.0f, 10.0f, 4);
    Effect2D_Spawn(36, 0.0f, -8.0f, 0);
    Effect2D_Spawn(36, 0.0f, -10.0f, 4);
    Effect2D_Spawn(37, 0.0f, 0.0f, 4);
    Effect2D_Spawn(37, 0.0f, 0.0f, 8);
    Effect2D_Spawn(37, 0.0f, 0.0f, 12);
}

void DemoUpdate_51(DemoStateRecord* state)
{
    if (state->frame == 0) {
        state->flags |= DF_KEEPSTGCAM;
        Demo_BossModeEnd(1);
        // The scene number is 4 during this demo, and DemoEnd_51 raises it to 5 when the fight
        // starts.
        GameSceneNo = 4;
    }
}

void DemoEnd_51(DemoStateRecord*)
{
    GameSceneNo = 5;
    DemoShape_Home(true);
    LastStageFighter();
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    DemoShape_Snap(&ChrCamera, false, D3DXVECTOR3(-0.01f, 18.0f, 0.0f), zero, 0.0f);
    DemoShape_Snap(&StgCamera, false, D3DXVECTOR3(-2.68f, 15.16f, 0.36f), D3DXVECTOR3(10.0f, -42.0f, 32.0f), -45.0f);
    Demo_BossModeStart(200000);
    DemoShape_Music(13, true, true);
}

void DemoUpdate_52(DemoStateRecord* state)
{
    if (state->frame == 0) {
        // Sets the stage result and skip flags itself, where the closing demos of the earlier
        // stages call DemoShape_BossEnd.
        state->flags |= DF_KEEPSTGCAM | DF_STAGERESULT | DF_SKIPMUSIC;
        Demo_BossModeEnd(1);
        GameSceneNo = 20;
    }
}

void DemoEnd_Stg6_03(DemoStateRecord*)
{
    Orb::Logger::Log("DemoEnd_Stg6_03");
    // Scene play and normal play record completion with different flags. The flag is set before
    // Score_GameClear runs, and GAMEMODE_END comes after it.
    GameModeFlags |= (GameModeFlags & GAMEMODE_SCENE) ? GAMEMODE_COMPLETED_TRUE : GAMEMODE_COMPLETED;
    Score_GameClear();
    GameModeFlags |= GAMEMODE_END;
}
