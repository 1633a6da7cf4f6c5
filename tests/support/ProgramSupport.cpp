#include "ProgramSupport.h"

#include "Application.h"
#include "port/window.h"

namespace lvtest {

void RunFrames(Orb::Application& application, int count)
{
    for (int i = 0; i < count; ++i) {
        application.UpdateAll();
        application.RenderAll();
    }
}

void CloseApplication(Orb::Application& application)
{
    PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    MSG msg{};
    application.Run(&msg);
    application.Release();
}

} // namespace lvtest
