/*
 * Steps one linear congruential state per channel, wrapping at 32 bits, and scales its upper 16
 * bits into the ranges asked for.
 */
#include "KIV/KIV_Random.h"

#include <cstdlib>

u32 KIV_RandSeed[2] = {0, 0};

void KIV_SetRandSeed(int channel, u32 seed)
{
    KIV_RandSeed[channel] = seed != 0 ? seed : 1;
    std::srand(KIV_RandSeed[channel]);
}

u32 KIV_Rand(int channel)
{
    KIV_RandSeed[channel] = KIV_RandSeed[channel] * 214013u + 2531011u;
    return KIV_RandSeed[channel] >> 16;
}

int KIV_RandInt(int channel, int lo, int hi)
{
    const u32 r = KIV_Rand(channel);
    // Scales without a modulo: for 10..20, a draw of 32768 gives 327680 >> 16 = 5, so 15.
    return lo + static_cast<int>((r * static_cast<u32>(hi - lo)) >> 16);
}

f32 KIV_RandFloat(int channel, f32 lo, f32 hi)
{
    const u32 r = KIV_Rand(channel);
    return lo + (hi - lo) * static_cast<f32>(r) / 65536.0f;
}

f32 KIV_Rand01(int channel)
{
    return static_cast<f32>(KIV_Rand(channel)) / 65536.0f;
}

f32 KIV_RandSigned(int channel)
{
    return static_cast<f32>(2 * KIV_Rand(channel)) / 65536.0f - 1.0f;
}
