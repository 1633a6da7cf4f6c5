// MD5 digests (RFC 1321) over a caller-owned context.
#pragma once

#include "Core/OrbTypes.h"

struct MD5Context {
    u32 total[2]; // bytes hashed so far, low word first
    u32 state[4];
    u8 buffer[64]; // the incomplete block
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const u8* data, u32 length);
// Pads, appends the bit length and writes the digest; the context is left as it is.
void MD5Final(MD5Context* context, u8 digest[16]);
// One compression step over a 64-byte block.
void MD5Transform(u32 state[4], const u8 block[64]);
