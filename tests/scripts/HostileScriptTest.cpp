// Hostile scripts, alone or all interpreters together, cost no frame more
// than one frame's script work and what one command may add, however they
// nest, restart, spawn or fill the log; and they take little time for it.
#include "ScriptStress.h"

#include "Debug/OrbLogger.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main_EnemySet.h"
#include "Player/PlayerShot.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The most a frame may pass its budget by: the command that read last and
// what it charged (a full volley), with its log lines.
constexpr u64 kOvershoot =
    SCRIPT_TEXT_SIZE + SCRIPT_COMMAND_WORK + PLAYER_SHOT_POOL_SIZE * SCRIPT_LASER_WORK + 2 * SCRIPT_LOG_WRITE_WORK;
constexpr u64 kFrameBound = SCRIPT_FRAME_BUDGET + kOvershoot;

class HostileScriptTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
    }
};

TEST_F(HostileScriptTest, NoFrameCostsMoreThanOneFrameBudget)
{
    constexpr s32 kFrames = 3;
    for (const lvtest::HostileScene& c : lvtest::HostileScenes) {
        if (c.needsProgram) {
            continue;
        }
        SCOPED_TRACE(c.name);
        std::string texts[3];
        lvtest::ScriptScene scene;
        ASSERT_TRUE(lvtest::LoadHostileScene(c, texts, &scene));
        const lvtest::ScriptFrames run = lvtest::RunScriptScene(scene, kFrames);
        EXPECT_LE(run.worstFrame, kFrameBound);
        // A frame takes a few milliseconds at most; a loaded machine under
        // the sanitizers may take many times that, never a second.
        EXPECT_LT(run.longestSeconds, 1.0);
    }
}

TEST_F(HostileScriptTest, ARunawayIsStoppedAndTheOthersGoOnNextFrame)
{
    // Two enemies' runaways spend more than a frame may; thread 0 of each
    // waits to start them again every frame.
    const std::string source = lvtest::ScriptFixture("restart.stx");
    lvtest::ScriptScene scene;
    scene.enemy = source.c_str();
    scene.enemies = 2;
    const lvtest::ScriptFrames run = lvtest::RunScriptScene(scene, 3);
    EXPECT_GE(run.work, 3u * SCRIPT_FRAME_BUDGET);
    for (const EnemyRecord& e : {EnemyPool[0], EnemyPool[1]}) {
        EXPECT_NE(e.threads[0].text, nullptr);
        EXPECT_GT(e.threads[0].wait, 0);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("spent its run's work without waiting"), std::string::npos);
    EXPECT_NE(log.find("the scripts spent this frame's work; the rest go on next frame"), std::string::npos);
}

TEST_F(HostileScriptTest, RepeatedLogLinesAreCountedNotWritten)
{
    // Two quiet frames close what earlier scripts left counting.
    const lvtest::ScriptScene quiet{nullptr, nullptr, nullptr, 0};
    lvtest::RunScriptScene(quiet, 2);
    const std::size_t before = Log().size();
    lvtest::ScriptScene scene;
    const std::string source = lvtest::ScriptFixture("log.stx");
    scene.enemy = source.c_str();
    lvtest::RunScriptScene(scene, 3);
    // Each kind of line is written once, then counted.
    std::string log = Log().substr(before);
    EXPECT_LT(log.size(), 4096u) << log.substr(0, 2000);
    EXPECT_NE(log.find("loop\n"), std::string::npos);
    EXPECT_NE(log.find("未知の命令: pos_nothing"), std::string::npos);
    EXPECT_NE(log.find("no label \"Nowhere\""), std::string::npos);
    EXPECT_EQ(log.find("came"), std::string::npos);

    // A frame without them ends the repetition: the counts follow.
    lvtest::RunScriptScene(quiet, 2);
    log = Log().substr(before);
    EXPECT_NE(log.find("script log: the line \"loop\" came "), std::string::npos);
    EXPECT_NE(log.find("no label \"Nowhere\" in slot 0\" came "), std::string::npos) << log.substr(0, 2000);
}

TEST_F(HostileScriptTest, AFrameMakesOneHeavyCommand)
{
    // A track change costs a stream's opening or taking down, sound or
    // not: the second such command in a frame waits for the next one and
    // is read again. The cut-scene starts in the first frame.
    const std::string source = "\nbgm_stop ;\nbgm_play 3 ;\nbgm_stop ;\nwait -1 ;\n";
    const std::size_t offsets[] = {source.find("\nbgm_play"), source.find("\nbgm_stop ;\nwait"),
                                   source.rfind('\n')};
    for (s32 frames = 1; frames <= 3; ++frames) {
        SCOPED_TRACE(frames);
        lvtest::RunScriptFrames(SCRIPT_KIND_DEMO, source, frames);
        ASSERT_NE(DemoState.thread[0].text, nullptr);
        EXPECT_EQ(DemoState.thread[0].offset, static_cast<s32>(offsets[frames - 1]));
    }
}

} // namespace
