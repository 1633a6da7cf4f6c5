/*
 * Edits GameConfig.playerName in place with a cursor over a character grid and two further rows of
 * choices. PNAME_Initialize builds the menu items and resets the cursor, PNAME_Update turns input
 * into Append, RemoveLast or cursor steps, and PNAME_Release closes the items. After a successful
 * edit PNAME_ShowName sets the text, the cells and the caret again from the stored name, whose
 * length is measured anew rather than kept. In the shared TitleState, cursor holds the row,
 * startStage the grid column and startIndex the choice between Space and Backspace.
 */
#include "Title/Title_Name.h"

#include "GlobalText.h"
#include "_Initialize.h"
#include "KIV/KIV_Screen.h"
#include "KIV/KIV_Vector.h"
#include "Main/Main_Input.h"
#include "SaveData.h"
#include "Title/Title_MenuItem.h"

#include <cstring>

const char NameGrid[NAME_GRID_COLUMNS * NAME_GRID_ROWS + 1] =
    "abcdefghijklmnopqrstuvwxyz()ABCDEFGHIJKLMNOPQRSTUVWXYZ!?0123456789+-/_";

namespace {

const u32 kWhite = 0xFFFFFFFF;

constexpr int kItemHelp = 28;
constexpr int kItemOptionBar = 66;
constexpr int kItemHeading = 131;
// Each character of the name has its own cell item from here on. The cells must end before
// kItemCaret at 147, which leaves room for 15.
constexpr int kItemFirstCell = 132;
constexpr int kItemCaret = 147;
constexpr int kItemName = 148;
constexpr int kItemCursor = 149;
constexpr int kItemGrid = 150;
constexpr int kItemSpace = 151;
constexpr int kItemBackspace = 152;
constexpr int kItemOk = 153;
constexpr int kItemLegend = 154;
constexpr int kItemLegendText = 155;
constexpr int kItemAcceptIcon = 156;
constexpr int kItemCancelIcon = 157;
constexpr int kItemLast = 157;

// One byte of the buffer stays reserved for the terminator.
constexpr u32 kMaxName = PLAYER_NAME_SIZE - 1;
constexpr int kRowSpecial = 5;
constexpr int kRowOk = 6;

// The bound caps the result at kMaxName, even if no terminator is found before it.
u32 NameLength()
{
    return static_cast<u32>(strnlen(GameConfig.playerName, kMaxName));
}

// Clearing the top byte gives the same colour with zero alpha, so only the opacity changes during
// the fade.
void FadeIn(int item, u32 color, int frames)
{
    MenuItem_FadeColor(item, color & 0x00FFFFFF, color, frames, false, true);
}

void SetButtonIcon(int item, u8 button)
{
    const int row = button >= 14 ? 1 : 0;
    // Button code 4 has its tile at x 0, so code 6 is cut from x 48.
    MenuItem_SetImage(item, CommonImages[0], 24 * (button - 4), 24 * row, 24, 24);
    MenuItem_SetSize(item, 18, 18);
    FadeIn(item, kWhite, 30);
}

// Refuses a full name and reports it, so the caller stays silent. Otherwise the terminator lands
// at index kMaxName at the latest, the last byte of the buffer.
bool Append(char c)
{
    const u32 length = NameLength();
    if (length >= kMaxName) {
        return false;
    }
    GameConfig.playerName[length] = c;
    GameConfig.playerName[length + 1] = '\0';
    return true;
}

bool RemoveLast()
{
    const u32 length = NameLength();
    if (length == 0) {
        return false;
    }
    // Clears to the end of the buffer, not just one byte: with length 3 everything from index 2 on
    // becomes zero.
    std::memset(GameConfig.playerName + length - 1, 0, PLAYER_NAME_SIZE - (length - 1));
    return true;
}

void MoveCursor(const TitleState* state)
{
    // Column 3 of row 2 gives x 246 and y 210. Column 0 of row 0 gives the spot where
    // PNAME_Initialize creates the cursor.
    int x = 186 + 20 * state->startStage;
    int y = 138 + 36 * state->cursor;
    int frames = 8;
    f32 scale = 1.0f;
    const char* help = "";
    // The cursor item is 16 wide, so the scale stretches it to 64 for Space, about 98 for
    // Backspace and 48 for Ok.
    if (state->cursor == kRowSpecial) {
        x = state->startIndex == 0 ? 243 : 418;
        y = 320;
        frames = 10;
        scale = state->startIndex == 0 ? 4.0f : 6.1f;
    } else if (state->cursor == kRowOk) {
        x = 320;
        y = 350;
        frames = 10;
        scale = 3.0f;
        help = GetGText(76, 0);
    }
    MenuItem_MoveTo(kItemCursor, x, y, 0, frames, -2);
    MenuItem_ScaleTo(kItemCursor, scale, 1.0f, 0, 10, -2);
    MenuItem_SetText(kItemHelp, state->cursor == kRowOk ? 0.6f : -1.0f, help);
}

} // namespace

void PNAME_ShowName()
{
    MenuItem_SetText(kItemName, -1.0f, GameConfig.playerName);
    // Every cell fades back to the dim colour first, so the one the caret has just left does not
    // keep its pulse.
    for (int k = 0; k < static_cast<int>(kMaxName); ++k) {
        MenuItem_FadeColorTo(kItemFirstCell + k, KIV_MakeARGB(40, 255, 255, 128), 30, false);
    }
    const u32 length = NameLength();
    MenuItem_MoveTo(kItemCaret, 241 + 10 * static_cast<int>(length), 110, 0, 8, -2);
    // A full name has no next cell, and the item number after the last cell belongs to something
    // else, so only the caret changes then.
    if (length < kMaxName) {
        const u32 a = kWhite;
        const u32 b = KIV_MakeARGB(64, 255, 64, 128);
        MenuItem_FadeColor(kItemCaret, a, b, 20, true, true);
        MenuItem_FadeColor(kItemFirstCell + static_cast<int>(length), a, b, 20, true, true);
    } else {
        MenuItem_FadeColorTo(kItemCaret, KIV_MakeARGB(64, 255, 64, 0), 30, false);
    }
}

void PNAME_Initialize(TitleState* state)
{
    state->cursor = 0;
    state->startStage = 0;
    state->startIndex = 0;

    MenuItem_Create(kItemHeading, 300, 48);
    MenuItem_SetText(kItemHeading, 0.5f, "- Enter Player Name -");
    FadeIn(kItemHeading, kWhite, 30);
    for (int k = 0; k < static_cast<int>(kMaxName); ++k) {
        MenuItem_Create(kItemFirstCell + k, 241 + 10 * k, 96);
        MenuItem_SetSize(kItemFirstCell + k, 6, 20);
        MenuItem_FadeColor(kItemFirstCell + k, KIV_MakeARGB(255, 255, 255, 0), KIV_MakeARGB(40, 255, 255, 128), 30,
                           false, true);
    }
    MenuItem_Create(kItemCaret, 241, 110);
    MenuItem_SetSize(kItemCaret, 10, 2);
    MenuItem_Create(kItemName, 232, 87);
    MenuItem_SetText(kItemName, 0.5f, GameConfig.playerName);
    MenuItem_FadeColor(kItemName, KIV_MakeARGB(255, 255, 255, 0), KIV_MakeARGB(255, 255, 0, 255), 30, false, true);
    MenuItem_Create(kItemCursor, 186, 138);
    MenuItem_SetSize(kItemCursor, 16, 20);
    MenuItem_FadeColor(kItemCursor, kWhite, KIV_MakeARGB(108, 160, 255, 255), 20, true, true);
    MenuItem_Create(kItemGrid, 176, 128);
    // Repeats NameGrid with blanks and empty lines between. Both must keep the same order, or the
    // cursor would type another character than the one it covers.
    MenuItem_SetText(kItemGrid, 2.0f,
                     "a b c d e f g h i j k l m n\n\no p q r s t u v w x y z ( )\n\nA B C D E F G H I J K L M N\n\n"
                     "O P Q R S T U V W X Y Z ! ?\n\n0 1 2 3 4 5 6 7 8 9 + - / _");
    const struct {
        int item;
        int x;
        int y;
        const char* text;
    } kButtons[] = {{kItemSpace, 215, 310, "Space"}, {kItemBackspace, 370, 310, "Backspace"}, {kItemOk, 310, 340, "Ok"}};
    for (const auto& button : kButtons) {
        MenuItem_Create(button.item, button.x, button.y);
        MenuItem_SetText(button.item, -1.0f, button.text);
        FadeIn(button.item, kWhite, 30);
    }
    MenuItem_Create(kItemLegend, 512, 380);
    MenuItem_SetSize(kItemLegend, 136, 64);
    MenuItem_Scale(kItemLegend, 3.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    MenuItem_FadeColor(kItemLegend, KIV_MakeARGB(0, 0, 0, 0), KIV_MakeARGB(0, 0, 0, 128), 30, false, true);
    MenuItem_Create(kItemLegendText, 452, 350);
    MenuItem_SetText(kItemLegendText, -1.0f, "Input\nBackspace\n");
    MenuItem_FadeColor(kItemLegendText, KIV_MakeARGB(0, 0, 0, 0), KIV_MakeARGB(128, 255, 128, 255), 30, false, true);
    MenuItem_Create(kItemAcceptIcon, 560, 360);
    SetButtonIcon(kItemAcceptIcon, GameConfig.buttons[0]);
    MenuItem_Create(kItemCancelIcon, 560, 378);
    SetButtonIcon(kItemCancelIcon, GameConfig.buttons[1]);

    MenuItem_SetText(kItemHelp, -1.0f, "");
    MenuItem_ScaleTo(kItemOptionBar, 0.0f, 1.0f, 0, 30, -5);
    // Comes last because it works on the name, cell and caret items created above.
    PNAME_ShowName();
}

void PNAME_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    if (Input_ActionPushedOrRepeat(0, false)) {
        bool typed = false;
        if (state->cursor < kRowSpecial) {
            // Row 2 and column 3 give index 31, the letter D.
            typed = Append(NameGrid[NAME_GRID_COLUMNS * state->cursor + state->startStage]);
        } else if (state->cursor == kRowSpecial) {
            typed = state->startIndex == 0 ? Append(' ') : RemoveLast();
        }
        if (typed) {
            PNAME_ShowName();
            Title_PlaySe(TITLE_SE_DECIDE);
        }
    }
    // Takes a fresh press only, while typing above also accepts repeats, so holding Accept does
    // not leave the screen.
    if (state->cursor == kRowOk && Input_ActionPushed(0, false)) {
        Title_RequestStep(TITLE_STEP_OPTION);
        Title_PlaySe(TITLE_SE_DECIDE);
        return;
    }
    if (Input_ActionPushedOrRepeat(1, false) && RemoveLast()) {
        PNAME_ShowName();
        Title_PlaySe(TITLE_SE_CANCEL);
    }
    bool moved = false;
    for (const int step : {-1, 1}) {
        if (Input_ButtonPushedOrRepeat(step < 0 ? 0 : 1, false)) {
            int cursor = state->cursor;
            Value_StepInt(&cursor, 0, kRowOk, step, 1);
            state->cursor = cursor;
            Title_PlaySe(TITLE_SE_SELECT);
            moved = true;
        }
    }
    // Runs after the row step, so left and right act on the row just reached. The grid column
    // survives a visit to the lower rows because Space and Backspace use startIndex.
    for (const int step : {-1, 1}) {
        if (state->cursor == kRowOk || !Input_ButtonPushedOrRepeat(step < 0 ? 2 : 3, false)) {
            continue;
        }
        int column = state->cursor == kRowSpecial ? state->startIndex : state->startStage;
        Value_StepInt(&column, 0, state->cursor == kRowSpecial ? 1 : NAME_GRID_COLUMNS - 1, step, 1);
        (state->cursor == kRowSpecial ? state->startIndex : state->startStage) = column;
        Title_PlaySe(TITLE_SE_SELECT);
        moved = true;
    }
    if (moved) {
        MoveCursor(state);
    }
}

void PNAME_Release(TitleState*)
{
    MenuItem_Close(kItemHeading, 20);
    for (int k = 0; k < static_cast<int>(kMaxName); ++k) {
        MenuItem_Close(kItemFirstCell + k, 20 + 3 * k);
        MenuItem_ScaleTo(kItemFirstCell + k, 0.5f, 4.0f, 3 * k, 20, -5);
    }
    // Relies on the items from the caret to the cancel icon being numbered without gaps.
    for (int item = kItemCaret; item <= kItemLast; ++item) {
        MenuItem_Close(item, 30);
    }
    MenuItem_ScaleTo(kItemLegend, 3.0f, 1.0f, 0, 30, -5);
    // An empty name is replaced on every way out; one made of spaces is kept. The default needs 10
    // bytes with its terminator.
    if (GameConfig.playerName[0] == '\0') {
        std::strcpy(GameConfig.playerName, "Anonymous");
    }
}
