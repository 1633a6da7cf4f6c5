// What the pieces of the crash facility share inside the layer.
#pragma once

#include <cstddef>

namespace os::crash {

// The description of the exception that reached std::terminate, or "".
const char* TerminateReason();

// Copies "\" separators to "/" into `out`; false when it does not fit.
// Allocation-free, for the code that runs after a crash.
bool CopySystemPath(const char* path, char* out, std::size_t size);

} // namespace os::crash
