// The on-screen debug menu: a tree of pages whose items open a sub-page or
// edit a value, driven with the pad's left stick and its logical buttons 0
// (decide) and 1 (cancel) and drawn with the debug font over batcher
// rectangles. A page owns its items; an item owns its value and the page it
// opens, so deleting the root deletes the tree. Main thread only.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "Debug/OrbDebugMenuValue.h"

#include <cstddef>
#include <string>

namespace Orb {

class DebugMenu;

// Selects one item of a page.
class MenuCursor {
public:
    MenuCursor() = default;
    virtual ~MenuCursor() = default;

    void SetCount(s32 count)
    {
        mCount = count;
        mIndex = 0;
    }
    // The merged pad's repeat: left stick up goes back, down on, round the
    // items.
    void Update();
    s32 GetIndex() const { return mIndex; }
    s32 GetCount() const { return mCount; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);

private:
    s32 mIndex = 0;
    s32 mCount = 0;
};

// A label, a value or the way to a sub-page.
class DebugMenuItem {
public:
    explicit DebugMenuItem(const char* name);
    virtual ~DebugMenuItem();
    DebugMenuItem(const DebugMenuItem&) = delete;
    DebugMenuItem& operator=(const DebugMenuItem&) = delete;

    // The value's own drawing at (x, y).
    virtual void DrawValue(s32 x, s32 y);

    bool HasSubMenu() const { return mpSubMenu != nullptr; }
    // Takes the page in place of a value.
    void SetSubMenu(DebugMenu* page);
    DebugMenu* GetSubMenu() const { return mpSubMenu; }
    void DeleteValue();
    void SetValueFLOAT(f32* target, f32 min, f32 max, f32 step, bool wrap);
    void SetValueD3DCOLORVALUE(D3DCOLORVALUE* target, f32 min, f32 max, f32 step, bool wrap);
    // Choices from `choice` on, up to a null pointer or an empty text.
    static void SetValueString(DebugMenuItem* item, s32* target, const char* choice, ...);
    // "Off" and "On".
    void SetValueOnOff(s32* target);
    IDebugMenuItemValue* GetValue() const { return mpValue; }

    void Change(bool decrease);
    // A sub-page becomes active (true); otherwise the value decides (false).
    bool Decide(bool backwards);
    // Empty without a value.
    void GetValueText(std::string& out);
    const std::string& GetName() const { return mName; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);

private:
    void SetValue(IDebugMenuItemValue* value);

    std::string mName;
    IDebugMenuItemValue* mpValue = nullptr;
    DebugMenu* mpSubMenu = nullptr;
};

// One page: a titled list of items at (x, y).
class DebugMenu {
public:
    explicit DebugMenu(const char* name);
    // Deletes the items (with their values and sub-pages) and the cursor.
    virtual ~DebugMenu();
    DebugMenu(const DebugMenu&) = delete;
    DebugMenu& operator=(const DebugMenu&) = delete;

    // While open: the active page takes the pad, the others pass it on to
    // their sub-pages.
    virtual void Update();
    // While open: the active page draws itself, the others their sub-pages.
    virtual void Draw();

    // Appends the item; the cursor goes back to the first.
    DebugMenuItem* AddItem(DebugMenuItem* item);
    // An item named after the page opens it; the page comes under this one,
    // inactive, at this page's position.
    DebugMenu* AddPage(DebugMenu* page);
    // Closing leaves the focus on this page: the pages below lose it.
    void Open(bool open);
    // This page and every page below it lose the focus.
    void Deactivate();

    void SetPosition(s32 x, s32 y)
    {
        mX = x;
        mY = y;
    }
    s32 GetX() const { return mX; }
    s32 GetY() const { return mY; }
    void SetParent(DebugMenu* parent) { mpParent = parent; }
    DebugMenu* GetParent() const { return mpParent; }
    void SetActive(u8 active) { mActive = active; }
    bool IsActive() const { return mActive != 0; }
    bool IsOpen() const { return mOpen != 0; }
    const std::string& GetName() const { return mName; }
    s32 GetCursorIndex() const { return mpCursor ? mpCursor->GetIndex() : 0; }
    const stl::sys::vector<DebugMenuItem*>& GetItems() const { return mItems; }
    const stl::sys::vector<DebugMenu*>& GetPages() const { return mPages; }

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);

private:
    std::string mName;
    u8 mActive = 1;
    u8 mOpen = 1;
    s32 mX = 200;
    s32 mY = 100;
    MenuCursor* mpCursor;
    DebugMenu* mpParent = nullptr;
    stl::sys::vector<DebugMenu*> mPages;
    stl::sys::vector<DebugMenuItem*> mItems;
};

} // namespace Orb
