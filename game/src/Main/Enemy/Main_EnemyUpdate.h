// The enemies' frame: scripts, movement, rotation, twist and scale modes,
// the binding to a parent, clipping and the model's matrix.
#pragma once

#include "Main/Enemy/Main_Enemy.h"

// Recounts the counted enemies and runs every record in use, in index order.
void Enemy_UpdateAll();
// One record's frame.
void Enemy_Update(EnemyRecord* enemy);
