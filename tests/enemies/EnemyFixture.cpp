/*
 * Gives the enemy tests a common starting state: SetUp empties the pool, installs TestTypes and
 * fills the scripts, Spawn places enemies without rotation, and TearDown empties the pool and
 * removes the table.
 */
#include "EnemyFixture.h"

#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Main_EnemySet.h"
#include "Player/Player.h"

#include <cstring>

namespace enemytest {

// Indexed by the TYPE_ values. The remaining rows are zero; a test may fill them but must zero
// them again.
EnemyTypeRecord TestTypes[ENEMY_TYPE_COUNT] = {
    {"Dummy", 0, 99999, 999999, -1, 0},
    {"Small", 0, 10, 300, -1, 0},
    {"Script5", 0, 10, 300, 5, 0},
    {"Dying", 0, 100, 5000, -1, ENEMYTYPE_DYING},
    {"Shot", 0, 99999, 0, -1, ENEMYTYPE_SHOTLIKE},
    {"NoCount", 0, 99999, 0, -1, ENEMYTYPE_NOCOUNT},
    {"BoneQuads", 0, 10, 300, -1, ENEMYTYPE_BONEQUADS},
    {"Skinned", 0, 10, 300, -1, ENEMYTYPE_SKINNED},
};

void EnemyTest::SetUp()
{
    Enemy_ResetPool();
    std::memset(&EnemySetController, 0, sizeof(EnemySetController));
    EnemySetController.typeTable = TestTypes;
    // Camera 0 maps world x -1..1 to screen 0..640 and y 1..-1 to 0..480.
    KIV_MtxIdentity(&KIV_ViewMtx[0]);
    KIV_MtxIdentity(&KIV_InvViewMtx[0]);
    KIV_MtxIdentity(&KIV_ProjMtx);
    PlayerState = {};
    // Shot damage is multiplied by this, so 1 keeps it unscaled.
    PlayerState.damageFactor = 1.0f;
    // Every test enemy's script waits: its threads stay as the spawn set them.
    const char script[] = "wait 100000;\n";
    // A type with script slot -1 runs the slot of its own number, so every slot gets the text.
    for (ScriptText& text : EnemyScriptSlots) {
        Script_SetText(&text, script, static_cast<s32>(sizeof(script) - 1));
    }
}

void EnemyTest::TearDown()
{
    Enemy_ResetPool();
    // With a null table, spawns fall back on the stage's own table.
    EnemySetController.typeTable = nullptr;
}

EnemyRecord* EnemyTest::Spawn(s32 type, f32 x, f32 y, f32 z, EnemyRecord* parent, s32 childId)
{
    const D3DXVECTOR3 position(x, y, z);
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    return Enemy_Spawn(type, &position, &rotation, parent, childId);
}

} // namespace enemytest
