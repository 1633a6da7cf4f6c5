// What the other stand-ins (graphics device, input) need of the window
// layer: the SDL window and GL context behind a window handle, the video
// subsystem, full screen, display modes and the key numbering.
#pragma once

#include "port/window.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct HWND__ {
    SDL_Window* sdl = nullptr;
    SDL_GLContext gl = nullptr;
    Uint32 sdlId = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    // The class's style: CS_DBLCLKS turns second clicks into double clicks.
    UINT classStyle = 0;
    // Cleared while another window has the input focus (foreground input
    // devices are lost then).
    bool focused = true;
    LONG userData = 0;
    // Client size before full screen, given back when leaving it.
    int windowedWidth = 0;
    int windowedHeight = 0;
    std::string className;
    // Set by DestroyWindow; the SDL objects stay while a device uses them.
    bool destroyed = false;
    int deviceUsers = 0;
    // A pop-up painted in software (it has a parent): no GL context.
    bool software = false;
    bool needsPaint = false;
    bool needsErase = false;
    bool paintQueued = false;
    HBRUSH background = nullptr;
    std::vector<std::uint32_t> picture;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::map<std::string, HANDLE> properties;
};

namespace lvwin {

// Starts SDL's video subsystem once; false when no display can be opened.
bool InitVideo();

// A live (not destroyed) window, or null.
HWND FromHandle(HWND window);
HWND FromSdlId(Uint32 id);
// The first live window, for events that name none.
HWND FirstWindow();
// Forgets the window's hot keys and queued messages (DestroyWindow).
void ForgetWindowMessages(HWND window);
// Appends a message to the queue (no wake-up of a waiting pump).
void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SDL mouse events become the window's mouse messages.
void TranslateMouseEvent(const SDL_Event& event);
// The capture ends with its window, and so do the buttons held: no
// button-up comes for them once it is gone.
void ForgetCapture(HWND window);
// SDL drop events become WM_DROPFILES, one per drop.
void TranslateDropEvent(const SDL_DropEvent& event);
// Frees the drops of WM_DROPFILES messages that will never be delivered.
void FinishDropMessages(const std::vector<MSG>& messages);

// A graphics device keeps the window's context alive while it is attached,
// even past DestroyWindow.
void AttachDevice(HWND window);
void DetachDevice(HWND window);

// Desktop-sized borderless full screen, or back to the window.
bool SetFullscreen(HWND window, bool fullscreen);
bool IsFullscreen(HWND window);
// Size of the window's drawable area in pixels.
void DrawableSize(HWND window, int* width, int* height);

struct DisplayMode {
    int width;
    int height;
    int refreshRate; // 0 from the system is reported as 60
    Uint32 format;   // SDL pixel format
};
// The desktop mode of the first display, and the modes the display offers
// (the desktop mode alone when the system lists none).
DisplayMode DesktopMode();
std::vector<DisplayMode> DisplayModes();
// Refresh rate of the display that holds the window (60 when unknown).
int WindowRefreshRate(HWND window);

// A pop-up is painted in software: the window manager asks its procedure
// where its caption is.
void AttachPainting(HWND window);
// The class's default handling of the painting messages.
LRESULT DefaultPaintMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

// Windows virtual-key code of a key, 0 for keys without one.
int VirtualKeyFromScancode(SDL_Scancode scancode);

} // namespace lvwin
