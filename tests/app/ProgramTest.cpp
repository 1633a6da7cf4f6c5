#include "TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

class ProgramTest : public lvtest::UserFolderTest {};

TEST_F(ProgramTest, StartsLogsAndExitsCleanlyInAnEmptyUserFolder)
{
    const int code = lvtest::RunProgram(LUMIVEX_BINARY, {}, {"XDG_DATA_HOME=" + DataHome()});
    EXPECT_EQ(code, 0);
    const std::string log = lvtest::ReadFile(UserFolder() + "/LumiVex.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.rfind(std::string(57, '=') + "\n\tLumiVex\nCompiled : ", 0), 0u);
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[ログ #000\\]\\([0-9:]{8}\\) version : 208\n")));
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[ログ #001\\]\\([0-9:]{8}\\) ExecutePath : /.*lumivex\n")));
    EXPECT_NE(log.find("AREA_TYPE_STL size 18.0MByte"), std::string::npos);
    EXPECT_NE(log.find(") 終了\n"), std::string::npos);
}

} // namespace
