/*
 * Runs the life of the Windows program: start-up, message loop, frame update, rendering, device
 * recovery and shutdown. The constructor takes the single-instance lock and Initialize brings the
 * subsystems up in dependency order; Run then alternates window messages with UpdateAll and
 * RenderAll until WM_QUIT, and Release tears everything down. The window procedure does little
 * work itself for hotkeys and closing: it sets global flags such as ScreenModeRequest,
 * ScreenshotRequest and RunningFlag, which the frame methods pick up later. Display mode changes
 * and lost devices both go through App_ResetDevice, which reads the shared present parameters.
 */
#include "Application.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbDebugFont.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbEngineDebugMenu.h"
#include "Debug/OrbLogger.h"
#include "Debug/OrbProfiler.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "IO/FileReadCallback/OrbPackFileReadCallback.h"
#include "IO/OrbFileManager.h"
#include "IO/OrbMouse.h"
#include "IO/Resource/OrbResouceManager.h"
#include "KIV/KIV_Camera.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Random.h"
#include "Main/ModelTest.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "Screenshot.h"
#include "SoundDS/OrbDSound.h"
#include "System.h"
#include "Utility/OrbDirectXDialog.h"
#include "Utility/OrbGameTime.h"
#include "_Initialize.h"
#include "port/crash.h"
#include "port/d3d9.h"
#include "port/dxerr.h"
#include "port/os.h"
#include "port/sync.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// Also serves as the window class name, so it must not change between RegisterClassExA and
// CreateWindowExA in App_CreateWindow.
char ProductName[PRODUCT_NAME_SIZE] = "LumiVex";

// Set at the start of Initialize and cleared at the end of Release. The window procedure can run
// outside that span, so it tests the pointer before use.
Orb::Application* ApplicationPtr = nullptr;
HWND MainWindow = nullptr;
HANDLE InstanceMutex = nullptr;
std::vector<std::string> CommandLineWords;
Orb::Path ExecutablePath;

u8 RunningFlag = 1;
// 0 means no screenshot is pending. The hotkeys set it to 1, and Screenshot_ServeRequest runs at
// the end of RenderAll.
u32 ScreenshotRequest = 0;
u8 ScreenModeRequest = 0;
// While this is nonzero RenderAll draws nothing but still presents, because the result of present
// is what leads to the device reset.
u8 DeviceLostFlag = 0;
// Counts failed polls of a lost device. It goes back to 0 only after a successful reset in
// RenderAll, and decides whether a failure is logged or shown in a message box.
u32 DeviceLostRetries = 0;

namespace {

constexpr int kOneShotSounds = 41;
constexpr const char* kRuleLine = "\n=========================================================\n\n";

DWORD WindowedStyle()
{
    // There is no sizing border, so the user cannot drag the window to another size. Each
    // AdjustWindowRectEx call has to use this same style, or the client area would no longer match
    // the display mode.
    return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

Orb::System* App_CreateSystem()
{
    return new Orb::System();
}

Orb::DirectXDialog* App_CreateDirectXDialog()
{
    return new Orb::DirectXDialog();
}

// A configured volume (0.0 to 1.0) as the sound layer's percentage,
// truncated. A damaged file's value outside any sane range becomes 0 or a
// value the layer refuses, never an undefined conversion.
unsigned VolumePercent(f32 volume)
{
    // For example 0.755 becomes 75.5 and is returned as 75, while 20.0 becomes 2000 and is
    // returned as 1000.
    const f32 percent = volume * 100.0f;
    // The negated comparison also catches NaN, for which percent >= 0 is false. Written as percent
    // < 0 it would let NaN through to the integer cast, which is undefined.
    if (!(percent >= 0.0f)) {
        return 0;
    }
    return percent > 1000.0f ? 1000u : static_cast<unsigned>(percent);
}

} // namespace

void App_ReportFailure(const char* format, ...)
{
    // vsnprintf cuts longer messages to kMaxText characters and still terminates them.
    char text[Orb::Logger::kMaxText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a new
    // format. The message box then blocks the calling thread until the user closes it.
    Orb::Logger::Warning("%s", text);
    MessageBoxA(nullptr, text, "Information", MB_ICONINFORMATION | MB_TOPMOST);
}

char* App_GetName()
{
    return ProductName;
}

// Cuts at each single delimiter character and keeps empty pieces: "a  b" split at " " gives "a",
// "" and "b". Empty text gives one empty piece, so the result never has zero entries. Quotes have
// no special meaning, so a quoted path with spaces ends up in several pieces.
std::vector<std::string> SplitString(const std::string& text, const char* delimiters)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type cut = text.find_first_of(delimiters, start);
        if (cut == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

// Matches a whole word exactly, including case, so "-test" does not match "-test=1". The list is
// empty until Application::Initialize fills it, and until then the answer is false.
bool App_HasCommandWord(const char* word)
{
    for (const std::string& candidate : CommandLineWords) {
        if (candidate == word) {
            return true;
        }
    }
    return false;
}

void App_SetThreadName(DWORD threadId, const char* name)
{
    // A thread id of -1 stands for the calling thread, which is how Initialize names the main
    // thread.
    OS_SetThreadName(threadId == static_cast<DWORD>(-1) ? GetCurrentThreadId() : threadId, name);
}

LONG App_CrashFilter(EXCEPTION_POINTERS* exception)
{
    Orb::DebugHelp::HandleException(exception);
}

void App_RequestScreenModeSwitch()
{
    // Only records the wish. The switch needs a device reset, which RenderAll performs before it
    // opens a scene.
    ScreenModeRequest = 1;
}

// Tries the sizes from largest to smallest and returns the first whose whole window, caption and
// borders included, fits the desktop. Resolution 0 is the fallback and is not measured, so it is
// returned even when the desktop is smaller still.
u32 App_FittingResolution(int desktopWidth, int desktopHeight)
{
    // Resolutions 0 to 4 are display modes 1 to 5, smallest first.
    for (u32 resolution = 4; resolution > 0; --resolution) {
        const Orb::DisplayModeSize& size = Orb::DisplayModeTable[resolution + 1];
        RECT frame = {0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
        AdjustWindowRectEx(&frame, WindowedStyle(), FALSE, 0);
        // AdjustWindowRectEx moves left and top below zero to make room for the frame, so the
        // outer size is the difference of the edges and not right and bottom alone.
        if (frame.right - frame.left <= desktopWidth && frame.bottom - frame.top <= desktopHeight) {
            return resolution;
        }
    }
    return 0;
}

// Needs an existing System, whose display mode and fullscreen flag choose the size and style.
// Returns null when the window cannot be created; Initialize checks for that before it sets up the
// device.
HWND App_CreateWindow(HINSTANCE instance, int showCommand)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = App_WndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = ProductName;
    RegisterClassExA(&windowClass);

    const std::string caption = std::string(ApplicationPtr ? ApplicationPtr->GetName() : ProductName) + " [" +
                                __DATE__ + " " + __TIME__ + " Ver." + std::to_string(APP_VERSION) + "]";
    const Orb::System* system = Orb::System::mpInstance;
    const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(system->mDisplayMode);
    HWND window = nullptr;
    if (!system->checkFlag(Orb::SYSTEM_FLAG_FULLSCREEN)) {
        RECT frame = {0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
        AdjustWindowRectEx(&frame, WindowedStyle(), FALSE, 0);
        // Centred, but never above or left of the screen: the caption stays
        // within reach when the window is larger than the desktop.
        const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - static_cast<int>(frame.right - frame.left)) / 2);
        const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - static_cast<int>(frame.bottom - frame.top)) / 2);
        window = CreateWindowExA(0, ProductName, caption.c_str(), WindowedStyle(), x, y, frame.right - frame.left,
                                 frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    } else {
        window = CreateWindowExA(0, ProductName, caption.c_str(), WS_POPUP | WS_VISIBLE, 0, 0,
                                 static_cast<int>(size.width), static_cast<int>(size.height), nullptr, nullptr,
                                 instance, nullptr);
        ShowCursor(FALSE);
        ChangeDisplaySettingsA(nullptr, CDS_FULLSCREEN);
    }
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
    if (!window) {
        return nullptr;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return window;
}

void App_SetWindowStyle(bool windowed)
{
    if (!windowed) {
        // Fullscreen needs only the bare popup style. The sizing and placing below are for a
        // window with a frame.
        SetWindowLongA(MainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        return;
    }
    SetWindowLongA(MainWindow, GWL_STYLE, static_cast<LONG>(WindowedStyle()));
    const Orb::DisplayModeSize& size = Orb::System::getDisplayMode(Orb::System::mpInstance->mDisplayMode);
    RECT frame = {0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    AdjustWindowRectEx(&frame, WindowedStyle(), FALSE, 0);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoA(MonitorFromWindow(MainWindow, MONITOR_DEFAULTTONEAREST), &info);
    int x = (info.rcMonitor.right - frame.right) / 2;
    int y = (info.rcMonitor.bottom - frame.bottom) / 2;
    // The limit is the monitor's own edge and not 0, since monitor rectangles are in virtual
    // screen coordinates and a second monitor may begin at a negative position.
    if (x < info.rcMonitor.left) {
        x = info.rcMonitor.left;
    }
    if (y < info.rcMonitor.top) {
        y = info.rcMonitor.top;
    }
    SetWindowPos(MainWindow, HWND_NOTOPMOST, x, y, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_SHOWWINDOW);
}

// Resets the device to the current present parameters, then brings the window and the System flags
// into line with them. Returns false when both attempts fail; by then WM_CLOSE has been posted and
// the restoring steps have not run.
bool App_ResetDevice()
{
    // Direct3D 9 refuses Reset while resources in the default pool still exist, so each owner lets
    // go of its own before the call. The matching restore calls follow only after a Reset has
    // succeeded.
    Orb::DebugFont::OnLostDevice();
    Orb::IO::Resource::ResourceManager::OnLostDevice();
    System_OnDeviceLost();
    KIV_OnLostDevice();

    D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
    Orb::System* system = Orb::System::mpInstance;
    if (!parameters->Windowed || system->checkFlag(Orb::SYSTEM_FLAG_NO_COMPOSITION)) {
        OXDX_DisableAero();
    }
    OXDX_SetupVSync();
    OXDX_SearchResolution();

    const HRESULT check = OXDX_CheckAntialias(static_cast<int>(Orb::System::getMultiSample(system->mAntialiasType)));
    // A failed check is only logged. The reset goes on with the multisample type that the present
    // parameters hold.
    if (FAILED(check)) {
        Orb::Logger::Warning("OXDX_CheckAntialias is %s エラーコード:0x%x", DXGetErrorDescriptionA(check),
                             static_cast<unsigned>(check));
    }
    // Copied back from the parameters, so that System holds the type handed to the first Reset and
    // not merely the one asked for.
    system->setAntialiasType(static_cast<u32>(parameters->MultiSampleType));

    IDirect3DDevice9* device = OXDX_GetDevice();
    HRESULT result = device->Reset(parameters);
    if (FAILED(result)) {
        Orb::Logger::Warning("リセットが失敗したので設定を変えてもう一度トライ[%s]", DXGetErrorDescriptionA(result));
        // Waits a second, then tries once more without multisampling. The change is made in the
        // shared parameters, so it stays in force for later resets too.
        Sleep(1000);
        parameters->MultiSampleType = D3DMULTISAMPLE_NONE;
        result = device->Reset(parameters);
        if (FAILED(result)) {
            App_ReportFailure("IDirect3DDevice9::Reset is %s エラーコード:0x%x", DXGetErrorDescriptionA(result),
                               static_cast<unsigned>(result));
            PostMessageA(MainWindow, WM_CLOSE, 0, 0);
            return false;
        }
    }

    // The mode is taken from the parameters the device accepted, and the flag, cursor and window
    // style change only after the reset, so a failed reset leaves them as they were.
    const bool windowed = parameters->Windowed != FALSE;
    if (windowed) {
        system->mFlags &= ~static_cast<u32>(Orb::SYSTEM_FLAG_FULLSCREEN);
    } else {
        system->mFlags |= Orb::SYSTEM_FLAG_FULLSCREEN;
    }
    device->ShowCursor(windowed ? TRUE : FALSE);
    ShowCursor(windowed ? TRUE : FALSE);
    App_SetWindowStyle(windowed);

    Orb::DebugFont::OnResetDevice();
    Orb::IO::Resource::ResourceManager::OnResetDevice();
    OXDX_SetDefaultRenderState();
    Orb::DebugFont::Initialize();
    System_OnDeviceRestored();

    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW);
    SetActiveWindow(MainWindow);
    return true;
}

bool App_SwitchWindowMode(bool toWindowed)
{
    // Must be written before the reset, because App_ResetDevice takes the wanted mode from these
    // parameters and not from an argument.
    OXDX_GetPresentParameters()->Windowed = toWindowed ? TRUE : FALSE;
    Orb::Logger::Print("\n□ ディスプレイモードの変更\n");
    if (!App_ResetDevice()) {
        Orb::Logger::Log("ウィンドウモード切替に失敗");
        DeviceLostFlag = 1;
        return false;
    }
    Orb::Logger::Log("%sに変更します", toWindowed ? "ウィンドウ" : "フルスクリーン");
    return true;
}

LRESULT App_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND: {
        const WORD command = LOWORD(wParam);
        if (command == SC_SCREENSAVE || command == SC_MONITORPOWER) {
            // Returning here keeps the message from DefWindowProcA, which would otherwise start
            // the screen saver or power down the monitor during play.
            return 1;
        }
        break;
    }
    case WM_DESTROY:
        // WM_CLOSE is left to DefWindowProcA, which destroys the window and so leads here.
        // PostQuitMessage then queues the WM_QUIT that makes Run return.
        RunningFlag = 0;
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_ESCAPE)) {
            // Escape ends the current process and goes back to the title; on the title itself it
            // closes the program. ProcessMode becomes PROCESS_EXIT there so that
            // Application::Release does not release the title process a second time.
            System_ReleaseProcess();
            if (ProcessMode == PROCESS_TITLE) {
                ProcessMode = PROCESS_EXIT;
                PostMessageA(window, WM_CLOSE, 0, 0);
                return 0;
            }
            System_EnterTitle();
        }
        break;
    case WM_DEVICECHANGE:
        KIV_InitInput(MainWindow);
        break;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        if (ProcessMode == PROCESS_MODEL_TEST) {
            const UINT count = DragQueryFileA(drop, DRAGQUERY_COUNT, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // The whole path: a cut one would name another file or none.
                std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
                // The size passed counts the terminator as well. The first query returned the
                // length without it, and a std::string has room for it just past its last
                // character.
                DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
                if (!ModelTest_LoadDroppedFile(path.c_str())) {
                    MessageBoxA(window, path.c_str(), "モデルが読み込めませんでした", MB_ICONINFORMATION);
                }
            }
        }
        // Finished in every process, or the drop would never be freed.
        DragFinish(drop);
        break;
    }
    case WM_HOTKEY:
        switch (static_cast<int>(wParam)) {
        case APP_HOTKEY_SCREENSHOT:
        case APP_HOTKEY_SCREENSHOT_ALT:
            // This pair leaves a request that is already pending as it is, while the Shift variant
            // below overwrites it with 1.
            if (ScreenshotRequest == 0) {
                ScreenshotRequest = 1;
            }
            break;
        case APP_HOTKEY_SCREENSHOT_SHIFT:
            ScreenshotRequest = 1;
            break;
        case APP_HOTKEY_SCREEN_MODE:
            ScreenModeRequest = 1;
            // Hotkeys arrive even when the window is inactive, and Run calls RenderAll only while
            // mActive is set. Without this line the request would wait until the user came back to
            // the window.
            if (ApplicationPtr) {
                ApplicationPtr->mActive = 1;
            }
            break;
        default:
            break;
        }
        break;
    case WM_ACTIVATE:
        if (!ApplicationPtr) {
            break;
        }
        if (wParam == WA_INACTIVE) {
            // The game's own message boxes do not pause it.
            HWND other = reinterpret_cast<HWND>(lParam);
            if (GetWindowLongA(other, GWL_HINSTANCE) != GetWindowLongA(MainWindow, GWL_HINSTANCE)) {
                ApplicationPtr->mActive = 0;
            }
        } else if (wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE) {
            ApplicationPtr->mActive = 1;
        }
        break;
    default:
        // Mouse messages are handed to the mouse module and still reach DefWindowProcA afterwards.
        if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL) {
            Orb::IO::Mouse::WndProc(window, message, wParam, lParam);
        }
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

namespace Orb {

Application::Application(const char* name) : mFrameCounter(0), mActive(1), mSoundInfo(0)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    ExecutablePath = Orb::Path(path);
    // Relative data paths are resolved against the program's folder.
    char* slash = std::strrchr(path, '/');
    if (slash) {
        *slash = '\0';
        SetCurrentDirectoryA(path);
        *slash = '/';
    }
    mName = name;
    SetUnhandledExceptionFilter(App_CrashFilter);
    Orb::DebugHelp::Initialize();
    // The single-instance lock comes before the log: starting the log
    // replaces the file, which is the running copy's when this one is a
    // second copy. A second copy writes no log at all.
    InstanceMutex = CreateMutexA(nullptr, TRUE, mName.c_str());
    // Has to follow CreateMutexA directly, before another call can change the error code. An
    // existing mutex still yields a valid handle and is told apart only by ERROR_ALREADY_EXISTS;
    // any other nonzero error also counts as a second copy. Initialize reports this to the user
    // later.
    mSecondCopy = GetLastError() != 0;
    if (mSecondCopy) {
        return;
    }
    Orb::Logger::Initialize(mName.c_str(), ProductName);
    Orb::Logger::Log("version : %d", APP_VERSION);
    Orb::Logger::Log("ExecutePath : %s\n", path);
}

Application::~Application()
{
    // The last line has to be written before the logger is disabled.
    Orb::Logger::Log("終了");
    Orb::DebugHelp::Finalize();
    Orb::Logger::Disable();
}

bool Application::Initialize(HINSTANCE instance, const char* commandLine, int showCommand)
{
    (void)commandLine;
    // Set first, because window creation further down already uses it for the caption and, through
    // the window procedure, for activation messages.
    ApplicationPtr = this;
    // Taken from GetCommandLineA and not from the parameter, so the words also include the
    // program's own path.
    CommandLineWords = SplitString(GetCommandLineA(), " ");
    Orb::Memory::Allocater::PushTag("sys");
    App_SetThreadName(static_cast<DWORD>(-1), "メインスレッドだよ～ん");

    // Stops before System, the save data or a window exist, so a second copy shows its message and
    // touches nothing else.
    if (mSecondCopy) {
        App_ReportFailure("複数起動はできません");
        return false;
    }
    Orb::Logger::Log("システム初期化開始...");
    Orb::System* system = App_CreateSystem();
    // The system report's one-second clock measurement runs beside the rest
    // of the start-up; its text reaches the log when the second is over.
    system->beginClockMeasurement();
    SaveData_Load();
    KIV_SetRandSeed(0, timeGetTime());
    KIV_SetRandSeed(1, timeGetTime());

    // GameConfig is valid only after SaveData_Load. The size chosen here replaces the stored one
    // before it is handed to System.
    if (GameConfig.flags & CONFIG_FLAG_NEW) {
        // No size chosen yet: the largest window that fits the desktop.
        GameConfig.resolution = App_FittingResolution(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    // Stored resolutions count from 0 and display modes from 1, so resolution 4 selects mode 5.
    system->setResolution(GameConfig.resolution + 1);
    system->mAntialiasType = GameConfig.antialias;
    system->mLanguage = GameConfig.language;
    if (GameConfig.flags & CONFIG_FLAG_FULLSCREEN) {
        system->mFlags |= Orb::SYSTEM_FLAG_FULLSCREEN;
    }
    system->mFlags |= Orb::SYSTEM_FLAG_VSYNC;

    // The resolution and fullscreen flag must already be in System, since App_CreateWindow reads
    // them from there.
    MainWindow = App_CreateWindow(instance, showCommand);
    Orb::DebugHelp::SetWindowHandle(MainWindow);

    Orb::DirectXDialog* reader = App_CreateDirectXDialog();
    reader->Initialize();
    reader->ReadInfo();

    // The window is tested first, so OXDX_Init never receives a null handle. Everything from here
    // on may rely on both the window and the graphics layer.
    if (!MainWindow || !OXDX_Init(MainWindow)) {
        App_ReportFailure("描画システム初期化失敗!!");
        return false;
    }

    system->printSystemInfo();
    Orb::DebugFont::Initialize();
    KIV_InitDirect3D();
    if (GameConfig.vibration == 1) {
        KIV_EnableVibration(1);
    }
    Orb::GameTime::ResetScale();
    OXDX_InitTimer();
    OXPERF_Init(MainWindow);

    OXSND_Init(MainWindow, static_cast<int>(Orb::System::getSoundChannelCount(system->mSoundChannelType)),
               kOneShotSounds);
    // Volumes are set only once the sound layer is up. The master value comes from System and is
    // passed on unconverted, while the configured fractions go through VolumePercent; categories 1
    // and 3 share the effects volume.
    OXSND_SetUserVolume(OXSND_CATEGORY_MASTER, system->mVolume[0]);
    OXSND_SetUserVolume(0, VolumePercent(GameConfig.musicVolume));
    OXSND_SetUserVolume(1, VolumePercent(GameConfig.seVolume));
    OXSND_SetUserVolume(3, VolumePercent(GameConfig.seVolume));

    system->printSoundDeviceInfo();
    KIV_InitInput(MainWindow);
    Orb::IO::Mouse::Initialize(MainWindow);
    KIV_DumpInputDevices();

    Orb::IO::FileManager::Initialize();
    Orb::IO::FileManager::RegistReadCallback(new Orb::IO::PackFileReadCallback());
    Orb::IO::Resource::ResourceManager::Initialize();
    Orb::Logger::Print("%s", kRuleLine);

    System_Initialize();

    // Windows matches the modifier keys of a hotkey exactly, so Print Screen alone, with Alt and
    // with Shift each need a registration of their own.
    RegisterHotKey(MainWindow, APP_HOTKEY_SCREENSHOT, 0, VK_SNAPSHOT);
    RegisterHotKey(MainWindow, APP_HOTKEY_SCREENSHOT_ALT, MOD_ALT, VK_SNAPSHOT);
    RegisterHotKey(MainWindow, APP_HOTKEY_SCREENSHOT_SHIFT, MOD_SHIFT, VK_SNAPSHOT);
    RegisterHotKey(MainWindow, APP_HOTKEY_SCREEN_MODE, MOD_ALT, VK_RETURN);

    Orb::Logger::Log("システム初期化終了");
    Orb::Logger::Log("ゲームプロセス開始...");
    return true;
}

// Undoes Initialize, with System deleted late because the steps before it may still need it, and
// the memory report last so that it shows only what was left behind.
void Application::Release()
{
    if (Orb::System::mpInstance) {
        Orb::System::mpInstance->finishSystemInfo(true);
    }
    Orb::Logger::Log("システム解放開始...");
    // The running process is released under its own mode first, then once more under PROCESS_EXIT.
    // When Escape on the title has already set PROCESS_EXIT, only the second call is made.
    if (ProcessMode != PROCESS_EXIT) {
        System_ReleaseProcess();
        ProcessMode = PROCESS_EXIT;
    }
    System_ReleaseProcess();

    KIV_ReleaseDirect3D();
    Orb::IO::FileManager::Finalize();
    Orb::IO::Mouse::Finalize();
    KIV_ReleaseInput();
    Orb::DebugFont::Finalize();
    OXSND_Release();
    Orb::DebugFont::Finalize();
    if (Orb::Renderer::mpInstance) {
        delete Orb::Renderer::mpInstance;
    }
    OXDX_Release();
    OXPERF_BeginFrame();
    Orb::IO::Resource::ResourceManager::Finalize();
    OXDX_ReleaseTimer();
    Orb::GameTime::DestroyInstance();
    OXPERF_Exit();

    Orb::Logger::Log("システム解放終了");
    delete Orb::System::mpInstance;
    ReleaseMutex(InstanceMutex);
    // "sys" is the tag Initialize pushed on the allocator. The report comes after the releases and
    // the deletion of System, or live objects would be listed as leaks.
    Orb::Memory::Allocater::ReportLeaks("sys");
    Orb::Memory::Allocater::ReportLeaks(nullptr);
    for (u32 area = 0; area < Orb::Memory::AREA_TYPE_MAX; ++area) {
        const Orb::Memory::MemoryArea* info =
            Orb::Memory::Allocater::GetArea(static_cast<Orb::Memory::AREA_TYPE>(area));
        Orb::Logger::Print("%s\n", info->GetUsageText().c_str());
    }
    ApplicationPtr = nullptr;
}

// Empties the message queue before each frame and returns as soon as WM_QUIT turns up, without
// running another frame.
void Application::Run(MSG* msg)
{
    for (;;) {
        while (PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg->message == WM_QUIT) {
                return;
            }
            TranslateMessage(msg);
            DispatchMessageA(msg);
        }
        if (!mActive) {
            // While inactive the loop sleeps until a message arrives instead of spinning. The
            // extra 100 ms limits how often it wakes when messages come in quick succession.
            WaitMessage();
            Sleep(100);
            continue;
        }
        // A zero only asks for the window to close. This frame is still rendered, and the loop
        // ends when the resulting WM_QUIT is read.
        if (UpdateAll() == 0) {
            PostMessageA(MainWindow, WM_CLOSE, 0, 0);
        }
        RenderAll();
        OXDX_WaitFrame();
        // FramePacer stands first in the condition, so it is called in each frame, even when the
        // presentation interval then rules out the waiting loop. A true result means keep waiting.
        if (FramePacer() && OXDX_GetPresentParameters()->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT) {
            // Present does not wait for vertical sync: the pacer does.
            do {
                ++PacerSpinCount;
            } while (FramePacer());
        }
    }
}

// Advances the game by one frame and returns RunningFlag, which WM_DESTROY sets to 0. The "All"
// section opened here is closed at the end of RenderAll, so the two are meant to run as a pair, in
// this order.
u8 Application::UpdateAll()
{
    if (PacerSpinCount > 0) {
        OXPERF_BeginFrame();
    }
    OXPERF_Begin("All", 0xC8505050);
    OXPERF_Begin("Update All", 0x800000FF);
    if (Orb::System::mpInstance) {
        Orb::System::mpInstance->finishSystemInfo(false);
    }
    Orb::IO::FileManager::Update();
    Orb::IO::Mouse::Update();
    OXPERF_Begin("Process Update", 0x80000078);
    // An open debug menu holds the game still, while files, mouse and sound go on being updated.
    if (!Orb::Debug::IsDebugMenuOpen()) {
        System_Update();
    }
    OXPERF_End("Process Update");
    // Comes after System_Update so that the listener follows the camera as it stands in this
    // frame.
    OXSND_SetListenerCamera(reinterpret_cast<const _OXCAM_T*>(GetCamera(0)));
    OXSND_Update();
    OXPERF_Begin("Scene Update", 0x80000028);
    OXPERF_End("Scene Update");
    OXPERF_End("Update All");
    // Cleared only after the game has had its update, so mouse events gathered from the messages
    // are seen by one frame and not repeated in the next.
    Orb::IO::Mouse::ClearEvent();
    ++mFrameCounter;
    return RunningFlag;
}

void Application::RenderAll()
{
    IDirect3DDevice9* device = OXDX_GetDevice();
    if (ScreenModeRequest) {
        // Asks for the opposite of the current mode. After a success the flag is set and this
        // frame is dropped; the next call finds the device usable, clears the flag and draws
        // again.
        if (App_SwitchWindowMode(!OXDX_GetPresentParameters()->Windowed)) {
            ScreenModeRequest = 0;
            DeviceLostFlag = 1;
            return;
        }
    }
    if (DeviceLostFlag && SUCCEEDED(device->TestCooperativeLevel())) {
        DeviceLostFlag = 0;
    }
    OXPERF_Begin("Render All", 0x80FF0000);
    // EndScene belongs only to a BeginScene that succeeded, so it sits inside this block together
    // with all the drawing.
    if (!DeviceLostFlag && SUCCEEDED(device->BeginScene())) {
        OXPERF_Begin("OXSCENE_Render", 0x80780000);
        System_Render();
        OXPERF_End("OXSCENE_Render");
        OXPERF_Begin("DebugFont", 0x80783C3C);
        Orb::DebugFont::Render();
        OXPERF_End("DebugFont");
        device->EndScene();
    }
    if (FAILED(Orb::Renderer::present())) {
        DeviceLostFlag = 1;
        const HRESULT state = device->TestCooperativeLevel();
        // The device can be reset only in this state. While it is still lost, TestCooperativeLevel
        // gives another failure and the branch below waits for a later frame to try again.
        if (state == D3DERR_DEVICENOTRESET) {
            Orb::Logger::Log("デバイスロストしました。");
            if (App_ResetDevice()) {
                DeviceLostFlag = 0;
                DeviceLostRetries = 0;
                Orb::Logger::Log("デバイスロスト復旧");
            }
        } else if (FAILED(state)) {
            Sleep(1000);
            ++DeviceLostRetries;
            // The counter is raised before the test, so failures 1 and 2 are only logged and from
            // the third on a message box appears. The one-second sleep keeps the polling slow.
            if (DeviceLostRetries < 3) {
                Orb::Logger::Log("IDirect3DDevice9::TestCooperativeLevel is %s エラーコード:0x%x",
                                 DXGetErrorDescriptionA(state), static_cast<unsigned>(state));
            } else {
                App_ReportFailure("IDirect3DDevice9::TestCooperativeLevel is %s エラーコード:0x%x",
                                   DXGetErrorDescriptionA(state), static_cast<unsigned>(state));
            }
        }
    }
    Orb::DebugFont::Clear(false);
    Orb::DebugFont::SelectBuffer(true);
    OXPERF_End("Render All");
    OXPERF_End("All");
    // Runs after the frame has been presented and the "Render All" and "All" sections are closed,
    // so the cost of a screenshot is not counted in them.
    Screenshot_ServeRequest();
    OXPERF_Update();
    OXPERF_SetWindowTitle(MainWindow);
}

} // namespace Orb
