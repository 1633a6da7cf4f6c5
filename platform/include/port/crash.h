// What the crash handler asks of the system: the process-wide exception
// filter over fault signals and std::terminate, stack walks with symbols, the
// module snapshot, a dump file of our own format, private report files, the
// fatal exit and the crash-report dialog.
#pragma once

#include "port/d3dtypes.h"
#include "port/file.h"
#include "port/os.h"
#include "port/types.h"

#include <cstdint>

using DWORD64 = std::uint64_t;
using ULONG_PTR = std::uintptr_t;

// ---- exception codes ------------------------------------------------------
// The codes the filter reports for the faults the processor and the runtime
// raise here.
constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;
constexpr DWORD EXCEPTION_SINGLE_STEP = 0x80000004u;
// Ours: a signal with no code of its own (SIGABRT, a signal sent by another
// process) is this base plus the signal number; std::terminate has its own.
constexpr DWORD OS_EXCEPTION_SIGNAL_BASE = 0xE0000000u;
constexpr DWORD OS_EXCEPTION_TERMINATE = 0xE0000100u;

constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;
constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

// An access violation carries two parameters where the processor tells them:
// 0 for a read or 1 for a write, and the address.
struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    void* ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

constexpr DWORD OS_MAX_STACK_FRAMES = 256;

// The x86-64 registers at the exception, and what the system knew then: the
// signal and its code (0 when raised by RaiseException), and the stack walked
// at that moment from the faulting instruction outwards, where each caller
// frame holds the address of its call.
struct CONTEXT {
    DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD64 Rip;
    DWORD EFlags;
    int Signal;
    int SignalCode;
    DWORD FrameCount;
    DWORD64 Frames[OS_MAX_STACK_FRAMES];
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};

constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);

// Installs the filter for the whole process: SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP and std::terminate reach it on the thread that raised
// them, running on that thread's alternate stack, so a stack overflow is
// reported too. The calling thread gets its alternate stack here, other
// threads from OS_InstallCrashStack. Only one exception is ever handled: a
// fault on the handling thread ends the process at once, other threads that
// fault meanwhile wait for the end. When the filter returns, the process ends
// (EXCEPTION_EXECUTE_HANDLER) or dies of the signal. Null restores the
// system's handling. Returns the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Hands an exception of the caller's to the filter, with the caller's
// context; without a filter the process aborts. Never returns.
[[noreturn]] void RaiseException(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments);
// The caller's registers and stack.
void RtlCaptureContext(CONTEXT* context);
// Gives the calling thread its alternate signal stack, released when the
// thread ends. Every thread that may crash calls it first.
BOOL OS_InstallCrashStack();

// Shows the message in a message box captioned with the program's name, then
// ends the process with OS_FATAL_EXIT_CODE without running exit handlers.
constexpr int OS_FATAL_EXIT_CODE = 3;
[[noreturn]] void FatalAppExitA(UINT action, LPCSTR message);

// ---- modules ------------------------------------------------------------------
constexpr DWORD TH32CS_SNAPMODULE = 0x8;
constexpr int MAX_MODULE_NAME32 = 255;

// A loaded ELF object: the executable or a shared library.
struct MODULEENTRY32 {
    DWORD dwSize;
    DWORD th32ProcessID;
    BYTE* modBaseAddr;
    DWORD modBaseSize;
    char szModule[MAX_MODULE_NAME32 + 1];
    char szExePath[MAX_PATH];
};

// A snapshot of this process's modules (the process id is 0 or our own);
// INVALID_HANDLE_VALUE otherwise. Closed with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry);

// ---- symbols and stack walks ---------------------------------------------------------
// One symbol session at a time, used from one thread, as with the library
// these stand for. Symbols come from the modules' symbol tables (dladdr when a
// module could not be read), lines from their debug information (libdw).
constexpr DWORD IMAGE_FILE_MACHINE_I386 = 0x14C;
constexpr DWORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;

constexpr DWORD AddrModeFlat = 3;
struct ADDRESS64 {
    DWORD64 Offset;
    WORD Segment;
    DWORD Mode;
};
// Depth counts the frames walked so far; zero before the first step.
struct STACKFRAME64 {
    ADDRESS64 AddrPC;
    ADDRESS64 AddrReturn;
    ADDRESS64 AddrFrame;
    ADDRESS64 AddrStack;
    DWORD Depth;
};

// Without invading, no module is known until SymLoadModule64 reports it.
BOOL SymInitialize(HANDLE process, LPCSTR searchPath, BOOL invadeProcess);
BOOL SymCleanup(HANDLE process);
// The base on success, 0 when the file is not a module that can be read.
DWORD64 SymLoadModule64(HANDLE process, HANDLE file, LPCSTR imageName, LPCSTR moduleName, DWORD64 base,
                        DWORD size);
// One step outwards through the frames the context holds, from the one of
// the faulting instruction; FALSE past the last. The machine must be this
// build's (IMAGE_FILE_MACHINE_AMD64).
BOOL StackWalk64(DWORD machineType, HANDLE process, HANDLE thread, STACKFRAME64* frame, CONTEXT* context);

// The name is written up to MaxNameLen characters into the storage that
// follows the record (allocate sizeof(SYMBOL_INFO) + MaxNameLen), demangled.
struct SYMBOL_INFO {
    ULONG SizeOfStruct;
    ULONG MaxNameLen;
    ULONG NameLen;
    DWORD64 Address;
    char Name[1];
};
BOOL SymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, SYMBOL_INFO* symbol);

// FileName stays valid until SymCleanup.
struct IMAGEHLP_LINE64 {
    DWORD SizeOfStruct;
    DWORD LineNumber;
    const char* FileName;
    DWORD64 Address;
};
BOOL SymGetLineFromAddr64(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE64* line);

// ---- the dump file -------------------------------------------------------------
// Our own text format in place of a minidump: the exception, the signal, the
// registers, the crashing thread's stack (address, module and offset) and
// the module map. Written with plain system calls from buffers made ready in
// advance, so it is safe inside a signal handler. No memory contents are
// stored whatever the type.
enum MINIDUMP_TYPE { MiniDumpNormal = 0, MiniDumpWithDataSegs = 1 };
struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    BOOL ClientPointers;
};
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception);
// TRUE when stack walks and symbols work in this process (the unwinder is
// loaded).
BOOL OS_LoadDebugHelp();

// ---- report files ---------------------------------------------------------------
// Creates the folder with mode 0700 when it is missing, then checks it: a
// real folder (not a link), owned by this user, with no access for others.
// FALSE, with GetLastError set, when it is missing or fails the check.
BOOL OS_CreatePrivateFolder(LPCSTR path);
// Creates a new file for reading and writing (mode 0600), removing any older
// entry of that name first; never follows a link. INVALID_HANDLE_VALUE on
// failure.
HANDLE OS_CreateReportFile(LPCSTR path);
// Copies a file; the copy is made as OS_CreateReportFile makes files, so a
// link at the destination is replaced, never followed.
BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists);

// ---- the crash-report dialog ----------------------------------------------------
// A modal window of its own (not a window of port/window.h): the label, a
// multi-line description box and the two buttons, drawn with the drawing
// context of port/wingdi.h in the label's font. Resizing scales every
// control in proportion.
struct OS_CRASH_REPORT_DIALOG {
    const char* title;
    const char* label;
    const char* sendText;
    int sendId;
    const char* cancelText;
    int cancelId;
    // Receives the description (UTF-8) when the send button is pressed;
    // empty otherwise. At most descriptionSize - 1 bytes, cut at a whole
    // character.
    char* description;
    DWORD descriptionSize;
};
// The id of the pressed button, or -1 when the window was closed otherwise
// or cannot be made; with no display (or LUMIVEX_NO_DIALOGS=1) -1 at once.
// `width` x `height` is the window's size.
int OS_ShowCrashReportDialog(HWND owner, int width, int height, OS_CRASH_REPORT_DIALOG* dialog);
// Test hook: when set, it answers every dialog instead (and may fill the
// description).
using CrashReportDialogHook = int (*)(OS_CRASH_REPORT_DIALOG* dialog);
void OS_SetCrashReportDialogHook(CrashReportDialogHook hook);

// What the open dialog shows, for a test driver.
struct OS_CRASH_REPORT_DIALOG_VIEW {
    // SDL's id of the dialog's window, for the events a driver pushes.
    unsigned windowId;
    int width;
    int height;
    RECT label;
    RECT edit;
    RECT send;
    RECT cancel;
    // The description box's text, UTF-8.
    const char* text;
    // The last picture drawn, 0xAARRGGBB rows from the top, width x height.
    const std::uint32_t* pixels;
};
// Test hook: while set, the dialog is shown even with LUMIVEX_NO_DIALOGS=1
// (on whatever video driver SDL has, offscreen in tests) and the driver is
// called after each round of events, with the dialog as it now is; it acts
// by pushing SDL events.
using CrashReportDialogDriver = void (*)(const OS_CRASH_REPORT_DIALOG_VIEW* view);
void OS_SetCrashReportDialogDriver(CrashReportDialogDriver driver);
