// The fighter's weapon logic, run inside the pad control: the weapon mode
// chosen by the fire action held alone, the charge gauge, the release into
// a burst or a charge attack, the lock-on aim hold and the lock-on gauge
// delay. Main thread only.
#pragma once

#include "Core/OrbTypes.h"

// Weapon modes.
constexpr u8 WEAPON_GATLING = 0;
constexpr u8 WEAPON_WINDER = 1;
constexpr u8 WEAPON_LOCKON = 2;

// The full gauge of each weapon mode.
extern const s32 WeaponGaugeMax[3];

constexpr s32 WEAPON_BURST_FRAMES = 20;
// From this many frames of aim hold the pad steers the BIT aim cursor.
constexpr s32 PLAYER_AIM_HOLD_FRAMES = 12;
constexpr u32 LOCK_COUNTER_LOCKED = 30;

void Player_UpdateWeapons();
