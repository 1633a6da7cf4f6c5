// 2D sprite effects: screen-space animations on the 640 x 480 logical
// screen, each an instance of one of the 38 scripted animations of
// Effect2DAnimTable. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

#include <array>

constexpr int EFFECT2D_TEXTURES = 8;
constexpr int EFFECT2D_POOL = 128;
constexpr int EFFECT2D_ANIMS = 38;
constexpr int EFFECT2D_FRAMES = 24;
constexpr u16 EFFECT2D_FREE = 0xFFFF;

// Record flags.
constexpr u32 EFFECT2D_FINISH = 0x1;

// Frame "next" values besides a frame index.
constexpr u8 EFFECT2D_NEXT_END = 0xFF;
constexpr u8 EFFECT2D_NEXT_FOLLOW = 0xFE;
constexpr u8 EFFECT2D_NEXT_HOLD = 0xFD;

// Frame flags (the low byte is the pivot of KIV_Render2DObjectEx).
constexpr u32 EFFECT2D_F_PIVOT = 0xFF;
constexpr u32 EFFECT2D_F_LEAVE = 0x100;
constexpr u32 EFFECT2D_F_CHILD_AT_DRAW = 0x200;
constexpr u32 EFFECT2D_F_GREY = 0x1000;
constexpr u32 EFFECT2D_F_CHILD_CELL = 0x2000;
constexpr u32 EFFECT2D_F_HIDDEN = 0x8000;
constexpr u32 EFFECT2D_F_LAYERED = 0x10000;

struct Effect2DRecord {
    u32 flags;
    s16 id;
    u16 index;
    u8 frame;
    s32 frameCounter;
    s32 delay;
    f32 offsetX, offsetY;
    f32 velocityX, velocityY;
    f32 x, y;
    f32 t;
    u16 width, height;
    f32 rotation;
    f32 scaleX, scaleY;
    f32 fade;
    f32 pulse;
    u8 cellColumn, cellRow;
};

struct Effect2DFrame {
    s8 op;
    f32 a, b;
    f32 tStep;
    f32 fadeStep;
    f32 scaleXStep, scaleYStep, rotationStep;
    s8 childId;
    u8 childCount;
    u8 next;
    u16 duration;
    u16 width, height;
    u8 slot;
    s16 sourceX, sourceY, sourceWidth, sourceHeight;
    // Bits 0-23 RGB, 24-27 pulse speed, 28/29/30 pulse red/green/blue.
    u32 colour;
    u8 blendMode;
    u32 flags;
};

extern tagKIV2DOBJ* Effect2DTextures[EFFECT2D_TEXTURES];
extern Effect2DRecord Effect2DPool[EFFECT2D_POOL];
// Frame f of animation id at id x 24 + f; frames past an animation's last
// one are all zero.
extern const std::array<Effect2DFrame, EFFECT2D_ANIMS * EFFECT2D_FRAMES> Effect2DAnimTable;

void Effect2D_ResetRecord(Effect2DRecord* record);
void Effect2D_LoadTextures();
void Effect2D_Release();
void Effect2D_Initialize();

// The point is the centre of frame 0; null when the pool is full.
Effect2DRecord* Effect2D_Spawn(s16 id, f32 x, f32 y, s32 delay);
Effect2DRecord* Effect2D_SpawnRotated(s16 id, f32 x, f32 y, f32 degrees, u8 cellColumn, u8 cellRow, s32 delay);
// Children of a running record, at the position as given.
void Effect2D_SpawnChild(u16 parent, s16 id, f32 x, f32 y);
void Effect2D_SpawnChildRotated(u16 parent, s16 id, f32 x, f32 y, f32 degrees);

// Moves every held frame on at its next draw.
void Effect2D_FinishAll();

void Effect2D_UpdateRecord(Effect2DRecord* record);
void Effect2D_UpdateAll();
// Passes 0 and 1 before the HUD, 2 and 3 (layered frames) after it.
void Effect2D_DrawAll(s32 pass);
void Effect2D_DrawRecord(Effect2DRecord* record);
// The frame colour with the record's pulse applied (advances the pulse
// unless the game is paused or frozen).
u32 Effect2D_PulseColour(Effect2DRecord* record, const Effect2DFrame* frame);
