// The second half of a player shot's frame: the tests against the enemy
// shots, the enemies and the floor, and the hit sound. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

struct EnemyRecord;
struct PlayerShotRecord;

// Tests the moved shot; `motion` is its travel this frame. True when a
// hit ended the shot (the update stops there).
bool PlayerShot_TestHits(PlayerShotRecord* shot, const D3DXVECTOR3* motion);
// The hit sound of the shot's type at its position (beams on one frame in
// three only).
void PlayerShot_PlayHitSound(PlayerShotRecord* shot);
