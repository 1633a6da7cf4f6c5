// Event objects and waits. One lock and one condition variable serve all
// events: waits are few and short, and a wait on several events needs a
// single place to sleep.
#include "os_handle.h"

#include "port/os.h"
#include "port/sync.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct EventState {
    bool manualReset = false;
    bool signalled = false;
};

class Event final : public os::OsObject {
public:
    explicit Event(std::shared_ptr<EventState> state) : mState(std::move(state)) {}
    // Waiters hold the state, so closing a handle that is being waited on
    // leaves them a valid (never again signalled) object.
    std::shared_ptr<EventState> mState;
};

std::mutex gLock;
std::condition_variable gChanged;

std::shared_ptr<EventState> FindEvent(HANDLE handle)
{
    std::shared_ptr<EventState> state;
    os::WithHandle<Event>(handle, [&](Event& event) { state = event.mState; });
    return state;
}

// Takes the events a wait is satisfied by; call with gLock held.
bool TrySatisfy(const std::vector<std::shared_ptr<EventState>>& events, bool waitAll, DWORD* index)
{
    if (waitAll) {
        for (const auto& event : events) {
            if (!event->signalled) {
                return false;
            }
        }
        for (const auto& event : events) {
            if (!event->manualReset) {
                event->signalled = false;
            }
        }
        *index = 0;
        return true;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->signalled) {
            if (!events[i]->manualReset) {
                events[i]->signalled = false;
            }
            *index = static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

} // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (name) {
        SetLastError(ENOTSUP);
        return nullptr;
    }
    auto state = std::make_shared<EventState>();
    state->manualReset = manualReset != FALSE;
    state->signalled = initialState != FALSE;
    return os::RegisterHandle(new Event(std::move(state)));
}

BOOL SetEvent(HANDLE handle)
{
    const auto state = FindEvent(handle);
    if (!state) {
        SetLastError(EBADF);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(gLock);
        state->signalled = true;
    }
    gChanged.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    const auto state = FindEvent(handle);
    if (!state) {
        SetLastError(EBADF);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(gLock);
    state->signalled = false;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(EINVAL);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<EventState>> events;
    events.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto state = FindEvent(handles[i]);
        if (!state) {
            SetLastError(EBADF);
            return WAIT_FAILED;
        }
        events.push_back(std::move(state));
    }

    DWORD index = 0;
    std::unique_lock<std::mutex> lock(gLock);
    const auto satisfied = [&] { return TrySatisfy(events, waitAll != FALSE, &index); };
    if (milliseconds == INFINITE) {
        gChanged.wait(lock, satisfied);
    } else if (!gChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), satisfied)) {
        return WAIT_TIMEOUT;
    }
    return WAIT_OBJECT_0 + index;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
