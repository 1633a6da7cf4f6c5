#include "IO/FileReadCallback/OrbTextureReadCallback.h"

namespace Orb::IO {

namespace {

bool EqualsIgnoringCase(const char* text, const char* lower)
{
    for (; *text && *lower; ++text, ++lower) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lower) {
            return false;
        }
    }
    return *text == *lower;
}

} // namespace

bool IsTextureExtension(const char* extension)
{
    static const char* const kExtensions[] = {"dds", "png", "bmp", "tga", "jpg", "jpeg"};
    if (!extension) {
        return false;
    }
    for (const char* accepted : kExtensions) {
        if (EqualsIgnoringCase(extension, accepted)) {
            return true;
        }
    }
    return false;
}

} // namespace Orb::IO
