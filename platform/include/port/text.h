// Conversions between the engine's UTF-8 and the game data's code page 932.
#pragma once

#include <cstddef>
#include <string>

// Valid UTF-8 is returned as it is; anything else is read as code page 932.
std::string TEXT_ToUtf8(const char* text);
// UTF-8 to code page 932 bytes (unmappable characters become "?").
std::string TEXT_Cp932FromUtf8(const char* text);
// Wide text (one code point per wchar_t) to UTF-8 in `out` (`capacity`
// bytes, always terminated, cut before a character that does not fit).
void TEXT_WideToUtf8(const wchar_t* text, char* out, std::size_t capacity);
