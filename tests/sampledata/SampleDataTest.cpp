// The sample data set as the game uses it: every file the game's loaders
// ask for is in the packs or beside the program, the scripts run, and the
// program starts on it without a warning.
#include "Application.h"
#include "Effect/Effect2D.h"
#include "Effect/Effect3D.h"
#include "Effect/PrgEffect.h"
#include "KIV/KIV_Font.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScript.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Script.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "Sound.h"
#include "SoundDS/OrbDSoundLocal.h"
#include "System.h"
#include "TestSupport.h"
#include "Title/Title_Step.h"
#include "_Initialize.h"
#include "port/os.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

class SampleDataTest : public lvtest::UserFolderTest {
protected:
    static void StartGame()
    {
        System_ReleaseProcess();
        Main_Initialize(0, 0, 0, -1);
        ProcessMode = PROCESS_GAME;
    }
};

template <typename T, size_t N>
int Missing(T* const (&table)[N], size_t count = N)
{
    int missing = 0;
    for (size_t i = 0; i < count; ++i) {
        missing += table[i] == nullptr;
    }
    return missing;
}

// The title, a game on stage 0, the fighter and its shots, and then every
// stage's enemy models: each loader's table is filled and nothing is missed.
TEST_F(SampleDataTest, EveryLoaderFindsItsFiles)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    lvtest::RunFrames(application, 10);
    EXPECT_NE(Font_Images[0], nullptr);
    EXPECT_NE(CommonImages[0], nullptr);
    EXPECT_EQ(Missing(TitleImages), 0);
    EXPECT_EQ(OXSND_State.loadedCount, SOUND_SE_COUNT) << "every sound effect";

    StartGame();
    lvtest::RunFrames(application, 60);
    EXPECT_EQ(StageNo, 0);
    EXPECT_EQ(DemoState.id, 1) << "the stage's opening cut-scene";
    EXPECT_GT(EnemyScriptSlots[1].size, 0) << "the opening loaded the stage's enemies";
    EXPECT_EQ(Missing(HudImages, 2), 0);
    EXPECT_EQ(Missing(Effect2DTextures, 6), 0);
    EXPECT_EQ(Missing(PrgEffectTextures), 0);
    EXPECT_EQ(Missing(Effect3DMeshes), 0);
    EXPECT_NE(PlayerState.mesh, nullptr);
    EXPECT_NE(PlayerState.bitMesh, nullptr);
    EXPECT_NE(PlayerState.texStandardB, nullptr);
    EXPECT_EQ(Missing(PlayerShotMeshes, 2), 0);

    for (s32 stage = 0; stage < ENEMY_STAGES; ++stage) {
        Enemy_ReleaseAll();
        Enemy_ResetPool();
        Enemy_LoadStageModels(stage);
        EXPECT_EQ(Missing(ShotMeshTable), 0) << "stage " << stage;
        int models = 0;
        for (s32 i = 0; i < ENEMY_MODEL_COUNT; ++i) {
            models += EnemyXModelTable[i] != nullptr;
            models += EnemyKMFModelTable[i] != nullptr;
        }
        EXPECT_GT(models, 0) << "stage " << stage;
    }
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

// Stage 0's enemies, each sent onto the field once the opening cut-scene
// has loaded them, fly their scripts to the end and leave by themselves.
TEST_F(SampleDataTest, StageZeroEnemiesFlyTheirScriptsAndLeave)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame();
    lvtest::RunFrames(application, 1);
    EXPECT_GT(EnemyScriptSlots[11].size, 0);
    // The opening stops here, so the waves it would start stay out of the count.
    DemoState.flags &= ~DF_RUN;
    EnemySetController.typeTable = EnemyTypeTables[0];
    const D3DXVECTOR3 rotation(0.0f, 0.0f, 0.0f);
    for (s32 type = 1; type <= 11; ++type) {
        const D3DXVECTOR3 at(static_cast<f32>(type - 6), 0.0f, 9.0f);
        EXPECT_NE(Enemy_Spawn(type, &at, &rotation, nullptr, -1), nullptr) << type;
    }
    lvtest::RunFrames(application, 2);
    EXPECT_EQ(CountedEnemies, 11u);
    lvtest::RunFrames(application, 450);
    EXPECT_EQ(CountedEnemies, 0u);
    lvtest::CloseApplication(application);
    EXPECT_EQ(Complaints(), "");
}

// Every wave and cut-scene script of stage 0 ends each path in a command
// that yields, so no thread reads past the end of its text.
TEST_F(SampleDataTest, WaveAndCutSceneScriptsEndInAYieldingCommand)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    static ScriptText slots[2];
    struct Case {
        SCRIPT_KIND kind;
        s32 count;
    };
    for (const Case& c : {Case{SCRIPT_KIND_ENMSET, 2}, Case{SCRIPT_KIND_DEMO, 2}}) {
        Script_LoadTexts(c.kind, Script_RootFolder(c.kind, 0, false), 0, slots, c.count);
        for (s32 n = 0; n < c.count; ++n) {
            const ScriptText& text = slots[n];
            ASSERT_GT(text.size, 0) << c.kind << "/" << n;
            char word[SCRIPT_WORD_SIZE];
            std::string last;
            for (s32 offset = 0; offset < text.size;) {
                const s32 next = Script_ReadCommand(text.bytes, text.size, offset, word);
                if (word[0] == '\0' || next <= offset) {
                    break;
                }
                // A label line stops at its ':'; it starts a path, it does not end one.
                const bool label = next < text.size && text.bytes[next] == ':';
                if (!label) {
                    last = word;
                }
                offset = label ? next + 1 : next;
            }
            EXPECT_TRUE(last == "end" || last == "stop" || last == "wait") << c.kind << "/" << n << ": " << last;
        }
    }
    lvtest::CloseApplication(application);
}

// The program itself starts on the data, reaches the title and runs there
// without a warning.
TEST_F(SampleDataTest, TheProgramRunsTheTitleWithoutWarnings)
{
    const int pid = lvtest::StartProgram(LUMIVEX_BINARY, {}, {"XDG_DATA_HOME=" + DataHome()});
    ASSERT_GT(pid, 0);
    bool running = false;
    for (int i = 0; i < 600 && !running; ++i) {
        running = Log().find(") ゲームプロセス開始...\n") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(pid, SIGTERM);
    EXPECT_EQ(lvtest::WaitProgram(pid), 0);
    ASSERT_TRUE(running) << Log();
    EXPECT_EQ(Complaints(), "") << Log();
}

// Music is streamed from files beside the program, one for each track name.
TEST(SampleDataFiles, EveryMusicTrackIsAnOggFile)
{
    for (u32 i = 0; i < SOUND_BGM_COUNT; ++i) {
        const std::string file = lvtest::ReadFile(std::string(SAMPLE_DATA_DIR) + "/BGM/" + Sound_GetBgmName(i) + ".ogg");
        EXPECT_EQ(file.substr(0, 4), "OggS") << Sound_GetBgmName(i);
    }
}

} // namespace
