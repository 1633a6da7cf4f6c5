/*
 * Tests the area allocator from plain blocks up to its behaviour at process end. Several tests
 * read an area's bytes in use before and after an allocation; they are skipped where the areas are
 * system allocations, because such an area has no heap space to ask. The tracking tests start the
 * logger, since leak reports are written to the log, and search that text for the recorded file,
 * line and contents. Global new draws on the default area, so ordinary containers in a test use it
 * as well. Tests that finalize the allocator or make it fail run in a child process, which leaves
 * the areas of the parent intact.
 */
#include "Core/OrbHeap.h"
#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace Orb::Memory;

namespace {

constexpr AREA_TYPE kAreas[] = {AREA_TYPE_DEF, AREA_TYPE_DBG, AREA_TYPE_STL, AREA_TYPE_SYS, AREA_TYPE_APP};

bool Aligned16(const void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
}

// uordblks is the number of bytes handed out, in the manner of mallinfo. The area's space is null
// when system heaps are used, so callers rule out that case first.
std::size_t InUse(AREA_TYPE area)
{
    return Heap::GetUsage(Allocater::GetArea(area)->space).uordblks;
}

TEST(Allocater, EveryAreaHandsOutDistinctAlignedBlocksAndGrowsPastItsSize)
{
    for (AREA_TYPE area : kAreas) {
        // A request for zero bytes still yields a block of its own, aligned like the others and
        // freed in the same way.
        void* a = Allocater::Malloc(0, area);
        void* b = Allocater::Malloc(0, area);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_TRUE(Aligned16(a));
        EXPECT_TRUE(Aligned16(b));
        // More than the area's initial capacity, in one block and in many.
        const u32 capacity = Allocater::GetArea(area)->capacity;
        void* big = Allocater::Malloc(capacity + 1024 * 1024, area);
        ASSERT_NE(big, nullptr);
        EXPECT_TRUE(Aligned16(big));
        std::memset(big, 0x42, capacity + 1024 * 1024);
        std::vector<void*> many;
        // For an area of 2 MiB this loop takes 3 MiB in 768 blocks while the big block is still
        // held, so the area has to grow more than once its capacity. The vector's own storage
        // comes from the default area through global new, also when that area is the one being
        // tested.
        for (u32 total = 0; total < capacity + 1024 * 1024; total += 4096) {
            void* p = Allocater::Malloc(4096, area);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(Aligned16(p));
            many.push_back(p);
        }
        for (void* p : many) {
            Allocater::Free(p, area);
        }
        Allocater::Free(big, area);
        Allocater::Free(a, area);
        Allocater::Free(b, area);
    }
}

TEST(Allocater, NamesAndCapacitiesOfTheAreas)
{
    const struct {
        AREA_TYPE area;
        const char* name;
        u32 capacity;
    } expected[] = {
        {AREA_TYPE_DEF, "AREA_TYPE_DEF", 2u << 20}, {AREA_TYPE_DBG, "AREA_TYPE_DBG", 2u << 20},
        {AREA_TYPE_STL, "AREA_TYPE_STL", 18u << 20}, {AREA_TYPE_SYS, "AREA_TYPE_SYS", 18u << 20},
        {AREA_TYPE_APP, "AREA_TYPE_APP", 2u << 20},
    };
    for (const auto& row : expected) {
        const MemoryArea* area = Allocater::GetArea(row.area);
        EXPECT_STREQ(area->name, row.name);
        EXPECT_EQ(area->capacity, row.capacity);
        // A space exists exactly when the areas are not system allocations; the other tests rely
        // on this when they decide whether to skip.
        EXPECT_EQ(area->space != nullptr, !Allocater::UsesSystemHeaps());
    }
}

TEST(Allocater, BlockFreedThroughTheWrongAreaReturnsToItsOwn)
{
    if (Allocater::UsesSystemHeaps()) {
        GTEST_SKIP() << "areas are system allocations in this build";
    }
    const std::size_t appBefore = InUse(AREA_TYPE_APP);
    const std::size_t sysBefore = InUse(AREA_TYPE_SYS);
    void* p = Allocater::Malloc(5000, AREA_TYPE_APP);
    ASSERT_GT(InUse(AREA_TYPE_APP), appBefore);
    // Free finds the owner from the block and not from the argument. Were the argument trusted,
    // APP would stay above its old figure. Both areas are compared exactly, so nothing else may
    // allocate from them in between.
    Allocater::Free(p, AREA_TYPE_SYS);
    EXPECT_EQ(InUse(AREA_TYPE_APP), appBefore);
    EXPECT_EQ(InUse(AREA_TYPE_SYS), sysBefore);
}

TEST(Allocater, ReallocKeepsContentsAcrossAreasAndNullAllocates)
{
    char* p = static_cast<char*>(Allocater::Realloc(nullptr, 10, AREA_TYPE_APP));
    ASSERT_NE(p, nullptr);
    // Ten bytes include the terminator, which the string comparison after the move depends on.
    std::memcpy(p, "abcdefghi", 10);
    p = static_cast<char*>(Allocater::Realloc(p, 100000, AREA_TYPE_DEF));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefghi");
    // The block was last resized with another area as argument and is freed through this one, so
    // the area named need not match. Freeing null is accepted.
    Allocater::Free(p, AREA_TYPE_APP);
    Allocater::Free(nullptr, AREA_TYPE_APP);
}

TEST(Allocater, SecondInitializeLeavesTheAreasUntouched)
{
    void* p = Allocater::Malloc(64, AREA_TYPE_SYS);
    Heap::Space* before = Allocater::GetArea(AREA_TYPE_SYS)->space;
    // A second call must keep the existing space. A new one would cut off blocks already handed
    // out, such as p, which is still freed at the end.
    Allocater::Initialize();
    EXPECT_EQ(Allocater::GetArea(AREA_TYPE_SYS)->space, before);
    EXPECT_TRUE(Allocater::IsInitialized());
    Allocater::Free(p, AREA_TYPE_SYS);
}

TEST(Allocater, GlobalNewUsesTheDefaultAreaWithEveryAlignment)
{
    struct alignas(64) Wide {
        char bytes[64];
    };
    // The alignment of 64 is above the default for new, so this goes through the aligned form of
    // operator new, and the array below through the aligned array form.
    auto wide = std::make_unique<Wide>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);
    auto wides = std::make_unique<Wide[]>(5);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides.get()) % 64, 0u);
    int* plain = new (std::nothrow) int(7);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(Aligned16(plain));
    delete plain;
    if (!Allocater::UsesSystemHeaps()) {
        const std::size_t before = InUse(AREA_TYPE_DEF);
        std::vector<char> v(10000);
        // Compared while v is alive, because its destructor gives the bytes back.
        EXPECT_GT(InUse(AREA_TYPE_DEF), before);
    }
}

TEST(Allocater, ContainersUseTheirNamedArea)
{
    if (Allocater::UsesSystemHeaps()) {
        GTEST_SKIP() << "areas are system allocations in this build";
    }
    const std::size_t before = InUse(AREA_TYPE_STL);
    {
        // The containers of stl::sys do not share one area: the vector is counted in AREA_TYPE_STL
        // and the string below in AREA_TYPE_DBG.
        stl::sys::vector<int> numbers(5000);
        EXPECT_GT(InUse(AREA_TYPE_STL), before);
    }
    EXPECT_EQ(InUse(AREA_TYPE_STL), before);
    const std::size_t dbg = InUse(AREA_TYPE_DBG);
    // 3000 characters do not fit inside a string object, so the text needs a block from the area.
    stl::sys::string text(3000, 'x');
    EXPECT_GT(InUse(AREA_TYPE_DBG), dbg);
}

TEST(Allocater, FormatByteSizeTable)
{
    // The unit changes at 1024, not at 1000: 1023 is still written in bytes, and 1536 / 1024 gives
    // 1.5K. The largest value is just under 4G and is rounded up to 4.0.
    const struct {
        u32 bytes;
        const char* text;
    } rows[] = {
        {0, "0.0Byte"}, {512, "512.0Byte"}, {1023, "1023.0Byte"}, {1024, "1.0KByte"},
        {1536, "1.5KByte"}, {2097152, "2.0MByte"}, {18874368, "18.0MByte"}, {0xFFFFFFFFu, "4.0GByte"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FormatByteSize(row.bytes), row.text) << row.bytes;
    }
}

// Bytes of a FormatByteSize text.
double BytesOf(const std::string& number, const std::string& unit)
{
    // An empty unit means plain bytes. G is not handled, and the pattern in the test below does
    // not let it through.
    const double value = std::stod(number);
    return unit == "M" ? value * 1024 * 1024 : unit == "K" ? value * 1024 : value;
}

TEST(Allocater, UsageLineOfAnAreaAddsUp)
{
    if (Allocater::UsesSystemHeaps()) {
        GTEST_SKIP() << "areas are system allocations in this build";
    }
    // Past the capacity the area was made with, the size follows it.
    void* big = Allocater::Malloc(3u << 20, AREA_TYPE_APP);
    // The text is taken while the 3 MiB block is held, so both the use and the grown size include
    // it.
    const std::string line = Allocater::GetArea(AREA_TYPE_APP)->GetUsageText().c_str();
    Allocater::Free(big, AREA_TYPE_APP);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m,
                                 std::regex("AREA_TYPE_APP size ([0-9.]+)([KM]?)Byte / free ([0-9.]+)([KM]?)Byte / "
                                            "use ([0-9.]+)([KM]?)Byte")))
        << line;
    const double size = BytesOf(m[1], m[2]);
    const double free = BytesOf(m[3], m[4]);
    const double use = BytesOf(m[5], m[6]);
    EXPECT_GE(use, 3.0 * 1024 * 1024) << line;
    EXPECT_GE(size, use) << line;
    // Each of the three figures is rounded to a tenth of its unit.
    EXPECT_NEAR(size, free + use, 0.16 * 1024 * 1024) << line;
}

class TrackingTest : public lvtest::UserFolderTest {
protected:
    // The base class runs first, as the logger's file goes into the user folder it prepares.
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
    }
};

TEST_F(TrackingTest, EmptyTrackingPrintsNothingAndKeepsTheTag)
{
    Allocater::PushTag("sys");
    const std::string before = Log();
    // Neither call has a record to list, so the log must stay the same to the byte, not even
    // gaining a heading.
    Allocater::ReportLeaks("sys");
    Allocater::ReportLeaks(nullptr);
    EXPECT_EQ(Log(), before);
    // The tag is still current, so a later report finds the block under it.
    void* p = Allocater::MallocTracked(8, AREA_TYPE_APP, "file.cpp", 12);
    Allocater::ReportLeaks("sys");
    EXPECT_NE(Log().find("file.cpp(12) : {"), std::string::npos);
    Allocater::Free(p, AREA_TYPE_APP);
}

TEST_F(TrackingTest, TrackedBlocksAreFilledRecordedAndErasedOnFree)
{
    unsigned char* p = static_cast<unsigned char*>(Allocater::MallocTracked(32, AREA_TYPE_APP, "a.cpp", 1));
    // A fresh tracked block is filled with 0xCD, which makes memory that was never written easy to
    // spot in a dump.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(p[i], 0xCD);
    }
    std::memcpy(p, "hello", 5);
    p = static_cast<unsigned char*>(Allocater::ReallocTracked(p, 64, AREA_TYPE_APP, "a.cpp", 2));
    EXPECT_EQ(std::memcmp(p, "hello", 5), 0);
    Allocater::ReportLeaks(nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("メモリリークしてまっせ。[]"), std::string::npos);
    // Serial numbers count on through the whole process.
    EXPECT_TRUE(std::regex_search(log, std::regex("a\\.cpp\\(2\\) : \\{[0-9]+\\} \\[area:4"))) << log;
    EXPECT_EQ(log.find("a.cpp(1)"), std::string::npos); // the moved-from record is gone
    EXPECT_NE(log.find("dump<\n[hello"), std::string::npos);
    // The dump shows the five letters of "hello" in hex and then the first byte of the fill, so
    // the resize kept the old contents and also the old fill behind them.
    EXPECT_NE(log.find("68 65 6c 6c 6f cd"), std::string::npos);
    Allocater::Free(p, AREA_TYPE_APP);
    // The report after Free must not lengthen the log, which shows that freeing the block erased
    // its record.
    const std::size_t length = Log().size();
    Allocater::ReportLeaks(nullptr);
    EXPECT_EQ(Log().size(), length);
}

TEST_F(TrackingTest, AnUntrackedReallocCarriesTheRecordToTheNewAddress)
{
    char* p = static_cast<char*>(Allocater::MallocTracked(32, AREA_TYPE_APP, "moved.cpp", 7));
    std::memcpy(p, "carried", 8);
    // A neighbour keeps the block from growing where it stands.
    void* neighbour = Allocater::Malloc(32, AREA_TYPE_APP);
    char* moved = static_cast<char*>(Allocater::Realloc(p, 1 << 20, AREA_TYPE_APP));
    // If the block grew in place, the address would not change and the test would prove nothing
    // about moving the record, so it stops here.
    ASSERT_NE(moved, p);
    Allocater::ReportLeaks(nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("moved.cpp(7)"), std::string::npos) << "the block is still tracked";
    // The record keeps the file and line of the first allocation but takes the new size: 1 << 20
    // bytes are written as 1.0MByte.
    EXPECT_NE(log.find("size:1.0MByte"), std::string::npos) << log;
    EXPECT_NE(log.find("dump<\n[carried"), std::string::npos) << "the report reads the live block";

    Allocater::Free(moved, AREA_TYPE_APP);
    Allocater::Free(neighbour, AREA_TYPE_APP);
    const std::size_t length = Log().size();
    Allocater::ReportLeaks(nullptr);
    EXPECT_EQ(Log().size(), length) << "no record of the freed block is left: " << Log().substr(length);
}

TEST_F(TrackingTest, LeakReportStopsAfterElevenRecords)
{
    Allocater::PushTag("sys");
    std::vector<void*> blocks;
    // Twelve blocks are one more than the report lists, so the last is left out and the closing
    // line about too many leaks is written.
    for (int i = 0; i < 12; ++i) {
        blocks.push_back(Allocater::MallocTracked(4, AREA_TYPE_DBG, "leak.cpp", static_cast<u32>(100 + i)));
    }
    Allocater::ReportLeaks("sys");
    const std::string log = Log();
    std::size_t listed = 0;
    // Searching on from at + 1 steps past the match just counted, so each listed record counts
    // once.
    for (std::size_t at = log.find("leak.cpp("); at != std::string::npos; at = log.find("leak.cpp(", at + 1)) {
        ++listed;
    }
    EXPECT_EQ(listed, 11u);
    EXPECT_NE(log.find("リークし過ぎなのでとりあえず終わる"), std::string::npos);
    // The records stay until the blocks are freed; left in place they would turn up in the reports
    // of later tests.
    for (void* p : blocks) {
        Allocater::Free(p, AREA_TYPE_DBG);
    }
}

TEST(AllocaterDeathTest, DoubleFreeEndsTheProcess)
{
    if (Allocater::UsesSystemHeaps()) {
        GTEST_SKIP() << "the sanitizer reports this one";
    }
    void* p = Allocater::Malloc(100, AREA_TYPE_APP);
    Allocater::Free(p, AREA_TYPE_APP);
    // The empty pattern accepts any output, so the test asks for the end of the process and not
    // for a certain message.
    EXPECT_DEATH(Allocater::Free(p, AREA_TYPE_APP), "");
}

// Threads still allocating when the exit handler clears the areas get blocks
// from the system, never a failed check. Plain threads and statics: every
// block of the areas, a std::thread's among them, goes with the areas.
std::atomic<bool> s_stopRacing{false};
std::atomic<int> s_racing{0};

// Finalize can fall between any two of the three calls, so a block taken from an area may be
// resized or freed once the areas are gone. The counter is raised before the loop to tell the test
// that the thread has started.
void* AllocateUntilStopped(void*)
{
    ++s_racing;
    while (!s_stopRacing.load()) {
        void* p = Allocater::Malloc(4096, AREA_TYPE_APP);
        p = Allocater::Realloc(p, 8192, AREA_TYPE_APP);
        Allocater::Free(p, AREA_TYPE_APP);
    }
    return nullptr;
}

TEST(AllocaterDeathTest, AllocationsRacingFinalizeStillSucceed)
{
    if (Allocater::UsesSystemHeaps()) {
        GTEST_SKIP() << "areas are system allocations in this build";
    }
    EXPECT_EXIT(
        {
            static pthread_t threads[4];
            for (pthread_t& thread : threads) {
                pthread_create(&thread, nullptr, AllocateUntilStopped, nullptr);
            }
            while (s_racing.load() < 4) {
                // Finalize must not run until the four threads have started, or there might be no
                // race to test.
                sched_yield();
            }
            Allocater::Finalize();
            s_stopRacing = true;
            for (pthread_t thread : threads) {
                // The threads are stopped and joined after Finalize, so they go on allocating
                // while it runs and for a while after it. _Exit then leaves without exit handlers
                // or static destructors, and its code 0 is reached if no thread brought the
                // process down.
                pthread_join(thread, nullptr);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// A shared library's static object, built through the global new before
// our first initialiser, is read by its destructor after the exit handler.
TEST(AllocaterDeathTest, BlocksStayReadableAfterFinalize)
{
    if (Allocater::UsesSystemHeaps()) {
        GTEST_SKIP() << "areas are system allocations in this build";
    }
    // The vector and the 44 characters of its string are separate blocks from global new. Both the
    // read and the delete come after Finalize; a wrong size gives exit code 1, and a crash gives
    // no normal exit at all.
    EXPECT_EXIT(
        {
            auto* words = new std::vector<std::string>{"a string longer than the short-string buffer"};
            Allocater::Finalize();
            const bool intact = (*words)[0].size() == 44;
            delete words;
            std::_Exit(intact ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AllocaterDeathTest, ImpossibleNewFailsItsCheck)
{
    // 1 << 40 is one TiB. The failed request ends the process with a message and does not throw.
    // The write to p[0] uses the block, since a compiler may drop a new whose result is not
    // needed.
    EXPECT_DEATH(
        {
            std::size_t huge = static_cast<std::size_t>(1) << 40;
            char* p = new char[huge];
            p[0] = 1;
        },
        "メモリ領域の確保に失敗");
}

} // namespace
