// The crash-report dialog as an SDL message box with its two buttons.
#include "port/crash.h"

#include "port/text.h"

#include <SDL.h>

#include <atomic>
#include <string>

namespace {

std::atomic<CrashReportDialogHook> s_hook{nullptr};

// Message boxes break lines at "\n"; a carriage return would show as a glyph.
std::string BoxText(const char* text)
{
    std::string converted = TEXT_ToUtf8(text ? text : "");
    std::string out;
    for (const char c : converted) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

} // namespace

void OS_SetCrashReportDialogHook(CrashReportDialogHook hook)
{
    s_hook.store(hook);
}

int OS_ShowCrashReportDialog(HWND owner, int width, int height, OS_CRASH_REPORT_DIALOG* dialog)
{
    // A message box sizes itself and has no owner window here.
    (void)owner;
    (void)width;
    (void)height;
    if (!dialog) {
        return -1;
    }
    if (dialog->description && dialog->descriptionSize > 0) {
        dialog->description[0] = '\0';
    }
    if (const CrashReportDialogHook hook = s_hook.load()) {
        return hook(dialog);
    }
    if (OS_IsHeadless()) {
        return -1;
    }
    const std::string title = BoxText(dialog->title);
    const std::string label = BoxText(dialog->label);
    const std::string send = BoxText(dialog->sendText);
    const std::string cancel = BoxText(dialog->cancelText);
    // No button answers Escape, so only the buttons give an answer and the
    // close box gives -1.
    const SDL_MessageBoxButtonData buttons[2] = {
        {0, dialog->sendId, send.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, dialog->cancelId, cancel.c_str()},
    };
    SDL_MessageBoxData data {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = title.c_str();
    data.message = label.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        return -1;
    }
    return pressed;
}
