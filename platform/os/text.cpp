// Text at the edges: the engine keeps UTF-8, game data keeps code page 932.
#include "port/text.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= text.size() && extra > 0) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

std::string Convert(const char* to, const char* from, const std::string& text, bool* ok)
{
    *ok = false;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string();
    }
    std::string out;
    out.resize(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    bool good = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                good = false;
                break;
            }
            // An unmappable or cut-off byte becomes "?" so the rest still shows.
            ++in;
            --inLeft;
            if (outLeft > 0) {
                *dst++ = '?';
                --outLeft;
            }
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    *ok = good;
    return out;
}

// Appends one character as UTF-8 when it fits before `end`.
bool PutUtf8(char32_t code, char*& out, const char* end)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = U'?';
    }
    char bytes[4];
    int count = 0;
    if (code < 0x80) {
        bytes[count++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[count++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    if (end - out < count) {
        return false;
    }
    std::memcpy(out, bytes, static_cast<std::size_t>(count));
    out += count;
    return true;
}

} // namespace

void TEXT_WideToUtf8(const wchar_t* text, char* out, std::size_t capacity)
{
    if (!out || capacity == 0) {
        return;
    }
    char* cursor = out;
    const char* end = out + capacity - 1;
    for (const wchar_t* in = text; in && *in; ++in) {
        if (!PutUtf8(static_cast<char32_t>(*in), cursor, end)) {
            break;
        }
    }
    *cursor = '\0';
}

std::string TEXT_ToUtf8(const char* text)
{
    const std::string source(text ? text : "");
    if (IsUtf8(source)) {
        return source;
    }
    bool ok = false;
    std::string converted = Convert("UTF-8", "CP932", source, &ok);
    return ok ? converted : source;
}

std::string TEXT_Cp932FromUtf8(const char* text)
{
    const std::string source(text ? text : "");
    bool ok = false;
    std::string converted = Convert("CP932", "UTF-8", source, &ok);
    return ok ? converted : source;
}
