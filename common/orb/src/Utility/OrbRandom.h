// The engine's pseudo-random generator: MT19937 as in its 1998 reference
// form (state seeded by the multiplier 69069), every output reduced modulo
// 32767.
#pragma once

#include "Core/OrbTypes.h"

namespace Orb {

class Random {
public:
    // Seeded with 5.
    Random();
    virtual ~Random() = default;

    void setSeed(u32 seed);
    // One output in 0..32766.
    s32 get();
    // lo..hi inclusive.
    s32 getInt(s32 lo, s32 hi);
    // 0 <= result < 1.
    f32 getFloat();
    f32 getFloatRange(f32 lo, f32 hi);

protected:
    static constexpr s32 kStateSize = 624;
    // State regenerated before the next draw.
    static constexpr s32 kRegenerate = kStateSize;
    // Never seeded: the first draw seeds with 4357.
    static constexpr s32 kUnseeded = kStateSize + 1;

    u32 mt[kStateSize];
    s32 index;

private:
    void Regenerate();
};

} // namespace Orb

// The engine's global generator, reached through the NUM_Rand functions.
extern Orb::Random S_Random;
