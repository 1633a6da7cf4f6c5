/*
 * Builds, walks and tears down the tree of debug controls. Construction links a control to its
 * parent or to the manager and destruction unlinks it, while the Tree methods carry updates,
 * drawing and input from a control down to its children. Many virtual handlers are empty here, so
 * a derived control overrides just those it needs. Text and filled rectangles go out through the
 * debug font and the primitive batcher.
 */
#include "Debug/GUI/OrbGUIControl.h"

#include "Debug/GUI/OrbGUIManager.h"
#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/OrbMouse.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <new>

namespace Orb::DebugGUI {

namespace {

// Both are ARGB with alpha 0x80; only the strength of the blue tells active from inactive.
constexpr u32 kActiveColour = 0x800000FF;
constexpr u32 kInactiveColour = 0x8000003C;

} // namespace

MouseEvent MouseEvent::FromMouse(const IO::Mouse& mouse, const TYPES::_rect_tag* origin)
{
    MouseEvent event{};
    event.flags = mouse.mFlags;
    event.position = {static_cast<f32>(IO::Mouse::PosX(mouse.mPos)), static_cast<f32>(IO::Mouse::PosY(mouse.mPos))};
    event.previous = {static_cast<f32>(IO::Mouse::PosX(mouse.mPosOld)),
                      static_cast<f32>(IO::Mouse::PosY(mouse.mPosOld))};
    event.dx = mouse.mMoveX;
    event.dy = mouse.mMoveY;
    event.mouse = &mouse;
    return origin ? event.RelativeTo(*origin) : event;
}

MouseEvent MouseEvent::RelativeTo(const TYPES::_rect_tag& origin) const
{
    // Both points shift by the same amount, so the movement between them, which HasEvent tests, is
    // kept. dx and dy are movements already and stay as they are.
    MouseEvent event = *this;
    event.position.x -= origin.x;
    event.position.y -= origin.y;
    event.previous.x -= origin.x;
    event.previous.y -= origin.y;
    return event;
}

bool MouseEvent::HasEvent() const
{
    return flags != 0 || position.x != previous.x || position.y != previous.y;
}

bool IsInside(const TYPES::_rect_tag& rect, f32 x, f32 y)
{
    // Edges are outside: with x 10 and width 20, neither 10 nor 30 hits. A point on the edge
    // shared by two adjoining rectangles belongs to neither.
    return rect.x < x && x < rect.x + rect.width && rect.y < y && y < rect.y + rect.height;
}

// Being noexcept, this may return null, and a new expression then skips the constructor and yields
// null. Create relies on that for its check.
void* BaseControl::operator new(std::size_t size) noexcept
{
    return Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
}

void BaseControl::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

BaseControl::BaseControl(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent)
    : mName(name), mRect(rect), mpParent(parent)
{
    // The derived part is not built yet, so a virtual call made through this pointer during
    // registration would reach the BaseControl version.
    if (parent) {
        parent->AddChild(this);
    } else {
        Manager::Add(this);
    }
}

BaseControl::~BaseControl()
{
    // A child takes itself off this list as it goes.
    while (!mChildren.empty()) {
        // Deleting from the back means the child's own erase has no later siblings to move.
        delete mChildren.back();
    }
    if (mpParent) {
        auto& siblings = mpParent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else {
        Manager::Remove(this);
    }
}

BaseControl* BaseControl::Create(const std::string& name, const TYPES::_rect_tag& rect)
{
    BaseControl* pCtrl = new BaseControl(name, rect, nullptr);
    ORB_ASSERT_MSG(((pCtrl) != NULL), "(　´∀｀)＜ぬるぽ");
    return pCtrl;
}

bool BaseControl::IsActive() { return true; }
void BaseControl::SetFocused(bool) {}
bool BaseControl::IsCloseRequested() { return false; }

bool BaseControl::HitTest(const TYPES::_point_tag& point)
{
    return IsInside(mRect, point.x, point.y);
}

bool BaseControl::IsDragging() { return false; }
void BaseControl::SetActive(bool) {}
void BaseControl::OnShow(bool) {}

bool BaseControl::OnMouseFocus(const MouseEvent&)
{
    // Asks only the direct parent; a parent that does not override IsActive answers true.
    return mpParent ? mpParent->IsActive() : true;
}

void BaseControl::OnAdd() {}
void BaseControl::OnRemove() {}
void BaseControl::Update(f32) {}
void BaseControl::Paint(HDC) {}

void BaseControl::Draw()
{
    OXPRIM_2DRect(0, mRect.x, mRect.y, mRect.width, mRect.height, IsActive() ? kActiveColour : kInactiveColour);
}

void BaseControl::OnMouse(const MouseEvent&) {}
void BaseControl::OnPad(const Pad::PadData&) {}
void BaseControl::OnActivate(bool) {}
void BaseControl::OnVisible(bool) {}

void BaseControl::GetRect(TYPES::_rect_tag* out)
{
    *out = mRect;
}

// Stores the pointer only and leaves the child's mpParent alone. That must already name this
// control, or the child's destructor will not take it off this list. The list owns its entries:
// the destructor deletes them.
void BaseControl::AddChild(BaseControl* child)
{
    mChildren.push_back(child);
}

// The range loop holds iterators into mChildren, so an Update must not add or delete siblings of
// the control being updated. The same holds for the handlers called by the other Tree methods.
void BaseControl::UpdateTree(f32 frameTime)
{
    Update(frameTime);
    for (BaseControl* child : mChildren) {
        child->UpdateTree(frameTime);
    }
}

void BaseControl::DrawTree()
{
    Draw();
    for (BaseControl* child : mChildren) {
        child->DrawTree();
    }
}

void BaseControl::PaintTree(HDC dc)
{
    Paint(dc);
    for (BaseControl* child : mChildren) {
        child->PaintTree(dc);
    }
}

void BaseControl::OnMouseTree(const MouseEvent& event)
{
    OnMouse(event);
    for (BaseControl* child : mChildren) {
        // Children get the event unchanged, with positions still relative to the same origin as
        // the parent's.
        child->OnMouseTree(event);
    }
}

void BaseControl::OnPadTree(const Pad::PadData& pad)
{
    OnPad(pad);
    for (BaseControl* child : mChildren) {
        child->OnPadTree(pad);
    }
}

void BaseControl::DrawText(u32 colour, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // At 7 pixels a character, a width of 75 leaves (75 - 5) / 7 = 10 characters.
    const int fit = (static_cast<int>(mRect.width) - 5) / DebugFont::CHAR_ADVANCE;
    // The clamp keeps the index inside the buffer for very narrow or very wide controls. Where the
    // text is shorter than the fit, the extra terminator lands behind its end and changes nothing.
    text[std::clamp(fit, 0, static_cast<int>(sizeof(text)) - 1)] = '\0';
    const u32 alpha = IsActive() ? 0xFF000000u : 0x80000000u;
    // The finished text goes through "%s", so a percent sign in it is not read as a format again.
    DebugFont::PrintColor(alpha | (colour & 0x00FFFFFFu), "%s\n", text);
}

void BaseControl::SetTextPosition(int dx, int dy)
{
    TYPES::_rect_tag client{};
    GetRect(&client);
    DebugFont::SetPosition(static_cast<int>(mRect.x) + dx, static_cast<int>(client.y + mRect.y) + dy);
}

void BaseControl::RestoreTextPosition()
{
    DebugFont::RestorePosition();
}

void BaseControl::FillRect(const f32 rect[4], const u32 rgba[4], u32 flags)
{
    // Reorders red, green, blue, alpha into ARGB: {255, 128, 0, 64} becomes 0x40FF8000. The masks
    // keep a value above 255 from spilling into the neighbouring channel.
    const u32 argb = (rgba[3] & 0xFF) << 24 | (rgba[0] & 0xFF) << 16 | (rgba[1] & 0xFF) << 8 | (rgba[2] & 0xFF);
    OXPRIM_2DRect(flags, rect[0], rect[1], rect[2], rect[3], argb);
}

} // namespace Orb::DebugGUI
