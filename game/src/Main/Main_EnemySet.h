// The enemy-set (wave) script controller record.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"

struct EnemyTypeRecord;
struct ShotParamRecord;

constexpr u32 ENEMYSET_THREADS = 8;
constexpr u32 ENEMYSET_TIMERS = 8;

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
