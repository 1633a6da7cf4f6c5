/*
 * Builds report text with printf-style formatting and hands it to the logger in pieces short
 * enough not to be cut.
 */
#include "OrbReportText.h"

#include <cstdarg>
#include <cstdio>

namespace Orb::SystemReport {

void Append(Text& text, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0) {
        return;
    }
    // The length excludes the terminator, so 1023 bytes still fit and 1024 take the longer way
    // below.
    if (static_cast<std::size_t>(length) < sizeof(buffer)) {
        text.append(buffer, static_cast<std::size_t>(length));
        return;
    }
    Text longer(static_cast<std::size_t>(length) + 1, '\0');
    // The first pass used up the argument list, so it is started again.
    va_start(args, format);
    std::vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    longer.resize(static_cast<std::size_t>(length));
    text += longer;
}

void Print(const Text& text)
{
    // The logger cuts each text at Logger::kMaxText bytes.
    constexpr std::size_t kChunk = 400;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == Text::npos ? text.size() : end + 1;
        // The newline counts as part of the line. An ASCII line of 900 bytes goes out as 400, 400
        // and 100.
        if (end - start > kChunk) {
            end = start + kChunk;
            // Never split a UTF-8 character.
            while (end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
                --end;
            }
        }
        const Text line = text.substr(start, end - start);
        Logger::Print("%s", line.c_str());
        start = end;
    }
}

} // namespace Orb::SystemReport
