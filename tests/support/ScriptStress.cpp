/*
 * Loads script texts into the game's slots, resets the script owners and steps them frame by frame
 * while measuring work and time. A run goes through SetTexts, Start and then Frame repeatedly, all
 * on the game's global pools and controllers, so two runs must not overlap. LoadHostileScene and
 * RunScriptFrames only build a ScriptScene; RunScriptScene does the measuring.
 */
#include "ScriptStress.h"

#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Main_EnemySet.h"
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace lvtest {

namespace {

// One type record shared by all the enemies Start sets up. It is static because their records
// still point to it after the run.
EnemyTypeRecord s_type;
D3DXMATRIX s_frame(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const char kIdle[] = "wait -1 ;\n";

// ScriptThread_Step hands the owner back as a void pointer, so this may only be passed along with
// an EnemyRecord, and ExecDemo only with a DemoStateRecord.
void ExecEnemy(void* owner, ScriptThread* thread, s32 index)
{
    EnemyScript_Exec(static_cast<EnemyRecord*>(owner), thread, index);
}

void ExecDemo(void* owner, ScriptThread* thread, s32 index)
{
    DemoScript_Exec(static_cast<DemoStateRecord*>(owner), thread, index);
}

// Counts only the time this thread was running, so a busy machine inflates it less than the wall
// time.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SetText(ScriptText* slot, const char* source)
{
    Script_SetText(slot, source, static_cast<s32>(std::strlen(source)));
}

void SetTexts(const ScriptScene& scene)
{
    if (scene.wave) {
        SetText(&EnemySetSlots[0], scene.wave);
    }
    for (ScriptText& slot : EnemyScriptSlots) {
        // Filled even when the scene stands no enemies, since one spawned during the run may use
        // any slot.
        SetText(&slot, scene.enemy ? scene.enemy : kIdle);
    }
    if (scene.demo) {
        SetText(&DemoScriptSlots[0], scene.demo);
    }
}

// Resets the wave controller, the enemy pool and the cut-scene state whether or not the scene uses
// them, so that nothing of an earlier run goes on. Enemy and cut-scene threads get their first run
// here; the wave thread is only given its text and waits for the first Frame.
void Start(const ScriptScene& scene)
{
    EnemySetController = EnemySetControllerRecord{};
    if (scene.wave) {
        EnemySetController.flags = ENEMYSET_RUNNING;
        EnemySetController.threads[0].text = &EnemySetSlots[0];
    }
    for (EnemyRecord& e : EnemyPool) {
        e = EnemyRecord{};
    }
    s_type = EnemyTypeRecord{};
    s_type.hitPoints = 100;
    s_type.scriptSlot = -1;
    // A count above the pool size is cut down to it.
    for (s32 n = 0; n < std::min<s32>(scene.enemies, ENEMY_POOL_SIZE); ++n) {
        EnemyRecord* e = &EnemyPool[n];
        e->type = 1;
        e->index = static_cast<u32>(n);
        e->typeRecord = &s_type;
        e->life = 100;
        e->childId = -1;
        e->worldMatrix = &s_frame;
        e->threads[0].text = &EnemyScriptSlots[0];
        EnemyScript_Exec(e, &e->threads[0], 0);
    }
    DemoState = DemoStateRecord{};
    if (scene.demo) {
        DemoState.flags = DF_RUN;
        DemoState.thread[0].text = &DemoScriptSlots[0];
        DemoScript_Exec(&DemoState, &DemoState.thread[0], 0);
    }
}

// One frame in the game's order; the enemies' part as Enemy_UpdateAll
// steps their scripts.
void Frame()
{
    if (DemoState.flags & DF_RUN) {
        Demo_CheckOrders(&DemoState, &DemoState.thread[0]);
        for (s32 n = 0; n < DEMO_THREADS; ++n) {
            ScriptThread_Step(&DemoState, &DemoState.thread[n], n, ExecDemo);
        }
        ++DemoState.frame;
    }
    EnemySet_Update();
    for (EnemyRecord& e : EnemyPool) {
        if (e.type == 0) {
            e.flags &= ~ENEMY_FREEING;
            continue;
        }
        EnemyScript_CheckWaits(&e, &e.threads[0]);
        // The type is checked again before each thread because a script can free its own enemy,
        // and the remaining threads must not run on a free slot.
        for (s32 n = 0; n < ENEMY_THREADS && e.type != 0; ++n) {
            ScriptThread_Step(&e, &e.threads[n], n, ExecEnemy);
        }
    }
    ScriptRun_EndFrame();
}

} // namespace

std::string ScriptFixture(const char* name)
{
    return ReadFile(std::string(LVTEST_FIXTURES) + "/scripts/" + name);
}

// The columns are name, wave, cut-scene, enemy, enemy count and needsProgram. A null enemy text
// with a count, as in demo_lockon, stands idle targets; an enemy text with count 0, as in
// demo_spawn, is there for enemies spawned later.
const std::vector<HostileScene> HostileScenes = {
    {"enemy_restart", nullptr, nullptr, "restart.stx", 1},
    {"enemy_nested", nullptr, nullptr, "nested.stx", 1},
    {"wave_restart", "restart.stx", nullptr, nullptr, 0},
    {"wave_nested", "nested.stx", nullptr, nullptr, 0},
    {"demo_restart", nullptr, "restart.stx", nullptr, 0},
    {"demo_nested", nullptr, "nested.stx", nullptr, 0},
    {"demo_lockon", nullptr, "lockon_demo.stx", nullptr, 1},
    {"enemy_lockon", nullptr, nullptr, "lockon_enemy.stx", 2},
    {"demo_spawn", nullptr, "spawn_demo.stx", "runaway.stx", 0},
    {"enemy_demo_start", nullptr, "runaway.stx", "demo_start.stx", 1},
    {"demo_bgm", nullptr, "bgm.stx", nullptr, 0},
    {"demo_effect_clear", nullptr, "effect_clear.stx", nullptr, 0, true},
    {"enemy_explosions", nullptr, nullptr, "explosions.stx", 2},
    {"enemy_log", nullptr, nullptr, "log.stx", 1},
    {"enemy_crowd", nullptr, nullptr, "crowd.stx", ENEMY_POOL_SIZE},
    {"all_crowd", "crowd.stx", "crowd.stx", "crowd.stx", ENEMY_POOL_SIZE},
};

// The scene receives pointers into `texts`, so the strings must outlive it and stay unchanged. On
// false the scene is untouched, though some texts may be filled.
bool LoadHostileScene(const HostileScene& hostile, std::string (&texts)[3], ScriptScene* scene)
{
    const char* const names[3] = {hostile.wave, hostile.demo, hostile.enemy};
    for (int n = 0; n < 3; ++n) {
        texts[n].clear();
        if (names[n] && (texts[n] = ScriptFixture(names[n])).empty()) {
            return false;
        }
    }
    scene->wave = hostile.wave ? texts[0].c_str() : nullptr;
    scene->demo = hostile.demo ? texts[1].c_str() : nullptr;
    scene->enemy = hostile.enemy ? texts[2].c_str() : nullptr;
    scene->enemies = hostile.enemies;
    return true;
}

ScriptFrames RunScriptScene(const ScriptScene& scene, s32 frames)
{
    using Clock = std::chrono::steady_clock;
    SetTexts(scene);
    // Whatever ran before belongs to an earlier frame.
    ScriptRun_EndFrame();
    // Read before Start, so the work of the starts counts towards the total and the first frame.
    // If the counter goes from 1000 to 1500 and then 1800 over two frames, worstFrame is 500 and
    // work is 800.
    const u64 before = ScriptRun_TotalWork();
    Clock::time_point frameBegan = Clock::now();
    double cpuBegan = ThreadCpuSeconds();
    // The starts share the first frame with its steps.
    Start(scene);
    ScriptFrames result{0, 0, 0.0, 0.0};
    u64 frameStart = before;
    for (s32 n = 0; n < frames; ++n) {
        Frame();
        const u64 now = ScriptRun_TotalWork();
        const Clock::time_point ended = Clock::now();
        const double cpuEnded = ThreadCpuSeconds();
        result.worstFrame = std::max(result.worstFrame, now - frameStart);
        result.longestSeconds =
            std::max(result.longestSeconds, std::chrono::duration<double>(ended - frameBegan).count());
        result.longestCpuSeconds = std::max(result.longestCpuSeconds, cpuEnded - cpuBegan);
        // Each frame is measured from the end of the one before, so no work falls between two
        // frames.
        frameStart = now;
        frameBegan = ended;
        cpuBegan = cpuEnded;
    }
    result.work = ScriptRun_TotalWork() - before;
    return result;
}

ScriptFrames RunScriptFrames(SCRIPT_KIND kind, const std::string& source, s32 frames)
{
    ScriptScene scene;
    switch (kind) {
    case SCRIPT_KIND_ENMSET:
        scene.wave = source.c_str();
        scene.enemies = 0;
        break;
    case SCRIPT_KIND_ENEMY:
        // Keeps the default of one enemy, which runs the source; the other kinds set the count to
        // 0.
        scene.enemy = source.c_str();
        break;
    case SCRIPT_KIND_DEMO:
        scene.demo = source.c_str();
        scene.enemies = 0;
        break;
    }
    return RunScriptScene(scene, frames);
}

} // namespace lvtest
