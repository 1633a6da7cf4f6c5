/*
 * Puts enemies in the pool and runs their scripts without the rest of the game. SetType and
 * SetScript prepare the type record and the text, Spawn builds a record around them and runs
 * thread 0 until it waits or ends, and Frame then carries the threads on. Type and script must
 * therefore be set before Spawn. Pool, script slots and game state are globals shared by the
 * tests, so SetUp resets them each time.
 */
#include "EnemyScriptFixture.h"

#include "Debug/OrbLogger.h"
#include "KIV/KIV_Math.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Stage.h"

#include <cstring>

namespace escripttest {

namespace {

void ExecThread(void* owner, ScriptThread* thread, s32 index)
{
    EnemyScript_Exec(static_cast<EnemyRecord*>(owner), thread, index);
}

} // namespace

void EnemyScriptTest::SetUp()
{
    UserFolderTest::SetUp();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    ResetGame();
}

void EnemyScriptTest::ResetGame()
{
    // mTypes and the log are not touched here, so types set earlier in a test remain.
    for (EnemyRecord& e : EnemyPool) {
        e = EnemyRecord{};
    }
    EnemyScript_Clear();
    // Spawns take the stage's own types unless a test gives its own.
    EnemySetController = EnemySetControllerRecord{};
    ScriptArgs = ScriptArgRecord{};
    DemoState = DemoStateRecord{};
    StageState = StageStateRecord{};
    StageFrame = 0;
    ViewMode = 0;
    KIV_InitSinTable();
    KIV_SetRandSeed(0, 1234);
    KIV_SetRandSeed(1, 5678);
}

void EnemyScriptTest::TearDown()
{
    UserFolderTest::TearDown();
}

void EnemyScriptTest::SetScript(s32 slot, const std::string& source)
{
    ScriptText& text = EnemyScriptSlots[slot];
    // A fatal assertion in a helper leaves only the helper; the test itself goes on, with the
    // slot's old text.
    ASSERT_LT(source.size(), sizeof(text.bytes));
    Script_SetText(&text, source.data(), static_cast<s32>(source.size()));
}

void EnemyScriptTest::SetType(s32 type, s32 hitPoints, u32 typeFlags, s32 scriptSlot)
{
    mTypes[type] = EnemyTypeRecord{};
    mTypes[type].hitPoints = hitPoints;
    mTypes[type].flags = typeFlags;
    mTypes[type].scriptSlot = scriptSlot;
}

EnemyRecord* EnemyScriptTest::Spawn(s32 index, s32 type, D3DXVECTOR3 position)
{
    EnemyRecord* e = &EnemyPool[index];
    *e = EnemyRecord{};
    e->flags = ENEMY_TWIST_Z;
    e->index = static_cast<u32>(index);
    e->type = type;
    e->typeRecord = &mTypes[type];
    e->life = mTypes[type].hitPoints;
    e->childId = -1;
    for (f32& scale : e->damageScale) {
        scale = 1.0f;
    }
    e->position = e->prevPosition = e->localPosition = position;
    e->scale = D3DXVECTOR3(1, 1, 1);
    KIV_MtxIdentity(&e->mesh.world);
    e->mesh.world._41 = position.x;
    e->mesh.world._42 = position.y;
    e->mesh.world._43 = position.z;
    e->worldMatrix = &e->mesh.world;
    // A negative scriptSlot, the default of SetType, means the slot with the type's own number.
    const s32 slot = mTypes[type].scriptSlot < 0 ? type : mTypes[type].scriptSlot;
    e->threads[0].text = &EnemyScriptSlots[slot];
    e->threads[0].slot = slot;
    EnemyScript_Exec(e, &e->threads[0], 0);
    return e;
}

void EnemyScriptTest::Frame()
{
    for (EnemyRecord& e : EnemyPool) {
        // Type 0 marks an unused pool entry.
        if (e.type == 0) {
            continue;
        }
        // Orders are checked before the threads step, so a branch or sub-thread they start already
        // runs in this frame.
        EnemyScript_CheckWaits(&e, &e.threads[0]);
        for (s32 n = 0; n < ENEMY_THREADS; ++n) {
            ScriptThread_Step(&e, &e.threads[n], n, ExecThread);
            // An enemy being freed must not run its remaining threads.
            if (e.flags & ENEMY_FREEING) {
                break;
            }
        }
    }
    // The frame ends as the enemies' update ends it.
    ScriptRun_EndFrame();
}

void EnemyScriptTest::Frames(s32 count)
{
    for (s32 n = 0; n < count; ++n) {
        Frame();
    }
}

} // namespace escripttest
