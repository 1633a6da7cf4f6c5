// The few COM pieces the engine's DirectX-style interfaces rest on: GUIDs,
// the IUnknown base with reference counting, and per-thread COM start-up.
#pragma once

#include "port/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using LPCGUID = const GUID*;

bool IsEqualGUID(REFGUID a, REFGUID b);
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

extern const GUID GUID_NULL;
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

// ---- objects by class id ---------------------------------------------------------
using CLSID = GUID;
using REFCLSID = const CLSID&;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// Makes an object of one of the layer's in-process classes (the DirectX
// diagnostics provider) on a thread that started COM. No aggregation.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object);
