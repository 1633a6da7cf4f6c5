/*
 * Turns Windows path separators into "/", taking a null path as empty.
 */
#include "os_path.h"

namespace os {
std::string ToSystemSeparators(const char* path)
{
    std::string text(path ? path : "");
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}
} // namespace os
