// Damage to enemies: weapon multipliers, the kill, the hit and the
// overkill of dying enemies, with their sounds and achievements.
#pragma once

#include "Core/OrbTypes.h"

struct EnemyRecord;
struct PlayerShotRecord;

// Enemy_Damage kind flags.
constexpr u32 ENEMY_DAMAGE_NOSCORE = 0x1;

// Applies `damage` to the enemy; `shot` is the player shot that hit, or null.
void Enemy_Damage(u32 kindFlags, EnemyRecord* enemy, s32 damage, PlayerShotRecord* shot);
// Enemy_Damage with 9999999 on every record.
void Enemy_DamageAll(u32 kindFlags);
// The 2D flashes of a kill, at the enemy's place on the screen.
void Enemy_SpawnKillFlash(const EnemyRecord* enemy);
