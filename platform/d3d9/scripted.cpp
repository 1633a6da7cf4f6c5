// An adapter answered from a test's script: display modes, formats,
// multisampling, capabilities and device creation failures.
#include "port/d3d9record.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Answers Direct3D 9 adapter queries from its own copy of a script, with adapter 0 as the only
// valid one. Queries and CreateDevice are recorded before their arguments are checked, so refused
// calls reach the script's log too; AddRef and Release are not recorded. Answers follow from the
// script, the arguments and some fixed values, except in CreateDevice, which also counts the
// failures it has given. The device it finally hands out receives the same log.
class ScriptedDirect3D final : public IDirect3D9 {
public:
    explicit ScriptedDirect3D(const D3D9AdapterScript& script)
        : mScript(script)
    {
    }

    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override
    {
        // The local outlives the delete below, which destroys mRefs.
        const long refs = --mRefs;
        if (refs == 0) {
            delete this;
        }
        return static_cast<ULONG>(refs);
    }

    UINT GetAdapterCount() override
    {
        Record("GetAdapterCount", {});
        return 1;
    }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        Record("GetAdapterIdentifier", {adapter, flags});
        // A refused call leaves the caller's structure untouched.
        if (adapter != 0 || !identifier) {
            return D3DERR_INVALIDCALL;
        }
        std::memset(identifier, 0, sizeof(*identifier));
        std::strcpy(identifier->Description, "scripted adapter");
        std::strcpy(identifier->Driver, "script");
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        Record("GetAdapterModeCount", {adapter, format});
        // Only the desktop format has modes, the same condition EnumAdapterModes applies, so a
        // loop from 0 to this count stays within what that method accepts. With 3 modes, indices 0
        // to 2 work and 3 is refused.
        return (adapter == 0 && format == mScript.desktop.Format) ? static_cast<UINT>(mScript.modes.size()) : 0u;
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override
    {
        Record("EnumAdapterModes", {adapter, format, mode});
        if (adapter != 0 || format != mScript.desktop.Format || mode >= mScript.modes.size() || !displayMode) {
            return D3DERR_INVALIDCALL;
        }
        *displayMode = mScript.modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override
    {
        Record("GetAdapterDisplayMode", {adapter});
        if (adapter != 0 || !displayMode) {
            return D3DERR_INVALIDCALL;
        }
        *displayMode = mScript.desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        // BOOL is signed, and a braced list of unsigned 64-bit values rejects that conversion
        // unless it is cast.
        Record("CheckDeviceType", {adapter, type, displayFormat, backBufferFormat, static_cast<std::uint64_t>(windowed)});
        return (adapter == 0 && type == D3DDEVTYPE_HAL) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        Record("CheckDeviceFormat", {adapter, type, adapterFormat, usage, resourceType, checkFormat});
        if (adapter != 0 || type != D3DDEVTYPE_HAL) {
            return D3DERR_NOTAVAILABLE;
        }
        // Only depth-stencil usage consults the script; other requests on the hardware device pass
        // whatever their format or resource type.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return IsDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return D3D_OK;
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) override
    {
        Record("CheckDeviceMultiSampleType",
               {adapter, type, surfaceFormat, static_cast<std::uint64_t>(windowed), samples});
        // With maxSamples at 4, the values 0, 2, 3 and 4 pass, while 1 and 5 are refused. The
        // value 1 is Direct3D's non-maskable type, not a sample count, so it fails even when
        // maxSamples is higher.
        const bool ok = samples == D3DMULTISAMPLE_NONE || (samples >= 2 && samples <= mScript.maxSamples);
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !ok) {
            return D3DERR_NOTAVAILABLE;
        }
        // The pointer is optional, and a refused type leaves its target as it was. One level means
        // that quality 0 is the only valid choice.
        if (qualityLevels) {
            *qualityLevels = 1;
        }
        return D3D_OK;
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override
    {
        Record("CheckDepthStencilMatch", {adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat});
        // The adapter and render target formats are recorded but do not affect the answer.
        return (adapter == 0 && type == D3DDEVTYPE_HAL && IsDepthFormat(depthStencilFormat)) ? D3D_OK
                                                                                            : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        Record("GetDeviceCaps", {adapter, type});
        // The device type is not checked here, unlike in the format queries: it is simply copied
        // into the result.
        if (adapter != 0 || !caps) {
            return D3DERR_INVALIDCALL;
        }
        // Clearing first makes every capability not set below read as zero, that is, unsupported.
        std::memset(caps, 0, sizeof(*caps));
        caps->DeviceType = type;
        caps->VertexShaderVersion = mScript.vertexShaderVersion;
        caps->MaxTextureWidth = 4096;
        caps->MaxTextureHeight = 4096;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        // Null parameters are recorded as zeros, so the entry has six arguments either way.
        Record("CreateDevice", {adapter, type, behaviorFlags,
                                parameters ? parameters->BackBufferWidth : 0u,
                                parameters ? parameters->BackBufferHeight : 0u,
                                parameters ? parameters->MultiSampleType : 0u});
        (void)focusWindow;
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        // With failCreateDevice at 2, the first two calls fail and later ones succeed, since the
        // count never goes back. A call with a null device pointer returned earlier and uses up no
        // failure. The output is already null here, so a scripted failure leaves no stale pointer.
        if (mCreateFailures < mScript.failCreateDevice) {
            ++mCreateFailures;
            return D3DERR_NOTAVAILABLE;
        }
        *device = D3D9_CreateRecordingDevice(nullptr, mScript.log);
        return D3D_OK;
    }

private:
    // Private, so that the object can end only through Release and cannot be placed on the stack.
    ~ScriptedDirect3D() override = default;

    bool IsDepthFormat(D3DFORMAT format) const
    {
        // An empty list makes every depth format unavailable.
        return std::find(mScript.depthFormats.begin(), mScript.depthFormats.end(), format) !=
               mScript.depthFormats.end();
    }

    void Record(const char* method, std::initializer_list<std::uint64_t> args)
    {
        // The log is optional; without one the queries answer just the same.
        if (mScript.log) {
            mScript.log->calls.push_back(D3D9Call{method, std::vector<std::uint64_t>(args)});
        }
    }

    std::atomic<long> mRefs{1};
    D3D9AdapterScript mScript;
    UINT mCreateFailures = 0;
};

} // namespace

// The caller receives the object's initial reference and must Release it.
IDirect3D9* D3D9_CreateScriptedDirect3D(const D3D9AdapterScript& script)
{
    return new ScriptedDirect3D(script);
}
