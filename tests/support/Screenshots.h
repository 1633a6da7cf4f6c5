// Screenshots of the running program for people to look at: each step
// brings the game to a screen, and the frame drawn then is saved as
// "<folder>/<name>.png".
#pragma once

#include "ProgramSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace Orb {
class Application;
}

namespace lvtest {

struct ScreenStep {
    std::string name;
    // Brings the game to the screen, running frames as it needs.
    std::function<void(Orb::Application&)> reach;
};

// Runs the steps in order on an initialised application and saves the
// frame after each into `folder` (made when missing); the names of the
// pictures that could not be saved.
std::vector<std::string> WriteScreenshots(Orb::Application& application, const std::vector<ScreenStep>& steps,
                                          const std::string& folder);

} // namespace lvtest
