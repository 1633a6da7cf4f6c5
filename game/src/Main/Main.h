// The game process: one run of play, a stored replay's playback or the
// demonstration. Owns the play block that every game start clears and the
// screen copy the effects draw from.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Camera.h"
#include "Main/Main_Score.h"

#include "port/d3d9.h"

struct tagKIV2DOBJ;

// GameModeFlags bits.
constexpr u32 GAMEMODE_END = 0x1; // the next render leaves the game
constexpr u32 GAMEMODE_REPLAY = 0x2; // input comes from the replay
constexpr u32 GAMEMODE_DEMO = 0x4; // demonstration, always with REPLAY
constexpr u32 GAMEMODE_SCENE = 0x8; // single-scene play
constexpr u32 GAMEMODE_BOSSRUSH = 0x10;
constexpr u32 GAMEMODE_REMASTER = 0x20; // the "Remaster" cut-scene scripts
constexpr u32 GAMEMODE_PAUSE = 0x40;
constexpr u32 GAMEMODE_CONTINUE = 0x80; // the continue screen
constexpr u32 GAMEMODE_FROZEN = 0x100; // the game step does nothing
constexpr u32 GAMEMODE_BONUS_COUNTDOWN = 0x200;
constexpr u32 GAMEMODE_BONUS_TIME = 0x400;
constexpr u32 GAMEMODE_MODEL_TEST = 0x800;
constexpr u32 GAMEMODE_COMPLETED = 0x1000;
constexpr u32 GAMEMODE_COMPLETED_TRUE = 0x2000;
constexpr u32 GAMEMODE_CONTINUE_USED = 0x4000;
constexpr u32 GAMEMODE_STAGE6_HIT = 0x10000;

constexpr u32 STAGE_SCORE_SLOTS = 9;

// Demonstration timeline, in FrameCounter frames.
constexpr u32 DEMO_BANNER_FADE_FRAMES = 120;
constexpr u32 DEMO_MUSIC_FADE_FRAME = 6160;
constexpr u32 DEMO_SKIP_FRAME = 6279;
constexpr u32 DEMO_WHITE_FADE_FRAME = 6280;
constexpr u32 DEMO_END_FRAME = 6400;

// The play block, cleared by Main_Initialize in this order.
extern u32 GameModeFlags;
extern ScoreRecord RunScore;
extern ScoreRecord StageScores[STAGE_SCORE_SLOTS];
extern u32 ContinueCredits;
// The current stage, 0 to 6.
extern u8 StageNo;
// The scene inside the stage, set by the scripts and the timelines.
extern u8 GameSceneNo;
extern u32 StageFrame;
extern u32 ReplayFrameIndex;
// 0 from above, 1 from the side, 2 from behind.
extern u32 ViewMode;
// The fighter type: 0 standard, 1 Overdrive, 2 the bonus fighter.
extern u32 GameMode;
// Live counted enemies, and the count of the frame before.
extern u32 CountedEnemies;
extern u32 CountedEnemiesPrev;
// A stored replay for the title's replay viewing and its fighter type.
extern u32 StoredReplayId;
extern u32 StoredReplayFighter;
extern u32 PlayBlockReserved;

// The finished world image of every frame, for blur and distortion.
extern tagKIV2DOBJ* SceneWorkTexture;
// Shown in demonstration play only.
extern tagKIV2DOBJ* DemoBannerImage;

// The red/cyan anaglyph mode's render targets: the kept back buffer and one
// target per eye, each the back buffer's size and format; the game cameras
// as they were before the eyes moved them, and each camera's eye offset.
struct AnaglyphTargetSet {
    IDirect3DSurface9* backBuffer;
    u32 width;
    u32 height;
    IDirect3DTexture9* eyeTexture[2];
    IDirect3DSurface9* eyeSurface[2];
    GameCamera savedStgCamera;
    GameCamera savedChrCamera;
    D3DXVECTOR3 stgOffset;
    D3DXVECTOR3 chrOffset;
};
extern AnaglyphTargetSet AnaglyphTargets;

// flags: GameModeFlags; stageOrReplay: the stage, or the replay id for a
// stored replay's playback; replayIndex: the demonstration number, or -1.
int Main_Initialize(u32 flags, u32 stageOrReplay, u32 fighterType, s32 replayIndex);
void Main_Update();
void Main_Render();
void Main_Release();
void Main_OnDeviceLost();
void Main_OnDeviceRestored();
// Clears the debug overlay's switches and counters.
void Main_ClearCounters();

// The anaglyph drawing, also used by the title's render.
void Main_CreateAnaglyphTargets();
void Main_ReleaseAnaglyphTargets();
// Keeps both game cameras and takes each one's eye offset.
void Main_AnaglyphBegin();
// Moves both cameras' eyes and targets by their offsets (add) or back
// the other way (subtract).
void Main_AnaglyphShiftCameras(bool add);
void Main_AnaglyphRestoreCameras();
// Eye 0 or 1 becomes the render target, cleared to opaque black.
void Main_AnaglyphBeginEye(u32 eye);
void Main_AnaglyphSetTarget(u32 eye);
// Adds the eye's colour filter over its whole target.
void Main_AnaglyphTintEye(u32 eye);
// Adds both eye images onto the kept back buffer.
void Main_AnaglyphCompose();
void Main_AnaglyphEndTargets();
