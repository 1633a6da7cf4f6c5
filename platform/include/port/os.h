// Operating-system services the engine calls: time, threads, virtual memory,
// message boxes, the debugger and the user's folders.
#pragma once

#include "port/types.h"

// Longest path the folder queries write, terminator included.
constexpr DWORD MAX_PATH = 1024;

// ---- time ------------------------------------------------------------------
void GetLocalTime(SYSTEMTIME* time);
// Milliseconds since boot; wraps like a 32-bit tick count.
DWORD timeGetTime();
void Sleep(DWORD milliseconds);
// The high-resolution counter: nanoseconds of CLOCK_MONOTONIC, so the
// frequency is always 1e9. Both succeed.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---- threads and the debugger ----------------------------------------------
DWORD GetCurrentThreadId();
// Names a thread (by the id GetCurrentThreadId gives) for debuggers and
// process listings. Harmless when nothing watches.
void OS_SetThreadName(DWORD threadId, const char* name);
// True while a tracer (debugger) is attached to this process.
BOOL IsDebuggerPresent();
// Stops in the attached debugger; execution may continue after it.
void DebugBreak();

// ---- errors -----------------------------------------------------------------
// The calling thread's last system error (errno).
DWORD GetLastError();
void SetLastError(DWORD code);
// The system's message text of an error code, cut to fit the buffer.
void OS_GetErrorText(DWORD code, char* buffer, DWORD size);

// ---- virtual memory ---------------------------------------------------------
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RESERVE = 0x2000;
constexpr DWORD MEM_RELEASE = 0x8000;
constexpr DWORD MEM_TOP_DOWN = 0x100000;
constexpr DWORD PAGE_READWRITE = 0x04;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    DWORD dwPageSize;
    DWORD dwAllocationGranularity;
    DWORD dwNumberOfProcessors;
    WORD wProcessorLevel;
};
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

void GetSystemInfo(SYSTEM_INFO* info);
// Reserves and commits zero-filled read/write pages, at exactly the given
// address or anywhere when it is null. Null on refusal.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// Releases a region. Unlike Windows the size of the region must be given,
// since the system does not remember it.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
// Test hook: the next `count` VirtualAlloc calls are refused.
void OS_FailNextVirtualAllocs(int count);

// ---- message boxes ----------------------------------------------------------
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box (UTF-8 texts) and returns the pressed button.
// With no display, or LUMIVEX_NO_DIALOGS=1, it prints to stderr and returns
// the default button at once.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Test hook: when set, every message box is answered by it instead.
using MessageBoxHook = int (*)(const char* text, const char* caption, UINT type);
void OS_SetMessageBoxHook(MessageBoxHook hook);
// True when dialogs cannot or must not be shown (no display, CI, tests).
bool OS_IsHeadless();

// ---- folders ----------------------------------------------------------------
constexpr int CSIDL_APPDATA = 0x1A;
// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
constexpr int ERROR_SUCCESS = 0;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_FILE_EXISTS = 80;
constexpr int ERROR_ALREADY_EXISTS = 183;
// Creates a folder with every missing parent; "\" counts as a separator.
int SHCreateDirectoryExA(HWND owner, LPCSTR path, const void* security);

// ---- process ------------------------------------------------------------------
// A pseudo handle that names this process; unlike Windows it is not
// INVALID_HANDLE_VALUE, which the layer refuses everywhere.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
// Full path of the running executable (the module argument must be null).
DWORD GetModuleFileNameA(HANDLE module, LPSTR path, DWORD size);
BOOL SetCurrentDirectoryA(LPCSTR path);
// The program's arguments, its own path first, joined by single blanks.
LPCSTR GetCommandLineA();
