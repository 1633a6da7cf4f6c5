/*
 * A text menu that picks a mode, fighter, stage and eight switches, then starts the chosen process
 * with them. All of it lives in DebugMenuState: DebugMenu_Initialize resets it, DebugMenu_Update
 * edits it from the pad, and DebugMenu_Render draws it. Accepting a row merely sets
 * DEBUGMENU_START; the launch itself happens at the end of the next DebugMenu_Render, which calls
 * Start. Until then no switch has an effect outside the menu, as Start is what copies them to the
 * sound, configuration and game mode flags.
 */
#include "Main/DebugMenu.h"

#include "Application.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Screen.h"
#include "Main/Main.h"
#include "Main/Main_Input.h"
#include "Main/ModelTest.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "System.h"
#include "port/d3d9.h"

#include <cstdio>

DebugMenuStateRecord DebugMenuState;

namespace {

constexpr u32 kButtonUp = 0;
constexpr u32 kButtonDown = 1;
constexpr u32 kButtonLeft = 2;
constexpr u32 kButtonRight = 3;
constexpr u32 kActionAccept = 0;
// Rows 11 and 12 are labels only.
constexpr u32 kLastStartRow = 10;
constexpr u32 kWhite = 0xFFFFFFFF;

// The switch each of rows 3 to 10 toggles.
constexpr u32 kRowSwitches[8] = {
    DEBUGMENU_REPLAY, DEBUGMENU_BOSSRUSH, DEBUGMENU_HIGHTEMPO, DEBUGMENU_ANAGLYPH,
    DEBUGMENU_BGM,    DEBUGMENU_SE,       DEBUGMENU_SOUNDINFO, DEBUGMENU_FRAMEBUFFER,
};
// Shares its index with kRowSwitches, so both tables must be reordered together.
constexpr const char* kSwitchLabels[8] = {
    "Replay    : ", "BossRush  : ", "HighTempo : ", "Anaglyph  : ",
    "BGM       : ", "SE        : ", "SoundInfo   : ", "FrameBuffer : ",
};
// Indexed by the same value that Start compares with the PROCESS_ constants, so the order must
// agree with them.
constexpr const char* kModeNames[4] = {"MAIN", "MODEL TEST", "TITLE", "--03--"};
constexpr const char* kFighterNames[3] = {"STANDARD", "OVER DRIVE", "EXTRA"};

bool Repeat(u32 button)
{
    return Input_ButtonPushedOrRepeat(button, true);
}

// Goes through a signed copy because the step can be -1 and the menu fields are unsigned. Callers
// pass the highest index as max, not the count: 3 for the four modes.
void Step(u32* value, int max, int step)
{
    int v = static_cast<int>(*value);
    Value_StepInt(&v, 0, max, step, 1);
    *value = static_cast<u32>(v);
}

void Line(const char* text, s32 x, s32 y, s32 width, u32 argb)
{
    KIV_DrawText(text, x, y, width, 16, argb);
}

void SetFlag(u32* flags, u32 bit, bool on)
{
    *flags = on ? (*flags | bit) : (*flags & ~bit);
}

void Start()
{
    DebugMenuStateRecord& s = DebugMenuState;
    // Cleared first so that one press starts once, even when the mode launches nothing and the
    // menu keeps running.
    s.switches &= ~DEBUGMENU_START;
    const bool bgm = (s.switches & DEBUGMENU_BGM) != 0;
    const bool se = (s.switches & DEBUGMENU_SE) != 0;
    OXSND_SetCategoryScale(0, bgm ? 1.0f : 0.0f);
    OXSND_SetEnable(se ? 1 : 0);
    OXSND_SetCategoryScale(1, se ? 1.0f : 0.0f);
    OXSND_SetCategoryScale(3, se ? 1.0f : 0.0f);
    SetFlag(&GameConfig.flags, CONFIG_FLAG_ANAGLYPH, (s.switches & DEBUGMENU_ANAGLYPH) != 0);
    // Inverted: the menu shows the effect as On, while the configuration stores it as off.
    SetFlag(&GameConfig.flags, CONFIG_FLAG_BLUR_OFF, (s.switches & DEBUGMENU_FRAMEBUFFER) == 0);
    if (ApplicationPtr) {
        ApplicationPtr->mSoundInfo = (s.switches & DEBUGMENU_SOUNDINFO) ? 1 : 0;
    }
    // Used by the PROCESS_GAME case alone; the model test and the title do not receive these
    // flags.
    u32 flags = 0;
    if (s.switches & DEBUGMENU_BOSSRUSH) {
        flags |= GAMEMODE_BOSSRUSH;
    }
    if (s.switches & DEBUGMENU_HIGHTEMPO) {
        flags |= GAMEMODE_REMASTER;
    }
    if (s.switches & DEBUGMENU_REPLAY) {
        flags |= GAMEMODE_REPLAY;
    }
    switch (s.mode) {
    case PROCESS_GAME:
        ProcessMode = PROCESS_GAME;
        Main_Initialize(flags, s.stage, s.fighter, -1);
        break;
    case PROCESS_MODEL_TEST:
        ProcessMode = PROCESS_MODEL_TEST;
        ModelTest_Initialize(s.stage, 0xFF);
        break;
    case PROCESS_TITLE:
        System_EnterTitle();
        break;
    // Mode 3 starts nothing, though the sound and configuration settings above have been applied
    // by now.
    default:
        break;
    }
}

} // namespace

void DebugMenu_Initialize()
{
    DebugMenuState = {};
    DebugMenuState.switches = DEBUGMENU_BGM | DEBUGMENU_SE | DEBUGMENU_FRAMEBUFFER;
    // Taken over from the configuration because Start writes the switch back; otherwise starting
    // without touching the row would turn the setting off.
    if (GameConfig.flags & CONFIG_FLAG_ANAGLYPH) {
        DebugMenuState.switches |= DEBUGMENU_ANAGLYPH;
    }
}

void DebugMenu_Update()
{
    DebugMenuStateRecord& s = DebugMenuState;
    const bool right = Repeat(kButtonRight);
    const bool left = Repeat(kButtonLeft);
    // Right wins when both directions report in the same frame.
    const int sideways = right ? 1 : (left ? -1 : 0);
    if (right || left) {
        switch (s.row) {
        case 0:
            Step(&s.mode, 3, sideways);
            break;
        case 1:
            Step(&s.fighter, 2, sideways);
            break;
        case 2:
            Step(&s.stage, 9, sideways);
            break;
        default:
            if (s.row >= 3 && s.row <= kLastStartRow) {
                // Either direction toggles, since a switch has two states. Row 5 gives index 2,
                // the HighTempo switch.
                s.switches ^= kRowSwitches[s.row - 3];
            }
            break;
        }
    }
    if (Repeat(kButtonDown)) {
        Step(&s.row, DEBUGMENU_ROWS - 1, 1);
    }
    if (Repeat(kButtonUp)) {
        Step(&s.row, DEBUGMENU_ROWS - 1, -1);
    }
    // Tested after the cursor has moved, so a press in the same frame applies to the new row.
    if (s.row <= kLastStartRow && Input_ActionPushed(kActionAccept, true)) {
        s.switches |= DEBUGMENU_START;
    }
}

void DebugMenu_Render()
{
    const DebugMenuStateRecord& s = DebugMenuState;
    OXDX_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    char text[128];
    std::snprintf(text, sizeof(text), "FPS %02d(%5.1f%%)", static_cast<int>(FrameUpdatesPerSecond),
                  static_cast<double>(CpuLoadPercent));
    Line(text, 11, 11, 200, 0xFF000000);
    Line(text, 10, 10, 200, 0xFF00FF00);
    Line("DEBUG MENU", 10, 32, 200, kWhite);
    // Row 0 gives y = 64, the Mode line, and row 10 gives 224, the last switch at 112 + 7 * 16.
    // Moving a line means changing this formula as well.
    Line("->", 10, static_cast<s32>((s.row + 4) * 16), 32, kWhite);

    std::snprintf(text, sizeof(text), "Mode      : %s", kModeNames[s.mode & 3]);
    Line(text, 32, 64, 256, kWhite);
    // A fighter outside the table is shown as STANDARD, but the stored value is what Start passes
    // on.
    std::snprintf(text, sizeof(text), "ChrMode   : %s", kFighterNames[s.fighter < 3 ? s.fighter : 0]);
    Line(text, 32, 80, 256, kWhite);
    std::snprintf(text, sizeof(text), "Stage     : %d", static_cast<int>(s.stage));
    Line(text, 32, 96, 256, kWhite);
    for (u32 n = 0; n < 8; ++n) {
        std::snprintf(text, sizeof(text), "%s%s", kSwitchLabels[n], (s.switches & kRowSwitches[n]) ? "On" : "Off");
        Line(text, 32, static_cast<s32>(112 + n * 16), 256, kWhite);
    }
    Line("Achieve Test :", 32, 240, 256, kWhite);
    Line("Achieve Clear :", 32, 256, 256, kWhite);
    std::snprintf(text, sizeof(text), "PadAxis : %5.2f,%5.2f", static_cast<double>(KIV_GetAxisX()),
                  static_cast<double>(KIV_GetAxisY()));
    Line(text, 32, 274, 256, kWhite);

    // Comes last because Start may initialise another process, and this frame's drawing should be
    // finished by then.
    if (s.switches & DEBUGMENU_START) {
        Start();
    }
}

// The menu's state is one plain global record, so there is nothing to free.
void DebugMenu_Release()
{
}
