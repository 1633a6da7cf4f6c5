// The engine's debug menu, "デバッグメニュー": a "システム" page of the
// information switches and a "描画" page of the drawing switches, the
// lights and the glow strength. F2 opens and closes it. The game only asks
// whether it is open.
#pragma once

namespace Orb {

class DebugMenu;

namespace Debug {

// Builds the menu, closed, at (32, 32).
void CreateDebugMenu();
// Once per frame: F2 (without Shift, Alt or Ctrl) opens or closes the menu,
// cancel on the root closes it; then the menu takes the pad.
void UpdateDebugMenu();
void DrawDebugMenu();
// Deletes the whole menu.
void DestroyDebugMenu();
// Null before CreateDebugMenu and after DestroyDebugMenu.
DebugMenu* GetDebugMenu();
// False without a menu.
bool IsDebugMenuOpen();

} // namespace Debug
} // namespace Orb
