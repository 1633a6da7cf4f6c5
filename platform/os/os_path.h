// Path spelling shared by the file-facing pieces of the OS layer.
#pragma once

#include <string>

namespace os {
// Windows-style "\" separators become "/".
std::string ToSystemSeparators(const char* path);
// A path as given, with "/" separators; when that names nothing, each
// component is replaced by the existing entry that equals it ignoring ASCII
// case. Components that match nothing stay as written.
std::string ResolvePath(const char* path);
} // namespace os
