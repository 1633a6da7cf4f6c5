// Program entry. For now it brings up the engine foundation, the window, the
// graphics device and the sound, logs the start-up reports and runs empty
// frames until the window closes; the game shell grows here.
#include "Core/OrbMemory.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "Debug/OrbProfiler.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "SoundDS/OrbDSound.h"
#include "Utility/OrbDirectXDialog.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbMathFunction.h"
#include "port/crash.h"
#include "port/os.h"
#include "port/window.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kProductName = "LumiVex";
constexpr int kVersion = 208;
constexpr int kOneShotSounds = 41;

HWND MainWindow = nullptr;
bool Active = true;

// Runs from the executable's folder so relative data paths resolve.
void EnterExecutableFolder(char* path, DWORD size)
{
    if (GetModuleFileNameA(nullptr, path, size) == 0) {
        return;
    }
    char* slash = std::strrchr(path, '/');
    if (slash) {
        *slash = '\0';
        SetCurrentDirectoryA(path);
        *slash = '/';
    }
}

LONG CrashFilter(EXCEPTION_POINTERS* exception)
{
    Orb::DebugHelp::HandleException(exception);
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        Active = LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0;
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// A window of the settings' display mode, centred on the screen, captioned
// with the name, the build time and the version.
HWND CreateMainWindow()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kProductName;
    if (!RegisterClassExA(&windowClass)) {
        return nullptr;
    }
    const std::string caption =
        std::string(kProductName) + " [" + __DATE__ + " " + __TIME__ + " Ver." + std::to_string(kVersion) + "]";
    const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(Orb::System::mpInstance->mDisplayMode);
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame = {0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - frame.right) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - frame.bottom) / 2;
    HWND window = CreateWindowExA(0, kProductName, caption.c_str(), style, x, y, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

bool Initialize()
{
    Orb::Logger::Log("システム初期化開始...");
    Orb::System* system = new Orb::System();
    system->mFlags |= Orb::SYSTEM_FLAG_VSYNC;

    MainWindow = CreateMainWindow();
    if (!MainWindow) {
        return false;
    }
    Orb::DebugHelp::SetWindowHandle(MainWindow);

    Orb::DirectXDialog* reader = new Orb::DirectXDialog();
    reader->Initialize();
    reader->ReadInfo();

    if (!OXDX_Init(MainWindow)) {
        Orb::Logger::Error("描画システム初期化失敗!!");
        return false;
    }
    system->printSystemInfo();
    Orb::GameTime::ResetScale();
    OXDX_InitTimer();
    OXPERF_Init(MainWindow);

    OXSND_Init(MainWindow, static_cast<int>(Orb::System::getSoundChannelCount(system->mSoundChannelType)),
               kOneShotSounds);
    OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, system->mVolume[0]);
    system->printSoundDeviceInfo();

    Orb::Logger::Log("システム初期化終了");
    Orb::Logger::Log("ゲームプロセス開始...");
    return true;
}

void UpdateAll()
{
    OXPERF_BeginFrame();
    OXPERF_Begin("All", 0xC8505050);
    OXPERF_Begin("Update All", 0x800000FF);
    OXPERF_Begin("Process Update", 0x80000078);
    OXPERF_End("Process Update");
    OXSND_Update();
    OXPERF_Begin("Scene Update", 0x80000028);
    OXPERF_End("Scene Update");
    OXPERF_End("Update All");
}

void RenderAll()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    OXPERF_Begin("Render All", 0x80FF0000);
    if (SUCCEEDED(device->BeginScene())) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->EndScene();
    }
    // The device is never lost here: full screen switches are not offered yet.
    Orb::Renderer::present();
    OXPERF_End("Render All");
    OXPERF_End("All");
    OXPERF_Update();
    OXPERF_SetWindowTitle(MainWindow);
}

// Frames until the window is closed; the exit code of WM_QUIT.
int Run()
{
    MSG msg{};
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!Active) {
            WaitMessage();
            Sleep(100);
            continue;
        }
        UpdateAll();
        RenderAll();
        // Present paces the frames to vertical sync; without it the frame
        // clock does, until the game shell brings its own pacer.
        while (OXDX_WaitFrame() && OXDX_GetPresentParameters()->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
            Sleep(1);
        }
    }
}

void Release()
{
    OXSND_Release();
    OXDX_Release();
    OXPERF_BeginFrame();
    OXDX_ReleaseTimer();
    Orb::GameTime::DestroyInstance();
    OXPERF_Exit();
    Orb::Logger::Log("システム解放終了");
    delete Orb::System::mpInstance;
}

} // namespace

int main()
{
    char executable[MAX_PATH] = {};
    EnterExecutableFolder(executable, sizeof(executable));
    SetUnhandledExceptionFilter(CrashFilter);
    Orb::DebugHelp::Initialize();
    Orb::Logger::Initialize(kProductName, kProductName);
    Orb::Logger::Log("version : %d", kVersion);
    Orb::Logger::Log("ExecutePath : %s", executable);
    NUM_InitTables();
    int code = 0;
    if (Initialize()) {
        code = Run();
        Release();
    } else {
        MessageBoxA(nullptr, "System Initialize Failed", "Information", MB_ICONINFORMATION | MB_TOPMOST);
    }
    for (u32 area = 0; area < Orb::Memory::AREA_TYPE_MAX; ++area) {
        const Orb::Memory::MemoryArea* info =
            Orb::Memory::Allocater::GetArea(static_cast<Orb::Memory::AREA_TYPE>(area));
        Orb::Logger::Print("%s\n", info->GetUsageText().c_str());
    }
    Orb::Logger::Log("終了");
    Orb::DebugHelp::Finalize();
    Orb::Logger::Disable();
    return code;
}
