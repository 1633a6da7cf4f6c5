/*
 * Runs the ranking screen of the title: four views (total, by scene, boss rush, online) drawn as
 * text into menu items with fixed numbers. RANKING_Initialize creates the items and enters the
 * total view. RANKING_Update turns input into changes of the shared TitleState and then calls an
 * Enter function for a new view or page, or RankingView_Draw for a new filter or cursor place. In
 * that state startStage is the view, startIndex the fighter filter from -1 (all) to 2, startFlags
 * the online page and cursor the selected row or control. SceneRecord_ShowDetail stands apart: it
 * takes startStage as a scene number and fills two other items.
 */
#include "Title/Title_Ranking.h"

#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "KIV/KIV_Vector.h"
#include "Main/Main_Input.h"
#include "Main/Main_Score.h"
#include "SaveData.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_RankingNet.h"
#include "port/file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const u32 kWhite = 0xFFFFFFFF;
// The arguments go red, green, blue, alpha. In the packed value alpha is the top byte, so
// 0x00FFFFFF is a fully transparent white.
const u32 kLightBlue = KIV_MakeARGB(108, 160, 255, 255);
const u32 kGrey = KIV_MakeARGB(192, 192, 192, 255);

// The help line is neither created nor closed by this screen, which just sets its text.
constexpr int kItemHelp = 28;
constexpr int kItemPanel = 29;
// One below the first row on purpose: RankingView_DrawScenes reaches scene n's row as
// kItemUnderline + n, so scene 1 is item 32.
constexpr int kItemUnderline = 31;
// Items 32 to 45 must stay in cursor order, because Highlight finds the selected item as
// kItemFirstRow + cursor. Cursor 0 to 9 gives the rows, 10 gives item 42 and 13 gives item 45.
constexpr int kItemFirstRow = 32;
constexpr int kItemLastRow = 41;
constexpr int kItemHiscores = 42;
constexpr int kItemFighter = 43;
constexpr int kItemRegister = 44;
constexpr int kItemBack = 45;
// The two value texts must stay next to each other and in the order of their labels; Highlight
// gets them as an offset from the view cursor.
constexpr int kItemViewName = 46;
constexpr int kItemFilterName = 47;
constexpr int kItemPrevPage = 48;
constexpr int kItemNextPage = 49;
constexpr int kItemPicture = 50;
constexpr int kItemDetail = 51;
// Texts end short of the right edge of the 640-wide screen.
constexpr f32 kScreenRight = 632.0f;
constexpr f32 kDetailX = 360.0f;
// Where the menu puts its help line.
constexpr f32 kHelpX = 32.0f;
constexpr int kItemHeading = 182;
constexpr int kItemMessage = 187;
constexpr int kSceneItemName = 22;
constexpr int kSceneItemDetail = 23;
constexpr int kImageFrame = 3; // TITLE04
constexpr int kImagePicture = 4; // TITLE05

constexpr s32 kRows = 10;
// The controls follow the rows directly, so any cursor below kRows is a table row.
constexpr s32 kCursorView = 10;
constexpr s32 kCursorFighter = 11;
constexpr s32 kCursorRegister = 12;
constexpr s32 kCursorBack = 13;
constexpr int kStages = 7;

// Indexed by filter + 1, since the filter starts at -1: -1 gives "All" and 2 gives the last name.
const char* const kFilterName[4] = {"All", "Vexwing", "Vexwing (Overdrive)", "Vexwing (Bonus)"};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text that does not fit in MENUITEM_TEXT_SIZE is cut off, with the closing zero still written.
std::string Format(const char* format, ...)
{
    char text[MENUITEM_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A slot without a record is known by its zero year, not by its score.
bool Present(const RankingEntry& entry)
{
    return entry.time.wYear != 0;
}

// A name may fill all PLAYER_NAME_SIZE characters with no closing zero, so the length is bounded
// before copying.
std::string Name(const ScoreRecord& record)
{
    return std::string(record.name, strnlen(record.name, PLAYER_NAME_SIZE));
}

// Takes a row counted from 0 and pads to two digits, so the columns line up: row 0 is " 1st", row
// 3 is " 4th" and row 9 is "10th".
std::string Place(s32 row)
{
    static const char* const kTop[3] = {" 1st", " 2nd", " 3rd"};
    return row < 3 ? kTop[row] : Format("%2dth", static_cast<int>(row + 1));
}

void Pulse(int item, u32 a, u32 b, int frames)
{
    MenuItem_FadeColor(item, a, b, frames, true, true);
}

// Starts from the same colour with its alpha cleared, so just the opacity changes during the fade.
void FadeIn(int item, u32 color, int frames)
{
    MenuItem_FadeColor(item, color & 0x00FFFFFF, color, frames, false, true);
}

// The entries a table view shows: a fighter's group, or for "All" the
// merged group kept here while it is drawn.
const RankingEntry* GroupOf(s32 filter, int group)
{
    // One buffer serves every merged view, and the next merge overwrites it. Use the returned
    // pointer before calling again with the "All" filter, and do not keep it.
    static RankingEntry merged[RANKING_GROUP_ENTRIES];
    if (filter >= 0 && filter < static_cast<s32>(RANKING_TABLE_COUNT)) {
        return GameRanking.tables[filter].groups[group];
    }
    // Group 0 holds the total ranking, group 1 the scenes and group 2 the boss rush, in the merged
    // form as in the fighter tables.
    if (group == 0) {
        Ranking_MergeGroup0(merged);
    } else if (group == 1) {
        Ranking_MergeGroup1(merged);
    } else {
        Ranking_MergeGroup2(merged);
    }
    return merged;
}

u32 UserLocale()
{
    return GetUserDefaultLCID();
}

// The stage lines, play time and short date of a detail panel.
void AppendRunDetail(std::string* text, const RankingEntry& entry)
{
    // The play time decides whether a stage counts as played, so a stage played for zero points
    // shows 0 and not dashes.
    for (int stage = 0; stage < kStages; ++stage) {
        // records[0] is the run; the stages follow it.
        const ScoreRecord& record = entry.records[1 + stage];
        *text += record.framesPlayed != 0 ? Format("         %8d\n", static_cast<int>(record.score))
                                          : std::string("         --------\n");
    }
    // Frames count 60 to the second: 7325 frames are 122 seconds, shown as 02:02. Minutes are not
    // carried into hours, so long runs go past 59.
    const u32 seconds = entry.framesPlayed / 60;
    *text += Format("\n  %02u:%02u", seconds / 60, seconds % 60);
    *text += "  ";
    Ranking_AppendDate(text, entry.time, UserLocale(), true);
}

void ShowDetail(const std::string& text)
{
    MenuItem_SetText(kItemDetail, 3.0f, text.c_str());
    Pulse(kItemDetail, kWhite, kLightBlue, 20);
}

void SetRowText(int item, const std::string& text, f32 speed)
{
    MenuItem_SetText(item, speed, text.c_str());
}

// Covers the labels, the Register and Back entries and both value texts, which have consecutive
// item numbers.
void FadeControlsGrey()
{
    for (int item = kItemHiscores; item <= kItemFilterName; ++item) {
        MenuItem_FadeColorTo(item, kGrey, 10, false);
    }
}

// Greys everything first and then pulses the selected item, so the order matters. It follows
// RankingView_Draw, whose online view sets the row colours itself and would wipe out the pulse.
void Highlight(const TitleState* state)
{
    const s32 view = state->startStage;
    // The other two views give their rows colours with a meaning (record present, own row), which
    // must not be greyed here.
    if (view == RANKING_VIEW_TOTAL || view == RANKING_VIEW_BOSSRUSH) {
        for (int item = kItemFirstRow; item <= kItemLastRow; ++item) {
            MenuItem_FadeColorTo(item, kGrey, 10, false);
        }
    }
    FadeControlsGrey();
    const int item = kItemFirstRow + state->cursor;
    Pulse(item, kWhite, kLightBlue, 20);
    // On the view and fighter controls the value beside the label pulses too: cursor 11 adds item
    // 47.
    if (state->cursor == kCursorView || state->cursor == kCursorFighter) {
        Pulse(kItemViewName + (state->cursor - kCursorView), kWhite, kLightBlue, 20);
    }
    // The line sits 18 below the item's y, so row 0 at y 64 gets it at 82, where
    // RANKING_Initialize also creates it. It then grows again from zero width.
    MenuItem_MoveTo(kItemUnderline, 320, MenuItem_GetY(item) + 18, 0, 1, 0);
    Pulse(kItemUnderline, KIV_MakeARGB(255, 255, 255, 128), kLightBlue, 20);
    MenuItem_Scale(kItemUnderline, 0.0f, 1.0f, 1.0f, 1.0f, 0, 45, -2);
}

// Filters -1 and 0 are never locked; the loop in RANKING_Update that skips locked filters relies
// on this to come to an end.
bool FilterLocked(s32 filter)
{
    if (filter == 1) {
        return !(GameConfig.unlockFlags & CONFIG_UNLOCK_OVERDRIVE);
    }
    if (filter == 2) {
        return !(GameConfig.unlockFlags & CONFIG_UNLOCK_EXTRA_FIGHTER);
    }
    return false;
}

void ShowRegistration(bool sent)
{
    // The line stays on the screen: moved left as far as its length needs.
    const std::string message = Font_Fit(GetGText(sent ? 86 : 87, 0), kScreenRight - 16.0f);
    // A text 500 wide starts at 132. A short one of 300 would start at 332 and is held at 240, and
    // the longest that Font_Fit allows, 616, starts at 16.
    const int x = std::clamp(static_cast<int>(kScreenRight - Font_Width(message.c_str())), 16, 240);
    MenuItem_Create(kItemMessage, x, 455);
    MenuItem_SetText(kItemMessage, 1.0f, message.c_str());
    MenuItem_MoveTo(kItemMessage, x, 480, 90, 30, -5);
    MenuItem_FadeColorTo(kItemMessage, sent ? KIV_MakeARGB(0, 255, 128, 255) : KIV_MakeARGB(255, 0, 0, 255), 60, false);
    MenuItem_CloseAfter(kItemMessage, -1);
}

} // namespace

// Orders the date by Windows locale id: 1033 (US English) month first, 1041 (Japanese) year first,
// others day first. 9 March 2024 becomes 03/09/2024, 2024/03/09 or 09/03/2024, and the short form
// ends or starts with 24. The text ends with a line break.
void Ranking_AppendDate(std::string* text, const SYSTEMTIME& time, u32 locale, bool shortYear)
{
    const int year = shortYear ? time.wYear % 100 : time.wYear;
    const int month = time.wMonth;
    const int day = time.wDay;
    if (locale == 1033) {
        *text += Format("%02d/%02d/%02d\n", month, day, year);
    } else if (locale == 1041) {
        *text += Format("%02d/%02d/%02d\n", year, month, day);
    } else {
        *text += Format("%02d/%02d/%02d\n", day, month, year);
    }
}

// Draws the total ranking for kind 0 and the boss rush otherwise. With detailOnly the row texts
// are left alone, which is enough when just the cursor has moved. Row colours are not touched
// here; EnterTable and Highlight set them.
void RankingView_DrawTable(TitleState* state, bool detailOnly, s32 kind)
{
    const s32 filter = state->startIndex;
    MenuItem_SetText(kItemViewName, -1.0f, kind == 0 ? "Total" : "Boss Rush");
    MenuItem_SetText(kItemFilterName, -1.0f, kFilterName[filter + 1]);
    // The kind is not the group number: kind 1 reads group 2, as group 1 belongs to the scenes.
    const RankingEntry* entries = GroupOf(filter, kind == 0 ? 0 : 2);
    if (!detailOnly) {
        for (s32 n = 0; n < kRows; ++n) {
            const RankingEntry& entry = entries[n];
            std::string text = Place(n);
            text += Present(entry) ? Format(" %8d pts", static_cast<int>(entry.ranked.score)) : "   (No Record)";
            if (entry.flags & RANKING_ENTRY_FIGHTER1) {
                text += " (OD)";
            } else if (entry.flags & RANKING_ENTRY_FIGHTER2) {
                text += " (BO)";
            }
            SetRowText(kItemFirstRow + n, text, 1.0f - 0.05f * n);
        }
    }
    // On a control (cursor 10 and up) or an empty row there is nothing to detail, so the panel is
    // cleared. The range check also keeps the cursor from indexing past the rows.
    if (state->cursor >= 0 && state->cursor < kRows && Present(entries[state->cursor])) {
        const RankingEntry& entry = entries[state->cursor];
        std::string text = " " + Name(entry.ranked) + "\n\n";
        AppendRunDetail(&text, entry);
        ShowDetail(text);
    } else {
        MenuItem_SetText(kItemDetail, -1.0f, "");
    }
}

// This view has no selectable rows and no detail text, so a detailOnly call stops after the two
// labels.
void RankingView_DrawScenes(TitleState* state, bool detailOnly)
{
    MenuItem_SetText(kItemViewName, -1.0f, "By Scene");
    MenuItem_SetText(kItemFilterName, -1.0f, kFilterName[state->startIndex + 1]);
    if (detailOnly) {
        return;
    }
    const RankingEntry* entries = GroupOf(state->startIndex, 1);
    // Scene entries start at index 1 of the group; entry 0 is not shown.
    for (int n = 1; n <= kStages; ++n) {
        const RankingEntry& entry = entries[n];
        std::string text = Format(" Scene %d", n);
        const int item = kItemUnderline + n;
        if (Present(entry)) {
            text += Format(" %8d pts", static_cast<int>(entry.ranked.score));
            text += (entry.flags & RANKING_ENTRY_FIGHTER1) ? "(OD)" : (entry.flags & RANKING_ENTRY_FIGHTER2) ? "(BO)" : "    ";
            const u32 seconds = entry.framesPlayed / 60;
            text += Format("  %02u:%02u", seconds / 60, seconds % 60);
            text += "    ";
            Ranking_AppendDate(&text, entry.time, UserLocale(), false);
            Pulse(item, kWhite, KIV_MakeARGB(160, 192, 255, 255), 60);
        } else {
            text += "       ---- (No Record) ----";
            MenuItem_SetColor(item, KIV_MakeARGB(128, 128, 128, 255));
        }
        SetRowText(item, text, 1.0f - 0.05f * n);
    }
    // Seven scenes fill items 32 to 38. The last three rows may still hold text from another view
    // and are emptied.
    for (int item = kItemFirstRow + kStages; item <= kItemLastRow; ++item) {
        MenuItem_SetText(item, -1.0f, "");
    }
}

// Asks for a download unless detailOnly is set, so moving the cursor redraws from the table
// already held instead of asking again.
void RankingView_DrawOnline(TitleState* state, bool detailOnly)
{
    const s32 filter = state->startIndex;
    MenuItem_SetText(kItemViewName, -1.0f, "Online");
    if (!detailOnly) {
        // The "All" filter, -1, is passed on as 3; the fighters keep their numbers 0 to 2.
        Ranking_Download(state, filter >= 0 && filter <= 2 ? filter : 3);
    }
    MenuItem_SetText(kItemFilterName, -1.0f, kFilterName[filter + 1]);
    const s64 page = state->startFlags;
    for (s32 n = 0; n < kRows; ++n) {
        const int item = kItemFirstRow + n;
        // OnlineOwnRow counts over all pages: on page 2, row 4 is compared as 24.
        if (page * 10 + n == OnlineOwnRow) {
            Pulse(item, kWhite, KIV_MakeARGB(255, 0, 0, 255), 30);
        } else {
            MenuItem_SetColor(item, kGrey);
        }
    }
    if (!detailOnly) {
        for (s32 n = 0; n < kRows; ++n) {
            // The table holds just the current page, so it is indexed by the row alone, while the
            // place shown counts from the page: page 1, row 0 reads "11th".
            const RankingEntry& entry = OnlineRankingTable.groups[0][n];
            std::string text = Place(static_cast<s32>(page * 10 + n));
            text += Present(entry) ? Format(" %8d pts", static_cast<int>(entry.ranked.score)) : "   (No Record)";
            if (entry.flags & RANKING_ENTRY_FIGHTER1) {
                text += "(OD)";
            } else if (entry.flags & RANKING_ENTRY_FIGHTER2) {
                text += "(BO)";
            }
            SetRowText(kItemFirstRow + n, text, 1.0f - 0.05f * n);
        }
    }
    // Tested after the labels and rows are set, so those are still drawn; the notice then takes
    // the detail panel whatever the cursor is on.
    if (Ranking_Url(RANKING_URL_DOCUMENT).empty()) {
        // No ranking host is set: nothing was asked of any server.
        MenuItem_SetText(kItemDetail, -1.0f,
                         Font_Fit("The online ranking is not available.", kScreenRight - kDetailX).c_str());
        return;
    }
    if (state->cursor >= 0 && state->cursor < kRows && Present(OnlineRankingTable.groups[0][state->cursor])) {
        const RankingEntry& entry = OnlineRankingTable.groups[0][state->cursor];
        std::string text = " " + Name(entry.ranked) + "\n";
        // OnlineRowLocale runs parallel to the rows of the current page and is read with the same
        // index.
        text += " (" + OnlineRowLocale[state->cursor] + ")\n";
        AppendRunDetail(&text, entry);
        ShowDetail(text);
    } else {
        MenuItem_SetText(kItemDetail, -1.0f, "");
    }
}

void RankingView_Draw(TitleState* state, bool detailOnly)
{
    switch (state->startStage) {
    case RANKING_VIEW_TOTAL:
        RankingView_DrawTable(state, detailOnly, 0);
        break;
    case RANKING_VIEW_SCENES:
        RankingView_DrawScenes(state, detailOnly);
        break;
    case RANKING_VIEW_BOSSRUSH:
        RankingView_DrawTable(state, detailOnly, 1);
        break;
    default:
        RankingView_DrawOnline(state, detailOnly);
        break;
    }
}

namespace {

// Full switch to a table view: picture and details come back after the scene view has hidden them,
// and the page arrows fade out because only the online view has pages.
void EnterTable(TitleState* state, s32 kind)
{
    MenuItem_SetImage(kItemPicture, TitleImages[kImagePicture], 0, 0, 224, 256);
    MenuItem_FadeColorTo(kItemPicture, kWhite, 30, false);
    MenuItem_FadeColorTo(kItemDetail, kWhite, 30, false);
    RankingView_DrawTable(state, false, kind);
    // The scene and online views leave rows pulsing or in other colours, and RankingView_DrawTable
    // sets texts only, so the rows are reset here.
    for (int item = kItemFirstRow; item <= kItemLastRow; ++item) {
        MenuItem_SetColor(item, kGrey);
    }
    MenuItem_FadeColorTo(kItemPrevPage, 0x00FFFFFF, 30, false);
    MenuItem_FadeColorTo(kItemNextPage, 0x00FFFFFF, 30, false);
}

} // namespace

void RankingView_EnterTotal(TitleState* state)
{
    EnterTable(state, 0);
}

void RankingView_EnterBossRush(TitleState* state)
{
    EnterTable(state, 1);
}

// Picture and detail panel are faded out rather than closed, so the other views can fade the same
// items back in.
void RankingView_EnterScenes(TitleState* state)
{
    MenuItem_SetImage(kItemPicture, TitleImages[kImagePicture], 0, 0, 224, 256);
    MenuItem_FadeColorTo(kItemPicture, 0x00FFFFFF, 30, false);
    MenuItem_FadeColorTo(kItemDetail, 0x00FFFFFF, 30, false);
    RankingView_DrawScenes(state, false);
    MenuItem_FadeColorTo(kItemPrevPage, 0x00FFFFFF, 30, false);
    MenuItem_FadeColorTo(kItemNextPage, 0x00FFFFFF, 30, false);
}

// Also used for a page turn and after an upload; each call draws in full and so asks for the table
// again.
void RankingView_EnterOnline(TitleState* state)
{
    Pulse(kItemPrevPage, KIV_MakeARGB(108, 160, 255, 48), kWhite, 40);
    Pulse(kItemNextPage, KIV_MakeARGB(108, 160, 255, 48), kWhite, 40);
    MenuItem_FadeColorTo(kItemPicture, kWhite, 30, false);
    MenuItem_FadeColorTo(kItemDetail, kWhite, 30, false);
    RankingView_DrawOnline(state, false);
}

void RANKING_Initialize(TitleState* state)
{
    Orb::Logger::Log("RANKING_Initialize");
    state->cursor = 0;
    state->startStage = RANKING_VIEW_TOTAL;
    state->startIndex = -1;
    state->startFlags = 0;
    // The highest online page that RANKING_Update can step to; at 0 there is just the first page.
    state->stepWords[0] = 0;

    MenuItem_Create(kItemPanel, 320, 212);
    MenuItem_SetSize(kItemPanel, 544, 360);
    MenuItem_Create(kItemUnderline, 320, 82);
    MenuItem_SetSize(kItemUnderline, 544, 1);
    for (int n = 0; n < kRows; ++n) {
        MenuItem_Create(kItemFirstRow + n, 88, 64 + 20 * n);
    }
    const struct {
        int item;
        int x;
        int y;
        const char* text;
    } kFixed[] = {
        {kItemHiscores, 240, 292, "Hi-scores"}, {kItemViewName, 340, 292, "Total"},
        {kItemFighter, 240, 312, "Fighter"},    {kItemFilterName, 340, 312, "All"},
        {kItemRegister, 200, 332, "Register Hi-scores Online"}, {kItemBack, 300, 357, "Back"},
        {kItemPrevPage, 56, 154, "\x81\xE1"},   {kItemNextPage, 330, 154, "\x81\xE2"},
    };
    // The items must exist before the first draw below, which overwrites the view and filter texts
    // given here.
    for (const auto& fixed : kFixed) {
        MenuItem_Create(fixed.item, fixed.x, fixed.y);
        MenuItem_SetText(fixed.item, -1.0f, fixed.text);
    }
    MenuItem_Scale(kItemPrevPage, 1.0f, 2.0f, 1.0f, 2.0f, 0, 1, 0);
    MenuItem_Scale(kItemNextPage, 1.0f, 2.0f, 1.0f, 2.0f, 0, 1, 0);
    MenuItem_Create(kItemPicture, 460, 181);
    MenuItem_SetImage(kItemPicture, TitleImages[kImagePicture], 0, 0, 224, 256);
    MenuItem_Create(kItemDetail, static_cast<int>(kDetailX), 72);
    MenuItem_Create(kItemHeading, -32, 16);
    MenuItem_SetImage(kItemHeading, TitleImages[kImageFrame], 0, 96, 256, 48);
    MenuItem_SetSize(kItemHeading, 170, 32);
    MenuItem_SetAnchor(kItemHeading, 0);
    MenuItem_Move(kItemHeading, -32, 16, 32, 16, 0, 30, -2);
    MenuItem_SetText(kItemHelp, 0.6f, Font_Fit(GetGText(21, 0), kScreenRight - kHelpX).c_str());

    RankingView_Draw(state, false);
    RankingView_EnterTotal(state);

    // The colour calls from here on must come after RankingView_EnterTotal, which greys the rows
    // at once; called earlier, the fade-ins and the first row's pulse would be replaced.
    MenuItem_FadeColor(kItemPanel, KIV_MakeARGB(0, 0, 0, 0), KIV_MakeARGB(0, 0, 0, 128), 30, false, true);
    MenuItem_Scale(kItemPanel, 1.0f, 0.0f, 1.0f, 1.0f, 0, 30, -2);
    Pulse(kItemUnderline, KIV_MakeARGB(255, 255, 255, 128), kLightBlue, 20);
    FadeIn(kItemHeading, kWhite, 30);
    Pulse(kItemFirstRow, kWhite, kLightBlue, 20);
    for (int item = kItemFirstRow + 1; item <= kItemFilterName; ++item) {
        FadeIn(item, kGrey, 30);
    }
    // Entering the total view fades the arrows out over 30 frames. Setting them transparent at
    // once keeps them from showing while the screen opens.
    MenuItem_SetColor(kItemPrevPage, 0x00FFFFFF);
    MenuItem_SetColor(kItemNextPage, 0x00FFFFFF);
}

// Handles left, right and accept for the selected control first, then online paging, cancel and
// last the cursor movement. Nothing is read while Title_InputGate holds input back.
void RANKING_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    const bool left = Input_ButtonPushedOrRepeat(2, false);
    const bool right = Input_ButtonPushedOrRepeat(3, false);
    // Left wins when both directions are pressed.
    const int step = left ? -1 : right ? 1 : 0;
    switch (state->cursor) {
    case kCursorView:
        if (step != 0) {
            state->startStage = KIV_AddWrap(state->startStage, step, 0, 3);
            // A new view starts with all fighters, while the online page in startFlags is kept.
            state->startIndex = -1;
            static void (*const kEnter[4])(TitleState*) = {RankingView_EnterTotal, RankingView_EnterScenes,
                                                           RankingView_EnterBossRush, RankingView_EnterOnline};
            // The table is indexed by startStage, so its order must follow the RANKING_VIEW_
            // values.
            kEnter[state->startStage](state);
            Title_PlaySe(TITLE_SE_SELECT);
        }
        break;
    case kCursorFighter:
        if (step != 0 && state->startStage != RANKING_VIEW_ONLINE) {
            s32 filter = state->startIndex;
            // Steps on past locked fighters: with 1 and 2 both locked, going right from 0 passes
            // them and wraps to -1.
            do {
                filter = KIV_AddWrap(filter, step, -1, 2);
            } while (FilterLocked(filter));
            if (filter != state->startIndex) {
                state->startIndex = filter;
                RankingView_Draw(state, false);
                Title_PlaySe(TITLE_SE_SELECT);
            }
        }
        break;
    case kCursorRegister:
        if (Input_ActionPushed(0, false)) {
            const bool sent = Ranking_Upload();
            ShowRegistration(sent);
            if (sent) {
                // After a successful upload the online view opens with the current fighter filter
                // kept, unlike a switch through the view control, which resets it.
                state->startStage = RANKING_VIEW_ONLINE;
                RankingView_EnterOnline(state);
            }
        }
        break;
    case kCursorBack:
        if (Input_ActionPushed(0, false)) {
            Title_RequestStep(TITLE_STEP_MENU);
            Title_PlaySe(TITLE_SE_CANCEL);
            // Leaves at once, so the cancel check below cannot request the same step a second
            // time.
            return;
        }
        break;
    default:
        break;
    }
    // With the cursor on a row, left and right turn the online pages; on the controls they keep
    // their own use.
    if (state->startStage == RANKING_VIEW_ONLINE && state->cursor < kRows && step != 0) {
        int page = static_cast<int>(state->startFlags);
        Value_StepInt(&page, 0, state->stepWords[0], step, 1);
        state->startFlags = static_cast<u32>(page);
        Title_PlaySe(TITLE_SE_SELECT);
        RankingView_EnterOnline(state);
    }
    if (Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_MENU);
        Title_PlaySe(TITLE_SE_CANCEL);
    }
    // The scene rows cannot be selected, so there the cursor stops at the view control instead of
    // row 0.
    const s32 low = state->startStage == RANKING_VIEW_SCENES ? kCursorView : 0;
    bool moved = false;
    for (const int dir : {-1, 1}) {
        if (Input_ButtonPushedOrRepeat(dir < 0 ? 0 : 1, false)) {
            int cursor = state->cursor < low ? low : state->cursor;
            Value_StepInt(&cursor, low, kCursorBack, dir, 1);
            state->cursor = cursor;
            moved = true;
        }
    }
    // The order counts: the detail draw recolours the online rows, and Highlight then marks the
    // selected one. Passing true avoids a download for each cursor move.
    if (moved) {
        MenuItem_SetText(kItemHelp, 0.6f, Font_Fit(GetGText(21, state->cursor), kScreenRight - kHelpX).c_str());
        Title_PlaySe(TITLE_SE_SELECT);
        RankingView_Draw(state, true);
        Highlight(state);
    }
}

void RANKING_Release(TitleState*)
{
    Orb::Logger::Log("RANKING_Release");
    MenuItem_Close(kItemPanel, 30);
    // Items 31 to 51 are consecutive, so one loop closes the line, rows, controls, arrows, picture
    // and details. An item added to the screen outside this range needs its own close.
    for (int item = kItemUnderline; item <= kItemDetail; ++item) {
        MenuItem_Close(item, 30);
    }
    // The panel and the line shrink over the same 30 frames that their closing takes.
    MenuItem_ScaleTo(kItemPanel, 1.0f, 0.0f, 0, 30, -5);
    MenuItem_ScaleTo(kItemUnderline, 0.0f, 1.0f, 0, 30, -5);
}

// Here startStage is a scene counted from 0. Out of range, the texts stay as they were.
void SceneRecord_ShowDetail(TitleState* state)
{
    const s32 scene = state->startStage;
    if (scene < 0 || scene + 1 >= static_cast<s32>(RANKING_GROUP_ENTRIES)) {
        return;
    }
    // Entry 0 of the scene group is skipped as in RankingView_DrawScenes, so scene 0 reads entry
    // 1. The record comes from the first fighter table alone, not from a merge.
    const RankingEntry& entry = GameRanking.tables[0].groups[1][scene + 1];
    const std::string name = Name(entry.ranked) + "\n";
    MenuItem_SetText(kSceneItemName, 0.8f, name.c_str());
    std::string text = Format("%d\n%d\n%d\n%d\n", static_cast<int>(entry.ranked.score),
                              static_cast<int>(entry.ranked.gatlingHits), static_cast<int>(entry.ranked.winderHits),
                              static_cast<int>(entry.ranked.lockonHits));
    const u32 seconds = entry.framesPlayed / 60;
    text += Format("%02u:%02u\n", seconds / 60, seconds % 60);
    Ranking_AppendDate(&text, entry.time, UserLocale(), false);
    MenuItem_SetText(kSceneItemDetail, 0.8f, text.c_str());
}
