/*
 * Implements the spinning recursive lock, the lock built on first use, and the life cycle of a
 * worker thread. Start clears both flags before it creates the thread, Procedure repeats Run until
 * it declines or the stop flag is seen, and Stop sets that flag and joins.
 */
#include "Thread/OrbThread.h"

#include "port/crash.h"
#include "port/os.h"

#include <cstdio>
#include <new>
#include <system_error>

namespace Orb::Thread {

void MutexLock::Lock()
{
    for (int spin = 0; spin < kSpinCount; ++spin) {
        if (mMutex.try_lock()) {
            return;
        }
    }
    mMutex.lock();
}

void MutexLock::Unlock()
{
    mMutex.unlock();
}

LockObject* PersistentLock::Get()
{
    // Threads racing for the first use wait here until one of them has finished the construction.
    std::call_once(mOnce, [this] { mpLock = new (mStorage) MutexLock(); });
    return mpLock;
}

WorkerThread::WorkerThread(const char* name)
{
    std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
}

WorkerThread::~WorkerThread()
{
    Stop();
}

bool WorkerThread::Start()
{
    // A thread that ended by itself stays joinable, so Start does not run it again until Stop has
    // joined it.
    if (mThread.joinable()) {
        return true;
    }
    mbStop.store(false);
    mbFinished.store(false);
    try {
        mThread = std::thread(&WorkerThread::Procedure, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerThread::Stop()
{
    mbStop.store(true);
    if (mThread.joinable()) {
        mThread.join();
    }
}

void WorkerThread::Procedure(WorkerThread* self)
{
    // Its own stack for the crash handler, so an overflow here is reported.
    OS_InstallCrashStack();
    SetThreadName(GetCurrentThreadId(), self->mName);
    self->OnStart();
    while (self->Run()) {
        if (self->mbStop.load()) {
            break;
        }
        std::this_thread::yield();
    }
    self->mbFinished.store(true);
}

void SetThreadName(u32 threadId, const char* name)
{
    OS_SetThreadName(threadId, name);
}

} // namespace Orb::Thread
