// Locale names for the two locales the layer reports.
#include "port/sysinfo.h"

#include <cerrno>
#include <cstring>

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size)
{
    const char* country = nullptr;
    if (type == LOCALE_SCOUNTRY) {
        if (locale == LCID_JAPANESE) {
            country = "Japan";
        } else if (locale == LCID_ENGLISH_US) {
            country = "United States";
        }
    }
    if (!country || size < 0 || (size > 0 && !data)) {
        SetLastError(EINVAL);
        return 0;
    }
    const int needed = static_cast<int>(std::strlen(country)) + 1;
    if (size == 0) {
        return needed;
    }
    if (size < needed) {
        SetLastError(ENOBUFS);
        return 0;
    }
    std::memcpy(data, country, static_cast<size_t>(needed));
    return needed;
}
