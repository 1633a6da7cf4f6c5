// Files on disk, file times, the user's locale and thread priorities.
#pragma once

#include "port/types.h"

#include <cstdint>

// ---- kernel-object handles ---------------------------------------------------
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
// Closes a handle made by this layer; the current-thread pseudo handle is
// accepted and left alone. FALSE for null and INVALID_HANDLE_VALUE.
BOOL CloseHandle(HANDLE handle);

// ---- opening files -------------------------------------------------------------
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
// Sharing modes are accepted and ignored: Linux has no sharing denial.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;

// Opens or creates a regular file. "\" counts as a separator; when the path
// as written does not exist, each component is matched without regard to
// ASCII letter case (a new file keeps its last component as written).
// Folders are refused. INVALID_HANDLE_VALUE on failure, with GetLastError set.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);

// ---- reading and writing -------------------------------------------------------
// Both move the whole count unless the file ends (read) or the system fails;
// `done` receives the bytes moved. The overlapped argument must be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* done, void* overlapped);

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
// Low 32 bits of the size; the high bits go to `high` when it is given.
DWORD GetFileSize(HANDLE file, DWORD* high);

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
// Moves the file position by a 64-bit distance made of `distance` and
// `*high` (when given); returns the low 32 bits of the new position and
// stores its high bits back in `*high`.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);

// Locks a byte range against other handles' locks (advisory on Linux, so
// only code that locks too is kept out). Fails at once when the range is
// taken. A handle opened for reading takes a shared lock.
BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh);
BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh);

// ---- file times ------------------------------------------------------------------
// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
// Creation time is the birth time where the file system keeps one, else
// the last status change. Any pointer may be null.
BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written);

// ---- locale ------------------------------------------------------------------------
using LCID = DWORD;
constexpr LCID LCID_JAPANESE = 1041;
constexpr LCID LCID_ENGLISH_US = 1033;
// From LC_ALL, else LANG: 1041 for Japanese ("ja..."), 1033 for anything else.
LCID GetUserDefaultLCID();

// ---- thread priorities ----------------------------------------------------------------
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
// A pseudo handle naming the calling thread; needs no closing.
HANDLE GetCurrentThread();
// Only the calling thread can be set. The level is always recorded; it is
// applied as a nice value only when the process may also raise it back
// (root or a sufficient RLIMIT_NICE), since an unprivileged thread that
// lowered itself could never return.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// ---- whole files by name -------------------------------------------------------------
// Writes what the system still holds of the file to the disk.
BOOL FlushFileBuffers(HANDLE file);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// Renames a file in one step, so a reader sees the old file or the new one,
// never a mix. Without MOVEFILE_REPLACE_EXISTING an existing target is
// refused (EEXIST); with MOVEFILE_WRITE_THROUGH the rename itself is on the
// disk when the call returns. Folders are refused. Both names are resolved
// as CreateFileA resolves them.
BOOL MoveFileExA(LPCSTR existingFile, LPCSTR newFile, DWORD flags);
// Removes a file; folders are refused (EISDIR).
BOOL DeleteFileA(LPCSTR path);
