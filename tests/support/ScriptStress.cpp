#include "ScriptStress.h"

#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Main_EnemySet.h"
#include "TestSupport.h"

namespace lvtest {

namespace {

EnemyTypeRecord s_type;

void ExecEnemy(void* owner, ScriptThread* thread, s32 index)
{
    EnemyScript_Exec(static_cast<EnemyRecord*>(owner), thread, index);
}

void ExecDemo(void* owner, ScriptThread* thread, s32 index)
{
    DemoScript_Exec(static_cast<DemoStateRecord*>(owner), thread, index);
}

// Thread 0 of the owner on `text`, run at once as each owner's start does.
void Start(SCRIPT_KIND kind, ScriptText* text)
{
    switch (kind) {
    case SCRIPT_KIND_ENMSET:
        EnemySetController = EnemySetControllerRecord{};
        EnemySetController.flags = ENEMYSET_RUNNING;
        EnemySetController.threads[0].text = text;
        break;
    case SCRIPT_KIND_ENEMY: {
        EnemyRecord* e = &EnemyPool[0];
        *e = EnemyRecord{};
        s_type = EnemyTypeRecord{};
        s_type.hitPoints = 100;
        e->type = 1;
        e->typeRecord = &s_type;
        e->life = 100;
        e->childId = -1;
        e->threads[0].text = text;
        EnemyScript_Exec(e, &e->threads[0], 0);
        break;
    }
    case SCRIPT_KIND_DEMO:
        DemoState = DemoStateRecord{};
        DemoState.flags = DF_RUN;
        DemoState.thread[0].text = text;
        DemoScript_Exec(&DemoState, &DemoState.thread[0], 0);
        break;
    }
}

void Frame(SCRIPT_KIND kind)
{
    switch (kind) {
    case SCRIPT_KIND_ENMSET:
        EnemySet_Update();
        break;
    case SCRIPT_KIND_ENEMY: {
        EnemyRecord* e = &EnemyPool[0];
        EnemyScript_CheckWaits(e, &e->threads[0]);
        for (s32 n = 0; n < ENEMY_THREADS; ++n) {
            ScriptThread_Step(e, &e->threads[n], n, ExecEnemy);
        }
        break;
    }
    case SCRIPT_KIND_DEMO:
        Demo_CheckOrders(&DemoState, &DemoState.thread[0]);
        for (s32 n = 0; n < DEMO_THREADS; ++n) {
            ScriptThread_Step(&DemoState, &DemoState.thread[n], n, ExecDemo);
        }
        ++DemoState.frame;
        break;
    }
}

} // namespace

std::string ScriptFixture(const char* name)
{
    return ReadFile(std::string(LVTEST_FIXTURES) + "/scripts/" + name);
}

u64 RunScriptFrames(SCRIPT_KIND kind, const std::string& source, s32 frames)
{
    ScriptText* slots[] = {&EnemySetSlots[0], &EnemyScriptSlots[0], &DemoScriptSlots[0]};
    ScriptText* text = slots[kind];
    Script_SetText(text, source.data(), static_cast<s32>(source.size()));
    Start(kind, text);
    const u64 before = ScriptRun_TotalWork();
    for (s32 n = 0; n < frames; ++n) {
        Frame(kind);
    }
    return ScriptRun_TotalWork() - before;
}

} // namespace lvtest
