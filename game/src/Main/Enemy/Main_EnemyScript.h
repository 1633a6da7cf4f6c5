// The enemy script text slots.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"

constexpr s32 ENEMY_SCRIPT_SLOTS = 48;

// Slot n holds file n of the running stage's enemy scripts.
extern ScriptText EnemyScriptSlots[ENEMY_SCRIPT_SLOTS];
