#include "Main/Enemy/Main_Enemy.h"

EnemyRecord EnemyPool[ENEMY_POOL_SIZE];
u32 CountedEnemies[2];
tagKIVMESH* EnemyMeshTable[ENEMY_MODEL_COUNT];
tagKIV3DOBJ* EnemyObjectTable[ENEMY_MODEL_COUNT];
