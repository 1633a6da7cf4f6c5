// GUID comparison, the per-thread COM start-up count and the layer's
// in-process classes.
#include "port/com.h"

#include <cstdio>
#include <cstring>
#include <mutex>

// Creates in-process COM objects through a fixed table from class id to factory, filled by
// OS_RegisterComClass and searched by CoCreateInstance, both under s_classLock. Creation also
// needs a positive start-up count on the calling thread, raised by CoInitializeEx and lowered by
// CoUninitialize. A slot is free when its factory is null, so registering null for a class gives
// its slot back.
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace {
thread_local int tInitCount = 0;
thread_local DWORD tModel = 0;
} // namespace

HRESULT CoInitializeEx(void*, DWORD coInit)
{
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (tInitCount > 0) {
        // A refused model leaves the count alone, so that call must not be matched by
        // CoUninitialize; the S_FALSE below does count and must be.
        if (model != tModel) {
            return RPC_E_CHANGED_MODE;
        }
        ++tInitCount;
        return S_FALSE;
    }
    tModel = model;
    tInitCount = 1;
    return S_OK;
}

void CoUninitialize()
{
    if (tInitCount > 0) {
        --tInitCount;
    }
}

namespace {

struct ComClass {
    CLSID clsid;
    OS_ComClassFactory factory;
};

// Filled while static objects are built, so everything here is constant-
// initialised.
constexpr int kMaxClasses = 16;
constinit ComClass s_classes[kMaxClasses] = {};
constinit std::mutex s_classLock;

ComClass* FindClass(REFCLSID clsid)
{
    for (ComClass& entry : s_classes) {
        // The caller holds s_classLock. The factory test comes first because a freed slot still
        // carries its old class id.
        if (entry.factory && IsEqualGUID(entry.clsid, clsid)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

OS_ComClassFactory OS_RegisterComClass(REFCLSID clsid, OS_ComClassFactory factory)
{
    std::lock_guard<std::mutex> guard(s_classLock);
    ComClass* entry = FindClass(clsid);
    const OS_ComClassFactory previous = entry ? entry->factory : nullptr;
    if (entry) {
        entry->factory = factory;
        return previous;
    }
    if (factory) {
        for (ComClass& free : s_classes) {
            if (!free.factory) {
                free = {clsid, factory};
                return nullptr;
            }
        }
        // A seventeenth class is only reported on stderr: the null returned is the same as for a
        // successful first registration.
        std::fprintf(stderr, "OS_RegisterComClass: more than %d classes\n", kMaxClasses);
    }
    return nullptr;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (tInitCount == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    OS_ComClassFactory factory = nullptr;
    {
        // The lock covers the lookup alone. The factory runs after it is released, so it can
        // create or register other classes without deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> guard(s_classLock);
        const ComClass* entry = FindClass(clsid);
        factory = entry ? entry->factory : nullptr;
    }
    if (!factory || !(context & CLSCTX_INPROC_SERVER)) {
        return REGDB_E_CLASSNOTREG;
    }
    return factory(iid, object);
}
