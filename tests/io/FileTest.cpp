/*
 * Checks the small file helpers against real files: whole-file reads and writes, writes through an
 * open handle, sizes, timestamps and calendar conversion. Expected contents are mostly compared
 * through the test library's own reader, so a helper isn't just checked against itself. Failures
 * are expected as return values: false, zero, null or an invalid handle.
 */
#include "Core/OrbMemory.h"
#include "IO/OrbFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

using namespace Orb::IO;

class FileHelperTest : public ::testing::Test {
protected:
    void SetUp() override { mRoot = lvtest::MakeTempFolder(); }
    void TearDown() override { lvtest::RemoveTree(mRoot); }
    std::string mRoot;
};

// Read takes its block from the SYS area when given no buffer, so the block must go back to that
// area and not to delete.
struct SysFree {
    void operator()(void* p) const { Orb::Memory::Allocater::Free(p, Orb::Memory::AREA_TYPE_SYS); }
};

TEST_F(FileHelperTest, WrittenFilesReadBackWholeAndEndInAZeroByte)
{
    const std::string path = mRoot + "/loop.sli";
    // The length is given because of the zero in the middle: 13 characters, the zero and 14 more
    // make 28. Without it the string would end after "LoopStart=100".
    const std::string bytes("LoopStart=100\0LoopLength=250", 28);
    ASSERT_TRUE(File::Write(path.c_str(), bytes.data(), static_cast<u32>(bytes.size())));
    EXPECT_EQ(lvtest::ReadFile(path), bytes);
    EXPECT_EQ(File::GetSize(Orb::Path(path)), bytes.size());

    // A null buffer makes Read allocate the block, which the caller then owns.
    std::unique_ptr<char, SysFree> block(static_cast<char*>(File::Read(nullptr, 0, path.c_str())));
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(block.get(), bytes.size()), bytes);
    // This index is one past the contents; the allocated block has room for the extra zero.
    EXPECT_EQ(block.get()[bytes.size()], '\0');

    // A given buffer receives the file and nothing beyond it; a file larger
    // than the buffer (one that grew since it was measured) is refused
    // without writing past the block.
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    EXPECT_EQ(File::Read(exact.get(), static_cast<u32>(bytes.size()), path.c_str()), exact.get());
    EXPECT_EQ(std::string(exact.get(), bytes.size()), bytes);
    std::unique_ptr<char[]> small(new char[8]);
    // Seven letters and their terminator fill all 8 bytes, so a partial read of the 28-byte file
    // would show.
    std::memcpy(small.get(), "unused!", 8);
    EXPECT_EQ(File::Read(small.get(), 8, path.c_str()), nullptr);
    EXPECT_EQ(std::string(small.get(), 8), std::string("unused!", 8));

    // Writing again replaces the file; an empty file reads as one zero byte.
    ASSERT_TRUE(File::Write(path.c_str(), "", 0));
    EXPECT_EQ(File::GetSize(Orb::Path(path)), 0u);
    block.reset(static_cast<char*>(File::Read(nullptr, 0, path.c_str())));
    ASSERT_TRUE(block);
    EXPECT_EQ(block.get()[0], '\0');
}

TEST_F(FileHelperTest, FailuresShowAsFalseZeroOrNull)
{
    const std::string missing = mRoot + "/missing.bin";
    EXPECT_EQ(File::Read(nullptr, 0, missing.c_str()), nullptr);
    char buffer[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(File::Read(buffer, sizeof(buffer), missing.c_str()), nullptr);
    EXPECT_EQ(File::ReadHandle(nullptr, 0, INVALID_HANDLE_VALUE), nullptr);
    // An empty file also gives 0, so the size alone can't tell missing from empty.
    EXPECT_EQ(File::GetSize(Orb::Path(missing)), 0u);
    FILETIME written{};
    // Times that aren't wanted may be passed as null.
    EXPECT_FALSE(File::GetTime(missing.c_str(), nullptr, nullptr, &written));
    // Write doesn't create missing folders.
    EXPECT_FALSE(File::Write((mRoot + "/no/folder/out.bin").c_str(), "x", 1));
    EXPECT_EQ(File::OpenWrite((mRoot + "/no/folder/out.bin").c_str()), INVALID_HANDLE_VALUE);
    // A device that takes no bytes: the file opens, the write fails.
    EXPECT_FALSE(File::Write("/dev/full", "abc", 3));
    // A folder is not a file.
    EXPECT_EQ(File::Read(nullptr, 0, mRoot.c_str()), nullptr);
}

TEST_F(FileHelperTest, ReadRefusesARangeAnotherHandleHasLocked)
{
    const std::string path = mRoot + "/config.dat";
    ASSERT_TRUE(lvtest::WriteFile(path, "0123"));
    // The writer stays open until after the second read, so the lock is the only thing that
    // differs between the refused read and the one that works.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(LockFile(writer, 0, 0, 4, 0));
    EXPECT_EQ(File::Read(nullptr, 0, path.c_str()), nullptr);
    UnlockFile(writer, 0, 0, 4, 0);
    std::unique_ptr<char, SysFree> block(static_cast<char*>(File::Read(nullptr, 0, path.c_str())));
    // Comparing as a C string relies on the zero that Read adds after the four characters.
    EXPECT_STREQ(block.get(), "0123");
    CloseHandle(writer);
}

TEST_F(FileHelperTest, HandleWritesTakeTextsWithoutTheirTerminator)
{
    const std::string path = mRoot + "/report.txt";
    HANDLE file = File::OpenWrite(path.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    File::WriteData(file, "abc", 2);
    // A length of 0 means the whole text up to its terminator, while the 2 above writes just "ab".
    File::WriteData(file, "text", 0);
    File::WriteString(file, "-end");
    CloseHandle(file);
    EXPECT_EQ(lvtest::ReadFile(path), "abtext-end");
    // There is no result to check: writes to an invalid handle just have to return.
    File::WriteData(INVALID_HANDLE_VALUE, "x", 1);
    File::WriteString(INVALID_HANDLE_VALUE, "x");
}

TEST_F(FileHelperTest, TimesOfAFileAndOfALocalCalendarDate)
{
    const std::string path = mRoot + "/dated.bin";
    ASSERT_TRUE(lvtest::WriteFile(path, "x"));
    const timeval times[2] = {{1388534400, 0}, {1388534400, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    FILETIME written{};
    ASSERT_TRUE(File::GetTime(path.c_str(), nullptr, nullptr, &written));
    // FILETIME counts 100-nanosecond steps from 1601, which is 11644473600 seconds before 1970:
    // (1388534400 + 11644473600) * 10000000 gives this value.
    EXPECT_EQ((static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime,
              130330080000000000ULL);

    // 1 January 2014 00:00:00 is local midnight in whatever zone is set.
    SYSTEMTIME newYear{2014, 1, 3, 1, 0, 0, 0, 0};
    // In TZ strings the sign is reversed, so JST-9 is nine hours ahead of UTC. Midnight there
    // comes 32400 seconds earlier, at 1388502000.
    for (const auto& [zone, expected] : {std::pair{"UTC0", 1388534400LL}, {"JST-9", 1388534400LL - 9 * 3600}}) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ before the conversion.
        tzset();
        EXPECT_EQ(File::SystemTimeToTime(&newYear), expected) << zone;
    }
    // Still in JST-9: 23:59:58 on a leap day there is 14:59:58 UTC.
    SYSTEMTIME leap{2016, 2, 1, 29, 23, 59, 58, 0};
    EXPECT_EQ(File::SystemTimeToTime(&leap), 1456790398LL - 9 * 3600);
}

} // namespace
