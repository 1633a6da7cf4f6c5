// The debug overlay drawn after every process's render: the frame rate,
// collision shapes, frame counters, object counts and the game cameras.
// Its switches and per-frame draw counters live here.
#pragma once

#include "Core/OrbTypes.h"

// DebugViewFlags bits.
constexpr u32 DEBUGVIEW_DISPLAY = 0x1;
constexpr u32 DEBUGVIEW_FREEZE = 0x4; // only the pause update runs
constexpr u32 DEBUGVIEW_STEP = 0x8; // turns into freeze after one frame
constexpr u32 DEBUGVIEW_CHR_FREE_CAMERA = 0x10;
constexpr u32 DEBUGVIEW_STG_FREE_CAMERA = 0x20;
constexpr u32 DEBUGVIEW_COLLISION = 0x40; // shapes and object counts
constexpr u32 DEBUGVIEW_HIDE_BACKGROUND = 0x80;
constexpr u32 DEBUGVIEW_HIDE_INTERFACE = 0x100;

extern u32 DebugViewFlags;
// Effect records drawn this frame, cleared at the start of every render.
extern u16 Effect2DDrawCounter;
extern u16 EffectDrawCounter;

// After every process's render except the debug menu's.
void DebugView_Draw();
