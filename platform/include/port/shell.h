// Shell services the engine's network and archive code asks for: opening a
// web address, the temporary folder, and the facts of a file that an archive
// entry records.
#pragma once

#include "port/types.h"

#include <cstdint>

constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;

// Opens an http or https address in the desktop's browser (xdg-open, started
// directly, never through a command shell). Only the "open" verb (or none)
// and no parameters are accepted; anything else, such as a local program, is
// refused. Like Windows the result is above 32 on success and an error code
// of 32 or less otherwise; it is an integer here rather than a module handle.
std::intptr_t ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);
constexpr std::intptr_t SE_ERR_FNF = 2;
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;
// Test hook: when set, it receives the address instead of the browser and
// its result (true: opened) is the outcome.
using ShellOpenHook = bool (*)(const char* address);
void OS_SetShellOpenHook(ShellOpenHook hook);

// The user's temporary folder with a trailing "/": $XDG_RUNTIME_DIR when it
// is a private folder of this user, else a private folder made once per run
// under $TMPDIR or /tmp. Returns the length written, or the size needed
// (terminator included) when the buffer is too small, or 0 on failure.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// Windows attribute bits as archive entries record them.
constexpr DWORD OS_FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD OS_FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD OS_FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD OS_FILE_ATTRIBUTE_NORMAL = 0x80;
// The local time of a file's last write and its attributes ("\" accepted as a
// separator). FALSE when the file cannot be examined.
BOOL OS_GetFileStamp(LPCSTR path, SYSTEMTIME* localWriteTime, DWORD* attributes);
