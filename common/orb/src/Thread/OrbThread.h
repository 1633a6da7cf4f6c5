// Locks and worker threads of the engine.
#pragma once

#include "Core/OrbTypes.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Orb::Thread {

class LockObject {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~LockObject() = default;
};

// Recursive lock that spins briefly before it sleeps: the sections it guards
// are short (an allocation, a queue push, one log line).
class MutexLock : public LockObject {
public:
    MutexLock() = default;
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    void Lock() override;
    void Unlock() override;
    ~MutexLock() override = default;

    static constexpr int kSpinCount = 1024;

private:
    std::recursive_mutex mMutex;
};

// A MutexLock built on first use and never destroyed, for state that must
// stay usable during static construction and at exit. Declare it constinit.
class PersistentLock {
public:
    constexpr PersistentLock() = default;
    PersistentLock(const PersistentLock&) = delete;
    PersistentLock& operator=(const PersistentLock&) = delete;
    LockObject* Get();

private:
    std::once_flag mOnce;
    alignas(MutexLock) unsigned char mStorage[sizeof(MutexLock)]{};
    LockObject* mpLock = nullptr;
};

class ScopedLock {
public:
    explicit ScopedLock(LockObject* lock) : mpLock(lock) { mpLock->Lock(); }
    ~ScopedLock() { mpLock->Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    LockObject* mpLock;
};

// A named thread that runs OnStart once, then Run until Run declines or the
// object is stopped. The thread starts only at Start, once the derived object
// is complete; a derived class whose Run reads its own fields calls Stop in
// its own destructor.
class WorkerThread {
public:
    explicit WorkerThread(const char* name);
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when the system could not create the thread.
    bool Start();
    // Asks the thread to end after its current step and waits for it.
    void Stop();
    bool IsStarted() const { return mThread.joinable(); }
    // True once Run has declined or Stop was asked.
    bool IsFinished() const { return mbFinished.load(); }

protected:
    virtual void OnStart() {}
    virtual bool Run() { return true; }
    bool IsStopRequested() const { return mbStop.load(); }

private:
    static void Procedure(WorkerThread* self);

    std::thread mThread;
    std::atomic<bool> mbStop{false};
    std::atomic<bool> mbFinished{false};
    char mName[32];
};

// Names a thread for debuggers and process listings.
void SetThreadName(u32 threadId, const char* name);

} // namespace Orb::Thread
