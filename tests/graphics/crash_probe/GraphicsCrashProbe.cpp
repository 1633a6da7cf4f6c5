// Opens the graphics device as the game does, shows a green frame, then
// crashes with the crash handler installed, so that the test can read the
// screenshot the handler takes through the device's hooks.
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "Graphics/Renderer/OrbRenderer.h"
#include "OrbSystem.h"
#include "port/crash.h"
#include "port/os.h"
#include "port/window.h"

#include <cstdio>

namespace {

int* volatile g_null = nullptr;

__attribute__((noinline, no_sanitize("address", "undefined"))) void NullWrite()
{
    *g_null = 1;
}

LONG CrashFilter(EXCEPTION_POINTERS* exception)
{
    Orb::DebugHelp::HandleException(exception);
}

int NoDialog(OS_CRASH_REPORT_DIALOG*)
{
    return -1;
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main()
{
    SetUnhandledExceptionFilter(CrashFilter);
    Orb::DebugHelp::Initialize();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    OS_SetCrashReportDialogHook(NoDialog);

    new Orb::System();
    Orb::System::mpInstance->setResolution(0);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = "LumiVex";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "LumiVex", "probe", WS_CAPTION | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                  nullptr, nullptr);
    Orb::DebugHelp::SetWindowHandle(window);
    if (!window || !OXDX_Init(window)) {
        std::fprintf(stderr, "no device\n");
        return 2;
    }
    OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Orb::Renderer::present();
    NullWrite();
    return 0;
}
