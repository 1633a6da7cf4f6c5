// The title process on the KIV layer: the configuration from a fresh user
// folder, and frames driven by virtual buttons pressed for one frame.
#pragma once

#include "KivFixture.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_Step.h"

#include <initializer_list>
#include <string>

namespace lvtest {

// Virtual buttons: directions 0 to 3, the default Accept (4) and Cancel (5).
constexpr int kUp = 0;
constexpr int kDown = 1;
constexpr int kLeft = 2;
constexpr int kRight = 3;
constexpr int kAccept = 4;
constexpr int kCancel = 5;

class TitleTest : public KivLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Title_Initialize after the configuration's new flag is cleared, so
    // the title opens on the splash screen unless a test sets otherwise.
    void Enter();
    // One frame: the buttons pressed, the title's update and render.
    void Frame(std::initializer_list<int> pressed = {});
    void Frames(int count);
    // Updates alone, for long waits in which no step changes.
    void Updates(int count);
    // Frames until the step is current (at most `limit`); true when reached.
    bool RunTo(s32 step, int limit = 400);
    // Enters the title and walks from the splash to the main menu.
    void ToMainMenu();
    bool Active(int item) const { return (MenuItemTable[item].flags & MENUITEM_ACTIVE) != 0; }
    std::string Text(int item) const { return MenuItemTable[item].text; }

    bool mEntered = false;
};

} // namespace lvtest
