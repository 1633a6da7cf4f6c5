/*
 * Exercises the heap through its public calls and judges it mainly by its own accounting. The
 * fixture creates a 2 MiB space and records its usage while untouched; tests then allocate, resize
 * and free, and compare later usage with that baseline to show that nothing leaked. Small blocks
 * live in segments counted by arena, while big ones normally get direct regions counted by hblkhd.
 * Tests of creation, refusals and parameters build their own spaces, and the death tests at the
 * end corrupt or misuse blocks and expect the process to abort.
 */
#include "Core/OrbHeap.h"
#include "port/os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Heap = Orb::Memory::Heap;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Works for powers of two only, since alignment - 1 must be a mask of low bits: for 16 the mask is
// 15, and address 0x1008 leaves 8, so it is not aligned.
bool Aligned(const void* p, std::size_t alignment)
{
    return (reinterpret_cast<std::uintptr_t>(p) & (alignment - 1)) == 0;
}

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        space = Heap::Create(2 * kMiB, 0);
        ASSERT_NE(space, nullptr);
        // Baseline for the tests; it must be taken before the first allocation.
        fresh = Heap::GetUsage(space);
    }
    void TearDown() override
    {
        // TearDown also runs when the ASSERT in SetUp failed, and then there is no space to
        // destroy.
        if (space) {
            Heap::Destroy(space);
        }
    }
    Heap::Space* space = nullptr;
    Heap::Usage fresh{};
};

TEST_F(HeapTest, FreshSpaceHasOneFreeChunkAndOnlyItsHeaderInUse)
{
    EXPECT_EQ(fresh.ordblks, 1u);
    EXPECT_EQ(fresh.uordblks, Heap::SpaceOverhead());
    EXPECT_EQ(fresh.hblkhd, 0u);
    EXPECT_EQ(fresh.arena, Heap::Footprint(space));
    // keepcost is the free room at the top of the space. With a single free chunk it equals all
    // the free bytes.
    EXPECT_EQ(fresh.keepcost, fresh.fordblks);
    // One region: capacity plus overhead rounded up to the granularity.
    EXPECT_EQ(Heap::Footprint(space) % Heap::Granularity(), 0u);
    EXPECT_GE(Heap::Footprint(space), 2 * kMiB);
}

TEST_F(HeapTest, LargeRequestGetsADirectRegionGivenBackOnFree)
{
    // Beyond the space's room, and within it: a big block never stays
    // resident in the space once freed.
    for (const std::size_t size : {3 * kMiB, kMiB}) {
        void* big = Heap::Malloc(space, size);
        ASSERT_NE(big, nullptr) << size;
        EXPECT_TRUE(Aligned(big, 16));
        std::memset(big, 0xAB, size);
        const Heap::Usage usage = Heap::GetUsage(space);
        EXPECT_GE(usage.hblkhd, size) << size;
        EXPECT_EQ(usage.arena, fresh.arena) << size;
        EXPECT_EQ(usage.fordblks, fresh.fordblks) << size;
        Heap::Free(space, big);
        EXPECT_EQ(Heap::GetUsage(space).hblkhd, 0u);
        EXPECT_EQ(Heap::Footprint(space), fresh.arena);
        // The peak keeps counting the direct region after it is gone, while Footprint has already
        // dropped back.
        EXPECT_GE(Heap::MaxFootprint(space), fresh.arena + size);
    }
}

TEST_F(HeapTest, SmallRequestsBeyondCapacityTakeFurtherRegionsAndGiveThemBack)
{
    std::vector<void*> blocks;
    // 1000 blocks of 4096 bytes are 4,096,000 bytes, nearly twice the 2,097,152 of capacity, so
    // this loop already outgrows the first region.
    for (int i = 0; i < 1000; ++i) {
        void* p = Heap::Malloc(space, 4096);
        ASSERT_NE(p, nullptr);
        std::memset(p, i & 0xFF, 4096);
        blocks.push_back(p);
    }
    for (int i = 0; i < 1000; ++i) {
        // Each block was filled with its own index, so a wrong last byte means that a later block
        // overlaps it.
        ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[4095], i & 0xFF);
    }
    // Filling the first region plus this many more takes further regions.
    for (int i = 0; i < 200; ++i) {
        void* p = Heap::Malloc(space, 4096);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
    }
    EXPECT_GT(Heap::GetUsage(space).arena, fresh.arena);
    for (void* p : blocks) {
        Heap::Free(space, p);
    }
    // Regions that have become wholly free may still be held at this point; trimming returns them,
    // so the figures can be compared with the baseline.
    Heap::Trim(space, 0);
    const Heap::Usage after = Heap::GetUsage(space);
    // Only the first region is left, whole and free again.
    EXPECT_EQ(after.arena, fresh.arena);
    EXPECT_EQ(Heap::Footprint(space), fresh.arena);
    EXPECT_EQ(after.uordblks, Heap::SpaceOverhead());
}

TEST_F(HeapTest, PeriodicScanReleasesWhollyFreeSegmentsWithoutTrim)
{
    std::vector<void*> blocks;
    // Allocates until a second segment appears. The block size must stay below the direct
    // threshold: direct regions leave arena unchanged, and the loop would then run on until an
    // allocation failed.
    while (Heap::GetUsage(space).arena == fresh.arena) {
        void* p = Heap::Malloc(space, 60000);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
    }
    for (void* p : blocks) {
        Heap::Free(space, p);
    }
    // Enough counted frees reach the release scan.
    for (int i = 0; i < 4096; ++i) {
        Heap::Free(space, Heap::Malloc(space, 32));
    }
    EXPECT_EQ(Heap::GetUsage(space).arena, fresh.arena);
}

TEST_F(HeapTest, BlockFreedThroughAnotherSpaceReturnsToItsOwn)
{
    Heap::Space* other = Heap::Create(0, 0);
    ASSERT_NE(other, nullptr);
    const Heap::Usage otherFresh = Heap::GetUsage(other);
    void* p = Heap::Malloc(space, 1000);
    ASSERT_NE(p, nullptr);
    // The owner is found from the block and not from the space passed in, so the bytes return to
    // the first space and the other's count does not move.
    Heap::Free(other, p);
    EXPECT_EQ(Heap::GetUsage(space).uordblks, fresh.uordblks);
    EXPECT_EQ(Heap::GetUsage(other).uordblks, otherFresh.uordblks);
    Heap::Destroy(other);
}

TEST_F(HeapTest, DestroyReturnsTheSumOfItsSegmentRegions)
{
    Heap::Space* grown = Heap::Create(64 * 1024, 0);
    ASSERT_NE(grown, nullptr);
    // 800,000 bytes in a space made for 65,536 force it to grow. The blocks stay allocated,
    // because Destroy has to release regions with live blocks in them.
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(Heap::Malloc(grown, 8000), nullptr);
    }
    // Read before Destroy, after which the space can no longer be asked.
    const std::size_t arena = Heap::GetUsage(grown).arena;
    EXPECT_GT(arena, Heap::Granularity());
    EXPECT_EQ(Heap::Destroy(grown), arena);
}

TEST_F(HeapTest, AlignedRequestsAndZeroSizes)
{
    void* zeroA = Heap::Malloc(space, 0);
    void* zeroB = Heap::Malloc(space, 0);
    ASSERT_NE(zeroA, nullptr);
    ASSERT_NE(zeroB, nullptr);
    // Zero-sized requests still yield distinct blocks, each of which has to be freed.
    EXPECT_NE(zeroA, zeroB);
    for (std::size_t alignment : {1u, 8u, 16u, 32u, 64u, 100u, 4096u}) {
        void* p = Heap::Memalign(space, alignment, 100);
        ASSERT_NE(p, nullptr) << alignment;
        // Computes the alignment that is really due: at least 16, otherwise the next power of two.
        // 1 and 8 give 16, and 100 goes through 32 and 64 to 128. Checking against 100 itself
        // would break Aligned's mask.
        std::size_t expected = 16;
        while (expected < alignment) {
            expected <<= 1;
        }
        EXPECT_TRUE(Aligned(p, expected)) << alignment;
        std::memset(p, 0x5A, 100);
        Heap::Free(space, p);
    }
    void* bigAligned = Heap::Memalign(space, 4096, 3 * kMiB);
    ASSERT_NE(bigAligned, nullptr);
    EXPECT_TRUE(Aligned(bigAligned, 4096));
    std::memset(bigAligned, 1, 3 * kMiB);
    Heap::Free(space, bigAligned);
    Heap::Free(space, zeroA);
    Heap::Free(space, zeroB);
    EXPECT_EQ(Heap::GetUsage(space).uordblks, fresh.uordblks);
    EXPECT_EQ(Heap::GetUsage(space).hblkhd, 0u);
}

TEST_F(HeapTest, ReallocKeepsContentsWhetherInPlaceOrMoved)
{
    // Realloc of a null pointer acts as Malloc.
    unsigned char* p = static_cast<unsigned char*>(Heap::Realloc(space, nullptr, 100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) {
        p[i] = static_cast<unsigned char>(i);
    }
    void* blocker = Heap::Malloc(space, 64); // forces the next growth to move
    p = static_cast<unsigned char*>(Heap::Realloc(space, p, 5000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(p[i], i);
    }
    // Shrinking keeps the first 40 bytes only, so from here on the checks stop at 40.
    p = static_cast<unsigned char*>(Heap::Realloc(space, p, 40));
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(p[i], i);
    }
    p = static_cast<unsigned char*>(Heap::Realloc(space, p, 4 * kMiB)); // into a direct region
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(p[i], i);
    }
    Heap::Free(space, p);
    Heap::Free(space, blocker);
    EXPECT_EQ(Heap::GetUsage(space).uordblks, fresh.uordblks);
}

TEST_F(HeapTest, RandomWorkloadKeepsBlocksIntactAndAccountsEveryByte)
{
    struct Block {
        unsigned char* p;
        std::size_t size;
        unsigned char fill;
    };
    // The fixed seed repeats the same sequence of steps on each run, so a failure can be
    // reproduced.
    std::mt19937 random(12345);
    std::vector<Block> live;
    auto check = [](const Block& b) {
        // Samples every seventh byte to keep 20000 steps quick; as 7 is odd, the samples fall on
        // changing offsets within the 16-byte units.
        for (std::size_t i = 0; i < b.size; i += 7) {
            if (b.p[i] != b.fill) {
                return false;
            }
        }
        return true;
    };
    for (int step = 0; step < 20000; ++step) {
        const int action = static_cast<int>(random() % 10);
        // Of the ten actions, 0 to 4 allocate, 5 to 7 free and 8 to 9 resize. An empty list must
        // allocate, since the other branches take a remainder by live.size().
        if (action < 5 || live.empty()) {
            std::size_t size = random() % 2000;
            // About one allocation in fifty is between 200000 and 599999 bytes, which mixes big
            // blocks with the small ones.
            if (random() % 50 == 0) {
                size = 200000 + random() % 400000;
            }
            Block b{static_cast<unsigned char*>(Heap::Malloc(space, size)), size, static_cast<unsigned char>(random())};
            ASSERT_NE(b.p, nullptr);
            ASSERT_TRUE(Aligned(b.p, 16));
            ASSERT_GE(Heap::UsableSize(b.p), size);
            std::memset(b.p, b.fill, size);
            live.push_back(b);
        } else if (action < 8) {
            const std::size_t index = random() % live.size();
            ASSERT_TRUE(check(live[index]));
            Heap::Free(space, live[index].p);
            // The order of live blocks does not matter, so the last one fills the gap instead of
            // shifting the rest.
            live[index] = live.back();
            live.pop_back();
        } else {
            Block& b = live[random() % live.size()];
            ASSERT_TRUE(check(b));
            const std::size_t size = random() % 3000;
            b.p = static_cast<unsigned char*>(Heap::Realloc(space, b.p, size));
            ASSERT_NE(b.p, nullptr);
            // Only the smaller of both sizes survives: going from 1500 to 400 or from 400 to 1500
            // keeps 400 bytes.
            const std::size_t kept = b.size < size ? b.size : size;
            for (std::size_t i = 0; i < kept; i += 7) {
                ASSERT_EQ(b.p[i], b.fill);
            }
            b.size = size;
            // Refills the whole block, because bytes gained by growing hold no known value and the
            // next check would fail on them.
            std::memset(b.p, b.fill, size);
        }
    }
    for (const Block& b : live) {
        ASSERT_TRUE(check(b));
        Heap::Free(space, b.p);
    }
    Heap::Trim(space, 0);
    const Heap::Usage after = Heap::GetUsage(space);
    EXPECT_EQ(after.uordblks, Heap::SpaceOverhead());
    EXPECT_EQ(after.ordblks, 1u); // everything coalesced back into the top
}

TEST_F(HeapTest, IndependentGroupsAreSeparatelyFreeable)
{
    void* ownArray[3];
    void** zeroed = Heap::IndependentCalloc(space, 3, 40, ownArray);
    // With a caller's array the pointers are stored there and that same array is returned, so only
    // the three elements need freeing.
    ASSERT_EQ(zeroed, ownArray);
    for (void* p : ownArray) {
        ASSERT_NE(p, nullptr);
        EXPECT_GE(Heap::UsableSize(p), 40u);
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(static_cast<unsigned char*>(p)[i], 0);
        }
    }
    const std::size_t sizes[] = {10, 300, 7};
    // With no array given, the pointer array is itself allocated from the space and must be freed
    // as well.
    void** group = Heap::IndependentComalloc(space, 3, sizes, nullptr);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(group[i], nullptr);
        EXPECT_GE(Heap::UsableSize(group[i]), sizes[i]);
        std::memset(group[i], 0x11 * (i + 1), sizes[i]);
    }
    // Both groups are freed out of order and interleaved, to show that each element is a full
    // block of its own. The array group goes last because its elements are read from it until
    // then.
    Heap::Free(space, ownArray[1]);
    Heap::Free(space, group[0]);
    Heap::Free(space, ownArray[0]);
    Heap::Free(space, group[2]);
    Heap::Free(space, ownArray[2]);
    Heap::Free(space, group[1]);
    Heap::Free(space, group);
    EXPECT_EQ(Heap::GetUsage(space).uordblks, fresh.uordblks);
}

TEST_F(HeapTest, TrackingLargeChunksKeepsThemInSegments)
{
    // The call returns the previous setting: 0 here, and 1 when tracking is switched off below.
    EXPECT_EQ(Heap::TrackLargeChunks(space, 1), 0);
    void* big = Heap::Malloc(space, 3 * kMiB);
    ASSERT_NE(big, nullptr);
    const Heap::Usage usage = Heap::GetUsage(space);
    EXPECT_EQ(usage.hblkhd, 0u);
    // A 3 MiB block would normally get a direct region; with tracking on, the segments must grow
    // to hold it.
    EXPECT_GT(usage.arena, 3 * kMiB);
    Heap::Free(space, big);
    EXPECT_EQ(Heap::TrackLargeChunks(space, 0), 1);
}

TEST(HeapSpace, BuiltInsideACallersBuffer)
{
    alignas(16) static unsigned char buffer[64 * 1024];
    Heap::Space* space = Heap::CreateWithBase(buffer, sizeof(buffer), 0);
    ASSERT_NE(space, nullptr);
    void* p = Heap::Malloc(space, 1000);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(static_cast<unsigned char*>(p), buffer);
    EXPECT_LT(static_cast<unsigned char*>(p), buffer + sizeof(buffer));
    Heap::Free(space, p);
    EXPECT_EQ(Heap::Destroy(space), 0u); // the caller's buffer is not released
    // 64 bytes cannot hold even the space's own bookkeeping, so creation is refused.
    EXPECT_EQ(Heap::CreateWithBase(buffer, 64, 0), nullptr);
}

TEST(HeapSpace, RefusalsAndParameters)
{
    // So close to the largest size that adding the overhead and rounding up would wrap round to a
    // small number.
    EXPECT_EQ(Heap::Create(~std::size_t(0) - 100, 0), nullptr);
    OS_FailNextVirtualAllocs(1);
    EXPECT_EQ(Heap::Create(1000, 0), nullptr);

    Heap::Space* space = Heap::Create(0, 0);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(Heap::Footprint(space), Heap::Granularity());
    // The direct region, the extension and the new segment are all refused.
    OS_FailNextVirtualAllocs(3);
    EXPECT_EQ(Heap::Malloc(space, 3 * kMiB), nullptr);
    EXPECT_EQ(Heap::Malloc(space, ~std::size_t(0) / 2), nullptr);
    // Refused requests must leave the space usable for ordinary ones.
    EXPECT_NE(Heap::Malloc(space, 100), nullptr);
    Heap::Destroy(space);

    // 196608 is a multiple of 65536 but no power of two; 512 is a power of two but too small.
    // SetParam takes no space, so an accepted value is not tied to one.
    EXPECT_EQ(Heap::SetParam(Heap::PARAM_GRANULARITY, 3 * 65536), 0);
    EXPECT_EQ(Heap::SetParam(Heap::PARAM_GRANULARITY, 512), 0);
    EXPECT_EQ(Heap::SetParam(42, 1), 0);
    EXPECT_EQ(Heap::SetParam(Heap::PARAM_DIRECT_THRESHOLD, 0x40000), 1);
}

using HeapDeathTest = HeapTest;

TEST_F(HeapDeathTest, DoubleFreeAborts)
{
    void* p = Heap::Malloc(space, 100);
    Heap::Free(space, p);
    // EXPECT_DEATH runs the second free in a child process, so the abort leaves this process and
    // its space intact for TearDown.
    EXPECT_DEATH(Heap::Free(space, p), "freed twice");
}

TEST_F(HeapDeathTest, ForeignBlockAborts)
{
    alignas(16) static unsigned char notABlock[64] = {};
    // The pointer lies 16 bytes into the buffer so that the words before it, where a block's
    // header would be, are readable zeros.
    EXPECT_DEATH(Heap::Free(space, notABlock + 16), "");
}

TEST_F(HeapDeathTest, OverrunIntoTheFooterAborts)
{
    unsigned char* p = static_cast<unsigned char*>(Heap::Malloc(space, 32));
    const std::size_t usable = Heap::UsableSize(p);
    // The overrun starts from the usable size, which may exceed the 32 bytes asked for; counting
    // from 32 could stay inside the block and damage nothing.
    std::memset(p, 0xEE, usable + 8); // runs over the footer word
    EXPECT_DEATH(Heap::Free(space, p), "");
}

} // namespace
