// Event objects and the waits on them, as the engine's stream threads use
// them, and CloseHandle for the kernel objects this layer hands out. Failures
// leave the reason in GetLastError (an errno value, as everywhere here).
#pragma once

#include "port/types.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// An unnamed event: manual reset stays signalled until ResetEvent, auto reset
// releases one wait and clears itself. Named events are not supported (null
// and a last error).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 + index of the signalled handle (the lowest index when
// several are; with waitAll, WAIT_OBJECT_0 once all are), WAIT_TIMEOUT, or
// WAIT_FAILED for a bad handle or count. Auto-reset events are cleared by the
// wait that takes them.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// A named mutex guards one resource across processes of this user: a lock
// file "<name>.mutex" in the application-data folder (SHGetSpecialFolderPathA),
// so each data folder has its own instance. With initialOwner the lock is
// taken; when another process holds it, the handle is still returned and
// the last error is ERROR_ALREADY_EXISTS (else 0). Unnamed mutexes and
// names with separators are refused (null). The lock goes with
// ReleaseMutex, CloseHandle or the end of the process.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// FALSE when this handle does not own the lock.
BOOL ReleaseMutex(HANDLE mutex);

// Closes any handle of this layer's kernel objects; FALSE (last
// error EBADF) for a handle that is not open (closing twice is safe).
BOOL CloseHandle(HANDLE handle);
