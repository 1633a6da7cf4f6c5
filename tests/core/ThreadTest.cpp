/*
 * Exercises the threading layer from outside. Small workers derive from WorkerThread, record what
 * happens on their own thread in members, and the tests start them, spin on an atomic or
 * IsFinished, and then read those members. The lock tests let a second thread compete for a lock
 * and join it before the final check. Both name tests read the thread's comm entry under /proc, so
 * they depend on Linux.
 */
#include "Thread/OrbThread.h"
#include "port/os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Orb::Thread;

namespace {

class CountingWorker : public WorkerThread {
public:
    explicit CountingWorker(int steps) : WorkerThread("counting"), mSteps(steps) {}
    // Stop belongs in the most derived destructor: after this body mSteps and the Run override are
    // gone, and a thread still looping would call into a half-destroyed object.
    ~CountingWorker() override { Stop(); }
    std::atomic<int> starts{0};
    std::atomic<int> runs{0};
    std::atomic<bool> startedBeforeRun{false};
    std::atomic<unsigned> threadId{0};

protected:
    void OnStart() override
    {
        threadId = GetCurrentThreadId();
        // No run counted yet shows that OnStart came before the first step.
        startedBeforeRun = runs.load() == 0;
        ++starts;
    }
    // Returning false ends the worker. With mSteps = 1 the first call raises runs to 1, and 1 < 1
    // declines; a negative mSteps asks for another step until Stop.
    bool Run() override
    {
        ++runs;
        // Reads a field of the derived object: it must be complete by now.
        return mSteps < 0 || runs.load() < mSteps;
    }

private:
    int mSteps;
};

TEST(WorkerThread, DecliningRunEndsAfterOneStepAndDestructionIsImmediate)
{
    CountingWorker worker(1);
    ASSERT_TRUE(worker.Start());
    while (!worker.IsFinished()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(worker.starts.load(), 1);
    EXPECT_EQ(worker.runs.load(), 1);
    EXPECT_TRUE(worker.startedBeforeRun.load());
    EXPECT_NE(worker.threadId.load(), GetCurrentThreadId());
}

TEST(WorkerThread, StopEndsAfterTheStepInProgress)
{
    class SlowWorker : public WorkerThread {
    public:
        SlowWorker() : WorkerThread("slow") {}
        ~SlowWorker() override { Stop(); }
        std::atomic<int> runs{0};
        std::atomic<bool> inside{false};

    protected:
        bool Run() override
        {
            inside = true;
            ++runs;
            Sleep(100);
            return true;
        }
    };
    SlowWorker worker;
    ASSERT_TRUE(worker.Start());
    // Without this wait Stop could win before the first step, and runs would be 0 instead of 1.
    while (!worker.inside.load()) {
        std::this_thread::yield();
    }
    worker.Stop();
    const int runs = worker.runs.load();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(worker.IsFinished());
    // Longer than one 100 ms step, so a loop that survived Stop would have counted again.
    Sleep(150);
    EXPECT_EQ(worker.runs.load(), runs);
}

TEST(WorkerThread, UnstartedWorkerIsDestroyedAtOnce)
{
    CountingWorker worker(-1);
    EXPECT_FALSE(worker.IsStarted());
    worker.Stop();
    EXPECT_EQ(worker.runs.load(), 0);
}

TEST(WorkerThread, ThreadCarriesItsName)
{
    class NamedWorker : public WorkerThread {
    public:
        NamedWorker() : WorkerThread("FileLoadThread") {}
        ~NamedWorker() override { Stop(); }
        // A plain string is enough because it is written before done is set and read only after
        // done was seen.
        std::string seen;
        std::atomic<bool> done{false};

    protected:
        bool Run() override
        {
            std::ifstream comm("/proc/self/task/" + std::to_string(GetCurrentThreadId()) + "/comm");
            std::getline(comm, seen);
            done = true;
            return false;
        }
    };
    NamedWorker worker;
    worker.Start();
    while (!worker.done.load()) {
        std::this_thread::yield();
    }
    worker.Stop();
    EXPECT_EQ(worker.seen, "FileLoadThread");
}

TEST(MutexLock, RecursiveLockIsFreeForOthersOnlyAfterEveryUnlock)
{
    MutexLock lock;
    lock.Lock();
    lock.Lock();
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        lock.Lock();
        acquired = true;
        lock.Unlock();
    });
    lock.Unlock();
    // One of two levels is still held; the pause gives the other thread time to try and fail.
    Sleep(50);
    EXPECT_FALSE(acquired.load());
    lock.Unlock();
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(ScopedLock, UnlocksWhenAnExceptionLeavesTheScope)
{
    MutexLock lock;
    try {
        ScopedLock guard(&lock);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        ScopedLock guard(&lock);
        acquired = true;
    });
    other.join();
    EXPECT_TRUE(acquired.load());
}

TEST(PersistentLock, IsBuiltOnceAndShared)
{
    static constinit PersistentLock lock;
    LockObject* first = lock.Get();
    EXPECT_EQ(lock.Get(), first);
    ScopedLock guard(first);
}

TEST(SetThreadName, NamesTheCallingThreadWithoutADebugger)
{
    std::thread worker([] {
        // Linux keeps 15 characters plus the terminator, so these 23 are cut to "a-very-long-thr".
        SetThreadName(GetCurrentThreadId(), "a-very-long-thread-name");
        std::ifstream comm("/proc/self/task/" + std::to_string(GetCurrentThreadId()) + "/comm");
        std::string name;
        std::getline(comm, name);
        EXPECT_EQ(name, "a-very-long-thr");
    });
    worker.join();
    EXPECT_FALSE(IsDebuggerPresent());
}

} // namespace
