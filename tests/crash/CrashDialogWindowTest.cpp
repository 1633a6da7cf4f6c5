// The crash-report dialog's own window on SDL's offscreen driver, driven by
// pushed events: its layout in proportion to its size, typing, and the
// answers of its buttons and close box as the crash handler reads them.
#include "Debug/OrbCrashReportDialog.h"
#include "port/crash.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Step = std::function<void(const OS_CRASH_REPORT_DIALOG_VIEW&)>;
// The script of the open dialog: Drive runs one step per call and g_next is the index of the next
// one. They are globals because the driver is installed as a plain function, which cannot carry
// state of its own.
std::vector<Step> g_steps;
size_t g_next = 0;

// The event is only queued here, so a step sees its effect in the view handed to a later step. For
// a size change data1 and data2 are the new width and height.
void Push(const OS_CRASH_REPORT_DIALOG_VIEW& view, Uint8 windowEvent, int data1 = 0, int data2 = 0)
{
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = view.windowId;
    event.window.event = windowEvent;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
}

void Type(const OS_CRASH_REPORT_DIALOG_VIEW& view, const std::string& text)
{
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = view.windowId;
    // SDL's text field holds 32 bytes with the terminator; longer text would be cut, so callers
    // pass short pieces.
    std::snprintf(event.text.text, sizeof(event.text.text), "%s", text.c_str());
    SDL_PushEvent(&event);
}

void Key(const OS_CRASH_REPORT_DIALOG_VIEW& view, SDL_Keycode key)
{
    SDL_Event event {};
    event.type = SDL_KEYDOWN;
    event.key.windowID = view.windowId;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// A left press at one place and its release at another.
void Click(const OS_CRASH_REPORT_DIALOG_VIEW& view, const RECT& down, const RECT& up)
{
    for (const auto& [type, rect] : {std::pair{SDL_MOUSEBUTTONDOWN, down}, std::pair{SDL_MOUSEBUTTONUP, up}}) {
        SDL_Event event {};
        event.type = type;
        event.button.windowID = view.windowId;
        event.button.button = SDL_BUTTON_LEFT;
        // Aims at the middle of the rectangle: a send button spanning 86 to 206 and 230 to 262 is
        // hit at (146, 246).
        event.button.x = (rect.left + rect.right) / 2;
        event.button.y = (rect.top + rect.bottom) / 2;
        SDL_PushEvent(&event);
    }
}

// When the script has run out, the failure is recorded and a close event is pushed, so that
// DoModal can return instead of leaving the test run hanging.
void Drive(const OS_CRASH_REPORT_DIALOG_VIEW* view)
{
    if (g_next < g_steps.size()) {
        g_steps[g_next++](*view);
    } else {
        ADD_FAILURE() << "the dialog is still open after its script";
        Push(*view, SDL_WINDOWEVENT_CLOSE);
    }
}

void ExpectRect(const RECT& actual, LONG left, LONG top, LONG width, LONG height)
{
    EXPECT_EQ(actual.left, left);
    EXPECT_EQ(actual.top, top);
    EXPECT_EQ(actual.right - actual.left, width);
    EXPECT_EQ(actual.bottom - actual.top, height);
}

// Pixels of the label's area that are not the grey face: its text.
int DarkPixels(const OS_CRASH_REPORT_DIALOG_VIEW& view, const RECT& area)
{
    int dark = 0;
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x) {
            // Judges a pixel by its low byte, with 0x60 as the limit for dark. The index takes
            // rows to be exactly view.width pixels long, with no padding.
            dark += (view.pixels[y * view.width + x] & 0xFF) < 0x60 ? 1 : 0;
        }
    }
    return dark;
}

class CrashDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_steps.clear();
        g_next = 0;
        OS_SetCrashReportDialogDriver(Drive);
    }
    // Removes the driver so that a later dialog in this process is not fed from a finished script.
    void TearDown() override { OS_SetCrashReportDialogDriver(nullptr); }

    int Show(Orb::CrashReportDialog* dialog)
    {
        const int result = dialog->DoModal(nullptr, 500, 300);
        // Catches a dialog that closed early, which would leave the checks in the remaining steps
        // silently unrun.
        EXPECT_EQ(g_next, g_steps.size()) << "the dialog ended before its script did";
        return result;
    }
};

TEST_F(CrashDialogWindowTest, ControlsKeepTheirProportionsAndTheTypedTextIsSent)
{
    g_steps = {
        [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
            EXPECT_EQ(view.width, 500);
            EXPECT_EQ(view.height, 300);
            ExpectRect(view.label, 5, 10, 480, 20);
            ExpectRect(view.edit, 5, 30, 480, 190);
            ExpectRect(view.send, 86, 230, 120, 32);
            ExpectRect(view.cancel, 292, 230, 120, 32);
            EXPECT_GT(DarkPixels(view, view.label), 20) << "the label's text is drawn";
            // The buttons end at y = 262, so this strip is bare face; a count of 0 shows that the
            // face itself is not taken for text.
            EXPECT_EQ(DarkPixels(view, RECT{5, 270, 485, 300}), 0);
            // Width doubles and height grows by half, so the label's 5, 10, 480, 20 must become
            // 10, 15, 960, 30 in the next step.
            Push(view, SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 450);
        },
        [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
            EXPECT_EQ(view.width, 1000);
            ExpectRect(view.label, 10, 15, 960, 30);
            ExpectRect(view.edit, 10, 45, 960, 285);
            ExpectRect(view.send, 172, 345, 240, 48);
            ExpectRect(view.cancel, 584, 345, 240, 48);
            // Each step scales what the last one left, rounded.
            Push(view, SDL_WINDOWEVENT_SIZE_CHANGED, 333, 301);
        },
        [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
            // From 1000x450 to 333x301: left 172 * 0.333 = 57.3 gives 57, top 345 * 301 / 450 =
            // 230.8 gives 231, and width 240 * 0.333 = 79.9 gives 80.
            ExpectRect(view.send, 57, 231, 80, 32);
            Type(view, "it froze");
            // Return has to add a line to the text, not press a button.
            Key(view, SDLK_RETURN);
            Type(view, "止まったx");
            // Removes just the x; the three-byte characters before it must stay whole.
            Key(view, SDLK_BACKSPACE);
        },
        [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
            EXPECT_STREQ(view.text, "it froze\n止まった");
            EXPECT_GT(DarkPixels(view, view.edit), 20) << "the typed text is drawn";
            Click(view, view.send, view.send);
        },
    };
    Orb::CrashReportDialog dialog;
    EXPECT_EQ(Show(&dialog), Orb::CrashReportDialog::RESULT_SEND);
    EXPECT_EQ(dialog.GetDescription(), "it froze\n止まった");
}

TEST_F(CrashDialogWindowTest, CancelCloseAndAPressLeftOffTheButtonSendNothing)
{
    struct Case {
        const char* what;
        void (*end)(const OS_CRASH_REPORT_DIALOG_VIEW&);
        int result;
    };
    const Case cases[] = {
        {"cancel", [](const OS_CRASH_REPORT_DIALOG_VIEW& view) { Click(view, view.cancel, view.cancel); },
         Orb::CrashReportDialog::RESULT_CANCEL},
        {"close box", [](const OS_CRASH_REPORT_DIALOG_VIEW& view) { Push(view, SDL_WINDOWEVENT_CLOSE); },
         Orb::CrashReportDialog::RESULT_CLOSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case, so the script has to be rewound here.
        g_next = 0;
        g_steps = {
            [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
                // Something must have been typed, or the empty description checked at the end
                // would prove nothing.
                Type(view, "typed");
                // Pressed on send, let go on cancel: neither acts.
                Click(view, view.send, view.cancel);
            },
            c.end,
        };
        Orb::CrashReportDialog dialog;
        EXPECT_EQ(Show(&dialog), c.result);
        // The text is handed on only by send; the other two answers drop it.
        EXPECT_EQ(dialog.GetDescription(), "");
    }
}

TEST_F(CrashDialogWindowTest, TheBoxTakesNoMoreThanTheDescriptionHolds)
{
    g_steps = {
        [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
            // 40 chunks offer 1200 bytes. 34 of them make 1020, and the 35th would need 1050, so
            // it and the rest are refused.
            const std::string chunk(30, 'd');
            for (int i = 0; i < 40; ++i) {
                Type(view, chunk);
            }
        },
        [](const OS_CRASH_REPORT_DIALOG_VIEW& view) {
            EXPECT_EQ(std::strlen(view.text), 1020u) << "a chunk that does not fit is refused whole";
            Click(view, view.send, view.send);
        },
    };
    Orb::CrashReportDialog dialog;
    EXPECT_EQ(Show(&dialog), Orb::CrashReportDialog::RESULT_SEND);
    EXPECT_EQ(dialog.GetDescription(), std::string(1020, 'd'));
}

} // namespace
