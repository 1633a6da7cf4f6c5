// The player's fighter record.
#pragma once

#include "Core/OrbTypes.h"
#include "Orb/Orb_Hit.h"
#include "port/d3dxmath.h"

struct EnemyRecord;
struct PlayerShotRecord;

// PlayerState flags.
constexpr u32 PLAYER_FLAG_SHADOWS = 0x8000;

// One of the two option units.
struct BitState {
    u8 side;
    D3DXVECTOR3 position;
    D3DXVECTOR3 prevPosition;
};

// LockOnState flags.
constexpr u32 LOCKON_FLAG_ACTIVE = 0x1;

struct LockOnState {
    u32 flags;
};

// A point where the bonus fighter's gatling hits leave a blast.
struct ChargeShotSlot {
    u8 kind;
    D3DXVECTOR3 point;
    s32 timer;
};
constexpr u32 PLAYER_CHARGE_SHOT_SLOTS = 8;

struct PlayerRecord {
    u32 flags;
    HitShape hitShape; // the fighter's sphere
    D3DXVECTOR3 position;
    // 0 standard, 1 overdrive, 2 bonus fighter.
    s32 fighterType;
    s32 gatlingChargeTimer;
    s32 winderChargeTimer;
    BitState bit[2];
    // 0 gatling, 1 winder, 2 lock-on.
    u8 weaponMode;
    D3DXVECTOR3 winderChargeOrigin;
    D3DXVECTOR3 hitChargeOrigin;
    s32 hitChargeTimer;
    ChargeShotSlot chargeShots[PLAYER_CHARGE_SHOT_SLOTS];
    LockOnState lockOn;
};

extern PlayerRecord PlayerState;
