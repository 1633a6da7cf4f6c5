// The application object and the process entry: start-up and shut-down of
// the engine and the game in order, the single-instance mutex, the command
// line, the main window with its procedure and hot keys, and the window-mode
// switch with the device reset. The loop itself is in Application.cpp too;
// the process dispatch it drives is the System unit.
#pragma once

#include "Core/OrbPath.h"
#include "Core/OrbTypes.h"
#include "port/types.h"
#include "port/window.h"

#include <string>
#include <vector>

struct EXCEPTION_POINTERS;

// The product name "LumiVex": the window class, the log folder, the user
// folder and the screenshot folder are named by it.
constexpr u32 PRODUCT_NAME_SIZE = 260;
extern char ProductName[PRODUCT_NAME_SIZE];

constexpr int APP_VERSION = 208;
constexpr int APP_HOTKEY_SCREENSHOT = 0xBF01;
constexpr int APP_HOTKEY_SCREENSHOT_ALT = 0xBF02;
constexpr int APP_HOTKEY_SCREENSHOT_SHIFT = 0xBF03;
constexpr int APP_HOTKEY_SCREEN_MODE = 0xBF04;

namespace Orb {

class Application {
public:
    explicit Application(const char* name);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The start-up sequence; false when a second instance runs or the
    // device cannot be made (nothing started before is stopped then).
    bool Initialize(HINSTANCE instance, const char* commandLine, int showCommand);
    // The shut-down sequence, after a successful Initialize.
    void Release();
    // Messages and frames until WM_QUIT, whose message `msg` then holds.
    void Run(MSG* msg);
    // One update of the running process; returns RunningFlag.
    u8 UpdateAll();
    // One render and Present, with device-loss handling and screenshots.
    void RenderAll();

    const std::string& GetName() const { return mName; }

    u32 mFrameCounter;
    u8 mActive;
    // Set only by the debug menu, read by nothing.
    u8 mSoundInfo;

private:
    std::string mName;
    // Another copy held the single-instance lock when this one started.
    bool mSecondCopy = false;
};

} // namespace Orb

extern Orb::Application* ApplicationPtr;
extern HWND MainWindow;
extern HANDLE InstanceMutex;
extern std::vector<std::string> CommandLineWords;
extern Orb::Path ExecutablePath;

// Requests and device state shared by the window procedure, the device
// reset and the render.
extern u8 RunningFlag;
extern u32 ScreenshotRequest;
extern u8 ScreenModeRequest;
extern u8 DeviceLostFlag;
extern u32 DeviceLostRetries;

char* App_GetName();
void App_RequestScreenModeSwitch();
bool App_SwitchWindowMode(bool toWindowed);
bool App_ResetDevice();
void App_SetWindowStyle(bool windowed);
// The largest resolution (0 to 4) whose window, frame included, fits a
// desktop of that size; 0 when none does. A configuration without a chosen
// size starts with it.
u32 App_FittingResolution(int desktopWidth, int desktopHeight);
HWND App_CreateWindow(HINSTANCE instance, int showCommand);
LRESULT App_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Thread id -1 names the calling thread.
void App_SetThreadName(DWORD threadId, const char* name);
LONG App_CrashFilter(EXCEPTION_POINTERS* exception);
// The shell's failures (a second instance, no device, a device that cannot
// be reset or stays lost): a warning line and the "Information" message box.
// Not an error line, whose failed check would end the program in the crash
// handler instead of the orderly exit or shut-down that follows.
void App_ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Pieces cut at every delimiter character: two delimiters in a row give an
// empty piece, and the text after the last one is the last piece.
std::vector<std::string> SplitString(const std::string& text, const char* delimiters);
bool App_HasCommandWord(const char* word);
