// Every stage of the story set, the remaster set and the boss rush played
// through the real program from its opening cut-scene: the waves come and
// are shot down, the boss appears and falls, the last cut-scene runs and
// the game moves on to the next stage, or after stage 6 to its ending. A
// stand-in for a good player destroys whatever lives on the field at a
// steady pace, keeps the fighter from being hit and answers the cut-scenes
// that wait for a button.
#include "Application.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "KIV/KIV_Input.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "System.h"
#include "TestSupport.h"
#include "_Initialize.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The cut-scene each stage opens with.
const s32 kOpenings[7] = {1, 9, 17, 25, 33, 41, 49};
// The pad button of the accept action in the default map.
constexpr u32 kAcceptAction = 0;

// Plays from the opening demo of `stage` until the game reaches the next
// stage (after stage 6: until the game is completed); the demo ids seen on
// the way.
std::set<s32> Play(Orb::Application& application, s32 stage, s32 openingDemo, s32 frames, bool* reached)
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
                if (enemy.type != 0 && !(flags & (ENEMYTYPE_NOCOUNT | ENEMYTYPE_SHOTLIKE))) {
                    Enemy_Damage(0, &enemy, 9999999, nullptr);
                }
            }
        }
        // A cut-scene that waits for a button gets one now and then.
        const u8 accept = GameConfig.buttons[kAcceptAction];
        KIV_PadState[accept] = (DemoState.flags & DF_RUN) && frame % 30 == 0 ? KIV_BUTTON_PRESSED : KIV_BUTTON_UP;
        application.UpdateAll();
        if (DemoState.flags & DF_RUN) {
            demos.insert(DemoState.id);
        }
        *reached = stage < 6 ? StageNo == stage + 1 : (GameModeFlags & GAMEMODE_COMPLETED) != 0;
    }
    return demos;
}

class StagePlayTest : public lvtest::UserFolderTest {
protected:
    std::string Log() const { return lvtest::ReadFile(UserFolder() + "/LumiVex.log"); }
    // Warning and error lines of the log.
    std::string Complaints() const { return lvtest::LogComplaints(Log()); }
    // Plays every stage of one script set, from stage 0's opening on.
    void PlayEveryStage(u32 flags)
    {
        Orb::Application application(ProductName);
        ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        System_ReleaseProcess();
        Main_Initialize(flags, 0, 0, -1);
        ProcessMode = PROCESS_GAME;
        for (s32 stage = 0; stage <= 6; ++stage) {
            bool reached = false;
            const std::set<s32> demos = Play(application, stage, kOpenings[stage], 12000, &reached);
            EXPECT_TRUE(reached) << "stage " << stage << " never handed over (flags " << flags << ")";
            EXPECT_EQ(demos.count(kOpenings[stage]), 1u) << "stage " << stage << " opening (flags " << flags << ")";
            EXPECT_GT(demos.size(), 1u) << "stage " << stage << " ran only its opening (flags " << flags << ")";
            if (!reached) {
                break;
            }
        }
        PostMessageA(MainWindow, WM_CLOSE, 0, 0);
        MSG msg{};
        application.Run(&msg);
        application.Release();
        EXPECT_EQ(Complaints(), "") << "flags " << flags;
    }
};

TEST_F(StagePlayTest, TheStorySetPlaysFromStageZeroToTheEnding)
{
    PlayEveryStage(0);
}

// The remaster set has its own cut-scenes over the same waves.
TEST_F(StagePlayTest, TheRemasterSetPlaysFromStageZeroToTheEnding)
{
    PlayEveryStage(GAMEMODE_REMASTER);
}

// In boss rush the waves send the bosses alone and a boss's fall calls the
// stage's last cut-scene.
TEST_F(StagePlayTest, TheBossRushLeadsFromBossToBossToTheEnding)
{
    PlayEveryStage(GAMEMODE_BOSSRUSH);
}

} // namespace
