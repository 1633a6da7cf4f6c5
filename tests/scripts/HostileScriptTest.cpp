// Hostile scripts cost each of the three interpreters a bounded amount of
// work per thread and frame, and the label index answers the sample data's
// branches as a scan of the text would.
#include "ScriptStress.h"

#include "Debug/OrbLogger.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main_EnemySet.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HostileScriptTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        for (EnemyRecord& e : EnemyPool) {
            e = EnemyRecord{};
        }
    }
};

// Thread 0 of the kind's owner, and how many threads it has.
const ScriptThread* Threads(SCRIPT_KIND kind, s32* count)
{
    switch (kind) {
    case SCRIPT_KIND_ENMSET:
        *count = ENEMYSET_THREADS;
        return EnemySetController.threads;
    case SCRIPT_KIND_ENEMY:
        *count = ENEMY_THREADS;
        return EnemyPool[0].threads;
    default:
        *count = DEMO_THREADS;
        return DemoState.thread;
    }
}

TEST_F(HostileScriptTest, RunawayThreadsCostAtMostABudgetPerThreadAndFrame)
{
    constexpr s32 kFrames = 3;
    // A run may pass its budget by one command: at most a whole text.
    constexpr u64 kPerThread = SCRIPT_RUN_BUDGET + SCRIPT_TEXT_SIZE + SCRIPT_COMMAND_WORK;
    const char* const fixtures[] = {"restart.stx", "nested.stx"};
    for (const char* fixture : fixtures) {
        const std::string source = lvtest::ScriptFixture(fixture);
        ASSERT_FALSE(source.empty()) << fixture;
        for (SCRIPT_KIND kind : {SCRIPT_KIND_ENMSET, SCRIPT_KIND_ENEMY, SCRIPT_KIND_DEMO}) {
            SCOPED_TRACE(std::string(fixture) + " kind " + std::to_string(kind));
            const u64 work = lvtest::RunScriptFrames(kind, source, kFrames);
            s32 count = 0;
            const ScriptThread* threads = Threads(kind, &count);
            // The runaways were cut off every frame; thread 0 still waits
            // to start them again.
            EXPECT_GE(work, static_cast<u64>(kFrames) * SCRIPT_RUN_BUDGET);
            EXPECT_LE(work, static_cast<u64>(kFrames) * static_cast<u64>(count) * kPerThread);
            EXPECT_NE(threads[0].text, nullptr);
            EXPECT_GT(threads[0].wait, 0);
        }
    }
    EXPECT_NE(Log().find("spent its run's work without waiting"), std::string::npos);
}

} // namespace
