#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>

namespace {

class ProgramTest : public lvtest::UserFolderTest {
protected:

    // Waits until the log holds `text`; false after 60 seconds.
    bool WaitForLog(const std::string& text) const
    {
        for (int i = 0; i < 600; ++i) {
            if (Log().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// The program runs frames until its window is closed; a termination request
// closes it like the window's close box.
TEST_F(ProgramTest, StartsWithTheSystemReportsRunsAndShutsDownWhenClosed)
{
    const int pid = lvtest::StartProgram(LUMIVEX_BINARY, {}, {"XDG_DATA_HOME=" + DataHome()});
    ASSERT_GT(pid, 0);
    const bool running = WaitForLog(") ゲームプロセス開始...\n");
    // Some frames, so the rate is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGTERM);
    EXPECT_EQ(lvtest::WaitProgram(pid), 0);
    ASSERT_TRUE(running) << Log();

    const std::string log = Log();
    EXPECT_EQ(log.rfind(std::string(57, '=') + "\n\tLumiVex\nCompiled : ", 0), 0u);
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[ログ #000\\]\\([0-9:]{8}\\) version : 208\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[ログ #001\\]\\([0-9:]{8}\\) ExecutePath : /.*lumivex\n")));
    // The sections of the start-up reports, in their order: the system
    // report waits for its clock's second, at the latest until the release.
    size_t at = 0;
    for (const char* section :
         {"\n【 Sound 】\n  System  : DirectSound\n", ") システム初期化終了\n", "\n\tPCスペック\n", "【 OS 】\n",
          "\n【 DirectX 】\n", "\n【 CPU 】\n", "\n【 Memory 】\n", "\n【 VGA 】\n", "\n □ ディスプレイモード\n",
          ") システム解放開始...\n"}) {
        const size_t found = log.find(section, at);
        EXPECT_NE(found, std::string::npos) << section;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_TRUE(std::regex_search(log, std::regex("\n FPS : Max\\[[0-9]+\\.[0-9]\\] Min\\[[0-9]+\\.[0-9]\\] "
                                                  "Ave\\[[0-9]+\\.[0-9]\\]\n")))
        << log;
    EXPECT_NE(log.find(") システム解放終了\n"), std::string::npos);
    EXPECT_NE(log.find("AREA_TYPE_STL size 18."), std::string::npos) << "the area's size, at least its capacity";
    EXPECT_NE(log.find(") 終了\n"), std::string::npos);
    // The exit process saved the configuration and the ranking.
    EXPECT_FALSE(lvtest::ReadFile(UserFolder() + "/DATA/config.dat").empty());
    EXPECT_FALSE(lvtest::ReadFile(UserFolder() + "/DATA/ranking.dat").empty());
}

// A second start while one runs stops at once with exit code 0.
TEST_F(ProgramTest, ASecondInstanceExitsWithoutStarting)
{
    const int pid = lvtest::StartProgram(LUMIVEX_BINARY, {}, {"XDG_DATA_HOME=" + DataHome()});
    ASSERT_GT(pid, 0);
    const bool running = WaitForLog(") ゲームプロセス開始...\n");
    const int second = lvtest::RunProgram(LUMIVEX_BINARY, {}, {"XDG_DATA_HOME=" + DataHome()});
    const std::string secondLog = Log();
    kill(pid, SIGTERM);
    EXPECT_EQ(lvtest::WaitProgram(pid), 0);
    ASSERT_TRUE(running) << Log();
    EXPECT_EQ(second, 0);
    // The running copy's log is left as it was.
    EXPECT_NE(secondLog.find(") ゲームプロセス開始...\n"), std::string::npos) << secondLog;
    EXPECT_EQ(secondLog.find("複数起動はできません"), std::string::npos) << secondLog;
}

} // namespace
