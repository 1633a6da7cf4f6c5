// Call stacks and symbol texts of the crash handler, and the crash-report
// dialog's answers, in this process.
#include "TestSupport.h"

#include "Debug/OrbCrashReportDialog.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "port/crash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// Line of the RtlCaptureContext call, stored by CaptureHere so that the expected stack text need
// not hold a fixed number.
int g_captureLine = 0;

// Must stay a separate function: inlined, it would have no frame of its own for the test to find
// at the top of the stack.
__attribute__((noinline)) void CaptureHere(CONTEXT* context)
{
    // The + 1 points at the next line, so the capture call has to follow directly, with nothing
    // inserted between.
    g_captureLine = __LINE__ + 1;
    RtlCaptureContext(context);
    asm volatile("" ::: "memory"); // keeps the capture from becoming a tail call
}

// Serves as a known address to look up; its name and signature appear in the expected symbol text.
__attribute__((noinline)) int NamedFunction(int value)
{
    asm volatile("" ::: "memory");
    return value * 3;
}

class DebugHelpTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        // Comes after the base class has set up the user folder; TearDown undoes the steps in
        // reverse.
        Orb::Logger::Initialize("LumiVex", "LumiVex");
    }
    void TearDown() override
    {
        Orb::DebugHelp::Finalize();
        Orb::Logger::Disable();
        UserFolderTest::TearDown();
    }
};

TEST_F(DebugHelpTest, TheCallStackOfAContextNamesEachFrameWithItsFileAndLine)
{
    ASSERT_TRUE(Orb::DebugHelp::Initialize());
    CONTEXT context;
    CaptureHere(&context);
    std::vector<std::string> lines;
    ASSERT_TRUE(Orb::DebugHelp::GetCallStack(&context, &lines));
    ASSERT_GE(lines.size(), 2u);
    // The whole line is compared, so the format is fixed too: file, line in parentheses, full
    // signature and a line break.
    EXPECT_EQ(lines[0], std::string(__FILE__) + " (" + std::to_string(g_captureLine) +
                            "): (anonymous namespace)::CaptureHere(CONTEXT*)\n");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(".*DebugHelpTest\\.cpp \\([0-9]+\\): "
                                                      ".*TheCallStackOfAContextNamesEachFrameWithItsFileAndLine.*\n")))
        << lines[1];
    // A second session opens cleanly after the first one closed.
    lines.clear();
    EXPECT_TRUE(Orb::DebugHelp::GetCallStack(&context, &lines));
}

TEST_F(DebugHelpTest, WithoutInitializeThereAreNoStacksOrSymbols)
{
    CONTEXT context;
    CaptureHere(&context);
    std::vector<std::string> lines;
    EXPECT_FALSE(Orb::DebugHelp::GetCallStack(&context, &lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(Log().find("ハンドル未初期化\n"), std::string::npos);
    // Starts as "x" so that the empty string below shows the failed call cleared the buffer.
    char buffer[64] = "x";
    EXPECT_FALSE(Orb::DebugHelp::GetCurrentCallStack(buffer, sizeof(buffer), 0));
    EXPECT_STREQ(buffer, "");
    std::string text;
    EXPECT_FALSE(Orb::DebugHelp::GetSymbolText(reinterpret_cast<u64>(&NamedFunction), &text));
}

TEST_F(DebugHelpTest, TheCurrentCallStackSkipsFramesAndFitsTheBuffer)
{
    ASSERT_TRUE(Orb::DebugHelp::Initialize());
    char buffer[8192];
    ASSERT_TRUE(Orb::DebugHelp::GetCurrentCallStack(buffer, sizeof(buffer), 0));
    const std::string all = buffer;
    EXPECT_TRUE(std::regex_search(all, std::regex("^.*OrbDebugHelp\\.cpp \\([0-9]+\\): "
                                                  "Orb::DebugHelp::GetCurrentCallStack\\(char\\*, int, int\\)\n")))
        << all;

    // Skipping one frame drops GetCurrentCallStack itself, which led the list above, and leaves
    // this test's body first.
    ASSERT_TRUE(Orb::DebugHelp::GetCurrentCallStack(buffer, sizeof(buffer), 1));
    EXPECT_TRUE(std::regex_search(std::string(buffer),
                                  std::regex("^.*DebugHelpTest\\.cpp \\([0-9]+\\): .*TheCurrentCallStackSkipsFrames")))
        << buffer;

    // Too small for even the first line. The call still succeeds and fills 39 characters plus the
    // terminator.
    char small[40];
    ASSERT_TRUE(Orb::DebugHelp::GetCurrentCallStack(small, sizeof(small), 0));
    EXPECT_EQ(std::strlen(small), sizeof(small) - 1);
}

TEST_F(DebugHelpTest, SymbolTextOfAnAddress)
{
    ASSERT_TRUE(Orb::DebugHelp::Initialize());
    std::string text;
    ASSERT_TRUE(Orb::DebugHelp::GetSymbolText(reinterpret_cast<u64>(&NamedFunction), &text));
    EXPECT_TRUE(std::regex_match(text, std::regex(".*DebugHelpTest\\.cpp \\([0-9]+\\): "
                                                  "\\(anonymous namespace\\)::NamedFunction\\(int\\)\n")))
        << text;
    // No symbol lies at address 1. The call returns false but replaces the text with a message
    // that names the address.
    EXPECT_FALSE(Orb::DebugHelp::GetSymbolText(1, &text));
    EXPECT_EQ(text, "Failed to retrieve symbol information: 0x00000001\n");
}

TEST_F(DebugHelpTest, ASecondInitializeIsAnError)
{
    ASSERT_TRUE(Orb::DebugHelp::Initialize());
    // The second call runs in a child process, so its death leaves this process and its open
    // session for TearDown to close.
    EXPECT_DEATH(Orb::DebugHelp::Initialize(), "すでに初期済みっぽい。");
}

// What the dialog's hook saw, and how it answers.
struct DialogCase {
    const char* locale;
    // 6 stands for send and 2 for cancel; another value is returned from the hook as it is.
    int answer;
    const char* typed;
    int result;
    const char* description;
    const char* label;
    const char* send;
    const char* cancel;
};
// The hook is a plain function, so the current case goes in and the texts it saw come out through
// these globals. g_case must be set before DoModal.
const DialogCase* g_case = nullptr;
std::string g_seen;

int AnswerDialog(OS_CRASH_REPORT_DIALOG* dialog)
{
    g_seen = std::string(dialog->title) + "|" + dialog->label + "|" + dialog->sendText + "|" + dialog->cancelText;
    EXPECT_EQ(dialog->sendId, 6);
    EXPECT_EQ(dialog->cancelId, 2);
    // Writes the text whatever the answer is, so dropping it after a cancel or close is left to
    // the dialog. snprintf cuts it to the buffer's size: of 2000 characters 1023 remain.
    std::snprintf(dialog->description, dialog->descriptionSize, "%s", g_case->typed);
    return g_case->answer == 6 ? dialog->sendId : g_case->answer == 2 ? dialog->cancelId : g_case->answer;
}

TEST(CrashReportDialogTest, AnswersAndDescriptionsByLocale)
{
    const std::string english = "Please describe the situation in which the trouble occurred.\r\n";
    const std::string japanese = "不具合発生時の状況やご連絡先などをお書きください。\r\n";
    const std::string longText(2000, 'd');
    const std::string kept(1023, 'd');
    // The rows keep pointers into the strings above, which therefore have to outlive the loop.
    const DialogCase cases[] = {
        {"C", 6, "it froze", 6, "it froze", english.c_str(), "Send to Server", "Cancel"},
        {"C", 6, "", 6, "", english.c_str(), "Send to Server", "Cancel"},
        {"C", 6, longText.c_str(), 6, kept.c_str(), english.c_str(), "Send to Server", "Cancel"},
        {"C", 2, "typed then cancelled", 2, "", english.c_str(), "Send to Server", "Cancel"},
        {"C", -1, "typed then closed", -1, "", english.c_str(), "Send to Server", "Cancel"},
        {"ja_JP.UTF-8", 6, "止まった", 6, "止まった", japanese.c_str(), "不具合情報送信", "キャンセル"},
    };
    OS_SetCrashReportDialogHook(AnswerDialog);
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.answer) + " " + std::string(c.typed).substr(0, 20));
        // Has to precede DoModal, as the same dialog must show English texts under C and Japanese
        // ones under ja_JP.UTF-8.
        setenv("LC_ALL", c.locale, 1);
        g_case = &c;
        Orb::CrashReportDialog dialog;
        EXPECT_EQ(dialog.DoModal(nullptr, 500, 300), c.result);
        EXPECT_EQ(dialog.GetDescription(), c.description);
        EXPECT_EQ(g_seen, std::string("Crash Report|") + c.label + "|" + c.send + "|" + c.cancel);
    }
    // The hook and the locale are process-wide; left in place they would change the tests that
    // follow.
    OS_SetCrashReportDialogHook(nullptr);
    unsetenv("LC_ALL");
}

TEST(CrashReportDialogTest, WithNoDisplayItIsClosedAtOnce)
{
    // No hook answers here. The variable alone has to make DoModal return, reporting the same
    // result as a closed window.
    setenv("LUMIVEX_NO_DIALOGS", "1", 1);
    Orb::CrashReportDialog dialog;
    EXPECT_EQ(dialog.DoModal(nullptr, 500, 300), Orb::CrashReportDialog::RESULT_CLOSED);
    EXPECT_EQ(dialog.GetDescription(), "");
}

} // namespace
