// GUID comparison, the per-thread COM start-up count and the layer's
// in-process classes.
#include "port/com.h"

#include "../dxdiag/dxdiag_class.h"

#include <cstring>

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
    const CLSID* clsid;
    HRESULT (*create)(REFIID iid, void** object);
};

const ComClass kClasses[] = {
    {&CLSID_DxDiagProvider, lvdxdiag::CreateProvider},
};

} // namespace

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
    if (!(context & CLSCTX_INPROC_SERVER)) {
        return REGDB_E_CLASSNOTREG;
    }
    for (const ComClass& entry : kClasses) {
        if (IsEqualGUID(*entry.clsid, clsid)) {
            return entry.create(iid, object);
        }
    }
    return REGDB_E_CLASSNOTREG;
}
