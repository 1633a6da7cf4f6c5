#include "Debug/GUI/OrbGUIWindow.h"

#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbPrimitive.h"
#include "OrbSystem.h"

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
constexpr Pair kBody{0xA03A6DA5, 0x803A6DA5};
constexpr Pair kInfoText{0xFFFFFFFF, 0x80FFFFFF};
constexpr Pair kNameText{0xFFFFFFFF, 0x40FFFFFF};
constexpr Pair kTitle{0xFF000040, 0x80000080};
constexpr Pair kButton{0xFF808080, 0x80000080};
constexpr Pair kButtonMark{0xFF000000, 0x80000000};

// Windows keep moving by this much of their velocity each frame; a bounce
// reverses a fifth of it.
constexpr f32 kFriction = 0.8f;
constexpr f32 kBounce = -0.2f;
constexpr f32 kBorder = 15.0f;
constexpr f32 kBorderGap = 2.0f;
// A window dragged off the bottom keeps this much in view.
constexpr f32 kBottomKeep = 21.0f;

void Rect(const TYPES::_rect_tag& r, f32 x, f32 y, u32 colour)
{
    OXPRIM_2DRect(0, x + r.x, y + r.y, r.width, r.height, colour);
}

} // namespace

TYPES::_rect_tag& Window::NextRect()
{
    static TYPES::_rect_tag next{128.0f, 128.0f, 160.0f, 160.0f};
    return next;
}

void Window::AdvanceNextRect(TYPES::_rect_tag& next, const TYPES::_rect_tag& rect)
{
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
    Update(0.0f);
    Layout();
}

Window::~Window()
{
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
    SetOrder(focused ? 0 : 1);
    Manager::SetFocus(focused ? this : nullptr);
}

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
    mVisible = visible;
    OnShow(visible);
    SetActive(visible);
}

bool Window::OnMouseFocus(const MouseEvent& event)
{
    constexpr u32 kPresses =
        MouseEvent::FLAG_DOWN_L | MouseEvent::FLAG_DOWN_R | MouseEvent::FLAG_WHEEL_UP | MouseEvent::FLAG_WHEEL_DOWN;
    if (!mVisible || !(event.flags & kPresses)) {
        return false;
    }
    if (HitTest(event.position)) {
        SetFocused(true);
        return true;
    }
    SetFocused(false);
    return false;
}

void Window::OnMouse(const MouseEvent& event)
{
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
        if (mMode == WINDOW_MODE_NORMAL && IsInside(mGripRect, x, y)) {
            mResizing = true;
        }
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
            mVelocityX = event.dx;
            mVelocityY = event.dy;
        }
    }
}

void Window::Update(f32)
{
    if (!mVisible) {
        return;
    }
    f32 screenWidth = 0.0f;
    f32 screenHeight = 0.0f;
    ScreenSize(&screenWidth, &screenHeight);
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
    if (mRect.y + kBottomKeep > screenHeight - kBorder && mVelocityY > 0.0f) {
        mRect.y = screenHeight - kBottomKeep - kBorderGap;
        mVelocityY *= kBounce;
    }
    if (!mDragging) {
        mRect.x += mVelocityX;
        mRect.y += mVelocityY;
        mVelocityX *= kFriction;
        mVelocityY *= kFriction;
    }
    PlaceParts();
}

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
    mVelocityX = 0.0f;
    mVelocityY = 0.0f;
    Relayout();
}

void Window::GetRect(TYPES::_rect_tag* out)
{
    *out = {0.0f, TITLE_HEIGHT, mRect.width, mRect.height - TITLE_HEIGHT};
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
    if (mDragging || mResizing) {
        DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y - 14.0f));
        const f32 a = mDragging ? x : mRect.width;
        const f32 b = mDragging ? y : mRect.height;
        DebugFont::PrintColor(kInfoText.Pick(active), "%.1f,%.1f", static_cast<double>(a), static_cast<double>(b));
        DebugFont::RestorePosition();
    }
    const int fit = std::max(0, (static_cast<int>(mRect.width) - 32) / DebugFont::CHAR_ADVANCE);
    DebugFont::SetPosition(static_cast<int>(x + 7.0f), static_cast<int>(y + 2.0f));
    DebugFont::PrintColor(kNameText.Pick(active), "%.*s", fit, mName.c_str());
    DebugFont::RestorePosition();

    Rect(mTitleRect, x, y, kTitle.Pick(active));
    Rect(mGripRect, x, y, kTitle.Pick(active));
    const TYPES::_rect_tag& m = mMinimizeRect;
    Rect(m, x, y, kButton.Pick(active));
    Rect({m.x, m.y + m.height * 0.5f, m.width, m.height * 0.2f}, x, y, kButtonMark.Pick(active));
    const TYPES::_rect_tag& M = mMaximizeRect;
    Rect(M, x, y, kButton.Pick(active));
    Rect({M.x + 2.0f, M.y + 2.0f, M.width - 4.0f, M.height - 4.0f}, x, y, kButtonMark.Pick(active));
    if (mClosable) {
        Rect(mCloseRect, x, y, kButton.Pick(active));
    }
}

} // namespace Orb::DebugGUI
