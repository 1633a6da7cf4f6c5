// A small stage for the enemy tests: a type table of its own, an empty pool
// and empty scripts.
#pragma once

#include "Main/Enemy/Main_Enemy.h"

#include <gtest/gtest.h>

namespace enemytest {

// Types of the test table.
enum : s32 {
    TYPE_SMALL = 1, // 10 life, 300 points
    TYPE_SCRIPT5 = 2, // runs script slot 5
    TYPE_DYING = 3, // dies through the dying phase
    TYPE_SHOT = 4, // shot-like, never counted
    TYPE_NOCOUNT = 5,
    TYPE_BONEQUADS = 6, // only a high flag: still counted
    TYPE_SKINNED = 7,
};

extern EnemyTypeRecord TestTypes[ENEMY_TYPE_COUNT];

class EnemyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    EnemyRecord* Spawn(s32 type, f32 x = 0.0f, f32 y = 0.0f, f32 z = 0.0f, EnemyRecord* parent = nullptr,
                       s32 childId = -1);
};

} // namespace enemytest
