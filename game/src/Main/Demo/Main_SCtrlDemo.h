// The cut-scene state: at most one demo runs, and all of its state lives in
// one global record.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"
#include "port/d3dxmath.h"

// DemoState flags.
constexpr u32 DF_RUN = 0x1;
constexpr u32 DF_END = 0x2;
constexpr u32 DF_SKIPPED = 0x4;
constexpr u32 DF_NOSKIP = 0x10;
constexpr u32 DF_STARTFRAME = 0x20;
constexpr u32 DF_REQNOW = 0x40;
constexpr u32 DF_REQCLEAR = 0x80;
constexpr u32 DF_PLAYERCTRL = 0x100;
constexpr u32 DF_NOWINDOW = 0x200;
constexpr u32 DF_TEXTCENTER = 0x400;
constexpr u32 DF_TEXTSOLID = 0x800;
constexpr u32 DF_RESULT = 0x1000;
constexpr u32 DF_STAGERESULT = 0x2000;
constexpr u32 DF_NOINTERRUPT = 0x4000;
constexpr u32 DF_SKIPMUSIC = 0x8000;
constexpr u32 DF_KEEPCHRCAM = 0x10000;
constexpr u32 DF_KEEPSTGCAM = 0x20000;
constexpr u32 DF_LINKNEXT = 0x40000;
constexpr u32 DF_GAMERUNS = 0x80000;

// One character-image slot.
struct CharaImage {
    u32 flags;
    s32 face;
    s32 counter;
    f32 alpha;
    s32 prevFace;
    f32 prevAlpha;
    const D3DXMATRIX* anchor;
    s32 w, h;
    s32 srcX, srcY, srcW, srcH;
    u8 moving;
    s32 easeMode;
    s32 easeFrame;
    s32 easeFrames;
    D3DXVECTOR3 from, to;
};

// One credits line.
struct StaffRollLine {
    u32 flags;
    char text[128];
    f32 y;
    f32 speed;
};

struct DemoStateRecord {
    u32 flags;
    u32 frame;
    s16 id;
    s32 step;
    f32 windowAlpha;
    u16 requestId; // 0xFFFF: none
    u16 requestSlot; // 0xFFFF: no script
    f32 hudFade; // 0..255: the HUD's alphas are scaled by 1 - hudFade / 255
    CharaImage image[2];
    char name[32];
    char message[128];
    f32 typeCount;
    f32 typeSpeed;
    f32 typeRate;
    s32 textOffsetY;
    u32 textColor;
    char resultLine[6][64];
    f32 resultTime;
    f32 resultAlpha;
    ScriptThread thread[4];
    ScriptOrder order[4];
    StaffRollLine staffRoll[24];
    u8 work[320];
};

extern DemoStateRecord DemoState;

// Demo ids: 0 the game over, stage s owns 1 + s * 8 to 8 + s * 8.
constexpr s32 DEMO_ID_COUNT = 57;
constexpr s32 DEMO_THREADS = 4;
constexpr s32 DEMO_ORDERS = 4;
constexpr s32 DEMO_STAFFROLL_LINES = 24;
constexpr u16 DEMO_NO_REQUEST = 0xFFFF;

// The demo's wait bits of ScriptThread flags.
constexpr u32 THREAD_MSGWAIT = 0x1;
constexpr u32 THREAD_INPUTWAIT = 0x2;

// CharaImage flags.
constexpr u32 CHARA_SHOWN = 0x1;
constexpr u32 CHARA_AIMED = 0x2;
constexpr u32 CHARA_NOSCALE = 0x4;
constexpr u32 CHARA_NOTFACE = 0x8;

// Skipping is refused before this demo frame.
constexpr u32 DEMO_SKIP_FIRST_FRAME = 60;

using DemoHandler = void (*)(DemoStateRecord* state);
// Per-frame and end handlers by demo id; every entry is set.
extern DemoHandler DemoUpdateTable[DEMO_ID_COUNT];
extern DemoHandler DemoEndTable[DEMO_ID_COUNT];

// Posts a demo for a later game step: bits are ORed into the flags as given.
void Demo_Request(u32 bits, u16 id, u16 slot);
// Starts demo id at once; slot -1 runs no script. Refused while a demo
// with DF_NOINTERRUPT runs.
void Demo_Start(s32 id, s32 slot);
// One demo frame, from the game step.
void Demo_Update();
// Clears the state, the face list and the demo script slots.
void Demo_Reset();
// Carries out a pending request (from the top of the game step).
void Demo_StartPending();

// Hooks around the handlers (the per-demo units).
void DemoStart();
void DemoEnd();

// Boss fights: the stage record's bonus counts down while GameModeFlags
// 0x200 is set.
void Demo_BossModeStart(s32 points);
void Demo_BossModeEnd(s32 destroyed);
// Banners of the demo commands eft_scene and eft_warning.
void Demo_SceneTitle(s32 scene);
void Demo_Warning();
// Pays the enemy bonus, fills the result lines and raises the result panel.
void Demo_ResultTally();
// Per-frame handler of the game-over demo.
void Demo_GameOver(DemoStateRecord* state);
