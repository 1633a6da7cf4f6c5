/*
 * Takes each step's screen in turn, draws one more frame and saves it, collecting the names that
 * fail instead of stopping. The steps share one application, so each starts from where the last
 * left the game.
 */
#include "Screenshots.h"

#include "Application.h"
#include "IO/OrbFile.h"

#include <filesystem>

namespace lvtest {

std::vector<std::string> WriteScreenshots(Orb::Application& application, const std::vector<ScreenStep>& steps,
                                          const std::string& folder)
{
    std::vector<std::string> failed;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const ScreenStep& step : steps) {
        step.reach(application);
        // The saved picture is the render target of the frame just presented.
        RunFrames(application, 1);
        const std::string path = folder + "/" + step.name + ".png";
        // Removes an earlier run's picture, which could otherwise pass for this one.
        std::filesystem::remove(path, error);
        if (!Orb::IO::File::SaveScreenShot(path.c_str(), nullptr) || std::filesystem::file_size(path, error) == 0) {
            failed.push_back(step.name);
        }
    }
    return failed;
}

} // namespace lvtest
