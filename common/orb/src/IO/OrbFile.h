// Whole-file reads and writes that bypass the file manager, file sizes and
// times, and calendar-time conversion.
#pragma once

#include "Core/OrbPath.h"
#include "Core/OrbTypes.h"
#include "port/file.h"

namespace Orb::IO::File {

// True only when the file was created and every byte written.
bool Write(const char* path, const void* data, u32 size);
// Creates or truncates for writing; INVALID_HANDLE_VALUE on failure. The
// caller closes the handle.
HANDLE OpenWrite(const char* path);
// A size of 0 writes `data` as a NUL-terminated text without its terminator.
void WriteData(HANDLE file, const void* data, u32 size);
void WriteString(HANDLE file, const char* text);

// 0 when the file cannot be opened.
u32 GetSize(const Path& path);
bool GetTime(const char* path, FILETIME* created, FILETIME* accessed, FILETIME* written);
// Local calendar time to seconds since 1970, with daylight saving off.
s64 SystemTimeToTime(const SYSTEMTIME* time);

// Reads the whole file. With a null buffer the result is a new block of
// size + 1 bytes from AREA_TYPE_SYS ending in a zero byte, which the caller
// frees; a given buffer must hold the file's size and receives at most that.
// Null when the file cannot be opened, locked or read whole.
void* Read(void* buffer, const char* path);
// The same on an open handle, which it always closes.
void* ReadHandle(void* buffer, HANDLE file);

} // namespace Orb::IO::File
