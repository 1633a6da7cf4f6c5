/*
 * Turns a byte stream into a 16-byte digest: MD5Init sets the starting state, MD5Update takes
 * pieces of any size, and MD5Final closes the message. Whole 64-byte blocks go straight to
 * MD5Transform, while a remainder waits in the context's buffer. Its fill level is not stored but
 * follows from the byte count modulo 64, so count and buffer must change together.
 */
#include "Utility/OrbMD5.h"

#include <cstring>

namespace {

constexpr u32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The row is the round, the column the step modulo 4.
constexpr u32 kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The count must lie in 1..31, since a shift by 32 is undefined; kShift stays within 4..23.
constexpr u32 RotateLeft(u32 value, u32 count)
{
    return (value << count) | (value >> (32 - count));
}

void StoreLittleEndian(u8* out, u32 value)
{
    out[0] = static_cast<u8>(value);
    out[1] = static_cast<u8>(value >> 8);
    out[2] = static_cast<u8>(value >> 16);
    out[3] = static_cast<u8>(value >> 24);
}

} // namespace

void MD5Init(MD5Context* context)
{
    context->total[0] = 0;
    context->total[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
}

void MD5Transform(u32 state[4], const u8 block[64])
{
    u32 words[16];
    for (int i = 0; i < 16; ++i) {
        const u8* p = block + i * 4;
        // Assembling the word from bytes makes the result independent of the machine's byte order
        // and the block's alignment.
        words[i] = static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
                   (static_cast<u32>(p[3]) << 24);
    }
    u32 a = state[0];
    u32 b = state[1];
    u32 c = state[2];
    u32 d = state[3];
    for (u32 step = 0; step < 64; ++step) {
        const u32 round = step / 16;
        u32 f = 0;
        u32 index = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            index = step;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // Each round reads all sixteen words once in its own order; here steps 16, 17 and 18
            // take words 1, 6 and 11.
            index = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            index = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            index = (7 * step) % 16;
            break;
        }
        const u32 rotated = RotateLeft(a + f + kSine[step] + words[index], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Update(MD5Context* context, const u8* data, u32 length)
{
    if (length == 0) {
        return;
    }
    // Taken before the total grows, because it describes the buffer as the previous call left it.
    const u32 buffered = context->total[0] & 63;
    context->total[0] += length;
    // An unsigned sum smaller than one of its addends has wrapped, so a carry goes to the high
    // word.
    if (context->total[0] < length) {
        ++context->total[1];
    }
    u32 offset = 0;
    if (buffered != 0) {
        // With 60 bytes buffered the room is 4: a piece of 3 is just stored, while a piece of 10
        // completes the block with 4 bytes and leaves 6 for the buffer.
        const u32 room = 64 - buffered;
        if (length < room) {
            std::memcpy(context->buffer + buffered, data, length);
            return;
        }
        std::memcpy(context->buffer + buffered, data, room);
        MD5Transform(context->state, context->buffer);
        offset = room;
    }
    for (; length - offset >= 64; offset += 64) {
        MD5Transform(context->state, data + offset);
    }
    if (offset < length) {
        std::memcpy(context->buffer, data + offset, length - offset);
    }
}

void MD5Final(MD5Context* context, u8 digest[16])
{
    static const u8 kPadding[64] = {0x80};
    // The bit count is taken before padding changes the byte count.
    const u32 low = context->total[0];
    const u32 high = context->total[1];
    u8 bits[8];
    StoreLittleEndian(bits, low << 3);
    // Bytes times 8 as a 64-bit number; low >> 29 recovers the three bits that the shift of the
    // low word drops.
    StoreLittleEndian(bits + 4, (high << 3) | (low >> 29));
    const u32 buffered = low & 63;
    // Pads up to 8 bytes short of a block end, where the length goes. With 3 bytes buffered that
    // takes 53; with 60 it takes 60, running through a second block to 120. The result is 1..64,
    // which kPadding can always supply.
    MD5Update(context, kPadding, buffered < 56 ? 56 - buffered : 120 - buffered);
    MD5Update(context, bits, 8);
    for (int i = 0; i < 4; ++i) {
        StoreLittleEndian(digest + i * 4, context->state[i]);
    }
}
