// The debug GUI's controls: a named rectangle in a tree of controls, drawn
// in the Direct3D scene with the primitive batcher and the debug font and
// given the mouse and the pad by the manager. Top-level controls register
// with the manager; a child lives in its parent's list and is updated,
// drawn and given input through it. Main thread only.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbPad.h"
#include "port/window.h"

#include <cstddef>
#include <string>

namespace Orb {

namespace IO {
class Mouse;
}

namespace DebugGUI {

namespace TYPES {

// Screen pixels.
struct _rect_tag {
    f32 x;
    f32 y;
    f32 width;
    f32 height;
};

struct _point_tag {
    f32 x;
    f32 y;
};

} // namespace TYPES

// The mouse as a control sees it in one frame.
struct MouseEvent {
    // Button bits used by the controls (the mouse's own flags).
    enum FLAG : u32 {
        FLAG_HOLD_L = 0x1,
        FLAG_DOWN_L = 0x8,
        FLAG_DOWN_R = 0x10,
        FLAG_DOUBLE_L = 0x40,
        FLAG_WHEEL_UP = 0x200,
        FLAG_WHEEL_DOWN = 0x400,
    };

    u32 flags;
    TYPES::_point_tag position;
    TYPES::_point_tag previous;
    f32 dx;
    f32 dy;
    const IO::Mouse* mouse;

    // This frame's state of the mouse, positions relative to the origin's
    // position when one is given.
    static MouseEvent FromMouse(const IO::Mouse& mouse, const TYPES::_rect_tag* origin = nullptr);
    // The same event, positions relative to the origin's position.
    MouseEvent RelativeTo(const TYPES::_rect_tag& origin) const;
    // The position moved since the last frame, or any flag is set.
    bool HasEvent() const;
};

// True when the point lies strictly inside the rectangle.
bool IsInside(const TYPES::_rect_tag& rect, f32 x, f32 y);

class BaseControl {
public:
    // Registers with the manager when there is no parent, else joins the
    // parent's children.
    BaseControl(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent);
    // Children go first; a top-level control leaves the manager, a child its
    // parent's list.
    virtual ~BaseControl();
    BaseControl(const BaseControl&) = delete;
    BaseControl& operator=(const BaseControl&) = delete;

    virtual bool IsActive();
    virtual void SetFocused(bool focused);
    virtual bool IsCloseRequested();
    virtual bool HitTest(const TYPES::_point_tag& point);
    virtual bool IsDragging();
    virtual void SetActive(bool active);
    virtual void OnShow(bool show);
    // The parent's IsActive; true for a top-level control.
    virtual bool OnMouseFocus(const MouseEvent& event);
    virtual void OnAdd();
    virtual void OnRemove();
    virtual void Update(f32 frameTime);
    // Painting into a pop-up's drawing context; nothing here.
    virtual void Paint(HDC dc);
    // A translucent blue rectangle over the control.
    virtual void Draw();
    virtual void OnMouse(const MouseEvent& event);
    virtual void OnPad(const Pad::PadData& pad);
    virtual void OnActivate(bool active);
    virtual void OnVisible(bool visible);
    // The area children and text use, relative to the control.
    virtual void GetRect(TYPES::_rect_tag* out);

    // A top-level control; fails a check when it cannot be allocated.
    static BaseControl* Create(const std::string& name, const TYPES::_rect_tag& rect);

    void AddChild(BaseControl* child);

    // The control itself, then every child, depth first.
    void UpdateTree(f32 frameTime);
    void DrawTree();
    void PaintTree(HDC dc);
    void OnMouseTree(const MouseEvent& event);
    void OnPadTree(const Pad::PadData& pad);

    // A line of at most (width - 5) / 7 characters in the colour's red,
    // green and blue, opaque while active, else half transparent.
    void DrawText(u32 colour, const char* format, ...) ORB_PRINTF_LIKE(3, 4);
    // The debug font's origin at (x + dx, y + GetRect's y + dy), the old one
    // kept for RestoreTextPosition.
    void SetTextPosition(int dx, int dy);
    void RestoreTextPosition();
    // rect: x, y, width, height; rgba: red, green, blue, alpha; flags: the
    // batcher's layer.
    void FillRect(const f32 rect[4], const u32 rgba[4], u32 flags);

    const std::string& GetName() const { return mName; }
    const TYPES::_rect_tag& GetRectangle() const { return mRect; }
    void SetRectangle(const TYPES::_rect_tag& rect) { mRect = rect; }
    u32 GetId() const { return mId; }
    void SetId(u32 id) { mId = id; }
    u32 GetOrder() const { return mOrder; }
    void SetOrder(u32 order) { mOrder = order; }
    BaseControl* GetParent() const { return mpParent; }
    const stl::sys::vector<BaseControl*>& GetChildren() const { return mChildren; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);

protected:
    std::string mName;
    TYPES::_rect_tag mRect;
    u32 mId = 0;
    // 0 for the focused window, 1, 2, ... behind it.
    u32 mOrder = 0;
    stl::sys::vector<BaseControl*> mChildren;
    BaseControl* mpParent;
};

} // namespace DebugGUI
} // namespace Orb
