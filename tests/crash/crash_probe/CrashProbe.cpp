// Crashes on request, with the crash handler installed as the game installs
// it, so the tests can read what the handler leaves behind.
//
// crash_probe <fault> [--record=<file>] [--dialog=send|cancel|close]
//             [--description=<text>] [--screenshot] [--fault-in-handler]
// Message boxes, crash-report dialogs and opened pages are appended to the
// record file, each entry ending in a line "----".
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "Thread/OrbThread.h"
#include "port/crash.h"
#include "port/os.h"
#include "port/shell.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

// Faults the sanitizers must not catch first: the crash handler is under test.
#define PROBE_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

namespace {

// An entry written before this is set from the command line, or when the file cannot be opened, is
// dropped without an error.
std::string g_record;
std::string g_dialog;
std::string g_description;
// Volatile makes each use load the pointer at run time, so the compiler cannot see that it is null
// and drop the faulting access.
int* volatile g_null = nullptr;
volatile int g_zero = 0;
// Read again at each level, so the compiler cannot prove how deep Recurse goes; the stack runs out
// long before the depth reaches INT_MAX.
volatile int g_limit = INT_MAX;

// Opens, appends and closes for each entry, so nothing waits in a stdio buffer when the process
// dies right after.
void Record(const std::string& entry)
{
    if (std::FILE* file = std::fopen(g_record.c_str(), "ab")) {
        std::fputs((entry + "\n----\n").c_str(), file);
        std::fclose(file);
    }
}

int RecordBox(const char* text, const char* caption, UINT type)
{
    Record(std::string("box ") + caption + "\n" + text);
    // The low four bits hold the button set and the higher bits hold icons and flags: MB_YESNO
    // with an error icon is 0x14, and 0x14 & 0xF gives 4, MB_YESNO. A question is answered no, any
    // other box OK.
    return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
}

bool RecordOpen(const char* address)
{
    Record(std::string("open ") + address);
    return true;
}

// Only "send" fills in the description, cut to the dialog's buffer and terminated by snprintf. Any
// value besides "send" and "cancel" returns -1, which stands for closing the dialog without a
// button.
int AnswerDialog(OS_CRASH_REPORT_DIALOG* dialog)
{
    Record(std::string("dialog ") + dialog->title + "|" + dialog->label + "|" + dialog->sendText + "|" +
           dialog->cancelText);
    if (g_dialog == "send") {
        std::snprintf(dialog->description, dialog->descriptionSize, "%s", g_description.c_str());
        return dialog->sendId;
    }
    return g_dialog == "cancel" ? dialog->cancelId : -1;
}

bool SaveScreenShot(const char* path)
{
    if (std::FILE* file = std::fopen(path, "wb")) {
        std::fputs("screenshot", file);
        std::fclose(file);
        return true;
    }
    return false;
}

PROBE_FAULT void FaultInHandler(HWND)
{
    *g_null = 1;
}

PROBE_FAULT int NullRead()
{
    return *g_null;
}

PROBE_FAULT void NullWrite()
{
    *g_null = 7;
}

PROBE_FAULT int Divide(int value)
{
    return value / g_zero;
}

PROBE_FAULT int Recurse(int depth)
{
    volatile char pad[256];
    // The volatile write keeps the 256 bytes in each frame, so every level uses up real stack.
    pad[depth % 256] = static_cast<char>(depth);
    if (depth < g_limit) {
        // Adding after the call returns keeps this from being a tail call, which could be turned
        // into a loop that never overflows.
        return Recurse(depth + 1) + pad[0];
    }
    return pad[0];
}

PROBE_FAULT void FailCheck(int value)
{
    ORB_ASSERT(value == 4);
}

void Terminate()
{
    try {
        throw std::runtime_error("probe failure");
    } catch (...) {
        // Called inside the handler, so the runtime_error is still the current exception when the
        // terminate handler runs.
        std::terminate();
    }
}

class Recurser : public Orb::Thread::WorkerThread {
public:
    Recurser() : WorkerThread("probe worker") {}
    // Stops here, while the object is still a Recurser; once this destructor is done, virtual
    // calls no longer reach this Run.
    ~Recurser() override { Stop(); }

protected:
    bool Run() override { return Recurse(0) != 0; }
};

LONG CrashFilter(EXCEPTION_POINTERS* exception)
{
    Orb::DebugHelp::HandleException(exception);
}

} // namespace

int main(int argc, char** argv)
{
    // The filter goes in first, so a fault in the set-up below already reaches it.
    SetUnhandledExceptionFilter(CrashFilter);
    Orb::DebugHelp::Initialize();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    const std::string fault = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; 9 is the length of "--record=". Unknown options are skipped.
        if (option.rfind("--record=", 0) == 0) {
            g_record = option.substr(9);
        } else if (option.rfind("--dialog=", 0) == 0) {
            g_dialog = option.substr(9);
        } else if (option.rfind("--description=", 0) == 0) {
            g_description = option.substr(14);
        } else if (option == "--screenshot") {
            // Static, because its address is handed over and the hooks must outlive this block.
            // The thread id is that of the main thread.
            static const Orb::DebugHelp::DeviceHooks hooks {nullptr, SaveScreenShot, GetCurrentThreadId()};
            Orb::DebugHelp::SetDeviceHooks(&hooks);
        } else if (option == "--fault-in-handler") {
            Orb::DebugHelp::SetWindowHook(FaultInHandler);
        }
    }
    OS_SetMessageBoxHook(RecordBox);
    OS_SetShellOpenHook(RecordOpen);
    if (!g_dialog.empty()) {
        OS_SetCrashReportDialogHook(AnswerDialog);
    }
    Orb::Logger::Log("probe: %s", fault.c_str());

    if (fault == "check") {
        FailCheck(argc);
    } else if (fault == "null-read") {
        return NullRead();
    } else if (fault == "null-write") {
        NullWrite();
    } else if (fault == "divide") {
        return Divide(argc);
    } else if (fault == "terminate") {
        Terminate();
    } else if (fault == "recursion") {
        return Recurse(0);
    } else if (fault == "worker-recursion") {
        Recurser worker;
        worker.Start();
        // Keeps the main thread, and so the worker object, alive until the worker's overflow ends
        // the process.
        for (;;) {
            Sleep(1000);
        }
    } else if (fault == "illegal") {
        __builtin_trap();
    } else if (fault == "abort") {
        std::abort();
    }
    // Reached when no branch above ended the process, as with a misspelt or absent fault name.
    std::fprintf(stderr, "unknown fault '%s'\n", fault.c_str());
    return 2;
}
