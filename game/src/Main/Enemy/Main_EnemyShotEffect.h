// The programmed effects of enemy shots: the muzzle ring and bands and the
// attached trails of a new shot, the bands of a fade-out and the ring of a
// floor impact. Effects refused by the effect pools are simply not made.
#pragma once

#include "Main/Enemy/Main_EnemyShot.h"

// By the type's effect bits and flags; trails and the cable are attached to
// the shot.
void EnemyShot_SpawnEffects(ShotRecord* shot);
// The three bands of the fade-out (flag 0x8000, graphics quality not 0).
void EnemyShot_FadeEffects(ShotRecord* shot);
// The ring where a falling shot meets the floor (graphics quality not 0).
void EnemyShot_ImpactEffects(const D3DXVECTOR3* at);
// Stops and forgets the shot's attached effects.
void EnemyShot_StopEffects(ShotRecord* shot);
