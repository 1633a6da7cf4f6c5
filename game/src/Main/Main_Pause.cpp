/*
 * Runs the pause and continue screens as bits in GameModeFlags plus two shared words,
 * PauseRequest. The start and end functions set or clear the mode bit and start the matching sound
 * changes or screen fade; the update functions then read input once per call and advance word 1,
 * and the draw functions only read this state. Continue_Update relies on Main_StartContinue having
 * zeroed word 1 and set the lock bit first. Input is asked for with live false, so a replay drives
 * these screens too.
 */
#include "Main/Main_Pause.h"

#include "Effect/Effect2D.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Input.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "_Initialize.h"
#include "sAppAchieve.h"

#include <cstdio>
#include <cstring>

u32 PauseRequest[2] = {};

namespace {

constexpr u32 kActionAccept = 0;
constexpr u32 kActionCancel = 1;
constexpr u32 kActionGatling = 2;
constexpr u32 kActionPause = 6;
constexpr int kSeDecide = 1;
constexpr int kFadeFrames = 15;
constexpr u32 kContinueInputDelay = 60;
constexpr u32 kYellow = 0xFFFFFF00;
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr s32 kBlendAlpha = 16;

// Keeps the name and the frames played; everything else starts again.
void ResetKeepingPlayTime(ScoreRecord* record)
{
    // Both kept values are copied out first because the memset wipes the whole record, reserved
    // words included.
    const u32 frames = record->framesPlayed;
    char name[PLAYER_NAME_SIZE];
    std::memcpy(name, record->name, sizeof(name));
    std::memset(record, 0, sizeof(*record));
    std::memcpy(record->name, name, sizeof(name));
    record->framesPlayed = frames;
}

void DrawButton(f32 x, f32 y, s32 sourceX, s32 sourceY)
{
    KIV_Render2DObject(x, y, 24.0f, 24.0f, CommonImages[0], sourceX, sourceY, 24, 24, kBlendAlpha, kWhite);
}

// The picture of the button the action is set to.
void DrawActionButton(f32 x, f32 y, u32 action)
{
    // Picture cells are 24 pixels wide and start at button 4: button 6 gives (6 - 4) * 24 = 48.
    // Button 14 gives 240 and is the last to use the row at y 0; higher numbers use the row at y
    // 24.
    const s32 source = (static_cast<s32>(GameConfig.buttons[action]) - 4) * 24;
    DrawButton(x, y, source, source > 240 ? 24 : 0);
}

} // namespace

void Main_Pause()
{
    GameModeFlags |= GAMEMODE_PAUSE;
    // Set on each pause, so the help shows again even if it was toggled off during the previous
    // one.
    PauseRequest[0] |= PAUSE_REQ_HELP;
    OXSND_SetCategoryVolume(0, 0.5f, kFadeFrames);
    OXSND_PauseAll(1, kFadeFrames);
    // Started after OXSND_PauseAll, so the decide sound is not among the sounds that call finds
    // playing.
    OXSND_Play(1, kSeDecide, false, false);
}

void Main_Unpause()
{
    GameModeFlags &= ~GAMEMODE_PAUSE;
    PauseRequest[0] &= ~PAUSE_REQ_HELP;
    OXSND_SetCategoryVolume(0, 1.0f, kFadeFrames);
    OXSND_ResumeAll(kFadeFrames);
    OXSND_Play(1, kSeDecide, false, false);
}

// If both buttons are pushed in one frame, the help is toggled first and Main_Unpause then clears
// its bit, so leaving wins.
void Main_UpdatePause()
{
    if (Input_ActionPushed(kActionGatling, false)) {
        PauseRequest[0] ^= PAUSE_REQ_HELP;
    }
    if (Input_ActionPushed(kActionPause, false)) {
        Main_Unpause();
    }
    ++PauseRequest[1];
}

void Main_StartContinue()
{
    GameModeFlags |= GAMEMODE_CONTINUE;
    // The count must restart at 0: Continue_Update waits for exactly kContinueInputDelay, and a
    // value left above it by a pause would keep the input locked.
    PauseRequest[1] = 0;
    PauseRequest[0] |= PAUSE_REQ_INPUT_LOCKED | PAUSE_REQ_PANEL;
    // The fade's 60 equals kContinueInputDelay. Main_EndContinue runs the same levels backwards,
    // from 160 to 0.
    ScreenFade_Start(0, 0, 0, 0, 0.0f, 160.0f, 60, 0);
}

void Main_EndContinue()
{
    GameModeFlags &= ~GAMEMODE_CONTINUE;
    ScreenFade_Start(0, 0, 0, 0, 160.0f, 0.0f, kFadeFrames, 0);
}

// While locked, a call only counts. Sixty calls take word 1 from 0 to 60; the next one lifts the
// lock and reads the buttons in that same call. The delay keeps a button still being hammered in
// play from answering the panel at once.
void Continue_Update()
{
    if ((PauseRequest[0] & PAUSE_REQ_PANEL) && PauseRequest[1] == kContinueInputDelay) {
        PauseRequest[0] &= ~PAUSE_REQ_INPUT_LOCKED;
    }
    if (PauseRequest[0] & PAUSE_REQ_INPUT_LOCKED) {
        ++PauseRequest[1];
        return;
    }
    if (Input_ActionPushed(kActionAccept, false)) {
        // The test stops the count at zero.
        if (ContinueCredits > 0) {
            --ContinueCredits;
        }
        ResetKeepingPlayTime(&RunScore);
        // Only stages reached so far are reset, the current one included. The second bound keeps
        // the index inside StageScores when StageNo is larger. RunScore is reset as well, so the
        // run and stage scores start again from zero together.
        for (u32 s = 0; s <= StageNo && s < STAGE_SCORE_SLOTS; ++s) {
            ResetKeepingPlayTime(&StageScores[s]);
        }
        // Score_GameClear reads this bit later to withhold the no-continue reward, so it must
        // outlast the continue screen.
        GameModeFlags |= GAMEMODE_CONTINUE_USED;
        ++GameConfig.continuesUsed;
        if (AppAchieve* achieve = AppAchieve_Get()) {
            achieve->setStatI("StatContinue", static_cast<s32>(GameConfig.continuesUsed), true);
        }
        // PAUSE_REQ_PANEL stays set in word 0; clearing this mode bit is what hides the panel in
        // Credits_Draw.
        GameModeFlags &= ~GAMEMODE_CONTINUE;
        ScreenFade_Start(0, 0, 0, 0, 160.0f, 0.0f, kFadeFrames, 0);
        Player_Continue(&PlayerState);
    } else if (Input_ActionPushed(kActionCancel, false)) {
        Demo_Start(0, -1);
        Main_EndContinue();
    }
    ++PauseRequest[1];
}

void Pause_Draw()
{
    // Both bits are needed: with the help toggled off the game is still paused, but neither the
    // dimming nor the text is drawn.
    if (!(GameModeFlags & GAMEMODE_PAUSE) || !(PauseRequest[0] & PAUSE_REQ_HELP)) {
        return;
    }
    // Colours are alpha, red, green, blue, so 0x80000000 is half-transparent black. The
    // full-screen quad comes first and the panel's quad darkens its own area a second time; the
    // text must follow to stay bright.
    KIV_RenderQuad2D(0.0f, 0.0f, 640.0f, 480.0f, kBlendAlpha, 0x80000000);
    KIV_RenderQuad2D(292.0f, 142.0f, 270.0f, 72.0f, kBlendAlpha, 0x80000000);
    Font_Draw("Pause", 295.0f, 230.0f, 1.0f, kBlendAlpha, kWhite);
    Font_Draw(" Switch Help on or off", 300.0f, 150.0f, 1.0f, kBlendAlpha, kYellow);
    Font_Draw(" Return to Game", 300.0f, 170.0f, 1.0f, kBlendAlpha, kYellow);
    Font_Draw(" Return to Title Page", 300.0f, 190.0f, 1.0f, kBlendAlpha, kYellow);
    DrawActionButton(530.0f, 148.0f, kActionGatling);
    DrawActionButton(530.0f, 168.0f, kActionPause);
    // This row shows a fixed picture, not one looked up from the configured buttons.
    DrawButton(530.0f, 188.0f, 0, 48);
}

void Credits_Draw()
{
    // The panel stays hidden until word 1 reaches the input delay, so the prompts do not appear
    // while presses are still ignored.
    if (!(GameModeFlags & GAMEMODE_CONTINUE) || !(PauseRequest[0] & PAUSE_REQ_PANEL) ||
        PauseRequest[1] < kContinueInputDelay) {
        return;
    }
    KIV_Render2DObject(224.0f, 144.0f, 192.0f, 36.0f, Effect2DTextures[0], 0, 192, 320, 64, kBlendAlpha, kWhite);
    char text[32];
    std::snprintf(text, sizeof(text), "credits : %d", static_cast<int>(ContinueCredits));
    Font_Draw(text, 320.0f, 200.0f, 1.0f, kBlendAlpha, kYellow);
    // Which buttons answer: Accept continues, Cancel gives up.
    DrawActionButton(250.0f, 228.0f, kActionAccept);
    Font_Draw(" Continue", 276.0f, 230.0f, 1.0f, kBlendAlpha, kYellow);
    DrawActionButton(250.0f, 254.0f, kActionCancel);
    Font_Draw(" Give up", 276.0f, 256.0f, 1.0f, kBlendAlpha, kYellow);
}

// Leaves GameModeFlags alone, so a pause or continue in force is not ended by this.
void Main_ClearPauseRequests()
{
    PauseRequest[0] = 0;
    PauseRequest[1] = 0;
}

void Main_ReleasePause()
{
}
