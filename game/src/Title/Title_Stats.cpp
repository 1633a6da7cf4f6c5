/*
 * Shows two screens of numbers built from numbered menu items. For both, Initialize creates the
 * items, fills in their texts and starts their fades, Update waits for its input flag and then
 * reads the buttons, and Release closes the items over 30 frames. The statistics screen keeps its
 * row in state->cursor and redraws its highlight when that moves. The result screen has no cursor
 * and runs on FrameCounter, which has to start at 0. The item numbers are consecutive and the
 * loops and index sums rely on that.
 */
#include "Title/Title_Stats.h"

#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Vector.h"
#include "Main/Main_Input.h"
#include "Main/Main_Score.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_MenuItem.h"

#include <cstdarg>
#include <cstdio>

namespace {

const u32 kWhite = 0xFFFFFFFF;
const u32 kLightBlue = KIV_MakeARGB(108, 160, 255, 255);
const u32 kGrey = KIV_MakeARGB(192, 192, 192, 255);

constexpr int kItemHelp = 28;
constexpr int kItemHeading = 182;
constexpr int kImageFrame = 3; // TITLE04
constexpr int kImageResult = 5; // TITLE06

// ---- statistics ---------------------------------------------------------------------------

constexpr int kStatsPanel = 52;
constexpr int kStatsUnderline = 53;
// Row r has its label at 54 + 2r and its value one above, so five rows take items 54 to 63 and
// "Back" follows at 64. Another row would need kStatsBack moved along.
constexpr int kStatsFirstLabel = 54;
constexpr int kStatsBack = 64;
constexpr int kStatsRows = 5;
constexpr int kStatsLast = 5; // "Back"
constexpr int kStatsHelpBase = 35;
constexpr const char* kStatsLabel[kStatsRows] = {"Times Played", "Total Play Time", "Total Score",
                                                 "Enemies Destroyed", "Times Cleared"};

// Starts from the same colour with the top byte, the alpha, at zero, so only the opacity changes.
void FadeIn(int item, u32 color, int frames)
{
    MenuItem_FadeColor(item, color & 0x00FFFFFF, color, frames, false, true);
}

void Pulse(int item, u32 a, u32 b, int frames)
{
    MenuItem_FadeColor(item, a, b, frames, true, true);
}

void SetValue(int item, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text longer than a menu item can hold is cut. The format attribute on the declaration lets the
// compiler check the arguments.
void SetValue(int item, const char* format, ...)
{
    char text[MENUITEM_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    MenuItem_SetText(item, -1.0f, text);
}

// Shows the cursor's row as selected. All labels and values are first sent back to grey and the
// chosen ones then pulsed; in the other order the grey fade would replace the pulse.
void StatsHighlight(s32 cursor)
{
    for (int item = kStatsFirstLabel; item <= kStatsBack; ++item) {
        MenuItem_FadeColorTo(item, kGrey, 10, false);
    }
    // The last cursor position is "Back", which has no value item beside it, so only its label is
    // pulsed.
    const int label = cursor < kStatsRows ? kStatsFirstLabel + 2 * cursor : kStatsBack;
    Pulse(label, kWhite, kLightBlue, 20);
    if (cursor < kStatsRows) {
        Pulse(label + 1, kWhite, kLightBlue, 20);
    }
    // The underline sits 18 below the label: the first row at 96 gives 114, the place where
    // STATS_Initialize puts it.
    MenuItem_MoveTo(kStatsUnderline, 320, MenuItem_GetY(label) + 18, 0, 1, 0);
    Pulse(kStatsUnderline, KIV_MakeARGB(255, 255, 255, 128), kLightBlue, 20);
    MenuItem_Scale(kStatsUnderline, 0.0f, 1.0f, 1.0f, 1.0f, 0, 45, -2);
}

} // namespace

void Stats_SetValues()
{
    const ConfigRecord& config = GameConfig;
    SetValue(kStatsFirstLabel + 1, "%d\n", static_cast<int>(config.gamesPlayed));
    // Play time is kept in frames at 60 a second. 219900 frames are 3665 seconds and show as
    // 01:01:05; the hours are not wrapped and can grow past two digits.
    const u32 seconds = config.totalPlayTime / 60;
    SetValue(kStatsFirstLabel + 3, "%02u:%02u:%02u\n", seconds / 3600, seconds / 60 % 60, seconds % 60);
    SetValue(kStatsFirstLabel + 5, "%lld\n", static_cast<long long>(config.totalScore));
    SetValue(kStatsFirstLabel + 7, "%d (%d/%d/%d)\n", static_cast<int>(config.totalDestroyed),
             static_cast<int>(config.totalGatlingHits), static_cast<int>(config.totalWinderHits),
             static_cast<int>(config.totalLockonHits));
    SetValue(kStatsFirstLabel + 9, "%d\n", static_cast<int>(config.gamesCleared));
}

void STATS_Initialize(TitleState* state)
{
    state->cursor = 0;
    // One pass creates the panel, the underline, the labels, the values and "Back", because their
    // numbers run from 52 to 64 without a gap.
    for (int item = kStatsPanel; item <= kStatsBack; ++item) {
        MenuItem_Create(item, 0, 0);
    }
    MenuItem_SetPos(kStatsPanel, 320, 212);
    MenuItem_SetPos(kStatsUnderline, 320, 114);
    for (int row = 0; row < kStatsRows; ++row) {
        MenuItem_SetPos(kStatsFirstLabel + 2 * row, 140, 96 + 32 * row);
        MenuItem_SetPos(kStatsFirstLabel + 2 * row + 1, 330, 96 + 32 * row);
        MenuItem_SetText(kStatsFirstLabel + 2 * row, -1.0f, kStatsLabel[row]);
    }
    MenuItem_SetPos(kStatsBack, 300, 288);
    MenuItem_SetText(kStatsBack, -1.0f, "Back");
    // The help texts run parallel to the cursor, index 0 for the first row up to 5 for "Back";
    // STATS_Update looks them up the same way.
    MenuItem_SetText(kItemHelp, 0.6f, GetGText(kStatsHelpBase, 0));
    Stats_SetValues();

    MenuItem_SetSize(kStatsPanel, 544, 360);
    MenuItem_FadeColor(kStatsPanel, KIV_MakeARGB(0, 0, 0, 0), KIV_MakeARGB(0, 0, 0, 128), 30, false, true);
    MenuItem_Scale(kStatsPanel, 1.0f, 0.0f, 1.0f, 1.0f, 0, 30, -2);
    MenuItem_SetSize(kStatsUnderline, 544, 1);
    Pulse(kStatsUnderline, KIV_MakeARGB(255, 255, 255, 128), kLightBlue, 20);
    MenuItem_Create(kItemHeading, -32, 16);
    MenuItem_SetImage(kItemHeading, TitleImages[kImageFrame], 0, 144, 256, 48);
    MenuItem_SetSize(kItemHeading, 170, 32);
    MenuItem_SetAnchor(kItemHeading, 0);
    MenuItem_Move(kItemHeading, -32, 16, 32, 16, 0, 30, -2);
    FadeIn(kItemHeading, kWhite, 30);

    // The cursor starts on row 0, so its label and value get the highlight straight away and the
    // grey fade begins with the next row's label, two items on.
    Pulse(kStatsFirstLabel, kWhite, kLightBlue, 20);
    Pulse(kStatsFirstLabel + 1, kWhite, kLightBlue, 20);
    for (int item = kStatsFirstLabel + 2; item <= kStatsBack; ++item) {
        FadeIn(item, kGrey, 30);
    }
}

void STATS_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    // The first action leaves only from "Back", the second from any row. Both return before the
    // cursor code, so a direction pressed in the same frame has no effect.
    if ((Input_ActionPushed(0, false) && state->cursor == kStatsLast) || Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_MENU);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }
    bool moved = false;
    // Button 0 steps up and button 1 down. Both are tried each frame, and the highlight is
    // restarted once afterwards however many of them fired.
    for (const int step : {-1, 1}) {
        if (Input_ButtonPushedOrRepeat(step < 0 ? 0 : 1, false)) {
            int cursor = state->cursor;
            Value_StepInt(&cursor, 0, kStatsLast, step, 1);
            state->cursor = cursor;
            MenuItem_SetText(kItemHelp, 0.6f, GetGText(kStatsHelpBase, cursor));
            Title_PlaySe(TITLE_SE_SELECT);
            moved = true;
        }
    }
    if (moved) {
        StatsHighlight(state->cursor);
    }
}

void STATS_Release(TitleState*)
{
    // The next step's Initialize runs right after this, so these items are still closing while the
    // new ones appear.
    for (int item = kStatsPanel; item <= kStatsBack; ++item) {
        MenuItem_Close(item, 30);
    }
    MenuItem_ScaleTo(kStatsPanel, 1.0f, 0.0f, 0, 30, -5);
    MenuItem_ScaleTo(kStatsUnderline, 0.0f, 1.0f, 0, 30, -5);
}

// ---- result -------------------------------------------------------------------------------

namespace {

constexpr int kResultBackdrop = 0;
constexpr int kResultPicture = 170;
constexpr int kResultName = 171;
constexpr int kResultScore = 172;
// Items 171 to 180 are the name, the score, the time and the seven stages in a row; the pulse loop
// and RESULT_Release run over that range.
constexpr int kResultTime = 173;
constexpr int kResultFirstStage = 174;
constexpr int kResultLastStage = 180;
constexpr int kResultNewRecord = 186;
constexpr int kResultStages = 7;

void SetTyped(int item, const char* text)
{
    MenuItem_SetText(item, 0.3f, text);
}

} // namespace

void RESULT_Initialize(TitleState*)
{
    Orb::Logger::Log("RESULT_Initialize");
    // A black cover over the full screen, there from the first frame until RESULT_Update starts to
    // close it at frame 10.
    MenuItem_Create(kResultBackdrop, 320, 240);
    MenuItem_SetSize(kResultBackdrop, 640, 480);
    MenuItem_SetColor(kResultBackdrop, KIV_MakeARGB(0, 0, 0, 255));
    MenuItem_Create(kResultPicture, 320, 240);
    MenuItem_SetImage(kResultPicture, TitleImages[kImageResult], 0, 0, 512, 480);
    MenuItem_SetSize(kResultPicture, 640, 480);
    FadeIn(kResultPicture, kWhite, 60);

    const RankingEntry& run = LastRunEntry;
    char text[64];
    MenuItem_Create(kResultName, 180, 128);
    // The precision stops after 16 characters, so the name needs no terminator within them.
    std::snprintf(text, sizeof(text), "%.16s", run.ranked.name);
    SetTyped(kResultName, text);
    MenuItem_Create(kResultScore, 180, 196);
    std::snprintf(text, sizeof(text), "%-8d", static_cast<int>(run.ranked.score));
    SetTyped(kResultScore, text);
    MenuItem_Create(kResultTime, 350, 196);
    // Minutes are not split into hours: 3665 seconds show as "61min.05sec.".
    const u32 seconds = run.framesPlayed / 60;
    std::snprintf(text, sizeof(text), "%02umin.%02usec.", seconds / 60, seconds % 60);
    SetTyped(kResultTime, text);
    for (int stage = 0; stage < kResultStages; ++stage) {
        // records[0] is the run; the stages follow it.
        const ScoreRecord& record = run.records[1 + stage];
        MenuItem_Create(kResultFirstStage + stage, 230, 240 + 23 * stage);
        // Zero frames mean that the stage was not played. It gets a dash, which keeps it apart
        // from a stage played for a score of 0.
        if (record.framesPlayed != 0) {
            std::snprintf(text, sizeof(text), "%8d", static_cast<int>(record.score));
        } else {
            std::snprintf(text, sizeof(text), "    -");
        }
        SetTyped(kResultFirstStage + stage, text);
    }
    const bool newBest = Ranking_IsNewBest();
    if (newBest) {
        MenuItem_Create(kResultNewRecord, 350, 128);
        MenuItem_SetText(kResultNewRecord, 0.4f, "New record!");
        Pulse(kResultNewRecord, kWhite, kLightBlue, 40);
    }
    for (int item = kResultName; item <= kResultLastStage; ++item) {
        Pulse(item, kWhite, kLightBlue, 40);
    }
}

// Runs the entrance by frame number: a fade from black over frames 0 to 10, then the backdrop
// closes, and input opens at frame 30. It sets TITLE_INPUT itself instead of using
// Title_InputGate, which would open at frame 10.
void RESULT_Update(TitleState* state)
{
    switch (FrameCounter) {
    case 0:
        ScreenFade_Start(0x2, 0, 0, 0, 255.0f, 0.0f, 10, 0);
        break;
    case 10:
        MenuItem_Close(kResultBackdrop, 180);
        break;
    case 30:
        state->flags |= TITLE_INPUT;
        break;
    default:
        break;
    }
    if (!(state->flags & TITLE_INPUT)) {
        return;
    }
    if (Input_ActionPushed(0, false)) {
        // Rewards granted on entry are still waiting at this point, because the result goes before
        // them; with none pending the logo follows.
        Title_RequestStep((state->flags & TITLE_NOTICES) ? TITLE_STEP_NOTICE : TITLE_STEP_LOGO);
        Title_PlaySe(TITLE_SE_DECIDE);
    }
}

void RESULT_Release(TitleState*)
{
    Orb::Logger::Log("RESULT_Release");
    MenuItem_Close(kResultNewRecord, 30);
    // The backdrop is not in this range: it was closed at frame 10, and the player cannot leave
    // before frame 30.
    for (int item = kResultPicture; item <= kResultLastStage; ++item) {
        MenuItem_Close(item, 30);
    }
}
