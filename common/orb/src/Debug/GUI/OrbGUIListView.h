// A debug window listing texts one per line: the wheel scrolls, a click
// picks an item and a double click opens it, both handed to a callback.
#pragma once

#include "Debug/GUI/OrbGUIWindow.h"

#include <string>

namespace Orb::DebugGUI {

class ListView : public Window {
public:
    // How a list hands its items on; the base does nothing with them.
    class ListViewCallback {
    public:
        virtual ~ListViewCallback() = default;
        // A double click on the item.
        virtual void OpenItem(const std::string&) {}
        // A click on the item.
        virtual void SelectItem(const std::string&) {}
    };

    static constexpr f32 ROW_HEIGHT = 14.0f;
    // Between the title bar and the first row.
    static constexpr f32 ROW_TOP = 2.0f;

    // The callback (may be null) is not owned.
    ListView(const std::string& name, const TYPES::_rect_tag& rect, BaseControl* parent, ListViewCallback* callback);
    // Clears the owner's reference to it.
    ~ListView() override;

    // A top-level list; fails a check when it cannot be allocated.
    static ListView* Create(const std::string& name, const TYPES::_rect_tag& rect, ListViewCallback* callback);

    void SetItems(const stl::sys::vector<std::string>& items);
    const stl::sys::vector<std::string>& GetItems() const { return mItems; }
    // -1 when nothing is picked.
    s32 GetSelected() const { return mSelected; }
    s32 GetTopRow() const { return mTopRow; }
    // Rows the client area shows.
    s32 GetVisibleRows();
    // The owner's pointer to this list, set to null when the list goes.
    void SetOwnerReference(ListView** reference) { mppOwner = reference; }

    void OnMouse(const MouseEvent& event) override;
    void Draw() override;

private:
    void Scroll(s32 rows);

    stl::sys::vector<std::string> mItems;
    ListViewCallback* mpCallback;
    s32 mSelected = -1;
    s32 mTopRow = 0;
    ListView** mppOwner = nullptr;
};

} // namespace Orb::DebugGUI
