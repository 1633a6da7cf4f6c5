/*
 * Checks the Win32 event calls of the port layer: creating, setting, resetting, closing, and
 * waiting for one or several. Most tests use a timeout of 0, so a wait reports the present state
 * without blocking, and each successful wait on an auto-reset event also consumes its signal. The
 * order of the waits therefore matters, as each depends on what the one before left signalled.
 */
#include "port/sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Events, AutoResetReleasesOneWaitAndManualResetStaysSignalled)
{
    HANDLE autoReset = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The second argument selects manual reset and the third the initial state, so this event
    // starts signalled and the other does not.
    HANDLE manualReset = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(autoReset && manualReset);

    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(autoReset));
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(manualReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualReset, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manualReset));
    EXPECT_EQ(WaitForSingleObject(manualReset, 10), WAIT_TIMEOUT);

    EXPECT_TRUE(CloseHandle(autoReset));
    EXPECT_TRUE(CloseHandle(manualReset));
}

TEST(Events, WaitForAnyTakesTheLowestSignalledAndWaitAllNeedsEveryOne)
{
    HANDLE events[3];
    for (HANDLE& event : events) {
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    SetEvent(events[2]);
    SetEvent(events[1]);
    // Event 2 was set first, yet 1 is reported: position decides, not time. Only the reported
    // event is reset, so the next wait finds 2.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);

    SetEvent(events[0]);
    SetEvent(events[1]);
    // A failed wait for all must not consume events 0 and 1. The wait after setting event 2
    // succeeds only if both are still signalled.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    for (HANDLE event : events) {
        CloseHandle(event);
    }
}

TEST(Events, ASignalWakesAWaiterOnAnotherThread)
{
    HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, events, FALSE, INFINITE); });
    // Gives the other thread time to block, so the signal has to wake it and is not already there
    // when it starts waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(events[1]);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

TEST(Events, ClosedAndForeignHandlesFailWithoutHarm)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD waited = 0;
    std::thread waiter([&] { waited = WaitForSingleObject(event, 100); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Closes the event under a running wait, which goes on until its own 100 ms are over and
    // reports a timeout, not a failure.
    EXPECT_TRUE(CloseHandle(event));
    waiter.join();
    EXPECT_EQ(waited, WAIT_TIMEOUT);

    EXPECT_FALSE(CloseHandle(event));
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    int local = 0;
    // An address that CreateEventA never returned is refused like a closed handle.
    EXPECT_FALSE(CloseHandle(&local));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
}

} // namespace
