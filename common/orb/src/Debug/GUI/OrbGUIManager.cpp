/*
 * Owns the list of controls and drives it once per frame. Update deletes closed controls, sorts
 * the rest by their order number, settles the focus, hands input to at most one control and then
 * updates them all; DrawAll walks the same list backwards. Focus lives in the controls as an
 * active flag and an order number: SetFocus rewrites these, and the list itself is rearranged only
 * by the next Update. Without an instance the calls do nothing or return false or null.
 */
#include "Debug/GUI/OrbGUIManager.h"

#include "Debug/OrbLogger.h"
#include "IO/OrbMouse.h"
#include "IO/OrbPad.h"

#include <algorithm>
#include <new>

namespace Orb::DebugGUI {

Manager* Manager::s_pInstance = nullptr;

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* Manager::operator new(std::size_t size) noexcept
{
    return Memory::Allocater::Malloc(static_cast<u32>(size), Memory::AREA_TYPE_SYS);
}

void Manager::operator delete(void* p)
{
    Memory::Allocater::Free(p, Memory::AREA_TYPE_SYS);
}

Manager::Manager(HWND parent) : mhParent(parent) {}

void Manager::Initialize(HWND parent)
{
    ORB_ASSERT_MSG(!s_pInstance, "すでに初期化済み");
    if (s_pInstance) {
        return;
    }
    s_pInstance = new Manager(parent);
}

void Manager::Finalize()
{
    if (!s_pInstance) {
        return;
    }
    // Each control leaves the list as it is destroyed.
    const stl::sys::vector<BaseControl*> controls = s_pInstance->mControls;
    // Walks a copy, because Remove erases from mControls and would invalidate the loop's
    // iterators.
    for (BaseControl* control : controls) {
        if (!control->GetParent()) {
            delete control;
        }
    }
    // The instance goes last, so that a Remove made while a control is destroyed still finds the
    // list.
    delete s_pInstance;
    s_pInstance = nullptr;
}

void Manager::DestroyClosed()
{
    // Runs at the start of the next Update, so a control that requests its close in OnMouse is not
    // deleted while that call is still running.
    const stl::sys::vector<BaseControl*> controls = mControls;
    for (BaseControl* control : controls) {
        if (control->IsCloseRequested()) {
            delete control;
        }
    }
}

void Manager::Update(f32 frameTime)
{
    Manager* manager = s_pInstance;
    if (!manager) {
        return;
    }
    manager->DestroyClosed();
    auto& controls = manager->mControls;
    // If C in the list A, B, C takes the focus with order 0, A and B become 1 and 2 and the next
    // sort gives C, A, B. Being stable, the sort leaves equal orders in their present sequence.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const BaseControl* a, const BaseControl* b) { return a->GetOrder() < b->GetOrder(); });

    const IO::Mouse* mouse = IO::Mouse::mpInstance;
    const MouseEvent event = MouseEvent::FromMouse(*mouse);
    const bool mouseEvent = event.HasEvent();
    // Focus changes renumber the controls but keep the list as sorted.
    const stl::sys::vector<BaseControl*> sorted = controls;
    // Goes front to back and stops at the first control that claims the press, so the topmost one
    // under the pointer wins.
    if (mouseEvent) {
        for (BaseControl* control : sorted) {
            if (control->OnMouseFocus(event)) {
                break;
            }
        }
    }

    Pad::PadData* pad = Pad::mpInstance ? Pad::mpInstance->GetState(-1) : nullptr;
    // The pad is passed on only in frames where its held buttons differ from the previous ones.
    const bool padChanged = pad && pad->buttons.hold != pad->buttons.prev;
    for (BaseControl* control : sorted) {
        bool handled = false;
        // A dragged control gets the mouse even when it is not active. Whichever control takes
        // input first ends the loop, so a later one gets neither mouse nor pad.
        if (mouseEvent && (control->IsActive() || control->IsDragging())) {
            control->OnMouseTree(event.RelativeTo(control->GetRectangle()));
            handled = true;
        }
        if (padChanged && control->IsActive()) {
            control->OnPadTree(*pad);
            handled = true;
        }
        if (handled) {
            break;
        }
    }

    for (BaseControl* control : sorted) {
        control->UpdateTree(frameTime);
    }
}

void Manager::DrawAll()
{
    if (!s_pInstance) {
        return;
    }
    const auto& controls = s_pInstance->mControls;
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        (*it)->DrawTree();
    }
}

void Manager::Add(BaseControl* control)
{
    Manager* manager = s_pInstance;
    if (!manager || !control) {
        return;
    }
    manager->mControls.push_back(control);
    // The id is set before OnAdd, so that hook can already use it.
    control->SetId(manager->mNextId++);
    control->OnAdd();
    if (!control->GetParent()) {
        SetFocus(control);
    }
}

void Manager::Remove(BaseControl* control)
{
    Manager* manager = s_pInstance;
    if (!manager) {
        return;
    }
    auto& controls = manager->mControls;
    const auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end()) {
        return;
    }
    controls.erase(it);
    control->OnRemove();
}

void Manager::SetFocus(BaseControl* control)
{
    if (!s_pInstance) {
        return;
    }
    // The given control keeps its own order; Window::SetFocused sets it to 0 beforehand, ahead of
    // the numbers given here. The others receive SetActive(false) even if they were inactive
    // already.
    u32 order = 1;
    for (BaseControl* other : s_pInstance->mControls) {
        if (other == control) {
            continue;
        }
        other->SetActive(false);
        other->SetOrder(order++);
    }
    if (control) {
        control->SetActive(true);
    }
}

bool Manager::IsAnyActive()
{
    if (!s_pInstance) {
        return false;
    }
    const auto& controls = s_pInstance->mControls;
    return std::any_of(controls.begin(), controls.end(), [](BaseControl* control) { return control->IsActive(); });
}

BaseControl* Manager::Find(u32 id) const
{
    for (BaseControl* control : mControls) {
        if (control->GetId() == id) {
            return control;
        }
    }
    return nullptr;
}

// Asking by id lets a caller test for a control that may have been destroyed without touching its
// pointer.
bool Manager::Exists(u32 id)
{
    return s_pInstance && s_pInstance->Find(id);
}

bool Manager::IsActive(u32 id)
{
    BaseControl* control = s_pInstance ? s_pInstance->Find(id) : nullptr;
    return control && control->IsActive();
}

HWND Manager::GetParentWindow()
{
    return s_pInstance ? s_pInstance->mhParent : nullptr;
}

const stl::sys::vector<BaseControl*>* Manager::GetControls()
{
    return s_pInstance ? &s_pInstance->mControls : nullptr;
}

} // namespace Orb::DebugGUI
