// What the pieces of the crash facility share inside the layer.
#pragma once

namespace os::crash {

// The description of the exception that reached std::terminate, or "".
const char* TerminateReason();

} // namespace os::crash
