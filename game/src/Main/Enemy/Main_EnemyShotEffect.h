// The effects of enemy shots: the muzzle flash, ring and bands and the
// attached trails of a new shot, the sparks it leaves in flight, the bands
// of a fade-out, the ring of a floor impact and the sparks of a beam cut by
// the floor. Effects refused by the effect pools are simply not made.
#pragma once

#include "Main/Enemy/Main_EnemyShot.h"

// By the type's effect bits and flags; trails and the cable are attached to
// the shot.
void EnemyShot_SpawnEffects(ShotRecord* shot);
// The three bands of the fade-out (flag 0x8000, graphics quality not 0).
void EnemyShot_FadeEffects(ShotRecord* shot);
// The ring where a falling shot meets the floor (graphics quality not 0).
void EnemyShot_ImpactEffects(const D3DXVECTOR3* at);
// The 3D effects a shot leaves every frame by its effect bits 0x200 to
// 0x1000, at its position.
void EnemyShot_FrameEffects(ShotRecord* shot);
// The sparks where a beam is cut by the floor, below its tip (only while
// the tip projects within the margin screen).
void EnemyShot_BeamFloorEffects(const ShotRecord* shot, const D3DXVECTOR3* axis);
// A place for a fixed point that the 3D effects may keep reading: a copy in
// a ring that outlives the caller's frame.
const D3DXVECTOR3* EnemyShot_FixedPoint(const D3DXVECTOR3& point);
// Stops and forgets the shot's attached effects.
void EnemyShot_StopEffects(ShotRecord* shot);
