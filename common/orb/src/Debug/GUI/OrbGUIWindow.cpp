/*
 * Moves, resizes, minimises, maximises and closes a window, and paints it either in the scene
 * (Draw) or in an optional GDI pop-up (Paint). In a frame, OnMouseFocus settles the focus, OnMouse
 * changes mRect, the mode and the velocity, and Update then applies the velocity and recomputes
 * the part rectangles. Those rectangles are relative to the window's corner and serve both the
 * next hit tests and the drawing. SubWindowProc passes the pop-up's mouse messages to the shared
 * IO::Mouse.
 */
#include "Debug/GUI/OrbGUIWindow.h"

#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/OrbMouse.h"
#include "OrbSystem.h"
#include "port/wingdi.h"

#include <algorithm>
#include <string>

namespace Orb::DebugGUI {

namespace {

// Colours of the active and of an inactive window.
struct Pair {
    u32 active;
    u32 inactive;
    u32 Pick(bool isActive) const { return isActive ? active : inactive; }
};
constexpr u32 kShadow = 0x80000000;
// Each inactive colour has a lower alpha than its active partner, so unfocused windows look
// fainter. The body differs in alpha alone and therefore looks the same in both states when
// painted by GDI.
constexpr Pair kBody{0xA03A6DA5, 0x803A6DA5};
constexpr Pair kInfoText{0xFFFFFFFF, 0x80FFFFFF};
constexpr Pair kNameText{0xFFFFFFFF, 0x40FFFFFF};
constexpr Pair kTitle{0xFF000040, 0x80000080};
constexpr Pair kButton{0xFF808080, 0x80000080};
constexpr Pair kButtonMark{0xFF000000, 0x80000000};

// Windows keep moving by this much of their velocity each frame; a bounce
// reverses a fifth of it.
constexpr f32 kFriction = 0.8f;
// Negative, so the direction flips: a velocity of -10 at the left border becomes 2.
constexpr f32 kBounce = -0.2f;
// A bounce starts within kBorder of the screen edge and puts the window kBorderGap away from it.
constexpr f32 kBorder = 15.0f;
constexpr f32 kBorderGap = 2.0f;
// A window dragged off the bottom keeps this much in view.
constexpr f32 kBottomKeep = 21.0f;

constexpr const char* kPopupClass = "SubWindowClass";
constexpr const char* kPopupProperty = "PropClassWindowProc";

// The far edges are summed before truncation: x = 10.5 with width 10.5 ends at 21, not at 20.
RECT ToRect(const TYPES::_rect_tag& r)
{
    return RECT{static_cast<LONG>(r.x), static_cast<LONG>(r.y), static_cast<LONG>(r.x + r.width),
                static_cast<LONG>(r.y + r.height)};
}

// A rectangle outlined with the pen and filled with the brush of `colour`
// (0xAARRGGBB; alpha has no meaning in GDI).
void PaintBox(HDC dc, const RECT& r, u32 colour)
{
    HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // A GDI object must not be deleted while it is selected, so the old brush goes back first.
    SelectObject(dc, old);
    DeleteObject(brush);
}

bool Inside(const TYPES::_rect_tag& r, int x, int y)
{
    return IsInside(r, static_cast<f32>(x), static_cast<f32>(y));
}

void Rect(const TYPES::_rect_tag& r, f32 x, f32 y, u32 colour)
{
    OXPRIM_2DRect(0, x + r.x, y + r.y, r.width, r.height, colour);
}

} // namespace

TYPES::_rect_tag& Window::NextRect()
{
    // One position shared by everything that opens in series, lists included. Callers get a
    // reference to it, so it can change under a rect that was passed on by reference.
    static TYPES::_rect_tag next{128.0f, 128.0f, 160.0f, 160.0f};
    return next;
}

void Window::AdvanceNextRect(TYPES::_rect_tag& next, const TYPES::_rect_tag& rect)
{
    // Only a window opened exactly at the shared position moves it, so one placed elsewhere leaves
    // the series alone. The exact comparison works because steps of 16 from 128 have no rounding:
    // 512 is still used, and 528 wraps to 128.
    if (rect.x != next.x || rect.y != next.y) {
        return;
    }
    next.x += 16.0f;
    next.y += 16.0f;
    if (next.x > 512.0f) {
        next.x = 128.0f;
    }
    if (next.y > 512.0f) {
        next.y = 128.0f;
    }
}

Window* Window::Create(const std::string& name, const TYPES::_rect_tag& rect)
{
    // The rect may be the shared one, which is about to move.
    const TYPES::_rect_tag place = rect;
    AdvanceNextRect(NextRect(), place);
    Window* pCtrl = new Window(name, place, nullptr);
    ORB_ASSERT_MSG(((pCtrl) != NULL), "(　´∀｀)＜ぬるぽ");
    return pCtrl;
}

Window::Window(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent)
    : BaseControl(name, rect, parent)
{
    // Fills in the part rectangles before the first hit test or Draw; the velocity is still zero,
    // so nothing moves. Virtual calls in a constructor reach only this class's versions, so a
    // derived class has to run its own Layout.
    Update(0.0f);
    Layout();
}

Window::~Window()
{
    // DestroyWindow sends WM_DESTROY before it returns, and its handler removes the property that
    // leads back to this object.
    if (mhPopup) {
        DestroyWindow(mhPopup);
        mhPopup = nullptr;
    }
    // The manager may destroy a closed window under the memory view.
    if (Memory::Allocater::GetMemoryViewWindow() == this) {
        Memory::Allocater::SetMemoryViewWindow(nullptr);
    }
}

void Window::ScreenSize(f32* width, f32* height)
{
    const System* system = System::getInstance();
    const DisplayModeSize& size = System::getDisplayMode(system ? system->mDisplayMode : ~0u);
    *width = static_cast<f32>(size.width);
    *height = static_cast<f32>(size.height);
}

void Window::SetFocused(bool focused)
{
    if (IsActive() == focused) {
        return;
    }
    // Order 0 sorts ahead of the numbers from 1 up that SetFocus gives the others. When focus is
    // lost the 1 is provisional, because SetFocus(nullptr) renumbers every listed control.
    SetOrder(focused ? 0 : 1);
    Manager::SetFocus(focused ? this : nullptr);
}

// Changes only this window's flag and tells the hook; order and other windows stay as they are.
// SetFocused is the way to move the focus.
void Window::SetActive(bool active)
{
    mActive = active;
    OnActivate(active);
}

void Window::OnShow(bool show)
{
    OnVisible(show);
}

void Window::SetVisible(bool visible)
{
    if (mVisible == visible) {
        return;
    }
    // Set before the pop-up is shown, because UpdateWindow can paint at once and Paint does
    // nothing while the flag is false.
    mVisible = visible;
    if (mhPopup) {
        ShowWindow(mhPopup, visible ? SW_SHOW : SW_HIDE);
        UpdateWindow(mhPopup);
    }
    OnShow(visible);
    SetActive(visible);
}

bool Window::CreatePopup()
{
    if (mhPopup) {
        return true;
    }
    HWND parent = Manager::GetParentWindow();
    // The parent window's instance is the program's: there is only one.
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    // The class is registered once for all windows; after a failure the flag stays false, so the
    // next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = SubWindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        windowClass.lpszClassName = kPopupClass;
        registered = RegisterClassExA(&windowClass) != 0;
    }
    if (!registered) {
        return false;
    }
    mhPopup = CreateWindowExA(0, kPopupClass, mName.c_str(), WS_POPUP | WS_BORDER, static_cast<int>(mRect.x),
                              static_cast<int>(mRect.y), static_cast<int>(mRect.width),
                              static_cast<int>(mRect.height), parent, nullptr, instance, nullptr);
    if (!mhPopup) {
        return false;
    }
    // Messages sent during creation find no property and get default handling. It has to be set
    // before ShowWindow and UpdateWindow so that the first paint reaches this object.
    SetPropA(mhPopup, kPopupProperty, this);
    ShowWindow(mhPopup, SW_SHOW);
    UpdateWindow(mhPopup);
    return true;
}

LRESULT Window::SubWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* self = static_cast<Window*>(GetPropA(window, kPopupProperty));
    if (!self) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        if (!dc) {
            return 0;
        }
        SetBkMode(dc, TRANSPARENT);
        HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                                 "ＭＳ ゴシック");
        HGDIOBJ old = SelectObject(dc, font);
        self->PaintTree(dc);
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The device context comes with the message and is not released here. Returning 1 tells
        // Windows that the background is done, so the class brush is not used.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        GetClientRect(window, &client);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, self->IsActive() ? 0x40 : 0x80));
        ::FillRect(dc, &client, blue);
        DeleteObject(blue);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 0, 0, self->mName.c_str(), static_cast<int>(self->mName.size()));
        return 1;
    }
    case WM_ACTIVATE:
        // The flag follows Windows' own activation of the pop-up and bypasses the manager's focus
        // order.
        self->SetActive(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_NCHITTEST: {
        RECT place{};
        GetWindowRect(window, &place);
        // The message carries screen coordinates, which may be negative with several monitors;
        // subtracting the pop-up's origin makes them comparable with the part rectangles.
        const int x = GET_X_LPARAM(lParam) - place.left;
        const int y = GET_Y_LPARAM(lParam) - place.top;
        const bool button = Inside(self->mMinimizeRect, x, y) || Inside(self->mCloseRect, x, y) ||
                            Inside(self->mMaximizeRect, x, y);
        // HTCAPTION makes Windows drag the pop-up by its title bar. The buttons are excluded
        // because a press on a caption arrives as a non-client message, not as WM_LBUTTONDOWN.
        if (!button && Inside(self->mTitleRect, x, y)) {
            return HTCAPTION;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_DESTROY:
        RemovePropA(window, kPopupProperty);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        // Buttons and the wheel can change what is shown, so they repaint the whole pop-up; plain
        // movement joins below and does not.
        InvalidateRect(window, nullptr, TRUE);
        [[fallthrough]];
    case WM_MOUSEMOVE:
        IO::Mouse::WndProc(window, message, wParam, lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool Window::OnMouseFocus(const MouseEvent& event)
{
    // Movement and releases never shift the focus; only presses and the wheel do.
    constexpr u32 kPresses =
        MouseEvent::FLAG_DOWN_L | MouseEvent::FLAG_DOWN_R | MouseEvent::FLAG_WHEEL_UP | MouseEvent::FLAG_WHEEL_DOWN;
    if (!mVisible || !(event.flags & kPresses)) {
        return false;
    }
    if (HitTest(event.position)) {
        SetFocused(true);
        return true;
    }
    // A press elsewhere drops the focus, and returning false lets the manager ask the next control
    // behind.
    SetFocused(false);
    return false;
}

void Window::OnMouse(const MouseEvent& event)
{
    // A child window handles no clicks: on each mouse event it takes over its parent's rectangle,
    // 16 pixels lower.
    if (mpParent) {
        TYPES::_rect_tag follow = mpParent->GetRectangle();
        follow.y += 16.0f;
        mRect = follow;
        return;
    }
    const f32 x = event.position.x;
    const f32 y = event.position.y;
    const bool press = (event.flags & MouseEvent::FLAG_DOWN_L) != 0;
    if (press) {
        // Only a normal window resizes; minimised, the grip would lie on the title bar.
        if (mMode == WINDOW_MODE_NORMAL && IsInside(mGripRect, x, y)) {
            mResizing = true;
        }
        // Clearing the velocity stops a thrown window when it is caught. The buttons lie inside
        // the title rectangle, so a press on one sets mDragging here too, and each button's branch
        // clears it again.
        if (mMode != WINDOW_MODE_MAXIMIZE && !mDragging && IsInside(mTitleRect, x, y)) {
            mDragging = true;
            mVelocityX = 0.0f;
            mVelocityY = 0.0f;
        }
        if (IsInside(mMinimizeRect, x, y)) {
            SetWindowMode(mMode == WINDOW_MODE_MINIMIZE ? WINDOW_MODE_NORMAL : WINDOW_MODE_MINIMIZE);
            mDragging = false;
        }
        if (IsInside(mCloseRect, x, y)) {
            mDragging = false;
            // RequestClose is asked even when the window is not closable. The flag only marks the
            // window; the manager deletes it at its next Update.
            if (RequestClose() && mClosable) {
                mCloseRequested = true;
                return;
            }
        }
    }
    if (((event.flags & MouseEvent::FLAG_DOUBLE_L) && IsInside(mTitleRect, x, y)) ||
        (press && IsInside(mMaximizeRect, x, y))) {
        SetWindowMode(mMode == WINDOW_MODE_MAXIMIZE ? WINDOW_MODE_NORMAL : WINDOW_MODE_MAXIMIZE);
        mDragging = false;
    }
    const bool held = (event.flags & MouseEvent::FLAG_HOLD_L) != 0;
    if (mResizing) {
        if (!held) {
            mResizing = false;
        } else {
            f32 screenWidth = 0.0f;
            f32 screenHeight = 0.0f;
            ScreenSize(&screenWidth, &screenHeight);
            // The right edge is held to the screen first and the minimum applied last, so the
            // minimum wins: at x = 600 on a 640 wide screen the width becomes 64, not 40. The
            // height works the same way with the title bar as its minimum.
            mRect.width = std::max(std::min(mRect.width + event.dx, screenWidth - mRect.x), MIN_WIDTH);
            mRect.height = std::max(std::min(mRect.height + event.dy, screenHeight - mRect.y), TITLE_HEIGHT);
            Relayout();
        }
    }
    if (mDragging) {
        if (!held) {
            mDragging = false;
        } else {
            mRect.x += event.dx;
            mRect.y += event.dy;
            // The latest movement is kept as the velocity, so letting go throws the window, while
            // holding it still in the last event leaves it at rest.
            mVelocityX = event.dx;
            mVelocityY = event.dy;
        }
    }
}

// Motion counts in frames, not seconds: the frame time is ignored.
void Window::Update(f32)
{
    if (!mVisible) {
        return;
    }
    f32 screenWidth = 0.0f;
    f32 screenHeight = 0.0f;
    ScreenSize(&screenWidth, &screenHeight);
    // Each border test also needs a velocity towards that edge, so a window resting near it is
    // left alone and a bounce does not trigger twice. At x = 10 with velocity -10, x becomes 2 and
    // the velocity 2; the step below then gives x = 4 and velocity 1.6.
    if (mRect.x < kBorder && mVelocityX < 0.0f) {
        mRect.x = kBorderGap;
        mVelocityX *= kBounce;
    }
    if (mRect.x + mRect.width > screenWidth - kBorder && mVelocityX > 0.0f) {
        mRect.x = screenWidth - mRect.width - kBorderGap;
        mVelocityX *= kBounce;
    }
    if (mRect.y < kBorder && mVelocityY < 0.0f) {
        mRect.y = kBorderGap;
        mVelocityY *= kBounce;
    }
    // Uses kBottomKeep in place of the height, so the body may hang off the bottom while the title
    // bar stays reachable. On a 480 high screen, moving down past y = 444 puts the window back at
    // 457.
    if (mRect.y + kBottomKeep > screenHeight - kBorder && mVelocityY > 0.0f) {
        mRect.y = screenHeight - kBottomKeep - kBorderGap;
        mVelocityY *= kBounce;
    }
    // A dragged window has already been moved by OnMouse. A throw at 10 pixels per frame coasts
    // about 10 / (1 - 0.8) = 50 pixels in all.
    if (!mDragging) {
        mRect.x += mVelocityX;
        mRect.y += mVelocityY;
        mVelocityX *= kFriction;
        mVelocityY *= kFriction;
    }
    PlaceParts();
}

// For a width of 160 the minimise, maximise and close buttons start at x = 123, 136 and 148. This
// must run after any size change, or hits and drawing use the old places.
void Window::PlaceParts()
{
    const f32 width = mRect.width;
    mGripRect = {width - GRIP_SIZE, mRect.height - GRIP_SIZE, GRIP_SIZE, GRIP_SIZE};
    mTitleRect = {0.0f, 0.0f, width, TITLE_HEIGHT};
    mMinimizeRect = {width - 3.5f * BUTTON_SIZE - 2.0f, 2.0f, BUTTON_SIZE, BUTTON_SIZE};
    mMaximizeRect = {width - 2.2f * BUTTON_SIZE - 2.0f, 2.0f, BUTTON_SIZE, BUTTON_SIZE};
    mCloseRect = {width - BUTTON_SIZE - 2.0f, 2.0f, BUTTON_SIZE, BUTTON_SIZE};
}

void Window::SetWindowMode(WINDOW_MODE mode)
{
    if (mode > WINDOW_MODE_MAXIMIZE) {
        ORB_ASSERT(mode <= WINDOW_MODE_MAXIMIZE);
        return;
    }
    // The full rectangle is saved only when leaving normal mode. Leaving the minimised mode
    // updates just the position, so a title bar that was dragged reopens where it now stands at
    // its old size; leaving the maximised mode keeps what was saved.
    if (mMode == WINDOW_MODE_NORMAL) {
        mSavedRect = mRect;
    } else if (mMode == WINDOW_MODE_MINIMIZE) {
        mSavedRect.x = mRect.x;
        mSavedRect.y = mRect.y;
    }
    switch (mode) {
    case WINDOW_MODE_NORMAL:
        mRect = mSavedRect;
        break;
    case WINDOW_MODE_MINIMIZE:
        mRect.height = TITLE_HEIGHT;
        mRect.width = MINIMIZED_WIDTH;
        break;
    case WINDOW_MODE_MAXIMIZE:
        mRect.x = 0.0f;
        mRect.y = 0.0f;
        ScreenSize(&mRect.width, &mRect.height);
        break;
    }
    mMode = mode;
    // Without this a thrown window would drift away from its new place. The part rectangles follow
    // at the next Update.
    mVelocityX = 0.0f;
    mVelocityY = 0.0f;
    Relayout();
}

// Relative to the window's corner; a minimised window is as high as its title bar, so the height
// here is 0.
void Window::GetRect(TYPES::_rect_tag* out)
{
    *out = {0.0f, TITLE_HEIGHT, mRect.width, mRect.height - TITLE_HEIGHT};
}

void Window::Paint(HDC dc)
{
    if (!mVisible) {
        return;
    }
    const bool active = IsActive();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // In the pop-up the window stands at its client area's origin.
    const TYPES::_rect_tag whole{0.0f, 0.0f, mRect.width, mRect.height};
    // GDI paints in call order, so the body comes first and the title bar, text and buttons go
    // over it.
    PaintBox(dc, ToRect(whole), kBody.Pick(active));
    PaintBox(dc, ToRect(mTitleRect), kTitle.Pick(active));
    PaintBox(dc, ToRect(mGripRect), kTitle.Pick(active));
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 7, 2, mName.c_str(), static_cast<int>(mName.size()));
    PaintBox(dc, ToRect(mMinimizeRect), kButton.Pick(active));
    // The minimise button's bar, as in the scene.
    const RECT minimise = ToRect(mMinimizeRect);
    const int bar = static_cast<int>(mMinimizeRect.y + mMinimizeRect.height * 0.5f);
    MoveToEx(dc, minimise.left, bar, nullptr);
    LineTo(dc, minimise.right, bar);
    PaintBox(dc, ToRect(mMaximizeRect), kButton.Pick(active));
    if (mClosable) {
        PaintBox(dc, ToRect(mCloseRect), kButton.Pick(active));
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void Window::Draw()
{
    if (!mVisible) {
        return;
    }
    const bool active = IsActive();
    const f32 x = mRect.x;
    const f32 y = mRect.y;
    if (active) {
        OXPRIM_2DRect(0, x + 5.0f, y + 5.0f, mRect.width, mRect.height, kShadow);
    }
    OXPRIM_2DRect(0, x, y, mRect.width, mRect.height, kBody.Pick(active));
    // Shows a label above the window with its position while dragging, or its size while resizing;
    // dragging wins if both are set.
    if (mDragging || mResizing) {
        DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y - 14.0f));
        const f32 a = mDragging ? x : mRect.width;
        const f32 b = mDragging ? y : mRect.height;
        DebugFont::PrintColor(kInfoText.Pick(active), "%.1f,%.1f", static_cast<double>(a), static_cast<double>(b));
        DebugFont::RestorePosition();
    }
    // Limits the name to the characters that fit. The floor of 0 matters because printf treats a
    // negative precision as none and would print the whole name.
    const int fit = std::max(0, (static_cast<int>(mRect.width) - 32) / DebugFont::CHAR_ADVANCE);
    DebugFont::SetPosition(static_cast<int>(x + 7.0f), static_cast<int>(y + 2.0f));
    DebugFont::PrintColor(kNameText.Pick(active), "%.*s", fit, mName.c_str());
    DebugFont::RestorePosition();

    Rect(mTitleRect, x, y, kTitle.Pick(active));
    Rect(mGripRect, x, y, kTitle.Pick(active));
    const TYPES::_rect_tag& m = mMinimizeRect;
    Rect(m, x, y, kButton.Pick(active));
    // On a button 10 high the mark starts 5 below its top and is 2 high.
    Rect({m.x, m.y + m.height * 0.5f, m.width, m.height * 0.2f}, x, y, kButtonMark.Pick(active));
    const TYPES::_rect_tag& M = mMaximizeRect;
    Rect(M, x, y, kButton.Pick(active));
    Rect({M.x + 2.0f, M.y + 2.0f, M.width - 4.0f, M.height - 4.0f}, x, y, kButtonMark.Pick(active));
    // Only the drawing depends on mClosable; a press at this spot still reaches RequestClose.
    if (mClosable) {
        Rect(mCloseRect, x, y, kButton.Pick(active));
    }
}

} // namespace Orb::DebugGUI
