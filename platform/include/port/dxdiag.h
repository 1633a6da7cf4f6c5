// The DirectX diagnostics provider: a tree of named containers holding
// text properties about the machine, made with CoCreateInstance
// (CLSID_DxDiagProvider) and read after Initialize.
//
// The machine's tree, gathered at Initialize:
//   "DxDiag_SystemInfo": "szDirectXVersionLongEnglish" (the OpenGL version
//     the graphics device runs on, "OpenGL <GL_VERSION>"),
//     "szProcessorEnglish" (the processor's name from /proc/cpuinfo and the
//     number of processors, "<name> (<n> CPUs)");
//   "DxDiag_DisplayDevices": one child "0" for the OpenGL renderer, with
//     "szDescription" (GL_RENDERER) and "szDisplayMemoryLocalized" ("<n> MB"
//     of dedicated video memory where the driver or the kernel tells it, the
//     system memory for a software renderer, "n/a" otherwise).
// Without a display the OpenGL values are missing and "DxDiag_DisplayDevices"
// has no child.
#pragma once

#include "port/com.h"
#include "port/oleauto.h"

constexpr DWORD DXDIAG_DX9_SDK_VERSION = 111;
constexpr HRESULT DXDIAG_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

extern const CLSID CLSID_DxDiagProvider;
extern const IID IID_IDxDiagProvider;
extern const IID IID_IDxDiagContainer;

struct DXDIAG_INIT_PARAMS {
    DWORD dwSize; // sizeof(DXDIAG_INIT_PARAMS)
    DWORD dwDxDiagHeaderVersion; // DXDIAG_DX9_SDK_VERSION
    BOOL bAllowWHQLChecks; // ignored: there are no certificate checks
    LPVOID pReserved; // null
};

struct IDxDiagContainer : IUnknown {
    virtual HRESULT GetNumberOfChildContainers(DWORD* count) = 0;
    // The name of child `index`; E_INVALIDARG past the last child,
    // DXDIAG_E_INSUFFICIENT_BUFFER when it does not fit `chars` with its
    // terminator.
    virtual HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD chars) = 0;
    // A child by its name; E_INVALIDARG when there is none.
    virtual HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** container) = 0;
    // A property as a variant (VT_BSTR texts, VT_UI4 numbers) that the caller
    // clears; E_INVALIDARG when there is none.
    virtual HRESULT GetProp(LPCWSTR name, VARIANT* value) = 0;

protected:
    ~IDxDiagContainer() = default;
};

struct IDxDiagProvider : IUnknown {
    // Gathers the tree; E_INVALIDARG for wrong parameters or a second call.
    virtual HRESULT Initialize(DXDIAG_INIT_PARAMS* params) = 0;
    // CO_E_NOTINITIALIZED before Initialize.
    virtual HRESULT GetRootContainer(IDxDiagContainer** root) = 0;

protected:
    ~IDxDiagProvider() = default;
};

// ---- test hooks ---------------------------------------------------------------------
// A scripted tree: a property with a null text is a number.
struct DXDIAG_TEST_PROPERTY {
    LPCWSTR name;
    LPCWSTR text;
    DWORD number;
};
struct DXDIAG_TEST_CONTAINER {
    LPCWSTR name;
    const DXDIAG_TEST_PROPERTY* properties;
    DWORD propertyCount;
    const DXDIAG_TEST_CONTAINER* children;
    DWORD childCount;
};
// Providers initialised from now on serve a copy of this tree (the root's
// name is not used) instead of the machine's; null gives the machine's.
void DxDiag_SetTestTree(const DXDIAG_TEST_CONTAINER* root);
// As on a system without the diagnostics component: creating the provider
// fails with REGDB_E_CLASSNOTREG.
void DxDiag_TestRemoveComponent(BOOL removed);
