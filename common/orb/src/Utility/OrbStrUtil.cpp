/*
 * Scans zero-terminated text by moving a pointer forward, without changing the text. Repeated
 * STR_ReadKeyValue calls on one cursor read successive pairs: "loop=100 len=250" yields loop and
 * 100, then len and 250.
 */
#include "Utility/OrbStrUtil.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Letters and digits of the single-byte text, as the key and number scans
// see them.
bool IsAlphaNumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// atoi of the leading digits, saturating instead of overflowing.
int LeadingValue(const char* digits)
{
    // strtol sets errno only on failure, so an old ERANGE would otherwise look like an overflow.
    errno = 0;
    const long value = std::strtol(digits, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

int STR_ReadKeyValue(const char** cursor, char* key, u32 keySize)
{
    constexpr u32 kNumberSize = 32;
    char number[kNumberSize] = {};
    const char* p = *cursor;

    while (*p && !IsAlphaNumeric(*p)) {
        ++p;
    }
    if (key && keySize > 0) {
        u32 length = 0;
        while (*p && *p != ' ' && *p != '=') {
            // Keeps a byte for the terminator; the cursor still passes the whole word.
            if (length + 1 < keySize) {
                key[length++] = *p;
            }
            ++p;
        }
        key[length] = '\0';
    }
    while (*p && !IsDigit(*p)) {
        ++p;
    }
    u32 length = 0;
    // Letters are taken too, so a suffix as in "100ms" is passed over with its number, while the
    // conversion stops at the m.
    while (IsAlphaNumeric(*p)) {
        if (length + 1 < kNumberSize) {
            number[length++] = *p;
        }
        ++p;
    }
    *cursor = p;
    return LeadingValue(number);
}

const char* STR_NextLine(const char* p, int remaining)
{
    bool lineEnded = false;
    for (int i = 0; i < remaining; ++i) {
        const char c = p[i];
        if (c == '\0') {
            return nullptr;
        }
        // A run of CR and LF characters counts as one line end, so CRLF works and empty lines are
        // skipped.
        if (c == '\r' || c == '\n') {
            lineEnded = true;
        } else if (lineEnded) {
            return p + i;
        }
    }
    return nullptr;
}

const char* STR_SkipBlank(const char* p)
{
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

float NUM_ApplyOp(int op, float a, float b)
{
    switch (op) {
    case 1:
        return a * b;
    case 2:
        return std::fabs(static_cast<double>(b)) < 1e-4 ? 0.0f : a / b;
    default:
        return a + b;
    }
}
