// The frame pacer against a fake clock, the process dispatch and the
// command-line split.
#include "Application.h"
#include "SaveData.h"
#include "System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Current fake time in milliseconds. The tests move it by hand and the pacer reads it through
// FakeClock, so nothing here waits for real time.
DWORD s_now = 0;
DWORD FakeClock()
{
    return s_now;
}

class PacerTest : public ::testing::Test {
protected:
    // The time is set and the fake clock installed before FramePacer_Start, so whatever the start
    // reads is fake time and the schedule begins at 100000.
    void SetUp() override
    {
        s_now = 100000;
        FramePacer_SetClock(FakeClock);
        FrameStep = FRAME_STEP_DEFAULT;
        GameConfig.flags = 0;
        FramePacer_Start();
    }
    void TearDown() override { FramePacer_SetClock(nullptr); }

    // Advances the clock 1 ms at a time for `ms` and lists the times at
    // which a frame was due.
    std::vector<DWORD> Run(DWORD ms)
    {
        // The calls use the times from s_now up to s_now + ms - 1, and the clock is left at s_now
        // + ms, so a later Run carries on where this one stopped.
        std::vector<DWORD> due;
        for (DWORD i = 0; i < ms; ++i, ++s_now) {
            // A false return means a frame is due, and true means keep waiting. With one call per
            // millisecond, at most one frame can be listed for a given time.
            if (!FramePacer()) {
                due.push_back(s_now);
            }
        }
        return due;
    }
};

TEST_F(PacerTest, FirstFrameIsDueAtOnceThenEveryStep)
{
    const std::vector<DWORD> due = Run(50);
    EXPECT_EQ(due, (std::vector<DWORD>{100000, 100016, 100032, 100048}));
}

TEST_F(PacerTest, RunsSixtyTwoOrSixtyThreeFramesASecond)
{
    // 1000 / 16 is 62.5, so a second holds 62 or 63 frames depending on where it begins. Three
    // seconds give the counter time to measure more than one.
    Run(3000);
    EXPECT_GE(FrameUpdatesPerSecond, 62u);
    EXPECT_LE(FrameUpdatesPerSecond, 63u);
}

TEST_F(PacerTest, AStallDropsTheLostTimeInsteadOfCatchingUp)
{
    Run(20); // frames at 0 and 16; next due at 32
    // The clock goes from +20 to +220, 188 ms past the frame due at +32. Making up the lost frames
    // would list 220, 221, 222 and so on; the expected list is 220, 236 and 252.
    s_now += 200;
    const std::vector<DWORD> due = Run(40);
    ASSERT_FALSE(due.empty());
    const DWORD stalled = due[0];
    EXPECT_EQ(due, (std::vector<DWORD>{stalled, stalled + 16, stalled + 32}));
}

TEST_F(PacerTest, ALateFrameWithinFiftyMillisecondsIsMadeUp)
{
    Run(1); // next due at +16
    // The clock now stands at +41. The first call takes the frame due at +16 and moves the due
    // time to +32, which has passed as well, so the second call takes a frame at the same instant.
    s_now += 40; // 40 late of the 16: still within the limit
    EXPECT_FALSE(FramePacer());
    EXPECT_FALSE(FramePacer()); // the step kept its schedule: due again
}

TEST_F(PacerTest, TheFrameStepSetsTheRate)
{
    // Integer division gives a step of 33 ms, hence frames at 0, 33, 66 and 99 within the 100
    // calls.
    FrameStep = 1000 / 30;
    const std::vector<DWORD> due = Run(100);
    EXPECT_EQ(due, (std::vector<DWORD>{100000, 100033, 100066, 100099}));
}

// Rows of the process table that count their calls.
int s_calls[PROCESS_COUNT][5];
// These functions take no arguments, so the row and column to count are built into each one as
// template arguments.
template <int Mode, int Column>
void Count()
{
    ++s_calls[Mode][Column];
}
template <int Mode>
ProcessEntry CountingEntry()
{
    return {Count<Mode, 0>, Count<Mode, 1>, Count<Mode, 2>, Count<Mode, 3>, Count<Mode, 4>};
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProcessTable is global, so the real rows are kept here and TearDown puts them back for
        // later tests.
        for (u32 mode = 0; mode < PROCESS_COUNT; ++mode) {
            mSaved[mode] = ProcessTable[mode];
        }
        ProcessTable[0] = CountingEntry<0>();
        ProcessTable[1] = CountingEntry<1>();
        ProcessTable[2] = CountingEntry<2>();
        ProcessTable[3] = CountingEntry<3>();
        ProcessTable[4] = CountingEntry<4>();
        // The counters are static and outlive a test, so they are cleared before each one.
        std::fill(&s_calls[0][0], &s_calls[0][0] + sizeof(s_calls) / sizeof(int), 0);
    }
    void TearDown() override
    {
        for (u32 mode = 0; mode < PROCESS_COUNT; ++mode) {
            ProcessTable[mode] = mSaved[mode];
        }
        ProcessMode = PROCESS_GAME;
    }
    ProcessEntry mSaved[PROCESS_COUNT];
};

TEST_F(DispatchTest, CallsReachOnlyTheRunningProcess)
{
    for (u32 mode = 0; mode < PROCESS_COUNT; ++mode) {
        ProcessMode = mode;
        EXPECT_EQ(System_Update(), 1);
        EXPECT_EQ(System_Render(), 1);
        System_ReleaseProcess();
        EXPECT_EQ(ProcessMode, mode) << "the release keeps the mode";
    }
    // The counts are checked only after the modes have all run, so a call that reached another
    // mode's row would show up as a count of 2 or more.
    for (u32 mode = 0; mode < PROCESS_COUNT; ++mode) {
        EXPECT_EQ(s_calls[mode][0], 1) << mode;
        EXPECT_EQ(s_calls[mode][1], mode == PROCESS_EXIT ? 0 : 1) << "the exit process draws nothing";
        EXPECT_EQ(s_calls[mode][2], 1) << mode;
    }
}

TEST_F(DispatchTest, AModeBeyondTheTableRunsNothing)
{
    // Update and render still return 1 for a mode with no row, and no counter may move.
    ProcessMode = 7;
    EXPECT_EQ(System_Update(), 1);
    EXPECT_EQ(System_Render(), 1);
    System_ReleaseProcess();
    for (auto& row : s_calls) {
        for (int calls : row) {
            EXPECT_EQ(calls, 0);
        }
    }
}

TEST(CommandLineTest, SplitsAtEveryBlank)
{
    // Two blanks in a row give an empty piece between them, and a blank at the end gives an empty
    // last piece, so users of the result must expect empty strings.
    EXPECT_EQ(SplitString("lumivex  -w x", " "), (std::vector<std::string>{"lumivex", "", "-w", "x"}));
    EXPECT_EQ(SplitString("one", " "), (std::vector<std::string>{"one"}));
    EXPECT_EQ(SplitString("end ", " "), (std::vector<std::string>{"end", ""}));
}

} // namespace
