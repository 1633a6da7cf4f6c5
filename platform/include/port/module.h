// Run-time loading of our shared libraries by their Windows names.
//
// LoadLibraryA("Name.dll") looks for "libname.so" (lower case): first in the folder set by
// OS_SetLibraryFolder (tests), then in the folder of the executable, then
// through the system's default search (LD_LIBRARY_PATH, ld.so.cache). A name
// with a "/" (or "\") is a path and is opened as it is.
#pragma once

#include "port/types.h"

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
// The generic function pointer, to be cast to the entry point's own type
// (void (*)() is the form compilers accept for that cast without warning).
using FARPROC = void (*)();

HMODULE LoadLibraryA(LPCSTR fileName);
// Null when the module does not export the name.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// Test hook: a folder searched before all others (null or "" to clear).
void OS_SetLibraryFolder(const char* folder);
