#include "Main/Main.h"

#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Texture.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Input.h"
#include "Main/Main_Replay.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundStream.h"
#include "System.h"
#include "port/d3d9.h"
#include "port/d3dx9tex.h"

#include <cmath>
#include <cstring>

u32 GameModeFlags = 0;
ScoreRecord RunScore = {};
ScoreRecord StageScores[STAGE_SCORE_SLOTS] = {};
u32 ContinueCredits = 0;
u8 StageNo = 0;
u8 GameSceneNo = 0;
u32 StageFrame = 0;
u32 ReplayFrameIndex = 0;
u32 ViewMode = 0;
u32 GameMode = 0;
u32 CountedEnemies = 0;
u32 CountedEnemiesPrev = 0;
u32 StoredReplayId = 0;
u32 StoredReplayFighter = 0;
u32 PlayBlockReserved = 0;

tagKIV2DOBJ* SceneWorkTexture = nullptr;
tagKIV2DOBJ* DemoBannerImage = nullptr;

namespace {

constexpr f32 kFieldOfView = 0.7853982f;
constexpr u32 kActionAccept = 0;
constexpr u32 kActionCancel = 1;

void ClearPlayBlock()
{
    GameModeFlags = 0;
    std::memset(&RunScore, 0, sizeof(RunScore));
    std::memset(StageScores, 0, sizeof(StageScores));
    ContinueCredits = 0;
    StageNo = 0;
    GameSceneNo = 0;
    StageFrame = 0;
    ReplayFrameIndex = 0;
    ViewMode = 0;
    GameMode = 0;
    CountedEnemies = 0;
    CountedEnemiesPrev = 0;
    StoredReplayId = 0;
    StoredReplayFighter = 0;
    PlayBlockReserved = 0;
}

bool BlurOff()
{
    return (GameConfig.flags & CONFIG_FLAG_BLUR_OFF) != 0;
}

void ReleaseSceneWorkTextureImage()
{
    if (SceneWorkTexture && SceneWorkTexture->texture) {
        KIV_ReleaseTexture(SceneWorkTexture->texture);
        SceneWorkTexture->texture = nullptr;
    }
}

void DrawDemonstration()
{
    const u32 alpha =
        static_cast<u32>(std::fabs(KIV_SinTable[KIV_SinIndex(static_cast<f32>(FrameCounter) * 2.0f)]) * 255.0f);
    Font_Draw("- DEMONSTRATION -", 235.0f, 230.0f, 1.0f, 16, (alpha << 24) | 0x00FFFFFF);
    const u32 bannerAlpha =
        FrameCounter < DEMO_BANNER_FADE_FRAMES ? FrameCounter * 255 / DEMO_BANNER_FADE_FRAMES : 255;
    KIV_Render2DObject(410.0f, 360.0f, 224.0f, 84.0f, DemoBannerImage, 0, 0, 1024, 384, 16,
                       (bannerAlpha << 24) | 0x00FFFFFF);
}

} // namespace

int Main_Initialize(u32 flags, u32 stageOrReplay, u32 fighterType, s32 replayIndex)
{
    ClearPlayBlock();
    FrameCounter = 0;
    GameModeFlags = flags;
    ContinueCredits = GameConfig.credits;
    StageNo = static_cast<u8>(stageOrReplay);
    GameMode = fighterType;

    u32 replayId = 0;
    if ((flags & GAMEMODE_REPLAY) && !(flags & GAMEMODE_DEMO)) {
        replayId = stageOrReplay;
        StageNo = 0;
    }

    const D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
    SceneWorkTexture = KIV_Create2DObject(parameters->BackBufferWidth, parameters->BackBufferHeight, 1);
    Main_OnDeviceRestored();

    KIV_SetOrthoProjection(1);
    KIV_SetProjection(kFieldOfView, 0.1f, 3000.0f);

    REPLAY_Initialize(replayId, replayIndex);

    if (flags & GAMEMODE_DEMO) {
        DemoBannerImage = KIV_Load2DObject("DATA/IMAGE/2D/Title07_nmip", 0);
    }
    return 1;
}

void Main_Update()
{
    if (GameModeFlags & GAMEMODE_CONTINUE) {
        ScreenFade_Update();
        return;
    }
    if (GameModeFlags & GAMEMODE_PAUSE) {
        return;
    }
    ScreenFade_Update();
    GameStep_Update();

    if ((GameModeFlags & GAMEMODE_DEMO) && FrameCounter < DEMO_SKIP_FRAME && Input_ActionPushed(kActionAccept, true)) {
        FrameCounter = DEMO_SKIP_FRAME;
        OXSND_StopStreamAll(0, 120);
    }
    if ((GameModeFlags & GAMEMODE_REPLAY) && Input_ActionPushed(kActionCancel, true)) {
        GameModeFlags |= GAMEMODE_END;
        OXSND_StopStreamAll(0, 120);
    }
    ++FrameCounter;
}

void Main_Render()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // The stage's clear colour; black until a stage sets one.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    device->EndScene();
    if (!BlurOff()) {
        KIV_CopyScreenTo2DObject(0.0f, 0.0f, 640.0f, 480.0f, SceneWorkTexture, 0, 0);
    }
    device->BeginScene();

    ScreenFade_Draw(false);
    if (GameModeFlags & GAMEMODE_DEMO) {
        DrawDemonstration();
    }
    ScreenFade_Draw(true);

    bool demoOver = false;
    if (GameModeFlags & GAMEMODE_DEMO) {
        if (FrameCounter == DEMO_MUSIC_FADE_FRAME) {
            OXSND_StopStreamAll(0, 240);
        }
        if (FrameCounter == DEMO_WHITE_FADE_FRAME) {
            ScreenFade_Start(0, 255, 255, 255, 0.0f, 255.0f, 110, 0);
        }
        demoOver = FrameCounter >= DEMO_END_FRAME;
    }
    if ((GameModeFlags & GAMEMODE_END) || demoOver) {
        Main_Release();
        System_EnterTitle();
    }
}

void Main_Release()
{
    if (SceneWorkTexture) {
        KIV_Release2DObject(SceneWorkTexture);
        SceneWorkTexture = nullptr;
    }
    if (DemoBannerImage) {
        KIV_Release2DObject(DemoBannerImage);
        DemoBannerImage = nullptr;
    }
    GameModeFlags &= ~GAMEMODE_REPLAY;
    OXSND_StopAll(0, 0);
    FrameStep = FRAME_STEP_DEFAULT;
}

void Main_OnDeviceLost()
{
    ReleaseSceneWorkTextureImage();
}

void Main_OnDeviceRestored()
{
    if (SceneWorkTexture && !SceneWorkTexture->texture) {
        IDirect3DDevice9* device = OXDX_GetDevice();
        const D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
        IDirect3DTexture9* texture = nullptr;
        if (SUCCEEDED(D3DXCreateTexture(device, parameters->BackBufferWidth, parameters->BackBufferHeight, 1,
                                        D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT, &texture)) &&
            texture) {
            IDirect3DSurface9* surface = nullptr;
            if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface)) && surface) {
                device->ColorFill(surface, nullptr, 0xFF000000);
                surface->Release();
            }
            SceneWorkTexture->texture = texture;
        }
    }
    if (SceneWorkTexture && !BlurOff()) {
        OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0);
        KIV_StretchScreenTo2DObject(1024, 512, SceneWorkTexture);
    }
}
