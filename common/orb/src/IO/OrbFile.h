// Whole-file reads and writes that bypass the file manager, file sizes and
// times, calendar-time conversion, and screenshots of the graphics device.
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
// frees; a given buffer holds `capacity` bytes, and a file larger than that
// (one that grew since it was measured) is refused, never read past it.
// Null when the file cannot be opened, locked or read whole.
void* Read(void* buffer, u32 capacity, const char* path);
// The same on an open handle, which it always closes.
void* ReadHandle(void* buffer, u32 capacity, HANDLE file);

// Saves render target 0 of the device as PNG, on the device's thread.
// `fileName` is used as it is; without it the file is the first
// "screenshot/%02d%02d%02d_%04d.png" of today that is missing or empty,
// under "<application-data folder>/<userFolderName>/" when that is given
// (the folders are made), else under the working directory. True when the
// file was written; nothing at all without a device.
bool SaveScreenShot(const char* fileName, const char* userFolderName);

} // namespace Orb::IO::File
