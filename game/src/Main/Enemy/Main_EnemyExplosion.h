// Enemy and boss explosions, six kinds asked for by the enemy script.
#pragma once

#include "Core/OrbTypes.h"

struct EnemyRecord;

// Kind 0 small, 1 medium, 2 large, 3 the build-up of a large one lasting
// `time` frames, 4 and 5 boss explosions; any other kind does nothing.
void Enemy_Explosion(EnemyRecord* enemy, s32 kind, s32 time);
