// The whole program inside a test: frames of the application and its close.
#pragma once

namespace Orb {
class Application;
}

namespace lvtest {

// Updates and draws the given number of frames.
void RunFrames(Orb::Application& application, int count);
// Closes the window as a player would, runs the loop to its end and releases.
void CloseApplication(Orb::Application& application);

} // namespace lvtest
