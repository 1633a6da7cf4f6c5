// Screenshots of the game: a pending request yields one file named by the
// date and the first free number in the user folder's "screenshot" folder.
#include "GraphicsSupport.h"

#include "Application.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "Screenshot.h"
#include "port/os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Builds the expected name from the local clock at the time of the call: two digits each for year,
// month and day, then the number in four digits, so number 1 ends in "_0001.png".
std::string TodaysName(int number)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FormatString("%02d%02d%02d_%04d.png", now.wYear % 100, now.wMonth, now.wDay, number);
}

// The iterator throws if the folder does not exist, so this may be called only after the first
// screenshot. Subfolders count as one entry and are not entered.
size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

using GameScreenshotTest = lvtest::GraphicsTest;

TEST_F(GameScreenshotTest, ARequestYieldsOneFilePerFrame)
{
    ASSERT_TRUE(OpenDevice());
    const std::string folder = UserFolder() + "/screenshot/";

    Screenshot_ServeRequest();
    EXPECT_FALSE(fs::exists(folder)) << "nothing without a request";

    // Several key presses in one frame make one request.
    ScreenshotRequest = 1;
    ScreenshotRequest = 1;
    Screenshot_ServeRequest();
    // The request is a flag and not a count, and serving it clears it, so the second call below
    // adds no file.
    EXPECT_EQ(ScreenshotRequest, 0u);
    EXPECT_TRUE(fs::exists(folder + TodaysName(0)));
    EXPECT_EQ(FilesIn(folder), 1u);
    Screenshot_ServeRequest();
    EXPECT_EQ(FilesIn(folder), 1u);

    ScreenshotRequest = 1;
    Screenshot_ServeRequest();
    // Number 0 is taken by the first file, so the next request moves on to 1.
    EXPECT_TRUE(fs::exists(folder + TodaysName(1)));
    EXPECT_NE(Log().find("スクリーンショットを保存しました。[" + folder + TodaysName(1) + "]"), std::string::npos)
        << Log();
}

TEST_F(GameScreenshotTest, SavingToAPathMakesTheFolderAndTheFile)
{
    // The paths below are relative, so the test works from the data folder and goes back at the
    // end.
    const fs::path previous = fs::current_path();
    fs::current_path(DataHome());
    // The folder is made even though there is no picture. The result is 1 here and after a real
    // save alike, so the test has to look at the disk.
    EXPECT_EQ(Screenshot_SaveTo("ScreenShot/none.png"), 1) << "no device: nothing to save";
    EXPECT_TRUE(fs::is_directory("ScreenShot"));
    EXPECT_FALSE(fs::exists("ScreenShot/none.png"));

    ASSERT_TRUE(OpenDevice());
    ASSERT_EQ(OXDX_GetDevice()->BeginScene(), D3D_OK);
    EXPECT_EQ(Screenshot_SaveTo("ScreenShot/shot.png"), 1);
    EXPECT_GT(fs::file_size("ScreenShot/shot.png"), 0u);
    fs::current_path(previous);
}

} // namespace
