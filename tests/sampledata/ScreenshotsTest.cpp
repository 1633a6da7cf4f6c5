// The screenshot writer that the "screenshots" target and the stage
// pictures use: each step's frame is saved under the step's name, and a
// picture that cannot be written is reported by name.
#include "Application.h"
#include "Screenshots.h"
#include "System.h"
#include "TestSupport.h"
#include "Title/Title_Step.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ScreenshotsTest = lvtest::UserFolderTest;

TEST_F(ScreenshotsTest, EachStepsFrameIsSavedUnderItsName)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW));
    lvtest::RunFrames(application, 10);
    int reached = 0;
    const std::vector<lvtest::ScreenStep> steps = {
        {"logo", [&](Orb::Application& app) {
             Title_RequestStep(TITLE_STEP_LOGO);
             lvtest::RunFrames(app, 20);
             ++reached;
         }},
        {"menu", [&](Orb::Application& app) {
             Title_RequestStep(TITLE_STEP_MENU);
             lvtest::RunFrames(app, 5);
             ++reached;
         }},
    };
    const std::string folder = DataHome() + "/pictures";
    EXPECT_TRUE(lvtest::WriteScreenshots(application, steps, folder).empty());
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(lvtest::ReadFile(folder + "/logo.png").substr(1, 3), "PNG");
    EXPECT_EQ(lvtest::ReadFile(folder + "/menu.png").substr(1, 3), "PNG");

    // A folder that cannot be made: the step still runs, its picture is missed.
    ASSERT_TRUE(lvtest::WriteFile(DataHome() + "/file", "x"));
    EXPECT_EQ(lvtest::WriteScreenshots(application, {steps[1]}, DataHome() + "/file/below"),
              std::vector<std::string>{"menu"});

    lvtest::CloseApplication(application);
}

} // namespace
