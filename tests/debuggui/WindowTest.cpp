// Debug GUI windows under the manager, driven by the engine mouse: focus and
// order, dragging and throwing, bouncing, resizing, the title-bar buttons,
// closing, children, and what they draw.
#include "GuiFixture.h"

#include "Camera/OrbCamera.h"
#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/GUI/OrbGUIWindow.h"
#include "IO/OrbMouse.h"
#include "IO/OrbPad.h"
#include "port/window.h"

#include <gmock/gmock.h>

#include <SDL.h>

#include <memory>

namespace {

using Orb::DebugGUI::BaseControl;
using Orb::DebugGUI::Manager;
using Orb::DebugGUI::Window;
using TYPES_rect = Orb::DebugGUI::TYPES::_rect_tag;

class GuiWindowTest : public lvtest::GuiTest {
protected:
    static Window* Open(float x, float y, float width, float height)
    {
        return Window::Create("win", TYPES_rect{x, y, width, height});
    }

    // A click at (x, y) seen by one frame, and the frame that sees the release.
    void Click(int x, int y)
    {
        Press(x, y);
        Frame();
        Release(x, y);
        Frame();
    }

    // A drag from (x, y) by (dx, dy), one frame per step; the button stays down.
    void Drag(int x, int y, int dx, int dy)
    {
        Press(x, y);
        Frame();
        Move(x + dx, y + dy);
        Frame();
    }

    static std::vector<u32> Orders()
    {
        std::vector<u32> orders;
        for (BaseControl* control : *Manager::GetControls()) {
            orders.push_back(control->GetOrder());
        }
        return orders;
    }
};

void ExpectRect(const TYPES_rect& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}

TEST_F(GuiWindowTest, WindowsOfASeriesOpenStepByStepAndTheNewestHasTheFocus)
{
    Window* a = Window::Create("a", Window::NextRect());
    Window* b = Window::Create("b", Window::NextRect());
    Window* c = Window::Create("c", Window::NextRect());
    ExpectRect(a->GetRectangle(), 128, 128, 160, 160);
    ExpectRect(b->GetRectangle(), 144, 144, 160, 160);
    ExpectRect(c->GetRectangle(), 160, 160, 160, 160);
    EXPECT_EQ(a->GetId(), 0u);
    EXPECT_EQ(c->GetId(), 2u);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_TRUE(c->IsActive());
    EXPECT_THAT(Orders(), ::testing::ElementsAre(1u, 2u, 0u));

    // Past 512 the series starts again at 128.
    TYPES_rect& next = Window::NextRect();
    next.x = 512.0f;
    next.y = 480.0f;
    delete Window::Create("d", next);
    EXPECT_FLOAT_EQ(next.x, 128.0f);
    EXPECT_FLOAT_EQ(next.y, 496.0f);
    // A rect elsewhere leaves the series alone.
    delete Window::Create("e", TYPES_rect{1, 2, 50, 50});
    EXPECT_FLOAT_EQ(next.y, 496.0f);
}

TEST_F(GuiWindowTest, AClickFocusesTheWindowUnderItAndAClickOutsideEveryWindowNone)
{
    Window* a = Open(10, 10, 100, 100);
    Window* b = Open(60, 60, 100, 100);
    Window* c = Open(200, 10, 100, 100);
    ASSERT_TRUE(c->IsActive());

    // (80, 80) is inside a and b; a lies in front of b (it has the lower
    // order), so a takes the focus.
    Click(80, 80);
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(Manager::IsActive(a->GetId()));
    EXPECT_EQ(Manager::GetControls()->front(), a) << "the focused window comes first";

    Click(150, 150);
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(a->IsActive());
    EXPECT_EQ(Manager::GetControls()->front(), b);

    // Outside every window: all lose the focus and keep their list order,
    // numbered from 1.
    Press(190, 200);
    Frame();
    EXPECT_FALSE(Manager::IsAnyActive());
    EXPECT_THAT(Orders(), ::testing::ElementsAre(1u, 2u, 3u));
    Release(190, 200);
    Frame();
    EXPECT_EQ(Manager::GetControls()->front(), b);

    // A move does not focus; the wheel and the right button do.
    Move(250, 50);
    Frame();
    EXPECT_FALSE(c->IsActive());
    Wheel(1);
    Frame();
    EXPECT_TRUE(c->IsActive());
    Orb::IO::Mouse::WndProc(mWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    Frame();
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(c->IsActive());
}

TEST_F(GuiWindowTest, TheFocusedWindowIsDrawnLastSoItLiesOnTop)
{
    Window* a = Open(10, 10, 100, 100);
    Open(60, 60, 100, 100);
    Click(20, 20);
    Manager::DrawAll();
    const std::vector<lvtest::Shape> shapes = Shapes();
    ASSERT_FALSE(shapes.empty());
    // The active window's shadow and body come after the other window's.
    int lastOfB = -1;
    int firstOfA = -1;
    for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
        if (shapes[i].x == 60.0f && shapes[i].width == 100.0f) {
            lastOfB = i;
        }
        if (firstOfA < 0 && shapes[i].x == 15.0f) {
            firstOfA = i;
        }
    }
    EXPECT_LT(lastOfB, firstOfA);
    EXPECT_EQ(shapes[static_cast<size_t>(firstOfA)].colour, 0x80000000u) << "the shadow of the active window";
    EXPECT_TRUE(a->IsActive());
}

TEST_F(GuiWindowTest, ADragMovesTheWindowAndReleasingThrowsIt)
{
    Window* w = Open(40, 40, 100, 80);
    Drag(60, 45, 10, 5);
    EXPECT_TRUE(w->IsDragging());
    ExpectRect(w->GetRectangle(), 50, 45, 100, 80);
    // While dragging the position is shown above the window.
    Manager::DrawAll();
    const auto texts = Texts();
    const lvtest::TextDraw* shown = lvtest::Find(texts, "50.0,45.0");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->x, 50);
    EXPECT_EQ(shown->y, 31);

    Release(70, 50);
    Frame();
    EXPECT_FALSE(w->IsDragging());
    // It flies on with the last move and slows down by a fifth a frame.
    EXPECT_FLOAT_EQ(w->GetRectangle().x, 60.0f);
    EXPECT_FLOAT_EQ(w->GetRectangle().y, 50.0f);
    Frame();
    EXPECT_FLOAT_EQ(w->GetRectangle().x, 68.0f);
    EXPECT_FLOAT_EQ(w->GetRectangle().y, 54.0f);
    EXPECT_FLOAT_EQ(w->GetVelocityX(), 6.4f);
}

TEST_F(GuiWindowTest, AThrownWindowBouncesOffTheScreenBorder)
{
    // The screen is the 320 x 240 display mode.
    struct Case {
        const char* border;
        float x, y, vx, vy;
        float placedX, placedY, nextVx, nextVy;
    };
    const Case cases[] = {
        {"left", 14, 50, -10, 0, 2 + 2, 50, 1.6f, 0},
        {"right", 220, 50, 10, 0, 320 - 100 - 2 - 2, 50, -1.6f, 0},
        {"top", 50, 14, 0, -10, 50, 2 + 2, 0, 1.6f},
        {"bottom", 50, 205, 0, 10, 50, 240 - 21 - 2 - 2, 0, -1.6f},
        {"near the border but moving away", 14, 50, 10, 0, 24, 50, 8.0f, 0},
    };
    for (const Case& c : cases) {
        Window* w = Open(c.x, c.y, 100, 60);
        w->SetVelocity(c.vx, c.vy);
        Frame();
        EXPECT_FLOAT_EQ(w->GetRectangle().x, c.placedX) << c.border;
        EXPECT_FLOAT_EQ(w->GetRectangle().y, c.placedY) << c.border;
        EXPECT_FLOAT_EQ(w->GetVelocityX(), c.nextVx) << c.border;
        EXPECT_FLOAT_EQ(w->GetVelocityY(), c.nextVy) << c.border;
        delete w;
    }
}

TEST_F(GuiWindowTest, TheGripResizesWithinTheScreenAndNotBelowTheMinimum)
{
    Window* w = Open(20, 30, 150, 100);
    // The grip is the 12 x 12 corner from (138, 88) of the window.
    Drag(20 + 144, 30 + 94, 40, 20);
    EXPECT_TRUE(w->IsResizing());
    ExpectRect(w->GetRectangle(), 20, 30, 190, 120);
    Manager::DrawAll();
    EXPECT_TRUE(lvtest::Has(Texts(), "190.0,120.0")) << "the size is shown while resizing";

    // Not past the right or bottom edge of the screen.
    Move(20 + 144 + 40 + 500, 30 + 94 + 20 + 500);
    Frame();
    ExpectRect(w->GetRectangle(), 20, 30, 300, 210);

    // Not narrower than 64 nor lower than the title bar.
    Move(0, 0);
    Frame();
    ExpectRect(w->GetRectangle(), 20, 30, 64, 18);
    Release(0, 0);
    Frame();
    EXPECT_FALSE(w->IsResizing());
    // The parts follow the new size.
    ExpectRect(w->GetCloseRect(), 64 - 12, 2, 10, 10);
    ExpectRect(w->GetGripRect(), 64 - 12, 18 - 12, 12, 12);
}

TEST_F(GuiWindowTest, TheTitleBarButtonsMinimiseMaximiseAndRestore)
{
    Window* w = Open(10, 20, 300, 200);
    const TYPES_rect& r = w->GetRectangle();
    auto clickButton = [&](const TYPES_rect& button) {
        Click(static_cast<int>(r.x + button.x + 5), static_cast<int>(r.y + button.y + 5));
    };

    clickButton(w->GetMinimizeRect());
    EXPECT_EQ(w->GetWindowMode(), Window::WINDOW_MODE_MINIMIZE);
    ExpectRect(r, 10, 20, 128, 18);
    EXPECT_FALSE(w->IsDragging()) << "a button press does not drag";
    clickButton(w->GetMinimizeRect());
    EXPECT_EQ(w->GetWindowMode(), Window::WINDOW_MODE_NORMAL);
    ExpectRect(r, 10, 20, 300, 200);

    clickButton(w->GetMaximizeRect());
    EXPECT_EQ(w->GetWindowMode(), Window::WINDOW_MODE_MAXIMIZE);
    ExpectRect(r, 0, 0, 320, 240);
    // A double click on the title bar restores it.
    DoubleClick(100, 5);
    Frame();
    EXPECT_EQ(w->GetWindowMode(), Window::WINDOW_MODE_NORMAL);
    ExpectRect(r, 10, 20, 300, 200);

    // Minimised, moved, maximised and restored: the size of the normal
    // window at the place where it was minimised.
    clickButton(w->GetMinimizeRect());
    w->SetRectangle(TYPES_rect{40, 50, 128, 18});
    clickButton(w->GetMaximizeRect());
    ExpectRect(r, 0, 0, 320, 240);
    clickButton(w->GetMaximizeRect());
    ExpectRect(r, 40, 50, 300, 200);
}

TEST_F(GuiWindowTest, TheCloseButtonClosesAClosableWindowAndTheManagerDestroysIt)
{
    class Stubborn : public Window {
    public:
        Stubborn() : Window("stubborn", TYPES_rect{10, 120, 100, 60}, nullptr) {}
        bool CanClose() override { return false; }
    };
    Window* fixed = Open(10, 10, 100, 60);
    fixed->SetClosable(false);
    Window* stubborn = new Stubborn;
    Window* normal = Open(150, 10, 100, 60);
    const u32 normalId = normal->GetId();

    auto clickClose = [&](Window* w) {
        const TYPES_rect& r = w->GetRectangle();
        Click(static_cast<int>(r.x + w->GetCloseRect().x + 5), static_cast<int>(r.y + 7));
    };
    clickClose(fixed);
    EXPECT_FALSE(fixed->IsCloseRequested());
    clickClose(stubborn);
    EXPECT_FALSE(stubborn->IsCloseRequested());

    Press(static_cast<int>(150 + normal->GetCloseRect().x + 5), 17);
    Frame();
    EXPECT_TRUE(normal->IsCloseRequested());
    EXPECT_TRUE(Manager::Exists(normalId));
    Release(0, 0);
    Frame();
    EXPECT_FALSE(Manager::Exists(normalId));
    EXPECT_EQ(Manager::GetControls()->size(), 2u);
    // Without the close button nothing marks it.
    Manager::DrawAll();
    const auto shapes = Shapes();
    for (const lvtest::Shape& shape : shapes) {
        EXPECT_FALSE(shape.x == 10 + fixed->GetCloseRect().x && shape.width == 10.0f && shape.y == 12.0f);
    }
}

TEST_F(GuiWindowTest, ChildrenLiveThroughTheirParent)
{
    Window* parent = Open(30, 30, 120, 90);
    auto* plain = new BaseControl("plain", TYPES_rect{40, 60, 20, 20}, parent);
    auto* follower = new Window("follower", TYPES_rect{0, 0, 50, 50}, parent);
    EXPECT_EQ(Manager::GetControls()->size(), 1u) << "children are not listed";
    EXPECT_EQ(plain->GetParent(), parent);
    ASSERT_EQ(parent->GetChildren().size(), 2u);

    // Input reaches the children through the parent: the child window
    // follows it 16 pixels lower.
    Click(100, 100);
    ExpectRect(follower->GetRectangle(), 30, 46, 120, 90);

    // The parent draws first, then its children.
    Manager::DrawAll();
    const auto shapes = Shapes();
    ASSERT_FALSE(shapes.empty());
    EXPECT_FLOAT_EQ(shapes[1].x, 30.0f) << "the parent's body";
    bool plainDrawn = false;
    for (const lvtest::Shape& shape : shapes) {
        plainDrawn = plainDrawn || (shape.x == 40.0f && shape.y == 60.0f && shape.colour == 0x800000FFu);
    }
    EXPECT_TRUE(plainDrawn) << "a plain control draws its translucent blue rectangle";

    // A child destroyed alone leaves its parent's list; the parent takes
    // the rest with it.
    delete plain;
    EXPECT_EQ(parent->GetChildren().size(), 1u);
    delete parent;
    EXPECT_TRUE(Manager::GetControls()->empty());
}

TEST_F(GuiWindowTest, TextOfAControlFitsItsWidthAndSitsBelowTheTitleBar)
{
    // Room for (33 - 5) / 7 = 4 characters.
    Window* w = Open(50, 60, 33, 80);
    w->SetTextPosition(5, 0);
    w->DrawText(0x00FF8000, "abcdefgh");
    w->RestoreTextPosition();
    w->SetActive(false);
    w->DrawText(0xFFFF8000, "%d", 12);
    const auto texts = Texts();
    const lvtest::TextDraw* first = lvtest::Find(texts, "abcd\n");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 55);
    EXPECT_EQ(first->y, 78);
    EXPECT_EQ(first->colour, 0xFFFF8000u);
    const lvtest::TextDraw* second = lvtest::Find(texts, "12\n");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->colour, 0x80FF8000u) << "half transparent while inactive";
}

TEST_F(GuiWindowTest, AWindowIsDrawnInTheScene)
{
    Window* w = Open(20, 20, 120, 80);
    mRenderer->setClearColor(0xFF808080);
    Manager::DrawAll();
    const auto pixels = DrawShapes();
    // The title bar is opaque dark blue and the close button grey; the
    // shadow halves the grey scene 5 pixels right of and below the window,
    // and the body lies over it in translucent blue.
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 30, 25), 0xFF000040, 2));
    const TYPES_rect& close = w->GetCloseRect();
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, static_cast<int>(20 + close.x + 5), 25), 0xFF808080, 2));
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 142, 102), 0xFF404040, 2));
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 60, 70), 0xFF3C5C7F, 3));
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 150, 110), 0xFF808080, 1));
    // The name is printed in the title bar.
    const auto texts = Texts();
    const lvtest::TextDraw* name = lvtest::Find(texts, "win");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->x, 27);
    EXPECT_EQ(name->y, 22);
}

TEST_F(GuiWindowTest, SdlMouseEventsThroughThePumpDragAWindow)
{
    Window* w = Open(40, 40, 100, 80);
    PushMouseButton(true, 60, 45);
    Pump();
    Frame();
    PushMouseMove(90, 65);
    Pump();
    Frame();
    PushMouseButton(false, 90, 65);
    Pump();
    Frame();
    EXPECT_FALSE(w->IsDragging());
    // Dragged by (30, 20), then thrown once.
    ExpectRect(w->GetRectangle(), 100, 80, 100, 80);
}

TEST_F(GuiWindowTest, TheFreeCameraLeavesTheMouseToAFocusedWindow)
{
    using Orb::IO::Mouse;
    _OXCAM_T* cam = OXCAM_Create(0, nullptr);
    ASSERT_NE(cam, nullptr);
    OXCAM_SetMode(cam, OXCAM_MODE_FREE, false);
    Open(10, 10, 100, 100);
    // The frame of a game with both: the camera steps before the windows.
    auto frame = [&] {
        Mouse::Update();
        OXCAM_UpdateFree(cam);
        Manager::Update(1.0f);
        Mouse::ClearEvent();
    };
    auto rightDrag = [&](int x, int y) {
        Mouse::WndProc(mWindow, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x, y));
        frame();
    };
    const D3DXVECTOR3 start = cam->position;

    Mouse::WndProc(mWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
    frame();
    rightDrag(80, 70);
    EXPECT_EQ(cam->position, start) << "the focused window has the mouse";
    Mouse::WndProc(mWindow, WM_RBUTTONUP, 0, MAKELPARAM(80, 70));
    frame();

    // A press outside takes the focus from the window; then the camera orbits.
    Mouse::WndProc(mWindow, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(250, 200));
    frame();
    EXPECT_FALSE(Manager::IsAnyActive());
    rightDrag(280, 220);
    EXPECT_NE(cam->position, start);
    Orb::Memory::Allocater::Free(cam, Orb::Memory::AREA_TYPE_SYS);
}

TEST_F(GuiWindowTest, ThePadGoesToTheFocusedWindowWhenItsButtonsChange)
{
    class PadWindow : public Window {
    public:
        PadWindow(float x) : Window("pad", TYPES_rect{x, 10, 80, 60}, nullptr) {}
        void OnPad(const Orb::Pad::PadData& pad) override { holds.push_back(pad.buttons.hold); }
        std::vector<u32> holds;
    };
    auto* back = new PadWindow(10);
    auto* front = new PadWindow(120);
    auto pad = std::make_unique<Orb::Pad>(mWindow);
    auto step = [&](SDL_Scancode key, bool down) {
        PushKey(key, down);
        Pump();
        pad->Update();
        Frame();
    };
    step(SDL_SCANCODE_Z, true);
    step(SDL_SCANCODE_Z, true); // held: nothing changed
    step(SDL_SCANCODE_Z, false);
    EXPECT_THAT(front->holds, ::testing::ElementsAre(0x1000001u, 0u)) << "button 0 with logical button 0";
    EXPECT_TRUE(back->holds.empty());
    // Without a focused window nobody gets it.
    Manager::SetFocus(nullptr);
    step(SDL_SCANCODE_Z, true);
    EXPECT_EQ(front->holds.size(), 2u);
}

// The pop-up's picture, 0xAARRGGBB at (x, y).
lvtest::Pixel Painted(HWND popup, int x, int y)
{
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = WINDOW_GetPaintedPixels(popup, &width, &height);
    return pixels && x < width && y < height ? pixels[y * width + x] : 0u;
}

int WhitePixels(HWND popup, int left, int top, int right, int bottom)
{
    int white = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            white += (Painted(popup, x, y) & 0xFFFFFF) > 0xC0C0C0 ? 1 : 0;
        }
    }
    return white;
}

TEST_F(GuiWindowTest, APopupPaintsTheWindowAndAnswersItsMessages)
{
    Window* window = Open(100, 100, 200, 120);
    ASSERT_TRUE(window->CreatePopup());
    HWND popup = window->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetPropA(popup, "PropClassWindowProc"), window);
    int width = 0;
    int height = 0;
    ASSERT_NE(WINDOW_GetPaintedPixels(popup, &width, &height), nullptr) << "painted as it is shown";
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 120);

    // Frame in the pen's black, then body, title bar and buttons as drawn in
    // the scene (active colours).
    EXPECT_EQ(Painted(popup, 0, 60), 0xFF000000u);
    EXPECT_EQ(Painted(popup, 60, 60), 0xFF3A6DA5u);
    EXPECT_EQ(Painted(popup, 150, 9), 0xFF000040u);
    EXPECT_EQ(Painted(popup, 193, 7), 0xFF808080u) << "the close button";
    EXPECT_GT(WhitePixels(popup, 7, 2, 40, 16), 5) << "the name";

    // The title bar drags the pop-up; its buttons and the body do not.
    RECT place{};
    ASSERT_TRUE(GetWindowRect(popup, &place));
    const auto hit = [&](int x, int y) {
        return SendMessageA(popup, WM_NCHITTEST, 0, MAKELPARAM(place.left + x, place.top + y));
    };
    EXPECT_EQ(hit(60, 9), HTCAPTION);
    EXPECT_EQ(hit(193, 7), HTCLIENT);
    EXPECT_EQ(hit(60, 60), HTCLIENT);

    // An inactive, unclosable window paints in its other colours once asked.
    SendMessageA(popup, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(window->IsActive());
    window->SetClosable(false);
    InvalidateRect(popup, nullptr, FALSE);
    Pump();
    EXPECT_EQ(Painted(popup, 150, 9), 0xFF000080u);
    EXPECT_EQ(Painted(popup, 193, 7), 0xFF000080u) << "no close button";

    // Minimised, the window covers its title bar only; a click repaints
    // the pop-up, and the erase shows the rest of it in the inactive blue.
    window->SetWindowMode(Window::WINDOW_MODE_MINIMIZE);
    SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 60));
    Pump();
    EXPECT_EQ(Painted(popup, 60, 60), 0xFF000080u);
    SendMessageA(popup, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(window->IsActive());

    delete window;
    EXPECT_FALSE(IsWindow(popup)) << "the pop-up goes with its window";
}

TEST_F(GuiWindowTest, ASecondManagerFailsItsCheck)
{
    EXPECT_DEATH(Manager::Initialize(mWindow), "すでに初期化済み");
}

} // namespace
