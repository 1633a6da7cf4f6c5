/*
 * Runs two settings screens built from numbered menu items. An update passes the input gate, lets
 * the selected row change GameConfig, applies the change where the device, sound or pad needs it,
 * and rewrites the shown values; the cursor moves last. state->cursor picks both the row's action
 * and its help text, so row order, item numbers and the layout tables must agree. The underline
 * bar and the help line are only placed and filled here, neither created nor closed, so they must
 * exist before either screen starts.
 */
#include "Title/Title_Config.h"

#include "Application.h"
#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "Main/Main_Input.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "SoundDS/OrbDSound.h"
#include "System.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_Option.h"
#include "_Initialize.h"

#include <cstdio>

namespace {

// ---- controller settings --------------------------------------------------------------------

constexpr int kPadTitle = 72;
// Labels and values alternate from here: row r has its label at 73 + 2r and its value at 74 + 2r.
// Row 7 thus ends at 88, which is kPadVibration, just before the single items 89 and 90.
constexpr int kPadFirstLabel = 73;
constexpr int kPadVibration = 88;
constexpr int kPadDefaults = 89;
constexpr int kPadBack = 90;
// Eight label and value pairs plus two single rows. The first seven rows double as slots, so a
// cursor below kPadSlots indexes GameConfig.buttons directly.
constexpr int kPadRows = 10;
constexpr int kPadPairs = 8;
constexpr int kPadSlots = 7;
constexpr int kPadHelp = 46;
constexpr int kFirstPadButton = 4;
// The sixteenth pad button (virtual 19) cannot be assigned.
constexpr int kLastAssignable = 18;

// The y values are where the slide-in ends, and leaveDelay is the wait before the row slides out
// again. Button icons sit 10 below their label; the vibration value is text and shares its label's
// y.
struct PadRow {
    const char* label;
    int labelY;
    int valueY;
    int frames;
    int leaveDelay;
};
constexpr PadRow kPadRow[kPadPairs] = {
    {"Accept", 88, 98, 30, 0},
    {"Cancel", 108, 118, 34, 3},
    {"Fire: Gatling Weapon", 148, 158, 38, 9},
    {"Fire: Winder", 168, 178, 42, 12},
    {"Fire: Lock-on", 188, 198, 46, 15},
    {"BIT Control / Skip Cutscene", 208, 218, 50, 18},
    {"Pause", 228, 238, 54, 21},
    {"Vibration", 268, 268, 58, 21},
};
constexpr int kPadDefaultsY = 308;
constexpr int kPadBackY = 328;
// Slots 0 and 1 are the menu group, 2 to 6 the game group. Buttons 4 and 5 occur in both, because
// a button has to be unique only within its group.
constexpr u8 kDefaultButtons[kPadSlots] = {4, 5, 4, 5, 6, 7, 8};

// ---- system settings ----------------------------------------------------------------------

constexpr int kSysTitle = 91;
constexpr int kSysMusicBar = 92;
constexpr int kSysSeBar = 93;
// Row r has its label at 94 + 2r and its value at 95 + 2r, so ten pairs fill 94 to 113 and the
// single rows follow at 114 and 115.
constexpr int kSysFirstLabel = 94;
constexpr int kSysDefaults = 114;
constexpr int kSysBack = 115;
constexpr int kSysMessage = 185;
constexpr int kSysRows = 12;
constexpr int kSysPairs = 10;
constexpr int kSysHelp = 56;

struct SysRow {
    const char* label;
    int y;
    int frames;
    int leaveDelay;
};
constexpr SysRow kSysRow[kSysPairs] = {
    {"Language", 88, 30, 0},        {"Resolution", 112, 34, 0},        {"Full Screen", 136, 38, 0},
    {"FPS Display", 160, 42, 3},    {"Blur Effects", 184, 46, 6},      {"Anti-aliasing", 208, 50, 9},
    {"Graphics Quality", 232, 54, 12}, {"Music Volume", 256, 58, 15}, {"Sound Effects Volume", 280, 62, 15},
    {"Anaglyph", 304, 66, 15},
};
constexpr int kSysDefaultsY = 340;
constexpr int kSysBackY = 364;

// The values are cursor positions, indices into kSysRow and the r of the item numbers at once. A
// new row therefore moves the table, the counts and the item constants with it.
enum : s32 {
    SYS_LANGUAGE = 0,
    SYS_RESOLUTION = 1,
    SYS_FULLSCREEN = 2,
    SYS_FPS = 3,
    SYS_BLUR = 4,
    SYS_ANTIALIAS = 5,
    SYS_QUALITY = 6,
    SYS_MUSIC = 7,
    SYS_SE = 8,
    SYS_ANAGLYPH = 9,
    SYS_DEFAULTS = 10,
    SYS_BACK = 11,
};

// Indexed by GameConfig.resolution, which is one less than the display mode. The settings row
// steps only within 0 to 4, so the last three sizes merely name a value that is already stored.
constexpr const char* kResolutionText[] = {"640x480",   "800x600", "1024x768", "1280x960",
                                           "1600x1200", "848x480", "1280x720", "1920x1080"};
// The settings row steps within 0 to 2, which is Off, x2 and x4; the higher entries name a level
// that came from elsewhere.
constexpr const char* kAntialiasText[] = {"Off", "x2", "x4", "x6", "x8", "x16"};
constexpr const char* kQualityText[] = {"Minimum", "Medium", "Maximum"};

u32 Rgba(int r, int g, int b, int a)
{
    return KIV_MakeARGB(r, g, b, a);
}

const char* OnOff(bool on)
{
    return on ? "On" : "Off";
}

void SetValue(int item, const char* text)
{
    MenuItem_SetText(item, -1.0f, text);
}

Orb::System* Settings()
{
    return Orb::System::mpInstance;
}

// Asks the running system and not the configuration, since a requested switch is carried out later
// and the two can differ until then.
bool SystemFullScreen()
{
    return Settings()->checkFlag(Orb::SYSTEM_FLAG_FULLSCREEN) != 0;
}

// Greys every row before pulsing the chosen one, so no caller has to remember which row was lit.
// The bar lies 18 below the label: row 2 at y 148 puts it at 166.
void PadHighlight(int row)
{
    for (int item = kPadFirstLabel; item <= kPadBack; ++item) {
        Title_GreyRow(item, 10);
    }
    int first;
    if (row < kPadPairs) {
        first = kPadFirstLabel + 2 * row;
        Title_PulseRow(first);
        Title_PulseRow(first + 1);
    } else {
        first = row == 8 ? kPadDefaults : kPadBack;
        Title_PulseRow(first);
    }
    Title_PlaceBar(TITLE_ITEM_BAR, MenuItem_GetY(first) + 18, 45);
}

// Works like PadHighlight. The greying starts at the first label, so the volume bars at 92 and 93
// keep their green.
void SysHighlight(int row)
{
    for (int item = kSysFirstLabel; item <= kSysBack; ++item) {
        Title_GreyRow(item, 10);
    }
    int first;
    if (row < kSysPairs) {
        first = kSysFirstLabel + 2 * row;
        Title_PulseRow(first);
        Title_PulseRow(first + 1);
    } else {
        first = row == SYS_DEFAULTS ? kSysDefaults : kSysBack;
        Title_PulseRow(first);
    }
    Title_PlaceBar(TITLE_ITEM_BAR, MenuItem_GetY(first) + 18, 45);
}

// Shared by both screens; helpBase and highlight supply what differs. With up and down in the same
// frame both steps are taken, and highlight runs once, on the row that results.
void MoveCursor(TitleState* state, int rows, int helpBase, void (*highlight)(int))
{
    const bool up = Input_ButtonPushedOrRepeat(0, false);
    const bool down = Input_ButtonPushedOrRepeat(1, false);
    if (up) {
        Value_StepInt(&state->cursor, 0, rows - 1, -1, 1);
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(helpBase, state->cursor));
        Title_PlaySe(TITLE_SE_SELECT);
    }
    if (down) {
        Value_StepInt(&state->cursor, 0, rows - 1, 1, 1);
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(helpBase, state->cursor));
        Title_PlaySe(TITLE_SE_SELECT);
    }
    if (up || down) {
        highlight(state->cursor);
    }
}

// Music is user volume 0, sound effects 1 and 3.
void ApplyVolume(f32 volume, bool music)
{
    // The cast cuts off the fraction, so 0.555 is passed on as 55.
    const unsigned value = static_cast<unsigned>(static_cast<int>(volume * 100.0f));
    if (music) {
        OXSND_SetUserVolume(0, value);
    } else {
        OXSND_SetUserVolume(1, value);
        OXSND_SetUserVolume(3, value);
    }
}

// Truncates exactly as ApplyVolume does, so the percentage shown is the number the sound system
// received. A volume of 0.5 gives " 50%" and a bar 75 wide; a full bar is 150.
void SetVolumeValue(int valueItem, int barItem, f32 volume)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%3d%%", static_cast<int>(volume * 100.0f));
    SetValue(valueItem, text);
    MenuItem_SetSize(barItem, static_cast<int>(volume * 150.0f), 8);
}

// Whether resolution r (display mode r + 1) fits the desktop: in a window
// with its frame, so that the whole menu stays on the screen; in full
// screen the picture itself.
bool ResolutionFits(int resolution)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (Settings()->checkFlag(Orb::SYSTEM_FLAG_FULLSCREEN)) {
        const Orb::DisplayModeSize& size = Orb::DisplayModeTable[resolution + 1];
        return static_cast<int>(size.width) <= width && static_cast<int>(size.height) <= height;
    }
    // Comparing indices is enough here because the five sizes on offer grow in both width and
    // height with the index.
    return resolution <= static_cast<int>(App_FittingResolution(width, height));
}

// The next resolution in the table's order, with wrap-around, that fits the
// desktop; the current one stays on offer though it may not fit.
int StepResolution(int current, int step)
{
    // Entry 0 is taken without a fit test, which guarantees an end to the loop. With a desktop
    // that fits entries up to 2, a step up from 2 skips 3 and 4 and yields 0, while a step down
    // from 0 skips 4 and 3 and yields 2.
    int resolution = current;
    do {
        Value_StepInt(&resolution, 0, 4, step, 1);
    } while (resolution != current && resolution != 0 && !ResolutionFits(resolution));
    return resolution;
}

// The display mode for resolution r is entry r + 1. A full-screen display
// without the mode makes the reset fall back to 640 x 480.
bool ApplyResolution()
{
    const u32 mode = GameConfig.resolution + 1;
    Settings()->setResolution(mode);
    App_ResetDevice();
    // The reset may replace mDisplayMode, so reading it back afterwards is the test of success.
    if (Settings()->mDisplayMode == mode) {
        return true;
    }
    // The caller refreshes the values next, and with 0 stored the row names 640x480 instead of the
    // refused size.
    GameConfig.resolution = 0;
    Settings()->setResolution(mode);
    App_ResetDevice();
    Orb::Logger::Log("not supported!![Type:%d]", mode);
    return false;
}

} // namespace

// ---- controller settings --------------------------------------------------------------------

void CONPAD_ShowButtons()
{
    for (int slot = 0; slot < kPadSlots; ++slot) {
        const int b = GameConfig.buttons[slot];
        // The second modulo keeps the cell within 0 to 10 even for a stored value below 4: 0 gives
        // -4, then 7.
        const int cell = ((b - kFirstPadButton) % 11 + 11) % 11;
        const int row = b >= 14 ? 1 : 0;
        const int item = kPadFirstLabel + 1 + 2 * slot;
        MenuItem_SetImage(item, CommonImages[0], 24 * cell, 24 * row, 24, 24);
        MenuItem_SetSize(item, 20, 20);
    }
    // Vibration is a row without a slot, so it gets text where the others get an icon.
    SetValue(kPadVibration, OnOff(GameConfig.vibration == 1));
}

// Works on the defaults like this: slot 2 holds 4, and pressing 6 finds 6 in slot 4, so slot 4
// receives 4 and slot 2 receives 6. Slot 0 keeps its 4, being in the other group. Pressing the
// slot's own button swaps nothing but still plays the sound.
void CONPAD_AssignButton(TitleState*, int slot)
{
    int pressed = -1;
    for (int b = kFirstPadButton; b <= kLastAssignable; ++b) {
        if (KIV_GetButton(b) == KIV_BUTTON_PRESSED) {
            pressed = b;
            break;
        }
    }
    if (pressed < 0) {
        return;
    }
    const int groupFirst = slot < 2 ? 0 : 2;
    const int groupLast = slot < 2 ? 1 : kPadSlots - 1;
    for (int other = groupFirst; other <= groupLast; ++other) {
        if (other != slot && GameConfig.buttons[other] == pressed) {
            // The old button must be handed over before the slot is overwritten below. One swap
            // suffices while the group holds no duplicates.
            GameConfig.buttons[other] = GameConfig.buttons[slot];
            break;
        }
    }
    GameConfig.buttons[slot] = static_cast<u8>(pressed);
    CONPAD_ShowButtons();
    Title_PlaySe(TITLE_SE_DECIDE);
}

// Every pair is created at y 88 and slides down to its own row; the last argument marks row 0,
// where the cursor starts.
void CONPAD_Initialize(TitleState* state)
{
    state->cursor = 0;
    MenuItem_Create(kPadTitle, 250, 48);
    MenuItem_SetText(kPadTitle, 0.5f, "- Controller Settings -");
    for (int row = 0; row < kPadPairs; ++row) {
        const int label = kPadFirstLabel + 2 * row;
        const int value = label + 1;
        const int valueX = row == 7 ? 420 : 438;
        Title_TextRow(label, 150, 88, kPadRow[row].label);
        MenuItem_Create(value, valueX, 88);
        Title_SlideInPair(label, 150, kPadRow[row].labelY, value, valueX, kPadRow[row].valueY, kPadRow[row].frames,
                          row == 0);
    }
    Title_TextRow(kPadDefaults, 240, kPadDefaultsY, "Restore Defaults");
    Title_FadeInGrey(kPadDefaults, 62);
    Title_TextRow(kPadBack, 300, kPadBackY, "Back");
    Title_FadeInGrey(kPadBack, 62);

    MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kPadHelp, state->cursor));
    // Has to follow the loop, because it puts images and sizes on the value items created there.
    CONPAD_ShowButtons();
    // 106 is row 0's y of 88 plus the 18 that PadHighlight adds, so the bar starts where the first
    // highlight would place it.
    MenuItem_SetPos(TITLE_ITEM_BAR, 320, 106);
    MenuItem_Scale(TITLE_ITEM_BAR, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
}

// What a button does depends on the row. On rows 0 to 6 it is assigned, so neither Accept nor
// Cancel acts there, and the screen can be left only from rows 8 and 9.
void CONPAD_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    const s32 row = state->cursor;
    if (row < kPadSlots) {
        // The Accept and Cancel buttons too are just buttons to assign here.
        CONPAD_AssignButton(state, row);
    } else if (row == 7) {
        // With two states there is no direction to respect: Accept, left and right all toggle.
        if (Input_ActionPushed(0, false) || Input_ButtonPushedOrRepeat(2, false) || Input_ButtonPushedOrRepeat(3, false)) {
            GameConfig.vibration = GameConfig.vibration == 0 ? 1 : 0;
            KIV_EnableVibration(GameConfig.vibration == 1 ? 1 : 0);
            CONPAD_ShowButtons();
            Title_PlaySe(TITLE_SE_DECIDE);
        }
    } else if (row == 8) {
        for (int b = kFirstPadButton; b <= kLastAssignable; ++b) {
            // Any assignable button restores the defaults except the present Cancel button, which
            // is left for the exit test below. The return keeps that test from running right after
            // the change: with Cancel on 6, pressing 5 restores 5 as Cancel within this very
            // frame.
            if (b != GameConfig.buttons[1] && KIV_GetButton(b) == KIV_BUTTON_PRESSED) {
                for (int slot = 0; slot < kPadSlots; ++slot) {
                    GameConfig.buttons[slot] = kDefaultButtons[slot];
                }
                CONPAD_ShowButtons();
                Title_PlaySe(TITLE_SE_DECIDE);
                return;
            }
        }
    } else if (Input_ActionPushed(0, false)) {
        Title_RequestStep(TITLE_STEP_OPTION);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    // The limit to rows 8 and 9 keeps Cancel assignable on the slot rows above.
    if (row >= 8 && Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_OPTION);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    // An assignment or toggle does not return, so the cursor can still move in the same frame.
    MoveCursor(state, kPadRows, kPadHelp, PadHighlight);
}

void CONPAD_Release(TitleState*)
{
    // The heading, row 0 and the two single rows close together; the loop below therefore begins
    // at row 1 and closes each further row 3 later, from 23 up to 41.
    for (int item : {kPadTitle, kPadFirstLabel, kPadFirstLabel + 1, kPadDefaults, kPadBack}) {
        MenuItem_Close(item, 20);
    }
    for (int row = 1; row < kPadPairs; ++row) {
        MenuItem_Close(kPadFirstLabel + 2 * row, 20 + 3 * row);
        MenuItem_Close(kPadFirstLabel + 2 * row + 1, 20 + 3 * row);
    }
    // Label and value slide 160 towards each other: the label from 150 to 310, an icon from 438 to
    // 278, the vibration text from 420 to 260.
    for (int row = 0; row < kPadPairs; ++row) {
        const int label = kPadFirstLabel + 2 * row;
        const int delay = kPadRow[row].leaveDelay;
        if (row == 7) {
            MenuItem_MoveTo(label, 310, 248, delay, 30, -5);
            MenuItem_MoveTo(label + 1, 260, 260, delay, 30, -5);
        } else {
            MenuItem_MoveTo(label, 310, kPadRow[row].labelY, delay, 30, -5);
            MenuItem_MoveTo(label + 1, 278, kPadRow[row].valueY + 2, delay, 30, -5);
        }
    }
}

// ---- system settings ----------------------------------------------------------------------

void CONSYS_ShowValues()
{
    const ConfigRecord& config = GameConfig;
    SetValue(kSysFirstLabel + 1, config.language == 0 ? "Japanese" : config.language == 1 ? "English" : "Unknown");
    // An index beyond the table leaves the item's text as it was instead of reading past the end;
    // antialiasing and quality are guarded likewise.
    if (config.resolution < std::size(kResolutionText)) {
        SetValue(kSysFirstLabel + 3, kResolutionText[config.resolution]);
    }
    SetValue(kSysFirstLabel + 5, OnOff(SystemFullScreen()));
    SetValue(kSysFirstLabel + 7, OnOff(config.flags & CONFIG_FLAG_SHOW_FPS));
    // The flag records that blur is off, so the text is its inverse.
    SetValue(kSysFirstLabel + 9, OnOff(!(config.flags & CONFIG_FLAG_BLUR_OFF)));
    if (config.antialias < std::size(kAntialiasText)) {
        SetValue(kSysFirstLabel + 11, kAntialiasText[config.antialias]);
    }
    if (config.quality < std::size(kQualityText)) {
        SetValue(kSysFirstLabel + 13, kQualityText[config.quality]);
    }
    SetVolumeValue(kSysFirstLabel + 15, kSysMusicBar, config.musicVolume);
    SetVolumeValue(kSysFirstLabel + 17, kSysSeBar, config.seVolume);
    SetValue(kSysFirstLabel + 19, OnOff(config.flags & CONFIG_FLAG_ANAGLYPH));
}

// Creates the bars and empty value texts first and fills them all through CONSYS_ShowValues at the
// end, which needs those items to be there.
void CONSYS_Initialize(TitleState* state)
{
    Orb::Logger::Log("CONSYS_Initialize");
    state->cursor = 0;
    MenuItem_Create(kSysTitle, 305, 48);
    MenuItem_SetText(kSysTitle, 0.5f, "- System Settings -");

    // Each bar lies 12 below its row's y, 256 and 280, and takes that row's 58 or 62 frames, so
    // bar and text arrive together.
    const int barY[2] = {268, 292};
    const int barFrames[2] = {58, 62};
    for (int i = 0; i < 2; ++i) {
        const int bar = kSysMusicBar + i;
        MenuItem_Create(bar, 360, 88);
        MenuItem_SetAnchor(bar, 3);
        MenuItem_MoveTo(bar, 360, barY[i], 0, barFrames[i], -2);
        MenuItem_FadeColor(bar, Rgba(0, 255, 0, 0), Rgba(0, 255, 0, 128), barFrames[i], false, true);
    }

    for (int row = 0; row < kSysPairs; ++row) {
        const int label = kSysFirstLabel + 2 * row;
        const int value = label + 1;
        const int valueX = (row == SYS_MUSIC || row == SYS_SE) ? 410 : 354;
        Title_TextRow(label, 142, 88, kSysRow[row].label);
        Title_TextRow(value, valueX, 88, "");
        Title_SlideInPair(label, 142, kSysRow[row].y, value, valueX, kSysRow[row].y, kSysRow[row].frames,
                          row == 0);
    }
    Title_TextRow(kSysDefaults, 240, kSysDefaultsY, "Restore Defaults");
    Title_FadeInGrey(kSysDefaults, 70);
    Title_TextRow(kSysBack, 300, kSysBackY, "Back");
    Title_FadeInGrey(kSysBack, 70);

    MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kSysHelp, state->cursor));
    MenuItem_SetPos(TITLE_ITEM_BAR, 320, 106);
    MenuItem_Scale(TITLE_ITEM_BAR, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    CONSYS_ShowValues();
}

// Left and right change the selected row's value at once, without a confirmation; only the
// defaults and back rows wait for Accept. The configuration is what the screen shows, so a result
// the device alters is written back into it before the refresh.
void CONSYS_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    ConfigRecord& config = GameConfig;
    const bool left = Input_ButtonPushedOrRepeat(2, false);
    const bool right = Input_ButtonPushedOrRepeat(3, false);
    const bool side = left || right;
    // Right wins when both directions are down; the value counts only where side is set.
    const int step = right ? 1 : -1;
    switch (state->cursor) {
    case SYS_LANGUAGE:
        if (side) {
            Title_PlaySe(TITLE_SE_SELECT);
            config.language ^= 1;
            Settings()->mLanguage = config.language;
            CONSYS_ShowValues();
            // The help line still holds text fetched under the former language, so it is fetched
            // again once mLanguage has changed.
            MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kSysHelp, state->cursor));
        }
        break;
    case SYS_RESOLUTION:
        if (side) {
            Title_PlaySe(TITLE_SE_SELECT);
            int resolution = static_cast<int>(config.resolution);
            if (left) {
                resolution = StepResolution(resolution, -1);
            }
            if (right) {
                resolution = StepResolution(resolution, 1);
            }
            // Must be stored first, as ApplyResolution takes the size from GameConfig. It may also
            // put 0 there, which the refresh after it then shows.
            config.resolution = static_cast<u32>(resolution);
            Title_StatusMessage(kSysMessage, ApplyResolution(), 3, 4);
            CONSYS_ShowValues();
        }
        break;
    case SYS_FULLSCREEN:
        if (side) {
            App_RequestScreenModeSwitch();
            Title_PlaySe(TITLE_SE_SELECT);
        }
        // The value follows the switch once the render has made it.
        if (SystemFullScreen()) {
            // Runs in every frame spent on this row, not just on a press, because the switch
            // completes some time after the request.
            config.flags |= CONFIG_FLAG_FULLSCREEN;
        } else {
            config.flags &= ~CONFIG_FLAG_FULLSCREEN;
        }
        CONSYS_ShowValues();
        break;
    case SYS_FPS:
    case SYS_BLUR:
    case SYS_ANAGLYPH:
        if (side) {
            static constexpr u32 kBits[3] = {CONFIG_FLAG_SHOW_FPS, CONFIG_FLAG_BLUR_OFF, CONFIG_FLAG_ANAGLYPH};
            // The first two rows are neighbours and give 0 and 1 by subtraction. Anaglyph is row
            // 9, where the subtraction would give 6, past the end of the array, hence its own
            // case.
            config.flags ^= kBits[state->cursor == SYS_ANAGLYPH ? 2 : state->cursor - SYS_FPS];
            if (state->cursor == SYS_ANAGLYPH && config.antialias != 0) {
                // Anaglyph drawing takes no multisampling.
                config.antialias = 0;
                Settings()->mAntialiasType = 0;
                App_ResetDevice();
            }
            CONSYS_ShowValues();
            Title_PlaySe(TITLE_SE_SELECT);
        }
        break;
    case SYS_ANTIALIAS:
        if (side) {
            int level = static_cast<int>(config.antialias);
            Value_StepInt(&level, 0, 2, step, 1);
            config.antialias = static_cast<u32>(level);
            Title_PlaySe(TITLE_SE_SELECT);
            if (!(config.flags & CONFIG_FLAG_ANAGLYPH)) {
                // The reset keeps the highest level the device takes.
                Settings()->mAntialiasType = config.antialias;
                App_ResetDevice();
            }
            // The system's level decides what is kept. With anaglyph on, no reset is made:
            // stepping from 0 to 1 finds the system still at 0, reports failure and puts 0 back.
            const u32 now = Settings()->mAntialiasType;
            const bool done = config.antialias == now;
            if (!done) {
                Orb::Logger::Log("not supported!![Type:%d]", Orb::System::getMultiSample(now));
            }
            Title_StatusMessage(kSysMessage, done, 3, 4);
            config.antialias = now;
            CONSYS_ShowValues();
        }
        break;
    case SYS_QUALITY:
        if (side) {
            int quality = static_cast<int>(config.quality);
            Value_StepInt(&quality, 0, 2, step, 1);
            // Quality is only stored; unlike resolution and antialiasing it needs no device reset.
            config.quality = static_cast<u32>(quality);
            CONSYS_ShowValues();
            Title_PlaySe(TITLE_SE_SELECT);
        }
        break;
    case SYS_MUSIC:
    case SYS_SE:
        if (side) {
            const bool music = state->cursor == SYS_MUSIC;
            f32& volume = music ? config.musicVolume : config.seVolume;
            // One press or repeat moves the volume by one percent and stops at 0 or 1 without
            // wrapping.
            volume = KIV_AddClampF(volume, 0.01f * static_cast<f32>(step), 0.0f, 1.0f);
            ApplyVolume(volume, music);
            CONSYS_ShowValues();
            Title_PlaySe(TITLE_SE_SELECT);
        }
        break;
    case SYS_DEFAULTS:
        if (Input_ActionPushed(0, false)) {
            // Language, full screen, the FPS display and anaglyph are left as they are. Quality 1
            // is "Medium".
            config.flags &= ~CONFIG_FLAG_BLUR_OFF;
            config.musicVolume = 1.0f;
            config.seVolume = 1.0f;
            config.resolution = 0;
            config.quality = 1;
            config.antialias = 0;
            OXSND_SetUserVolume(0, 100);
            OXSND_SetUserVolume(1, 100);
            OXSND_SetUserVolume(3, 100);
            CONSYS_ShowValues();
            Title_PlaySe(TITLE_SE_DECIDE);
            // Display mode 1 is resolution 0. Mode and antialiasing are both set before the reset,
            // so a single reset applies them.
            Settings()->setResolution(1);
            Settings()->mAntialiasType = 0;
            App_ResetDevice();
        }
        break;
    case SYS_BACK:
        if (Input_ActionPushed(0, false)) {
            Title_RequestStep(TITLE_STEP_OPTION);
            Title_PlaySe(TITLE_SE_CANCEL);
            return;
        }
        break;
    default:
        break;
    }
    // No row here takes arbitrary buttons, so Cancel leaves from all of them, unlike on the
    // controller screen.
    if (Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_OPTION);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    MoveCursor(state, kSysRows, kSysHelp, SysHighlight);
}

void CONSYS_Release(TitleState*)
{
    Orb::Logger::Log("CONSYS_Release");
    // Row 0 closes with the heading and the single rows, so the staggered loop further down starts
    // at row 1.
    for (int item : {kSysTitle, kSysFirstLabel, kSysFirstLabel + 1, kSysDefaults, kSysBack}) {
        MenuItem_Close(item, 20);
    }
    MenuItem_Close(kSysMusicBar, 35);
    MenuItem_Close(kSysSeBar, 38);
    for (int row = 1; row < kSysPairs; ++row) {
        MenuItem_Close(kSysFirstLabel + 2 * row, 20 + 3 * row);
        MenuItem_Close(kSysFirstLabel + 2 * row + 1, 20 + 3 * row);
    }
    // Labels move from 142 to 302 and most values from 354 to 194, again 160 towards each other;
    // the volume texts start at 410 and end at 194 too.
    for (int row = 0; row < kSysPairs; ++row) {
        const int delay = kSysRow[row].leaveDelay;
        MenuItem_MoveTo(kSysFirstLabel + 2 * row, 302, kSysRow[row].y, delay, 30, -5);
        MenuItem_MoveTo(kSysFirstLabel + 2 * row + 1, 194, kSysRow[row].y, delay, 30, -5);
    }
    // The bars are not part of the row pairs and need their own moves.
    MenuItem_MoveTo(kSysMusicBar, 160, 244, 12, 30, -5);
    MenuItem_MoveTo(kSysSeBar, 160, 268, 15, 30, -5);
}
