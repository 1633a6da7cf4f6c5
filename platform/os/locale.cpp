// The user's locale as Windows reports it.
#include "port/file.h"

#include <cstdlib>
#include <cstring>

LCID GetUserDefaultLCID()
{
    // LC_ALL overrides LANG, as it does for every locale category.
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !locale[0]) {
        locale = std::getenv("LANG");
    }
    if (locale && std::strncmp(locale, "ja", 2) == 0 && (locale[2] == '\0' || locale[2] == '_' || locale[2] == '.' || locale[2] == '@')) {
        return LCID_JAPANESE;
    }
    return LCID_ENGLISH_US;
}
