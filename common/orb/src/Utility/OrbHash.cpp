/*
 * Folds bytes into one word; a length of 0 returns the starting value.
 */
#include "Utility/OrbHash.h"

u32 HASH_Fnv1(const u8* data, u32 length, u32 seed)
{
    if (!data) {
        return 0;
    }
    u32 hash = seed ? seed : 0x811C9DC5u;
    for (u32 i = 0; i < length; ++i) {
        hash *= 16777619u;
        hash ^= data[i];
    }
    return hash;
}
