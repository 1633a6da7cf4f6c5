/*
 * Runs the logger against a log file in the test's user folder and reads that file back as text.
 * Tests start the logger, write through its static calls, then search the text or compare what
 * follows the five header lines. The counter, the enabled state and the open file belong to the
 * process, so a test that expects #000 starts the logger first. Errors and failing checks end the
 * process, so they run in a child, and the parent looks at stderr and the file. The last test
 * covers FormatString, which needs no started logger.
 */
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "TestSupport.h"
#include "port/os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drops the line ends, so the size of a result is one byte short of what the file holds for that
// line. A last line without a line end still counts, and an empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Start is a separate call and not part of a SetUp, so a test can log before the logger runs or
// change the environment first. Log reads the file anew on each call; text read earlier does not
// show later writes.
class LoggerTest : public lvtest::UserFolderTest {
protected:
    void Start() { Orb::Logger::Initialize("LumiVex", "LumiVex"); }
    std::string LogPath() const { return UserFolder() + "/LumiVex.log"; }
    std::string Log() const { return lvtest::ReadFile(LogPath()); }
};

TEST_F(LoggerTest, HeaderThenNumberedLinesOfEveryKindShareOneCounter)
{
    Start();
    EXPECT_EQ(std::string(Orb::Logger::GetLogFilePath()), LogPath());
    Orb::Logger::Log("first %d", 1);
    Orb::Logger::Warning("second");
    Orb::Logger::Print("plain\n");
    Orb::Logger::Log("third");
    const std::vector<std::string> lines = Lines(Log());
    // Five header lines and four written ones. Print takes no number, so the calls give #000,
    // #001, none and #002.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], std::string(57, '='));
    EXPECT_EQ(lines[1], "\tLumiVex");
    // The pattern has the form of __DATE__ and __TIME__, where a day below 10 is padded with a
    // space.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("Compiled : [A-Z][a-z]{2} [ 0-9]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("Execute : [0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    EXPECT_EQ(lines[4], std::string(57, '='));
    const std::string clock = "\\([0-9]{2}:[0-9]{2}:[0-9]{2}\\) ";
    EXPECT_TRUE(std::regex_match(lines[5], std::regex("\\[ログ #000\\]" + clock + "first 1")));
    EXPECT_TRUE(std::regex_match(lines[6], std::regex("\\[警告 #001\\]" + clock + "second")));
    EXPECT_EQ(lines[7], "plain");
    EXPECT_TRUE(std::regex_match(lines[8], std::regex("\\[ログ #002\\]" + clock + "third")));
    const SYSTEMTIME& start = Orb::Logger::GetStartTime();
    EXPECT_GE(start.wYear, 2024);
}

TEST_F(LoggerTest, TextIsWrittenAsTextNeverAsAFormat)
{
    Start();
    // The arguments hold percent signs of their own. If the finished text were used as a format
    // once more, %d and %s would be read as conversions and %n would write to memory.
    Orb::Logger::Log("%s", "data/100%d_%s.png");
    Orb::Logger::Print("%s\n", "50% done %n");
    const std::string log = Log();
    EXPECT_NE(log.find(") data/100%d_%s.png\n"), std::string::npos);
    EXPECT_NE(log.find("\n50% done %n\n"), std::string::npos);
}

TEST_F(LoggerTest, LongTextsAreCut)
{
    Start();
    Orb::Logger::Log("%s", std::string(600, 'x').c_str());
    Orb::Logger::Print("%s", std::string(600, 'y').c_str());
    Orb::Logger::Log("after");
    const std::vector<std::string> lines = Lines(Log());
    // Two lines after the header, not three: the cut Print text has no line end, so "after"
    // continues on the same line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5].size() + 1, 511u); // the line end is kept inside the limit
    EXPECT_EQ(lines[6].substr(0, 511), std::string(511, 'y'));
    EXPECT_NE(lines[6].find("[ログ #001]"), std::string::npos); // Print adds no line end
    // A cut never leaves half a character behind.
    std::string japanese;
    for (int i = 0; i < 300; ++i) {
        japanese += "あ";
    }
    Orb::Logger::Log("%s", japanese.c_str());
    const std::vector<std::string> more = Lines(Log());
    const std::string& cut = more.back();
    EXPECT_LE(cut.size(), 510u);
    // The prefix takes 24 bytes, as the two kana need three each. At most 510 - 24 = 486 bytes are
    // left for text, which is 162 characters of three bytes; a remainder here would mean a split
    // character.
    EXPECT_EQ((cut.size() - std::string("[ログ #002](00:00:00) ").size()) % 3, 0u);
}

TEST_F(LoggerTest, ThreadsWriteWholeLinesWithUniqueNumbers)
{
    Start();
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // line number is written twice, the second time padded to 40 digits, so a line pieced
        // together from two writes can be told by numbers that differ.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                if (i % 2) {
                    Orb::Logger::Warning("thread %d line %d %s", t, i, FormatString("%0*d", 40, i).c_str());
                } else {
                    Orb::Logger::Log("thread %d line %d %s", t, i, FormatString("%0*d", 40, i).c_str());
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 5u + kThreads * kLines);
    std::set<int> numbers;
    // The counter is matched with any number of digits because 1600 lines go past #999.
    const std::regex pattern("\\[(ログ|警告) #([0-9]+)\\]\\([0-9:]{8}\\) thread [0-9] line ([0-9]+) ([0-9]{40})");
    for (std::size_t i = 5; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, pattern)) << lines[i];
        EXPECT_EQ(std::stoi(match[3]), std::stoi(match[4]));
        numbers.insert(std::stoi(match[2]));
    }
    // 1600 different numbers with 0 as the lowest and 1599 as the highest leave no gap and no
    // duplicate. A counter raised without synchronisation could hand the same number to two
    // threads.
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kThreads * kLines));
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), kThreads * kLines - 1);
}

TEST_F(LoggerTest, SecondStartReplacesThePreviousLog)
{
    Start();
    Orb::Logger::Log("from the first run");
    Start();
    Orb::Logger::Log("from the second run");
    const std::string log = Log();
    EXPECT_EQ(log.find("from the first run"), std::string::npos);
    // The counter starts again together with the file; if it ran on, this line would be #001.
    EXPECT_NE(log.find("[ログ #000]"), std::string::npos);
    EXPECT_NE(log.find("from the second run"), std::string::npos);
}

TEST_F(LoggerTest, NothingIsWrittenBeforeStartOrAfterDisable)
{
    Orb::Logger::Log("too early");
    EXPECT_FALSE(Orb::Logger::IsEnabled());
    Start();
    Orb::Logger::Disable();
    Orb::Logger::Log("too late");
    // Error must come after Disable here. While the logger runs it ends the process, as the death
    // test below expects.
    Orb::Logger::Error("neither written nor shown");
    const std::string log = Log();
    EXPECT_EQ(log.find("too"), std::string::npos);
    EXPECT_EQ(log.find("neither"), std::string::npos);
}

int s_boxes = 0;
std::string s_boxText;
// Replaces the message box, so the test needs no user to close it. Caption, text and type are
// joined into one string, which lets a single comparison check the three.
int CountingBox(const char* text, const char* caption, UINT type)
{
    ++s_boxes;
    s_boxText = std::string(caption) + "|" + text + "|" + std::to_string(type);
    return IDOK;
}

TEST_F(LoggerTest, UnwritableFolderShowsTheMessageAndLeavesTheLogOff)
{
    // XDG_DATA_HOME names a file, so no folder can be made in it.
    const std::string blocker = DataHome() + "/file";
    lvtest::WriteFile(blocker, "x");
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    // The hook has to be in place before Start, which shows the message, and is removed right
    // after it so that later messages do not land in the counter.
    OS_SetMessageBoxHook(CountingBox);
    Start();
    OS_SetMessageBoxHook(nullptr);
    EXPECT_EQ(s_boxes, 1);
    EXPECT_EQ(s_boxText, "Information|ログファイルが作成できませんでした|" + std::to_string(MB_ICONINFORMATION | MB_TOPMOST));
    EXPECT_FALSE(Orb::Logger::IsEnabled());
}

TEST_F(LoggerTest, PrintLastErrorLogsTheCodeAndItsText)
{
    Start();
    // ENOENT is 2, hence 0x00000002 in the log, followed by the system's text for that errno
    // value.
    SetLastError(ENOENT);
    Orb::DebugHelp::PrintLastError();
    EXPECT_NE(Log().find("LastError : (0x00000002)No such file or directory"), std::string::npos);
}

using LoggerDeathTest = LoggerTest;

// The alias gives the suite a name ending in DeathTest, and gtest runs such suites before the
// others. The two lines logged first take #000 and #001, so the error is #002.
TEST_F(LoggerDeathTest, ErrorWritesShowsAndFailsItsCheck)
{
    Start();
    Orb::Logger::Log("zero");
    Orb::Logger::Warning("one");
    EXPECT_DEATH(Orb::Logger::Error("broken %s", "thing"), "\\[Information\\] broken thing");
    const std::string log = Log();
    EXPECT_NE(log.find("[エラ- #002]"), std::string::npos);
    EXPECT_NE(log.find("Assert!!(0)"), std::string::npos);
    EXPECT_NE(log.find("場所:\n"), std::string::npos);
}

TEST_F(LoggerDeathTest, FailedChecksReportFileLineSignatureAndMessage)
{
    Start();
    const int value = 3;
    EXPECT_DEATH(ORB_ASSERT(value == 4), "Assert!!\\(value == 4\\)");
    // The message follows the condition after a line break, inside the same parentheses.
    EXPECT_DEATH(ORB_ASSERT_MSG(value == 5, "value %d", value), "Assert!!\\(value == 5\nvalue 3\\)");
    const std::string log = Log();
    EXPECT_NE(log.find("LoggerTest.cpp("), std::string::npos);
    // GCC writes an unnamed namespace as {anonymous} in a signature. gtest builds the class name
    // from the suite and test names, so renaming this test means changing this text too.
    EXPECT_NE(log.find("virtual void {anonymous}::LoggerDeathTest_FailedChecksReportFileLineSignatureAndMessage_Test::TestBody()"),
              std::string::npos);
}

TEST(FormatString, AnyLengthFromAnyThread)
{
    EXPECT_EQ(FormatString("%d-%s", 42, "x"), "42-x");
    EXPECT_EQ(FormatString("%s", ""), "");
    const std::string longText(5000, 'q');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                // Each thread has its own letter and uses lengths from 1000 to 1499, so a buffer
                // shared between threads would show up as a wrong letter or length.
                const std::string expected = std::string(1000 + i, static_cast<char>('a' + t));
                if (FormatString("%s", expected.c_str()) != expected) {
                    // Each thread counts in its own element, so no lock is needed, and the result
                    // is compared after the joins.
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
