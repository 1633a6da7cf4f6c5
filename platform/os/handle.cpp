// The registry of open kernel-object handles and CloseHandle.
#include "os_handle.h"

#include "port/file.h"
#include "port/sync.h"
#include "port/os.h"

#include <cerrno>
#include <mutex>
#include <unordered_set>

namespace os {
namespace {
// A function-local static is built on the first call, so a handle registered during static
// initialisation already finds a working lock.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_set<OsObject*>& Registry()
{
    // Allocated once and not deleted, so destructors that close handles at program exit still find
    // a valid set.
    static auto* registry = new std::unordered_set<OsObject*>();
    return *registry;
}
} // namespace

HANDLE RegisterHandle(OsObject* object)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().insert(object);
    return static_cast<HANDLE>(object);
}

bool VisitHandle(HANDLE handle, void (*visit)(OsObject*, void*), void* context)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& registry = Registry();
    const auto found = registry.find(static_cast<OsObject*>(handle));
    if (found == registry.end()) {
        return false;
    }
    // The visitor runs with the lock held. It must not register, visit or close a handle itself,
    // as std::mutex is not recursive.
    visit(*found, context);
    return true;
}

} // namespace os

BOOL CloseHandle(HANDLE handle)
{
    // The current-thread pseudo handle is not an object; closing it is a no-op.
    if (handle == GetCurrentThread()) {
        return TRUE;
    }
    os::OsObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(os::RegistryLock());
        auto& registry = os::Registry();
        // The handle is only compared as an address here, so a stale value is looked up without
        // being dereferenced.
        const auto found = registry.find(static_cast<os::OsObject*>(handle));
        if (found != registry.end()) {
            object = *found;
            registry.erase(found);
        }
    }
    if (!object) {
        SetLastError(EBADF);
        return FALSE;
    }
    // Erasing under the lock made this call the sole owner, so a second close gets EBADF. The
    // destructor then runs with the lock free.
    delete object;
    return TRUE;
}
