// Kernel objects behind HANDLEs. Every object this layer hands out as a
// HANDLE derives from OsObject and is registered, so CloseHandle can tell a
// live handle from a stale or foreign one.
#pragma once

#include "port/types.h"

namespace os {

class OsObject {
public:
    virtual ~OsObject() = default;
};

// Registers a new object and returns its handle (the object's address).
HANDLE RegisterHandle(OsObject* object);

// Runs `use` on the live object of `handle` while it cannot be closed;
// false when the handle is not open or not of type T.
template <class T, class F>
bool WithHandle(HANDLE handle, F&& use);

// The live object of `handle` when it is open and of type T, else null. The
// caller must not close the handle while it uses the object.
template <class T>
T* FindHandle(HANDLE handle);

// Internal: looks a handle up under the registry lock.
bool VisitHandle(HANDLE handle, void (*visit)(OsObject*, void*), void* context);

template <class T, class F>
bool WithHandle(HANDLE handle, F&& use)
{
    struct Context {
        F* use;
        bool matched;
    } context{&use, false};
    const bool open = VisitHandle(
        handle,
        [](OsObject* object, void* raw) {
            auto* ctx = static_cast<Context*>(raw);
            if (auto* typed = dynamic_cast<T*>(object)) {
                ctx->matched = true;
                (*ctx->use)(*typed);
            }
        },
        &context);
    return open && context.matched;
}

template <class T>
T* FindHandle(HANDLE handle)
{
    T* found = nullptr;
    WithHandle<T>(handle, [&found](T& object) { found = &object; });
    return found;
}

} // namespace os
