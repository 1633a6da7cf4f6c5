// A private game folder as the working folder, with the log and the file
// manager running, for tests that read data the way the game does.
#pragma once

#include "TestSupport.h"

#include <filesystem>
#include <string>

namespace lvtest {

class GameDataTest : public UserFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file under the game folder, making its folders.
    void Make(const std::string& relativePath, const std::string& bytes) const;
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    std::size_t CountLogged(const std::string& text) const;

private:
    std::filesystem::path mPrevious;
    std::string mGame;
};

} // namespace lvtest
