// The fighter's two option units (BITs): their formation around the
// fighter by weapon mode and fighter type, the winder aim spread and its
// marker, and the target the BITs pick in lock-on mode. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_Mesh.h"
#include "SoundDS/OrbDSound.h"
#include "port/d3dxmath.h"

struct PlayerShotRecord;
struct EnemyRecord;

struct BitState {
    u8 side; // 0: BIT 0, which plays most sounds and picks the target
    // A byte copy of BIT.X; row 3 of its world matrix is the muzzle.
    tagKIVMESH mesh;
    D3DXVECTOR3 position;
    D3DXVECTOR3 prevPosition;
    // Follows the fighter's position; the BIT flies around it.
    D3DXVECTOR3 followPoint;
    D3DXVECTOR3 angles;
    D3DXVECTOR3 goalAngles;
    // Degrees.
    f32 orbit;
    f32 orbitGoal;
    // Winder aim spread in degrees, -30..30.
    f32 spread;
    f32 spreadGoal;
    // Along the fighter's forward axis.
    f32 zOffset;
    f32 zOffsetGoal;
    f32 radius;
    f32 radiusGoal;
    // Kept for the next winder entry.
    f32 keptSpread;
    f32 keptSpreadGoal;
    s32 frameCounter; // fire pacing
    f32 markerFade;
    f32 markerFadeGoal;
    s16 markerHold; // frames since the spread last changed
    PlayerShotRecord* beam; // the overdrive fighter's beam
    void* trail; // the bonus fighter's winder trail
    _OXSNDCH_T* loopSound;
};

// Clears the record, copies BIT.X into it and enters the gatling formation.
void PlayerBit_Initialize(BitState* bit, u8 side);
void PlayerBit_Update(BitState* bit);
void PlayerBit_Draw(BitState* bit);
void PlayerBit_Release(BitState* bit);
// The winder aim marker (wedge, aim line and ring), drawn by the HUD.
void Player_DrawBitMarker(BitState* bit);

// The first live, lockable enemy on screen with a pool index in
// [first, end), or null.
EnemyRecord* PlayerBit_FindTarget(BitState* bit, s32 first, s32 end);

void PlayerBit_EnterGatling(BitState* bit);
void PlayerBit_EnterWinder(BitState* bit);
void PlayerBit_EnterLockOn(BitState* bit);
void PlayerBit_UpdateGatling(BitState* bit);
void PlayerBit_UpdateWinder(BitState* bit);
void PlayerBit_UpdateLockOn(BitState* bit);
