#include "Main/Enemy/Main_EnemyShot.h"

ShotRecord EnemyShotPool[ENEMY_SHOT_POOL_SIZE]{};
