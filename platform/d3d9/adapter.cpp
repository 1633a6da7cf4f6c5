// The Direct3D object: adapter queries answered from SDL's display modes and
// from a short-lived OpenGL context that tells what the implementation offers.
#include "adapter.h"

#include "device.h"
#include "formats.h"
#include "hooks.h"
#include "../window/window_internal.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace lvd3d {

namespace {

// Null means the normal path in Direct3DCreate9. It is atomic because the hook may be set on one
// thread while another creates the object.
std::atomic<D3D9CreateHook> s_createHook{nullptr};

// Both the mode list and the desktop mode pass through here, so a mode is listed under one of
// these three formats. Asking GetAdapterModeCount for A8R8G8B8 therefore gives 0.
D3DFORMAT FormatOfSdl(Uint32 format)
{
    switch (format) {
    case SDL_PIXELFORMAT_RGB565:
        return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:
        return D3DFMT_X1R5G5B5;
    default:
        // Desktops run at 24 or 32 bits; both are X8R8G8B8 to Direct3D.
        return D3DFMT_X8R8G8B8;
    }
}

D3DDISPLAYMODE ToD3D(const lvwin::DisplayMode& mode)
{
    return D3DDISPLAYMODE{static_cast<UINT>(mode.width), static_cast<UINT>(mode.height),
                          static_cast<UINT>(mode.refreshRate), FormatOfSdl(mode.format)};
}

// The first four numbers of the OpenGL version text, 16 bits each.
LONGLONG DriverVersion(const std::string& version)
{
    LONGLONG value = 0;
    int parts = 0;
    const char* text = version.c_str();
    // Digits are collected wherever they stand and other characters are skipped. Each number is
    // cut to 16 bits, so a large one cannot spill into its neighbour.
    while (*text && parts < 4) {
        if (std::isdigit(static_cast<unsigned char>(*text))) {
            char* end = nullptr;
            const unsigned long number = std::strtoul(text, &end, 10);
            value = (value << 16) | static_cast<LONGLONG>(number & 0xFFFF);
            ++parts;
            text = end;
        } else {
            ++text;
        }
    }
    // Missing parts become zeros at the low end, which keeps the major number in the top 16 bits:
    // "2.1" gives 0x00020001 after two parts and 0x0002000100000000 after the shift by 32.
    return value << (16 * (4 - parts));
}

// Text that does not fit is cut, and the result still ends in a zero.
void CopyText(char* destination, size_t size, const std::string& text)
{
    std::snprintf(destination, size, "%s", text.c_str());
}

// Opens a hidden window with a context like the game window's to learn the
// implementation's limits; restores whatever context was current.
bool ProbeOpenGl(GlLimits* limits)
{
    if (!lvwin::InitVideo()) {
        return false;
    }
    // Remembered before the probe's context is created, because creating a context also makes it
    // current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();

    // SDL keeps these attributes for the whole process. Resetting them stops earlier settings from
    // changing the context that the probe asks for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        Message("no OpenGL window: %s", SDL_GetError());
        return false;
    }
    bool ok = false;
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        // The entry points can be looked up only while a context is current. They go into the
        // shared table, and Device::Initialize loads them again for the window's own context.
        ok = LoadGl(gl);
        if (ok) {
            *limits = QueryLimits();
            // Direct3D stores vertex colours as blue, green, red, alpha in memory, so vertex
            // arrays must be able to read that order. Without it the probe fails and no Direct3D
            // object is made.
            ok = limits->bgraArrays;
        }
        if (!ok) {
            Message("OpenGL lacks framebuffer objects or BGRA vertex colours");
        }
        SDL_GL_DeleteContext(context);
    } else {
        Message("no OpenGL context: %s", SDL_GetError());
    }
    SDL_DestroyWindow(window);
    // If no context was current before, there is nothing to restore: deleting the probe's context
    // leaves none current.
    if (previousContext) {
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    }
    return ok;
}

} // namespace

Direct3D9::Direct3D9(const GlLimits& limits)
    : mLimits(limits)
{
}

ULONG Direct3D9::Release()
{
    // The new count is kept in a local because the member is gone after delete. Each device holds
    // a reference too, so this object outlives the devices it made.
    const long refs = --mRefs;
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
}

HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    (void)flags;
    if (adapter != 0 || !identifier) {
        return D3DERR_INVALIDCALL;
    }
    // Fields not filled below read as zero.
    std::memset(identifier, 0, sizeof(*identifier));
    CopyText(identifier->Driver, sizeof(identifier->Driver), mLimits.vendor + " " + mLimits.version);
    CopyText(identifier->Description, sizeof(identifier->Description), mLimits.renderer);
    CopyText(identifier->DeviceName, sizeof(identifier->DeviceName), "DISPLAY1");
    identifier->DriverVersion.QuadPart = DriverVersion(mLimits.version);
    return D3D_OK;
}

// Counts with the same filter that EnumAdapterModes uses, so for an unchanged mode list each index
// below this count finds a mode.
UINT Direct3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (adapter != 0) {
        return 0;
    }
    UINT count = 0;
    for (const lvwin::DisplayMode& mode : lvwin::DisplayModes()) {
        if (FormatOfSdl(mode.format) == format) {
            ++count;
        }
    }
    return count;
}

HRESULT Direct3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    if (adapter != 0 || !displayMode) {
        return D3DERR_INVALIDCALL;
    }
    UINT index = 0;
    for (const lvwin::DisplayMode& candidate : lvwin::DisplayModes()) {
        if (FormatOfSdl(candidate.format) != format) {
            continue;
        }
        // The index counts matching modes only. With modes of 32, 16 and 32 bits, mode 1 of
        // X8R8G8B8 is the third in the list. An index past the last match falls out of the loop
        // and gives D3DERR_INVALIDCALL, which tells a caller to stop.
        if (index++ == mode) {
            *displayMode = ToD3D(candidate);
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    if (adapter != 0 || !displayMode) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = ToD3D(lvwin::DesktopMode());
    return D3D_OK;
}

bool Direct3D9::IsBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

bool Direct3D9::IsSampleCountSupported(D3DMULTISAMPLE_TYPE samples) const
{
    if (samples == D3DMULTISAMPLE_NONE) {
        return true;
    }
    // Besides none, even counts from 2 up to the implementation's maximum pass: with maxSamples 8
    // these are 2, 4, 6 and 8. The value 1, Direct3D's non-maskable type, is refused.
    return samples >= 2 && samples % 2 == 0 && static_cast<int>(samples) <= mLimits.maxSamples;
}

HRESULT Direct3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                   D3DFORMAT backBufferFormat, BOOL windowed)
{
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    // The display has to be X8R8G8B8 even though 16-bit modes can be listed.
    if (type != D3DDEVTYPE_HAL || displayFormat != D3DFMT_X8R8G8B8) {
        return D3DERR_NOTAVAILABLE;
    }
    // An unknown back buffer format is accepted in a window only, where Device::BuildSwapChain
    // then picks X8R8G8B8.
    if (IsBackBufferFormat(backBufferFormat) || (windowed && backBufferFormat == D3DFMT_UNKNOWN)) {
        return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                     D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    (void)adapterFormat;
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    // A format absent from the table is reported as not available, while a wrong adapter number is
    // an invalid call.
    const FormatInfo* info = FindFormat(checkFormat);
    if (type != D3DDEVTYPE_HAL || !info) {
        return D3DERR_NOTAVAILABLE;
    }
    // Each test can only turn this to false, so the usage and the resource type must both be
    // satisfied. For example, a compressed format asked for as a texture fails without s3tc,
    // whatever else the table says of it.
    bool ok = true;
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        ok = ok && info->depth && info->internal != 0 && resourceType == D3DRTYPE_SURFACE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
        ok = ok && info->renderTarget;
    }
    switch (resourceType) {
    case D3DRTYPE_TEXTURE:
        ok = ok && info->texture && (!info->compressed || mLimits.s3tc);
        break;
    case D3DRTYPE_SURFACE:
        ok = ok && info->internal != 0 && (!info->compressed || mLimits.s3tc);
        break;
    case D3DRTYPE_INDEXBUFFER:
        ok = ok && (checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32);
        break;
    // Resource types without a case, such as cube and volume textures, are not available.
    default:
        ok = false;
        break;
    }
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                              BOOL windowed, D3DMULTISAMPLE_TYPE multiSample,
                                              DWORD* qualityLevels)
{
    (void)windowed;
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    const FormatInfo* info = FindFormat(surfaceFormat);
    // Multisampling is for surfaces that are drawn into, so the format must serve as a colour or a
    // depth target and have an OpenGL storage format.
    const bool surfaceOk = info && info->internal != 0 && (info->renderTarget || info->depth);
    if (type != D3DDEVTYPE_HAL || !surfaceOk || !IsSampleCountSupported(multiSample)) {
        return D3DERR_NOTAVAILABLE;
    }
    // One level means that quality 0 is the one valid choice. When the check fails the caller's
    // value is left as it was.
    if (qualityLevels) {
        *qualityLevels = 1;
    }
    return D3D_OK;
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                          D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    (void)adapterFormat;
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    const FormatInfo* colour = FindFormat(renderTargetFormat);
    const FormatInfo* depth = FindFormat(depthStencilFormat);
    // Each format is judged by itself: any usable colour format goes with any usable depth format.
    const bool ok = colour && colour->renderTarget && depth && depth->depth && depth->internal != 0;
    return (type == D3DDEVTYPE_HAL && ok) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Direct3D9 and Device both answer GetDeviceCaps through here, so a program gets the same limits
// before and after it creates a device.
void FillCaps(const GlLimits& limits, D3DCAPS9* caps)
{
    // Whatever is not set below stays zero and so reads as unsupported.
    std::memset(caps, 0, sizeof(*caps));
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = 0;
    // OpenGL 2.1 takes textures of any size; there are no cube maps here.
    caps->TextureCaps = D3DPTEXTURECAPS_ALPHA;
    caps->MaxTextureWidth = static_cast<DWORD>(limits.maxTextureSize);
    caps->MaxTextureHeight = static_cast<DWORD>(limits.maxTextureSize);
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = static_cast<DWORD>(limits.maxTextureSize);
    caps->MaxAnisotropy = static_cast<DWORD>(limits.maxAnisotropy);
    caps->MaxVertexW = 1.0e10f;
    // The low bits of FVFCaps hold the number of texture coordinate sets, which is why kStages is
    // combined with the flag.
    caps->FVFCaps = D3DFVFCAPS_DONOTSTRIPELEMENTS | kStages;
    // The smaller of the OpenGL unit count and kStages: neither the hardware's units nor the
    // device's own stages may be exceeded.
    const DWORD stages = static_cast<DWORD>(limits.textureUnits) < kStages ? static_cast<DWORD>(limits.textureUnits)
                                                                           : kStages;
    caps->MaxTextureBlendStages = stages;
    caps->MaxSimultaneousTextures = stages;
    caps->MaxActiveLights = 8;
    caps->MaxVertexBlendMatrices = 0;
    caps->MaxVertexBlendMatrixIndex = 0;
    caps->MaxPrimitiveCount = 0xFFFFFF;
    // A value above 0xFFFF tells programs that 32-bit indices can be used.
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps->MaxVShaderInstructionsExecuted = 65535;
    caps->MaxPShaderInstructionsExecuted = 65535;
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (adapter != 0 || !caps) {
        return D3DERR_INVALIDCALL;
    }
    if (type != D3DDEVTYPE_HAL) {
        return D3DERR_NOTAVAILABLE;
    }
    FillCaps(mLimits, caps);
    return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (adapter != 0 || !parameters) {
        return D3DERR_INVALIDCALL;
    }
    if (type != D3DDEVTYPE_HAL) {
        return D3DERR_NOTAVAILABLE;
    }
    // The window named in the parameters comes first; the focus window is used when that field is
    // null.
    HWND window = lvwin::FromHandle(parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow);
    if (!window) {
        return D3DERR_INVALIDCALL;
    }
    Device* created = new Device(this, window, behaviorFlags, mLimits);
    const HRESULT result = created->Initialize(parameters);
    if (FAILED(result)) {
        // A device that could not start is given up through its reference count, and the caller's
        // pointer stays null.
        created->Release();
        return result;
    }
    *device = created;
    return D3D_OK;
}

} // namespace lvd3d

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // An installed hook takes over completely: neither the version check nor the OpenGL probe
    // runs.
    if (D3D9CreateHook hook = lvd3d::s_createHook.load()) {
        return hook(sdkVersion);
    }
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    lvd3d::GlLimits limits;
    // The probe runs for each object made here, and its limits are then copied into that object
    // and on to its devices.
    if (!lvd3d::ProbeOpenGl(&limits)) {
        return nullptr;
    }
    return new lvd3d::Direct3D9(limits);
}

void D3D9_SetDirect3DCreateHook(D3D9CreateHook hook)
{
    lvd3d::s_createHook.store(hook);
}
