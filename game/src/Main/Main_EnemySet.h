// The enemy-set (wave) scripts: each stage's text files say when and where
// which enemy enters, when to wait for a wave to be destroyed and when the
// branch timers divert the script. Up to 8 threads run one command after
// another until a command yields.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"

struct EnemyTypeRecord;
struct ShotParamRecord;

constexpr u32 ENEMYSET_THREADS = 8;
constexpr u32 ENEMYSET_TIMERS = 8;
constexpr s32 ENEMYSET_SLOTS = 2;

// EnemySetControllerRecord flags.
constexpr u32 ENEMYSET_RUNNING = 0x1;
// ScriptThread flags of an enemy-set thread.
constexpr u32 ENEMYSET_WAIT_DESTROY = 0x1; // until no counted enemy lives

struct EnemySetControllerRecord {
    u32 flags; // bit 0 running
    s32 frame;
    // The running stage's 48 enemy types and 48 enemy shot types.
    const EnemyTypeRecord* typeTable;
    const ShotParamRecord* shotTable;
    ScriptThread threads[ENEMYSET_THREADS];
    // Branch timers: flags, target offset, trigger frame in `value`.
    ScriptOrder timers[ENEMYSET_TIMERS];
};

extern EnemySetControllerRecord EnemySetController;
// Files 000 and 001 of the running stage.
extern ScriptText EnemySetSlots[ENEMYSET_SLOTS];

// Starts the stage's wave script from slot `set` (0 or 1) on thread 0.
void EnemySet_Start(s32 set);
// Loads the stage's files 000 and 001 into the two slots.
void EnemySet_Load(s32 stage);
// One tick of a running controller: timers, then every thread in order.
void EnemySet_Update();
// The due timers are disarmed; the one with the highest index acts.
void EnemySet_CheckTimers(EnemySetControllerRecord* controller, ScriptThread* main);
// Runs one thread until a command yields.
void EnemySet_Exec(EnemySetControllerRecord* controller, ScriptThread* thread, s32 index);
