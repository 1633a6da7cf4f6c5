/*
 * Draws text and shapes over a finished frame, driven by DebugViewFlags and two GameConfig
 * settings. DebugView_Draw decides what is wanted, writes the frame rate, then keeps fog and depth
 * testing off around the rest. The collision pass comes before the text display because it also
 * counts the player shots, and the text prints that count. The text lines depend on the game mode
 * and the flags, and both game cameras are added when either one is free. The player, pools,
 * counters and cameras are read from globals and, apart from PlayerShotDrawCounter, are left
 * unchanged here.
 */
#include "Main/DebugView.h"

#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Primitive.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotDraw.h"
#include "SaveData.h"
#include "System.h"

#include <cstdio>

u32 DebugViewFlags = 0;
u16 Effect2DDrawCounter = 0;
u16 EffectDrawCounter = 0;

namespace {

// Colours are alpha, red, green, blue from the top byte down, so the leading FF makes each of them
// opaque.
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u32 kYellow = 0xFFFFFF00;
constexpr u32 kBlack = 0xFF000000;
constexpr s32 kLine = 16;

void Text(const char* text, s32 x, s32 y, s32 width, u32 colour)
{
    KIV_DrawText(text, x, y, width, kLine, colour);
}

void Shape(const HitShape* shape, bool capsule)
{
    if (capsule) {
        HitShape_DrawCapsule(shape);
    } else {
        HitShape_DrawSphere(shape);
    }
}

// Returns the player shots whose shape is defined.
u32 DrawCollision()
{
    HitShape_DrawSphere(&PlayerState.hitShape);
    for (const EnemyRecord& enemy : EnemyPool) {
        // Type 0 marks a free pool entry, whose shapes would be left over from an earlier enemy.
        if (enemy.type == 0) {
            continue;
        }
        for (const HitShape& shape : enemy.hits) {
            HitShape_DrawSphere(&shape);
        }
    }
    u32 shots = 0;
    for (const PlayerShotRecord& shot : PlayerShotPool) {
        // A shot carries both a capsule and a sphere, and the beam flag says which one counts. The
        // defined flag is tested on that same shape, so a beam with only its sphere defined is not
        // counted.
        const bool capsule = (shot.flags & PSHOT_BEAM) != 0;
        const HitShape* shape = capsule ? &shot.capsule : &shot.sphere;
        if (shape->flags & HITSHAPE_DEFINED) {
            ++shots;
        }
        Shape(shape, capsule);
    }
    for (const ShotRecord& shot : EnemyShotPool) {
        if (shot.kind == 0) {
            continue;
        }
        for (const HitShape& shape : shot.hits) {
            // The kind belongs to the shot, so its shapes are drawn either all as capsules or all
            // as spheres.
            Shape(&shape, shot.hitKind == 1);
        }
    }
    return shots;
}

void CameraLine(const char* text, s32 y)
{
    // The black copy, one pixel right and down, must go first so that the white text lies on top
    // as if it cast a shadow.
    Text(text, 401, y + 1, 240, kBlack);
    Text(text, 400, y, 240, kWhite);
}

void DrawCamera(const char* title, const GameCamera& camera, s32 y)
{
    char line[96];
    CameraLine(title, y);
    // snprintf cuts the text at the buffer's size, so a camera far from the origin shortens the
    // line instead of overrunning it.
    std::snprintf(line, sizeof(line), "POS :(%5.2f,%5.2f,%5.2f)", camera.finalEye.x, camera.finalEye.y,
                  camera.finalEye.z);
    CameraLine(line, y + 16);
    std::snprintf(line, sizeof(line), "TAR :(%5.2f,%5.2f,%5.2f)", camera.finalTarget.x, camera.finalTarget.y,
                  camera.finalTarget.z);
    CameraLine(line, y + 32);
    std::snprintf(line, sizeof(line), "ROT :(%5.2f)", camera.roll.x);
    CameraLine(line, y + 48);
}

void DrawDebugDisplay()
{
    char line[128];
    if (GameModeFlags & GAMEMODE_MODEL_TEST) {
        Text("F1 : \x83" "f\x83o\x83" "b\x83O\x95\x5C\x8E\xA6\x90\xD8\x91\xD6" /* F1 : デバッグ表示切替 */, 10, 32, 640, kWhite);
        Text("F9 : \x83L\x83\x83\x83\x89\x83t\x83\x8A\x81[\x83J\x83\x81\x83\x89" /* F9 : キャラフリーカメラ */, 10, 64, 640, kWhite);
        Text("F11: \x83X\x83" "e\x81[\x83W\x83t\x83\x8A\x81[\x83J\x83\x81\x83\x89" /* F11: ステージフリーカメラ */, 10, 80, 640, kWhite);
        Text("TAB: \x83J\x83\x81\x83\x89\x83\x82\x81[\x83h\x90\xD8\x91\xD6" /* TAB: カメラモード切替 */, 10, 96, 640, kWhite);
    } else {
        std::snprintf(line, sizeof(line), "FRAME Geme:%5d / Stage:%d / Demo:%d / Replay:%d",
                      static_cast<int>(FrameCounter), static_cast<int>(StageFrame), static_cast<int>(DemoState.frame),
                      static_cast<int>(ReplayFrameIndex));
        Text(line, 10, 32, 640, kWhite);
        std::snprintf(line, sizeof(line), "EFT 2D  :%04d", Effect2DDrawCounter);
        Text(line, 10, 48, 640, kWhite);
        std::snprintf(line, sizeof(line), "EFT 3D  :%04d", EffectDrawCounter);
        Text(line, 10, 64, 640, kWhite);
        // Stage numbers from 7 up all show entry 6, which keeps the index within the first seven
        // scores: stage 9 reads StageScores[6].
        std::snprintf(line, sizeof(line), "        :%d, ",
                      static_cast<int>(StageScores[StageNo < 7 ? StageNo : 6].score));
        Text(line, 10, 80, 256, kWhite);
    }
    if (PlayerState.flags & PLAYER_FLAG_NOHIT) {
        Text("INVINCIBLE MODE", 512, 440, 128, kYellow);
    }
    if (DebugViewFlags & DEBUGVIEW_COLLISION) {
        std::snprintf(line, sizeof(line), "ENEMY    :%03d", static_cast<int>(CountedEnemies));
        Text(line, 10, 80, 640, kWhite);
        std::snprintf(line, sizeof(line), "PLRSHOT  :%03d", PlayerShotDrawCounter);
        Text(line, 10, 96, 640, kWhite);
        std::snprintf(line, sizeof(line), "ENMSHOT  :%03d", ShotDrawCounter);
        Text(line, 10, 112, 640, kWhite);
    }
    if (DebugViewFlags & DEBUGVIEW_FREEZE) {
        Text("Pause", 590, 33, 64, kBlack);
        Text("Pause", 591, 32, 64, kYellow);
    }
    // Either bit is enough to show both cameras; the title line names just the ones that are free.
    const u32 freeCameras = DebugViewFlags & (DEBUGVIEW_CHR_FREE_CAMERA | DEBUGVIEW_STG_FREE_CAMERA);
    if (freeCameras) {
        std::snprintf(line, sizeof(line), "Viewmode%s%s", (freeCameras & DEBUGVIEW_CHR_FREE_CAMERA) ? " /CHR" : "",
                      (freeCameras & DEBUGVIEW_STG_FREE_CAMERA) ? " /STG" : "");
        Text(line, 487, 49, 160, kBlack);
        Text(line, 486, 48, 160, kYellow);
        DrawCamera("CHARACTER", ChrCamera, 64);
        DrawCamera("STAGE", StgCamera, 128);
        KIV_RenderCross(&ChrCamera.finalTarget, 2.0f, kYellow);
        KIV_RenderCircle(&ChrCamera.finalTarget, 1.0f, kYellow);
    }
}

} // namespace

void DebugView_Draw()
{
    const bool display = (DebugViewFlags & DEBUGVIEW_DISPLAY) != 0;
    const bool fps = (GameConfig.flags & CONFIG_FLAG_SHOW_FPS) != 0;
    const bool hitbox = (GameConfig.optionFlags & CONFIG_OPTION_HITBOX) != 0;
    // The frame-rate and hit-shape settings of the configuration work without the debug display,
    // so the draw is skipped only when all three are off, or in the debug menu.
    if (ProcessMode == PROCESS_DEBUG_MENU || (!display && !fps && !hitbox)) {
        return;
    }
    if (display || fps) {
        char line[32];
        std::snprintf(line, sizeof(line), "FPS %3d", static_cast<int>(FrameUpdatesPerSecond));
        Font_Draw(line, 576.0f, 464.0f, 0.75f, 16, 0xFF00FF00);
    }

    IDirect3DDevice9* device = OXDX_GetDevice();
    // The fog state is saved because it differs from scene to scene. With fog or depth testing on,
    // the overlay could be tinted or hidden by the scene.
    DWORD fog = FALSE;
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);

    if ((DebugViewFlags & DEBUGVIEW_COLLISION) || hitbox) {
        // Stored before DrawDebugDisplay prints it, so the PLRSHOT line shows this frame's count.
        PlayerShotDrawCounter = static_cast<u16>(DrawCollision());
    }
    if (display) {
        DrawDebugDisplay();
    }

    // Depth testing is always switched on again, whatever it was before, while fog gets its saved
    // value back.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, fog);
}
