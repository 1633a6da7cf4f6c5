/*
 * Turns a fatal exception into a report and ends the program, and gives other code call stacks and
 * symbol names as text. HandleException runs the whole sequence: dump, hooks, call stack into the
 * log, screenshot, message box, archive, upload offer, exit. The paths for it sit in s_names,
 * which is filled at the start of that sequence. The stack and symbol functions need a successful
 * Initialize first, and each opens and closes its own symbol session. The settings are atomics
 * because a crash may strike on a thread other than the one that stored them.
 */
#include "Debug/OrbDebugHelp.h"

#include "Debug/OrbCrashReportDialog.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbHttpRequest.h"
#include "IO/OrbZipWriter.h"
#include "port/file.h"
#include "port/os.h"
#include "port/shell.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Orb {

namespace {

constexpr const char* kRule =
    "===================================================================================";
constexpr int kMaxLine = 1023;
// Room kept behind SYMBOL_INFO for the name. FrameText passes the same figure as MaxNameLen, so
// buffer and limit must stay equal.
constexpr ULONG kMaxSymbolName = 2000;

// Settings: an empty address turns the upload (and the page) off.
constexpr const char* kCrashReportAddressDefault = "";
constexpr const char* kTroubleshootingAddressDefault = "";

struct ExceptionName {
    DWORD code;
    const char* text;
};
// Searched from the top by ExceptionText; a code that is not listed is shown as hex digits.
constexpr ExceptionName kExceptionNames[] = {
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
};

std::atomic<bool> s_loaded{false};
std::atomic<HWND> s_window{nullptr};
std::atomic<DebugHelp::WindowHook> s_windowHook{nullptr};
std::atomic<void (*)()> s_showCursor{nullptr};
std::atomic<bool (*)(const char*)> s_saveScreenShot{nullptr};
std::atomic<u32> s_deviceThread{0};

// The files of one crash, named without allocating: the dump is written
// before anything that might need a healthy heap.
struct ReportNames {
    char folder[MAX_PATH];
    char dump[MAX_PATH];
    char screenshot[MAX_PATH];
    char log[MAX_PATH];
    char archive[MAX_PATH];
};
ReportNames s_names;

// Only an unset variable takes the fallback. One that is set but empty is returned as it is and
// switches its feature off.
const char* Setting(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// Judges an snprintf result, which is the length the full text needed without its terminator. For
// a 32-byte buffer 31 fits and 32 means the text was cut; a negative value is a formatting error.
bool Fits(int length, std::size_t size)
{
    return length >= 0 && static_cast<std::size_t>(length) < size;
}

// "<temporary folder>OrbLog/<stamp>..." from the program's start time.
bool BuildReportNames(ReportNames* names)
{
    // ShowReport prints the archive name even after a failure here, so the fields must be
    // terminated strings from the start.
    std::memset(names, 0, sizeof(*names));
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof(temporary), temporary);
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small. Its path
    // ends in a separator, so "OrbLog" follows directly.
    if (length == 0 || length >= sizeof(temporary) ||
        !Fits(std::snprintf(names->folder, sizeof(names->folder), "%sOrbLog", temporary), sizeof(names->folder))) {
        return false;
    }
    // The start of the run, not the moment of the crash: reports from one run share their names.
    const SYSTEMTIME& start = Logger::GetStartTime();
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d_%02d%02d%02d", start.wYear, start.wMonth, start.wDay,
                  start.wHour, start.wMinute, start.wSecond);
    // The archive is named after the log: "<stamp>_<name>.zip".
    const char* logPath = Logger::GetLogFilePath();
    const char* slash = std::strrchr(logPath, '/');
    char logName[MAX_PATH];
    std::snprintf(logName, sizeof(logName), "%s", slash ? slash + 1 : logPath);
    const std::size_t nameLength = std::strlen(logName);
    // The length test keeps the pointer from going before the start of a shorter name. "game.log"
    // becomes "game", and the archive name then ends in "_game.zip".
    if (nameLength >= 4 && std::strcmp(logName + nameLength - 4, ".log") == 0) {
        logName[nameLength - 4] = '\0';
    }
    // One path that was cut makes the whole set unusable, so no file is written under a shortened
    // name.
    return Fits(std::snprintf(names->dump, sizeof(names->dump), "%s/%s.dmp", names->folder, stamp), MAX_PATH) &&
           Fits(std::snprintf(names->screenshot, sizeof(names->screenshot), "%s/%s.png", names->folder, stamp),
                MAX_PATH) &&
           Fits(std::snprintf(names->log, sizeof(names->log), "%s/%s.log", names->folder, stamp), MAX_PATH) &&
           Fits(std::snprintf(names->archive, sizeof(names->archive), "%s/%s_%s.zip", names->folder, stamp, logName),
                MAX_PATH);
}

void WriteDump(const char* path, EXCEPTION_POINTERS* exception)
{
    HANDLE file = OS_CreateReportFile(path);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    // Without the debug help the file stays empty.
    if (s_loaded.load()) {
        // The thread id must be that of the crashing thread, so HandleException has to run there.
        // MiniDumpWithDataSegs adds the data sections of the modules, which hold their global
        // variables.
        MINIDUMP_EXCEPTION_INFORMATION information {GetCurrentThreadId(), exception, TRUE};
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithDataSegs, &information);
    }
    CloseHandle(file);
}

// The result points either into the static table or to the caller's buffer, so the buffer must
// outlive its use. "0x", eight digits and the terminator take 11 bytes.
const char* ExceptionText(DWORD code, char* buffer, std::size_t size)
{
    for (const ExceptionName& name : kExceptionNames) {
        if (name.code == code) {
            return name.text;
        }
    }
    std::snprintf(buffer, size, "0x%08lx", static_cast<unsigned long>(code));
    return buffer;
}

std::string CutLine(std::string text)
{
    if (text.size() > static_cast<std::size_t>(kMaxLine)) {
        text.resize(kMaxLine);
    }
    return text;
}

// One frame as text. `lineFormat` takes the file, the line and the symbol.
std::string FrameText(HANDLE process, DWORD64 address, const char* lineFormat, bool shortFailure, bool* found)
{
    // SymFromAddr writes the name past the end of the struct, into the extra bytes. SizeOfStruct
    // must be set or the call fails.
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + kMaxSymbolName];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    std::memset(storage, 0, sizeof(storage));
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = kMaxSymbolName;
    DWORD64 displacement = 0;
    *found = SymFromAddr(process, address, &displacement, symbol) != FALSE;
    if (!*found) {
        // The short form pads the address to eight digits: 0x1234 reads 0x00001234 there and
        // 0x1234 in the other.
        return CutLine(shortFailure ? FormatString("Failed to retrieve symbol information: 0x%08llx\n",
                                                   static_cast<unsigned long long>(address))
                                    : FormatString("Failed to retrieve symbol information: 0x%llx\n",
                                                   static_cast<unsigned long long>(address)));
    }
    IMAGEHLP_LINE64 line {};
    line.SizeOfStruct = sizeof(line);
    DWORD lineDisplacement = 0;
    // A symbol can be known without its source line. The frame is then shown by address and name,
    // and found stays true.
    if (SymGetLineFromAddr64(process, address, &lineDisplacement, &line)) {
        return CutLine(FormatString(lineFormat, line.FileName, static_cast<unsigned long>(line.LineNumber),
                                    symbol->Name));
    }
    return CutLine(FormatString("0x%llx (---): %s\n", static_cast<unsigned long long>(address), symbol->Name));
}

// On true the caller owes a SymCleanup; on false no session stays open. The FALSE tells
// SymInitialize not to load the modules itself, which LoadModules does instead.
bool OpenSymbols(HANDLE process)
{
    if (!SymInitialize(process, nullptr, FALSE)) {
        return false;
    }
    if (!DebugHelp::LoadModules(process, GetCurrentProcessId())) {
        SymCleanup(process);
        return false;
    }
    return true;
}

void PrintCallStack(EXCEPTION_POINTERS* exception)
{
    Logger::Print("\n%s\n", kRule);
    Logger::Print("コールスタック:\n");
    std::vector<std::string> lines;
    // The walk may alter the context record it is given, so the dump, which reads the same record,
    // must be written before this.
    if (exception->ContextRecord && DebugHelp::GetCallStack(exception->ContextRecord, &lines)) {
        for (const std::string& line : lines) {
            // Symbol names can contain a percent sign, as in operator%, so the line is passed as
            // an argument and not as the format.
            Logger::Print("%s", line.c_str());
        }
    } else {
        Logger::Print("コールスタックの取得に失敗\n");
    }
    Logger::Print("%s\n", kRule);
}

void ShowReport(const EXCEPTION_RECORD* record, bool japanese)
{
    char codeBuffer[16];
    const char* code = ExceptionText(record->ExceptionCode, codeBuffer, sizeof(codeBuffer));
    char information[128] = "";
    // An access violation carries the kind of access, where 0 is a read, and the address. The
    // values 1 and 0x10 give "write access 0x00000010".
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters == 2) {
        std::snprintf(information, sizeof(information), "%s access 0x%08lx",
                      record->ExceptionInformation[0] != 0 ? "write" : "read",
                      static_cast<unsigned long>(record->ExceptionInformation[1]));
    }
    const std::string report = CutLine(FormatString(
        "%s : \n\n adress : [0x%08lx] \n code : [%s] \n info : [%s] \n dump : [%s]",
        japanese ? "致命的なエラーが発生しましたorz" : "Fatal Error",
        static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(record->ExceptionAddress)), code, information,
        s_names.archive));
    // Logged before PackReport copies the log, so the packed copy holds this text too. The box
    // then blocks until it is closed; the archive it names is made only afterwards.
    Logger::Print("%s", report.c_str());
    MessageBoxA(nullptr, report.c_str(), "Information", MB_ICONINFORMATION | MB_TOPMOST);
}

void PackReport()
{
    // Copies the log as it stands now, replacing an earlier copy. A failure is logged, and packing
    // goes on with the other files.
    if (!CopyFileA(Logger::GetLogFilePath(), s_names.log, FALSE)) {
        DebugHelp::PrintLastError();
        Logger::Warning("ログファイルが退避できませんでした。");
        Logger::BreakPoint(__FILE__, __LINE__);
    }
    // The archive is new; an older one of the same name goes first.
    std::remove(s_names.archive);
    IO::ZipWriter zip;
    if (zip.Open(s_names.archive, "", false)) {
        zip.AddFile(s_names.dump, "", true);
        zip.AddFile(s_names.screenshot, "", true);
        zip.AddFile(s_names.log, "", true);
    }
    zip.Close();
}

void OfferUpload()
{
    const char* address = Setting("LUMIVEX_CRASH_REPORT_URL", kCrashReportAddressDefault);
    // An empty address ends here, before the player is asked anything.
    if (address[0] == '\0') {
        return;
    }
    CrashReportDialog dialog;
    // Only an explicit send goes on; after a cancel or a close the archive stays on disk and is
    // not uploaded.
    if (dialog.DoModal(s_window.load(), 500, 300) != CrashReportDialog::RESULT_SEND) {
        return;
    }
    IO::HttpRequest request("");
    request.Upload(address, {s_names.archive}, dialog.GetDescription());
}

} // namespace

bool DebugHelp::Initialize()
{
    if (s_loaded.load()) {
        Logger::Error("すでに初期済みっぽい。");
        return true;
    }
    if (!OS_LoadDebugHelp()) {
        return false;
    }
    // Set only after the library has loaded, because the other functions take this flag as leave
    // to call it.
    s_loaded.store(true);
    return true;
}

// Only the flag is cleared. From then on stack and symbol requests return false and a dump file
// stays empty.
void DebugHelp::Finalize()
{
    s_loaded.store(false);
}

void DebugHelp::SetWindowHandle(HWND window)
{
    s_window.store(window);
}

void DebugHelp::PrintLastError()
{
    // Read before anything else, as later system calls may overwrite the code.
    const DWORD code = GetLastError();
    char text[256];
    OS_GetErrorText(code, text, sizeof(text));
    Logger::Warning("LastError : (0x%08x)%s", static_cast<unsigned>(code), text);
    Logger::BreakPoint(__FILE__, __LINE__);
}

bool DebugHelp::LoadModules(HANDLE process, DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    MODULEENTRY32 module {};
    // Module32First fails unless the size is filled in.
    module.dwSize = sizeof(module);
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
        // The base address and size let the symbol functions match an address to its module. The
        // result is not checked: one module that cannot be loaded does not stop the others.
        SymLoadModule64(process, nullptr, module.szExePath, module.szModule,
                        reinterpret_cast<DWORD64>(module.modBaseAddr), module.modBaseSize);
    }
    CloseHandle(snapshot);
    return true;
}

// Appends to lines without emptying it, and the result only says whether it holds anything, so
// pass an empty vector. The caller's context may be changed by the walk.
bool DebugHelp::GetCallStack(CONTEXT* context, std::vector<std::string>* lines)
{
    if (!s_loaded.load()) {
        Logger::Print("ハンドル未初期化\n");
        return false;
    }
    HANDLE process = GetCurrentProcess();
    if (!OpenSymbols(process)) {
        return false;
    }
    STACKFRAME64 frame {};
    frame.AddrPC = ADDRESS64{context->Rip, 0, AddrModeFlat};
    frame.AddrFrame = ADDRESS64{context->Rbp, 0, AddrModeFlat};
    frame.AddrStack = ADDRESS64{context->Rsp, 0, AddrModeFlat};
    while (StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, GetCurrentThread(), &frame, context)) {
        // A zero address marks the end of the stack, and a frame that returns to itself would
        // repeat without end. The check comes before the push, so that last frame is not listed.
        if (frame.AddrPC.Offset == frame.AddrReturn.Offset || frame.AddrPC.Offset == 0 ||
            frame.AddrReturn.Offset == 0) {
            break;
        }
        bool found = false;
        lines->push_back(FrameText(process, frame.AddrPC.Offset, "%s (%lu): %s\n", false, &found));
    }
    SymCleanup(process);
    return !lines->empty();
}

bool DebugHelp::GetCurrentCallStack(char* buffer, int size, int skip)
{
    if (!buffer || size <= 0) {
        return false;
    }
    // From here on a failure leaves the caller an empty string.
    buffer[0] = '\0';
    if (!s_loaded.load()) {
        return false;
    }
    CONTEXT context;
    // Captures the registers inside this function, so the walk begins here. The skip count leaves
    // out that many innermost frames: with 1, the first frame walked is dropped.
    RtlCaptureContext(&context);
    HANDLE process = GetCurrentProcess();
    if (!OpenSymbols(process)) {
        return false;
    }
    std::string text;
    STACKFRAME64 frame {};
    for (int index = 0; StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, GetCurrentThread(), &frame, &context);
         ++index) {
        if (index < skip) {
            continue;
        }
        bool found = false;
        text += FrameText(process, frame.AddrPC.Offset, "%s (%lu): %12s\n", false, &found);
    }
    SymCleanup(process);
    // A long stack is cut to size - 1 bytes, which loses the outermost frames; the result is still
    // true.
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
    return !text.empty();
}

bool DebugHelp::GetSymbolText(u64 address, std::string* out)
{
    if (!out || !s_loaded.load()) {
        return false;
    }
    HANDLE process = GetCurrentProcess();
    if (!OpenSymbols(process)) {
        return false;
    }
    // Once the symbols are open, out receives text even when the lookup fails, namely the padded
    // failure line. Check the result, not the string.
    bool found = false;
    *out = FrameText(process, address, "%s (%lu): %s\n", true, &found);
    SymCleanup(process);
    return found;
}

void DebugHelp::HandleException(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    const bool japanese = GetUserDefaultLCID() == LCID_JAPANESE;

    // The dump first, while the least of the process has been touched.
    bool folderReady = BuildReportNames(&s_names);
    folderReady = folderReady && OS_CreatePrivateFolder(s_names.folder);
    // Saved at once, since the calls between here and PrintLastError would replace the code.
    const DWORD folderError = GetLastError();
    if (folderReady) {
        WriteDump(s_names.dump, exception);
    }

    // Both hooks run before the first message box opens.
    if (const WindowHook hook = s_windowHook.load()) {
        hook(s_window.load());
    }
    if (void (*showCursor)() = s_showCursor.load()) {
        showCursor();
    }
    PrintCallStack(exception);
    if (!folderReady) {
        // PrintLastError asks the system for the code, so the saved one is put back first.
        SetLastError(folderError);
        PrintLastError();
        Logger::Warning("クラッシュレポートのフォルダが使えません。[%s]", s_names.folder);
    }

    // The back buffer can be read only on the device's own thread.
    bool (*saveScreenShot)(const char*) = s_saveScreenShot.load();
    // The saver has been loaded before the thread id is read; SetDeviceHooks relies on that order.
    if (folderReady && saveScreenShot && s_deviceThread.load() == GetCurrentThreadId()) {
        saveScreenShot(s_names.screenshot);
    }

    ShowReport(record, japanese);
    // Without the folder there is nothing to pack or send, but the player has still seen the
    // message.
    if (folderReady) {
        PackReport();
        OfferUpload();
    }

    if (japanese) {
        const char* page = Setting("LUMIVEX_TROUBLESHOOT_URL", kTroubleshootingAddressDefault);
        if (page[0] != '\0' && IO::HttpRequest::Execute(page, nullptr)) {
            Logger::Log("トラブル対応ページ開いてみる。");
            Logger::BreakPoint(__FILE__, __LINE__);
        }
    }
    // Shows the text and ends the process, so a step placed after it would not run.
    FatalAppExitA(0, japanese ? "致命的なエラーが発生したので終了します。申し訳ございません。。。"
                              : "We're sorry! A fatal error occurred. Please restart the game.");
}

void DebugHelp::RaiseFailedCheck()
{
    // Buffered output is written out first, because the exception may end the program. A handler
    // sees a breakpoint code without parameters.
    std::fflush(nullptr);
    RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
}

void DebugHelp::SetWindowHook(WindowHook hook)
{
    s_windowHook.store(hook);
}

void DebugHelp::SetDeviceHooks(const DeviceHooks* hooks)
{
    // The saver is taken away first and published last. HandleException loads it before the thread
    // id, so once it sees the new saver it also sees the matching thread. Null hooks clear all
    // three values.
    s_saveScreenShot.store(nullptr);
    s_deviceThread.store(hooks ? hooks->threadId : 0);
    s_showCursor.store(hooks ? hooks->showCursor : nullptr);
    s_saveScreenShot.store(hooks ? hooks->saveScreenShot : nullptr);
}

} // namespace Orb
