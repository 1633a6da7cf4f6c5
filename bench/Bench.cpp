// The frame benchmark: the title and real play (the three demonstration
// replays played back as the title plays them, each from start to end) at
// 640x480 and 1024x768, beside an empty clear-and-swap loop of the same size
// (the floor: absolute times vary from machine to machine, the ratio to the
// floor is what we track); how many fragments the driver shades per window
// pixel in play, by phase; a stage with every pool full and the game's
// update alone there; the worst enemy scripts; the time from start to the
// first frame and to the title menu; peak resident memory.
//
// Each size runs in a process of its own (the engine starts once per
// process), and so does the start-up measurement; without arguments the
// program runs them all in turn, in a fresh user folder.
#include "Application.h"
#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Graphics/OrbFrameClock.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Random.h"
#include "KIV/KIV_Vector.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Enemy/Main_EnemyExplosion.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Script.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Player/PlayerShotEffect.h"
#include "SaveData.h"
#include "System.h"
#include "ProgramSupport.h"
#include "ScriptStress.h"
#include "TestSupport.h"
#include "Title/Title_Step.h"
#include "port/d3d9.h"
#include "port/os.h"
#include "port/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 120;
constexpr int kWarmUpFrames = 30;
// The title's camera wanders on random points, a new one every 200 frames,
// and looks at the sun only on some: it is measured from a fixed seed over
// 20 seconds, so that runs see the same views.
constexpr int kTitleFrames = 1200;
constexpr u32 kTitleSeed = 20261218;

// Process CPU time of every thread, in seconds.
double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Peak resident memory of this process so far, in MiB.
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

struct FrameFigures {
    double cpuMs = 0.0;
    double fps = 0.0;
};

FrameFigures Floor;

void Frame(Orb::Application& application)
{
    application.UpdateAll();
    application.RenderAll();
}

// Runs the frames of the benchmark's loop and reports CPU milliseconds per
// frame (all threads), frames per second and both against the floor.
void MeasureFrames(benchmark::State& state, const std::function<void()>& frame)
{
    D3D9FrameFragments count{};
    while (D3D9_TakeFrameFragments(&count)) {
    }
    D3D9_CountFragments(TRUE);
    int frames = 0;
    const double cpu = CpuSeconds();
    const double wall = WallSeconds();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const double cpuEnd = CpuSeconds();
    const double wallEnd = WallSeconds();
    D3D9_CountFragments(FALSE);
    // The last frames' counts come in while a few more frames are drawn.
    double fragments = 0.0;
    int counted = 0;
    for (int i = 0; i < 10 && counted < frames; ++i) {
        while (D3D9_TakeFrameFragments(&count)) {
            fragments += static_cast<double>(count.fragments);
            ++counted;
        }
        if (counted < frames) {
            frame();
        }
    }
    if (counted > 0) {
        const D3DPRESENT_PARAMETERS* size = OXDX_GetPresentParameters();
        state.counters["frags_px"] =
            fragments / counted / (static_cast<double>(size->BackBufferWidth) * size->BackBufferHeight);
    }
    FrameFigures figures;
    figures.cpuMs = (cpuEnd - cpu) * 1000.0 / frames;
    figures.fps = frames / (wallEnd - wall);
    state.counters["cpu_ms"] = figures.cpuMs;
    state.counters["fps"] = figures.fps;
    if (Floor.cpuMs > 0.0) {
        state.counters["cpu_x_floor"] = figures.cpuMs / Floor.cpuMs;
        state.counters["fps_x_floor"] = figures.fps / Floor.fps;
    }
    state.counters["peak_MiB"] = PeakResidentMiB();
}

// ---- scenes --------------------------------------------------------------------------------

void RunToTitleMenu(Orb::Application& application)
{
    // The logo waits for a button; press it as soon as the logo listens.
    for (int i = 0; i < 1200 && !(ProcessMode == PROCESS_TITLE && Title.step == TITLE_STEP_MENU); ++i) {
        if (Title.step == TITLE_STEP_LOGO && (Title.flags & TITLE_INPUT) && Title.nextStep < 0) {
            Title_RequestStep(TITLE_STEP_MENU);
        }
        Frame(application);
    }
    if (Title.step != TITLE_STEP_MENU) {
        std::fprintf(stderr, "bench: the title menu was not reached (step %d)\n", static_cast<int>(Title.step));
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        Frame(application);
    }
}

// ---- the full-pool stage -------------------------------------------------------------------
//
// A busy moment of stage 0's play, held there: 64 enemies of the stage's
// kinds on an 8x8 grid over the part of the play field the camera sees
// (one that leaves the picture is replaced on the next cell); the enemies'
// shot pool full of the stage's projectiles fired from them; the fighter's
// shot pool full (at each update) of main-gun bullets flying up the picture
// from between the grid's columns (they do no damage, so the 64 stay; the
// enemies drift into their way, and the hits show the game's own impacts
// and play its hit sounds); a kill every few frames,
// small and medium in turn, with its explosion (whose rings and bands copy
// the screen, as play's do); and the 2D and 3D effect pools kept full of
// what play spawns most, each at an enemy of its own: kill flashes and
// bullet impacts. A few a frame top the pools up as effects end, so each
// effect runs at its own phase.

constexpr int kGridSide = 8;
// Fifteen kills a second: a busy moment, not the whole pool exploding.
constexpr int kFramesPerKill = 4;
// Kill flashes and impacts a frame at most while their pool has room:
// enough to keep the pools full.
constexpr int kTopUpsPerFrame = 8;

// A shot row of the stage's table that flies as a projectile.
const ShotParamRecord* ProjectileRow(s32 stage)
{
    const ShotParamRecord* table = ShotParamTables[stage];
    for (s32 i = 0; table && i < SHOT_TYPE_COUNT; ++i) {
        if (table[i].kind == 1 && table[i].mesh >= 0 && ShotMeshTable[table[i].mesh]) {
            return &table[i];
        }
    }
    return nullptr;
}

// Cell i of the grid over the middle 80 % of the picture.
D3DXVECTOR3 GridPoint(int cell)
{
    const f32 column = static_cast<f32>(cell % kGridSide) + 0.5f;
    const f32 row = static_cast<f32>(cell / kGridSide % kGridSide) + 0.5f;
    return lvtest::FieldPoint(64.0f + column * (512.0f / kGridSide), 48.0f + row * (384.0f / kGridSide));
}

bool Live(const EnemyRecord& enemy)
{
    return enemy.type != 0 && !(enemy.flags & (ENEMY_DEAD | ENEMY_FREEING));
}

void FillEnemies()
{
    static const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    static int nextCell = 0;
    for (EnemyRecord& enemy : EnemyPool) {
        if (Live(enemy) && !Enemy_IsOnScreen(&enemy, false)) {
            Enemy_Kill(&enemy);
        }
    }
    for (int tries = 0; tries < ENEMY_POOL_SIZE; ++tries) {
        const D3DXVECTOR3 at = GridPoint(nextCell);
        // The stage's eleven ordinary kinds, rows 1 to 11 of its table.
        const s32 type = 1 + nextCell % 11;
        nextCell = (nextCell + 1) % (kGridSide * kGridSide);
        if (!Enemy_Spawn(type, &at, &rotation, nullptr, -1)) {
            break;
        }
    }
}

void FillShots()
{
    if (const ShotParamRecord* row = ProjectileRow(0)) {
        for (s32 i = 0; i < ENEMY_SHOT_POOL_SIZE; ++i) {
            EnemyRecord* owner = &EnemyPool[i % ENEMY_POOL_SIZE];
            if (!Live(*owner)) {
                continue;
            }
            ShotRequest request{};
            request.position = owner->position;
            request.rotation = D3DXVECTOR3(0.0f, static_cast<f32>(i) * 0.05f, 0.0f);
            if (!EnemyShot_Spawn(1, owner, row, &request)) {
                break;
            }
        }
    }
    // Bullets start along the picture's bottom edge between the grid's
    // columns and fly the fighter's way, up the picture.
    static u32 nextBullet = 0;
    for (u32 i = 0; i < PLAYER_SHOT_POOL_SIZE; ++i) {
        PlayerShotParams p{};
        p.flags = PSHOT_MAIN_GUN;
        p.meshSlot = 1;
        p.position = lvtest::FieldPoint(static_cast<f32>(64 + nextBullet % (kGridSide + 1) * (512 / kGridSide)), 470.0f);
        p.angles = PlayerState.rotation;
        p.speed = 0.4f;
        if (!PlayerShot_Create(1, &p)) {
            break;
        }
        ++nextBullet;
    }
}

bool Effect2DPoolFull()
{
    for (const Effect2DRecord& effect : Effect2DPool) {
        if (static_cast<u16>(effect.id) == EFFECT2D_FREE) {
            return false;
        }
    }
    return true;
}

bool Effect3DPoolFull()
{
    for (s32 i = 0; i < Effect3DPoolSize; ++i) {
        if (Effect3DPool[i].id == EFFECT3D_FREE) {
            return false;
        }
    }
    return true;
}

// The next live enemy in turn, or null.
EnemyRecord* NextEnemy()
{
    static int next = 0;
    for (int tries = 0; tries < ENEMY_POOL_SIZE; ++tries) {
        EnemyRecord* enemy = &EnemyPool[next];
        next = (next + 1) % ENEMY_POOL_SIZE;
        if (Live(*enemy)) {
            return enemy;
        }
    }
    return nullptr;
}

// A main-gun bullet's impact on the enemy.
void SpawnImpact(EnemyRecord* enemy)
{
    for (PlayerShotRecord& shot : PlayerShotPool) {
        if (shot.type == 1) {
            const D3DXVECTOR3 motion = shot.position - shot.prevPosition;
            PlayerShot_HitEffect(&shot, &enemy->position, &motion, enemy);
            return;
        }
    }
}

void FillEffects()
{
    static int frame = 0;
    static s32 explosion = 0;
    if (frame++ % kFramesPerKill == 0) {
        if (EnemyRecord* enemy = NextEnemy()) {
            Enemy_Explosion(enemy, explosion, 0);
            Enemy_SpawnKillFlash(enemy);
            explosion = 1 - explosion;
        }
    }
    for (int i = 0; i < kTopUpsPerFrame && !Effect2DPoolFull(); ++i) {
        if (EnemyRecord* enemy = NextEnemy()) {
            Enemy_SpawnKillFlash(enemy);
        }
    }
    for (int i = 0; i < kTopUpsPerFrame && !Effect3DPoolFull(); ++i) {
        if (EnemyRecord* enemy = NextEnemy()) {
            SpawnImpact(enemy);
        }
    }
}

// Tops up every pool of the stage. Run before each update.
void FillPools()
{
    FillEnemies();
    FillShots();
    FillEffects();
}

void StartStage(Orb::Application& application)
{
    System_ReleaseProcess();
    Main_Initialize(0, 0, 0, -1);
    ProcessMode = PROCESS_GAME;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        Frame(application);
    }
    Enemy_LoadStageModels(0);
    EnemySetController.typeTable = EnemyTypeTables[0];
    for (int i = 0; i < kWarmUpFrames; ++i) {
        FillPools();
        Frame(application);
    }
}

// ---- real play: the demonstration replays ----------------------------------------------------
//
// Each replay plays as the title plays it, from its first frame until the
// game hands back to the title, every frame drawn. CPU time (all threads)
// is taken per second of play (60 frames): the mean and the worst second.
// The fragments the driver shades are counted per frame and shown per
// window pixel: over the replay, in its busiest second and by phase of play.

enum Phase { PHASE_WAVES, PHASE_BOSS, PHASE_BOSS_EXPLOSION, PHASE_CUT_SCENE, PHASE_COUNT };
const char* const kPhaseNames[PHASE_COUNT] = {"waves", "boss", "boss_explosion", "cut_scene"};
constexpr int kFramesPerSecond = 60;

// The phase of the frame just updated. A boss's explosion is the five
// seconds after its end, whether or not a cut-scene has begun over it.
class PhaseTracker {
public:
    Phase Next()
    {
        bool bossAlive = false;
        for (const EnemyRecord& enemy : EnemyPool) {
            bossAlive |= enemy.type != 0 && enemy.typeRecord && (enemy.typeRecord->flags & ENEMYTYPE_BOSS) &&
                         !(enemy.flags & (ENEMY_DEAD | ENEMY_DYING | ENEMY_FREEING));
        }
        if (mBossSeen && !bossAlive) {
            mExplosionFrames = 5 * kFramesPerSecond;
        }
        mBossSeen = bossAlive;
        if (mExplosionFrames > 0) {
            --mExplosionFrames;
            return PHASE_BOSS_EXPLOSION;
        }
        if (DemoState.flags & DF_RUN) {
            return PHASE_CUT_SCENE;
        }
        return bossAlive ? PHASE_BOSS : PHASE_WAVES;
    }

private:
    bool mBossSeen = false;
    int mExplosionFrames = 0;
};

void MeasureReplay(benchmark::State& state, Orb::Application& application, int number, u32 width, u32 height)
{
    std::vector<Phase> phases;
    PhaseTracker tracker;
    std::vector<double> secondCpuMs;
    double cpuTotal = 0.0;
    for (auto _ : state) {
        System_ReleaseProcess();
        Main_Initialize(GAMEMODE_REPLAY | GAMEMODE_DEMO, static_cast<u32>(number), 0, number);
        ProcessMode = PROCESS_GAME;
        D3D9FrameFragments stale{};
        while (D3D9_TakeFrameFragments(&stale)) {
        }
        D3D9_CountFragments(TRUE);
        double secondStart = CpuSeconds();
        const double start = secondStart;
        int inSecond = 0;
        // The demonstration's own end hands back to the title; the bound
        // only guards against a replay that never ends.
        for (u32 guard = 0; guard < 2 * DEMO_END_FRAME && ProcessMode == PROCESS_GAME; ++guard) {
            application.UpdateAll();
            phases.push_back(tracker.Next());
            application.RenderAll();
            if (++inSecond == kFramesPerSecond) {
                const double now = CpuSeconds();
                secondCpuMs.push_back((now - secondStart) * 1000.0 / kFramesPerSecond);
                secondStart = now;
                inSecond = 0;
            }
        }
        cpuTotal = CpuSeconds() - start;
        D3D9_CountFragments(FALSE);
    }
    // The last frames' counts arrive while the title runs on.
    std::vector<double> fragments(phases.size(), -1.0);
    D3D9FrameFragments count{};
    ULONGLONG first = 0;
    bool haveFirst = false;
    for (int i = 0; i < 30; ++i) {
        while (D3D9_TakeFrameFragments(&count)) {
            if (!haveFirst) {
                first = count.frame;
                haveFirst = true;
            }
            const ULONGLONG index = count.frame - first;
            if (index < fragments.size()) {
                fragments[index] = static_cast<double>(count.fragments);
            }
        }
        Frame(application);
    }
    const double pixels = static_cast<double>(width) * height;
    const size_t frames = phases.size();
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["cpu_ms"] = frames ? cpuTotal * 1000.0 / static_cast<double>(frames) : 0.0;
    state.counters["cpu_ms_worst_s"] =
        secondCpuMs.empty() ? 0.0 : *std::max_element(secondCpuMs.begin(), secondCpuMs.end());
    if (Floor.cpuMs > 0.0 && frames) {
        state.counters["cpu_x_floor"] = cpuTotal * 1000.0 / static_cast<double>(frames) / Floor.cpuMs;
    }
    state.counters["peak_MiB"] = PeakResidentMiB();
    if (!haveFirst) {
        // The driver offers no count: the figures are left out.
        return;
    }
    double total = 0.0;
    size_t counted = 0;
    std::array<double, PHASE_COUNT> phaseSum{};
    std::array<size_t, PHASE_COUNT> phaseFrames{};
    double busiest = 0.0;
    double windowSum = 0.0;
    size_t windowFrames = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (fragments[i] >= 0.0) {
            total += fragments[i];
            ++counted;
            phaseSum[phases[i]] += fragments[i];
            ++phaseFrames[phases[i]];
            windowSum += fragments[i];
            ++windowFrames;
        }
        if ((i + 1) % kFramesPerSecond == 0) {
            if (windowFrames) {
                busiest = std::max(busiest, windowSum / static_cast<double>(windowFrames));
            }
            windowSum = 0.0;
            windowFrames = 0;
        }
    }
    if (counted) {
        state.counters["frags_px"] = total / static_cast<double>(counted) / pixels;
        state.counters["frags_px_worst_s"] = busiest / pixels;
    }
    for (int phase = 0; phase < PHASE_COUNT; ++phase) {
        if (phaseFrames[phase]) {
            state.counters[std::string("frags_px_") + kPhaseNames[phase]] =
                phaseSum[phase] / static_cast<double>(phaseFrames[phase]) / pixels;
            state.counters[std::string("s_") + kPhaseNames[phase]] =
                static_cast<double>(phaseFrames[phase]) / kFramesPerSecond;
        }
    }
}

// ---- worst scripts -------------------------------------------------------------------------

// The longest frame of the scene's owners (their starts share the first)
// over runs of 60 frames, in wall time and in the main thread's processor
// time: the shortest such frame of all runs, which a busy machine disturbs
// least; and the script work of the costliest frame.
void MeasureScript(benchmark::State& state, const lvtest::HostileScene& script)
{
    constexpr s32 kRunFrames = 60;
    std::string texts[3];
    lvtest::ScriptScene scene;
    if (!lvtest::LoadHostileScene(script, texts, &scene)) {
        state.SkipWithError("no such script fixture");
        return;
    }
    double longest = 0.0;
    double longestCpu = 0.0;
    u64 worstWork = 0;
    for (auto _ : state) {
        const lvtest::ScriptFrames run = lvtest::RunScriptScene(scene, kRunFrames);
        longest = longest == 0.0 ? run.longestSeconds : std::min(longest, run.longestSeconds);
        longestCpu = longestCpu == 0.0 ? run.longestCpuSeconds : std::min(longestCpu, run.longestCpuSeconds);
        worstWork = std::max(worstWork, run.worstFrame);
    }
    state.counters["longest_frame_ms"] = longest * 1000.0;
    state.counters["longest_frame_cpu_ms"] = longestCpu * 1000.0;
    state.counters["worst_frame_work"] = static_cast<double>(worstWork);
}

// ---- the processes ---------------------------------------------------------------------------

bool WriteConfig(Orb::Application&, u32 resolution)
{
    SaveData_Load();
    GameConfig.resolution = resolution;
    return SaveData_Save(&GameConfig, true);
}

int RunSize(int argc, char** argv, u32 width, u32 height, u32 resolution)
{
    D3D9SwapLoopTimes floorTimes{};
    if (!D3D9_MeasureClearSwapLoop(width, height, 1000, &floorTimes)) {
        std::fprintf(stderr, "bench: no window for the floor loop\n");
        return 1;
    }
    Floor.cpuMs = floorTimes.cpuSeconds * 1000.0 / 1000;
    Floor.fps = 1000 / floorTimes.wallSeconds;
    D3D9_SetRefreshPacing(FALSE);

    Orb::Application application(ProductName);
    if (!WriteConfig(application, resolution) ||
        !application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) {
        std::fprintf(stderr, "bench: the game did not start\n");
        return 1;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    benchmark::RegisterBenchmark(("floor/" + size).c_str(), [](benchmark::State& state) {
        for (auto _ : state) {
        }
        state.counters["cpu_ms"] = Floor.cpuMs;
        state.counters["fps"] = Floor.fps;
    })->Iterations(1);
    benchmark::RegisterBenchmark(("title/" + size).c_str(), [&](benchmark::State& state) {
        System_ReleaseProcess();
        KIV_SetRandSeed(0, kTitleSeed);
        System_EnterTitle();
        RunToTitleMenu(application);
        MeasureFrames(state, [&] { Frame(application); });
    })->Iterations(kTitleFrames)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    for (int number = 0; number < 3; ++number) {
        benchmark::RegisterBenchmark(("replay" + std::to_string(number) + "/" + size).c_str(),
                                     [&application, number, width, height](benchmark::State& state) {
                                         MeasureReplay(state, application, number, width, height);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("stage_full_pools/" + size).c_str(), [&](benchmark::State& state) {
        StartStage(application);
        MeasureFrames(state, [&] {
            FillPools();
            Frame(application);
        });
        // How full the pools were on the last frame, and how many enemies
        // the picture showed.
        int enemies = 0;
        int enemiesSeen = 0;
        for (const EnemyRecord& enemy : EnemyPool) {
            enemies += Live(enemy);
            enemiesSeen += Live(enemy) && Enemy_IsOnScreen(&enemy, false);
        }
        int enemyShots = 0;
        int playerShots = 0;
        int effects2D = 0;
        int effects3D = 0;
        for (const ShotRecord& shot : EnemyShotPool) {
            enemyShots += shot.kind != 0;
        }
        for (const PlayerShotRecord& shot : PlayerShotPool) {
            playerShots += shot.type != 0;
        }
        for (const Effect2DRecord& effect : Effect2DPool) {
            effects2D += static_cast<u16>(effect.id) != EFFECT2D_FREE;
        }
        for (s32 i = 0; i < Effect3DPoolSize; ++i) {
            effects3D += Effect3DPool[i].id != EFFECT3D_FREE;
        }
        state.counters["enemies"] = enemies;
        state.counters["enemies_seen"] = enemiesSeen;
        state.counters["enemy_shots"] = enemyShots;
        state.counters["player_shots"] = playerShots;
        state.counters["effects_2d"] = effects2D;
        state.counters["effects_3d"] = effects3D;
    })->Iterations(kFrames)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("stage_update_only/" + size).c_str(), [&](benchmark::State& state) {
        double seconds = 0.0;
        int frames = 0;
        for (auto _ : state) {
            FillPools();
            const double start = WallSeconds();
            application.UpdateAll();
            seconds += WallSeconds() - start;
            ++frames;
            application.RenderAll();
        }
        state.counters["update_ms"] = seconds * 1000.0 / frames;
    })->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
    for (const lvtest::HostileScene& script : lvtest::HostileScenes) {
        benchmark::RegisterBenchmark((std::string("script/") + script.name).c_str(),
                                     [&script](benchmark::State& state) { MeasureScript(state, script); })
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    lvtest::CloseApplication(application);
    return 0;
}

// Times from the process's start (the parent's clock when it started us)
// to the first frame of the game's own picture (the title's opening splash)
// and to the title picture (the logo after the splash's fixed three
// seconds), in the paced loop the program runs.
int RunStartup(int argc, char** argv, double startedAt)
{
    double firstFrame = 0.0;
    double titleShown = 0.0;
    {
        Orb::Application application(ProductName);
        if (!application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) {
            std::fprintf(stderr, "bench: the game did not start\n");
            return 1;
        }
        const double initialized = WallSeconds() - startedAt;
        for (int i = 0; i < 600 && titleShown == 0.0; ++i) {
            application.UpdateAll();
            application.RenderAll();
            OXDX_WaitFrame();
            const bool title = ProcessMode == PROCESS_TITLE;
            if (firstFrame == 0.0 && title && Title.step == TITLE_STEP_SPLASH) {
                firstFrame = WallSeconds() - startedAt;
            }
            if (title && Title.step == TITLE_STEP_LOGO) {
                titleShown = WallSeconds() - startedAt;
            }
        }
        benchmark::RegisterBenchmark("startup", [&](benchmark::State& state) {
            for (auto _ : state) {
            }
            state.counters["initialized_s"] = initialized;
            state.counters["first_frame_s"] = firstFrame;
            state.counters["title_s"] = titleShown;
            state.counters["peak_MiB"] = PeakResidentMiB();
        })->Iterations(1);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        lvtest::CloseApplication(application);
    }
    return firstFrame > 0.0 ? 0 : 1;
}

std::string SelfPath()
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    return std::string(path, length);
}

// Ends without static destructors: nothing after the tables needs them, and
// the engine's memory areas, which hold some of the libraries' allocations,
// are retired by then.
[[noreturn]] void Exit(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    // A child: bench --run <640x480|1024x768|startup> <parent's clock> [benchmark options]
    if (argc >= 4 && std::strcmp(argv[1], "--run") == 0) {
        const std::string mode = argv[2];
        const double startedAt = std::strtod(argv[3], nullptr);
        argv[3] = argv[0];
        int rest = argc - 3;
        char** restArgs = argv + 3;
        if (mode == "640x480") {
            Exit(RunSize(rest, restArgs, 640, 480, 0));
        }
        if (mode == "1024x768") {
            Exit(RunSize(rest, restArgs, 1024, 768, 2));
        }
        if (mode == "startup") {
            Exit(RunStartup(rest, restArgs, startedAt));
        }
        std::fprintf(stderr, "bench: unknown mode %s\n", mode.c_str());
        return 2;
    }
    const std::string dataHome = lvtest::MakeTempFolder();
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome, "LUMIVEX_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy"};
    if (!std::getenv("SDL_VIDEODRIVER")) {
        env.push_back("SDL_VIDEODRIVER=offscreen");
    }
    int failed = 0;
    // The sizes first: they leave the default configuration (1024x768)
    // that the start-up then reads, as a returning player's would be.
    for (const char* mode : {"640x480", "1024x768", "startup"}) {
        char started[64];
        std::snprintf(started, sizeof(started), "%.6f", WallSeconds());
        std::vector<std::string> args = {"--run", mode, started};
        for (int i = 1; i < argc; ++i) {
            args.emplace_back(argv[i]);
        }
        const int code = lvtest::RunProgram(SelfPath(), args, env);
        if (code != 0) {
            std::fprintf(stderr, "bench: %s failed (%d)\n", mode, code);
            ++failed;
        }
    }
    lvtest::RemoveTree(dataHome);
    // As the children do: libraries' static objects hold blocks of the
    // engine's areas, which are gone before their destructors would run.
    Exit(failed == 0 ? 0 : 1);
}
