/*
 * Draws numbers from a table of 624 words, consumed one at a time. Seeding fills the table but
 * marks it as used up, so the next draw regenerates it first. Equal seeds therefore give equal
 * sequences.
 */
#include "Utility/OrbRandom.h"

namespace Orb {

namespace {

constexpr s32 kShift = 397;
constexpr u32 kTwist = 0x9908B0DFu;
constexpr u32 kUpperMask = 0x80000000u;
constexpr u32 kLowerMask = 0x7FFFFFFFu;

u32 Twist(u32 upper, u32 lower, u32 far)
{
    const u32 y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kTwist : 0u);
}

} // namespace

Random::Random() : mt{}, index(kUnseeded)
{
    setSeed(5);
}

void Random::setSeed(u32 seed)
{
    mt[0] = seed;
    for (s32 i = 1; i < kStateSize; ++i) {
        mt[i] = 69069u * mt[i - 1];
    }
    index = kRegenerate;
}

void Random::Regenerate()
{
    s32 k = 0;
    for (; k < kStateSize - kShift; ++k) {
        mt[k] = Twist(mt[k], mt[k + 1], mt[k + kShift]);
    }
    // Here k + 397 runs past the end, so the index wraps to words already regenerated above; the
    // ascending order matters.
    for (; k < kStateSize - 1; ++k) {
        mt[k] = Twist(mt[k], mt[k + 1], mt[k + kShift - kStateSize]);
    }
    mt[kStateSize - 1] = Twist(mt[kStateSize - 1], mt[0], mt[kShift - 1]);
    index = 0;
}

s32 Random::get()
{
    if (index >= kStateSize) {
        if (index == kUnseeded) {
            setSeed(4357);
        }
        Regenerate();
    }
    u32 y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return static_cast<s32>(y % 32767u);
}

s32 Random::getInt(s32 lo, s32 hi)
{
    const f64 span = static_cast<f64>(hi - lo) + 1.0;
    // A draw is at most 32766, so the quotient stays below span: for 0..9, 32766 * 10 / 32768 is
    // cut to 9. hi - lo must fit an s32.
    return lo + static_cast<s32>(static_cast<f64>(get()) * span / 32768.0);
}

f32 Random::getFloat()
{
    return static_cast<f32>(get() / 32767.0);
}

f32 Random::getFloatRange(f32 lo, f32 hi)
{
    const f32 f = static_cast<f32>(get() / 32767.0);
    return lo + (hi - lo) * f;
}

} // namespace Orb

Orb::Random S_Random;
