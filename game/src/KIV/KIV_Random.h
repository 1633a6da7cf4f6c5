// The KIV layer's two random streams: channel 0 for effects and other
// visual draws, channel 1 for everything that changes play (re-seeded from
// the replay at every game start, so a recorded game replays its draws).
// Each draw takes exactly one step of its channel.
#pragma once

#include "Core/OrbTypes.h"

// Stream states of channels 0 and 1; zero until seeded.
extern u32 KIV_RandSeed[2];

// The state becomes `seed` (1 for 0); the runtime's own generator is
// seeded with the same value.
void KIV_SetRandSeed(int channel, u32 seed);
// One step (state x 214013 + 2531011); its upper 16 bits, 0..65535.
u32 KIV_Rand(int channel);
// lo <= result < hi (lo when equal); hi - lo at most 65536.
int KIV_RandInt(int channel, int lo, int hi);
f32 KIV_RandFloat(int channel, f32 lo, f32 hi);
// [0, 1) and [-1, 1).
f32 KIV_Rand01(int channel);
f32 KIV_RandSigned(int channel);
