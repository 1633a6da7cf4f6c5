// The crash handler end to end: a probe program crashes as asked, and the
// tests read the report folder, the archive, the log and the boxes it showed.
#include "LoopbackServer.h"
#include "TestSupport.h"

#include "port/crash.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <dirent.h>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Text of the closing box; the locale given to the probe decides which of the two is expected.
constexpr const char* kApology = "We're sorry! A fatal error occurred. Please restart the game.";
constexpr const char* kApologyJapanese = "致命的なエラーが発生したので終了します。申し訳ございません。。。";

// A folder that cannot be opened yields an empty list, just like an empty one. The order is
// whatever readdir gives, so callers compare counts or a single name.
std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

// Every entry of a zip archive by name.
std::map<std::string, std::string> ReadArchive(const std::string& path)
{
    std::map<std::string, std::string> entries;
    // An archive that cannot be opened gives an empty map, and an unreadable entry ends the loop
    // with those read so far. Callers therefore check the number of entries before looking at
    // their contents.
    unzFile archive = unzOpen64(path.c_str());
    if (!archive) {
        return entries;
    }
    for (int more = unzGoToFirstFile(archive); more == UNZ_OK; more = unzGoToNextFile(archive)) {
        char name[512];
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(archive) != UNZ_OK) {
            break;
        }
        std::string bytes(info.uncompressed_size, '\0');
        // A read error is negative; it is turned into empty contents below, since casting it to
        // size_t would ask for an enormous string.
        const int got =
            bytes.empty() ? 0 : unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(archive);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        entries[name] = bytes;
    }
    unzClose(archive);
    return entries;
}

// The record's entries ("box <caption>\n<text>", "dialog ...", "open ...").
std::vector<std::string> ReadRecord(const std::string& path)
{
    std::vector<std::string> entries;
    const std::string text = lvtest::ReadFile(path);
    const std::string separator = "\n----\n";
    // Each entry must be closed by the separator. For "a\n----\nb" the result is just "a": an
    // unfinished tail is dropped.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            break;
        }
        entries.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return entries;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Gives each test its own user folder and runtime folder, runs the probe against both through
// Crash, and offers readers for what the probe left there. The crash happens in a separate
// process, so the test process survives to inspect the result.
class CrashReportTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        // A private runtime folder makes the temporary folder known.
        mRuntime = lvtest::MakeTempFolder();
        // XDG_RUNTIME_DIR is meant to be accessible to its owner alone.
        chmod(mRuntime.c_str(), 0700);
    }
    void TearDown() override
    {
        lvtest::RemoveTree(mRuntime);
        UserFolderTest::TearDown();
    }

    // Runs the probe to its end and returns its exit code. Both vectors are taken by value, so the
    // entries added here do not reach the caller.
    int Crash(const std::string& fault, std::vector<std::string> args = {}, std::vector<std::string> env = {})
    {
        // The fault's name goes first and the record path second; the test's own options follow.
        args.insert(args.begin(), {fault, "--record=" + Record()});
        // The test's own entries first: the first of a name is the one seen.
        for (const char* fallback : {"LC_ALL=C", "LANG=C", "LUMIVEX_CRASH_REPORT_URL=", "LUMIVEX_TROUBLESHOOT_URL="}) {
            // A test that passes LC_ALL=ja_JP.UTF-8 keeps it, because this LC_ALL=C comes later.
            // Otherwise the probe runs in the C locale with both addresses empty.
            env.push_back(fallback);
        }
        env.push_back("XDG_DATA_HOME=" + DataHome());
        env.push_back("XDG_RUNTIME_DIR=" + mRuntime);
        return lvtest::RunProgram(CRASH_PROBE, args, env);
    }

    // Lies below the runtime folder, so each test starts without it unless the test creates it
    // first.
    std::string ReportFolder() const { return mRuntime + "/OrbLog"; }
    std::string Record() const { return DataHome() + "/record.txt"; }
    std::vector<std::string> Boxes() const { return ReadRecord(Record()); }

    // The one archive of this crash; empty when there is not exactly one.
    std::string Archive() const
    {
        std::vector<std::string> names;
        for (const std::string& name : ListFolder(ReportFolder())) {
            // Matches names such as 20000101_000000_LumiVex.zip; a loose dump or log does not
            // count as an archive.
            if (std::regex_match(name, std::regex("[0-9]{8}_[0-9]{6}_LumiVex\\.zip"))) {
                names.push_back(name);
            }
        }
        // Two matches also give an empty name, so a test that keeps an older archive has to use
        // ListFolder instead.
        return names.size() == 1 ? names[0] : std::string();
    }

    std::string mRuntime;
};

struct FaultCase {
    const char* fault;
    // The text expected between the brackets after "code :" in the log and in the report box.
    const char* code;
    // Empty when the report is expected to show empty brackets.
    const char* info;
    // A frame the log's call stack must show.
    const char* frame;
};

// GoogleTest finds this by argument lookup and prints the fault's name instead of the raw bytes of
// the struct.
void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.fault;
}

class CrashFaultTest : public CrashReportTest, public ::testing::WithParamInterface<FaultCase> {};

// Follows one crash through everything it leaves: folder, archive, log, dump and boxes. The ASSERT
// checks stand where later lines would use a missing name or entry.
TEST_P(CrashFaultTest, LeavesTheArchiveWithDumpAndLogAndEndsWithTheApology)
{
    const FaultCase& fault = GetParam();
    // An address of the page, but not a Japanese player: nothing is opened.
    EXPECT_EQ(Crash(fault.fault, {}, {"LUMIVEX_TROUBLESHOOT_URL=http://127.0.0.1:9/works/errorres.html"}),
              OS_FATAL_EXIT_CODE);

    const std::string archive = Archive();
    ASSERT_FALSE(archive.empty());
    // The dump and the log exist only inside the archive by now.
    EXPECT_EQ(ListFolder(ReportFolder()), std::vector<std::string>{archive}) << "loose files stay beside it";
    struct stat folder {};
    // lstat looks at the path itself and does not follow a link.
    ASSERT_EQ(lstat(ReportFolder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The first 15 characters, eight digits, an underscore and six digits, are shared by the
    // archive and its entries: 20000101_000000_LumiVex.zip would hold 20000101_000000.dmp and
    // 20000101_000000.log.
    const std::string stamp = archive.substr(0, 15);
    const std::map<std::string, std::string> entries = ReadArchive(ReportFolder() + "/" + archive);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries.count(stamp + ".dmp"), 1u);
    ASSERT_EQ(entries.count(stamp + ".log"), 1u);

    const std::string& log = entries.at(stamp + ".log");
    // Built as one string, so the match also fixes the order of code, info and dump path and the
    // blanks between them.
    const std::string report = std::string(" code : [") + fault.code + "] \n info : [" + fault.info +
                               "] \n dump : [" + ReportFolder() + "/" + archive + "]";
    EXPECT_TRUE(Contains(log, "Fatal Error : \n\n adress : [0x")) << log;
    EXPECT_TRUE(Contains(log, report)) << log;
    const std::size_t stack = log.find("コールスタック:\n");
    // Has to stop here: substr with npos would throw.
    ASSERT_NE(stack, std::string::npos) << log;
    // The dot does not match a line break, so the file, the line number and the expected function
    // must stand on the same line of the stack.
    EXPECT_TRUE(std::regex_search(log.substr(stack), std::regex(std::string("CrashProbe\\.cpp \\([0-9]+\\): .*") +
                                                                fault.frame)))
        << log;
    // The log in the user folder is copied, not moved.
    EXPECT_TRUE(Contains(lvtest::ReadFile(UserFolder() + "/LumiVex.log"), report));

    const std::string& dump = entries.at(stamp + ".dmp");
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(dump.rfind("OrbCrashDump 1\n", 0), 0u);
    for (const char* section : {"\nregisters\n", "\nrip 0x", "\nstack ", "\n#00 0x", "\nmodules\n"}) {
        EXPECT_TRUE(Contains(dump, section)) << section;
    }
    EXPECT_TRUE(Contains(dump, "crash_probe+0x"));
    // The closing line shows that the dump was written to its end and not cut off by a second
    // fault.
    EXPECT_EQ(dump.substr(dump.size() - 4), "end\n");

    const std::vector<std::string> boxes = Boxes();
    // Report first, apology last. No dialog entry comes between them because the upload address is
    // empty, and no "open" entry because the locale is C.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("box Information\nFatal Error : ", 0), 0u);
    EXPECT_TRUE(Contains(boxes[0], report));
    EXPECT_EQ(boxes[1], std::string("box crash_probe\n") + kApology);
}

// Only the two access faults carry an info text, naming the kind of access and the address. The
// other cases expect it empty.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashFaultTest,
    ::testing::Values(FaultCase{"check", "EXCEPTION_BREAKPOINT", "", "main"},
                      FaultCase{"null-read", "EXCEPTION_ACCESS_VIOLATION", "read access 0x00000000", "NullRead"},
                      FaultCase{"null-write", "EXCEPTION_ACCESS_VIOLATION", "write access 0x00000000", "NullWrite"},
                      FaultCase{"divide", "EXCEPTION_INT_DIVIDE_BY_ZERO", "", "Divide"},
                      FaultCase{"terminate", "0xe0000100", "", "main"},
                      FaultCase{"recursion", "EXCEPTION_STACK_OVERFLOW", "", "Recurse"},
                      FaultCase{"worker-recursion", "EXCEPTION_STACK_OVERFLOW", "", "Recurse"},
                      FaultCase{"illegal", "EXCEPTION_ILLEGAL_INSTRUCTION", "", "main"},
                      FaultCase{"abort", "0xe0000006", "", "main"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.fault;
        for (char& c : name) {
            // Test names may not contain a hyphen, so null-read becomes null_read.
            c = c == '-' ? '_' : c;
        }
        return name;
    });

TEST_F(CrashReportTest, TheDumpTellsTheReasonOfATerminate)
{
    Crash("terminate");
    const std::string archive = Archive();
    ASSERT_FALSE(archive.empty());
    // The index operator yields empty text for a missing entry, so the checks below fail with a
    // message instead of an exception.
    const std::string dump = ReadArchive(ReportFolder() + "/" + archive)[archive.substr(0, 15) + ".dmp"];
    EXPECT_TRUE(Contains(dump, "\nexception 0xe0000100 ")) << dump;
    EXPECT_TRUE(Contains(dump, "\nreason std::runtime_error: probe failure\n")) << dump;
}

TEST_F(CrashReportTest, SendingUploadsTheDescriptionAndThenTheArchive)
{
    lvtest::LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    // The answer and the description are given as options, so no one has to operate the dialog;
    // the server runs in the test process and keeps the requests for inspection.
    EXPECT_EQ(Crash("null-read", {"--dialog=send", "--description=it broke at the boss"},
                    {"LUMIVEX_CRASH_REPORT_URL=" + server.Url("/errorreport/senddump.php")}),
              OS_FATAL_EXIT_CODE);

    const std::string archive = Archive();
    ASSERT_FALSE(archive.empty()) << "the archive stays after sending";
    const std::vector<std::string> requests = server.Requests();
    // One request per file. The description comes first and is named after the archive with .info
    // added, which ties the two together.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("POST /errorreport/senddump.php HTTP/1.1\r\n", 0), 0u);
    // The request's own header lines end in \r\n, while the lines around the uploaded part are
    // matched with a bare \n.
    EXPECT_TRUE(Contains(requests[0], "filename=\"" + archive +
                                          ".info\"\nContent-Type: text/plain\n\nit broke at the boss\n"))
        << requests[0];
    EXPECT_EQ(requests[1].rfind("POST /errorreport/senddump.php HTTP/1.1\r\n", 0), 0u);
    // PK\x03\x04 is the signature that opens a zip file's first entry, so the raw archive must
    // follow the blank line directly.
    EXPECT_TRUE(Contains(requests[1], "filename=\"" + archive +
                                          "\"\nContent-Type: application/octet-stream\n\nPK\x03\x04"))
        << requests[1].substr(0, 400);

    const std::vector<std::string> boxes = Boxes();
    // The dialog stands between the report box and the apology.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], "dialog Crash Report|Please describe the situation in which the trouble occurred.\r\n|"
                        "Send to Server|Cancel");
    EXPECT_EQ(boxes[2], std::string("box crash_probe\n") + kApology);
}

TEST_F(CrashReportTest, CancellingOrClosingTheDialogSendsNothingAndKeepsOlderArchives)
{
    for (const char* answer : {"cancel", "close"}) {
        SCOPED_TRACE(answer);
        // Both answers share one fixture, so the archive of the first run must go before the
        // second is counted.
        lvtest::RemoveTree(ReportFolder());
        ASSERT_EQ(mkdir(ReportFolder().c_str(), 0700), 0);
        const std::string older = ReportFolder() + "/20000101_000000_LumiVex.zip";
        ASSERT_TRUE(lvtest::WriteFile(older, "older report"));
        // Keeps the boxes of the previous answer out of this round's check.
        std::remove(Record().c_str());
        lvtest::LoopbackServer server;
        ASSERT_TRUE(server.IsRunning());
        EXPECT_EQ(Crash("divide", {std::string("--dialog=") + answer, "--description=unsent"},
                        {"LUMIVEX_CRASH_REPORT_URL=" + server.Url("/errorreport/senddump.php")}),
                  OS_FATAL_EXIT_CODE);
        // Holds although an address and a description were both supplied: the answer alone
        // prevents the upload.
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_EQ(lvtest::ReadFile(older), "older report");
        // The older archive and the new one, which is kept though it was not sent.
        EXPECT_EQ(ListFolder(ReportFolder()).size(), 2u);
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[1].rfind("dialog Crash Report|", 0), 0u);
    }
}

TEST_F(CrashReportTest, WithoutAnAddressNoDialogIsShown)
{
    // Crash supplies an empty report address, so the prepared "send" answer must never be asked
    // for.
    EXPECT_EQ(Crash("null-write", {"--dialog=send", "--description=nowhere to go"}), OS_FATAL_EXIT_CODE);
    for (const std::string& box : Boxes()) {
        EXPECT_NE(box.rfind("dialog", 0), 0u) << box;
    }
    // The archive is made whether or not there is somewhere to send it.
    EXPECT_FALSE(Archive().empty());
}

TEST_F(CrashReportTest, AJapanesePlayerSeesJapaneseTextsAndTheTroubleshootingPage)
{
    const std::string page = "http://127.0.0.1:9/works/errorres.html";
    // This locale comes ahead of the C fallback in the environment. Cancelling keeps the report
    // address from being contacted; it only has to be present for the dialog to appear.
    EXPECT_EQ(Crash("null-read", {"--dialog=cancel"},
                    {"LC_ALL=ja_JP.UTF-8", "LUMIVEX_TROUBLESHOOT_URL=" + page,
                     "LUMIVEX_CRASH_REPORT_URL=http://127.0.0.1:9/errorreport/senddump.php"}),
              OS_FATAL_EXIT_CODE);
    const std::vector<std::string> boxes = Boxes();
    // The order is report, dialog, page, apology: the page is opened once the dialog has been
    // answered and before the last box.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].rfind("box Information\n致命的なエラーが発生しましたorz : \n\n adress : [0x", 0), 0u);
    EXPECT_EQ(boxes[1], "dialog Crash Report|不具合発生時の状況やご連絡先などをお書きください。\r\n|不具合情報送信|キャンセル");
    EXPECT_EQ(boxes[2], "open " + page);
    EXPECT_EQ(boxes[3], std::string("box crash_probe\n") + kApologyJapanese);
    EXPECT_TRUE(Contains(lvtest::ReadFile(UserFolder() + "/LumiVex.log"), ") トラブル対応ページ開いてみる。\n"));
}

TEST_F(CrashReportTest, TheScreenshotIsTakenOnlyOnTheDeviceThread)
{
    struct Case {
        const char* fault;
        bool screenshot;
    };
    // The screenshot is requested in both runs; what differs is the thread that crashes. The first
    // expects dump, log and picture, the second only dump and log.
    for (const Case& c : {Case{"null-read", true}, Case{"worker-recursion", false}}) {
        SCOPED_TRACE(c.fault);
        lvtest::RemoveTree(ReportFolder());
        EXPECT_EQ(Crash(c.fault, {"--screenshot"}), OS_FATAL_EXIT_CODE);
        const std::string archive = Archive();
        ASSERT_FALSE(archive.empty());
        const std::map<std::string, std::string> entries = ReadArchive(ReportFolder() + "/" + archive);
        const std::string png = archive.substr(0, 15) + ".png";
        EXPECT_EQ(entries.count(png), c.screenshot ? 1u : 0u);
        EXPECT_EQ(entries.size(), c.screenshot ? 3u : 2u);
        // The picture, like the dump and the log, may not stay loose beside the archive.
        EXPECT_EQ(ListFolder(ReportFolder()).size(), 1u);
    }
}

TEST_F(CrashReportTest, AFaultInsideTheHandlerEndsTheProcessAtOnceAfterTheDump)
{
    // The second fault strikes once the dump is on disk but before the archive exists. The exit
    // code must still be the usual one.
    EXPECT_EQ(Crash("null-read", {"--fault-in-handler"}), OS_FATAL_EXIT_CODE);
    EXPECT_TRUE(Boxes().empty()) << "no report box and no apology";
    const std::vector<std::string> files = ListFolder(ReportFolder());
    ASSERT_EQ(files.size(), 1u);
    // A loose .dmp is the only file, with nothing packed and no log beside it.
    EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{8}_[0-9]{6}\\.dmp")));
    EXPECT_EQ(lvtest::ReadFile(ReportFolder() + "/" + files[0]).rfind("OrbCrashDump 1\n", 0), 0u);
}

TEST_F(CrashReportTest, AReportFolderThatIsNotPrivateIsNotUsed)
{
    const std::string elsewhere = lvtest::MakeTempFolder();
    struct Case {
        const char* name;
        bool link;
    };
    // One case puts a link where the folder should be, the other a real folder with mode 0755.
    // Either way the handler must write no report there.
    for (const Case& c : {Case{"link to another folder", true}, Case{"folder open to others", false}}) {
        SCOPED_TRACE(c.name);
        lvtest::RemoveTree(ReportFolder());
        // Clears the path if it is still a link, since symlink and mkdir both fail on an existing
        // name.
        unlink(ReportFolder().c_str());
        if (c.link) {
            ASSERT_EQ(symlink(elsewhere.c_str(), ReportFolder().c_str()), 0);
        } else {
            ASSERT_EQ(mkdir(ReportFolder().c_str(), 0700), 0);
            // chmod sets exactly 0755, which mkdir could not promise because the umask takes bits
            // away.
            ASSERT_EQ(chmod(ReportFolder().c_str(), 0755), 0);
        }
        std::remove(Record().c_str());
        EXPECT_EQ(Crash("null-read"), OS_FATAL_EXIT_CODE);
        EXPECT_TRUE(ListFolder(elsewhere).empty());
        // With the link in place ListFolder would follow it and only repeat the check above.
        if (!c.link) {
            EXPECT_TRUE(ListFolder(ReportFolder()).empty());
        }
        EXPECT_TRUE(Contains(lvtest::ReadFile(UserFolder() + "/LumiVex.log"), "クラッシュレポートのフォルダが使えません。"));
        const std::vector<std::string> boxes = Boxes();
        ASSERT_FALSE(boxes.empty());
        // Losing the report does not cost the player the apology; it still has to be the last box.
        EXPECT_EQ(boxes.back(), std::string("box crash_probe\n") + kApology);
    }
    unlink(ReportFolder().c_str());
    // This folder lies outside those the fixture removes, so the test has to delete it.
    lvtest::RemoveTree(elsewhere);
}

} // namespace
