/*
 * Puts each test in its own game folder with logger and file manager running; TearDown undoes this
 * in reverse, finalizing the file manager before the working folder moves back.
 */
#include "GameData.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"

namespace lvtest {

void GameDataTest::SetUp()
{
    UserFolderTest::SetUp();
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    mGame = DataHome() + "/game";
    std::filesystem::create_directory(mGame);
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(mGame);
    Orb::IO::FileManager::Initialize();
}

void GameDataTest::TearDown()
{
    Orb::IO::FileManager::Finalize();
    std::filesystem::current_path(mPrevious);
    UserFolderTest::TearDown();
}

void GameDataTest::Make(const std::string& relativePath, const std::string& bytes) const
{
    const std::filesystem::path path = std::filesystem::path(mGame) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(WriteFile(path.string(), bytes));
}

std::size_t GameDataTest::CountLogged(const std::string& text) const
{
    const std::string log = Log();
    std::size_t count = 0;
    // Resuming one character after a match counts overlapping matches too: "aa" occurs twice in
    // "aaa". The single log copy keeps positions valid.
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace lvtest
