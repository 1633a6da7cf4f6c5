#include "Main/Enemy/Main_Enemy.h"

EnemyRecord EnemyPool[ENEMY_POOL_SIZE]{};
