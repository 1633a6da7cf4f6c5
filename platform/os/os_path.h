// Path spelling shared by the file-facing pieces of the OS layer.
#pragma once

#include <string>

namespace os {
// Windows-style "\" separators become "/".
std::string ToSystemSeparators(const char* path);
} // namespace os
