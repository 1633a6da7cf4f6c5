// The debug overlay's switches and per-frame draw counters.
#pragma once

#include "Core/OrbTypes.h"

// Bit 2 (4): freeze.
constexpr u32 DEBUGVIEW_FREEZE = 0x4;

extern u32 DebugViewFlags;
// Effect records drawn this frame, cleared at the start of every render.
extern u16 Effect2DDrawCounter;
extern u16 EffectDrawCounter;
