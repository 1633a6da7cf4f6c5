// Every enemy type of every stage, sent onto the field in the real game with
// its set's scripts: the scripts run without a warning, the craft fire, and
// the small craft leave or are destroyed by themselves in time.
#include "Application.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Enemy/Main_EnemyUpdate.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class StageEnemiesTest : public lvtest::UserFolderTest {};

s32 LiveShots()
{
    s32 count = 0;
    for (const ShotRecord& shot : EnemyShotPool) {
        count += shot.kind != 0;
    }
    return count;
}

// Small craft: counted, no gauge of their own and no boss.
bool SmallCraft(const EnemyTypeRecord& type)
{
    return (type.flags & (ENEMYTYPE_BOSS | ENEMYTYPE_GAUGE | ENEMYTYPE_NOCOUNT | ENEMYTYPE_SHOTLIKE)) == 0;
}

TEST_F(StageEnemiesTest, EveryTypeRunsItsScriptWithoutAWarning)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW));
    System_ReleaseProcess();
    Main_Initialize(0, 0, 0, -1);
    ProcessMode = PROCESS_GAME;

    struct Set {
        const char* name;
        u32 flags;
        s32 firstStage;
    };
    const Set sets[] = {{"story", 0, 1}, {"remaster", GAMEMODE_REMASTER, 0}, {"boss rush", GAMEMODE_BOSSRUSH, 0}};
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    for (const Set& set : sets) {
        for (s32 stage = set.firstStage; stage < ENEMY_STAGES; ++stage) {
            GameModeFlags = set.flags;
            StageNo = static_cast<u8>(stage);
            Enemy_ReleaseAll();
            Enemy_ResetPool();
            Enemy_LoadStageModels(stage);
            EnemySetController.typeTable = EnemyTypeTables[stage];
            EnemySetController.shotTable = ShotParamTables[stage];
            const EnemyTypeRecord* types = EnemyTypeTables[stage];
            s32 small = 0;
            for (s32 t = 1; t < ENEMY_TYPE_COUNT && types[t].name[0] != '\0'; ++t) {
                const D3DXVECTOR3 at(8.0f, static_cast<f32>(t % 5) - 2.0f, static_cast<f32>(t % 5) - 2.0f);
                ASSERT_NE(Enemy_Spawn(t, &at, &rotation, nullptr, -1), nullptr) << set.name << " " << stage << " " << t;
                small += SmallCraft(types[t]);
            }
            s32 mostShots = 0;
            for (s32 frame = 0; frame < 900; ++frame) {
                // The cameras place the sounds and the aim, as in the game step.
                GameCamera_Update(&StgCamera, 1);
                GameCamera_Update(&ChrCamera, 0);
                Enemy_UpdateAll();
                mostShots = std::max(mostShots, LiveShots());
            }
            EXPECT_GT(mostShots, 0) << set.name << " stage " << stage << ": nobody fired";
            for (const EnemyRecord& enemy : EnemyPool) {
                if (enemy.type != 0 && SmallCraft(*enemy.typeRecord) && small > 0) {
                    ADD_FAILURE() << set.name << " stage " << stage << " type " << enemy.type
                                  << " is still flying after 15 seconds";
                }
            }
        }
    }
    GameModeFlags = 0;
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

// A boss's gauge shows its type's name: a name a player can read, not a
// number of the developers' (no digits, no "Boss").
TEST(StageEnemyNamesTest, BossesShowRealNames)
{
    for (s32 stage = 0; stage < ENEMY_STAGES; ++stage) {
        const EnemyTypeRecord* types = EnemyTypeTables[stage];
        for (s32 t = 1; t < ENEMY_TYPE_COUNT && types[t].name[0] != '\0'; ++t) {
            if (!(types[t].flags & ENEMYTYPE_BOSS)) {
                continue;
            }
            const std::string name(types[t].name, strnlen(types[t].name, sizeof(types[t].name)));
            EXPECT_TRUE(name.find_first_of("0123456789") == std::string::npos && name.find("Boss") == std::string::npos)
                << "stage " << stage << " type " << t << ": " << name;
        }
    }
}

} // namespace
