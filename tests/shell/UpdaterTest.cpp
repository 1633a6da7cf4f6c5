// The idle update check: the newest version above 208 from a description
// served on the loopback interface, the player's choice, and the run that
// opens the page but never starts a downloaded program.
#include "LoopbackServer.h"
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "Updater.h"
#include "port/os.h"
#include "port/shell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives the updater end to end: a description is served over loopback, Updater_Check reads it,
// and what it asked, stored or opened is compared with expectations. The message box and
// shell-open hooks are lambdas that capture nothing, so they report through these file-level
// variables, and s_answer is the reply the box gives back. The fixture installs the hooks before a
// test and removes them afterwards, and it also restores the global Updater record. Tests set
// s_answer before calling Updater_Check, because the box is answered during that call.
std::string s_boxText;
UINT s_boxType = 0;
int s_answer = IDYES;
int s_boxes = 0;
std::vector<std::string> s_opened;

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. The unsigned char
// matters: isalnum is undefined for negative values. For example, "[1, 2]" becomes
// "%5B1%2C%202%5D".
std::string PercentEncoded(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminator; a byte is at most FF,
            // so two digits suffice.
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

class UpdaterTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        // A fatal failure here skips the test body, but TearDown still runs and must cope with
        // hooks that were not yet set.
        ASSERT_TRUE(mServer.IsRunning());
        s_boxText.clear();
        s_boxType = 0;
        s_answer = IDYES;
        s_boxes = 0;
        OS_SetMessageBoxHook([](const char* text, const char*, UINT type) {
            s_boxText = text;
            s_boxType = type;
            ++s_boxes;
            return s_answer;
        });
        OS_SetShellOpenHook([](const char* address) {
            s_opened.emplace_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        OS_SetMessageBoxHook(nullptr);
        OS_SetShellOpenHook(nullptr);
        // Swapping with a temporary frees the vector's storage as well, which clear() would keep.
        std::vector<std::string>().swap(s_opened);
        // The record is global, so an accepted offer would otherwise still be valid in the next
        // test.
        Updater = {false, "null", "null"};
        UserFolderTest::TearDown();
    }

    // The address that serves the description text.
    std::string Serving(const std::string& description) const
    {
        return mServer.Url("/text?" + PercentEncoded(description));
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    lvtest::LoopbackServer mServer;
};

// The newest entry, 210, is neither first nor last, so picking either end would fail. The bare
// string and the version "x" must be passed over without losing the other entries.
constexpr const char* kDescription = R"({"UpdateInfo": [
    {"Version": "150", "Title": "old", "Comment": "", "File": "null", "Web": "null"},
    {"Version": "210", "Type": "normal", "Title": "新しい版", "Comment": "直しました",
     "File": "http://127.0.0.1:1/patch.exe", "Web": "https://example.com/news"},
    "not an entry",
    {"Version": "209", "Title": "older", "Comment": ""},
    {"Version": "x", "Title": "bad"}
]})";

TEST_F(UpdaterTest, WithoutAnAddressNothingIsAsked)
{
    unsetenv("LUMIVEX_UPDATE_URL");
    EXPECT_EQ(Updater_GetDescriptionAddress(), "");
    EXPECT_FALSE(Updater_Check(Updater_GetDescriptionAddress().c_str()));
    EXPECT_FALSE(Updater_Check(nullptr));
    EXPECT_TRUE(mServer.Requests().empty());
    setenv("LUMIVEX_UPDATE_URL", "http://127.0.0.1/update.json", 1);
    EXPECT_EQ(Updater_GetDescriptionAddress(), "http://127.0.0.1/update.json");
    unsetenv("LUMIVEX_UPDATE_URL");
}

TEST_F(UpdaterTest, TheNewestVersionIsOfferedAndThePlayerMayDecline)
{
    s_answer = IDNO;
    EXPECT_FALSE(Updater_Check(Serving(kDescription).c_str()));
    EXPECT_EQ(s_boxText, "新しい版[Ver.208 -> 210]\n\n直しました");
    // The low four bits hold the button set; the mask drops icon and other bits.
    EXPECT_EQ(s_boxType & 0xF, MB_YESNO);
    EXPECT_FALSE(Updater.valid);

    s_answer = IDYES;
    EXPECT_TRUE(Updater_Check(Serving(kDescription).c_str()));
    EXPECT_TRUE(Updater.valid);
    EXPECT_EQ(Updater.file, "http://127.0.0.1:1/patch.exe");
    EXPECT_EQ(Updater.web, "https://example.com/news");
    EXPECT_TRUE(Logged("http://127.0.0.1:1/patch.exe https://example.com/news")) << Log();
}

TEST_F(UpdaterTest, AForcedUpdateIsOnlyAnnounced)
{
    // The answer is No, yet the check must succeed: a forced update does not depend on the reply.
    s_answer = IDNO;
    EXPECT_TRUE(Updater_Check(
        Serving(R"({"UpdateInfo": [{"Version": "300", "Type": "force", "Title": "T", "Comment": "C"}]})").c_str()));
    EXPECT_EQ(s_boxType & 0xF, MB_OK);
    EXPECT_EQ(Updater.file, "null") << "absent addresses read as null";
    EXPECT_EQ(Updater.web, "null");
}

TEST_F(UpdaterTest, NothingNewerOrNothingReadableAsksNothing)
{
    // Version 208 equals the current one, so it is not newer.
    for (const char* description : {R"({"UpdateInfo": [{"Version": "208"}, {"Version": "100"}]})",
                                    R"({"Other": []})", R"([1, 2])", "not json"}) {
        SCOPED_TRACE(description);
        EXPECT_FALSE(Updater_Check(Serving(description).c_str()));
    }
    EXPECT_FALSE(Updater_Check(mServer.Url("/status/404").c_str()));
    EXPECT_EQ(s_boxes, 0);
}

TEST_F(UpdaterTest, RunningOpensThePageButNeverStartsADownloadedProgram)
{
    ASSERT_TRUE(Updater_Check(Serving(kDescription).c_str()));
    EXPECT_FALSE(Updater_Run());
    EXPECT_EQ(s_opened, std::vector<std::string>{"https://example.com/news"});
    EXPECT_TRUE(Logged("説明ページ開いてみる。"));
    EXPECT_TRUE(Logged("パッチは検証できないため実行しません [http://127.0.0.1:1/patch.exe]")) << Log();
    EXPECT_FALSE(Logged("ダウンロードできたので実行するよ。"));

    // An accepted update whose addresses are both "null" opens nothing, so the count stays at 1.
    Updater = {true, "null", "null"};
    EXPECT_FALSE(Updater_Run());
    EXPECT_EQ(s_opened.size(), 1u);
}

TEST(UpdaterText, Utf8BecomesCodePage932)
{
    EXPECT_EQ(Utf8ToAnsi("はい"), "\x82\xCD\x82\xA2");
    EXPECT_EQ(Utf8ToAnsi("Ver. 2"), "Ver. 2");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    // The bytes FF and FE cannot occur in UTF-8, and the result is empty instead of partly
    // converted.
    EXPECT_EQ(Utf8ToAnsi("\xFF\xFE"), "") << "not UTF-8";
}

} // namespace
