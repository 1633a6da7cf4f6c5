// The desktop: screen metrics, monitors, display modes, the screen saver and
// the cursor.
#include "window_internal.h"

#include <algorithm>

namespace {

// Systems that do not know their refresh rate report 0; the device and the
// game treat the desktop as a 60 Hz one then.
int RefreshOrDefault(int refresh)
{
    return refresh > 0 ? refresh : 60;
}

lvwin::DisplayMode FromSdl(const SDL_DisplayMode& mode)
{
    return lvwin::DisplayMode{mode.w, mode.h, RefreshOrDefault(mode.refresh_rate), mode.format};
}

int s_cursorCount = 0;

} // namespace

namespace lvwin {

DisplayMode DesktopMode()
{
    SDL_DisplayMode mode{};
    if (!InitVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return DisplayMode{640, 480, 60, SDL_PIXELFORMAT_RGB888};
    }
    return FromSdl(mode);
}

std::vector<DisplayMode> DisplayModes()
{
    std::vector<DisplayMode> modes;
    if (InitVideo()) {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            // Some drivers list placeholder entries without a size.
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
                modes.push_back(FromSdl(mode));
            }
        }
    }
    if (modes.empty()) {
        modes.push_back(DesktopMode());
    }
    return modes;
}

int WindowRefreshRate(HWND window)
{
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window->sdl);
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) {
        return 60;
    }
    return RefreshOrDefault(mode.refresh_rate);
}

} // namespace lvwin

int GetSystemMetrics(int index)
{
    const lvwin::DisplayMode desktop = lvwin::DesktopMode();
    switch (index) {
    case SM_CXSCREEN:
        return desktop.width;
    case SM_CYSCREEN:
        return desktop.height;
    default:
        return 0;
    }
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    (void)flags;
    int display = 0;
    if (HWND live = lvwin::FromHandle(window)) {
        display = std::max(0, SDL_GetWindowDisplayIndex(live->sdl));
    }
    // Monitor handles are display numbers plus one, so none is null.
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(display + 1));
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info)
{
    if (!monitor || !info || !lvwin::InitVideo()) {
        return FALSE;
    }
    const int display = static_cast<int>(reinterpret_cast<std::uintptr_t>(monitor)) - 1;
    SDL_Rect bounds{};
    SDL_Rect usable{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) {
        return FALSE;
    }
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        usable = bounds;
    }
    info->rcMonitor = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    info->rcWork = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    info->dwFlags = display == 0 ? 1u : 0u;
    return TRUE;
}

LONG ChangeDisplaySettingsA(void* mode, DWORD flags)
{
    (void)mode;
    (void)flags;
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni)
{
    (void)data;
    (void)winIni;
    if (action != SPI_SETSCREENSAVEACTIVE || !lvwin::InitVideo()) {
        return FALSE;
    }
    if (param) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
    return TRUE;
}

int ShowCursor(BOOL show)
{
    s_cursorCount += show ? 1 : -1;
    if (lvwin::InitVideo()) {
        SDL_ShowCursor(s_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return s_cursorCount;
}
