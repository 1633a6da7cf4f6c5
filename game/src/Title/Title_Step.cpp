/*
 * Runs the title as a state machine whose steps are three tables of functions, one each for
 * entering, updating and leaving. Title_Initialize loads the resources, grants rewards and enters
 * the first step; after that Title_Update runs the current step and Title_Render draws it.
 * Requests are only recorded during the update and carried out at the end of Title_Render, first a
 * step change, then leaving the title. The steps share the global Title and the FrameCounter,
 * which starts again at 0 with each step. To leave, a step starts a fade, waits for it with
 * Title_LeaveWhenFaded, and Leave() picks what follows from the flags.
 */
#include "Title/Title_Step.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "IO/OrbFileManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Texture.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Main/Main_Camera.h"
#include "Main/DebugView.h"
#include "Main/Main.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundStream.h"
#include "System.h"
#include "Title/Title_BG.h"
#include "Title/Title_Config.h"
#include "Title/Title_Menu.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_Name.h"
#include "Title/Title_Opening.h"
#include "Title/Title_Option.h"
#include "Title/Title_Ranking.h"
#include "Title/Title_Stats.h"
#include "port/d3dx9tex.h"
#include "port/os.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

TitleState Title;
u32 TitleReplayId = 0;
tagKIV2DOBJ* TitleImages[TITLE_IMAGE_COUNT];

// Indexed by the TITLE_STEP numbers. The three tables must keep the same order, or a step would be
// entered with one set of functions and updated or released with another.
const TitleStepFunc TitleStepInitTable[TITLE_STEP_COUNT] = {
    SPLASH_Initialize, LANGSEL_Initialize, UNLOCK_Initialize, TLOGO_Initialize,  TMENU_Initialize,
    SCENESEL_Initialize, TitleReplay_Initialize, RANKING_Initialize, RESULT_Initialize, STATS_Initialize,
    OPTION_Initialize, CONPAD_Initialize, CONSYS_Initialize, GAMESET_Initialize, PNAME_Initialize, NONAME_Initialize, PLAYSET_Initialize,
    ESRB_Initialize,
};
const TitleStepFunc TitleStepUpdateTable[TITLE_STEP_COUNT] = {
    SPLASH_Update, LANGSEL_Update, UNLOCK_Update, TLOGO_Update, TMENU_Update, SCENESEL_Update,
    TitleReplay_Update, RANKING_Update, RESULT_Update, STATS_Update, OPTION_Update, CONPAD_Update, CONSYS_Update,
    GAMESET_Update, PNAME_Update, NONAME_Update, PLAYSET_Update, ESRB_Update,
};
const TitleStepFunc TitleStepReleaseTable[TITLE_STEP_COUNT] = {
    SPLASH_Release, LANGSEL_Release, UNLOCK_Release, TLOGO_Release, TMENU_Release, SCENESEL_Release,
    TitleReplay_Release, RANKING_Release, RESULT_Release, STATS_Release, OPTION_Release, CONPAD_Release,
    CONSYS_Release, GAMESET_Release, PNAME_Release, NONAME_Release, PLAYSET_Release, ESRB_Release,
};

namespace {

constexpr f32 kPi = 3.14159265f;

// Demonstration replays play as replays and demonstrations.
constexpr u32 kDemoGame = GAMEMODE_REPLAY | GAMEMODE_DEMO;
// The title music, "050".
constexpr int kTitleTrack = 17;
// Play time in frames at 60 a second: a credit for each 15 minutes, a shield for each 30.
constexpr u32 kPeriodCredit = 54000;
constexpr u32 kPeriodShield = 108000;
constexpr u32 kMaxCredits = 99;
constexpr u32 kMaxShields = 9;

// Does nothing for a number outside the tables, such as the -1 that stands for no step, or for an
// empty entry.
void RunStep(const TitleStepFunc* table, s32 step)
{
    if (step >= 0 && step < TITLE_STEP_COUNT && table[step]) {
        table[step](&Title);
    }
}

// Called at the start and again after a device reset, since Direct3D 9 loses lights and render
// states there. The fog is white like the usual clear colour and complete at 2800, short of the
// far plane at 3000, so distant geometry fades out before it is clipped.
void SetLights()
{
    KIV_SetAmbient(0.5f, 0.3f, 0.3f, 0.3f);
    const D3DXVECTOR3 direction(-5.0f, -1.0f, -5.0f);
    KIV_SetDirLight(1, &direction, 1.0f, 1.0f, 1.0f, 0.15f, 0.25f);
    KIV_SetFog(D3DFOG_LINEAR, 400.0f, 2800.0f, 0xFFFFFFFF);
}

void LoadImages()
{
    for (int i = 0; i < TITLE_IMAGE_COUNT; ++i) {
        char name[64];
        // File numbers start at 1, so image index 3 is TITLE04.
        std::snprintf(name, sizeof(name), "DATA/IMAGE/2D/TITLE%02d_nmip", i + 1);
        TitleImages[i] = KIV_Load2DObject(name, 0);
    }
}

void ReleaseImages()
{
    for (tagKIV2DOBJ*& image : TitleImages) {
        if (image) {
            KIV_Release2DObject(image);
            image = nullptr;
        }
    }
}

// The order is a priority. The result of a finished game comes first and leads on to the notices
// by itself. Notices open the title only on a later entry, the language choice only on the first
// entry with a new configuration, and the splash is what remains.
s32 FirstStep()
{
    if (GameConfig.optionFlags & CONFIG_OPTION_GAME_ENDED) {
        return TITLE_STEP_RESULT;
    }
    if ((Title.flags & TITLE_NOTICES) && Title.enteredBefore) {
        return TITLE_STEP_NOTICE;
    }
    if ((GameConfig.flags & CONFIG_FLAG_NEW) && !Title.enteredBefore) {
        return TITLE_STEP_LANGUAGE;
    }
    return TITLE_STEP_SPLASH;
}

void ChangeStep()
{
    // Input is shut before the new step starts, so a button still held from the old one does
    // nothing until the new step opens input.
    Title.flags &= ~(TITLE_STEP_REQUEST | TITLE_INPUT);
    // Reset before both calls, so Release and Initialize see frame 0. Title.step still names the
    // old step in both of them and changes only afterwards.
    FrameCounter = 0;
    RunStep(TitleStepReleaseTable, Title.step);
    RunStep(TitleStepInitTable, Title.nextStep);
    Title.step = Title.nextStep;
    Title.nextStep = -1;
}

// Ends the title and starts what the flags ask for: a game before a replay before a demonstration,
// and without any of these bits the program exits. In each branch Title_Release goes first,
// because it stops all sound and frees shared effects, which would hit whatever Main_Initialize
// had just set up.
void Leave()
{
    if (Title.flags & TITLE_LEAVE_GAME) {
        const u32 flags = Title.startFlags | (GameConfig.cutsceneType == 1 ? GAMEMODE_REMASTER : 0);
        Title_Release();
        Main_Initialize(flags, static_cast<u32>(Title.startStage), GameConfig.fighterType, Title.startIndex);
        ProcessMode = PROCESS_GAME;
    } else if (Title.flags & TITLE_LEAVE_REPLAY) {
        // A downloaded replay plays as the game's own replays do: its number
        // names the file in the user folder.
        Title_Release();
        Main_Initialize(GAMEMODE_REPLAY, TitleReplayId, 0, -1);
        ProcessMode = PROCESS_GAME;
    } else if (Title.flags & TITLE_LEAVE_DEMO) {
        Title_Release();
        Main_Initialize(kDemoGame, static_cast<u32>(Title.demoIndex), 0, Title.demoIndex);
        ProcessMode = PROCESS_GAME;
        // Moves on only after the current number has been passed to Main_Initialize, so the next
        // demonstration is a different one.
        Title.demoIndex = KIV_AddWrap(Title.demoIndex, 1, 0, 2);
    } else {
        Title_Release();
        ProcessMode = PROCESS_EXIT;
    }
}

} // namespace

bool Title_GrantRewards()
{
    ConfigRecord& config = GameConfig;
    bool granted = false;
    if (config.optionFlags & CONFIG_OPTION_CHECK_REWARDS) {
        if (config.credits < kMaxCredits) {
            // Counts the period limits crossed since the last check, not the time passed. From
            // 53000 to 55000 frames is 1 - 0 = 1 credit, although only 2000 frames went by. The
            // signed difference keeps a total below the old mark from turning into a huge count.
            const s32 periods = static_cast<s32>(config.totalPlayTime / kPeriodCredit) -
                                static_cast<s32>(config.rewardPlayTime / kPeriodCredit);
            if (periods > 0) {
                // 98 credits and 3 periods give 99; the surplus is dropped.
                config.credits = std::min(config.credits + static_cast<u32>(periods), kMaxCredits);
                Title.flags |= TITLE_NOTICE_CREDITS;
                granted = true;
            }
        }
        if (config.maxInitialShields < kMaxShields) {
            // The same count with the longer period: from 100000 to 220000 frames is 2 - 0 = 2
            // shields, held at 9.
            const s32 periods = static_cast<s32>(config.totalPlayTime / kPeriodShield) -
                                static_cast<s32>(config.rewardPlayTime / kPeriodShield);
            if (periods > 0) {
                config.maxInitialShields = std::min(config.maxInitialShields + static_cast<u32>(periods), kMaxShields);
                Title.flags |= TITLE_NOTICE_SHIELDS;
                granted = true;
            }
        }
        // The mark moves even when a limit was already reached, so periods played at the limit are
        // not paid out later. Part of a period is not lost, since the divisions work on the
        // running totals.
        config.rewardPlayTime = config.totalPlayTime;
        config.optionFlags &= ~CONFIG_OPTION_CHECK_REWARDS;
    }
    if (config.gamesCleared > 0) {
        config.optionFlags &= ~CONFIG_OPTION_CLEARED_NO_CONTINUE;
        // The unlock bit stays set, so each of these notices is raised once, on the first entry
        // after a cleared game.
        if (!(config.unlockFlags & CONFIG_UNLOCK_OVERDRIVE)) {
            config.unlockFlags |= CONFIG_UNLOCK_OVERDRIVE;
            Title.flags |= TITLE_NOTICE_OVERDRIVE;
            granted = true;
        }
        if (config.optionFlags & CONFIG_OPTION_CLEARED_OVERDRIVE) {
            // Used up even if the fighter is already unlocked, so the flag does not linger for the
            // next entry.
            config.optionFlags &= ~CONFIG_OPTION_CLEARED_OVERDRIVE;
            if (!(config.unlockFlags & CONFIG_UNLOCK_EXTRA_FIGHTER)) {
                config.unlockFlags |= CONFIG_UNLOCK_EXTRA_FIGHTER;
                Title.flags |= TITLE_NOTICE_BONUS_FIGHTER;
                granted = true;
            }
        }
        if (!(config.unlockFlags & CONFIG_UNLOCK_BOSS_RUSH)) {
            config.unlockFlags |= CONFIG_UNLOCK_BOSS_RUSH;
            Title.flags |= TITLE_NOTICE_BOSSRUSH;
            granted = true;
        }
        if (!(config.unlockFlags & CONFIG_UNLOCK_EXTRAS_PAGE)) {
            config.unlockFlags |= CONFIG_UNLOCK_EXTRAS_PAGE;
            Title.flags |= TITLE_NOTICE_EXTRAS;
            granted = true;
        }
    }
    if (config.optionFlags & CONFIG_OPTION_RANKING_CONVERTED) {
        config.optionFlags &= ~CONFIG_OPTION_RANKING_CONVERTED;
        Title.flags |= TITLE_NOTICE_HISCORE;
        // A converted ranking counts as something to announce even if no reward was granted above.
        return true;
    }
    return granted;
}

void Title_Initialize()
{
    // Clears only the first TITLE_STATE_CLEARED bytes. The fields that carry over from one title
    // visit to the next, such as enteredBefore read in FirstStep, have to lie behind them.
    std::memset(&Title, 0, TITLE_STATE_CLEARED);
    Title.nextStep = -1;
    std::memset(TitleImages, 0, sizeof(TitleImages));
    LoadImages();
    Title.newConfig = (GameConfig.flags & CONFIG_FLAG_NEW) ? 1 : 0;

    TitleBG_Setup();
    Effect3D_LoadMeshes();
    Effect3D_Initialize();
    PrgEffect_Initialize();
    TitleBG_SetupCamera();

    Main_ClearPlayBlock();
    FrameCounter = 0;

    const D3DPRESENT_PARAMETERS* present = OXDX_GetPresentParameters();
    // The object has to exist before Title_OnDeviceRestored, which skips its texture work when
    // there is none.
    SceneWorkTexture = KIV_Create2DObject(present->BackBufferWidth, present->BackBufferHeight, 1);
    Title_OnDeviceRestored();

    KIV_SetOrthoProjection(1);
    KIV_SetProjection(kPi / 4.0f, 0.1f, 3000.0f);

    // Must come before the first step's Initialize, which creates its own items.
    MenuItem_ClearAll();
    std::memset(&ChrCamera, 0, sizeof(ChrCamera));
    SetLights();
    DebugViewFlags &= ~DEBUGVIEW_FREEZE;

    OXSND_PlayStream(3, kTitleTrack, true);

    // Has to precede FirstStep, which looks at TITLE_NOTICES to choose the opening step.
    if (Title_GrantRewards()) {
        Title.flags |= TITLE_NOTICES;
    }

    const s32 first = FirstStep();
    RunStep(TitleStepInitTable, first);
    Title.step = first;

    // Cleared only now, because FirstStep needed it to choose the result. The save that follows
    // stores this together with the rewards granted above.
    GameConfig.optionFlags &= ~CONFIG_OPTION_GAME_ENDED;
    SaveData_Save(&GameConfig, true);
    Title.enteredBefore = 1;
}

void Title_Update()
{
    // The freeze holds the counters as well, so timed events go on where they stopped.
    if (DebugViewFlags & DEBUGVIEW_FREEZE) {
        return;
    }
    ScreenFade_Update();
    // The step runs before the menu items, so what it starts takes effect in the same frame. The
    // counters go up last, so a step's first update sees FrameCounter 0.
    RunStep(TitleStepUpdateTable, Title.step);
    MenuItem_UpdateAll();
    TitleBG_Update();
    // Counts from the start of the title visit across all steps, unlike FrameCounter.
    ++Title.titleFrame;
    ++FrameCounter;
}

void Title_Render()
{
    EffectDrawCounter = 0;
    Effect2DDrawCounter = 0;
    IDirect3DDevice9* device = OXDX_GetDevice();
    const bool dark = Title.step == TITLE_STEP_LANGUAGE || Title.step == TITLE_STEP_RESULT;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, dark ? 0x00000000 : 0x00FFFFFF, 1.0f, 0);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);

    // Under an opaque full-screen quad (the entry's first frames, the
    // splash, the language choice, the result) the backdrop cannot show:
    // shading it cost most of those frames.
    const bool hidden = Title.titleFrame < 10 || MenuItem_CoversScreen();
    if (!hidden) {
        TitleBG_Draw();
    }

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    if (Title.titleFrame < 10) {
        KIV_RenderQuad2D(0.0f, 0.0f, 640.0f, 480.0f, 16, 0xFF000000);
    }
    // Called once below the menu items and once above everything, so the two passes can lay a fade
    // under the menu or over it.
    ScreenFade_Draw(false);
    MenuItem_DrawAll();
    TLOGO_DrawPrompt();
    ScreenFade_Draw(true);

    // Done after drawing, so a frame never mixes two steps: the old one is complete and the new
    // one gets its first update next frame.
    if (Title.flags & TITLE_STEP_REQUEST) {
        ChangeStep();
    }
    // Comes last because Leave() releases the images and the scene texture that the drawing above
    // relies on.
    if (GameModeFlags & GAMEMODE_END) {
        Leave();
    }
}

void Title_Release()
{
    if (SceneWorkTexture) {
        KIV_Release2DObject(SceneWorkTexture);
        SceneWorkTexture = nullptr;
    }
    TitleBG_Release();
    Effect3D_Release();
    PrgEffect_Release();
    ReleaseImages();
    OXSND_StopAll(0, 0);
    FrameStep = 16;
    // A failed read leaves the state at error while the thread goes on with
    // the queue, so wait for the queue to empty rather than for idle.
    if (Orb::IO::FileManager::GetInstance()) {
        while (Orb::IO::FileManager::GetStatus() != Orb::IO::FileManager::STATE_IDLE &&
               Orb::IO::FileManager::GetQueueCount() > 0) {
            // Gives the loading thread time to work through its queue instead of spinning.
            Sleep(1);
        }
    }
}

void Title_OnDeviceLost()
{
    // Direct3D 9 cannot reset the device while a texture in the default pool exists. The object
    // itself stays and keeps the size for making the texture again.
    if (SceneWorkTexture && SceneWorkTexture->texture) {
        KIV_ReleaseTexture(SceneWorkTexture->texture);
        SceneWorkTexture->texture = nullptr;
    }
}

void Title_OnDeviceRestored()
{
    SetLights();
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (SceneWorkTexture && !SceneWorkTexture->texture) {
        if (SUCCEEDED(D3DXCreateTexture(device, SceneWorkTexture->width, SceneWorkTexture->height, 0,
                                        D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT,
                                        &SceneWorkTexture->texture)) &&
            SceneWorkTexture->texture) {
            IDirect3DSurface9* surface = nullptr;
            if (SUCCEEDED(SceneWorkTexture->texture->GetSurfaceLevel(0, &surface))) {
                // A new render target has undefined contents, so it starts out black.
                // GetSurfaceLevel adds a reference, which has to be released here.
                device->ColorFill(surface, nullptr, 0x00000000);
                surface->Release();
            }
        } else {
            // Stays null after a failure, so the next restore tries again.
            SceneWorkTexture->texture = nullptr;
        }
    }
    if (!(GameConfig.flags & CONFIG_FLAG_BLUR_OFF) && SceneWorkTexture) {
        // With blur on, the work texture takes its first picture from a screen just cleared to
        // black.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        KIV_StretchScreenTo2DObject(1024, 512, SceneWorkTexture);
    }
}

// Only records the wish; Title_Render carries it out at the end of the frame. With several
// requests in one frame the last one counts.
void Title_RequestStep(s32 step)
{
    Title.flags |= TITLE_STEP_REQUEST;
    Title.nextStep = step;
}

void Title_PlaySe(int sound)
{
    OXSND_Play(1, sound, false, false);
}

// Closes input and begins the way out: a fade of 20 frames and the music over 30. The leave bits
// decide the branch taken in Leave(). The step then has to call Title_LeaveWhenFaded each frame,
// since nothing here ends the title.
void Title_StartLeaving(TitleState* state, u32 leaveBits, u8 fadeLevel)
{
    state->flags = (state->flags & ~TITLE_INPUT) | TITLE_LEAVING | leaveBits;
    state->fadeStartFrame = FrameCounter;
    ScreenFade_Start(0, fadeLevel, fadeLevel, fadeLevel, 0.0f, 255.0f, 20, 0);
    OXSND_StopStreamAll(0, 30);
}

bool Title_LeaveWhenFaded(TitleState* state)
{
    if (!(state->flags & TITLE_LEAVING)) {
        return false;
    }
    // With a start at frame 100 the title ends at frame 131, after the 20-frame fade is complete.
    // True is returned from the first leaving frame on, so a caller can skip its input handling.
    if (FrameCounter - state->fadeStartFrame > 30) {
        GameModeFlags |= GAMEMODE_END;
    }
    return true;
}

bool Title_InputGate(TitleState* state)
{
    // Opens input at exactly frame 10, so a step has to call this every frame; one that missed
    // that frame would stay shut.
    if (FrameCounter == 10) {
        state->flags |= TITLE_INPUT;
    }
    return (state->flags & TITLE_INPUT) != 0;
}
