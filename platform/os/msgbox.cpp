// Message boxes over SDL, with a headless mode for CI and a test hook.
#include "port/os.h"
#include "port/text.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Atomic, so a hook can be set or cleared while another thread opens a message box.
std::atomic<MessageBoxHook> s_hook{nullptr};

// The low four bits of type choose the button set. The result is both the Return-key button and
// the answer when no box can be shown: MB_YESNO with MB_DEFBUTTON2 gives IDNO.
int DefaultButton(UINT type)
{
    const bool second = (type & MB_DEFBUTTON2) != 0;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
        return second ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

Uint32 SdlFlags(UINT type)
{
    // The icon is held in the second hex digit of type, apart from the button set.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

bool OS_IsHeadless()
{
    const char* noDialogs = std::getenv("LUMIVEX_NO_DIALOGS");
    // Only the exact value "1" counts; "0" or an empty value goes on to the checks below.
    if (noDialogs && std::strcmp(noDialogs, "1") == 0) {
        return true;
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // One non-empty display variable, X11 or Wayland, is enough for dialogs to be tried.
    return !(x11 && x11[0]) && !(wayland && wayland[0]);
}

void OS_SetMessageBoxHook(MessageBoxHook hook)
{
    s_hook.store(hook);
}

// The hook comes first, then the headless answer, then the SDL box, so a test hook works with or
// without a display.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    (void)owner;
    // Converted up front because all three routes take UTF-8. These strings must outlive the SDL
    // call, which gets only their pointers; a hook may use its arguments only until it returns.
    const std::string body = TEXT_ToUtf8(text);
    const std::string title = TEXT_ToUtf8(caption);
    // Loaded once into a local, so the pointer tested is the pointer called even if the hook is
    // cleared meanwhile.
    if (MessageBoxHook hook = s_hook.load()) {
        return hook(body.c_str(), title.c_str(), type);
    }
    const int fallback = DefaultButton(type);
    if (OS_IsHeadless()) {
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), body.c_str());
        return fallback;
    }

    SDL_MessageBoxButtonData buttons[2]{};
    int count = 1;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons[0] = {0, IDOK, "OK"};
        buttons[1] = {0, IDCANCEL, "Cancel"};
        count = 2;
        break;
    case MB_YESNO:
        buttons[0] = {0, IDYES, "Yes"};
        buttons[1] = {0, IDNO, "No"};
        count = 2;
        break;
    default:
        buttons[0] = {0, IDOK, "OK"};
        break;
    }
    for (int i = 0; i < count; ++i) {
        if (buttons[i].buttonid == fallback) {
            buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
    }
    // Escape or the close box answers like Windows: Cancel, No, or OK.
    const int escape = (type & 0xF) == MB_OKCANCEL ? IDCANCEL : ((type & 0xF) == MB_YESNO ? IDNO : IDOK);
    for (int i = 0; i < count; ++i) {
        if (buttons[i].buttonid == escape) {
            // Added with |= because one button can hold both keys: with MB_YESNO and
            // MB_DEFBUTTON2, "No" answers Return and Escape.
            buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
    }

    SDL_MessageBoxData data{};
    data.flags = SdlFlags(type);
    data.window = nullptr;
    data.title = title.c_str();
    data.message = body.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    // If SDL cannot show the box, the text still reaches stderr and the caller gets the default
    // answer, as in headless mode.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), body.c_str());
        return fallback;
    }
    // pressed stays negative when the box was closed without a button, which counts as Escape.
    return pressed < 0 ? escape : pressed;
}
