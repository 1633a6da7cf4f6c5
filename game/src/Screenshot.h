// Screenshots: the hot keys' request is served once the frame is presented.
#pragma once

// Saves one screenshot for a pending request (however many key presses came
// since the last frame) into the "screenshot" folder of the user folder, and
// clears the request. Called after Present.
void Screenshot_ServeRequest();
// Saves render target 0 as PNG to the path after ending the scene; makes the
// folder "ScreenShot" in the working folder. Always 1.
int Screenshot_SaveTo(const char* path);
