// The crash handler: turns an unhandled exception into a crash report (log
// lines, dump, screenshot, log copy, zip archive, optional upload) and an
// orderly end of the process. Also reports system failures and failed checks.
#pragma once

#include "Core/OrbTypes.h"
#include "port/crash.h"

#include <string>
#include <vector>

namespace Orb {

class DebugHelp {
public:
    // Makes the stack walk and the dump available; a second call is an
    // error. Call it once at start-up, before the logger starts.
    static bool Initialize();
    static void Finalize();
    // The main window: parent of the crash-report dialog, minimised on a crash.
    static void SetWindowHandle(HWND window);

    // Logs the calling thread's last system error with its text.
    static void PrintLastError();
    // The call stack of a context as text lines; true when there is one.
    static bool GetCallStack(CONTEXT* context, std::vector<std::string>* lines);
    // Loads the symbols of every module of the process.
    static bool LoadModules(HANDLE process, DWORD processId);
    // Writes the crash report and ends the process.
    [[noreturn]] static void HandleException(EXCEPTION_POINTERS* exception);
    // The calling thread's own stack, skipping its first `skip` frames.
    static bool GetCurrentCallStack(char* buffer, int size, int skip);
    // One address as a line of text; true when its symbol was found.
    static bool GetSymbolText(u64 address, std::string* out);
    // Where every failed check goes when no debugger is attached: the
    // breakpoint exception, which ends in the crash handler.
    [[noreturn]] static void RaiseFailedCheck();

    // What the crash handler asks of the window and the device. Each stays
    // null (and that step is skipped) until the code that owns it registers.
    // The window hook minimises the window and shows the system cursor.
    using WindowHook = void (*)(HWND window);
    static void SetWindowHook(WindowHook hook);
    struct DeviceHooks {
        // Shows the device's cursor; may be called from any thread.
        void (*showCursor)();
        // Saves the back buffer as a PNG file; called only on `threadId`, the
        // thread that owns the device.
        bool (*saveScreenShot)(const char* path);
        u32 threadId;
    };
    // Null when the device goes away.
    static void SetDeviceHooks(const DeviceHooks* hooks);
};

} // namespace Orb
