// Threads, their per-frame step, orders and the shared flow commands, run
// through the small test interpreter.
#include "ScriptTestSupport.h"

#include "Debug/OrbLogger.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using scripttest::Frame;
using scripttest::MakeText;
using scripttest::Owner;
using scripttest::Start;
using Trace = std::vector<std::string>;

class ScriptThreadTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
    }

    // Starts the text and runs `frames` frames.
    Trace Run(const char* source, s32 frames)
    {
        mText = MakeText(source);
        Start(&mOwner, mText.get());
        for (s32 n = 0; n < frames; ++n) {
            Frame(&mOwner);
        }
        return mOwner.trace;
    }

    Owner mOwner;
    std::unique_ptr<ScriptText> mText;
};

s32 g_runs = 0;
void CountRun(void*, ScriptThread*, s32)
{
    ++g_runs;
}

TEST(ScriptThreadStep, WaitCountsFramesAndNegativeSuspends)
{
    const ScriptText text{};
    struct Case {
        const ScriptText* text;
        s32 wait;
        s32 firstRunFrame; // 0 = never within 10 frames
    };
    const Case cases[] = {
        {&text, 0, 1}, {&text, 1, 1}, {&text, 2, 2}, {&text, 5, 5}, {&text, -1, 0}, {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptThread thread{};
        thread.text = c.text;
        thread.wait = c.wait;
        s32 first = 0;
        g_runs = 0;
        for (s32 frame = 1; frame <= 10 && first == 0; ++frame) {
            ScriptThread_Step(nullptr, &thread, 0, CountRun);
            first = g_runs ? frame : 0;
        }
        EXPECT_EQ(first, c.firstRunFrame) << "wait " << c.wait;
    }
}

TEST_F(ScriptThreadTest, LoopsRunTheirBodyCountPlusOneTimes)
{
    struct Case {
        const char* source;
        Trace trace;
    };
    const Case cases[] = {
        {"loop_set 2;\nmark 1;\nloopauto ;\nmark 9;\nstop ;", {"0/0/1", "0/0/1", "0/0/1", "0/0/9"}},
        {"loop_set 0;\nmark 1;\nloopauto ;\nmark 9;\nstop ;", {"0/0/1", "0/0/9"}},
        {"loop_set -3;\nmark 1;\nloopauto ;\nmark 9;\nstop ;", {"0/0/1", "0/0/9"}},
        // A wait inside the body; loop goes back to a label.
        {"loop_set 1;\nBody:\nmark 1;\nwait 2;\nloop \"Body\";\nstop ;", {"0/0/1", "1/0/1"}},
    };
    for (const Case& c : cases) {
        mOwner = Owner{};
        EXPECT_EQ(Run(c.source, 4), c.trace) << c.source;
    }
}

TEST_F(ScriptThreadTest, SubThreadRunsAtOnceOnlyBelowTheStarter)
{
    // Thread 0 starts thread 1, which runs later in the same frame's pass.
    EXPECT_EQ(Run("substart \"S\";\nmark 0;\nwait 5;\nS:\nmark 1;\nstop ;", 1), (Trace{"0/0/0", "0/1/1"}));

    // Thread 2 starts thread 1, which runs at once, before thread 2 goes on.
    mOwner = Owner{};
    mText = MakeText("mark 2;\nsubstart \"S\";\nmark 3;\nstop ;\nS:\nmark 1;\nstop ;");
    mOwner.threads[2].text = mText.get();
    Frame(&mOwner);
    EXPECT_EQ(mOwner.trace, (Trace{"0/2/2", "0/1/1", "0/2/3"}));
}

TEST_F(ScriptThreadTest, FullThreadsAndOrdersRefuseQuietly)
{
    // Every sub-thread busy: substart does nothing.
    const std::unique_ptr<ScriptText> busy = MakeText("wait 100;");
    for (s32 n = 1; n < scripttest::kThreads; ++n) {
        mOwner.threads[n].text = busy.get();
        mOwner.threads[n].wait = 100;
    }
    mText = MakeText("S:\nsubstart \"S\";\nmark 1;\nwait 1;");
    Start(&mOwner, mText.get());
    EXPECT_EQ(mOwner.trace, (Trace{"0/0/1"}));
    for (s32 n = 1; n < scripttest::kThreads; ++n) {
        EXPECT_EQ(mOwner.threads[n].offset, 0);
    }

    // A ninth order finds none free.
    ScriptThread thread{};
    thread.text = mText.get();
    std::strcpy(ScriptArgs.str, "S");
    ScriptArgs.i[0] = 3;
    for (s32 n = 0; n < scripttest::kOrders; ++n) {
        ScriptOrder* order = ScriptCmd_OrderArm(mOwner.orders, scripttest::kOrders, &thread, ORDER_SUB);
        ASSERT_EQ(order, &mOwner.orders[n]);
        EXPECT_EQ(order->flags, ORDER_ARMED | ORDER_SUB);
        EXPECT_EQ(order->value, 3);
        EXPECT_EQ(order->labelOffset, 2);
    }
    EXPECT_EQ(ScriptCmd_OrderArm(mOwner.orders, scripttest::kOrders, &thread, 0), nullptr);
    ScriptCmd_OrderReset(mOwner.orders, scripttest::kOrders);
    EXPECT_EQ(mOwner.orders[7].flags, 0u);
    EXPECT_EQ(Log().find("ScriptThread_"), std::string::npos);
}

TEST_F(ScriptThreadTest, OrdersBranchOrStartThreads)
{
    // Two orders due in one frame: both are spent, the later one acts and
    // releases the suspended thread 0 in that frame.
    const Trace trace = Run("order_bra 2, \"A\";\norder_bra 2, \"B\";\nwait -1;\n"
                            "A:\nmark 1;\nstop ;\nB:\nmark 2;\nstop ;",
                            4);
    EXPECT_EQ(trace, (Trace{"2/0/2"}));
    EXPECT_EQ(mOwner.orders[0].flags & ORDER_ARMED, 0u);

    // A sub-thread order starts thread 1 on thread 0's text.
    mOwner = Owner{};
    EXPECT_EQ(Run("order_sub 1, \"S\";\nwait 10;\nS:\nmark 1;\nstop ;", 3), (Trace{"1/1/1"}));

    // With every sub-thread busy the order is lost.
    ScriptOrder order{};
    order.flags = ORDER_SUB;
    order.labelOffset = 5;
    ScriptThread threads[2] = {};
    threads[0].text = mText.get();
    threads[1].text = mText.get();
    EXPECT_EQ(ScriptOrder_Act(&order, threads, 2, &threads[0]), nullptr);
    EXPECT_EQ(threads[1].offset, 0);
}

TEST_F(ScriptThreadTest, MissingLabelsLeaveTheThreadGoingOn)
{
    const Trace trace =
        Run("bra \"Nowhere\";\nmark 1;\nsubstart \"Nowhere\";\norder_bra 0, \"Nowhere\";\nmark 2;\nstop ;", 2);
    EXPECT_EQ(trace, (Trace{"0/0/1", "0/0/2"}));
    for (s32 n = 1; n < scripttest::kThreads; ++n) {
        EXPECT_EQ(mOwner.threads[n].text, nullptr);
    }
    EXPECT_EQ(mOwner.orders[0].flags, 0u);
    EXPECT_NE(Log().find("no label \"Nowhere\" in slot 0"), std::string::npos);
}

TEST_F(ScriptThreadTest, RunawayAndUnendingScriptsStopTheirThread)
{
    // A loop with no wait is cut off and its thread freed.
    Run("L:\nmark 1;\nbra \"L\";", 1);
    EXPECT_EQ(mOwner.threads[0].text, nullptr);
    EXPECT_LT(mOwner.trace.size(), static_cast<std::size_t>(SCRIPT_RUN_BUDGET / SCRIPT_COMMAND_WORK));
    EXPECT_NE(Log().find("slot 0 spent its run's work without waiting"), std::string::npos);

    // A script that runs out of text ends like stop.
    mOwner = Owner{};
    EXPECT_EQ(Run("mark 1;\nwait 2;\nmark 2;\n// end", 3), (Trace{"0/0/1", "1/0/2"}));
    EXPECT_EQ(mOwner.threads[0].text, nullptr);
    EXPECT_NE(Log().find("slot 0 ended without a wait or stop"), std::string::npos);
}

TEST_F(ScriptThreadTest, WorkIsBoundedPerThreadStepWhateverTheScriptStarts)
{
    // Thread 2 keeps starting thread 1 below it, which runs at once inside
    // thread 2's run: the nested runs share thread 2's budget, so one frame
    // costs about two budgets (thread 1's own step, then thread 2's).
    mText = MakeText("substart \"R\"; substart \"C\"; wait 100;\n"
                     "C: substart \"R\"; bra \"C\";\n"
                     "R: bra \"R\";\n");
    Start(&mOwner, mText.get());
    const u64 before = ScriptRun_TotalWork();
    Frame(&mOwner);
    const u64 work = ScriptRun_TotalWork() - before;
    EXPECT_GT(work, static_cast<u64>(SCRIPT_RUN_BUDGET));
    EXPECT_LT(work, static_cast<u64>(3 * SCRIPT_RUN_BUDGET));
    EXPECT_EQ(mOwner.threads[1].text, nullptr);
    EXPECT_EQ(mOwner.threads[2].text, nullptr);
    EXPECT_NE(mOwner.threads[0].text, nullptr) << "thread 0 waits, untouched";

    // A command that passes a long text costs its bytes: a run of them is
    // cut off before it has read the budget's worth of bytes many times over.
    mOwner = Owner{};
    std::string longArgs = "L: mark";
    longArgs.append(30000, ',');
    longArgs += " 1;\nbra \"L\";";
    mText = MakeText(longArgs);
    const u64 start = ScriptRun_TotalWork();
    Start(&mOwner, mText.get());
    EXPECT_LT(ScriptRun_TotalWork() - start, static_cast<u64>(SCRIPT_RUN_BUDGET + 2 * SCRIPT_TEXT_SIZE));
    EXPECT_LE(mOwner.trace.size(), 5u);
}

TEST_F(ScriptThreadTest, OnceTheFramesWorkIsSpentTheOtherThreadsGoOnNextFrame)
{
    // Two owners of eight threads, each busy for most of a run's budget
    // before it marks: together more than a frame may spend, though no run
    // is a runaway.
    mText = MakeText("substart \"W\"; substart \"W\"; substart \"W\"; substart \"W\";\n"
                     "substart \"W\"; substart \"W\"; substart \"W\";\n"
                     "W: loop_set 700 ;\nQ: loopauto ;\nmark 1 ;\nwait 1000 ;\n");
    Owner second;
    Start(&mOwner, mText.get());
    Start(&second, mText.get());
    ScriptRun_EndFrame();
    const u64 before = ScriptRun_TotalWork();
    Step(&mOwner);
    Step(&second);
    ScriptRun_EndFrame();
    EXPECT_LE(ScriptRun_TotalWork() - before, static_cast<u64>(SCRIPT_FRAME_BUDGET + SCRIPT_RUN_BUDGET));
    EXPECT_EQ(mOwner.trace.size(), 8u);
    const std::size_t marked = second.trace.size();
    ASSERT_GE(marked, 2u);
    ASSERT_LT(marked, 8u);
    for (const ScriptThread& thread : second.threads) {
        EXPECT_NE(thread.text, nullptr) << "nobody is stopped";
    }
    // The threads left over wait for the next frame, and those cut off in
    // their loop finish it there.
    Step(&mOwner);
    Step(&second);
    ScriptRun_EndFrame();
    Trace expected;
    for (s32 n = 0; n < scripttest::kThreads; ++n) {
        expected.push_back((n < static_cast<s32>(marked) ? "0/" : "1/") + std::to_string(n) + "/1");
    }
    EXPECT_EQ(second.trace, expected);
    EXPECT_EQ(Log().find("without waiting"), std::string::npos);
    EXPECT_NE(Log().find("the scripts spent this frame's work"), std::string::npos);
}

} // namespace
