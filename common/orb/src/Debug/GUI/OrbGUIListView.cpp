/*
 * Shows strings as fixed-height rows inside a Window. OnMouse lets the Window act first, then
 * turns the wheel into scrolling and a press or double click into a row whose text goes to the
 * callback. Draw uses the same row geometry, so what is hit is what is seen. The selection and the
 * top row are indices into mItems and are brought back into range when SetItems replaces the list.
 */
#include "Debug/GUI/OrbGUIListView.h"

#include "Graphics/OrbPrimitive.h"

#include <algorithm>

namespace Orb::DebugGUI {

namespace {

constexpr u32 kItemColour = 0xFFFFFF;
constexpr u32 kSelectedColour = 0xFFFF80;
constexpr u32 kSelectedBar = 0x60FFFFFF;

} // namespace

ListView* ListView::Create(const std::string& name, const TYPES::_rect_tag& rect, ListViewCallback* callback)
{
    const TYPES::_rect_tag place = rect;
    AdvanceNextRect(NextRect(), place);
    ListView* pCtrl = new ListView(name, place, nullptr, callback);
    ORB_ASSERT_MSG(((pCtrl) != NULL), "(　´∀｀)＜ぬるぽ");
    return pCtrl;
}

ListView::ListView(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent,
                   ListViewCallback* callback)
    : Window(name, rect, parent), mpCallback(callback)
{
}

ListView::~ListView()
{
    if (mppOwner) {
        *mppOwner = nullptr;
    }
}

void ListView::SetItems(const stl::sys::vector<std::string>& items)
{
    mItems = items;
    // The selection is kept by index, not by text, so after a change it may stand on a different
    // string.
    if (mSelected >= static_cast<s32>(mItems.size())) {
        mSelected = -1;
    }
    // Moves nothing by itself, but clamps mTopRow to the new item count.
    Scroll(0);
}

s32 ListView::GetVisibleRows()
{
    TYPES::_rect_tag client{};
    GetRect(&client);
    // Counts whole rows: a window 160 high has a client height of 142, and (142 - 2) / 14 gives
    // 10. Minimised, the result is 0.
    return std::max(0, static_cast<s32>((client.height - ROW_TOP) / ROW_HEIGHT));
}

void ListView::Scroll(s32 rows)
{
    // 25 items with 10 visible rows give 15. The floor of 0 keeps the clamp's bounds in order for
    // short lists.
    const s32 last = std::max(0, static_cast<s32>(mItems.size()) - GetVisibleRows());
    mTopRow = std::clamp(mTopRow + rows, 0, last);
}

void ListView::OnMouse(const MouseEvent& event)
{
    Window::OnMouse(event);
    // Tested after the base call because that call may just have minimised the window or requested
    // its close.
    if (mpParent || mCloseRequested || mMode == WINDOW_MODE_MINIMIZE) {
        return;
    }
    if (event.flags & MouseEvent::FLAG_WHEEL_UP) {
        Scroll(-1);
    }
    if (event.flags & MouseEvent::FLAG_WHEEL_DOWN) {
        Scroll(1);
    }
    const bool press = (event.flags & MouseEvent::FLAG_DOWN_L) != 0;
    const bool open = (event.flags & MouseEvent::FLAG_DOUBLE_L) != 0;
    const f32 x = event.position.x;
    const f32 y = event.position.y;
    const f32 top = TITLE_HEIGHT + ROW_TOP;
    if (!(press || open) || x <= 0.0f || x >= mRect.width || y < top || y >= mRect.height ||
        IsInside(mGripRect, x, y)) {
        return;
    }
    // With y = 50 and top = 20, 30 / 14 gives the third visible row. The second test below rejects
    // the partial row at the bottom, which Draw leaves out.
    const s32 row = mTopRow + static_cast<s32>((y - top) / ROW_HEIGHT);
    if (row >= static_cast<s32>(mItems.size()) || row >= mTopRow + GetVisibleRows()) {
        return;
    }
    // The callback may change the list; it gets its own copy of the text.
    const std::string item = mItems[static_cast<size_t>(row)];
    if (press) {
        mSelected = row;
        if (mpCallback) {
            mpCallback->SelectItem(item);
        }
    }
    if (open && mpCallback) {
        mpCallback->OpenItem(item);
    }
}

void ListView::Draw()
{
    Window::Draw();
    if (!mVisible || mMode == WINDOW_MODE_MINIMIZE) {
        return;
    }
    const s32 end = std::min(static_cast<s32>(mItems.size()), mTopRow + GetVisibleRows());
    if (mSelected >= mTopRow && mSelected < end) {
        const f32 rowY = mRect.y + TITLE_HEIGHT + ROW_TOP + static_cast<f32>(mSelected - mTopRow) * ROW_HEIGHT;
        OXPRIM_2DRect(0, mRect.x + 2.0f, rowY, mRect.width - 4.0f, ROW_HEIGHT, kSelectedBar);
    }
    SetTextPosition(5, static_cast<int>(ROW_TOP));
    for (s32 row = mTopRow; row < end; ++row) {
        DrawText(row == mSelected ? kSelectedColour : kItemColour, "%s", mItems[static_cast<size_t>(row)].c_str());
    }
    RestoreTextPosition();
}

} // namespace Orb::DebugGUI
