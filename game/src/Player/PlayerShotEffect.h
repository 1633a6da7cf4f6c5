// The look and sound of player shot hits, and the follow-up charge blasts
// that three shot types leave. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

struct EnemyRecord;
struct PlayerShotRecord;

// One hit at `point`; `motion` is the shot's travel this frame and `enemy`
// is null for hits on enemy shots and on the floor.
void PlayerShot_HitEffect(PlayerShotRecord* shot, const D3DXVECTOR3* point, const D3DXVECTOR3* motion,
                          EnemyRecord* enemy);
// Two sparks where a charge shot cut an enemy beam (top quality only).
void PlayerShot_CutSparks(const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
