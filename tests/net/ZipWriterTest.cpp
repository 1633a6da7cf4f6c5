/*
 * Writes archives with Orb::IO::ZipWriter into a temporary folder made for the test, then reads
 * them back with minizip's own reader, so names, times, attributes and contents are judged by
 * something other than the writer. Each test opens an archive, adds entries from files or memory
 * and closes it, by Close or by the destructor, before ReadArchive looks at it. That order matters
 * because a zip's central directory stands at its end and a reader cannot list the entries without
 * it. Failure cases check return values and which source files are still on disk.
 */
#include "IO/OrbZipWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::string contents;
    tm_unz time;
    unsigned long attributes;
};

// Every entry of an archive, read back with minizip's reader.
std::vector<Entry> ReadArchive(const std::string& path)
{
    // An unreadable archive is recorded as a test failure and gives an empty list, so callers
    // check the size before they index. The loop below ends on any status but UNZ_OK, an error as
    // well as the end of the list, so a damaged directory shows up as too few entries.
    std::vector<Entry> entries;
    unzFile archive = unzOpen64(path.c_str());
    if (!archive) {
        ADD_FAILURE() << "not a zip archive: " << path;
        return entries;
    }
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        unz_file_info64 info {};
        // minizip adds the ending zero only when the name is shorter than the buffer; the names
        // used here are far below 512 bytes.
        char name[512];
        unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        Entry entry {name, std::string(), info.tmu_date, info.external_fa};
        EXPECT_EQ(unzOpenCurrentFile(archive), UNZ_OK);
        char piece[4096];
        // A count of 0 is the end of the entry and a negative one an error; both stop the loop,
        // and the close below reports a wrong CRC.
        for (int count; (count = unzReadCurrentFile(archive, piece, sizeof(piece))) > 0;) {
            entry.contents.append(piece, static_cast<std::size_t>(count));
        }
        EXPECT_EQ(unzCloseCurrentFile(archive), UNZ_OK) << "CRC of " << name;
        entries.push_back(entry);
    }
    unzClose(archive);
    return entries;
}

// Bytes that deflate cannot shrink to nothing.
std::string Noise(std::size_t size)
{
    // A linear congruential generator with a fixed start value, so every run gets the same bytes.
    // Unsigned arithmetic wraps without undefined behaviour, and the byte is taken from bit 16
    // upwards because the lowest bits of such a generator repeat after very few steps.
    std::string bytes(size, '\0');
    unsigned value = 12345;
    for (char& c : bytes) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return bytes;
}

class ZipWriterTest : public ::testing::Test {
protected:
    // A new folder for each test lets several of them use names such as report.zip without meeting
    // each other's files.
    void SetUp() override { mFolder = lvtest::MakeTempFolder(); }
    void TearDown() override { lvtest::RemoveTree(mFolder); }

    std::string Path(const std::string& name) const { return mFolder + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        EXPECT_TRUE(lvtest::WriteFile(Path(name), bytes));
        return Path(name);
    }

    std::string mFolder;
};

TEST_F(ZipWriterTest, FilesAndBlocksReadBackWithNamesTimesAndContents)
{
    // 5000 is 2048 + 2048 + 904, so both full pieces and a short last one are covered.
    const std::string big = Noise(5000); // more than two 2048-byte pieces
    const std::string bigPath = Write("crash.dmp", big);
    Write("LumiVex.log", "log text\n");
    Write("empty.png", "");
    // 3 April 2014 12:34:56 local time; zip times keep even seconds.
    std::tm local {};
    // tm_year counts from 1900 and tm_mon from 0, so 114 and 3 mean April 2014. minizip gives the
    // year back in full but keeps the month from 0, hence 2014 and 3 in the checks below.
    local.tm_year = 114;
    local.tm_mon = 3;
    local.tm_mday = 3;
    local.tm_hour = 12;
    local.tm_min = 34;
    local.tm_sec = 56;
    // A negative value lets mktime find out whether daylight saving time applies, so the test
    // holds in any time zone.
    local.tm_isdst = -1;
    // The first element is the access time, the second the modification time. They are set after
    // the file is written, since writing would renew the modification time.
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, bigPath.c_str(), times, 0), 0);

    Orb::IO::ZipWriter zip;
    // With a null base folder, relative sources are looked up beside the archive, which the second
    // AddFile relies on.
    ASSERT_TRUE(zip.Open(Path("report.zip").c_str(), nullptr, false));
    EXPECT_TRUE(zip.AddFile(bigPath.c_str(), "", false));
    // The folder is normalised: the backslash becomes a slash and the one at the end is not
    // doubled, giving logs/old/LumiVex.log.
    EXPECT_TRUE(zip.AddFile("LumiVex.log", "logs\\old/", false)); // relative to the archive's folder
    EXPECT_TRUE(zip.AddFile(Path("empty.png").c_str(), " /shots", false));
    // The blank at the end and the leading slash are dropped from an entry name, as they are from
    // the folder of the empty file above.
    EXPECT_TRUE(zip.AddBuffer("info", 4, "/note.txt "));
    EXPECT_TRUE(zip.Close());

    // Entries come back in the order they were added, which the indexes below depend on.
    const std::vector<Entry> entries = ReadArchive(Path("report.zip"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "crash.dmp");
    EXPECT_EQ(entries[0].contents, big);
    EXPECT_EQ(entries[0].time.tm_year, 2014u);
    EXPECT_EQ(entries[0].time.tm_mon, 3u);
    EXPECT_EQ(entries[0].time.tm_mday, 3u);
    EXPECT_EQ(entries[0].time.tm_hour, 12u);
    EXPECT_EQ(entries[0].time.tm_min, 34u);
    EXPECT_EQ(entries[0].time.tm_sec, 56u);
    EXPECT_EQ(entries[0].attributes, 0x20u);
    EXPECT_EQ(entries[1].name, "logs/old/LumiVex.log");
    EXPECT_EQ(entries[1].contents, "log text\n");
    EXPECT_EQ(entries[2].name, "shots/empty.png");
    EXPECT_EQ(entries[2].contents, "");
    EXPECT_EQ(entries[3].name, "note.txt");
    EXPECT_EQ(entries[3].contents, "info");
    // An entry made from memory carries 0x80, where one made from a file carries 0x20.
    EXPECT_EQ(entries[3].attributes, 0x80u);
    // Sources stay unless deletion is asked for.
    EXPECT_TRUE(std::filesystem::exists(bigPath));
}

TEST_F(ZipWriterTest, RelativeSourcesFollowTheBaseFolder)
{
    std::filesystem::create_directory(Path("base"));
    // Two files of one name with different contents, so the text read back tells which folder the
    // source came from.
    Write("base/a.txt", "from base");
    Write("a.txt", "beside the archive");
    {
        Orb::IO::ZipWriter zip;
        // The slash and blank at the end of the base folder must not spoil the joined path.
        ASSERT_TRUE(zip.Open(Path("given.zip").c_str(), (Path("base") + "/ ").c_str(), false));
        EXPECT_TRUE(zip.AddFile("a.txt", "", false));
        EXPECT_TRUE(zip.Close());
    }
    {
        // An empty base folder means the working folder.
        const std::filesystem::path previous = std::filesystem::current_path();
        // The working folder belongs to the whole process. Results are kept in variables and
        // checked only after it is restored, so no check can leave the block with it changed.
        std::filesystem::current_path(Path("base"));
        Orb::IO::ZipWriter zip;
        const bool opened = zip.Open(Path("working.zip").c_str(), "", false);
        const bool added = zip.AddFile("a.txt", "", false);
        std::filesystem::current_path(previous);
        EXPECT_TRUE(opened && added);
    } // the destructor closes
    ASSERT_EQ(ReadArchive(Path("given.zip")).size(), 1u);
    EXPECT_EQ(ReadArchive(Path("given.zip"))[0].contents, "from base");
    ASSERT_EQ(ReadArchive(Path("working.zip")).size(), 1u);
    EXPECT_EQ(ReadArchive(Path("working.zip"))[0].contents, "from base");
}

TEST_F(ZipWriterTest, SourceIsDeletedOnlyAfterItsEntryIsComplete)
{
    const std::string dump = Write("crash.dmp", Noise(3000));
    // On POSIX systems a directory can be opened for reading but read fails, so this source breaks
    // down after the open has succeeded, unlike missing.png, which cannot be opened.
    std::filesystem::create_directory(Path("unreadable")); // opens, but every read fails
    Orb::IO::ZipWriter zip;
    ASSERT_TRUE(zip.Open(Path("report.zip").c_str(), nullptr, false));
    EXPECT_FALSE(zip.AddFile(Path("unreadable").c_str(), "", true));
    EXPECT_TRUE(std::filesystem::exists(Path("unreadable")));
    EXPECT_FALSE(zip.AddFile(Path("missing.png").c_str(), "", true));
    // A failed entry leaves the archive open for the next.
    EXPECT_TRUE(zip.AddFile(dump.c_str(), "", true));
    EXPECT_TRUE(zip.Close());
    // Checked after Close, so the test does not fix whether the source goes during AddFile or at
    // the close.
    EXPECT_FALSE(std::filesystem::exists(dump));
    const std::vector<Entry> entries = ReadArchive(Path("report.zip"));
    // No entry count is demanded, as the unreadable source may have left an entry behind; only the
    // last one has to be the complete dump.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().name, "crash.dmp");
    EXPECT_EQ(entries.back().contents.size(), 3000u);
}

TEST_F(ZipWriterTest, AppendKeepsEntriesAndCreatesMissingArchives)
{
    const std::string source = Write("one.txt", "1");
    Orb::IO::ZipWriter zip;
    ASSERT_TRUE(zip.Open(Path("new.zip").c_str(), nullptr, true)); // missing: created
    EXPECT_TRUE(zip.AddFile(source.c_str(), "", false));
    EXPECT_TRUE(zip.Close());
    // One writer object serves several archives in turn. The entry count goes from 1 to 2 by
    // appending, then back to 1 when the archive is replaced.
    ASSERT_TRUE(zip.Open(Path("new.zip").c_str(), nullptr, true));
    EXPECT_TRUE(zip.AddBuffer("2", 1, "two.txt"));
    EXPECT_TRUE(zip.Close());
    EXPECT_EQ(ReadArchive(Path("new.zip")).size(), 2u);
    ASSERT_TRUE(zip.Open(Path("new.zip").c_str(), nullptr, false)); // replaced
    EXPECT_TRUE(zip.AddBuffer("3", 1, "three.txt"));
    EXPECT_TRUE(zip.Close());
    ASSERT_EQ(ReadArchive(Path("new.zip")).size(), 1u);
    EXPECT_EQ(ReadArchive(Path("new.zip"))[0].name, "three.txt");
}

TEST_F(ZipWriterTest, RefusesWhatItCannotDo)
{
    const std::string source = Write("one.txt", "1");
    Orb::IO::ZipWriter zip;
    EXPECT_FALSE(zip.AddFile(source.c_str(), "", false)); // nothing open
    EXPECT_FALSE(zip.AddBuffer("1", 1, "one.txt"));
    // Close with nothing open counts as success, while adding with nothing open fails.
    EXPECT_TRUE(zip.Close());
    EXPECT_FALSE(zip.Open("", nullptr, false));
    EXPECT_FALSE(zip.Open(nullptr, nullptr, false));
    // Missing parent folders are not created.
    EXPECT_FALSE(zip.Open(Path("no/such/folder/x.zip").c_str(), nullptr, false));
    ASSERT_TRUE(zip.Open(Path("x.zip").c_str(), nullptr, false));
    // A drive prefix is refused both in the folder and in the entry name, and the archive can
    // still be closed normally afterwards.
    EXPECT_FALSE(zip.AddFile(source.c_str(), "C:", false));
    EXPECT_FALSE(zip.AddBuffer("1", 1, "c:one.txt"));
    EXPECT_TRUE(zip.Close());
}

} // namespace
