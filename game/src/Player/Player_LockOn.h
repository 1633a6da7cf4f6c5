// The lock-on cursor: a screen cursor steered with the direction buttons
// that locks on to the enemies and destructible enemy shots it passes
// over, up to 16 locks, and sends a homing shot from a BIT at each lock
// when a fire action is pressed. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "port/d3dxmath.h"

// LockOnState flags.
constexpr u32 LOCKON_FLAG_ACTIVE = 0x1;
constexpr u32 LOCKON_FLAG_BIT0_NEXT = 0x2; // else BIT 1 sends the next shot
constexpr u32 LOCKON_FLAG_NEW_LOCK = 0x4; // a lock was made this frame

constexpr int LOCKON_TRAIL_POINTS = 8;
constexpr int LOCKON_SLOTS = 16;

// Lock slot kinds.
constexpr u32 LOCKON_KIND_ENEMY = 1;
constexpr u32 LOCKON_KIND_SHOT = 2;

struct LockOnSlot {
    u32 kind; // 0: free
    void* target; // EnemyRecord or enemy ShotRecord
    s32 age; // frames since the lock
};

struct LockOnState {
    u32 flags;
    s32 frame; // frames since LockOn_Begin
    D3DXVECTOR3 cursor; // logical screen x, y; z 0
    D3DXVECTOR3 trail[LOCKON_TRAIL_POINTS];
    LockOnSlot locks[LOCKON_SLOTS];
};

// Clears the cursor, makes it active at (320, 240) and forces the lock-on
// weapon mode without restarting the mode's frame count.
void LockOn_Begin();
void LockOn_End();
void LockOn_Clear(LockOnState* state);
void LockOn_Release(LockOnState* state);
// Slots holding a target.
s32 LockOn_CountLocked();
void LockOn_Update(LockOnState* state);
// Cursor, trail, label and lock marks from the first HUD image.
void LockOn_DrawCursor(LockOnState* state);
