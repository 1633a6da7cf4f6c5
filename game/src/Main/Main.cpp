/*
 * Runs the play from its start to the return to the title. Main_Initialize resets the shared
 * globals and loads what the play needs; Main_Update advances a frame unless the play is paused,
 * frozen or at the continue screen; Main_Render draws it. Leaving is a flag set during the update
 * and acted on at the end of the render, where Main_Release frees the play and the title takes
 * over. In anaglyph mode the world is drawn twice into eye textures, which are tinted and added
 * together on the back buffer.
 */
#include "Main/Main.h"

#include "Main/Demo/Main_DemoWindow.h"

#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Texture.h"
#include "Main/DebugView.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyDraw.h"
#include "Main/Enemy/Main_EnemyUpdate.h"
#include "Main/Main_GameStep.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Input.h"
#include "Main/Main_Pause.h"
#include "Main/Main_Replay.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Main/Main_Camera.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Player/Player.h"
#include "Player/PlayerShotDraw.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "Title/Title_Step.h"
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

// The object lasts for the whole play, but its texture is null between Main_OnDeviceLost and
// Main_OnDeviceRestored.
tagKIV2DOBJ* SceneWorkTexture = nullptr;
tagKIV2DOBJ* DemoBannerImage = nullptr;
// A null backBuffer means that the set does not exist; Main_CreateAnaglyphTargets tests for that.
AnaglyphTargetSet AnaglyphTargets = {};

namespace {

// 45 degrees in radians.
constexpr f32 kFieldOfView = 0.7853982f;
constexpr u32 kActionAccept = 0;
constexpr u32 kActionCancel = 1;
constexpr u32 kActionPause = 6;

bool BlurOff()
{
    return (GameConfig.flags & CONFIG_FLAG_BLUR_OFF) != 0;
}

bool AnaglyphOn()
{
    return (GameConfig.flags & CONFIG_FLAG_ANAGLYPH) != 0;
}

// The member order is fixed by the FVF set in Main_AnaglyphTintEye: position, rhw, then colour.
// ComposeVertex adds its texture coordinates at the end for the same reason.
struct TintVertex {
    f32 x, y, z, rhw;
    u32 color;
};

struct ComposeVertex {
    f32 x, y, z, rhw;
    u32 color;
    f32 u, v;
};

// A strip over the whole target.
template <class Vertex>
void FillScreenQuad(Vertex (&quad)[4], u32 color)
{
    const f32 width = static_cast<f32>(AnaglyphTargets.width);
    const f32 height = static_cast<f32>(AnaglyphTargets.height);
    // Strip order: top left, top right, bottom left, bottom right. Main_AnaglyphCompose lists its
    // texture coordinates in the same order, and the two must stay matched.
    const f32 corners[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {0.0f, height}, {width, height}};
    for (int i = 0; i < 4; ++i) {
        quad[i] = {};
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].rhw = 1.0f;
        quad[i].color = color;
    }
}

void AdditiveScreenStates(IDirect3DDevice9* device)
{
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void NormalBlendStates(IDirect3DDevice9* device)
{
    // Brings back the depth test and the usual blend factors; fog stays off and alpha blending on.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// The screen copy made after the world pass is read by screen-copy effects
// later in this frame and, before the copy, in the next one. A reader can
// only appear in a frame whose update runs the play; while the play stands
// (paused, frozen, the continue screen) the copy is made only for a reader
// that is already there.
bool SceneWorkWanted()
{
    if (BlurOff() || !SceneWorkTexture) {
        return false;
    }
    const bool playStands =
        (GameModeFlags & (GAMEMODE_PAUSE | GAMEMODE_CONTINUE)) || (DebugViewFlags & DEBUGVIEW_FREEZE);
    return !playStands || PrgEffect_HoldsTexture(SceneWorkTexture) || PlayerShot_ReadsScreenCopy();
}

void ReleaseSceneWorkTextureImage()
{
    // Frees the texture but keeps the 2D object, so SceneWorkTexture itself stays valid across a
    // device reset and just needs a new texture.
    if (SceneWorkTexture && SceneWorkTexture->texture) {
        KIV_ReleaseTexture(SceneWorkTexture->texture);
        SceneWorkTexture->texture = nullptr;
    }
}

// The world pass: the stage camera's view, then under the character camera
// the fighter, the enemies, the player shots and the 3D effects.
void DrawWorld()
{
    if (!(DebugViewFlags & DEBUGVIEW_HIDE_BACKGROUND)) {
        GameCamera_SetCurrent(&StgCamera, 0);
        Stage_DrawBackground();
    }
    GameCamera_SetCurrent(&ChrCamera, 0);
    Stage_ApplyPlayerLight();
    Player_Draw();
    Stage_ApplyEnemyLight();
    Enemy_DrawAll();
    PlayerShot_DrawAll();
    Effect3D_Draw(0);
    Effect3D_Draw(1);
}

void DrawDemonstration()
{
    // The absolute sine at 2 degrees a frame pulses every 90 frames: 0 at frame 0, full at 45 and
    // 0 again at 90.
    const u32 alpha =
        static_cast<u32>(std::fabs(KIV_SinTable[KIV_SinIndex(static_cast<f32>(FrameCounter) * 2.0f)]) * 255.0f);
    Font_Draw("- DEMONSTRATION -", 235.0f, 230.0f, 1.0f, 16, (alpha << 24) | 0x00FFFFFF);
    // Multiplying before dividing keeps the integer steps: halfway through the fade alpha is 127,
    // where dividing first would give 0 until the end.
    const u32 bannerAlpha =
        FrameCounter < DEMO_BANNER_FADE_FRAMES ? FrameCounter * 255 / DEMO_BANNER_FADE_FRAMES : 255;
    KIV_Render2DObject(410.0f, 360.0f, 224.0f, 84.0f, DemoBannerImage, 0, 0, 1024, 384, 16,
                       (bannerAlpha << 24) | 0x00FFFFFF);
}

} // namespace

void Main_ClearPlayBlock()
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

int Main_Initialize(u32 flags, u32 stageOrReplay, u32 fighterType, s32 replayIndex)
{
    // Comes before the arguments are stored, since it zeroes the same globals.
    Main_ClearPlayBlock();
    // Until this game is filed, its release must not touch the stored replay.
    Score_ForgetLastRun();
    FrameCounter = 0;
    GameModeFlags = flags;
    ContinueCredits = GameConfig.credits;
    StageNo = static_cast<u8>(stageOrReplay);
    GameMode = fighterType;

    u32 replayId = 0;
    // The second argument is a replay id for a plain playback and a stage number otherwise.
    // GAMEMODE_REPLAY with 7 gives replayId 7 and stage 0; with GAMEMODE_DEMO as well, 3 gives
    // stage 3 and replayId 0.
    if ((flags & GAMEMODE_REPLAY) && !(flags & GAMEMODE_DEMO)) {
        replayId = stageOrReplay;
        StageNo = 0;
    }
    Score_InitRecord(&RunScore);
    for (ScoreRecord& stage : StageScores) {
        Score_InitRecord(&stage);
    }

    const D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
    SceneWorkTexture = KIV_Create2DObject(parameters->BackBufferWidth, parameters->BackBufferHeight, 1);
    // The restore path also serves the first start: it gives the work object a texture if it has
    // none, sets the lighting and creates the eye textures. StageNo has to be set by now, as the
    // lighting depends on it.
    Main_OnDeviceRestored();

    KIV_SetOrthoProjection(1);
    KIV_SetProjection(kFieldOfView, 0.1f, 3000.0f);

    Main_ClearCounters();
    GameCamera_Reset();
    Effect2D_LoadTextures();
    Effect2D_Initialize();
    Effect3D_LoadMeshes();
    Effect3D_Initialize();
    PrgEffect_Initialize();
    GameStep_Initialize();
    Player_Initialize();
    Enemy_ResetPool();
    Stage_Initialize();
    HUD_Load();
    Main_ClearPauseRequests();
    REPLAY_Initialize(replayId, replayIndex);

    if (flags & GAMEMODE_DEMO) {
        DemoBannerImage = KIV_Load2DObject("DATA/IMAGE/2D/Title07_nmip", 0);
    }
    return 1;
}

void Main_Update()
{
    // On the continue screen the game objects and FrameCounter stand still; just the fade and the
    // screen itself advance.
    if (GameModeFlags & GAMEMODE_CONTINUE) {
        ScreenFade_Update();
        Continue_Update();
        return;
    }
    // The debug freeze is not tested here, so the cameras still move around a frozen scene.
    if (!(GameModeFlags & GAMEMODE_PAUSE)) {
        GameCamera_Update(&StgCamera, 1);
        GameCamera_Update(&ChrCamera, 0);
    }
    if ((GameModeFlags & GAMEMODE_PAUSE) || (DebugViewFlags & DEBUGVIEW_FREEZE)) {
        Main_UpdatePause();
        Stage_FrameEndHook();
        return;
    }
    ScreenFade_Update();
    GameStep_Update();
    // The player comes before the enemies, which aim at it and test contact with it in their own
    // update and so use its position of this frame.
    Player_Update();
    Enemy_UpdateAll();
    Effect2D_UpdateAll();
    Effect3D_UpdateAll();
    PrgEffect_UpdateAll();
    Stage_Update();
    HUD_Update();
    if (Input_ActionPushed(kActionPause, false)) {
        Main_Pause();
    }

    // The test against DEMO_SKIP_FRAME keeps the key from sending the demonstration back once it
    // is past that frame.
    if ((GameModeFlags & GAMEMODE_DEMO) && FrameCounter < DEMO_SKIP_FRAME && Input_ActionPushed(kActionAccept, true)) {
        FrameCounter = DEMO_SKIP_FRAME;
        OXSND_StopStreamAll(0, 120);
    }
    if ((GameModeFlags & GAMEMODE_REPLAY) && Input_ActionPushed(kActionCancel, true)) {
        // Just marks the end; Main_Render still draws this frame and then releases the play.
        GameModeFlags |= GAMEMODE_END;
        OXSND_StopStreamAll(0, 120);
    }
    Score_CountPlayTime();
    ++FrameCounter;
    Stage_FrameEndHook();
}

void Main_Render()
{
    Effect2DDrawCounter = 0;
    EffectDrawCounter = 0;
    IDirect3DDevice9* device = OXDX_GetDevice();
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const bool anaglyph = AnaglyphOn();
    // The last two stages' colours would tint both eyes.
    const u32 clearColor = (anaglyph && StageNo >= 5) ? 0u : Stage_ClearColour();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor, 1.0f, 0);
    if (anaglyph) {
        Main_AnaglyphBegin();
        for (u32 eye = 0; eye < 2; ++eye) {
            Main_AnaglyphBeginEye(eye);
            // Eye 0 is shifted to one side and eye 1 to the other. The restore between them
            // matters: shifting by -0.25 and then by +0.25 would put the second eye back in the
            // middle.
            Main_AnaglyphShiftCameras(eye == 1);
            DrawWorld();
            Main_AnaglyphRestoreCameras();
        }
        // Back to the back buffer, since the flare and the first screen effects are drawn once and
        // not per eye.
        Main_AnaglyphEndTargets();
    } else {
        DrawWorld();
    }
    if (!(DebugViewFlags & DEBUGVIEW_HIDE_BACKGROUND)) {
        GameCamera_SetCurrent(&StgCamera, 0);
        Stage_DrawFlare();
    }
    PrgEffect_DrawScreenKinds(0);

    device->EndScene();
    // Taken before the enemy shots, the later effects and the interface are drawn, so these do not
    // appear in the copy.
    if (SceneWorkWanted()) {
        KIV_CopyScreenTo2DObject(0.0f, 0.0f, 640.0f, 480.0f, SceneWorkTexture, 0, 0);
    }
    device->BeginScene();
    PrgEffect_DrawScreenKinds(2);

    if (anaglyph) {
        for (u32 eye = 0; eye < 2; ++eye) {
            // Sets the target without the clear that Main_AnaglyphBeginEye does, which would wipe
            // the world already drawn for this eye.
            Main_AnaglyphSetTarget(eye);
            Main_AnaglyphShiftCameras(eye == 1);
            GameCamera_SetCurrent(&ChrCamera, 1);
            EnemyShot_DrawAll();
            Effect3D_Draw(2);
            Main_AnaglyphRestoreCameras();
        }
        // Tinting waits until both eyes have all their drawing, as anything drawn later would
        // cover the tint.
        Main_AnaglyphTintEye(0);
        Main_AnaglyphTintEye(1);
        Main_AnaglyphCompose();
        Main_AnaglyphEndTargets();
        GameCamera_SetCurrent(&ChrCamera, 0);
    } else {
        GameCamera_SetCurrent(&ChrCamera, 0);
        EnemyShot_DrawAll();
        Effect3D_Draw(2);
        GameCamera_SetCurrent(&ChrCamera, 0);
    }

    // This call lies beneath the interface; the later one, with true, lies above it.
    ScreenFade_Draw(false);
    Effect2D_DrawAll(0);
    Effect2D_DrawAll(1);
    if (!(DebugViewFlags & DEBUGVIEW_HIDE_INTERFACE)) {
        HUD_Draw();
        Demo_Draw();
    }
    Effect2D_DrawAll(2);
    Effect2D_DrawAll(3);
    if (GameModeFlags & GAMEMODE_DEMO) {
        DrawDemonstration();
    }
    ScreenFade_Draw(true);
    Credits_Draw();
    Pause_Draw();

    bool demoOver = false;
    if (GameModeFlags & GAMEMODE_DEMO) {
        // The music and the white fade start at one exact value of FrameCounter, while the end is
        // tested with >= and cannot be stepped over.
        if (FrameCounter == DEMO_MUSIC_FADE_FRAME) {
            OXSND_StopStreamAll(0, 240);
        }
        if (FrameCounter == DEMO_WHITE_FADE_FRAME) {
            ScreenFade_Start(0, 255, 255, 255, 0.0f, 255.0f, 110, 0);
        }
        demoOver = FrameCounter >= DEMO_END_FRAME;
    }
    if ((GameModeFlags & GAMEMODE_END) || demoOver) {
        // The release clears the playback bit: the title's ranking step
        // follows a playback or a demonstration.
        const bool playback = (GameModeFlags & GAMEMODE_REPLAY) != 0;
        // Has to be the last act of the frame: the play's textures are gone after it, so nothing
        // of the play may be drawn any more.
        Main_Release();
        Title_Initialize();
        if (playback) {
            Title_RequestStep(TITLE_STEP_RANKING);
        }
        ProcessMode = PROCESS_TITLE;
    }
}

void Main_Release()
{
    Effect2D_Release();
    Effect3D_Release();
    PrgEffect_Release();
    Player_Release();
    Enemy_ReleaseAll();
    Stage_Release();
    HUD_Release();
    Demo_ReleaseFaces();
    Main_ReleasePause();
    if (AnaglyphOn()) {
        Main_ReleaseAnaglyphTargets();
    }
    if (SceneWorkTexture) {
        KIV_Release2DObject(SceneWorkTexture);
        SceneWorkTexture = nullptr;
    }
    if (DemoBannerImage) {
        KIV_Release2DObject(DemoBannerImage);
        DemoBannerImage = nullptr;
    }
    // The best run keeps its replay; one reached with a continue drops the
    // stored replay of an earlier run instead.
    if (!(GameModeFlags & GAMEMODE_REPLAY) && LastRunFiled && Ranking_IsNewBest()) {
        if (!(GameModeFlags & GAMEMODE_CONTINUE_USED)) {
            REPLAY_Save(true);
        } else {
            REPLAY_DeleteUserReplay();
        }
    }
    // Must follow the test above, which reads this bit; cleared earlier, a playback could pass for
    // a run of its own and replace the stored replay.
    GameModeFlags &= ~GAMEMODE_REPLAY;
    OXSND_StopAll(0, 0);
    FrameStep = FRAME_STEP_DEFAULT;
}

void Main_ClearCounters()
{
    DebugViewFlags = 0;
    Effect2DDrawCounter = 0;
    EffectDrawCounter = 0;
}

void Main_OnDeviceLost()
{
    // Direct3D 9 cannot reset the device while resources in the default pool are alive, so the
    // render targets go first and are made again in Main_OnDeviceRestored.
    if (AnaglyphOn()) {
        Main_ReleaseAnaglyphTargets();
    }
    ReleaseSceneWorkTextureImage();
}

void Main_OnDeviceRestored()
{
    Stage_SetLighting(&StageState, StageNo);
    if (SceneWorkTexture && !SceneWorkTexture->texture) {
        IDirect3DDevice9* device = OXDX_GetDevice();
        const D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
        IDirect3DTexture9* texture = nullptr;
        if (SUCCEEDED(D3DXCreateTexture(device, parameters->BackBufferWidth, parameters->BackBufferHeight, 1,
                                        D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8, D3DPOOL_DEFAULT, &texture)) &&
            texture) {
            IDirect3DSurface9* surface = nullptr;
            if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface)) && surface) {
                // A new render target has undefined contents; black keeps them from showing if it
                // is read before the first copy.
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
    if (AnaglyphOn()) {
        Main_CreateAnaglyphTargets();
    }
}

void Main_CreateAnaglyphTargets()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    // A set that already exists is kept, so a second call does nothing. GetRenderTarget adds a
    // reference to the back buffer, which Main_ReleaseAnaglyphTargets gives back.
    if (AnaglyphTargets.backBuffer || FAILED(device->GetRenderTarget(0, &AnaglyphTargets.backBuffer))) {
        return;
    }
    D3DSURFACE_DESC desc{};
    AnaglyphTargets.backBuffer->GetDesc(&desc);
    AnaglyphTargets.width = desc.Width;
    AnaglyphTargets.height = desc.Height;
    for (u32 eye = 0; eye < 2; ++eye) {
        IDirect3DTexture9*& texture = AnaglyphTargets.eyeTexture[eye];
        if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, D3DUSAGE_RENDERTARGET, desc.Format,
                                         D3DPOOL_DEFAULT, &texture, nullptr)) ||
            !texture) {
            // An eye without a texture has no surface either, and the target switch and the tint
            // both test for a null surface.
            texture = nullptr;
            continue;
        }
        if (SUCCEEDED(texture->GetSurfaceLevel(0, &AnaglyphTargets.eyeSurface[eye]))) {
            device->ColorFill(AnaglyphTargets.eyeSurface[eye], nullptr, 0xFF000000);
        }
    }
}

void Main_ReleaseAnaglyphTargets()
{
    if (AnaglyphTargets.backBuffer) {
        AnaglyphTargets.backBuffer->Release();
    }
    for (u32 eye = 0; eye < 2; ++eye) {
        if (AnaglyphTargets.eyeSurface[eye]) {
            AnaglyphTargets.eyeSurface[eye]->Release();
        }
        if (AnaglyphTargets.eyeTexture[eye]) {
            AnaglyphTargets.eyeTexture[eye]->Release();
        }
    }
    // Nulling the pointers lets Main_CreateAnaglyphTargets build the set again. The saved cameras
    // are wiped too, so this must not fall between a shift and its restore.
    AnaglyphTargets = {};
}

void Main_AnaglyphBegin()
{
    AnaglyphTargets.savedStgCamera = StgCamera;
    AnaglyphTargets.savedChrCamera = ChrCamera;
    // A quarter unit to the right, turned into world axes for each camera, so the two eyes end up
    // 0.5 apart. Both eye passes of the frame use the cameras saved here, so this must run before
    // the first shift.
    const D3DXVECTOR3 offset(0.25f, 0.0f, 0.0f);
    D3DXVec3TransformNormal(&AnaglyphTargets.chrOffset, &offset, &KIV_InvViewMtx[0]);
    D3DXVec3TransformNormal(&AnaglyphTargets.stgOffset, &offset, &KIV_InvViewMtx[1]);
}

void Main_AnaglyphShiftCameras(bool add)
{
    const f32 sign = add ? 1.0f : -1.0f;
    struct Shift {
        GameCamera* camera;
        const D3DXVECTOR3* offset;
    };
    const Shift shifts[2] = {{&StgCamera, &AnaglyphTargets.stgOffset}, {&ChrCamera, &AnaglyphTargets.chrOffset}};
    for (const Shift& shift : shifts) {
        const D3DXVECTOR3 by = *shift.offset * sign;
        // Eye and target move by the same amount, so the two eyes look in parallel directions and
        // are not turned toward each other.
        shift.camera->finalEye += by;
        shift.camera->finalTarget += by;
        shift.camera->eye += by;
        shift.camera->target += by;
    }
}

void Main_AnaglyphRestoreCameras()
{
    // Copying the whole camera back, instead of subtracting the shift, leaves no rounding behind
    // and also drops other changes made while drawing.
    StgCamera = AnaglyphTargets.savedStgCamera;
    ChrCamera = AnaglyphTargets.savedChrCamera;
}

void Main_AnaglyphSetTarget(u32 eye)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (AnaglyphTargets.eyeSurface[eye & 1]) {
        device->SetRenderTarget(0, AnaglyphTargets.eyeSurface[eye & 1]);
    }
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void Main_AnaglyphBeginEye(u32 eye)
{
    Main_AnaglyphSetTarget(eye);
    // Clear acts on the current target, so the switch comes first. Depth has to be cleared for
    // each eye, or the depths left by the first would hide parts of the second.
    OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
}

void Main_AnaglyphTintEye(u32 eye)
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!AnaglyphTargets.eyeSurface[eye & 1]) {
        return;
    }
    device->SetRenderTarget(0, AnaglyphTargets.eyeSurface[eye & 1]);
    // Bound directly, past the KIV layer's record of the bound texture.
    device->SetTexture(0, nullptr);
    AdditiveScreenStates(device);
    TintVertex quad[4];
    // Adding full colour to a channel drowns the picture in it. Eye 1 gets red, so its picture
    // survives in green and blue: (100, 50, 20) becomes (255, 50, 20). Eye 0 gets green and 200 of
    // blue, so its picture lives on mainly in red: the same pixel becomes (100, 255, 220).
    FillScreenQuad(quad, (eye & 1) ? 0xFFFF0000u : 0xFF00FFC8u);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TintVertex));
    NormalBlendStates(device);
}

void Main_AnaglyphCompose()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (!AnaglyphTargets.backBuffer) {
        return;
    }
    device->SetRenderTarget(0, AnaglyphTargets.backBuffer);
    AdditiveScreenStates(device);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ComposeVertex quad[4];
    // Where the texture is multiplied by the vertex colour, 0x78 weights each eye by 120 / 255, so
    // two full channels add up to 240 and do not saturate by themselves. A red of 100 in eye 0 and
    // the red tint of eye 1 give 47 + 120 = 167.
    FillScreenQuad(quad, 0x78787878u);
    const f32 uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        quad[i].u = uv[i][0];
        quad[i].v = uv[i][1];
    }
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    for (u32 eye = 0; eye < 2; ++eye) {
        device->SetTexture(0, AnaglyphTargets.eyeTexture[eye]);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ComposeVertex));
    }
    // The eye texture must not stay bound, as it becomes a render target again in the next frame.
    device->SetTexture(0, nullptr);
    NormalBlendStates(device);
}

void Main_AnaglyphEndTargets()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    // Without a stored back buffer the target stays as it is and just the states below are reset.
    if (AnaglyphTargets.backBuffer) {
        device->SetRenderTarget(0, AnaglyphTargets.backBuffer);
    }
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}
