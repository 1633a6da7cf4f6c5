// The fighter's boost trails: two wing-tip ribbon trails with three glow
// rings at the highest graphics quality, and the mirrored four-ribbon
// trails of some passages. The effects belong to the effect pools; the
// fighter keeps their records only to re-shape and stop them. Main thread
// only.
#pragma once

#include "Core/OrbTypes.h"

// Nothing while the first wing-tip trail runs.
void Player_StartTrails();
// Re-shapes the two wing-tip trails: segment count and sideways drift.
void Player_SetTrailWidth(u8 segments, f32 value);
// Two mirrored four-ribbon trails, 8 (variant 0) or 24 (variant 1)
// segments, kept in the first free ribbon handles.
void Player_StartRibbonTrails(s32 variant);
void Player_EndTrails();
void Player_EndRibbonTrails();
