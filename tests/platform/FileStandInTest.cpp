/*
 * Runs Windows-style calls for files, locks, file times, renames, locale and thread priority on a
 * POSIX system and checks their results. The file tests use real files in a temporary folder that
 * the fixture makes and removes for each test. A handle from CreateFileA passes through the calls
 * under test and ends in CloseHandle, while failures show in the return value and, where checked,
 * as errno numbers from GetLastError. The working directory and the environment are changed for
 * the whole process, so paths are built from the fixture's root except in the one check of
 * relative names.
 */
#include "TestSupport.h"
#include "port/file.h"
#include "port/os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class FileStandInTest : public ::testing::Test {
protected:
    void SetUp() override { mRoot = lvtest::MakeTempFolder(); }
    void TearDown() override { lvtest::RemoveTree(mRoot); }

    // Reads at most 64 bytes from the current position in a single call, which is enough for the
    // short texts used here. It moves the handle's position, so a second call would continue from
    // there.
    std::string Slurp(HANDLE file)
    {
        std::string bytes(64, '\0');
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr));
        bytes.resize(got);
        return bytes;
    }

    std::string mRoot;
};

TEST_F(FileStandInTest, OpenAcceptsBackslashesAndAnyLetterCaseWhenTheExactNameIsMissing)
{
    ASSERT_EQ(mkdir((mRoot + "/DATA").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((mRoot + "/DATA/Sub").c_str(), 0755), 0);
    ASSERT_TRUE(lvtest::WriteFile(mRoot + "/DATA/Sub/File.txt", "content"));

    // Every part of the path differs in case from the one on disk, and both kinds of separator
    // appear, so each folder level has to be matched separately.
    HANDLE file = CreateFileA((mRoot + "/data\\SUB\\file.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Slurp(file), "content");
    EXPECT_TRUE(CloseHandle(file));
    // The game names its data relative to its own folder.
    ASSERT_EQ(chdir(mRoot.c_str()), 0);
    // This name has no root in front and is looked up from the directory just entered. The process
    // stays in that directory after the test ends.
    file = CreateFileA("data\\sub\\FILE.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Slurp(file), "content");
    CloseHandle(file);

    // A new file goes into the existing folder and keeps its own spelling.
    file = CreateFileA((mRoot + "/data/sub/New.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct stat info {};
    // stat is given the exact spelling. It would fail if the open had made a second folder called
    // "data" beside "DATA".
    EXPECT_EQ(stat((mRoot + "/DATA/Sub/New.bin").c_str(), &info), 0);

    // An exact name wins over other spellings; otherwise the choice does not
    // depend on directory order.
    ASSERT_TRUE(lvtest::WriteFile(mRoot + "/a.txt", "lower"));
    ASSERT_TRUE(lvtest::WriteFile(mRoot + "/A.txt", "upper"));
    // "/a.TXT" matches neither file exactly. The expected choice is A.txt, which comes first in
    // byte order because 'A' is 65 and 'a' is 97.
    for (const auto& [name, expected] : {std::pair{"/a.txt", "lower"}, {"/A.txt", "upper"}, {"/a.TXT", "upper"}}) {
        file = CreateFileA((mRoot + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(Slurp(file), expected) << name;
        CloseHandle(file);
    }
}

TEST_F(FileStandInTest, OpenFailuresSetTheLastError)
{
    EXPECT_EQ(CreateFileA((mRoot + "/missing.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The last error holds the errno value itself. It is read straight after the failing call,
    // before another call can replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));
    // CREATE_ALWAYS makes the file but not the folders leading to it.
    EXPECT_EQ(CreateFileA((mRoot + "/no/such/folder.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    // Folders are not files, and are never created or truncated.
    EXPECT_EQ(CreateFileA(mRoot.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EISDIR));
    EXPECT_EQ(CreateFileA(mRoot.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(lvtest::WriteFile(mRoot + "/there", "x"));
    // CREATE_NEW insists on making the file itself, so a name already in use is an error.
    EXPECT_EQ(CreateFileA((mRoot + "/there").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST_F(FileStandInTest, ReadWriteSizeAndPositionOnAHandle)
{
    const std::string path = mRoot + "/data.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // The value 7 is there to be overwritten. A size of 10 fits in the low half, so the call must
    // store 0 in the high half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);

    // Three bytes back from the end of ten is position 7, which leaves "789" for a read that asks
    // for eight.
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
    char bytes[8] = {};
    EXPECT_TRUE(ReadFile(file, bytes, 8, &done, nullptr)); // the end of the file is no failure
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(std::string(bytes, done), "789");
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_CURRENT), 3u);
    // Together with the low half this forms a 64-bit distance, and it also receives the high half
    // of the new position. Here both are 0.
    LONG distanceHigh = 0;
    EXPECT_EQ(SetFilePointer(file, 4, &distanceHigh, FILE_BEGIN), 4u);
    EXPECT_EQ(distanceHigh, 0);
    // 9 is none of the three starting points, and 20 bytes before the beginning is no position in
    // a file. Both must be refused.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 9), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(CloseHandle(file));

    // A handle opened for reading only cannot write.
    file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFile(file, "x", 1, &done, nullptr));
    // The count still held 3 from the earlier read, so 0 shows that a failed write resets it.
    EXPECT_EQ(done, 0u);
    CloseHandle(file);
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, bytes, 1, &done, nullptr));
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

TEST_F(FileStandInTest, LockedRangesKeepOtherHandlesOut)
{
    const std::string path = mRoot + "/locked.bin";
    ASSERT_TRUE(lvtest::WriteFile(path, "0123456789"));
    // The three handles belong to one process, so locks have to be owned by the handle. Locks
    // owned by the process would never conflict here.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(LockFile(reader, 0, 0, 10, 0));
    EXPECT_TRUE(LockFile(second, 0, 0, 10, 0)); // readers share
    // The range is given as offset and length, each in a low and a high half. Byte 5 lies inside
    // the bytes 0 to 9 that both readers hold.
    EXPECT_FALSE(LockFile(writer, 5, 0, 1, 0));
    EXPECT_TRUE(UnlockFile(reader, 0, 0, 10, 0));
    EXPECT_TRUE(UnlockFile(second, 0, 0, 10, 0));
    // The writer needs the range to itself, so this works only after both readers have unlocked.
    // While it holds the range, not even one byte can be locked for reading.
    EXPECT_TRUE(LockFile(writer, 0, 0, 10, 0));
    EXPECT_FALSE(LockFile(reader, 0, 0, 1, 0));
    // Closing the handle ends its locks.
    CloseHandle(writer);
    EXPECT_TRUE(LockFile(reader, 0, 0, 10, 0));
    CloseHandle(reader);
    CloseHandle(second);
}

TEST_F(FileStandInTest, FileTimesCountHundredNanosecondsSince1601)
{
    const std::string path = mRoot + "/dated.bin";
    ASSERT_TRUE(lvtest::WriteFile(path, "x"));
    // 2014-01-01 00:00:00 UTC, written; one second later, accessed.
    const timeval times[2] = {{1388534401, 0}, {1388534400, 0}};
    // utimes takes the access time first and the modification time second, so the later of the two
    // moments is the access.
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(GetFileTime(file, &created, &accessed, &written));
    // A FILETIME splits a 64-bit count into two 32-bit halves. The high half must be widened
    // before the shift, or its bits would be lost.
    const auto value = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // 1601 lies 11644473600 seconds before 1970. Adding 1388534400 gives 13033008000 seconds, and
    // times ten million this is 130330080000000000. One second more adds 10000000.
    EXPECT_EQ(value(written), 130330080000000000ULL);
    EXPECT_EQ(value(accessed), 130330080010000000ULL);
    EXPECT_GT(value(created), 130330080000000000ULL); // made just now
    // Each of the three outputs may be left out.
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, nullptr));
    CloseHandle(file);
}

TEST_F(FileStandInTest, RenamesReplaceOnlyWhenAskedAndDeletesRefuseFolders)
{
    const std::string from = mRoot + "/new.tmp";
    const std::string to = mRoot + "/Save.dat";
    ASSERT_TRUE(lvtest::WriteFile(from, "new"));
    ASSERT_TRUE(lvtest::WriteFile(to, "old"));

    // Without the replace flag an existing target stops the move, and both files must be left as
    // they were for the next attempt.
    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EEXIST));
    EXPECT_EQ(lvtest::ReadFile(to), "old");
    // The target is found in any letter case, as CreateFileA finds it.
    EXPECT_TRUE(MoveFileExA(from.c_str(), (mRoot + "/SAVE.DAT").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    // Reading through the original spelling proves that Save.dat itself was replaced and that no
    // separate SAVE.DAT appeared beside it.
    EXPECT_EQ(lvtest::ReadFile(to), "new");
    EXPECT_FALSE(MoveFileExA((mRoot + "/missing").c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));

    ASSERT_EQ(mkdir((mRoot + "/folder").c_str(), 0755), 0);
    // The replace flag covers files only. A folder in the target's place must still stop the move.
    EXPECT_FALSE(MoveFileExA(to.c_str(), (mRoot + "/folder").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileA((mRoot + "/folder").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EISDIR));
    EXPECT_TRUE(DeleteFileA((mRoot + "/save.DAT").c_str()));
    EXPECT_NE(access(to.c_str(), F_OK), 0);

    // The earlier move took this name away, so CREATE_ALWAYS makes a new file here.
    HANDLE file = CreateFileA(from.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    // The old handle value is passed in on purpose: it must be recognized as closed and refused.
    EXPECT_FALSE(FlushFileBuffers(file)) << "a closed handle";
}

TEST(Locale, JapaneseLocalesGive1041AndEverythingElse1033)
{
    struct Case {
        const char* lcAll;
        const char* lang;
        LCID expected;
    };
    // LC_ALL outranks LANG when it is set and not empty, so "C" hides a Japanese LANG while ""
    // does not. The language part must be exactly "ja": "jam_JM" begins with the same letters but
    // is a different language. With neither variable set the answer is 1033.
    const Case cases[] = {
        {nullptr, "ja_JP.UTF-8", 1041}, {nullptr, "ja", 1041},           {nullptr, "en_GB.UTF-8", 1033},
        {"ja_JP.eucJP", "en_US", 1041}, {"C", "ja_JP.UTF-8", 1033},      {"", "ja_JP.UTF-8", 1041},
        {nullptr, "jam_JM", 1033},      {nullptr, nullptr, 1033},
    };
    for (const Case& c : cases) {
        // A null pointer means the variable is removed. Both are set or removed in every round, so
        // nothing carries over from the case before.
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(GetUserDefaultLCID(), c.expected) << (c.lcAll ? c.lcAll : "-") << " / " << (c.lang ? c.lang : "-");
    }
}

TEST(ThreadPriority, LevelsAreRecordedAndNeverLeaveTheThreadStuckLow)
{
    // getpriority can return -1 as a valid nice value, so only errno tells an error from a result.
    // It has to be cleared before the call.
    errno = 0;
    const int startNice = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
    ASSERT_EQ(errno, 0);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_LOWEST);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    // On Linux a thread without special rights usually cannot lower its nice value again once it
    // has been raised. The value must therefore be back at its start after the return to normal.
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId())), startNice);
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_HIGHEST));
    // Closing the current thread's handle reports success, unlike closing a null or invalid
    // handle.
    EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

} // namespace
