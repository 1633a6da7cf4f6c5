/*
 * Opens the Direct3D 9 device from the engine settings and keeps it, with its present parameters,
 * in file-level state that the getters hand out. OXDX_Init fills the parameters through a chain of
 * searches, creates the device on the hardware or, failing that, on the reference rasteriser, and
 * then sets the first render state and the crash hooks. The searches write into the present
 * parameters (the depth search through its out pointer) and read what earlier ones left there, so
 * their order matters. They query OXDX_Direct3D, so that object has to exist first.
 */
#include "Graphics/OrbGraphics.h"

#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFile.h"
#include "OrbSystem.h"
#include "port/dxerr.h"
#include "port/module.h"
#include "port/os.h"
#include "port/window.h"

#include <algorithm>
#include <iterator>

namespace {

D3DPRESENT_PARAMETERS OXDX_PresentParameters;
IDirect3DDevice9* OXDX_Device = nullptr;
IDirect3D9* OXDX_Direct3D = nullptr;
u32 OXDX_AdapterOrdinal = 0;

struct DepthCandidate {
    D3DFORMAT format;
    const char* name;
};
// In order of preference.
constexpr DepthCandidate kDepthCandidates[] = {
    {D3DFMT_D24S8, "D3DFMT_D24S8"}, {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"}, {D3DFMT_D24FS8, "D3DFMT_D24FS8"},
    {D3DFMT_D16, "D3DFMT_D16"},     {D3DFMT_D15S1, "D3DFMT_D15S1"},
};

// Indexed by the D3DMULTISAMPLE_TYPE value itself, so an entry's place counts: 0 is NONE, 4 is
// 4_SAMPLES and 16 is the last.
constexpr const char* kMultiSampleNames[] = {
    "D3DMULTISAMPLE_NONE",        "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
    "D3DMULTISAMPLE_3_SAMPLES",   "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
    "D3DMULTISAMPLE_6_SAMPLES",   "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
    "D3DMULTISAMPLE_9_SAMPLES",   "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
    "D3DMULTISAMPLE_12_SAMPLES",  "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
    "D3DMULTISAMPLE_15_SAMPLES",  "D3DMULTISAMPLE_16_SAMPLES",
};

const char* MultiSampleName(u32 type)
{
    return type < std::size(kMultiSampleNames) ? kMultiSampleNames[type] : "----";
}

Orb::System& Settings()
{
    ORB_ASSERT(Orb::System::mpInstance);
    return *Orb::System::mpInstance;
}

D3DDISPLAYMODE DesktopMode()
{
    // Starts from zeros, so a query that writes nothing leaves a refresh rate of 0, which
    // OXDX_SetupVSync takes as neither 59 nor 60.
    D3DDISPLAYMODE mode{};
    OXDX_Direct3D->GetAdapterDisplayMode(OXDX_AdapterOrdinal, &mode);
    return mode;
}

// What the crash handler asks of the window and the device.
void MinimiseWindow(HWND window)
{
    ShowWindow(window, SW_MINIMIZE);
    ShowCursor(TRUE);
}

// Reads the device when called, not when registered, so a call after OXDX_Release finds null and
// does nothing.
void ShowDeviceCursor()
{
    if (IDirect3DDevice9* device = OXDX_Device) {
        device->ShowCursor(TRUE);
    }
}

bool SaveCrashScreenShot(const char* path)
{
    return Orb::IO::File::SaveScreenShot(path, nullptr);
}

// The hooks record is static because SetDeviceHooks is given its address, which has to stay good
// after this call. The stored thread is the one running OXDX_Init, which also creates the device.
void RegisterCrashHooks()
{
    static Orb::DebugHelp::DeviceHooks hooks;
    hooks.showCursor = ShowDeviceCursor;
    hooks.saveScreenShot = SaveCrashScreenShot;
    hooks.threadId = GetCurrentThreadId();
    Orb::DebugHelp::SetDeviceHooks(&hooks);
    Orb::DebugHelp::SetWindowHook(MinimiseWindow);
}

} // namespace

// Fails in two cases: no Direct3D object, or both device types refused. In the second the Direct3D
// object stays in place for OXDX_Release to free.
bool OXDX_Init(HWND window)
{
    // D3DX is linked into the program, so there is no library to probe for.
    OXDX_Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!OXDX_Direct3D) {
        // The shell reports the failure and ends start-up in order.
        Orb::Logger::Warning("Direct3DCreate9 is Failed!!");
        return false;
    }
    const Orb::System& settings = Settings();

    D3DPRESENT_PARAMETERS& pp = OXDX_PresentParameters;
    pp = D3DPRESENT_PARAMETERS{};
    pp.Windowed = settings.checkFlag(Orb::SYSTEM_FLAG_FULLSCREEN) ? FALSE : TRUE;
    pp.hDeviceWindow = window;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    pp.EnableAutoDepthStencil = TRUE;
    pp.FullScreen_RefreshRateInHz = 0;

    // The resolution search logs the interval chosen just before it and sets BackBufferFormat; the
    // anti-aliasing test then needs that format together with Windowed and the depth format found
    // here.
    OXDX_SearchDepthFormat(&pp.AutoDepthStencilFormat, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8);
    OXDX_SetupVSync();
    OXDX_SearchResolution();
    OXDX_CheckAntialias(static_cast<int>(Orb::System::getMultiSample(settings.mAntialiasType)));
    if (settings.checkFlag(Orb::SYSTEM_FLAG_FULLSCREEN | Orb::SYSTEM_FLAG_NO_COMPOSITION)) {
        OXDX_DisableAero();
    }

    D3DCAPS9 caps{};
    OXDX_Direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    // Zeroed caps count as no vertex shaders, so a query that fills nothing in leads to software
    // vertex processing. From shader version 1.1 on, mixed processing allows both hardware and
    // software.
    DWORD behaviour = caps.VertexShaderVersion >= D3DVS_VERSION(1, 1) ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                                       : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Makes the runtime guard its calls with a lock, so threads other than the creating one may
    // use the device.
    behaviour |= D3DCREATE_MULTITHREADED;

    OXDX_AdapterOrdinal = 0;
    HRESULT result =
        OXDX_Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, behaviour, &OXDX_PresentParameters, &OXDX_Device);
    if (FAILED(result)) {
        // A warning, not an error: an error line would end the run before the
        // reference device is tried.
        Orb::Logger::Warning("DirectX Error : CreateDevice is %s!!", DXGetErrorStringA(result));
        Orb::Logger::Log("ソフトウェア T&Lで試してみます。");
        // The reference device renders in software, so it can succeed where the hardware refused,
        // though very slowly. It gets the same present parameters that the searches filled for the
        // hardware device.
        result = OXDX_Direct3D->CreateDevice(OXDX_AdapterOrdinal, D3DDEVTYPE_REF, window,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &OXDX_PresentParameters,
                                             &OXDX_Device);
        if (FAILED(result)) {
            OXDX_Device = nullptr;
            Orb::Logger::Error("DirectX Error : Direct3Dデバイスの生成に失敗しました。%s", DXGetErrorStringA(result));
            return false;
        }
    }

    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    OXDX_Device->SetTransform(D3DTS_WORLD, &identity);
    OXDX_SetDefaultRenderState();
    RegisterCrashHooks();
    return true;
}

// The device hooks go first, so the crash handler no longer holds them while the device is
// released. Both pointers are cleared, so a second call releases nothing.
void OXDX_Release()
{
    // The window hook stays: the window outlives the device.
    Orb::DebugHelp::SetDeviceHooks(nullptr);
    if (OXDX_Device) {
        OXDX_Device->Release();
        OXDX_Device = nullptr;
    }
    if (OXDX_Direct3D) {
        OXDX_Direct3D->Release();
        OXDX_Direct3D = nullptr;
    }
}

IDirect3DDevice9* OXDX_GetDevice()
{
    return OXDX_Device;
}

IDirect3D9* OXDX_GetDirect3D()
{
    return OXDX_Direct3D;
}

D3DPRESENT_PARAMETERS* OXDX_GetPresentParameters()
{
    return &OXDX_PresentParameters;
}

// A candidate has to pass three tests: usable as a depth surface, back-buffer format usable as a
// render target, and the two usable together. Table order decides among those that pass: an
// adapter that takes just D24FS8 and D16 gets D24FS8. When none passes, D16 is still written, so
// the caller has a defined value.
bool OXDX_SearchDepthFormat(D3DFORMAT* out, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat)
{
    for (const DepthCandidate& candidate : kDepthCandidates) {
        if (SUCCEEDED(OXDX_Direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                                       D3DRTYPE_SURFACE, candidate.format)) &&
            SUCCEEDED(OXDX_Direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_RENDERTARGET,
                                                       D3DRTYPE_SURFACE, backBufferFormat)) &&
            SUCCEEDED(OXDX_Direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, adapterFormat, backBufferFormat,
                                                            candidate.format))) {
            *out = candidate.format;
            Orb::Logger::Print(" □ Depth Format [%s]\n", candidate.name);
            return true;
        }
    }
    Orb::Logger::Warning("HALモードで使用できるフォーマットが見つかりませんでした。");
    *out = D3DFMT_D16;
    return false;
}

void OXDX_SearchResolution()
{
    Orb::System& settings = Settings();
    D3DPRESENT_PARAMETERS& pp = OXDX_PresentParameters;
    const D3DDISPLAYMODE desktop = DesktopMode();
    const Orb::DisplayModeSize& table = Orb::System::getDisplayMode(settings.mDisplayMode);
    const int interval = static_cast<int>(pp.PresentationInterval);

    pp.BackBufferFormat = desktop.Format;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // A window can have any size, so the settings' table is used directly; the adapter's mode list
    // matters in full screen alone.
    if (pp.Windowed) {
        pp.BackBufferWidth = table.width;
        pp.BackBufferHeight = table.height;
        Orb::Logger::Log("□ 設定解像度: [%dx%d] : Present[%d]", static_cast<int>(pp.BackBufferWidth),
                         static_cast<int>(pp.BackBufferHeight), interval);
        return;
    }

    // -1: nothing chosen yet.
    pp.BackBufferWidth = static_cast<UINT>(-1);
    // As an unsigned value -1 is the largest width there is, so the first acceptable mode is
    // narrower and gets taken. Finding it still here afterwards means no mode was accepted.
    pp.BackBufferHeight = static_cast<UINT>(-1);
    const UINT modeCount = OXDX_Direct3D->GetAdapterModeCount(0, desktop.Format);
    Orb::Logger::Log("使用可能解像度検索 : [%d]", static_cast<int>(modeCount));
    OXDX_EnumResolution(static_cast<int>(modeCount), true);
    const Orb::AspectRatio& aspect = Orb::System::getAspect(settings.mAspectType);
    // A second pass can find more only if the first one filtered by aspect; with an aspect of 0
    // the first already took modes of any shape.
    if (pp.BackBufferWidth == static_cast<UINT>(-1) && aspect.width > 0 && aspect.height > 0) {
        Orb::Logger::Warning("  アスペクト比指定失敗。再設定");
        OXDX_EnumResolution(static_cast<int>(modeCount), false);
    }
    if (pp.BackBufferWidth == static_cast<UINT>(-1)) {
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        Orb::Logger::Warning("使用可能な解像度が見つからなかった  [%dx%d] → [%dx%d]", static_cast<int>(table.width),
                             static_cast<int>(table.height), 640, 480);
        settings.setResolution(1);
        return;
    }
    Orb::Logger::Log("使用可能な解像度設定 [%dx%d] → [%dx%d] : Present[%d]", static_cast<int>(table.width),
                     static_cast<int>(table.height), static_cast<int>(pp.BackBufferWidth),
                     static_cast<int>(pp.BackBufferHeight), interval);
}

// Compares with the width already in the present parameters and changes it just for a narrower
// mode, so the caller has to put the -1 marker there before a fresh search.
void OXDX_EnumResolution(int modeCount, bool checkAspect)
{
    const Orb::System& settings = Settings();
    D3DPRESENT_PARAMETERS& pp = OXDX_PresentParameters;
    const D3DFORMAT format = DesktopMode().Format;
    const Orb::DisplayModeSize& table = Orb::System::getDisplayMode(settings.mDisplayMode);
    const Orb::AspectRatio& aspect = Orb::System::getAspect(settings.mAspectType);
    const bool aspectGiven = checkAspect && aspect.width > 0 && aspect.height > 0;

    for (int i = 0; i < modeCount; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(OXDX_Direct3D->EnumAdapterModes(OXDX_AdapterOrdinal, format, static_cast<UINT>(i), &mode))) {
            continue;
        }
        // Modes of 59.94 Hz are commonly reported as 59, so both numbers count as 60 Hz.
        if (mode.RefreshRate != 59 && mode.RefreshRate != 60) {
            continue;
        }
        if (mode.Width < table.width || mode.Height < table.height) {
            continue;
        }
        // Integer division comes first: for 16:9, 1280 / 16 * 9 = 720 matches 1280x720, while 1366
        // / 16 gives 85 and 85 * 9 = 765, so 1366x768 is passed over.
        if (aspectGiven && (mode.Width / static_cast<UINT>(aspect.width)) * static_cast<UINT>(aspect.height) !=
                               mode.Height) {
            continue;
        }
        // Narrowest wins; among equal widths the first enumerated.
        if (mode.Width < pp.BackBufferWidth) {
            pp.BackBufferWidth = mode.Width;
            pp.BackBufferHeight = mode.Height;
            Orb::Logger::Log("\tID: %d [%d×%d]", i, static_cast<int>(mode.Width), static_cast<int>(mode.Height));
        }
    }
}

// Works down from the requested type. With 8 asked of a device that stops at 4, the types 8 to 5
// are refused and 4 is kept. A negative type skips the loop and returns D3DERR_NOTAVAILABLE with
// multisampling off.
HRESULT OXDX_CheckAntialias(int type)
{
    D3DPRESENT_PARAMETERS& pp = OXDX_PresentParameters;
    if (type == 0) {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
        Orb::Logger::Print("□ MSAA OFF\n");
        return S_OK;
    }
    HRESULT result = D3DERR_NOTAVAILABLE;
    bool found = false;
    for (int t = type; t >= 1 && !found; --t) {
        const auto samples = static_cast<D3DMULTISAMPLE_TYPE>(t);
        DWORD qualityBack = 0;
        DWORD qualityDepth = 0;
        result = OXDX_Direct3D->CheckDeviceMultiSampleType(OXDX_AdapterOrdinal, D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                                           pp.Windowed, samples, &qualityBack);
        // The back buffer and the depth buffer must share one sample type, so the depth format is
        // asked about once the back buffer has passed.
        if (SUCCEEDED(result)) {
            result = OXDX_Direct3D->CheckDeviceMultiSampleType(OXDX_AdapterOrdinal, D3DDEVTYPE_HAL,
                                                               pp.AutoDepthStencilFormat, pp.Windowed, samples,
                                                               &qualityDepth);
        }
        if (SUCCEEDED(result)) {
            const DWORD levels = std::min(qualityBack, qualityDepth);
            pp.MultiSampleType = samples;
            // Valid qualities run from 0 to levels - 1, and the smaller count is what both buffers
            // support: 8 and 4 levels give 3. The test for 0 keeps the unsigned subtraction from
            // wrapping.
            pp.MultiSampleQuality = levels > 0 ? levels - 1 : 0;
            found = true;
        }
    }
    if (!found) {
        Orb::Logger::Print("□ MSAA NG [%s]\n", DXGetErrorStringA(result));
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
        return result;
    }
    Orb::Logger::Print("□ MSAA USABLE [Type:%s Quality:%d]\n", MultiSampleName(pp.MultiSampleType),
                       static_cast<int>(pp.MultiSampleQuality));
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // Direct3D 9 does not allow a lockable back buffer together with multisampling.
        pp.Flags &= ~D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    }
    return S_OK;
}

void OXDX_SetupVSync()
{
    D3DPRESENT_PARAMETERS& pp = OXDX_PresentParameters;
    const UINT refresh = DesktopMode().RefreshRate;
    if (!Settings().checkFlag(Orb::SYSTEM_FLAG_VSYNC)) {
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return;
    }
    // DEFAULT makes OXDX_GetFrameTime report a fixed frame length, so a window on a 144 Hz desktop
    // gets IMMEDIATE and a measured time instead. Full screen skips this test.
    if (pp.Windowed == TRUE && refresh != 59 && refresh != 60) {
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return;
    }
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    Orb::Logger::Log("VSYNC有効");
}

void OXDX_DisableAero()
{
    // Where the system has no such switch, nothing happens and nothing is
    // reported. The library stays loaded.
    using EnableComposition = HRESULT (*)(UINT action);
    // Looked up at run time, so the program still starts on a system where the library or the
    // entry point is absent.
    HMODULE library = LoadLibraryA("dwmapi.dll");
    if (!library) {
        return;
    }
    const auto enable = reinterpret_cast<EnableComposition>(GetProcAddress(library, "DwmEnableComposition"));
    if (!enable) {
        return;
    }
    constexpr UINT kDisableComposition = 0;
    enable(kDisableComposition);
    Orb::Logger::Log("Windows Aeroを無効化");
}
