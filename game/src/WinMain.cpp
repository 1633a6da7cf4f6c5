// Program entry: the application object's start-up, its loop and its
// shut-down in order.
#include "Application.h"
#include "Utility/OrbMathFunction.h"
#include "port/os.h"
#include "port/window.h"

namespace {

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand)
{
    (void)previous;
    // Lives until this function returns, so its destructor runs after Release, and also after a
    // failed start, where Release is skipped.
    Orb::Application application(ProductName);
    if (!application.Initialize(instance, commandLine, showCommand)) {
        MessageBoxA(nullptr, "System Initialize Failed", "Information", MB_ICONINFORMATION | MB_TOPMOST);
        return 0;
    }
    // Zeroed, so the exit code is 0 unless Run stores a message with another wParam.
    MSG msg{};
    application.Run(&msg);
    application.Release();
    return static_cast<int>(msg.wParam);
}

} // namespace

int main()
{
    NUM_InitTables();
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOW);
}
