// The wave scripts run frame by frame: spawns, waits, timers, threads and
// loops, the files they load and the scripts they refuse.
#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Main.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_GameStep.h"
#include "Player/Player.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Orb::IO::FileManager;

// Each test stores a wave script as a file in memory, starts the enemy set on it and steps it tick
// by tick, then looks at the pool, the controller or the log. The spawned enemies share script
// slot 0, which waits for good, so what changes in the pool comes from the wave script.
class EnemySetTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        FileManager::Initialize();
        // A record with type 0 is a free slot. Tick and the slot numbers in the tests rely on
        // starting with an empty pool.
        for (EnemyRecord& e : EnemyPool) {
            e = EnemyRecord{};
        }
        // Every test enemy holds its own script.
        const char hold[] = "wait -1 ;";
        // sizeof counts the closing zero as well: 10 bytes here, of which the 9 of the text are
        // passed.
        Script_SetText(&EnemyScriptSlots[0], hold, static_cast<s32>(sizeof(hold) - 1));
        for (EnemyTypeRecord& type : mTypes) {
            type = EnemyTypeRecord{};
            type.hitPoints = 10;
            type.scriptSlot = 0;
        }
        GameModeFlags = 0;
        StageNo = 0;
        ViewMode = 0;
        CountedEnemies = 0;
        EnemySetController = {};
    }
    void TearDown() override
    {
        FileManager::Finalize();
        UserFolderTest::TearDown();
    }

    // ASSERT_NE in a helper leaves the helper alone, so after a failed add the calling test is
    // marked failed but still runs on.
    static void AddFile(const std::string& path, const std::string& bytes)
    {
        ASSERT_NE(FileManager::AddFile(Orb::Path(path.c_str()), bytes.data(), static_cast<u32>(bytes.size())),
                  FileManager::INVALID_HANDLE);
    }
    // File 000 of stage 0 holds `source`; set 0 starts on it.
    void Start(const std::string& source)
    {
        AddFile("DATA/SCRIPT/ENMSET/STG00/000.stx", source);
        EnemySet_Start(0);
        // This has to follow EnemySet_Start, which puts the stage's own type table into the
        // controller and would replace the one set here.
        EnemySetController.typeTable = mTypes;
    }
    // One tick; returns the types spawned in it, in pool order.
    std::vector<s32> Tick()
    {
        // Taken before the update, because a spawn is recognised by a slot that was free before
        // the tick and is in use after it. An enemy that ended within its first tick would not be
        // reported.
        std::vector<bool> before;
        for (const EnemyRecord& e : EnemyPool) {
            before.push_back(e.type != 0);
        }
        EnemySet_Update();
        // The frame ends as the enemies' update ends it.
        ScriptRun_EndFrame();
        // The slots are read from the lowest up, so spawns of one tick are listed by slot and not
        // by the time of the command.
        std::vector<s32> spawned;
        for (std::size_t n = 0; n < before.size(); ++n) {
            if (!before[n] && EnemyPool[n].type != 0) {
                spawned.push_back(EnemyPool[n].type);
            }
        }
        return spawned;
    }
    // The ticks (0-based) in which each type was spawned, over `count` ticks.
    std::vector<std::string> Run(s32 count)
    {
        std::vector<std::string> events;
        // An event reads tick:type, so "5:4" is an enemy of type 4 spawned in the sixth tick.
        // Ticks without a spawn leave no entry.
        for (s32 n = 0; n < count; ++n) {
            for (s32 type : Tick()) {
                events.push_back(std::to_string(n) + ":" + std::to_string(type));
            }
        }
        return events;
    }

    // The controller points into this array, which therefore has to stay in place as long as a
    // test ticks.
    EnemyTypeRecord mTypes[ENEMY_TYPE_COUNT];
};

using Events = std::vector<std::string>;

TEST_F(EnemySetTest, SpawnsAtTheFramesTheWaitsGive)
{
    // wait 0 and wait 1 both resume in the next frame; wait n n frames later.
    Start("enemy_set 1, 0.0, 0.0, 0.0 ; wait 0 ;"
          "enemy_set 2, 0.0, 0.0, 0.0 ; wait 1 ;"
          "enemy_set 3, 0.0, 0.0, 0.0 ; wait 3 ;"
          "enemy_set 4, 0.0, 0.0, 0.0 ; enemy_set 5, 0.0, 0.0, 0.0 ; end ;");
    // Type 1 comes in tick 0, wait 0 leads to tick 1, wait 1 to tick 2, and wait 3 to tick 2 + 3 =
    // 5, where two spawns with no wait between them share the tick.
    EXPECT_EQ(Run(8), (Events{"0:1", "1:2", "2:3", "5:4", "5:5"}));
    // The frame counter goes on after the script has ended in tick 5, while the ended thread is
    // marked by a null text.
    EXPECT_EQ(EnemySetController.frame, 8);
    EXPECT_EQ(EnemySetController.threads[0].text, nullptr);
}

TEST_F(EnemySetTest, SpawnCommandsPlaceAndTurnTheEnemy)
{
    // The y and z values differ from those in the script, so the result shows which coordinate
    // enemy_setdepth took from the player.
    PlayerState.position = D3DXVECTOR3(-1.0f, 8.0f, 9.0f);
    Start("enemy_set 1, 1.0, 2.0, 3.0 ;"
          "enemy_setrot 2, 1.0, 2.0, 3.0, 90.0, 0.0, -45.0 ;"
          "enemy_setdepth 3, 4.0, 5.0, 6.0 ; wait 0 ;"
          "enemy_setdepth 4, 4.0, 5.0, 6.0 ; end ;");
    Tick();
    // The view changes between the two ticks: enemy_setdepth looks at it when the command runs, so
    // one script covers both views.
    ViewMode = 1;
    Tick();
    const f32 deg = 3.14159265358979f / 180.0f;
    struct Case {
        s32 slot;
        D3DXVECTOR3 position;
        D3DXVECTOR3 rotation;
    };
    // The spawns fill the pool from slot 0, so slot n holds type n + 1. For enemy_setrot the
    // script's y angle of 0 is added to the base of 270 degrees, while x and z are taken as given.
    const Case cases[] = {
        // 270 taken as radians here, as 270 degrees by enemy_setrot.
        {0, {1.0f, 2.0f, 3.0f}, {0.0f, 270.0f, 0.0f}},
        {1, {1.0f, 2.0f, 3.0f}, {90.0f * deg, 270.0f * deg, -45.0f * deg}},
        // From above the player's y, from the side its z.
        {2, {4.0f, 8.0f, 6.0f}, {0.0f, 270.0f, 0.0f}},
        {3, {4.0f, 5.0f, 9.0f}, {0.0f, 270.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const EnemyRecord& e = EnemyPool[c.slot];
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(e.type, c.slot + 1);
        EXPECT_FLOAT_EQ(e.position.x, c.position.x);
        EXPECT_FLOAT_EQ(e.position.y, c.position.y);
        EXPECT_FLOAT_EQ(e.position.z, c.position.z);
        EXPECT_FLOAT_EQ(e.rotation.x, c.rotation.x);
        EXPECT_FLOAT_EQ(e.rotation.y, c.rotation.y);
        EXPECT_FLOAT_EQ(e.rotation.z, c.rotation.z);
    }
}

TEST_F(EnemySetTest, WaitDestroyResumesInTheFirstTickWithoutCountedEnemies)
{
    Start("enemy_set 1, 0.0, 0.0, 0.0 ; wait_destroy ; enemy_set 2, 0.0, 0.0, 0.0 ; end ;");
    EXPECT_EQ(Tick(), std::vector<s32>{1});
    // The count is set by hand, so the test alone decides when the waves see the field as empty.
    CountedEnemies = 1;
    EXPECT_TRUE(Tick().empty());
    EXPECT_TRUE(Tick().empty());
    CountedEnemies = 0;
    // The spawn falls in the very tick that finds the count at 0, not in the one after it.
    EXPECT_EQ(Tick(), std::vector<s32>{2});
}

TEST_F(EnemySetTest, TimersDivertTheMainThreadOrStartANewOne)
{
    // Two timers due in the same tick: both disarmed, the later one acts.
    // bra_frame with its frame passed jumps at once.
    Start("order_bra 2, \"A\" ; order_bra 2, \"B\" ; order_sub 4, \"C\" ; wait -1 ;\n"
          "A: enemy_set 1, 0.0, 0.0, 0.0 ; end ;\n"
          "B: enemy_set 2, 0.0, 0.0, 0.0 ; wait -1 ;\n"
          "C: enemy_set 3, 0.0, 0.0, 0.0 ; bra_frame 4, \"D\" ; end ;\n"
          "D: enemy_set 4, 0.0, 0.0, 0.0 ; end ;\n");
    // In tick 2 both order_bra timers are due and B wins, so type 1 never appears. In tick 4
    // order_sub starts C beside the main thread; frame 4 is already reached there, so bra_frame
    // goes straight to D and types 3 and 4 share the tick.
    EXPECT_EQ(Run(6), (Events{"2:2", "4:3", "4:4"}));
    for (const ScriptOrder& timer : EnemySetController.timers) {
        EXPECT_EQ(timer.flags & ORDER_ARMED, 0u);
    }
    // The new thread ran on thread 1 and ended; the main thread still holds.
    EXPECT_EQ(EnemySetController.threads[1].text, nullptr);
    EXPECT_NE(EnemySetController.threads[0].text, nullptr);
}

TEST_F(EnemySetTest, OrderResetDisarmsAndAFullSetDropsTheNext)
{
    std::string source;
    // More orders than the set takes. The script has to get past the refused one, or order_reset
    // behind it would not be reached.
    for (int n = 0; n < 9; ++n) {
        source += "order_bra 1, \"A\" ;";
    }
    source += "order_reset ; order_sub 1, \"A\" ; wait -1 ;\nA: enemy_set 1, 0.0, 0.0, 0.0 ; end ;\n";
    Start(source);
    Tick();
    // After the reset the single order_sub takes the first timer again, and the second, armed a
    // moment before, must read as 0. Its frame is 1, so the spawn comes in the next tick.
    EXPECT_EQ(EnemySetController.timers[0].flags, u32{ORDER_ARMED | ORDER_SUB});
    EXPECT_EQ(EnemySetController.timers[1].flags, 0u);
    EXPECT_EQ(Tick(), std::vector<s32>{1});
}

TEST_F(EnemySetTest, SubThreadsRunInTheSameTick)
{
    // Thread 1 starts thread 2 and ends; thread 2 then starts a thread that
    // takes the freed slot 1, below it, so it runs at once.
    Start("substart \"A\" ; wait -1 ;\n"
          "A: substart \"B\" ; end ;\n"
          "B: enemy_set 1, 0.0, 0.0, 0.0 ; wait 1 ; substart \"C\" ; enemy_set 3, 0.0, 0.0, 0.0 ; end ;\n"
          "C: enemy_set 2, 0.0, 0.0, 0.0 ; end ;\n");
    // Tick 0 runs main, A and B in turn and gives type 1. In tick 1 B starts C, which runs inside
    // the substart command, so type 2 takes a lower slot than the type 3 that B spawns afterwards.
    EXPECT_EQ(Run(3), (Events{"0:1", "1:2", "1:3"}));
}

TEST_F(EnemySetTest, LoopsRunTheirBodyCountPlusOneTimes)
{
    Start("loop_set 2 ;\nA: enemy_set 1, 0.0, 0.0, 0.0 ; wait 1 ; loop \"A\" ;"
          "loop_set 1 ; enemy_set 2, 0.0, 0.0, 0.0 ; loopauto ; end ;");
    // loop_set 2 gives three passes, one each in ticks 0, 1 and 2. In tick 3 the first loop falls
    // through and the second, set to 1, spawns twice at once because its body has no wait.
    // loopauto needs no label: it returns to the command behind loop_set.
    EXPECT_EQ(Run(5), (Events{"0:1", "1:1", "2:1", "3:2", "3:2"}));
}

TEST_F(EnemySetTest, AStoppedControllerStandsStillAndTheGameStepTicksIt)
{
    Start("enemy_set 1, 0.0, 0.0, 0.0 ; wait 1 ; enemy_set 2, 0.0, 0.0, 0.0 ; end ;");
    EnemySetController.flags &= ~ENEMYSET_RUNNING;
    // The whole game step is called instead of EnemySet_Update, since the running flag and the
    // frozen mode have to hold back the waves on that path.
    GameStep_Update();
    EXPECT_EQ(EnemySetController.frame, 0);
    EXPECT_EQ(EnemyPool[0].type, 0);
    EnemySetController.flags |= ENEMYSET_RUNNING;
    GameStep_Update();
    // The stopped step was not counted: the script starts at frame 0 as if it had never been held.
    EXPECT_EQ(EnemySetController.frame, 1);
    EXPECT_EQ(EnemyPool[0].type, 1);
    // The controller keeps its running flag here; the game mode alone stops the count at 1.
    GameModeFlags = GAMEMODE_FROZEN;
    GameStep_Update();
    EXPECT_EQ(EnemySetController.frame, 1);
}

TEST_F(EnemySetTest, BonusTimeBossModeAndCutSceneRequests)
{
    // Clears earlier cut-scene state before the script runs, so the flags checked below come from
    // its commands.
    Demo_Reset();
    Start("bonustime_start 7 ; bossmode_start 5000 ; demo_order 3, 1 ; wait 0 ;"
          "bonustime_end ; demo_start 2, -1 ; enemy_set 1, 0.0, 0.0, 0.0 ; wait 0 ;"
          "enemy_set 2, 0.0, 0.0, 0.0 ; end ;");
    Tick();
    EXPECT_NE(GameModeFlags & GAMEMODE_BONUS_TIME, 0u);
    EXPECT_EQ(StageScores[0].bossTime, 5000);
    EXPECT_NE(GameModeFlags & GAMEMODE_BONUS_COUNTDOWN, 0u);
    // demo_order leaves a request with its number and slot, whereas demo_start in the second tick
    // sets the run flag directly.
    EXPECT_NE(DemoState.flags & DF_REQCLEAR, 0u);
    EXPECT_EQ(DemoState.requestId, 3);
    EXPECT_EQ(DemoState.requestSlot, 1);
    // The cut-scene stops the waves from the next tick; this run goes on.
    EXPECT_EQ(Tick(), std::vector<s32>{1});
    EXPECT_EQ(GameModeFlags & GAMEMODE_BONUS_TIME, 0u);
    EXPECT_NE(DemoState.flags & DF_RUN, 0u);
    EXPECT_EQ(EnemySetController.flags & ENEMYSET_RUNNING, 0u);
    // The script's wait 0 would bring type 2 in this tick; with the running flag cleared by
    // demo_start it stays away.
    EXPECT_TRUE(Tick().empty());
    EXPECT_TRUE(Tick().empty());
}

TEST_F(EnemySetTest, BadScriptsAreLoggedAndStopped)
{
    struct Case {
        const char* source;
        const char* logged;
    };
    // Each source has one fault of its own kind, paired with a part of the message it must leave
    // in the log.
    const Case cases[] = {
        {"fly_away 1 ; enemy_set 1, 0.0, 0.0, 0.0 ; end ;", "unknown command \"fly_away\""},
        {"A: bra \"A\" ;", "without waiting"},
        {"enemy_set 1, 0.0, 0.0, 0.0 ;", "ended without a wait"},
        {"bra \"NOWHERE\" ; enemy_set 1, 0.0, 0.0, 0.0 ; end ;", "no label \"NOWHERE\""},
        {"enemy_set 99, 0.0, 0.0, 0.0 ; enemy_set 1, 0.0, 0.0, 0.0 ; end ;", "outside the type table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        for (EnemyRecord& e : EnemyPool) {
            e = EnemyRecord{};
        }
        // Each case stores its script under the same path, so the file manager is started afresh
        // to take it.
        FileManager::Finalize();
        FileManager::Initialize();
        Start(c.source);
        Tick();
        // By the second tick the thread must be gone in each case, whether the script was cut off,
        // ran out or reached its end.
        Tick();
        EXPECT_NE(Log().find(c.logged), std::string::npos);
        EXPECT_EQ(EnemySetController.threads[0].text, nullptr);
        // The script goes on after what it could not do, where it can.
        const bool goesOn = std::string(c.source).find(" 1, 0.0") != std::string::npos &&
                            std::string(c.source).find("A: bra") == std::string::npos;
        EXPECT_EQ(EnemyPool[0].type, goesOn ? 1 : 0);
    }
}

TEST_F(EnemySetTest, LoadsTheStageFilesOfTheRunsScriptSet)
{
    // The two folders hold different text under the same file name, so the loaded bytes tell which
    // folder was read.
    AddFile("DATA/SCRIPT/ENMSET/STG03/000.stx", "enemy_set 1, 0.0, 0.0, 0.0 ; end ;");
    AddFile("DATA/SCRIPTBR/ENMSET/STG03/000.stx", "wait -1 ;");
    AddFile("DATA/SCRIPTBR/ENMSET/STG03/001.stx", "enemy_set 2, 0.0, 0.0, 0.0 ; end ;");
    StageNo = 3;
    GameModeFlags = GAMEMODE_BOSSRUSH;
    EnemySet_Start(1);
    EnemySetController.typeTable = mTypes;
    // The argument of EnemySet_Start picks the file: with 1 the main thread begins in slot 1, and
    // type 2 from file 001 appears instead of the wait in file 000.
    EXPECT_EQ(EnemySetController.threads[0].text, &EnemySetSlots[1]);
    EXPECT_EQ(EnemySetController.threads[0].slot, 1);
    EXPECT_EQ(Tick(), std::vector<s32>{2});

    // Without boss rush, file 001 is missing: slot 1 stays empty.
    GameModeFlags = 0;
    // Loading alone leaves the controller as it is, so the type table set above is still in place
    // until EnemySet_Start exchanges it below.
    EnemySet_Load(3);
    EXPECT_EQ(std::string(EnemySetSlots[0].bytes, static_cast<std::size_t>(EnemySetSlots[0].size)),
              "enemy_set 1, 0.0, 0.0, 0.0 ; end ;");
    // The boss rush load had filled this slot, so a missing file must empty it; otherwise the old
    // wave could still be started.
    EXPECT_EQ(EnemySetSlots[1].size, 0);
    EXPECT_EQ(EnemySetController.typeTable, mTypes);
    EnemySet_Start(0);
    EXPECT_EQ(EnemySetController.typeTable, EnemyTypeTables[3]);
    // Compared as a whole value: a fresh start leaves no other flag set.
    EXPECT_EQ(EnemySetController.flags, ENEMYSET_RUNNING);
}

} // namespace
