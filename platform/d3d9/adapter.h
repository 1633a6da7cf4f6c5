// The Direct3D object: the one adapter (the desktop's display) and what the
// OpenGL implementation behind it offers.
#pragma once

#include "gl_api.h"
#include "port/d3d9.h"

#include <atomic>

namespace lvd3d {

// Answers capability questions from the limits given at creation, without touching OpenGL again,
// and makes devices from the same limits. What the checks accept and what Device later accepts
// must agree, which is why Device calls the two format and sample helpers below.
class Direct3D9 final : public IDirect3D9 {
public:
    explicit Direct3D9(const GlLimits& limits);

    // The caller of AddRef owes one Release. Device takes such a reference for its whole life.
    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override;
    // A single adapter exists, so the other methods refuse any adapter number but 0.
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // Formats the device accepts for its back buffer.
    static bool IsBackBufferFormat(D3DFORMAT format);
    // Multisample counts the device accepts.
    bool IsSampleCountSupported(D3DMULTISAMPLE_TYPE samples) const;

private:
    // Private, so the object cannot be deleted from outside or placed on the stack; Release
    // deletes it.
    ~Direct3D9() override = default;

    // Starts at 1 for the caller of Direct3DCreate9. Atomic, so that references may be taken and
    // dropped on several threads.
    std::atomic<long> mRefs{1};
    // A copy, set once by the constructor.
    GlLimits mLimits;
};

// Fills the device capabilities from what OpenGL offers.
void FillCaps(const GlLimits& limits, D3DCAPS9* caps);

} // namespace lvd3d
