// The crash-report dialog: a small SDL window of its own with a label, a
// multi-line description box and two buttons, painted through the drawing
// context of port/wingdi.h.
#include "port/crash.h"

#include "../window/window_internal.h"
#include "port/text.h"
#include "port/wingdi.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both are atomic, so they can be set from one thread while another shows the dialog. The hook
// replaces the dialog altogether; the driver is called on each pass of its loop.
std::atomic<CrashReportDialogHook> s_hook{nullptr};
std::atomic<CrashReportDialogDriver> s_driver{nullptr};

constexpr COLORREF kFace = RGB(192, 192, 192); // the light grey stock brush
constexpr COLORREF kButton = RGB(225, 225, 225);
// The gap in pixels between the edge of the description box and its text, on every side.
constexpr int kMargin = 4;

// A control's place in the window: x, y, width, height.
struct Place {
    int x, y, width, height;

    // The right and bottom edges are outside: x 5 with width 10 covers 5 to 14.
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    RECT Rect() const { return RECT{x, y, x + width, y + height}; }
};

// Labels show a line; a message box would also have no use for "\r".
std::string OneLine(const char* text)
{
    // Null reads as empty. Filtering single bytes is sound after the conversion, because in UTF-8
    // a byte below 0x80 is never part of a longer character.
    std::string out;
    for (const char c : TEXT_ToUtf8(text ? text : "")) {
        if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
}

size_t LastCharacterStart(const std::string& text)
{
    // Steps back over continuation bytes, which have the form 10xxxxxx. For "a" followed by a
    // three-byte character, it passes offsets 3 and 2 and returns 1. Empty text gives 0.
    size_t at = text.size();
    while (at > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            break;
        }
    }
    return at;
}

// The longest prefix of at most `bytes` bytes that ends at a whole character.
std::string CutToWhole(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    // The byte at the cut tells whether a character is split. Cutting "a" plus a three-byte
    // character to 3 bytes starts at offset 3, backs up to the lead byte at 1 and keeps only "a".
    size_t at = bytes;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        --at;
    }
    return text.substr(0, at);
}

// One showing of the dialog. The constructor lays out the controls, and Run opens the window and
// alternates between Paint, which only reads the state, and Handle, which changes it. The caller's
// structure is held by reference and must outlive the object, since Run reads the identifiers and
// writes the description through it.
class Dialog {
public:
    Dialog(const OS_CRASH_REPORT_DIALOG& dialog, int width, int height) : mDialog(dialog)
    {
        // Created at (W, H): the controls in proportion to that size.
        mWidth = width;
        mHeight = height;
        // At 360 by 300, the label and the box are 340 wide, the box is 190 high, and the buttons
        // stand at x 40 and 200, y 230.
        mLabel = {5, 10, width - 20, 20};
        mEdit = {5, 30, width - 20, height - 110};
        mSend = {width / 3 - 80, height - 70, 120, 32};
        mCancel = {2 * (width / 3) - 40, height - 70, 120, 32};
        mLabelText = OneLine(dialog.label);
        mSendText = OneLine(dialog.sendText);
        mCancelText = OneLine(dialog.cancelText);
        // One byte is kept back for the terminator, so a size of 0 or 1 accepts no typing.
        mLimit = dialog.descriptionSize > 0 ? dialog.descriptionSize - 1 : 0;
    }

    int Run();

private:
    void Resize(int width, int height);
    void Paint();
    void DrawButton(HDC dc, const Place& place, const std::string& text, bool isDefault);
    void DrawEdit(HDC dc);
    void Handle(const SDL_Event& event);
    void Type(const std::string& text);

    const OS_CRASH_REPORT_DIALOG& mDialog;
    SDL_Window* mWindow = nullptr;
    // Handle compares events with this, as the game's own window feeds the same event queue.
    Uint32 mWindowId = 0;
    HFONT mLabelFont = nullptr;
    HFONT mFont = nullptr;
    HBRUSH mFace = nullptr;
    HBRUSH mButtonFace = nullptr;
    HBRUSH mWhite = nullptr;
    HBRUSH mBlack = nullptr;
    // A copy of the last painted pixels, which outlives the drawing context and is what the driver
    // is shown.
    std::vector<std::uint32_t> mPicture;
    // The size the places below are laid out for; Resize scales from it.
    int mWidth = 0;
    int mHeight = 0;
    Place mLabel {};
    Place mEdit {};
    Place mSend {};
    Place mCancel {};
    std::string mLabelText;
    std::string mSendText;
    std::string mCancelText;
    // The typed description in UTF-8, never longer than mLimit bytes.
    std::string mText;
    size_t mLimit = 0;
    // The button under a pressed left mouse button: 0 none, 1 send, 2 cancel.
    int mPressed = 0;
    // 0 while open; then the result.
    int mResult = 0;
    bool mDone = false;
};

void Dialog::Resize(int width, int height)
{
    // Zero sizes are ignored, which also keeps the divisions below from ever dividing by zero.
    if (width <= 0 || height <= 0 || (width == mWidth && height == mHeight)) {
        return;
    }
    // Factors are relative to the current size. Going from 360 to 720 wide gives 2, so a button at
    // x 40 and 120 wide moves to 80 and becomes 240 wide. The fonts keep their size.
    const double sx = static_cast<double>(width) / mWidth;
    const double sy = static_cast<double>(height) / mHeight;
    for (Place* place : {&mLabel, &mEdit, &mSend, &mCancel}) {
        place->x = static_cast<int>(std::lround(place->x * sx));
        place->y = static_cast<int>(std::lround(place->y * sy));
        place->width = static_cast<int>(std::lround(place->width * sx));
        place->height = static_cast<int>(std::lround(place->height * sy));
    }
    mWidth = width;
    mHeight = height;
}

void Dialog::DrawButton(HDC dc, const Place& place, const std::string& text, bool isDefault)
{
    const RECT rect = place.Rect();
    FillRect(dc, &rect, mButtonFace);
    FrameRect(dc, &rect, mBlack);
    // The default button gets a second frame one pixel further in, which makes its border two
    // pixels thick.
    if (isDefault) {
        const RECT inner {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        FrameRect(dc, &inner, mBlack);
    }
    SelectObject(dc, mFont);
    SIZE extent {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // Centred from the measured size: text 50 wide in a button 120 wide starts 35 pixels in.
    TextOutA(dc, place.x + (place.width - extent.cx) / 2, place.y + (place.height - extent.cy) / 2, text.c_str(),
             static_cast<int>(text.size()));
}

void Dialog::DrawEdit(HDC dc)
{
    const RECT rect = mEdit.Rect();
    FillRect(dc, &rect, mWhite);
    FrameRect(dc, &rect, mBlack);
    SelectObject(dc, mFont);
    // Lines broken at line feeds and where a character would pass the box.
    const int room = mEdit.width - 2 * kMargin;
    // Starts with one empty line, so lines.back() is valid from the first character and empty text
    // still has a line for the caret.
    std::vector<std::string> lines(1);
    for (size_t at = 0; at < mText.size();) {
        // Takes the lead byte with its continuation bytes, so that a line break never splits a
        // character.
        size_t next = at + 1;
        while (next < mText.size() && (static_cast<unsigned char>(mText[next]) & 0xC0) == 0x80) {
            ++next;
        }
        const std::string character = mText.substr(at, next - at);
        at = next;
        if (character == "\n") {
            lines.emplace_back();
            continue;
        }
        const std::string longer = lines.back() + character;
        SIZE extent {};
        GetTextExtentPoint32A(dc, longer.c_str(), static_cast<int>(longer.size()), &extent);
        // A character wider than the box still goes on an empty line; otherwise each such
        // character would leave a blank line before it.
        if (extent.cx > room && !lines.back().empty()) {
            lines.push_back(character);
        } else {
            lines.back() = longer;
        }
    }
    SIZE cell {};
    GetTextExtentPoint32A(dc, "M", 1, &cell);
    // The fallback keeps the division below from dividing by zero when the font gives no height.
    const int lineHeight = cell.cy > 0 ? static_cast<int>(cell.cy) : 14;
    // The box scrolls by itself to keep the last line in view.
    const int fits = std::max((mEdit.height - 2 * kMargin) / lineHeight, 1);
    // With 12 lines and room for 10, drawing starts at index 2.
    const size_t first = lines.size() > static_cast<size_t>(fits) ? lines.size() - fits : 0;
    int y = mEdit.y + kMargin;
    // Overwritten for each line, so after the loop it holds the size of the last one, whose width
    // places the caret. By then y is one line further down, which is why the caret takes
    // lineHeight off again.
    SIZE last {};
    for (size_t i = first; i < lines.size(); ++i) {
        TextOutA(dc, mEdit.x + kMargin, y, lines[i].c_str(), static_cast<int>(lines[i].size()));
        GetTextExtentPoint32A(dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &last);
        y += lineHeight;
    }
    // The caret after the last character.
    const RECT caret {mEdit.x + kMargin + last.cx, y - lineHeight, mEdit.x + kMargin + last.cx + 1, y};
    FillRect(dc, &caret, mBlack);
}

void Dialog::Paint()
{
    // Everything is drawn into a memory buffer and shown in one step. Without a buffer, the window
    // and mPicture keep what they had.
    HDC dc = GDI_CreateBufferDC(mWidth, mHeight);
    if (!dc) {
        return;
    }
    const RECT whole {0, 0, mWidth, mHeight};
    FillRect(dc, &whole, mFace);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, mLabelFont);
    TextOutA(dc, mLabel.x, mLabel.y, mLabelText.c_str(), static_cast<int>(mLabelText.size()));
    DrawEdit(dc);
    DrawButton(dc, mSend, mSendText, false);
    // Cancel is the default button.
    DrawButton(dc, mCancel, mCancelText, true);
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GDI_GetPixels(dc, &width, &height);
    // Copied before DeleteDC, since the pixels belong to the context.
    mPicture.assign(pixels, pixels + static_cast<size_t>(width) * height);
    DeleteDC(dc);
    // Fetched anew for every paint, because SDL invalidates a window's surface when the window is
    // resized. It belongs to the window and is not freed here.
    SDL_Surface* target = SDL_GetWindowSurface(mWindow);
    // This surface uses the memory of mPicture without copying it; a row is width times 4 bytes.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(mPicture.data(), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    if (target && source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(mWindow);
    }
    SDL_FreeSurface(source);
}

void Dialog::Type(const std::string& text)
{
    // Input goes in whole or not at all, so a character is never cut: with a limit of 10 and 9
    // bytes typed, a three-byte character is dropped.
    if (mText.size() + text.size() <= mLimit) {
        mText += text;
    }
}

void Dialog::Handle(const SDL_Event& event)
{
    switch (event.type) {
    // A quit request belongs to no window, so it is taken without a check. Like closing the
    // window, it leaves mResult at -1.
    case SDL_QUIT:
        mDone = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != mWindowId) {
            break;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            mDone = true;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Resize(event.window.data1, event.window.data2);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID == mWindowId && event.button.button == SDL_BUTTON_LEFT) {
            // Only remembers where the press began; the release decides whether the button acts.
            mPressed = mSend.Contains(event.button.x, event.button.y)     ? 1
                       : mCancel.Contains(event.button.x, event.button.y) ? 2
                                                                           : 0;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == mWindowId && event.button.button == SDL_BUTTON_LEFT) {
            // A button acts when the press ends on it.
            if (mPressed == 1 && mSend.Contains(event.button.x, event.button.y)) {
                mResult = mDialog.sendId;
                mDone = true;
            } else if (mPressed == 2 && mCancel.Contains(event.button.x, event.button.y)) {
                mResult = mDialog.cancelId;
                mDone = true;
            }
            // Cleared wherever the release happens, so dragging off a button cancels the press.
            mPressed = 0;
        }
        break;
    case SDL_TEXTINPUT:
        if (event.text.windowID == mWindowId) {
            Type(event.text.text);
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.windowID != mWindowId) {
            break;
        }
        if (event.key.keysym.sym == SDLK_BACKSPACE && !mText.empty()) {
            // Removes the whole last character, which may be several bytes.
            mText.erase(LastCharacterStart(mText));
        } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            // Enter adds a line to the description and does not press the default button.
            Type("\n");
        }
        break;
    default:
        break;
    }
}

int Dialog::Run()
{
    const std::string title = OneLine(mDialog.title);
    mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mWidth, mHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (!mWindow) {
        std::fprintf(stderr, "crash report: no dialog window: %s\n", SDL_GetError());
        return -1;
    }
    mWindowId = SDL_GetWindowID(mWindow);
    // The label's font is 9 x dpi / 60 pixels high (60, not 72: a little
    // larger than 9 points).
    float dpi = 96.0f;
    if (SDL_GetDisplayDPI(0, nullptr, nullptr, &dpi) != 0 || dpi <= 0.0f) {
        dpi = 96.0f;
    }
    // A negative height asks for the character height without internal leading. At 96 dpi, 9 x 96
    // / 60 is 14.4, cut to 14.
    mLabelFont = CreateFontA(-static_cast<int>(9.0f * dpi / 60.0f), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             SHIFTJIS_CHARSET, 0, 0, 1, 0, "ＭＳ ゴシック");
    mFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ ゴシック");
    mFace = CreateSolidBrush(kFace);
    mButtonFace = CreateSolidBrush(kButton);
    mWhite = CreateSolidBrush(RGB(255, 255, 255));
    mBlack = CreateSolidBrush(RGB(0, 0, 0));
    // SDL sends the text events that Handle relies on only while text input is on.
    SDL_StartTextInput();
    // The result when the dialog ends without either button.
    mResult = -1;
    while (!mDone) {
        Paint();
        if (const CrashReportDialogDriver driver = s_driver.load()) {
            // Built after Paint, so places, text and pixels describe the same picture. The text
            // and pixel pointers refer to members that later input or painting changes, so they
            // are good only during the call.
            OS_CRASH_REPORT_DIALOG_VIEW view {};
            view.windowId = mWindowId;
            view.width = mWidth;
            view.height = mHeight;
            view.label = mLabel.Rect();
            view.edit = mEdit.Rect();
            view.send = mSend.Rect();
            view.cancel = mCancel.Rect();
            view.text = mText.c_str();
            view.pixels = mPicture.data();
            driver(&view);
        }
        SDL_Event event;
        // Waits at most 100 ms, so painting and the driver go on without input. Whatever else is
        // queued is then handled before the next paint, which keeps a burst of typing from
        // painting once per key.
        if (SDL_WaitEventTimeout(&event, 100)) {
            Handle(event);
            while (!mDone && SDL_PollEvent(&event)) {
                Handle(event);
            }
        }
    }
    SDL_StopTextInput();
    // Paint has deleted its context by now, so none of these is still selected into one.
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(mLabelFont), static_cast<HGDIOBJ>(mFont), static_cast<HGDIOBJ>(mFace),
                           static_cast<HGDIOBJ>(mButtonFace), static_cast<HGDIOBJ>(mWhite),
                           static_cast<HGDIOBJ>(mBlack)}) {
        DeleteObject(object);
    }
    SDL_DestroyWindow(mWindow);
    // Only sending hands the text over. A buffer of 256 bytes receives at most 255 and the
    // terminator.
    if (mResult == mDialog.sendId && mDialog.description && mDialog.descriptionSize > 0) {
        const std::string kept = CutToWhole(mText, mDialog.descriptionSize - 1);
        std::memcpy(mDialog.description, kept.c_str(), kept.size() + 1);
    }
    return mResult;
}

} // namespace

void OS_SetCrashReportDialogHook(CrashReportDialogHook hook)
{
    s_hook.store(hook);
}

void OS_SetCrashReportDialogDriver(CrashReportDialogDriver driver)
{
    s_driver.store(driver);
}

int OS_ShowCrashReportDialog(HWND owner, int width, int height, OS_CRASH_REPORT_DIALOG* dialog)
{
    // The dialog is a window of its own: a crashed game's window answers
    // nothing, so there is nothing to disable.
    (void)owner;
    if (!dialog) {
        return -1;
    }
    // Emptied before any return below, so the caller finds a valid empty string unless the hook or
    // a sent dialog fills it.
    if (dialog->description && dialog->descriptionSize > 0) {
        dialog->description[0] = '\0';
    }
    // Asked before the headless test and before video starts, so a hook works without any display.
    if (const CrashReportDialogHook hook = s_hook.load()) {
        return hook(dialog);
    }
    // A headless run has nobody to answer and would wait forever, unless a driver is set to do so.
    if (!s_driver.load() && OS_IsHeadless()) {
        return -1;
    }
    // Video stays up for the rest of the run, as for the game's window: the
    // drivers' libraries are never unloaded under their own allocations.
    if (width <= 0 || height <= 0 || !lvwin::InitVideo()) {
        return -1;
    }
    Dialog window(*dialog, width, height);
    return window.Run();
}
