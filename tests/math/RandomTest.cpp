/*
 * Checks the random generator against independent sources: published outputs, the standard
 * library's Mersenne Twister and a twin generator with the same seed. A draw is a 32-bit output
 * reduced modulo 32767, so expected values get the same reduction. Twins have to make matching
 * draws in matching order, because one extra draw on either side shifts the comparisons that
 * follow.
 */
#include "Utility/OrbMathFunction.h"
#include "Utility/OrbRandom.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace {

// A generator whose state a test can fill, to check the recurrence and the
// tempering against published output of other seedings.
class StateRandom : public Orb::Random {
public:
    // The state needs at least kStateSize words. Setting the index to kRegenerate makes the next
    // draw rebuild the block first, as the reference generator does after seeding.
    void Load(const std::vector<u32>& state)
    {
        for (s32 i = 0; i < kStateSize; ++i) {
            mt[i] = state[i];
        }
        index = kRegenerate;
    }
    void Unseed() { index = kUnseeded; }
};

// The 2002 reference seeding by one word.
std::vector<u32> InitGenrand(u32 seed)
{
    std::vector<u32> mt(624);
    mt[0] = seed;
    for (u32 i = 1; i < 624; ++i) {
        // The product is meant to wrap at 32 bits; unsigned arithmetic guarantees that.
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    }
    return mt;
}

// The 2002 reference seeding by a key.
std::vector<u32> InitByArray(const std::vector<u32>& key)
{
    std::vector<u32> mt = InitGenrand(19650218u);
    u32 i = 1;
    u32 j = 0;
    for (u32 k = 624; k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + j;
        if (++i >= 624) {
            // Word 0 takes over the last word before i restarts at 1, because the next step reads
            // mt[i - 1].
            mt[0] = mt[623];
            i = 1;
        }
        if (++j >= key.size()) {
            j = 0;
        }
    }
    // i carries on from where the first pass left it; restarting it at 1 would give a different
    // state.
    for (u32 k = 623; k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
        if (++i >= 624) {
            mt[0] = mt[623];
            i = 1;
        }
    }
    // A fixed top bit guarantees a state that is not all zero, from which the recurrence could
    // never leave zero.
    mt[0] = 0x80000000u;
    return mt;
}

TEST(Random, RecurrenceAndTemperingMatchThePublishedOutputs)
{
    struct Case {
        const char* name;
        std::vector<u32> state;
        std::vector<u32> outputs;
    };
    const Case cases[] = {
        {"one word 5489", InitGenrand(5489u), {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u}},
        {"key 0x123 0x234 0x345 0x456",
         InitByArray({0x123u, 0x234u, 0x345u, 0x456u}),
         {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u, 3344332714u, 3355579695u, 227628506u,
          810200273u, 2591290167u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateRandom random;
        random.Load(c.state);
        for (u32 output : c.outputs) {
            EXPECT_EQ(random.get(), static_cast<s32>(output % 32767u));
        }
    }
}

TEST(Random, ItsOwnSeedingFollowsTheMultiplier69069OverSeveralRegenerations)
{
    // The standard library's engine takes a raw state; give it the state of
    // the 69069 seeding and compare three state regenerations' worth.
    for (u32 seed : {4357u, 5u, 0xDEADBEEFu}) {
        std::stringstream state;
        u32 word = seed;
        for (int i = 0; i < 624; ++i) {
            state << word << ' ';
            word *= 69069u;
        }
        // The trailing 624 is the position within the state, past its last word, so the engine
        // regenerates before its first output.
        state << 624;
        std::mt19937 reference;
        state >> reference;

        Orb::Random random;
        random.setSeed(seed);
        // Three blocks make 1872 draws, so regeneration is also checked on states it produced
        // itself.
        for (int i = 0; i < 3 * 624; ++i) {
            ASSERT_EQ(random.get(), static_cast<s32>(reference() % 32767u)) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(Random, SeedsAtConstructionAndRestartsOnReseeding)
{
    // A generator that was given no seed has to behave like one seeded with 5. The 700 draws pass
    // the block size of 624, so reseeding happens 76 draws into the second block and has to
    // discard that position as well as the words.
    Orb::Random fresh;
    Orb::Random seeded;
    seeded.setSeed(5);
    std::vector<s32> first;
    for (int i = 0; i < 700; ++i) {
        first.push_back(fresh.get());
        EXPECT_EQ(first.back(), seeded.get());
    }
    fresh.setSeed(5);
    for (int i = 0; i < 700; ++i) {
        EXPECT_EQ(fresh.get(), first[i]);
    }

    // A generator that was never seeded starts from 4357.
    StateRandom unseeded;
    unseeded.Unseed();
    Orb::Random by4357;
    by4357.setSeed(4357);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(unseeded.get(), by4357.get());
    }
}

// Both generators start from the same seed and advance by one draw per round. Even getInt(3, 3),
// whose result is fixed, has to use up a draw, or the next rounds would compare different numbers.
TEST(Random, RangesFollowTheRawDraw)
{
    Orb::Random raw;
    Orb::Random ranged;
    for (int i = 0; i < 5000; ++i) {
        const s32 r = raw.get();
        switch (i % 4) {
        case 0:
            // Draws run from 0 to 32766, and 0..1 splits them in the middle: up to 16383 gives 0,
            // from 16384 gives 1.
            EXPECT_EQ(ranged.getInt(0, 1), r >= 16384 ? 1 : 0) << r;
            break;
        case 1:
            EXPECT_EQ(ranged.getInt(3, 3), 3);
            break;
        case 2: {
            const f32 f = ranged.getFloat();
            EXPECT_EQ(f, static_cast<f32>(r / 32767.0));
            // The largest draw gives 32766 / 32767, so 1 is not reached.
            EXPECT_LT(f, 1.0f);
            break;
        }
        default: {
            const s32 v = ranged.getInt(-5, 5);
            EXPECT_GE(v, -5);
            EXPECT_LE(v, 5);
            break;
        }
        }
    }
    EXPECT_EQ(ranged.getFloatRange(2.0f, 2.0f), 2.0f);
}

// The twin repeats the wrappers' calls in the same order. The last comparison reads S_Random
// directly, which shows that the wrappers used that generator and drew no more than the twin did.
TEST(Random, NumWrappersDrawFromTheGlobalGenerator)
{
    NUM_RandSeed(1234);
    Orb::Random twin;
    twin.setSeed(1234);
    EXPECT_EQ(NUM_RandInt(10, 20), twin.getInt(10, 20));
    EXPECT_EQ(NUM_RandFloat(), twin.getFloat());
    EXPECT_EQ(NUM_RandFloatRange(-1.0f, 1.0f), twin.getFloatRange(-1.0f, 1.0f));
    EXPECT_EQ(S_Random.get(), twin.get());
}

} // namespace
