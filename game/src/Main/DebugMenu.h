// The debug menu process: a text menu from which a developer starts the
// game, the model test or the title with chosen settings.
#pragma once

#include "Core/OrbTypes.h"

// DebugMenuState switches.
enum : u32 {
    DEBUGMENU_START = 0x1,
    DEBUGMENU_BGM = 0x2,
    DEBUGMENU_SE = 0x4,
    DEBUGMENU_SOUNDINFO = 0x8,
    DEBUGMENU_FRAMEBUFFER = 0x10,
    DEBUGMENU_BOSSRUSH = 0x20,
    DEBUGMENU_HIGHTEMPO = 0x40,
    DEBUGMENU_ANAGLYPH = 0x80,
    DEBUGMENU_REPLAY = 0x100,
};

constexpr u32 DEBUGMENU_ROWS = 13;

struct DebugMenuStateRecord {
    u32 switches;
    u32 row; // 0 to 12
    u32 mode; // the process to start, 0 to 3
    u32 stage; // 0 to 9
    u32 fighter; // 0 to 2
};
extern DebugMenuStateRecord DebugMenuState;

void DebugMenu_Initialize();
void DebugMenu_Update();
// Draws the menu, then carries out a start request.
void DebugMenu_Render();
void DebugMenu_Release();
