/*
 * Runs three settings screens, the options list, the game settings and the choices made before a
 * game, along with the row helpers they share. Input changes GameConfig directly, and the
 * ShowValues functions then write the stored values back into the menu items, so cancelling a
 * screen does not undo anything. The options list opens the sub-screens and keeps its panel and
 * bar up for them; the configuration is saved when that list is left for the menu. Rows are found
 * by arithmetic on item numbers, so the order of the item constants is part of the logic.
 */
#include "Title/Title_Option.h"

#include "GlobalText.h"
#include "Main/Main_Input.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "Main/Main_Score.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_MenuItem.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kImageFrame = 3; // TITLE04
constexpr int kItemHeading = 182;
constexpr int kItemSaveMessage = 184;

const u32 kWhite = 0xFFFFFFFF;
const u32 kLightBlue = KIV_MakeARGB(108, 160, 255, 255);
const u32 kGrey = KIV_MakeARGB(192, 192, 192, 255);

// ---- options ----------------------------------------------------------------------------

constexpr int kOptionFirstItem = 67;
// The rows use the items 67 to 71, one each, in the order of kOptionRow and kOptionText.
constexpr int kOptionRows = 5;
constexpr int kOptionHelp = 41;
// x and y are where a row comes to rest, slide is the number of frames it takes to get there, and
// leaveX is where it drifts to while it fades out.
struct OptionRow {
    int x;
    int y;
    int slide;
    int leaveX;
};
constexpr OptionRow kOptionRow[kOptionRows] = {
    {225, 100, 30, 335}, {235, 132, 40, 320}, {245, 164, 50, 330}, {250, 196, 60, 330}, {300, 260, 70, 380},
};
// The null entry marks the row whose text and x position OPTION_Initialize builds from the player
// name.
constexpr const char* kOptionText[kOptionRows] = {"Controller Settings", "System Settings", "Game Settings", nullptr,
                                                  "Back"};

// ---- game settings ----------------------------------------------------------------------

constexpr int kGameSetTitle = 116;
// Labels and values alternate from here: row 2 has its label at 121 and its value at 122. Six
// pairs end at 128, directly before the two single rows, and GAMESET_Update greys the whole range
// in one loop.
constexpr int kGameSetFirstLabel = 117;
constexpr int kGameSetDefaults = 129;
constexpr int kGameSetBack = 130;
constexpr int kGameSetPairs = 6;
constexpr int kGameSetRows = 8;
constexpr int kGameSetHelp = 68;
// Places one label with its value. frames is the length of the slide in, leaveDelay the wait
// before the slide out.
struct GameSetRow {
    const char* label;
    int y;
    int frames;
    int leaveDelay;
};
constexpr GameSetRow kGameSetRow[kGameSetPairs] = {
    {"Credits", 88, 30, 0},         {"Shields", 112, 34, 3},           {"Extend", 136, 38, 6},
    {"Hitbox Display", 160, 42, 9}, {"Character Portraits", 184, 46, 9}, {"Story Text", 208, 50, 9},
};
constexpr int kGameSetDefaultsY = 256;
constexpr int kGameSetBackY = 304;

// ---- pre-game settings --------------------------------------------------------------------

constexpr int kPlaySetDim = 26;
constexpr int kPlaySetBand = 163;
constexpr int kPlaySetLine = 164;
constexpr int kPlaySetTitle = 165;
constexpr int kPlaySetCutscene = 166;
constexpr int kPlaySetCutsceneValue = 167;
constexpr int kPlaySetFighter = 168;
constexpr int kPlaySetFighterValue = 169;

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

// Fighter 0, like any number other than 1 and 2, needs no unlock bit; the search in PLAYSET_Update
// depends on that to come to an end.
bool FighterUnlocked(int fighter)
{
    if (fighter == 1) {
        return (GameConfig.unlockFlags & CONFIG_UNLOCK_OVERDRIVE) != 0;
    }
    if (fighter == 2) {
        return (GameConfig.unlockFlags & CONFIG_UNLOCK_EXTRA_FIGHTER) != 0;
    }
    return true;
}

// Rows 0 to 5 take their height from the table; row 6 restores the defaults and row 7 goes back.
int GameSetLabelY(int row)
{
    if (row < kGameSetPairs) {
        return kGameSetRow[row].y;
    }
    return row == 6 ? kGameSetDefaultsY : kGameSetBackY;
}

// A setting lights up as a label and value pair, the last two rows as a single item. The caller
// has to grey the previous row, since nothing is reset here.
void HighlightGameSetRow(int row)
{
    if (row < kGameSetPairs) {
        Title_PulseRow(kGameSetFirstLabel + 2 * row);
        Title_PulseRow(kGameSetFirstLabel + 2 * row + 1);
    } else {
        Title_PulseRow(row == 6 ? kGameSetDefaults : kGameSetBack);
    }
}

} // namespace

void Title_PulseRow(int item)
{
    MenuItem_FadeColor(item, kWhite, kLightBlue, 20, true, true);
}

void Title_GreyRow(int item, int frames)
{
    MenuItem_FadeColorTo(item, kGrey, frames, false);
}

void Title_FadeInGrey(int item, int frames)
{
    // Starts from the same grey with zero alpha, so the row appears without a change of hue.
    MenuItem_FadeColor(item, Rgba(192, 192, 192, 0), kGrey, frames, false, true);
}

// Moves the bar at once and then lets it grow from zero width, so it seems to be drawn anew under
// the selected row.
void Title_PlaceBar(int item, int y, int frames)
{
    MenuItem_SetPos(item, 320, y);
    Title_PulseRow(item);
    MenuItem_Scale(item, 0.0f, 1.0f, 1.0f, 1.0f, 0, frames, -2);
}

// Both items must have been created before, as this only moves and colours them. The selected pair
// pulses from the start while the others fade in as grey.
void Title_SlideInPair(int label, int labelX, int labelY, int value, int valueX, int valueY, int frames,
                       bool selected)
{
    MenuItem_MoveTo(label, labelX, labelY, 0, frames, -2);
    MenuItem_MoveTo(value, valueX, valueY, 0, frames, -2);
    if (selected) {
        Title_PulseRow(label);
        Title_PulseRow(value);
    } else {
        Title_FadeInGrey(label, frames);
        Title_FadeInGrey(value, frames);
    }
}

void Title_TextRow(int item, int x, int y, const char* text)
{
    MenuItem_Create(item, x, y);
    MenuItem_SetText(item, -1.0f, text);
}

// Shows a message that needs no further care from the caller: it rests for 90 frames, slides to
// the bottom edge in 30 and is set up to close by itself. That lets OPTION_Release use it while
// its own step is ending.
void Title_StatusMessage(int item, bool success, int successText, int failureText)
{
    MenuItem_Create(item, 32, 455);
    MenuItem_SetText(item, 0.5f, GetGText(success ? successText : failureText, 0));
    MenuItem_FadeColorTo(item, success ? Rgba(0, 255, 128, 255) : Rgba(255, 0, 0, 255), 60, false);
    MenuItem_MoveTo(item, 32, 480, 90, 30, -5);
    MenuItem_CloseAfter(item, -1);
}

// ---- options ----------------------------------------------------------------------------

void OPTION_Initialize(TitleState* state)
{
    state->cursor = 0;
    for (int row = 0; row < kOptionRows; ++row) {
        const int item = kOptionFirstItem + row;
        int x = kOptionRow[row].x;
        char text[64];
        if (kOptionText[row]) {
            std::snprintf(text, sizeof(text), "%s", kOptionText[row]);
        } else {
            std::snprintf(text, sizeof(text), "Player Name [%s]", GameConfig.playerName);
            // Half a character width is taken off per letter, so the row stays roughly centred: a
            // name of 6 letters starts at x 220.
            x = 250 - 5 * static_cast<int>(strnlen(GameConfig.playerName, PLAYER_NAME_SIZE));
        }
        // All rows start at height 64 and fan out to their own places, the lower ones taking
        // longer.
        Title_TextRow(item, x, 64, text);
        MenuItem_MoveTo(item, x, kOptionRow[row].y, 0, kOptionRow[row].slide, -2);
    }
    MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kOptionHelp, 0));
    MenuItem_SetPos(TITLE_ITEM_BAR, 320, 118);
    MenuItem_Scale(TITLE_ITEM_BAR, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);

    Title_PulseRow(kOptionFirstItem);
    for (int row = 1; row < kOptionRows; ++row) {
        Title_FadeInGrey(kOptionFirstItem + row, 30 + 4 * row);
    }

    // state->step still names the step the player comes from. The panel and bar are built only on
    // entry from outside; on the way back from a sub-screen they are still up, because
    // OPTION_Release left them alone.
    if (state->step == TITLE_STEP_MENU || state->step == TITLE_STEP_NONAME) {
        MenuItem_Create(TITLE_ITEM_PANEL, 320, 212);
        MenuItem_SetSize(TITLE_ITEM_PANEL, 400, 360);
        MenuItem_Scale(TITLE_ITEM_PANEL, 1.5f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
        MenuItem_FadeColor(TITLE_ITEM_PANEL, Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 128), 30, false, true);

        // Full width at once: the new record's scale is 1.
        MenuItem_Create(TITLE_ITEM_BAR, 320, 118);
        MenuItem_SetSize(TITLE_ITEM_BAR, 400, 1);
        MenuItem_FadeColor(TITLE_ITEM_BAR, Rgba(255, 255, 255, 128), kLightBlue, 20, true, true);

        MenuItem_SetImage(kItemHeading, TitleImages[kImageFrame], 0, 192, 256, 48);
        MenuItem_SetSize(kItemHeading, 170, 32);
        MenuItem_Move(kItemHeading, -32, 16, 32, 16, 0, 30, -2);
        MenuItem_FadeColor(kItemHeading, 0x00FFFFFF, kWhite, 30, false, true);
        if (state->step == TITLE_STEP_NONAME) {
            // Only raises a flag; OPTION_Update turns it into a request on its first frame.
            state->flags |= TITLE_OPEN_NAME;
        }
    }
}

void OPTION_Update(TitleState* state)
{
    if (FrameCounter == 0 && (state->flags & TITLE_OPEN_NAME)) {
        // Cleared before the request, so coming back from the name entry does not open it again.
        state->flags &= ~TITLE_OPEN_NAME;
        Title_RequestStep(TITLE_STEP_NAME);
    }
    if (FrameCounter == 10) {
        state->flags |= TITLE_INPUT;
    }
    // The rows are still sliding during the first frames, so the bar follows the current height of
    // the selected one. At rest row 0 stands at 100 and the bar at 118.
    MenuItem_SetPos(TITLE_ITEM_BAR, 320, MenuItem_GetY(kOptionFirstItem + state->cursor) + 18);
    if (!(state->flags & TITLE_INPUT)) {
        return;
    }
    // Indexed by the cursor, so the order has to match the first four rows of kOptionText.
    static constexpr s32 kSubScreens[4] = {TITLE_STEP_PAD, TITLE_STEP_SYSTEM, TITLE_STEP_GAMESET, TITLE_STEP_NAME};
    const bool accept = Input_ActionPushed(0, false);
    if (accept && state->cursor < 4) {
        Title_RequestStep(kSubScreens[state->cursor]);
        Title_PlaySe(TITLE_SE_DECIDE);
        return;
    }
    // Accept gets this far only on the last row, so Back and the cancel button share one way out.
    if (accept || Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_MENU);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    const bool up = Input_ButtonPushedOrRepeat(0, false);
    const bool down = Input_ButtonPushedOrRepeat(1, false);
    if (up || down) {
        // Has to come before the cursor moves, while it still points at the row that loses the
        // highlight.
        Title_GreyRow(kOptionFirstItem + state->cursor, 10);
        if (up) {
            Value_StepInt(&state->cursor, 0, kOptionRows - 1, -1, 1);
        }
        if (down) {
            Value_StepInt(&state->cursor, 0, kOptionRows - 1, 1, 1);
        }
        const int item = kOptionFirstItem + state->cursor;
        Title_PulseRow(item);
        Title_PlaceBar(TITLE_ITEM_BAR, MenuItem_GetY(item) + 18, 45);
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kOptionHelp, state->cursor));
        Title_PlaySe(TITLE_SE_SELECT);
    }
}

void OPTION_Release(TitleState* state)
{
    for (int row = 0; row < kOptionRows; ++row) {
        const int item = kOptionFirstItem + row;
        MenuItem_Close(item, 30 + 4 * row);
        MenuItem_MoveTo(item, kOptionRow[row].leaveX, kOptionRow[row].y, 4 * row, 30, -5);
    }
    // A sub-screen goes on using the panel and the bar, so they are closed only on the way to the
    // menu. Saving waits for the same moment, which means that changes made in the game settings
    // or the name entry stay in memory until then.
    if (state->nextStep != TITLE_STEP_MENU) {
        return;
    }
    MenuItem_Close(TITLE_ITEM_PANEL, 30);
    MenuItem_Close(TITLE_ITEM_BAR, 30);
    MenuItem_Scale(TITLE_ITEM_PANEL, 1.0f, 1.0f, 1.5f, 1.0f, 0, 30, -5);
    MenuItem_Scale(TITLE_ITEM_BAR, 1.0f, 1.0f, 0.0f, 1.0f, 0, 30, -5);
    const bool saved = SaveData_Save(&GameConfig, true);
    Title_StatusMessage(kItemSaveMessage, saved, 1, 2);
}

// ---- game settings ----------------------------------------------------------------------

void GAMESET_ShowValues()
{
    char text[64];
    std::snprintf(text, sizeof(text), "%u", GameConfig.credits);
    // Values sit at the odd offsets from the first label: +1 for row 0, +3 for row 1, up to +11
    // for row 5.
    SetValue(kGameSetFirstLabel + 1, text);
    std::snprintf(text, sizeof(text), "%u/%u", GameConfig.initialShields, GameConfig.maxInitialShields);
    SetValue(kGameSetFirstLabel + 3, text);
    // The index is checked before the table is read. An index outside the table, or an entry that
    // is not positive, is shown as None.
    const s32 step = GameConfig.refillStep < EXTEND_STEP_COUNT ? ExtendStepTable[GameConfig.refillStep] : -1;
    if (step > 0) {
        std::snprintf(text, sizeof(text), "Every %d points", step);
        SetValue(kGameSetFirstLabel + 5, text);
    } else {
        SetValue(kGameSetFirstLabel + 5, "None");
    }
    SetValue(kGameSetFirstLabel + 7, OnOff(GameConfig.optionFlags & CONFIG_OPTION_HITBOX));
    SetValue(kGameSetFirstLabel + 9, OnOff(GameConfig.optionFlags & CONFIG_OPTION_PORTRAITS));
    // This bit means that the story text is off, so it is inverted for display, unlike the two
    // above.
    SetValue(kGameSetFirstLabel + 11, OnOff(!(GameConfig.optionFlags & CONFIG_OPTION_STORY_OFF)));
}

void GAMESET_Initialize(TitleState* state)
{
    state->cursor = 0;
    MenuItem_Create(kGameSetTitle, 315, 48);
    MenuItem_SetText(kGameSetTitle, 0.5f, "- Game Settings -");

    for (int row = 0; row < kGameSetPairs; ++row) {
        const int label = kGameSetFirstLabel + 2 * row;
        const int value = label + 1;
        // The value of row 2 is a whole phrase and starts 30 further left than the others.
        const int valueX = row == 2 ? 310 : 340;
        Title_TextRow(label, 126, 88, kGameSetRow[row].label);
        // Values are created empty; GAMESET_ShowValues fills them at the end, once all of these
        // items exist.
        Title_TextRow(value, valueX, 88, "");
        Title_SlideInPair(label, 126, kGameSetRow[row].y, value, valueX, kGameSetRow[row].y, kGameSetRow[row].frames,
                          row == 0);
    }
    Title_TextRow(kGameSetDefaults, 240, kGameSetDefaultsY, "Restore Defaults");
    Title_FadeInGrey(kGameSetDefaults, 54);
    Title_TextRow(kGameSetBack, 300, kGameSetBackY, "Back");
    Title_FadeInGrey(kGameSetBack, 58);

    MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kGameSetHelp, 0));
    // Row 0 rests at 88, and the bar lies 18 below its row, as in GameSetLabelY plus 18 further
    // down.
    MenuItem_SetPos(TITLE_ITEM_BAR, 320, 106);
    MenuItem_Scale(TITLE_ITEM_BAR, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    GAMESET_ShowValues();
}

void GAMESET_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    const bool left = Input_ButtonPushedOrRepeat(2, false);
    const bool right = Input_ButtonPushedOrRepeat(3, false);
    const bool accept = Input_ActionPushed(0, false);
    bool changed = false;
    // Row 0 has no case of its own, so the credits are displayed but cannot be changed here.
    switch (state->cursor) {
    case 1:
        if (left || right) {
            int shields = static_cast<int>(GameConfig.initialShields);
            const int before = shields;
            // The upper limit is not fixed but comes from the configuration, the same number that
            // is shown after the slash.
            const int most = static_cast<int>(GameConfig.maxInitialShields);
            if (left) {
                Value_StepInt(&shields, 0, most, -1, 0);
            }
            if (right) {
                Value_StepInt(&shields, 0, most, 1, 0);
            }
            GameConfig.initialShields = static_cast<u32>(shields);
            // Only a real change redraws the values and plays the sound.
            changed = shields != before;
        }
        break;
    case 2:
        if (left || right) {
            int step = static_cast<int>(GameConfig.refillStep);
            if (left) {
                Value_StepInt(&step, 0, EXTEND_STEP_COUNT - 1, -1, 1);
            }
            if (right) {
                Value_StepInt(&step, 0, EXTEND_STEP_COUNT - 1, 1, 1);
            }
            GameConfig.refillStep = static_cast<u32>(step);
            changed = true;
        }
        break;
    case 3:
    case 4:
    case 5:
        if (left || right) {
            static constexpr u32 kBits[3] = {CONFIG_OPTION_HITBOX, CONFIG_OPTION_PORTRAITS, CONFIG_OPTION_STORY_OFF};
            // Left and right both flip the bit, since a switch has just two states. Row 3 uses the
            // first entry of kBits, so the order has to follow the rows.
            GameConfig.optionFlags ^= kBits[state->cursor - 3];
            changed = true;
        }
        break;
    case 6:
        if (accept) {
            // Sets the hitbox display, the shields and the extend step; the other settings keep
            // their values. It redraws and plays its own sound, as changed stays false in this
            // case.
            GameConfig.optionFlags &= ~CONFIG_OPTION_HITBOX;
            GameConfig.initialShields = 2;
            GameConfig.refillStep = 1;
            GAMESET_ShowValues();
            Title_PlaySe(TITLE_SE_DECIDE);
        }
        break;
    case 7:
        if (accept) {
            Title_RequestStep(TITLE_STEP_OPTION);
            Title_PlaySe(TITLE_SE_CANCEL);
            // Returning here keeps the cancel test and the row movement below from acting in the
            // same frame.
            return;
        }
        break;
    default:
        break;
    }
    // Runs before the cancel test, so a value changed in the same frame is still shown.
    if (changed) {
        GAMESET_ShowValues();
        Title_PlaySe(TITLE_SE_SELECT);
    }
    if (Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_OPTION);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    const bool up = Input_ButtonPushedOrRepeat(0, false);
    const bool down = Input_ButtonPushedOrRepeat(1, false);
    if (up || down) {
        if (up) {
            Value_StepInt(&state->cursor, 0, kGameSetRows - 1, -1, 1);
        }
        if (down) {
            Value_StepInt(&state->cursor, 0, kGameSetRows - 1, 1, 1);
        }
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(kGameSetHelp, state->cursor));
        Title_PlaySe(TITLE_SE_SELECT);
        // Greys all rows instead of just the one left behind. The new highlight has to follow this
        // loop, or it would be wiped out at once.
        for (int item = kGameSetFirstLabel; item <= kGameSetBack; ++item) {
            Title_GreyRow(item, 10);
        }
        HighlightGameSetRow(state->cursor);
        Title_PlaceBar(TITLE_ITEM_BAR, GameSetLabelY(state->cursor) + 18, 45);
    }
}

void GAMESET_Release(TitleState*)
{
    // The title, the first pair and the two single rows go together; the loop below closes the
    // other pairs 3 frames apart. The panel and the bar belong to the options and stay.
    for (int item : {kGameSetTitle, kGameSetFirstLabel, kGameSetFirstLabel + 1, kGameSetDefaults, kGameSetBack}) {
        MenuItem_Close(item, 20);
    }
    for (int row = 1; row < kGameSetPairs; ++row) {
        MenuItem_Close(kGameSetFirstLabel + 2 * row, 20 + 3 * row);
        MenuItem_Close(kGameSetFirstLabel + 2 * row + 1, 20 + 3 * row);
    }
    for (int row = 0; row < kGameSetPairs; ++row) {
        const int y = kGameSetRow[row].y;
        // Labels move right from 126 to 286 and values left to 160, so the two columns cross while
        // they fade.
        MenuItem_MoveTo(kGameSetFirstLabel + 2 * row, 286, y, kGameSetRow[row].leaveDelay, 30, -5);
        MenuItem_MoveTo(kGameSetFirstLabel + 2 * row + 1, 160, y, kGameSetRow[row].leaveDelay, 30, -5);
    }
}

// ---- pre-game settings --------------------------------------------------------------------

void PLAYSET_ShowValues(TitleState* state)
{
    static constexpr const char* kCutscenes[2] = {"Original", "Remaster"};
    static constexpr const char* kFighters[3] = {"Standard", "Overdrive", "Bonus fighter"};
    const u32 cutscene = GameConfig.cutsceneType;
    const u32 fighter = GameConfig.fighterType;
    // The range checks keep a stored number without a name from reading past the arrays.
    SetValue(kPlaySetCutsceneValue, cutscene < 2 ? kCutscenes[cutscene] : "Unknown");
    SetValue(kPlaySetFighterValue, fighter < 3 ? kFighters[fighter] : "Unknown");
    // The help line explains the current value of the selected row, so it must be refreshed both
    // when a value changes and when the cursor moves.
    if (state->cursor == 0) {
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(15, static_cast<s32>(cutscene)));
    } else {
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(17, static_cast<s32>(fighter)));
    }
}

void PLAYSET_Initialize(TitleState* state)
{
    state->cursor = 0;

    MenuItem_Create(kPlaySetDim, 320, 240);
    MenuItem_SetSize(kPlaySetDim, 640, 480);
    MenuItem_FadeColor(kPlaySetDim, Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 160), 30, false, true);

    MenuItem_Create(kPlaySetBand, 320, 240);
    MenuItem_SetSize(kPlaySetBand, 640, 128);
    MenuItem_Scale(kPlaySetBand, 1.0f, 2.0f, 1.0f, 1.0f, 0, 30, -2);
    MenuItem_FadeColor(kPlaySetBand, Rgba(0, 32, 16, 0), Rgba(0, 32, 16, 192), 30, false, true);

    MenuItem_Create(kPlaySetLine, 320, 234);
    MenuItem_SetSize(kPlaySetLine, 640, 1);
    MenuItem_Scale(kPlaySetLine, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    Title_PulseRow(kPlaySetLine);

    Title_TextRow(kPlaySetTitle, 170, 184, "Settings");
    MenuItem_FadeColor(kPlaySetTitle, Rgba(255, 255, 0, 0), Rgba(255, 255, 0, 255), 30, false, true);
    Title_TextRow(kPlaySetCutscene, 150, 218, "Cutscene Type");
    Title_TextRow(kPlaySetCutsceneValue, 330, 218, "");
    Title_TextRow(kPlaySetFighter, 210, 242, "Fighter");
    Title_TextRow(kPlaySetFighterValue, 330, 242, "");
    Title_PulseRow(kPlaySetCutscene);
    Title_PulseRow(kPlaySetCutsceneValue);
    // The second pair is grey without a fade because the cursor always starts on the first one.
    MenuItem_SetColor(kPlaySetFighter, kGrey);
    MenuItem_SetColor(kPlaySetFighterValue, kGrey);

    PLAYSET_ShowValues(state);
}

void PLAYSET_Update(TitleState* state)
{
    if (FrameCounter == 10) {
        state->flags |= TITLE_INPUT;
    }
    // Comes before the input tests, so nothing further is read once this returns true after Accept
    // has started the fade.
    if (Title_LeaveWhenFaded(state)) {
        return;
    }
    if (!(state->flags & TITLE_INPUT)) {
        return;
    }
    if (Input_ActionPushed(0, false)) {
        Title_StartLeaving(state, TITLE_LEAVE_GAME, 255);
        Title_PlaySe(TITLE_SE_DECIDE);
        return;
    }
    if (Input_ActionPushed(1, false)) {
        // TITLE_FROM_SCENE remembers where the player came from. It is still set here because only
        // PLAYSET_Release clears it.
        Title_RequestStep((state->flags & TITLE_FROM_SCENE) ? TITLE_STEP_SCENE : TITLE_STEP_MENU);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    const bool left = Input_ButtonPushedOrRepeat(2, false);
    const bool right = Input_ButtonPushedOrRepeat(3, false);
    if (state->cursor == 0 && (left || right)) {
        int cutscene = static_cast<int>(GameConfig.cutsceneType);
        if (left) {
            Value_StepInt(&cutscene, 0, 1, -1, 1);
        }
        if (right) {
            Value_StepInt(&cutscene, 0, 1, 1, 1);
        }
        GameConfig.cutsceneType = static_cast<u32>(cutscene);
        PLAYSET_ShowValues(state);
        Title_PlaySe(TITLE_SE_SELECT);
    } else if (state->cursor == 1 && (left || right)) {
        const int before = static_cast<int>(GameConfig.fighterType);
        int fighter = before;
        // Fighter 0 is always available, so the search ends.
        do {
            Value_StepInt(&fighter, 0, 2, left ? -1 : 1, 1);
        } while (!FighterUnlocked(fighter));
        // Ending on the same fighter means that no other one was available, so there is neither a
        // redraw nor a sound.
        if (fighter != before) {
            GameConfig.fighterType = static_cast<u32>(fighter);
            PLAYSET_ShowValues(state);
            Title_PlaySe(TITLE_SE_SELECT);
        }
    }
    const bool up = Input_ButtonPushedOrRepeat(0, false);
    const bool down = Input_ButtonPushedOrRepeat(1, false);
    if (up || down) {
        if (up) {
            Value_StepInt(&state->cursor, 0, 1, -1, 1);
        }
        if (down) {
            Value_StepInt(&state->cursor, 0, 1, 1, 1);
        }
        for (int item = kPlaySetCutscene; item <= kPlaySetFighterValue; ++item) {
            Title_GreyRow(item, 10);
        }
        // Rows are 24 apart and the line lies 16 below its row: 234 for the first and 258 for the
        // second.
        MenuItem_SetPos(kPlaySetLine, 320, 234 + 24 * state->cursor);
        MenuItem_Scale(kPlaySetLine, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
        // Cursor 1 selects the items 168 and 169, so the two pairs have to keep consecutive
        // numbers starting with kPlaySetCutscene.
        Title_PulseRow(kPlaySetCutscene + 2 * state->cursor);
        Title_PulseRow(kPlaySetCutscene + 2 * state->cursor + 1);
        Title_PulseRow(kPlaySetLine);
        PLAYSET_ShowValues(state);
        Title_PlaySe(TITLE_SE_SELECT);
    }
}

void PLAYSET_Release(TitleState* state)
{
    MenuItem_Close(kPlaySetDim, 30);
    for (int item = kPlaySetBand; item <= kPlaySetFighterValue; ++item) {
        MenuItem_Close(item, 30);
    }
    MenuItem_ScaleTo(kPlaySetBand, 1.0f, 2.0f, 0, 30, -5);
    // The cursor and the help line are shared with the other title steps, so both are set for the
    // screen the player returns to. After a boss rush choice that is row 2, with the help text of
    // the same index.
    state->cursor = 0;
    if (state->flags & TITLE_FROM_SCENE) {
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(13, 0));
    } else {
        if (state->flags & TITLE_FROM_BOSSRUSH) {
            state->cursor = 2;
        }
        MenuItem_SetText(TITLE_ITEM_HELP, 0.6f, GetGText(5, state->cursor));
    }
    // Cleared last, since the lines above still read both flags; left set, they would misdirect
    // the next visit.
    state->flags &= ~(TITLE_FROM_SCENE | TITLE_FROM_BOSSRUSH);
}
