// The mouse: SDL mouse events become the Win32 mouse messages, and the
// capture keeps them coming while the cursor is outside the window.
#include "window_internal.h"

#include "port/keyboard.h"

#include <cmath>

namespace {

// The capturing window (main thread only, like the window procedure).
HWND s_capture = nullptr;
// MK_ bits of the buttons held, as the translated messages said.
WPARAM s_buttons = 0;

// Client position packed as two signed 16-bit halves.
LPARAM PackPoint(int x, int y)
{
    return MAKELPARAM(static_cast<unsigned>(x) & 0xFFFFu, static_cast<unsigned>(y) & 0xFFFFu);
}

WPARAM KeyBits()
{
    WPARAM bits = s_buttons;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
        bits |= MK_SHIFT;
    }
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) {
        bits |= MK_CONTROL;
    }
    return bits;
}

// The capturing window takes every mouse message; otherwise the window the
// event names, or the first window for events that name none.
HWND TargetOf(Uint32 windowId)
{
    if (HWND captured = lvwin::FromHandle(s_capture)) {
        return captured;
    }
    if (HWND window = lvwin::FromSdlId(windowId)) {
        return window;
    }
    return lvwin::FirstWindow();
}

struct ButtonMessages {
    WPARAM bit;
    UINT down;
    UINT up;
    UINT doubleClick;
};

bool MessagesOf(Uint8 button, ButtonMessages* out)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        *out = ButtonMessages{MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_RIGHT:
        *out = ButtonMessages{MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_MIDDLE:
        *out = ButtonMessages{MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
        return true;
    default:
        // The side buttons have no message the program reads.
        return false;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    ButtonMessages messages{};
    HWND window = TargetOf(event.windowID);
    if (!window || !MessagesOf(event.button, &messages)) {
        return;
    }
    UINT message = messages.up;
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        s_buttons |= messages.bit;
        // Every second click of a run counts as a double click, as on a
        // window class that asks for double clicks.
        const bool second = event.clicks >= 2 && event.clicks % 2 == 0;
        message = (second && (window->classStyle & CS_DBLCLKS)) ? messages.doubleClick : messages.down;
    } else {
        s_buttons &= ~messages.bit;
    }
    lvwin::QueueMessage(window, message, KeyBits(), PackPoint(event.x, event.y));
}

void TranslateWheel(const SDL_MouseWheelEvent& event)
{
    HWND window = TargetOf(event.windowID);
    if (!window) {
        return;
    }
    const float notches = event.preciseY != 0.0f ? event.preciseY : static_cast<float>(event.y);
    int delta = static_cast<int>(std::lround(notches * WHEEL_DELTA));
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        delta = -delta;
    }
    if (delta == 0) {
        // A sideways turn: there is no vertical wheel message for it.
        return;
    }
    delta = delta > 32767 ? 32767 : (delta < -32768 ? -32768 : delta);
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(window->sdl, &left, &top);
    const WPARAM wParam = MAKEWPARAM(static_cast<unsigned>(KeyBits()), static_cast<unsigned>(delta) & 0xFFFFu);
    lvwin::QueueMessage(window, WM_MOUSEWHEEL, wParam, PackPoint(left + event.mouseX, top + event.mouseY));
}

} // namespace

namespace lvwin {

void TranslateMouseEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (HWND window = TargetOf(event.motion.windowID)) {
            QueueMessage(window, WM_MOUSEMOVE, KeyBits(), PackPoint(event.motion.x, event.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    default:
        break;
    }
}

void ForgetCapture(HWND window)
{
    if (s_capture == window) {
        ReleaseCapture();
    }
    s_buttons = 0;
}

} // namespace lvwin

HWND SetCapture(HWND window)
{
    HWND previous = lvwin::FromHandle(s_capture);
    window = lvwin::FromHandle(window);
    if (!window) {
        return previous;
    }
    s_capture = window;
    // SDL captures only while one of its windows has the focus; the
    // messages still go to the capturing window either way.
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

BOOL ReleaseCapture()
{
    if (s_capture) {
        s_capture = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
    return TRUE;
}

HWND GetCapture()
{
    return lvwin::FromHandle(s_capture);
}
