// Enemies in the pool driven by the enemy interpreter, frame by frame: the
// order check and the thread steps that the enemy update runs (movement
// modes are not applied), with the log at hand.
#pragma once

#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "TestSupport.h"

#include <string>

namespace escripttest {

class EnemyScriptTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Clears the pool, the slots, the arguments and the game state again.
    void ResetGame();

    // Script slot `slot` holds `source`; type `type` runs it (hit points
    // `hitPoints`, type flags `typeFlags`).
    void SetScript(s32 slot, const std::string& source);
    void SetType(s32 type, s32 hitPoints, u32 typeFlags = 0, s32 scriptSlot = -1);
    // Pool slot `index` takes the type at `position` and runs thread 0 at once.
    EnemyRecord* Spawn(s32 index, s32 type, D3DXVECTOR3 position = D3DXVECTOR3(0, 0, 0));
    // One update of every enemy in use: order check, then threads 0 to 7.
    void Frame();
    void Frames(s32 count);

    EnemyTypeRecord mTypes[ENEMY_TYPE_COUNT] = {};
};

} // namespace escripttest
