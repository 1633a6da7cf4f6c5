// SDL mouse events become the Win32 mouse messages with client coordinates
// and Win32 packing; the capture follows SetCapture and ReleaseCapture.
#include "port/keyboard.h"
#include "port/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The window procedure gets no pointer to the test, so the messages go into this list, which
// MakeWindow and Translate empty.
std::vector<Received> s_received;

LRESULT CALLBACK_Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling, so a message is kept in arrival order even if handling
    // it sends more.
    s_received.push_back(Received{message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

class MouseMessageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Buttons a test leaves held would show in the next test's messages.
        if (IsWindow(mWindow)) {
            Translate({Button(SDL_BUTTON_LEFT, false, 0, 0), Button(SDL_BUTTON_RIGHT, false, 0, 0),
                       Button(SDL_BUTTON_MIDDLE, false, 0, 0)});
        }
        // Asked again because the dispatching above could have closed the window. It must go
        // before its class, which can't be unregistered while a window uses it.
        if (IsWindow(mWindow)) {
            DestroyWindow(mWindow);
        }
        UnregisterClassA("MouseTest", GetModuleHandleA(nullptr));
    }

    // The class style is a parameter because CS_DBLCLKS decides whether double clicks are
    // reported. The function returns void because a failed ASSERT leaves it with a plain return.
    void MakeWindow(UINT classStyle)
    {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = CALLBACK_Record;
        windowClass.lpszClassName = "MouseTest";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        mWindow = CreateWindowExA(0, "MouseTest", "mouse", WS_CAPTION | WS_VISIBLE, 100, 50, 320, 240, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr);
        // Creation sends messages of its own; they are taken out here so that a test sees only
        // what it causes.
        Drain();
        s_received.clear();
    }

    static void Drain()
    {
        MSG msg{};
        // PeekMessageA does not wait, so the loop ends once nothing is left, and the null window
        // takes messages for all windows of the thread.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
    }

    // Pushes the events and gives back the mouse messages they became.
    static std::vector<Received> Translate(std::vector<SDL_Event> events)
    {
        s_received.clear();
        for (SDL_Event& event : events) {
            SDL_PushEvent(&event);
        }
        Drain();
        std::vector<Received> mouse;
        for (const Received& received : s_received) {
            // The range drops key, paint and other messages, so the counts in the tests concern
            // the mouse alone. It ends at the vertical wheel.
            if (received.message >= WM_MOUSEFIRST && received.message <= WM_MOUSEWHEEL) {
                mouse.push_back(received);
            }
        }
        return mouse;
    }

    // Events name no window (as under the offscreen driver): the first one.
    static SDL_Event Move(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    static SDL_Event Button(Uint8 button, bool down, int x, int y, Uint8 clicks = 1)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    static SDL_Event Wheel(float notches, bool flipped = false)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        // The whole number loses fractions: half a notch becomes 0 here and survives only in
        // preciseY.
        event.wheel.y = static_cast<Sint32>(notches);
        event.wheel.preciseY = notches;
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        // The fixed position 7, 9 is what the wheel test adds to the window's corner.
        event.wheel.mouseX = 7;
        event.wheel.mouseY = 9;
        return event;
    }

    HWND mWindow = nullptr;
};

TEST_F(MouseMessageTest, ButtonsMovesAndWheelArePackedAsOnWindows)
{
    MakeWindow(CS_DBLCLKS);
    struct Case {
        SDL_Event event;
        UINT message;
        WPARAM wParam;
        int x;
        int y;
    };
    // The rows depend on their order, because held buttons carry over: the second move reports
    // MK_LBUTTON from the press before it. A release no longer counts its own button, so letting
    // go of the left one leaves only MK_RBUTTON.
    const Case cases[] = {
        {Move(10, 20), WM_MOUSEMOVE, 0, 10, 20},
        {Button(SDL_BUTTON_LEFT, true, 10, 20), WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
        {Move(12, 21), WM_MOUSEMOVE, MK_LBUTTON, 12, 21},
        {Button(SDL_BUTTON_RIGHT, true, 12, 21), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 12, 21},
        {Button(SDL_BUTTON_LEFT, false, 12, 21), WM_LBUTTONUP, MK_RBUTTON, 12, 21},
        {Button(SDL_BUTTON_RIGHT, false, 13, 22), WM_RBUTTONUP, 0, 13, 22},
        {Button(SDL_BUTTON_MIDDLE, true, 1, 2), WM_MBUTTONDOWN, MK_MBUTTON, 1, 2},
        {Button(SDL_BUTTON_MIDDLE, false, 1, 2), WM_MBUTTONUP, 0, 1, 2},
        // A drag outside the window reports negative client coordinates.
        {Move(-5, -300), WM_MOUSEMOVE, 0, -5, -300},
        {Move(400, 1000), WM_MOUSEMOVE, 0, 400, 1000},
    };
    for (const Case& c : cases) {
        const std::vector<Received> got = Translate({c.event});
        ASSERT_EQ(got.size(), 1u) << "event " << c.event.type;
        EXPECT_EQ(got[0].message, c.message);
        EXPECT_EQ(got[0].wParam, c.wParam) << "message " << c.message;
        // The macro extends the sign of the 16-bit half: -5 is packed as 0xFFFB, which LOWORD
        // would read as 65531.
        EXPECT_EQ(GET_X_LPARAM(got[0].lParam), c.x) << "message " << c.message;
        EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), c.y) << "message " << c.message;
    }

    // The wheel: WHEEL_DELTA per notch in the signed high word, positive
    // away from the user; the position is on the screen.
    SDL_Window* sdlWindow = nullptr;
    // Looks the window up by its number, since the test holds only the HWND; the position is
    // needed because the wheel reports screen coordinates.
    for (Uint32 id = 1; id < 16 && !sdlWindow; ++id) {
        sdlWindow = SDL_GetWindowFromID(id);
    }
    ASSERT_NE(sdlWindow, nullptr);
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(sdlWindow, &left, &top);
    // A notch is 120, so half a notch gives 60, and a flipped direction turns the sign: 1 becomes
    // -120.
    const struct {
        float notches;
        bool flipped;
        int delta;
    } wheels[] = {{1.0f, false, 120}, {-2.0f, false, -240}, {0.5f, false, 60}, {1.0f, true, -120}};
    for (const auto& wheel : wheels) {
        const std::vector<Received> got = Translate({Wheel(wheel.notches, wheel.flipped)});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), wheel.delta);
        EXPECT_EQ(GET_X_LPARAM(got[0].lParam), left + 7);
        EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), top + 9);
    }
    EXPECT_TRUE(Translate({Wheel(0.0f)}).empty()) << "a sideways turn has no vertical wheel message";
}

TEST_F(MouseMessageTest, SecondClicksAreDoubleClicksOnlyForClassesThatAskForThem)
{
    // The click count of each press decides: 2 is a double click, while 1 and 3 are plain presses.
    // Releases stay plain whatever their count.
    const std::vector<SDL_Event> doubleClick = {
        Button(SDL_BUTTON_LEFT, true, 5, 5, 1),  Button(SDL_BUTTON_LEFT, false, 5, 5, 1),
        Button(SDL_BUTTON_LEFT, true, 5, 5, 2),  Button(SDL_BUTTON_LEFT, false, 5, 5, 2),
        Button(SDL_BUTTON_LEFT, true, 5, 5, 3),  Button(SDL_BUTTON_RIGHT, true, 5, 5, 2),
        Button(SDL_BUTTON_MIDDLE, true, 5, 5, 2),
    };
    MakeWindow(CS_DBLCLKS);
    std::vector<Received> got = Translate(doubleClick);
    const UINT expected[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,     WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                             WM_LBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i]) << "message " << i;
    }
    EXPECT_EQ(got[2].wParam & MK_LBUTTON, MK_LBUTTON) << "the double click holds its button";

    // The window goes first and then the class, so that MakeWindow can register the same name
    // again without CS_DBLCLKS.
    DestroyWindow(mWindow);
    ASSERT_TRUE(UnregisterClassA("MouseTest", nullptr));
    MakeWindow(0);
    got = Translate(doubleClick);
    ASSERT_EQ(got.size(), std::size(expected));
    // The presses with a count of 2 now arrive as ordinary ones, and the number of messages stays
    // the same.
    EXPECT_EQ(got[2].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[5].message, WM_RBUTTONDOWN);
}

TEST_F(MouseMessageTest, ShiftAndCtrlJoinTheButtonBits)
{
    MakeWindow(CS_DBLCLKS);
    // The events carry no modifier field, so the state must come from the keys themselves, and
    // either side's key must count: right shift and left ctrl.
    SDL_Event shift{};
    shift.type = SDL_KEYDOWN;
    shift.key.state = SDL_PRESSED;
    shift.key.keysym.scancode = SDL_SCANCODE_RSHIFT;
    SDL_Event ctrl = shift;
    ctrl.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    const std::vector<Received> got = Translate({shift, ctrl, Button(SDL_BUTTON_LEFT, true, 3, 4)});
    // The two key messages are filtered out by Translate, which leaves the button press.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
}

TEST_F(MouseMessageTest, CaptureIsHeldUntilReleasedOrTheWindowGoes)
{
    MakeWindow(CS_DBLCLKS);
    EXPECT_EQ(GetCapture(), nullptr);
    // SetCapture returns the previous holder: nothing the first time, the window itself the
    // second.
    EXPECT_EQ(SetCapture(mWindow), nullptr);
    EXPECT_EQ(GetCapture(), mWindow);
    EXPECT_EQ(SetCapture(mWindow), mWindow);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(ReleaseCapture()) << "releasing without a capture is harmless";

    // Here the capture is not released by hand; destroying its window must drop it.
    SetCapture(mWindow);
    DestroyWindow(mWindow);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
