// The hooks around the per-demo handlers, the boss-mode and banner helpers,
// the game-over demo and the handler tables.
#include "Debug/OrbLogger.h"
#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectScreen.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Demo/Main_SCtrlDemoHandlers.h"
#include "Main/Main.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Score.h"
#include "Main/Main_Stage.h"
#include "Player/Player.h"
#include "Player/Player_Trail.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "SoundDS/OrbDSoundStream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Wider than the two bits Demo_Start raises: DemoEnd also takes back those set along the way, such
// as the hidden fighter of the game over.
constexpr u32 kPlayerDemoFlags = PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT | PLAYER_FLAG_NOAUTOBANK |
                                 PLAYER_FLAG_FACEMOVE | PLAYER_FLAG_NODISP | PLAYER_FLAG_BIT_AIM;
constexpr s32 kSeBomb3 = 6;
constexpr s32 kSeWarning = 31;
constexpr u32 kEnemySetRunning = 0x1;
// As long as a stage opening's fade from white.
constexpr s32 kLinkFadeFrames = 180;
constexpr s32 kCloudMesh = 13;
// An Effect3D angle that asks for a random one.
constexpr f32 kRandomAngle = -999.9f;

// Keeps the low byte for the sprite arguments: 260 becomes 4.
u8 Low(s32 value)
{
    return static_cast<u8>(value);
}

} // namespace

void DemoStart()
{
    Orb::Logger::Log("DemoStart %d", DemoState.id);
}

// Demo_Update calls this before the id's end handler. Unless the demo links to the next, it gives
// the player and cameras back to play and stops the demo.
void DemoEnd()
{
    DemoStateRecord& s = DemoState;
    Orb::Logger::Log("DemoEnd %d", s.id);
    // A skip before the tally still pays the enemy bonus, once.
    if (s.flags & DF_STAGERESULT) {
        // Called for the score it pays; the four figures matter only to Demo_ResultTally, which
        // also lowers the flag so that only one of the two pays.
        s32 result[4];
        Score_StageResult(result);
        s.flags &= ~DF_STAGERESULT;
    }
    // A linked demo keeps DF_RUN, and with it the window, the images and the player's demo flags.
    // DF_END stays up too, so the next demo has to start before the next update, or that update
    // ends this one again.
    if (s.flags & DF_LINKNEXT) {
        s.flags &= ~(DF_LINKNEXT | DF_SKIPMUSIC);
        return;
    }
    PlayerRecord& p = PlayerState;
    p.flags &= ~kPlayerDemoFlags;
    // Scripted motion is dropped completely, or the fighter would go on moving or turning under
    // the player's control.
    p.moveMode = PLAYER_MOVE_NONE;
    p.moveVector = D3DXVECTOR3(0, 0, 0);
    p.rotMode = PLAYER_ROT_NONE;
    p.rotVector = D3DXVECTOR3(0, 0, 0);
    p.twistMode = PLAYER_TWIST_NONE;
    p.twistValue = 0.0f;
    p.twist = 0.0f;
    p.gauge = 0;
    p.burstTimer = 0;
    p.weaponMode = 0;
    Player_SetTrailWidth(4, -0.3f);
    // The keep flags are only read here, because AfterSkip still needs them after this call.
    if (!(s.flags & DF_KEEPCHRCAM)) {
        GameCamera_ClearMoves(&ChrCamera);
    }
    if (!(s.flags & DF_KEEPSTGCAM)) {
        GameCamera_ClearMoves(&StgCamera);
    }
    // DF_SKIPPED is left up for Demo_Update to test after this returns; Demo_Start lowers it.
    s.flags &= ~(DF_RUN | DF_NOSKIP | DF_NOWINDOW | DF_SKIPMUSIC | DF_GAMERUNS);
    std::memset(s.message, 0, sizeof(s.message));
    std::memset(s.name, 0, sizeof(s.name));
    Demo_HideCharaImage(0);
    Demo_HideCharaImage(1);
    // In the remaster the panel outlives its demo, and UpdateResult takes it down by time.
    if (!(GameModeFlags & GAMEMODE_REMASTER)) {
        s.flags &= ~DF_RESULT;
    }
}

// Sets the starting value of the bonus count-down in the stage's record; a stage number beyond the
// table falls back to record 0.
void Demo_BossModeStart(s32 points)
{
    Orb::Logger::Log("Demo_BossModeStart stage %d", StageNo);
    StageScores[StageNo < STAGE_SCORE_SLOTS ? StageNo : 0].bossTime = points;
    GameModeFlags |= GAMEMODE_BONUS_COUNTDOWN;
}

// Pays three times what is left of the count-down, so 20000 left gives 60000. The flag is lowered
// in every case, which makes a second call pay nothing.
void Demo_BossModeEnd(s32 destroyed)
{
    Orb::Logger::Log("Demo_BossModeEnd stage %d", StageNo);
    if (destroyed == 1 && (GameModeFlags & GAMEMODE_BONUS_COUNTDOWN)) {
        // A script's count-down can be any number: the bonus stops at the
        // largest score a call can add.
        const s64 triple = static_cast<s64>(StageScores[StageNo < STAGE_SCORE_SLOTS ? StageNo : 0].bossTime) * 3;
        const s32 bonus = static_cast<s32>(std::clamp<s64>(triple, INT_MIN, INT_MAX));
        Score_Add(0, bonus);
        Effect2D_Spawn(28, -64.0f, 64.0f, 0);
        char digits[16];
        // Right-aligned, so the last digit sits at index 7 and the loop can place digits from the
        // right. 180000 puts its final 0 at x -24 and its 1, at index 2, at -94; the padding
        // spaces draw nothing.
        std::snprintf(digits, sizeof(digits), "%8d", bonus);
        f32 x = -24.0f;
        for (s32 n = 7; n >= 1; --n, x -= 14.0f) {
            const char c = digits[n];
            if (c >= '0' && c <= '9') {
                const s32 d = c - '0';
                // The digit sprites come in two rows of five: 7 is passed as 2 and 1.
                Effect2D_SpawnRotated(29, x, 68.0f, 0.0f, Low(d % 5), d > 4 ? 1 : 0, 0);
            }
        }
    }
    GameModeFlags &= ~GAMEMODE_BONUS_COUNTDOWN;
}

// The last argument staggers the sprites from 0 to 80. The scene counts from zero and is shown one
// higher, as a single digit: scene 4 shows 5, passed as 0 and 1.
void Demo_SceneTitle(s32 scene)
{
    const s32 next = scene + 1;
    Effect2D_SpawnRotated(6, 32.0f, 372.0f, 0.0f, 0, 0, 0);
    Effect2D_SpawnRotated(3, 40.0f, 260.0f, 0.0f, 0, 0, 0);
    Effect2D_SpawnRotated(3, 60.0f, 460.0f, 0.0f, 1, 0, 10);
    Effect2D_SpawnRotated(3, 80.0f, 260.0f, 0.0f, 2, 0, 20);
    Effect2D_SpawnRotated(3, 100.0f, 460.0f, 0.0f, 3, 0, 30);
    Effect2D_SpawnRotated(3, 120.0f, 260.0f, 0.0f, 4, 0, 40);
    Effect2D_SpawnRotated(4, 150.0f, 460.0f, 0.0f, Low(next % 5), next >= 5 ? 1 : 0, 50);
    Effect2D_SpawnRotated(5, 172.0f, 360.0f, 0.0f, 0, Low(scene), 80);
    Effect2D_SpawnRotated(5, 428.0f, 360.0f, 0.0f, 0, Low(scene), 80);
}

void Demo_Warning()
{
    Effect2D_Spawn(9, 0.0f, 0.0f, 0);
    Effect2D_Spawn(24, -320.0f, 240.0f, 0);
    Effect2D_Spawn(26, 800.0f, 240.0f, 0);
    // Seven sprites 60 apart, picked in fives like the digits: the last has i = 6, stands at x 468
    // and uses 1 and 1.
    for (s32 i = 0; i < 7; ++i) {
        Effect2D_SpawnRotated(7, 108.0f + 60.0f * i, 240.0f, 0.0f, Low(i % 5), i >= 5 ? 1 : 0, 3 * i);
    }
    OXSND_Play(1, kSeWarning, false, false);
}

// Scores first, then rebuilds the panel text from the figures that Score_StageResult returned.
void Demo_ResultTally()
{
    DemoStateRecord& s = DemoState;
    ScoreRecord* run = nullptr;
    ScoreRecord* stage = nullptr;
    Score_GetRecords(&run, &stage);
    s32 result[4];
    Score_StageResult(result);
    s.resultTime = 0.0f;
    s.resultAlpha = 1.0f;
    // Lowering DF_STAGERESULT tells DemoEnd that the bonus is already paid, so a later skip does
    // not pay it again.
    s.flags = (s.flags & ~DF_STAGERESULT) | DF_RESULT;
    std::memset(s.resultLine, 0, sizeof(s.resultLine));
    // Without a stage record the panel shows zeros.
    const s32 bossTime = stage ? stage->bossTime : 0;
    const u32 destroyed = stage ? stage->destroyed : 0;
    // The count-down is shown in thousandths, so that the line agrees with the triple paid by
    // Demo_BossModeEnd: 20500 reads 20.50 x 3000, and both make 61500.
    std::snprintf(s.resultLine[0], sizeof(s.resultLine[0]), "  %6.2f x 3000 = %d\n", bossTime / 1000.0, result[0]);
    std::snprintf(s.resultLine[1], sizeof(s.resultLine[1]), "  %6d x %-4d = %d\n", static_cast<int>(destroyed), 300,
                  result[1]);
    std::snprintf(s.resultLine[2], sizeof(s.resultLine[2]), "  %d\n", result[2]);
    std::snprintf(s.resultLine[3], sizeof(s.resultLine[3]), "  -------\n");
    std::snprintf(s.resultLine[4], sizeof(s.resultLine[4]), "  %d\n", result[3]);
    std::snprintf(s.resultLine[5], sizeof(s.resultLine[5]), "  -------\n");
}

namespace {

// The fighter's last explosion: a lens, a glow ring, five bands turned every
// way and a second, later ring.
void GameOverExplosion(const D3DXVECTOR3& at)
{
    // Filled by position, so these values must stay in the order of the struct's fields.
    PrgLensParams lens{0x4, 16, SceneWorkTexture, nullptr, {0, 0, 0}, at, 16, 16, 0, 0.24f, 0.16f, -3, 640, 8, 8,
                       0xE0FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0, 20, 95, 0, 1};
    PrgEffect_Spawn7(&lens);

    PrgRingParams ring{};
    ring.flags = 0x21;
    ring.blendMode = 1;
    ring.texture = SceneWorkTexture;
    ring.position = at;
    ring.radius0 = 3.0f;
    ring.radius1 = 9.0f;
    ring.aspectX = 1.0f;
    ring.centreColour = 0xFFFFC080;
    ring.rimColour = 0x00FF4020;
    ring.refraction = 1.05f;
    ring.fadeIn = 5;
    ring.hold = 20;
    ring.fadeOut = 40;
    ring.layers = 1;
    PrgEffect_Spawn1(&ring);

    // Each band starts 4 frames after the last and grows one unit wider: the fifth waits 16 frames
    // and opens to radii 14 and 15.
    for (s32 i = 0; i < 5; ++i) {
        PrgBandParams band{};
        band.flags = 0x60;
        band.blendMode = 16;
        band.texture = SceneWorkTexture;
        band.segments = 32;
        band.position = at;
        band.angleX = KIV_RandFloat(0, 0.0f, 360.0f);
        band.angleY = KIV_RandFloat(0, 0.0f, 360.0f);
        band.angleZ = KIV_RandFloat(0, 0.0f, 360.0f);
        band.innerRadius0 = 1.0f;
        band.outerRadius0 = 2.0f;
        band.innerRadius1 = 10.0f + i;
        band.outerRadius1 = 11.0f + i;
        band.innerColour = 0x00FF8040;
        band.outerColour = 0xFFFFE080;
        band.refraction = 0.95f;
        band.delay = 4 * i;
        band.hold = 10;
        band.fadeOut = 20;
        band.layers = 1;
        PrgEffect_Spawn0(&band);
    }

    // Only the radii and the delay change; colours, texture and timing carry over from the first
    // ring.
    ring.radius0 = 6.0f;
    ring.radius1 = 14.0f;
    ring.delay = 30;
    PrgEffect_Spawn1(&ring);
}

} // namespace

// A timeline on the demo frame, each case a single event. No skip or other demo can cut it short,
// since frame 0 raises DF_NOSKIP and DF_NOINTERRUPT.
void Demo_GameOver(DemoStateRecord* state)
{
    switch (state->frame) {
    case 0:
        Orb::Logger::Log("Demo_GameOver");
        state->flags |= DF_NOINTERRUPT | DF_NOWINDOW | DF_NOSKIP;
        StageState.darknessTarget = 0.6f;
        GameOverExplosion(PlayerState.position);
        break;
    // The fighter vanishes under the second explosion, and its trails end with it so that none
    // hang from a hidden model.
    case 120: {
        Player_EndTrails();
        Player_EndRibbonTrails();
        PlayerState.flags |= PLAYER_FLAG_NODISP;
        OXSND_Play(1, kSeBomb3, false, false);
        const D3DXVECTOR3 at = PlayerState.position;
        const D3DXVECTOR3 random(-999.9f, -999.9f, -999.9f);
        Effect3D_SpawnAtAngles(4, 3, 2, &at, &random);
        Effect3D_SpawnAtAngles(8, 13, 2, &at, &random);
        // Eight sprites from x -224 to 224, 20 frames apart, the last at 140.
        for (s32 i = 0; i < 8; ++i) {
            Effect2D_SpawnRotated(20, -224.0f + 64.0f * i, 0.0f, 0.0f, Low(i), 0, 20 * i);
        }
        break;
    }
    case 320:
        // The music is silent by frame 530 and the picture black by 500, both ahead of the end at
        // 560.
        OXSND_StopStreamAll(0, 210);
        ScreenFade_Start(0, 0, 0, 0, 0.0f, 255.0f, 180, 0);
        break;
    case 560:
        // Ends the game itself; DF_END is not raised here.
        Score_GameClear();
        GameModeFlags |= GAMEMODE_END;
        break;
    default:
        break;
    }
}

// Fills the table entries of ids without work of their own, so each entry can be called.
void Demo_NoHandler(DemoStateRecord*) {}

// ---- shapes the stage units share ---------------------------------------------

bool DemoShape_BossRush()
{
    return (GameModeFlags & GAMEMODE_BOSSRUSH) != 0;
}

bool DemoShape_English()
{
    return GameConfig.language == 1;
}

// Clears out the enemies of the last stage before loading the new models. With withWave the wave
// set is prepared but held until DemoShape_WaveOn; without it the end handler has to call
// EnemySet_Start.
void DemoShape_StageStart(bool withWave)
{
    Score_BeginStage(StageNo);
    Enemy_ReleaseAll();
    Enemy_ResetPool();
    Enemy_LoadStageModels(StageNo);
    if (withWave) {
        EnemySet_Start(0);
        EnemySetController.flags &= ~kEnemySetRunning;
    }
}

void DemoShape_WaveOn()
{
    EnemySetController.flags |= kEnemySetRunning;
}

// Moves play on to the next stage without leaving the game. It is called from an end handler,
// after DemoEnd.
void DemoShape_StageChange(s32 stage, s32 firstDemo)
{
    // Play of a single scene ends here and never links on.
    if (GameModeFlags & GAMEMODE_SCENE) {
        Score_GameClear();
        GameModeFlags |= GAMEMODE_END;
        return;
    }
    StageNo = static_cast<u8>(stage);
    StageFrame = 1;
    HUD_ResetGauges();
    // The boss warning's band holds and its lines repeat until the pool is
    // cleared: nothing of the last stage's sprites belongs in the next one.
    Effect2D_Initialize();
    // The saved value only rises, so replaying an early stage does not take progress away.
    if (GameConfig.furthestStage < static_cast<u32>(stage)) {
        GameConfig.furthestStage = static_cast<u32>(stage);
    }
    // FaceList holds one stage at a time, so the old images go before the new ones come in.
    Demo_ReleaseFaces();
    Demo_LoadFaces(stage);
    Stage_LinkLoad(stage);
    // A linked stage skips its opening, whose fade is what clears the
    // picture after a cut-scene that ends on a full-screen colour: without
    // this the screen stays that colour for the whole stage.
    ScreenFade_FadeOut(kLinkFadeFrames);
    // Posted, not started directly: Demo_Update still counts the frame after the end handler, and
    // a demo started here would be at frame 1 before its frame 0 setup had run.
    Demo_Request(DF_REQNOW, static_cast<u16>(firstDemo), 0);
}

// With paid, the stage bonus is owed from the first frame, so a skip before the tally still pays
// it and also fades the music.
void DemoShape_BossEnd(DemoStateRecord* state, bool paid)
{
    if (state->frame != 0) {
        return;
    }
    if (paid) {
        state->flags |= DF_STAGERESULT | DF_SKIPMUSIC;
    }
    Demo_BossModeEnd(1);
}

void DemoShape_Home(bool twist)
{
    PlayerState.position = D3DXVECTOR3(-5.0f, 0.0f, 0.0f);
    PlayerState.rotation = D3DXVECTOR3(0.0f, DEMO_PI / 2.0f, 0.0f);
    if (twist) {
        PlayerState.twist = 0.0f;
    }
}

// Moves one frame long go through the camera's own move functions and act as a cut.
void DemoShape_Snap(GameCamera* camera, bool manual, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, f32 roll)
{
    if (manual) {
        camera->flags |= GAMECAMERA_MANUAL;
    }
    GameCamera_MoveEye(camera, &eye, 1, 0);
    GameCamera_MoveTarget(camera, &target, 1, 0);
    GameCamera_MoveRoll(camera, roll, 1, 0);
}

// In a boss rush the current music plays on, neither stopped nor replaced, unless always is set.
void DemoShape_Music(s32 track, bool always, bool afterFade)
{
    if (!always && DemoShape_BossRush()) {
        return;
    }
    if (afterFade) {
        OXSND_StopStreamAll(1, 60);
    }
    OXSND_PlayStream(0, track, true);
}

void DemoShape_Cloud(u16 id, f32 x, f32 y0, f32 y1, f32 z0, f32 z1)
{
    if (GameConfig.quality == 0) {
        return;
    }
    // Drawn into locals because C++ leaves the order of calls within an argument list open, which
    // could swap the two random values.
    const f32 y = KIV_RandFloat(0, y0, y1);
    const f32 z = KIV_RandFloat(0, z0, z1);
    const D3DXVECTOR3 at(x, y, z);
    const D3DXVECTOR3 angles(0.0f, 0.0f, kRandomAngle);
    Effect3D_SpawnAtAngles(1, id, kCloudMesh, &at, &angles);
}

// Both scroll copies get the same model by value; if it is not loaded they keep what they had.
void DemoShape_ScrollCopies(s32 model)
{
    tagKIVMESH* mesh = StageModels[model];
    if (!mesh) {
        Orb::Logger::Warning("DemoShape_ScrollCopies: stage model %d is not loaded", model);
        return;
    }
    StageState.scrollCopy[0] = *mesh;
    StageState.scrollCopy[1] = *mesh;
}

void DemoShape_Lights(const D3DXVECTOR3& player, const D3DXVECTOR3& enemy)
{
    Stage_SetPlayerLight(player.x, player.y, player.z);
    Stage_SetEnemyLight(enemy.x, enemy.y, enemy.z);
}

// Indexed by demo id: the game over, then one row of eight per stage. Stage 3's third demo is 1 +
// 3 * 8 + 2 = 27. An entry put in or left out shifts all ids after it.
DemoHandler DemoUpdateTable[DEMO_ID_COUNT] = {
    // clang-format off
    Demo_GameOver,
    DemoUpdate_1,  DemoUpdate_2,  DemoUpdate_3,  Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoUpdate_9,  DemoUpdate_10, Demo_NoHandler, Demo_NoHandler, DemoUpdate_13, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoUpdate_17, DemoUpdate_18, DemoUpdate_19, DemoUpdate_20, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoUpdate_25, DemoUpdate_26, DemoUpdate_27, DemoUpdate_28, DemoUpdate_29, DemoUpdate_30, Demo_NoHandler, Demo_NoHandler,
    DemoUpdate_33, DemoUpdate_34, DemoUpdate_35, DemoUpdate_36, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoUpdate_41, DemoUpdate_42, DemoUpdate_43, DemoUpdate_44, DemoUpdate_45, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoUpdate_49, DemoUpdate_50, DemoUpdate_51, DemoUpdate_52, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    // clang-format on
};

// Same layout as the update table. An id may have only an end handler, as 11 and 12 do.
DemoHandler DemoEndTable[DEMO_ID_COUNT] = {
    // clang-format off
    Demo_NoHandler,
    DemoEnd_1,  DemoEnd_2,  DemoEnd_3,  Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoEnd_9,  DemoEnd_10, DemoEnd_11, DemoEnd_12, DemoEnd_13, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoEnd_17, DemoEnd_18, DemoEnd_19, DemoEnd_20, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoEnd_25, DemoEnd_26, DemoEnd_27, DemoEnd_28, DemoEnd_29, DemoEnd_30, Demo_NoHandler, Demo_NoHandler,
    DemoEnd_33, DemoEnd_34, DemoEnd_35, DemoEnd_36, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoEnd_41, DemoEnd_42, DemoEnd_43, DemoEnd_44, DemoEnd_45, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    DemoEnd_49, DemoEnd_50, DemoEnd_51, DemoEnd_Stg6_03, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler, Demo_NoHandler,
    // clang-format on
};
