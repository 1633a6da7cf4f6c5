// Stages 1 and 2 of the story set and of the boss rush played through the
// real program from their opening cut-scene: the waves come and are shot
// down, the boss appears and falls, the last cut-scene runs and the game
// moves on to the next stage. A
// stand-in for a good player destroys whatever lives on the field at a
// steady pace and keeps the fighter from being hit.
#include "Application.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "ScriptWords.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class StagePlayTest : public lvtest::UserFolderTest {
protected:
    std::string Log() const { return lvtest::ReadFile(UserFolder() + "/LumiVex.log"); }
    // Warning and error lines, but for cut-scene words of the language that
    // this build's interpreter does not run yet.
    std::string Complaints() const
    {
        const std::set<std::string> words(std::begin(stages::kDemoWords), std::end(stages::kDemoWords));
        std::string found;
        const std::string log = Log();
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            end = end == std::string::npos ? log.size() : end + 1;
            const std::string line = log.substr(at, end - at);
            const size_t unknown = line.find("DemoScript: unknown command ");
            bool pending = false;
            if (unknown != std::string::npos) {
                const size_t from = unknown + std::string("DemoScript: unknown command ").size();
                pending = words.count(line.substr(from, line.find(' ', from) - from)) > 0;
            }
            if ((line.rfind("[警告", 0) == 0 || line.rfind("[エラー", 0) == 0) && !pending) {
                found += line;
            }
            at = end;
        }
        return found;
    }
};

bool BossOnField()
{
    for (const EnemyRecord& enemy : EnemyPool) {
        if (enemy.type != 0 && (enemy.typeRecord->flags & ENEMYTYPE_BOSS) && !(enemy.flags & ENEMY_DEAD)) {
            return true;
        }
    }
    return false;
}

// Plays from the opening demo of `stage` until the game reaches the next
// stage, or with `bossDemo` set until that demo has run and a boss is on the
// field (bosses are then spared); the demo ids seen on the way.
std::set<s32> Play(
    Orb::Application& application, s32 stage, s32 openingDemo, s32 frames, bool* reached, s32 bossDemo = -1)
{
    StageNo = static_cast<u8>(stage);
    Demo_ReleaseFaces();
    Demo_LoadFaces(stage);
    Demo_Request(DF_REQNOW, static_cast<u16>(openingDemo), 0);
    std::set<s32> demos;
    *reached = false;
    for (s32 frame = 0; frame < frames && !*reached; ++frame) {
        PlayerState.flags |= PLAYER_FLAG_DEMO_NOHIT;
        // Whatever is on the field outside a cut-scene is shot down every
        // two seconds.
        if (!(DemoState.flags & DF_RUN) && frame % 120 == 119) {
            for (EnemyRecord& enemy : EnemyPool) {
                const u32 flags = enemy.type != 0 ? enemy.typeRecord->flags : 0;
                const bool spared = bossDemo >= 0 && (flags & ENEMYTYPE_BOSS);
                if (enemy.type != 0 && !(flags & (ENEMYTYPE_NOCOUNT | ENEMYTYPE_SHOTLIKE)) && !spared) {
                    Enemy_Damage(0, &enemy, 9999999, nullptr);
                }
            }
        }
        application.UpdateAll();
        if (DemoState.flags & DF_RUN) {
            demos.insert(DemoState.id);
        }
        if (bossDemo >= 0) {
            *reached = demos.count(bossDemo) && !(DemoState.flags & DF_RUN) && BossOnField();
        } else {
            *reached = StageNo == stage + 1;
        }
    }
    return demos;
}

TEST_F(StagePlayTest, StagesOneAndTwoPlayFromOpeningToTheNextStage)
{
    // The remaster set has its own cut-scenes over the same waves.
    for (const u32 flags : {0u, GAMEMODE_REMASTER}) {
        Orb::Application application(ProductName);
        ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        System_ReleaseProcess();
        Main_Initialize(flags, 1, 0, -1);
        ProcessMode = PROCESS_GAME;

        bool reached = false;
        const std::set<s32> one = Play(application, 1, 9, 12000, &reached);
        EXPECT_TRUE(reached) << "stage 1 never handed over to stage 2 (flags " << flags << ")";
        EXPECT_EQ(one, (std::set<s32>{9, 10, 11, 12, 13}));
        const std::set<s32> two = Play(application, 2, 17, 12000, &reached);
        EXPECT_TRUE(reached) << "stage 2 never handed over to stage 3 (flags " << flags << ")";
        EXPECT_EQ(two, (std::set<s32>{17, 18, 19, 20}));

        PostMessageA(MainWindow, WM_CLOSE, 0, 0);
        MSG msg{};
        application.Run(&msg);
        application.Release();
        EXPECT_EQ(Complaints(), "") << "flags " << flags;
    }
}

// The waves of stages 3 to 6 run through their cut-scenes to the boss.
TEST_F(StagePlayTest, StagesThreeToSixBringTheirWavesToTheBoss)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    System_ReleaseProcess();
    Main_Initialize(0, 3, 0, -1);
    ProcessMode = PROCESS_GAME;

    struct Case {
        s32 stage;
        s32 opening;
        s32 bossDemo;
    };
    for (const Case& c : {Case{3, 25, 28}, Case{4, 33, 34}, Case{5, 41, 43}, Case{6, 49, 49}}) {
        bool reached = false;
        Play(application, c.stage, c.opening, 12000, &reached, c.bossDemo);
        EXPECT_TRUE(reached) << "stage " << c.stage << " never brought its boss";
    }

    PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    MSG msg{};
    application.Run(&msg);
    application.Release();
    EXPECT_EQ(Complaints(), "");
}

// In boss rush the waves send the bosses alone and a boss's fall calls the
// stage's last cut-scene.
TEST_F(StagePlayTest, BossRushStagesOneAndTwoLeadFromBossToBoss)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    System_ReleaseProcess();
    Main_Initialize(GAMEMODE_BOSSRUSH, 1, 0, -1);
    ProcessMode = PROCESS_GAME;

    const s32 openings[] = {0, 9, 17};
    const s32 lastDemos[] = {0, 13, 20};
    for (s32 stage = 1; stage < 3; ++stage) {
        bool reached = false;
        const std::set<s32> demos = Play(application, stage, openings[stage], 12000, &reached);
        EXPECT_TRUE(reached) << "boss rush stage " << stage << " never handed over";
        EXPECT_EQ(demos.count(lastDemos[stage]), 1u) << "boss rush stage " << stage;
    }

    PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    MSG msg{};
    application.Run(&msg);
    application.Release();
    EXPECT_EQ(Complaints(), "");
}

} // namespace
