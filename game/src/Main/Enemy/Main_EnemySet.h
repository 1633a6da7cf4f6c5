// The enemy-set (wave) controller's record. Data only here.
#pragma once

#include "Core/OrbTypes.h"

struct EnemyTypeRecord;
struct ShotParamRecord;

struct EnemySetController_T {
    u32 flags; // bit 0 running
    s32 frame;
    const EnemyTypeRecord* typeTable; // the running stage's 48 types
    const ShotParamRecord* shotTable; // the running stage's 48 shot types
};

extern EnemySetController_T EnemySetController;
