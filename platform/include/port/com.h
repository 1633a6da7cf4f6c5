// The few COM pieces the engine's DirectX-style interfaces rest on: GUIDs,
// the IUnknown base with reference counting, and per-thread COM start-up.
#pragma once

#include "port/guid.h"
#include "port/types.h"

extern const IID IID_IUnknown;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// Base of every reference-counted interface. Release of the last reference
// destroys the object.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Counted per thread as on Windows: S_OK for the first call of a thread,
// S_FALSE for the next ones, RPC_E_CHANGED_MODE when a later call asks for
// the other threading model. Every successful call needs a CoUninitialize.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
