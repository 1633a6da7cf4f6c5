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
