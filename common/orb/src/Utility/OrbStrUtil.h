// Scanning loose text of keys, equals signs and numbers ("loop=100 len=250").
#pragma once

#include "Core/OrbTypes.h"

// Reads the next whole number after *cursor and moves the cursor past it.
// Signs and decimal points are passed over, so the result is never
// negative; digits beyond 31 are skipped and a value too large for an int
// gives INT_MAX. With a key buffer of keySize bytes, the word before the
// number (up to a space or "=") is copied into it, cut to fit and always
// terminated. Every scan stops at the zero byte: a text without a number
// gives 0 with the cursor on its end.
int STR_ReadKeyValue(const char** cursor, char* key = nullptr, u32 keySize = 0);

// Start of the line after the one at p, looking at most `remaining`
// characters; null when the count or the text (its zero byte) ends first.
const char* STR_NextLine(const char* p, int remaining);

// First character that is neither a space nor a tab.
const char* STR_SkipBlank(const char* p);

// op 1: a * b; op 2: a / b, or 0 when |b| < 1e-4; any other op: a + b.
float NUM_ApplyOp(int op, float a, float b);
