/*
 * Checks how enemies enter and leave the fixed pool: which slot a spawn takes, what it writes,
 * when it returns null and when a killed slot can be used again. Further tests cover the lists a
 * record holds (children, effects, shadows), their limits and gaps. The last test needs no
 * fixture; it pins rows and lengths of the stages' type tables, which spawns use when no table is
 * set.
 */
#include "EnemyFixture.h"

#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"

using namespace enemytest;

namespace {

using EnemyPoolTest = EnemyTest;

TEST_F(EnemyPoolTest, SpawnTakesTheFirstFreeSlotAndSetsUpTheRecord)
{
    EnemyRecord* parent = Spawn(TYPE_SMALL);
    EnemyRecord* enemy = Spawn(TYPE_SCRIPT5, 1.0f, 2.0f, 3.0f, parent, 7);
    ASSERT_EQ(parent, &EnemyPool[0]);
    ASSERT_EQ(enemy, &EnemyPool[1]);

    EXPECT_EQ(1u, enemy->index);
    EXPECT_EQ(TYPE_SCRIPT5, enemy->type);
    EXPECT_EQ(&TestTypes[TYPE_SCRIPT5], enemy->typeRecord);
    EXPECT_EQ(ENEMY_TWIST_Z, enemy->flags);
    EXPECT_EQ(10, enemy->life);
    EXPECT_EQ(parent, enemy->parent);
    EXPECT_EQ(7, enemy->childId);
    for (f32 scale : enemy->damageScale) {
        EXPECT_EQ(1.0f, scale);
    }
    EXPECT_EQ(D3DXVECTOR3(1.0f, 2.0f, 3.0f), enemy->position);
    EXPECT_EQ(enemy->position, enemy->prevPosition);
    EXPECT_EQ(enemy->position, enemy->localPosition);
    EXPECT_EQ(D3DXVECTOR3(1.0f, 1.0f, 1.0f), enemy->scale);
    EXPECT_EQ(&enemy->mesh.world, enemy->worldMatrix);
    // The type names its slot; a type saying -1 runs the slot of its own number.
    EXPECT_EQ(&EnemyScriptSlots[5], enemy->threads[0].text);
    EXPECT_EQ(5, enemy->threads[0].slot);
    EXPECT_EQ(&EnemyScriptSlots[TYPE_SMALL], parent->threads[0].text);
    EXPECT_EQ(TYPE_SMALL, parent->threads[0].slot);
}

TEST_F(EnemyPoolTest, ModelsAreBuiltAtTheSpawnPoint)
{
    // No model loaded: the X copy is still placed, a skinned copy stays empty.
    EnemyRecord* mesh = Spawn(TYPE_SMALL, 4.0f, 0.0f, 0.0f);
    EXPECT_EQ(4.0f, mesh->mesh.world._41);
    EXPECT_EQ(1.0f, mesh->mesh.world._11);
    EnemyRecord* skinned = Spawn(TYPE_SKINNED, 4.0f, 0.0f, 0.0f);
    ASSERT_NE(nullptr, skinned);
    // A skinned enemy's world matrix is the object's, not the mesh's as for a plain type.
    EXPECT_EQ(&skinned->object.mtx, skinned->worldMatrix);
    EXPECT_EQ(0, skinned->object.type);
}

// The values lie just outside the spawnable range, 1 to ENEMY_TYPE_COUNT - 1. Type 0 is what an
// empty slot holds, so it can't be spawned.
TEST_F(EnemyPoolTest, SpawnRefusesTypesItCannotPlace)
{
    for (s32 type : {0, -1, ENEMY_TYPE_COUNT}) {
        EXPECT_EQ(nullptr, Spawn(type)) << type;
    }
    for (const EnemyRecord& enemy : EnemyPool) {
        EXPECT_EQ(0, enemy.type);
    }
}

TEST_F(EnemyPoolTest, BeforeTheEnemySetStartsTheStagesOwnTableServes)
{
    EnemySetController.typeTable = nullptr;
    StageNo = 6;
    EnemyRecord* enemy = Spawn(9);
    // Restored before the asserts, since a failing ASSERT leaves the test at once and the fixture
    // does not reset StageNo.
    StageNo = 0;
    ASSERT_NE(nullptr, enemy);
    EXPECT_EQ(&EnemyTypeTables[6][9], enemy->typeRecord);
    EXPECT_EQ(900000, enemy->life);
}

TEST_F(EnemyPoolTest, AFullPoolDropsTheRequestAndAFreedSlotWaitsForTheNextFrame)
{
    for (s32 i = 0; i < ENEMY_POOL_SIZE; ++i) {
        ASSERT_NE(nullptr, Spawn(TYPE_SMALL));
    }
    EXPECT_EQ(nullptr, Spawn(TYPE_SMALL));

    // The kill zeroes the type but leaves the freeing flag, and a spawn passes over the slot while
    // that flag stands. The test clears it by hand; in play Enemy_UpdateAll does so.
    Enemy_Kill(&EnemyPool[10]);
    EXPECT_EQ(ENEMY_FREEING, EnemyPool[10].flags);
    EXPECT_EQ(0, EnemyPool[10].type);
    EXPECT_EQ(nullptr, Spawn(TYPE_SMALL));

    EnemyPool[10].flags &= ~ENEMY_FREEING;
    EXPECT_EQ(&EnemyPool[10], Spawn(TYPE_SMALL));
}

// Removal doesn't pack the list: b leaves a null at index 1 and c stays at index 2. Code walking
// the children must skip nulls instead of stopping at the first.
TEST_F(EnemyPoolTest, KillingAChildTakesOnlyItOutOfItsParentsList)
{
    EnemyRecord* parent = Spawn(TYPE_SMALL);
    EnemyRecord* a = Spawn(TYPE_SMALL, 0, 0, 0, parent, 0);
    EnemyRecord* b = Spawn(TYPE_SMALL, 0, 0, 0, parent, 1);
    EnemyRecord* c = Spawn(TYPE_SMALL, 0, 0, 0, parent, 2);
    ASSERT_TRUE(Enemy_AddChild(parent, a));
    ASSERT_TRUE(Enemy_AddChild(parent, b));
    ASSERT_TRUE(Enemy_AddChild(parent, c));
    EXPECT_EQ(3, Enemy_CountChildren(parent));

    Enemy_Kill(b);
    EXPECT_EQ(2, Enemy_CountChildren(parent));
    EXPECT_EQ(a, parent->children[0]);
    EXPECT_EQ(nullptr, parent->children[1]);
    EXPECT_EQ(c, parent->children[2]);

    // The next child fills the gap.
    EnemyRecord* d = Spawn(TYPE_SMALL, 0, 0, 0, parent, 3);
    ASSERT_TRUE(Enemy_AddChild(parent, d));
    EXPECT_EQ(d, parent->children[1]);
}

TEST_F(EnemyPoolTest, ChildEffectAndShadowListsDropTheirSurplus)
{
    EnemyRecord* parent = Spawn(TYPE_SMALL);
    EXPECT_FALSE(Enemy_AddChild(parent, nullptr));
    for (s32 i = 0; i < ENEMY_CHILDREN; ++i) {
        ASSERT_TRUE(Enemy_AddChild(parent, &EnemyPool[1 + i]));
    }
    EXPECT_FALSE(Enemy_AddChild(parent, &EnemyPool[40]));
    EXPECT_EQ(16, Enemy_CountChildren(parent));

    int handles[ENEMY_EFFECTS + 1] = {};
    for (s32 i = 0; i < ENEMY_EFFECTS; ++i) {
        EXPECT_EQ(i, Enemy_AddEffect(parent, &handles[i]));
    }
    // With the list full, the call returns 16 instead of the index of a slot it filled.
    EXPECT_EQ(16, Enemy_AddEffect(parent, &handles[ENEMY_EFFECTS]));
    Enemy_ReleaseEffects(parent);
    for (void* handle : parent->effects) {
        EXPECT_EQ(nullptr, handle);
    }

    const D3DXVECTOR3 offset(0.0f, 1.0f, 0.0f);
    // Adds 25 shadows with radii 0 to 24. The last finds no room, so entry 23 still has radius 23.
    for (s32 i = 0; i < ENEMY_SHADOWS + 1; ++i) {
        Enemy_AddShadow(parent, 0, &offset, static_cast<f32>(i), 8);
    }
    EXPECT_EQ(parent->worldMatrix, parent->shadows[23].frame);
    EXPECT_EQ(23.0f, parent->shadows[23].radius);
}

TEST_F(EnemyPoolTest, ClearShadowsByIndex)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    const D3DXVECTOR3 offset(0.0f, 0.0f, 0.0f);
    auto fill = [&] {
        // A full list drops further adds, so it has to be emptied before it is refilled.
        Enemy_ClearShadows(enemy, -1);
        for (s32 i = 0; i < ENEMY_SHADOWS; ++i) {
            Enemy_AddShadow(enemy, 0, &offset, 1.0f, 8);
        }
    };
    struct Case {
        s32 index;
        s32 cleared; // -1 all, -2 none
    };
    // A negative index clears the whole list, 0 to 23 clear one entry, and 24 or more clear
    // nothing. A null frame marks a free entry.
    for (const Case& c : {Case{-1, -1}, Case{-5, -1}, Case{0, 0}, Case{23, 23}, Case{24, -2}, Case{100, -2}}) {
        fill();
        Enemy_ClearShadows(enemy, c.index);
        for (s32 i = 0; i < ENEMY_SHADOWS; ++i) {
            const bool cleared = c.cleared == -1 || c.cleared == i;
            EXPECT_EQ(cleared, enemy->shadows[i].frame == nullptr) << c.index << " entry " << i;
        }
    }
}

// With 3 bones, bone 3 is refused and entry 0 stays free, so the shadow on bone 2 lands there. The
// shadow points into the mesh's bone matrices instead of copying one.
TEST_F(EnemyPoolTest, SkinnedShadowsFollowABoneBelowTheBoneCount)
{
    EnemyRecord* enemy = Spawn(TYPE_SKINNED);
    D3DXMATRIX bones[3];
    tagKIVMESH mesh = {};
    mesh.boneCount = 3;
    mesh.worldBoneMtx = bones;
    tagKIVMESH* meshes[1] = {&mesh};
    enemy->object.meshes = meshes;

    const D3DXVECTOR3 offset(0.0f, 0.0f, 0.0f);
    Enemy_AddShadow(enemy, 3, &offset, 1.0f, 8);
    EXPECT_EQ(nullptr, enemy->shadows[0].frame);
    Enemy_AddShadow(enemy, 2, &offset, 1.0f, 8);
    EXPECT_EQ(&bones[2], enemy->shadows[0].frame);
    // The mesh array lives on this function's stack, while the enemy stays in the pool until
    // TearDown resets it.
    enemy->object.meshes = nullptr;
}

// Slots in use end in the same state as after Enemy_Kill; an unused slot isn't marked as freeing.
TEST_F(EnemyPoolTest, ReleaseAllFreesEveryEnemy)
{
    Spawn(TYPE_SMALL);
    Spawn(TYPE_DYING);
    Enemy_ReleaseAll();
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(0, EnemyPool[i].type);
        EXPECT_EQ(ENEMY_FREEING, EnemyPool[i].flags);
    }
    EXPECT_EQ(0u, EnemyPool[2].flags);
}

} // namespace

namespace {

TEST(EnemyTypeTables, RowsThatFixBehaviour)
{
    struct Row {
        u32 stage;
        u32 type;
        s32 hitPoints;
        s32 score;
        u32 flags;
    };
    const Row rows[] = {
        {0, 1, 1, 300, 0},          {0, 13, 6000, 40000, 0x5},     {0, 14, 99999, 0, 0x80},
        {0, 15, 99999, 0, 0x40},    {1, 14, 20000, 0, 0xD},        {1, 16, 20000, 100000, 0xD},
        {3, 25, 33500, 100000, 0x2D}, {4, 25, 26500, 120000, 0x2D}, {5, 32, 50000, 100000, 0x25},
        {5, 34, 12000, 80000, 0x25}, {6, 1, 200000, 150000, 0x25}, {6, 9, 900000, 300000, 0x12D},
    };
    for (const Row& row : rows) {
        const EnemyTypeRecord& type = EnemyTypeTables[row.stage][row.type];
        EXPECT_EQ(row.hitPoints, type.hitPoints) << row.stage << "/" << row.type;
        EXPECT_EQ(row.score, type.score) << row.stage << "/" << row.type;
        EXPECT_EQ(row.flags, type.flags) << row.stage << "/" << row.type;
    }
    // Rows in use per stage: row used - 1 must have life and row used must have none. For stage 0
    // these are rows 15 and 16.
    const u32 used[ENEMY_STAGES] = {16, 18, 28, 30, 34, 44, 16};
    for (u32 stage = 0; stage < ENEMY_STAGES; ++stage) {
        EXPECT_EQ(99999, EnemyTypeTables[stage][0].hitPoints);
        EXPECT_EQ(999999, EnemyTypeTables[stage][0].score);
        EXPECT_NE(0, EnemyTypeTables[stage][used[stage] - 1].hitPoints) << stage;
        EXPECT_EQ(0, EnemyTypeTables[stage][used[stage]].hitPoints) << stage;
        for (u32 type = 0; type < used[stage]; ++type) {
            EXPECT_EQ(-1, EnemyTypeTables[stage][type].scriptSlot);
            EXPECT_GE(EnemyTypeTables[stage][type].model, 0);
            EXPECT_LT(EnemyTypeTables[stage][type].model, ENEMY_MODEL_COUNT);
        }
    }
}

} // namespace
