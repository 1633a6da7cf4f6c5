/*
 * Runs a tree of menu pages: Update and Draw walk from the page they are called on down to the one
 * holding the focus, which reads the pad or draws itself. Focus is the mActive flag; deciding on
 * an item hands it to a sub-page, and cancel hands it back to the parent. Left, right and decide
 * go through the selected item to its value object, which edits the bound variable directly. Pages
 * are deleted through the items that open them, not through the page list.
 */
#include "Debug/OrbDebugMenu.h"

#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbPrimitive.h"
#include "IO/OrbPad.h"
#include "Utility/OrbMathFunction.h"

#include <algorithm>
#include <cstdarg>

namespace Orb {

namespace {

constexpr u32 kTitleColour = 0xFFFFFFFF;
constexpr u32 kItemColour = 0xFFFFFFFF;
constexpr u32 kCursorColour = 0xFFFFC0C0;
constexpr u32 kValueColour = 0xFFC8C8C8;
constexpr u32 kDecide = Pad::BUTTON_LOGICAL_0;
constexpr u32 kCancel = Pad::BUTTON_LOGICAL_0 << 1;
constexpr s32 kLine = DebugFont::LINE_HEIGHT;
constexpr s32 kChar = DebugFont::CHAR_ADVANCE;

// The operators new built on this are noexcept, so a null result makes the new expression yield
// null without running the constructor. That is why the code below tests pointers fresh from new.
void* AllocateSystem(std::size_t size)
{
    return Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
}

// Must name the same area as AllocateSystem, since the two work as a pair.
void FreeSystem(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

} // namespace

// ---- cursor -------------------------------------------------------------------------------

void* MenuCursor::operator new(std::size_t size) noexcept { return AllocateSystem(size); }
void MenuCursor::operator delete(void* p) { FreeSystem(p); }

// Wraps at both ends: with 4 items, up from index 0 goes to 3 and down from 3 goes to 0. An empty
// page returns early because its range would be 0 to -1.
void MenuCursor::Update()
{
    // Without a pad the menu takes no input.
    if (!Pad::mpInstance || mCount <= 0) {
        return;
    }
    const u32 repeat = Pad::mpInstance->GetState(-1)->buttons.repeat;
    if (repeat & Pad::BUTTON_L_UP) {
        mIndex = NUM_AddLoop(mIndex, -1, 0, mCount - 1);
    }
    if (repeat & Pad::BUTTON_L_DOWN) {
        mIndex = NUM_AddLoop(mIndex, 1, 0, mCount - 1);
    }
}

// ---- item ---------------------------------------------------------------------------------

void* DebugMenuItem::operator new(std::size_t size) noexcept { return AllocateSystem(size); }
void DebugMenuItem::operator delete(void* p) { FreeSystem(p); }

DebugMenuItem::DebugMenuItem(const char* name) : mName(name ? name : "") {}

// Deleting the sub-page deletes its items in turn, so this recurses through the whole branch.
DebugMenuItem::~DebugMenuItem()
{
    delete mpValue;
    delete mpSubMenu;
}

void DebugMenuItem::DrawValue(s32 x, s32 y)
{
    if (mpValue) {
        mpValue->Draw(x, y);
    }
}

void DebugMenuItem::SetSubMenu(DebugMenu* page)
{
    DeleteValue();
    // Setting the page that is already held must not delete it, or the item would keep a dangling
    // pointer.
    if (mpSubMenu != page) {
        delete mpSubMenu;
    }
    mpSubMenu = page;
}

void DebugMenuItem::DeleteValue()
{
    delete mpValue;
    mpValue = nullptr;
}

// Takes ownership of the value. It must be fully bound and filled beforehand, because OnSet may
// derive its range from the contents.
void DebugMenuItem::SetValue(IDebugMenuItemValue* value)
{
    DeleteValue();
    mpValue = value;
    if (mpValue) {
        mpValue->OnSet();
    }
}

void DebugMenuItem::SetValueFLOAT(f32* target, f32 min, f32 max, f32 step, bool wrap)
{
    auto* value = new DebugMenuItemValueFLOAT;
    if (value) {
        value->Bind(target, min, max, step, wrap);
    }
    // If the allocation failed this passes null, which just leaves the item without a value.
    SetValue(value);
}

void DebugMenuItem::SetValueD3DCOLORVALUE(D3DCOLORVALUE* target, f32 min, f32 max, f32 step, bool wrap)
{
    auto* value = new DebugMenuItemValueD3DCOLORVALUE;
    if (value) {
        value->Bind(target, min, max, step, wrap);
    }
    SetValue(value);
}

void DebugMenuItem::SetValueString(DebugMenuItem* item, s32* target, const char* choice, ...)
{
    if (!item) {
        return;
    }
    auto* value = new DebugMenuItemValueString;
    if (!value) {
        item->DeleteValue();
        return;
    }
    // The zero range is only a placeholder; OnSet replaces it once the choices are counted.
    value->Bind(target, 0, 0, 1, false);
    va_list choices;
    va_start(choices, choice);
    // The arguments carry no count, so the caller must end the list with a null pointer or an
    // empty text; without one, va_arg would read past the arguments.
    for (const char* text = choice; text && *text; text = va_arg(choices, const char*)) {
        value->AddChoice(text);
    }
    va_end(choices);
    item->SetValue(value);
}

void DebugMenuItem::SetValueOnOff(s32* target)
{
    // Off is choice 0 and On is choice 1, so the target holds 0 or 1. The cast makes the
    // terminator a real pointer, as a variadic call needs.
    SetValueString(this, target, "Off", "On", static_cast<const char*>(nullptr));
}

void DebugMenuItem::Change(bool decrease)
{
    if (mpValue) {
        mpValue->Change(decrease);
    }
}

// The result tells the page whether to give up the focus. A sub-page takes precedence over a
// value, and the value's own result is dropped so that editing keeps the focus here.
bool DebugMenuItem::Decide(bool backwards)
{
    if (mpSubMenu) {
        mpSubMenu->SetActive(1);
        return true;
    }
    if (mpValue) {
        mpValue->Decide(backwards);
    }
    return false;
}

void DebugMenuItem::GetValueText(std::string& out)
{
    if (mpValue) {
        mpValue->GetText(out);
    } else {
        out.clear();
    }
}

// ---- page ---------------------------------------------------------------------------------

void* DebugMenu::operator new(std::size_t size) noexcept { return AllocateSystem(size); }
void DebugMenu::operator delete(void* p) { FreeSystem(p); }

DebugMenu::DebugMenu(const char* name) : mName(name ? name : ""), mpCursor(new MenuCursor) {}

DebugMenu::~DebugMenu()
{
    // The sub-pages in mPages go with their items; deleting them from that list as well would free
    // them twice.
    for (DebugMenuItem* item : mItems) {
        delete item;
    }
    delete mpCursor;
}

DebugMenuItem* DebugMenu::AddItem(DebugMenuItem* item)
{
    if (!item) {
        return nullptr;
    }
    mItems.push_back(item);
    if (mpCursor) {
        mpCursor->SetCount(static_cast<s32>(mItems.size()));
    }
    return item;
}

// Hands the page to a new item, which owns it from then on; mPages only serves the walk down the
// tree. When null is returned the page has not been taken over. The position is copied once, so
// moving this page later does not move its sub-pages.
DebugMenu* DebugMenu::AddPage(DebugMenu* page)
{
    if (!page) {
        return nullptr;
    }
    auto* item = new DebugMenuItem(page->GetName().c_str());
    if (!item) {
        return nullptr;
    }
    item->SetSubMenu(page);
    page->SetParent(this);
    page->SetActive(0);
    page->SetPosition(mX, mY);
    mPages.push_back(page);
    AddItem(item);
    return page;
}

void DebugMenu::Open(bool open)
{
    mOpen = open ? 1 : 0;
    if (!open) {
        // Clears the focus of the whole branch, then takes it back for this page, so that
        // reopening starts here and not in the sub-page that was last shown.
        Deactivate();
        mActive = 1;
    }
}

void DebugMenu::Deactivate()
{
    mActive = 0;
    for (DebugMenu* page : mPages) {
        page->Deactivate();
    }
}

void DebugMenu::Update()
{
    if (!mOpen) {
        return;
    }
    if (!mActive) {
        // A sub-page that cancels sets this page active during the loop, but the return below
        // keeps the same press from being handled again here.
        for (DebugMenu* page : mPages) {
            page->Update();
        }
        return;
    }
    if (mpCursor) {
        mpCursor->Update();
    }
    if (!Pad::mpInstance) {
        return;
    }
    const u32 repeat = Pad::mpInstance->GetState(-1)->buttons.repeat;
    const s32 index = GetCursorIndex();
    // Fails on an empty page, where the cursor index is still 0.
    if (index >= 0 && index < static_cast<s32>(mItems.size())) {
        DebugMenuItem* selected = mItems[static_cast<size_t>(index)];
        if (repeat & Pad::BUTTON_L_LEFT) {
            selected->Change(true);
        }
        if (repeat & Pad::BUTTON_L_RIGHT) {
            selected->Change(false);
        }
        // The sub-page is already active by now, but first gets its Update on the next call, so
        // one press cannot decide on two levels.
        if (Pad::GetTrig(kDecide, -1) && selected->Decide(false)) {
            mActive = 0;
        }
    }
    // The root has no parent and therefore ignores cancel.
    if (Pad::GetTrig(kCancel, -1) && mpParent) {
        mActive = 0;
        mpParent->SetActive(1);
    }
}

void DebugMenu::Draw()
{
    if (!mOpen) {
        return;
    }
    if (!mActive) {
        for (DebugMenu* page : mPages) {
            page->Draw();
        }
        return;
    }
    // "【 name < parent < ... 】"
    DebugFont::SetPosition(mX, mY - kLine);
    DebugFont::PrintColor(kTitleColour, "\x81\x79 %s", mName.c_str());
    // Counts characters: 5 for the brackets and spaces around the title, 3 for each " < ". A page
    // "Fps" under "Debug" gives 3 + 5 + 5 + 3 = 16, and the bar is 18 characters wide.
    s32 titleWidth = static_cast<s32>(mName.size()) + 5;
    for (const DebugMenu* ancestor = mpParent; ancestor; ancestor = ancestor->mpParent) {
        DebugFont::PrintColor(kTitleColour, " < %s", ancestor->mName.c_str());
        titleWidth += static_cast<s32>(ancestor->mName.size()) + 3;
    }
    DebugFont::PrintColor(kTitleColour, " \x81\x7a\n");
    const f32 x = static_cast<f32>(mX);
    const f32 y = static_cast<f32>(mY);
    const f32 titleBar = static_cast<f32>((titleWidth + 2) * kChar);
    OXPRIM_2DRect(0x80, x + 2.0f, y - 12.0f, titleBar, static_cast<f32>(kLine), 0x80000050);
    OXPRIM_2DRect(0x78, x, y - static_cast<f32>(kLine), titleBar, static_cast<f32>(kLine), 0x80000000);

    // The panel is at least 20 characters wide, however short its rows are.
    s32 widest = 20;
    const s32 cursor = GetCursorIndex();
    std::string text;
    for (size_t i = 0; i < mItems.size(); ++i) {
        DebugMenuItem* item = mItems[i];
        const u32 colour = static_cast<s32>(i) == cursor ? kCursorColour : kItemColour;
        DebugFont::PrintEx(DebugFont::FORMAT_SHADOW, colour, item->HasSubMenu() ? "%10s\t >" : "%10s\t",
                           item->GetName().c_str());
        int cursorX = 0;
        int cursorY = 0;
        DebugFont::GetCursor(&cursorX, &cursorY);
        // The value draws 15 units right of where the label ended, so the cursor has to be read
        // between the label and the value text.
        item->DrawValue(cursorX + 15, cursorY);
        // Fetching the text can also write to the bound variable, because float and choice values
        // clamp it into range here.
        item->GetValueText(text);
        if (!text.empty()) {
            DebugFont::PrintColor(kValueColour, ": %s", text.c_str());
        }
        DebugFont::PrintColor(kValueColour, "\n");
        widest = std::max(widest, static_cast<s32>(text.size() + item->GetName().size()));
    }
    DebugFont::RestorePosition();
    // The panel is drawn after the rows because its width depends on the widest one. Three items
    // give a height of 3 * kLine + 5.
    if (!mItems.empty()) {
        const f32 width = static_cast<f32>(widest * kChar + 75);
        const f32 height = static_cast<f32>(static_cast<s32>(mItems.size()) * kLine + 5);
        OXPRIM_2DRect(0x80, x + 2.0f, y + 2.0f, width, height, 0x80000000);
        OXPRIM_2DRect(0x78, x - 2.0f, y - 2.0f, width, height, 0x800000A0);
    }
}

} // namespace Orb
