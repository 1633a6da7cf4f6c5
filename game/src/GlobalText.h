// The UI texts of the front end by id, in the language of the engine
// settings: code page 932 (Japanese) or ASCII (English) with "\n" breaks.
#pragma once

#include "Core/OrbTypes.h"

constexpr u32 GTEXT_COUNT = 88;

// The text of id base + index. An id above 87 is a programming error: it
// is reported as an error line and gives an empty text.
const char* GetGText(s32 base, s32 index);
