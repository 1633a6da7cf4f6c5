#include "Main/Enemy/Main_EnemyScript.h"

ScriptText EnemyScriptSlots[ENEMY_SCRIPT_SLOTS];
