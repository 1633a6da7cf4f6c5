// The enemy script interpreter: the stage's 48 enemy script texts, the run
// of one enemy thread until a command yields, the dispatch of command words
// by group, and the order check that fires an enemy's deferred branches.
// Main thread only, inside the enemy update or an enemy's spawn.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"

struct EnemyRecord;

constexpr s32 ENEMY_SCRIPT_SLOTS = 48;

// Files 000 to 047 of the stage's "%s/ENEMY/STG%02d/%03d.stx".
extern ScriptText EnemyScriptSlots[ENEMY_SCRIPT_SLOTS];

// Loads the stage's enemy scripts from the folder of the run's script set
// (boss rush, "Remaster" or the normal set), from 000 up to the first
// missing file.
void EnemyScript_Load(s32 stage);
// Empties the 48 slots.
void EnemyScript_Clear();

// The order check of one enemy, before its thread steps: every fulfilled
// order is spent and one of them acts (see the .cpp).
void EnemyScript_CheckWaits(EnemyRecord* enemy, ScriptThread* thread0);

// Runs the thread (index 0 to 7 of the enemy's threads) until a command
// yields, the thread ends or a command frees the enemy.
void EnemyScript_Exec(EnemyRecord* enemy, ScriptThread* thread, s32 index);
