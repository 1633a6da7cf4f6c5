// The debug GUI's manager: the singleton that lists the top-level controls,
// keeps them ordered front to back, routes the mouse and the pad to them
// once per frame and draws them back to front. Main thread only.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "Debug/GUI/OrbGUIControl.h"
#include "port/window.h"

#include <cstddef>

namespace Orb::DebugGUI {

class Manager {
public:
    // Fails a check when a manager exists already.
    static void Initialize(HWND parent);
    // Destroys every top-level control, then the manager.
    static void Finalize();
    static Manager* GetInstance() { return s_pInstance; }

    // Once per frame: top-level controls whose close was requested are
    // destroyed, the rest sorted front to back; the mouse may move the
    // focus; the front control that wants them gets the mouse and the pad;
    // then every control is updated.
    static void Update(f32 frameTime);
    // Back to front, each control before its children.
    static void DrawAll();

    // Appends a top-level control with the next id and focuses it.
    static void Add(BaseControl* control);
    static void Remove(BaseControl* control);
    // Every other control inactive and numbered 1, 2, ... in list order;
    // the given one (null: none) active.
    static void SetFocus(BaseControl* control);

    static bool IsAnyActive();
    static bool Exists(u32 id);
    static bool IsActive(u32 id);
    static HWND GetParentWindow();
    // Front to back after the last update.
    static const stl::sys::vector<BaseControl*>* GetControls();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);

    static Manager* s_pInstance;

private:
    explicit Manager(HWND parent);
    ~Manager() = default;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    BaseControl* Find(u32 id) const;
    void DestroyClosed();

    stl::sys::vector<BaseControl*> mControls;
    HWND mhParent;
    u32 mNextId = 0;
};

} // namespace Orb::DebugGUI
