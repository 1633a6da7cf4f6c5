// Enemy actions: numbered visual and sound patterns that an enemy's script
// asks for (eft_req, eft_lasercharge, eft_blur). Each plays a fixed recipe
// of effects and sounds and returns at once.
#pragma once

#include "Core/OrbTypes.h"

struct EnemyRecord;

constexpr s32 ENEMY_ACTION_LASERCHARGE = 1000;
constexpr s32 ENEMY_ACTION_BLUR = 1001;

// Plays action -1 to 108, 1000 or 1001; any other number does nothing.
// Further arguments come from ScriptArgs.
void Enemy_Action(EnemyRecord* enemy, s32 action);
// The recipe of action -1 to 108.
void Enemy_ActionRecipe(EnemyRecord* enemy, s32 action);
