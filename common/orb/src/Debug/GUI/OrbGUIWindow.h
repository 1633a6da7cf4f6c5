// The debug GUI's window: a framed rectangle with a title bar that is
// focused by a click, dragged and thrown (it keeps moving after release,
// slows down and bounces off the screen border), resized from its corner,
// minimised to its title bar, maximised to the screen and closed through
// three title-bar buttons. Drawn in the Direct3D scene.
#pragma once

#include "Debug/GUI/OrbGUIControl.h"

namespace Orb::DebugGUI {

class Window : public BaseControl {
public:
    enum WINDOW_MODE : u32 {
        WINDOW_MODE_NORMAL = 0,
        WINDOW_MODE_MINIMIZE = 1,
        WINDOW_MODE_MAXIMIZE = 2,
    };
    static constexpr f32 TITLE_HEIGHT = 18.0f;
    static constexpr f32 GRIP_SIZE = 12.0f;
    static constexpr f32 BUTTON_SIZE = 10.0f;
    static constexpr f32 MIN_WIDTH = 64.0f;
    static constexpr f32 MINIMIZED_WIDTH = 128.0f;

    Window(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent);
    // Stops being the allocator's memory view.
    ~Window() override;

    // A top-level window; fails a check when it cannot be allocated. A rect
    // at the shared next-window position moves that position on.
    static Window* Create(const std::string& name, const TYPES::_rect_tag& rect);
    // Where the next window of a series opens (initially 128, 128, 160 x 160).
    static TYPES::_rect_tag& NextRect();
    // Moves a shared next-window position 16 pixels on when rect stands on
    // it; a coordinate past 512 starts again at 128.
    static void AdvanceNextRect(TYPES::_rect_tag& next, const TYPES::_rect_tag& rect);

    bool IsActive() override { return mActive; }
    void SetFocused(bool focused) override;
    bool IsCloseRequested() override { return mCloseRequested; }
    bool IsDragging() override { return mDragging; }
    void SetActive(bool active) override;
    void OnShow(bool show) override;
    bool OnMouseFocus(const MouseEvent& event) override;
    void Update(f32 frameTime) override;
    void Draw() override;
    // The frame, title bar and buttons in the pop-up, with GDI's pens and
    // brushes.
    void Paint(HDC dc) override;
    void OnMouse(const MouseEvent& event) override;
    // Below the title bar.
    void GetRect(TYPES::_rect_tag* out) override;

    virtual bool IsVisible() { return mVisible; }
    virtual void SetVisible(bool visible);
    virtual void SetClosable(bool closable) { mClosable = closable; }
    // CanClose's answer.
    virtual bool RequestClose() { return CanClose(); }
    virtual void Relayout() { Layout(); }
    virtual void Layout() {}
    virtual bool CanClose() { return true; }

    // Gives the window a pop-up of its own (class "SubWindowClass", owned by
    // the manager's parent window) at its rect, shown at once and painted
    // through Paint; false when it cannot be made. The window destroys it.
    bool CreatePopup();
    HWND GetPopup() const { return mhPopup; }
    // The pop-ups' window procedure.
    static LRESULT SubWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void SetWindowMode(WINDOW_MODE mode);
    WINDOW_MODE GetWindowMode() const { return mMode; }
    bool IsResizing() const { return mResizing; }
    bool IsClosable() const { return mClosable; }
    f32 GetVelocityX() const { return mVelocityX; }
    f32 GetVelocityY() const { return mVelocityY; }
    void SetVelocity(f32 vx, f32 vy)
    {
        mVelocityX = vx;
        mVelocityY = vy;
    }
    // Title bar, resize grip and buttons, relative to the window.
    const TYPES::_rect_tag& GetTitleRect() const { return mTitleRect; }
    const TYPES::_rect_tag& GetGripRect() const { return mGripRect; }
    const TYPES::_rect_tag& GetMinimizeRect() const { return mMinimizeRect; }
    const TYPES::_rect_tag& GetMaximizeRect() const { return mMaximizeRect; }
    const TYPES::_rect_tag& GetCloseRect() const { return mCloseRect; }

protected:
    HWND mhPopup = nullptr;
    bool mActive = true;
    bool mCloseRequested = false;
    bool mClosable = true;
    bool mVisible = true;
    bool mDragging = false;
    TYPES::_rect_tag mTitleRect{};
    TYPES::_rect_tag mGripRect{};
    bool mResizing = false;
    TYPES::_rect_tag mMinimizeRect{};
    TYPES::_rect_tag mMaximizeRect{};
    TYPES::_rect_tag mCloseRect{};
    TYPES::_rect_tag mSavedRect{};
    WINDOW_MODE mMode = WINDOW_MODE_NORMAL;
    f32 mVelocityX = 0.0f;
    f32 mVelocityY = 0.0f;

private:
    // The screen the window keeps to: the settings' display mode.
    static void ScreenSize(f32* width, f32* height);
    void PlaceParts();
};

} // namespace Orb::DebugGUI
