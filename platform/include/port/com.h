// The few COM pieces the engine's DirectX-style interfaces rest on: GUIDs,
// the IUnknown base with reference counting, and per-thread COM start-up.
#pragma once

#include "port/guid.h"
#include "port/types.h"

extern const IID IID_IUnknown;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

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

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// Makes an object of a class one of the layer's facilities registered, as
// the system's class registry would. The calling thread must have
// initialised COM (CO_E_NOTINITIALIZED), only in-process servers exist,
// aggregation is refused; REGDB_E_CLASSNOTREG for an unknown class.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object);

// How a facility makes the objects of a class: the interface `iid` of a new
// object in *object, or a failure with *object null.
using OS_ComClassFactory = HRESULT (*)(REFIID iid, void** object);
// Registers (or, with a null factory, removes) a class and returns the
// factory it replaces, so that a test can put its own class in place and
// restore the real one. Facilities register their classes while static
// objects are built.
OS_ComClassFactory OS_RegisterComClass(REFCLSID clsid, OS_ComClassFactory factory);
