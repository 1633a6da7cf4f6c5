// The engine mouse fed with translated SDL events through the window
// procedure, frame by frame: Update at the frame start, ClearEvent at its end.
#include "InputFixture.h"

#include "IO/OrbMouse.h"

namespace {

using Orb::IO::Mouse;

// Runs the engine's single mouse instance on the fixture's window. The base SetUp has to come
// first: it makes the window and clears mForward, which is set here.
class MouseTest : public lvtest::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        mForward = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
            // Passes on just the mouse messages up to and including the wheel; the others are
            // recorded by the fixture and go no further.
            if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL) {
                Mouse::WndProc(window, message, wParam, lParam);
            }
        };
        Mouse::Initialize(mWindow);
    }

    // Runs one frame over what arrived since the last: the flags the frame
    // saw after Update.
    static u32 Frame()
    {
        Mouse::Update();
        // Read between the two calls, because ClearEvent drops the flags meant for one frame. The
        // hold flag survives it, as the "hold" step shows.
        const u32 seen = Mouse::mpInstance->mFlags;
        Mouse::ClearEvent();
        return seen;
    }
};

constexpr u32 kLeft = Mouse::FLAG_HOLD_L;
constexpr u32 kLeftDown = Mouse::FLAG_DOWN_L;
constexpr u32 kLeftUp = Mouse::FLAG_UP_L;

TEST_F(MouseTest, ClicksDoubleClicksAndTheWheelAreSeenByExactlyOneFrame)
{
    // The events run before the frame. The whole flag word is compared, so a stray flag fails a
    // step as much as a missing one.
    struct Step {
        const char* what;
        void (*events)(MouseTest& test);
        u32 seen;
    };
    const Step steps[] = {
        {"press", [](MouseTest& t) { t.MouseButton(SDL_BUTTON_LEFT, true, 5, 5); }, kLeft | kLeftDown},
        {"hold", [](MouseTest&) {}, kLeft},
        {"release", [](MouseTest& t) { t.MouseButton(SDL_BUTTON_LEFT, false, 5, 5); }, kLeftUp},
        {"quiet", [](MouseTest&) {}, 0},
        {"click between frames",
         [](MouseTest& t) {
             // The button is up again by the time of Update, so no hold is seen, yet both edges
             // are kept.
             t.MouseButton(SDL_BUTTON_LEFT, true, 5, 5);
             t.MouseButton(SDL_BUTTON_LEFT, false, 5, 5);
         },
         kLeftDown | kLeftUp},
        {"next frame", [](MouseTest&) {}, 0},
        {"double click",
         [](MouseTest& t) {
             t.MouseButton(SDL_BUTTON_RIGHT, true, 5, 5, 1);
             t.MouseButton(SDL_BUTTON_RIGHT, false, 5, 5, 1);
             // The count of 2 on this press makes the double click. Two presses and two releases
             // within a frame still give one down and one up flag.
             t.MouseButton(SDL_BUTTON_RIGHT, true, 5, 5, 2);
             t.MouseButton(SDL_BUTTON_RIGHT, false, 5, 5, 2);
         },
         Mouse::FLAG_DOWN_R | Mouse::FLAG_UP_R | Mouse::FLAG_DOUBLE_R_MSG | Mouse::FLAG_DOUBLE_R},
        {"after the double click", [](MouseTest&) {}, 0},
        {"wheel up", [](MouseTest& t) { t.MouseWheel(1); }, Mouse::FLAG_WHEEL_UP_MSG | Mouse::FLAG_WHEEL_UP},
        {"wheel down", [](MouseTest& t) { t.MouseWheel(-1); },
         Mouse::FLAG_WHEEL_DOWN_MSG | Mouse::FLAG_WHEEL_DOWN},
        {"after the wheel", [](MouseTest&) {}, 0},
    };
    // The steps share one mouse and each starts from what the last left behind, so their order
    // matters.
    for (const Step& step : steps) {
        step.events(*this);
        EXPECT_EQ(Frame(), step.seen) << step.what;
    }
}

TEST_F(MouseTest, WheelWithoutTurnCountsAsDown)
{
    // The high word of wParam is the turn. A turn of 0 counts as down and 1 already counts as up,
    // so the sign decides and no full notch is needed.
    Mouse::WndProc(mWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 0);
    EXPECT_EQ(Frame(), Mouse::FLAG_WHEEL_DOWN_MSG | Mouse::FLAG_WHEEL_DOWN);
    Mouse::WndProc(mWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, 1), 0);
    EXPECT_EQ(Frame(), Mouse::FLAG_WHEEL_UP_MSG | Mouse::FLAG_WHEEL_UP);
}

TEST_F(MouseTest, DragOutsideTheWindowKeepsTheCaptureAndGoesNegative)
{
    const Mouse& mouse = *Mouse::mpInstance;
    MouseMove(40, 30);
    Frame();
    EXPECT_EQ(Mouse::PosX(mouse.mPos), 40);
    // The movement is the new position less the old one, and the mouse started at 0.
    EXPECT_EQ(mouse.mMoveX, 40.0f);

    MouseButton(SDL_BUTTON_LEFT, true, 10, 10);
    Frame();
    EXPECT_EQ(mouse.mMoveX, 0.0f) << "a button-down puts every position on the click";
    EXPECT_EQ(mouse.mMoveY, 0.0f);
    EXPECT_EQ(GetCapture(), mWindow);

    MouseMove(-20, -30);
    Frame();
    EXPECT_EQ(GetCapture(), mWindow) << "moving with a button held keeps the capture";
    // Positions left of or above the window must come out signed.
    EXPECT_EQ(Mouse::PosX(mouse.mPos), -20);
    EXPECT_EQ(Mouse::PosY(mouse.mPos), -30);
    EXPECT_EQ(Mouse::PosX(mouse.mPosOld), 10);
    // Measured from the click at 10,10: -20 - 10 is -30 and -30 - 10 is -40.
    EXPECT_EQ(mouse.mMoveX, -30.0f);
    EXPECT_EQ(mouse.mMoveY, -40.0f);

    MouseButton(SDL_BUTTON_LEFT, false, -25, -30);
    Frame();
    EXPECT_EQ(GetCapture(), mWindow) << "the button-up does not release it";
    MouseMove(-25, -31);
    Frame();
    EXPECT_EQ(GetCapture(), nullptr) << "the first move without a button does";
    // The button-up at -25,-30 became the old position, so one step up gives -31 + 30, which is
    // -1.
    EXPECT_EQ(mouse.mMoveY, -1.0f);
}

} // namespace
