/*
 * Drives the title's main menu, the scene selection and a replay step that just runs the splash.
 * The updates turn input into fields of TitleState, such as start flags, stage and cursor, and
 * request the next step. On the way out a release looks at nextStep, and on the way in an
 * initialise looks at step, which still names the step being left. Going to or from
 * TITLE_STEP_PLAYSET skips both, so the items and the cursor survive. The menu also owns the top
 * band, heading, help bar and help line, which the scene selection reuses.
 */
#include "Title/Title_Menu.h"

#include "Application.h"
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "GlobalText.h"
#include "Main/Main_Input.h"
#include "IO/OrbHttpRequest.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_Opening.h"

#include "port/window.h"

#include <cstdlib>

namespace {

constexpr int kImageMenu = 2;   // TITLE03
constexpr int kImageFrame = 3;  // TITLE04
constexpr int kImageScene = 7;  // TITLE08
constexpr int kImageScenes = 8; // TITLE09 to TITLE11

constexpr int kItemScreen = 0;
constexpr int kItemSplash = 1;
constexpr int kItemMenuPicture = 8;
constexpr int kItemMenuLine = 9;
// The eight rows take items 10 to 17, right up to the scene panel at 18, so a ninth row would
// collide with it.
constexpr int kItemFirstRow = 10;
constexpr int kItemHelpBar = 27;
constexpr int kItemHelp = 28;
// This band, the heading and the two help items form the frame that outlives the menu when it
// opens another screen.
constexpr int kItemTopBand = 181;
constexpr int kItemHeading = 182;

constexpr int kItemScenePanel = 18;
constexpr int kItemSceneImage = 19;
constexpr int kItemScenePicture = 20;
constexpr int kItemSceneLine = 21;
constexpr int kItemSceneRecord = 22;
constexpr int kItemSceneRecordDetail = 23;
constexpr int kItemSceneStart = 24;
constexpr int kItemSceneBack = 25;

constexpr int kRowCount = 8;
// A row's number indexes kRows, is added to kItemFirstRow for its item and selects its help text,
// so the order here and in the table must match.
enum : s32 {
    ROW_START = 0,
    ROW_SCENE = 1,
    ROW_BOSSRUSH = 2,
    ROW_HISCORES = 3,
    ROW_STATS = 4,
    ROW_OPTIONS = 5,
    ROW_EXTRAS = 6,
    ROW_EXIT = 7,
};

// x and y are the resting place; delay and fadeIn stagger the arrival from top to bottom. The rows
// are 40 apart in y, and TMENU_Update relies on that spacing to place the line.
struct MenuRow {
    const char* text;
    int x;
    int y;
    int delay;
    int fadeIn;
};
constexpr MenuRow kRows[kRowCount] = {
    {"Start Game", 410, 96, 5, 0},     {"Select Scene", 408, 136, 10, 30}, {"Boss Rush", 402, 176, 15, 36},
    {"Hi-scores", 394, 216, 20, 42},   {"Stats", 382, 256, 25, 48},        {"Options", 366, 296, 30, 56},
    {"Extras Website", 346, 336, 35, 62}, {"Exit", 318, 376, 40, 68},
};
constexpr const char* kLockedText = "????????";
constexpr const char* kExtrasPath = "/works/lumivex/end.html";

// GameModeFlags of the games the menu starts.
constexpr u32 kBossRushGame = 0x10;
constexpr u32 kSingleSceneGame = 0x08;

u32 Rgba(int r, int g, int b, int a)
{
    return KIV_MakeARGB(r, g, b, a);
}

const u32 kWhite = 0xFFFFFFFF;
const u32 kLightBlue = KIV_MakeARGB(108, 160, 255, 255);
const u32 kGrey = KIV_MakeARGB(192, 192, 192, 255);

// The first flag is what sets this apart from FadeIn: the colour keeps swinging between the two
// values until another fade replaces it.
void PulseSelected(int item)
{
    MenuItem_FadeColor(item, kWhite, kLightBlue, 20, true, true);
}

void FadeIn(int item, u32 color, int frames)
{
    // Clearing the top byte removes only the alpha, so the item fades in at its own colour rather
    // than from black.
    MenuItem_FadeColor(item, color & 0x00FFFFFF, color, frames, false, true);
}

// The row's text, its help and the Accept test all ask here, so a locked row shows question marks
// and ignores Accept but can still be selected.
bool RowLocked(s32 row)
{
    if (row == ROW_BOSSRUSH) {
        return !(GameConfig.unlockFlags & CONFIG_UNLOCK_BOSS_RUSH);
    }
    if (row == ROW_EXTRAS) {
        return !(GameConfig.unlockFlags & CONFIG_UNLOCK_EXTRAS_PAGE);
    }
    return false;
}

// An empty name sends the rows that lead to a game to TITLE_STEP_NONAME first.
bool NameMissing()
{
    return GameConfig.playerName[0] == '\0';
}

void ShowMenuHelp(s32 cursor)
{
    MenuItem_SetText(kItemHelp, 0.6f, RowLocked(cursor) ? GetGText(0, 0) : GetGText(5, cursor));
}

void OpenExtrasPage()
{
    // The browser takes the focus: out of full screen the window is only
    // minimised, and the main loop waits as for an inactive window.
    if (!OXDX_GetPresentParameters()->Windowed) {
        CloseWindow(MainWindow);
    }
    Title_SetAppActive(0);
    const std::string address = TMENU_GetExtrasAddress();
    // An empty address is the sign that no host is configured, and no request is made then.
    if (address.empty()) {
        Orb::Logger::Warning("Extras page: no web host is set (LUMIVEX_WEB_HOST)");
        return;
    }
    if (Orb::IO::HttpRequest::Execute(address.c_str(), nullptr)) {
        Orb::Logger::Log("説明ページ開いてみる。");
    }
}

void ShowScenePicture(int scene)
{
    tagKIV2DOBJ* image = nullptr;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    SCENESEL_ScenePicture(scene, &image, &sx, &sy, &sw, &sh);
    MenuItem_SetImage(kItemScenePicture, image, sx, sy, sw, sh);
    // The size is fixed at 4:3 whatever the source; the 339 by 254 cut-out has nearly the same
    // shape.
    MenuItem_SetSize(kItemScenePicture, 180, 135);
}

} // namespace

// Does nothing while there is no application object.
void Title_SetAppActive(u8 value)
{
    if (ApplicationPtr) {
        ApplicationPtr->mActive = value;
    }
}

// The host comes from the environment at each call. Unset and empty are treated alike and give an
// empty string.
std::string TMENU_GetExtrasAddress()
{
    const char* host = std::getenv("LUMIVEX_WEB_HOST");
    if (!host || !host[0]) {
        return "";
    }
    return std::string("http://") + host + kExtrasPath;
}

// Each image holds three pictures side by side, 341 apart and 339 wide, which leaves a gap of 2
// between them. Scene 4 is in image 8 + 1 at x 342. The three images cover scenes 0 to 8, so scene
// has to stay in that range.
void SCENESEL_ScenePicture(int scene, tagKIV2DOBJ** image, int* sx, int* sy, int* sw, int* sh)
{
    *image = TitleImages[kImageScenes + scene / 3];
    *sx = 1 + 341 * (scene % 3);
    *sy = 1;
    *sw = 339;
    *sh = 254;
}

void TMENU_Initialize(TitleState* state)
{
    // TMENU_Release left everything standing on the way there, so building again would restart the
    // animations and lose the cursor.
    if (state->step == TITLE_STEP_PLAYSET) {
        return;
    }
    state->cursor = 0;
    state->startStage = 0;
    state->startIndex = -1;

    for (int row = 0; row < kRowCount; ++row) {
        const int item = kItemFirstRow + row;
        // 640 is the right edge of the picture: the rows start there and move left to their x once
        // their delay has passed.
        MenuItem_Create(item, 640, kRows[row].y);
        MenuItem_SetText(item, -1.0f, RowLocked(row) ? kLockedText : kRows[row].text);
    }
    // This call serves a frame that is kept. A new frame creates the help item further down and
    // sets the text again after that.
    ShowMenuHelp(state->cursor);

    MenuItem_Create(kItemMenuPicture, 0, 0);
    MenuItem_SetAnchor(kItemMenuPicture, 0);
    MenuItem_SetImage(kItemMenuPicture, TitleImages[kImageMenu], 0, 0, 512, 512);
    MenuItem_SetSize(kItemMenuPicture, 640, 480);
    MenuItem_Rotate(kItemMenuPicture, -45.0f, 0.0f, 0, 30, -2);
    FadeIn(kItemMenuPicture, kWhite, 30);

    MenuItem_Create(kItemMenuLine, 640, 112);
    MenuItem_SetAnchor(kItemMenuLine, 8);
    MenuItem_SetSize(kItemMenuLine, 320, 1);
    MenuItem_Scale(kItemMenuLine, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    PulseSelected(kItemMenuLine);

    for (int row = 0; row < kRowCount; ++row) {
        const int item = kItemFirstRow + row;
        MenuItem_MoveTo(item, kRows[row].x, kRows[row].y, kRows[row].delay, 30, -2);
        if (row == 0) {
            PulseSelected(item);
        } else {
            MenuItem_FadeColor(item, Rgba(192, 192, 192, 0), kGrey, kRows[row].fadeIn, false, true);
        }
    }

    const s32 from = state->step;
    // The steps the menu opens leave its frame standing; the rankings of the
    // attract loop come from the demonstration and have none to leave.
    const bool frameStanding = (MenuItemTable[kItemTopBand].flags & MENUITEM_ACTIVE) &&
                               (MenuItemTable[kItemHelpBar].flags & MENUITEM_ACTIVE);
    const bool frameKept = frameStanding && (from == TITLE_STEP_SCENE || from == TITLE_STEP_REPLAY ||
                                             from == TITLE_STEP_RANKING || from == TITLE_STEP_STATS ||
                                             from == TITLE_STEP_OPTION);
    // Coming from any other step, or with the band or help bar gone, the frame is created afresh
    // and slides in.
    if (!frameKept) {
        MenuItem_Create(kItemTopBand, 1280, 32);
        MenuItem_SetAnchor(kItemTopBand, 2);
        MenuItem_SetImage(kItemTopBand, TitleImages[kImageFrame], 0, 244, 512, 12);
        MenuItem_SetSize(kItemTopBand, 1280, 12);
        MenuItem_MoveTo(kItemTopBand, 640, 32, 0, 60, -2);
        FadeIn(kItemTopBand, kWhite, 30);

        MenuItem_Create(kItemHeading, -256, 16);
        MenuItem_SetAnchor(kItemHeading, 0);

        MenuItem_Create(kItemHelpBar, -640, 420);
        MenuItem_SetAnchor(kItemHelpBar, 0);
        MenuItem_SetSize(kItemHelpBar, 640, 48);
        MenuItem_MoveTo(kItemHelpBar, 0, 420, 0, 30, -2);
        MenuItem_FadeColor(kItemHelpBar, Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 128), 30, false, true);

        MenuItem_Create(kItemHelp, 32, 424);
        ShowMenuHelp(state->cursor);
        FadeIn(kItemHelp, kWhite, 30);
    }

    // Done even for a kept frame, because the screen before may have put its own heading there;
    // the menu's strip is at y 0 of the image, the scene selection's at 48.
    MenuItem_SetImage(kItemHeading, TitleImages[kImageFrame], 0, 0, 256, 48);
    MenuItem_SetSize(kItemHeading, 170, 32);
    MenuItem_Move(kItemHeading, -32, 16, 32, 16, 0, 30, -2);
    FadeIn(kItemHeading, kWhite, 30);
}

// Until frame 10 no input is taken, and once a fade out has finished the step does nothing more.
// Accept is tested before Cancel and both before the cursor, so one frame carries out at most one
// request.
void TMENU_Update(TitleState* state)
{
    if (FrameCounter == 10) {
        state->flags |= TITLE_INPUT;
    }
    if (Title_LeaveWhenFaded(state)) {
        return;
    }
    if (!(state->flags & TITLE_INPUT)) {
        return;
    }

    if (Input_ActionPushed(0, false) && !RowLocked(state->cursor)) {
        switch (state->cursor) {
        case ROW_START:
            // Clears the flags that an earlier scene or boss rush choice may have left.
            state->startFlags = 0;
            Title_RequestStep(NameMissing() ? TITLE_STEP_NONAME : TITLE_STEP_PLAYSET);
            break;
        case ROW_SCENE:
            Title_RequestStep(NameMissing() ? TITLE_STEP_NONAME : TITLE_STEP_SCENE);
            break;
        case ROW_BOSSRUSH:
            // Set even when the name is missing, so the choice is still in the state while the
            // name step runs; TITLE_FROM_BOSSRUSH is added only when play is requested directly.
            state->startFlags = kBossRushGame;
            if (NameMissing()) {
                Title_RequestStep(TITLE_STEP_NONAME);
            } else {
                state->flags |= TITLE_FROM_BOSSRUSH;
                Title_RequestStep(TITLE_STEP_PLAYSET);
            }
            break;
        case ROW_HISCORES:
            Title_RequestStep(TITLE_STEP_RANKING);
            break;
        case ROW_STATS:
            Title_RequestStep(TITLE_STEP_STATS);
            break;
        case ROW_OPTIONS:
            Title_RequestStep(TITLE_STEP_OPTION);
            break;
        case ROW_EXTRAS:
            // The menu stays: the update goes on.
            OpenExtrasPage();
            Title_PlaySe(TITLE_SE_DECIDE);
            break;
        case ROW_EXIT:
            // Requests no step: the menu stays current, and Title_LeaveWhenFaded at the top ends
            // it in a later frame.
            Title_StartLeaving(state, 0, 0);
            break;
        default:
            break;
        }
        // The extras row has played its sound already and lets the cursor code below run; the
        // other rows are finished for this frame.
        if (state->cursor != ROW_EXTRAS) {
            Title_PlaySe(TITLE_SE_DECIDE);
            return;
        }
    }

    if (Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_LOGO);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }

    const bool up = Input_ButtonPushedOrRepeat(0, false);
    const bool down = Input_ButtonPushedOrRepeat(1, false);
    if (up || down) {
        // Has to come before the step, while the cursor still names the row that loses its pulse.
        MenuItem_FadeColorTo(kItemFirstRow + state->cursor, kGrey, 10, false);
        Value_StepInt(&state->cursor, 0, kRowCount - 1, up ? -1 : 1, 1);
        // The line lies 16 below the row: row 0 at 96 gives 112, and row 7 at 376 gives 392.
        MenuItem_SetPos(kItemMenuLine, 640, 112 + 40 * state->cursor);
        MenuItem_Scale(kItemMenuLine, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
        PulseSelected(kItemFirstRow + state->cursor);
        PulseSelected(kItemMenuLine);
        ShowMenuHelp(state->cursor);
        Title_PlaySe(TITLE_SE_SELECT);
    }
}

// Takes down the menu's own items for any step but TITLE_STEP_PLAYSET.
void TMENU_Release(TitleState* state)
{
    if (state->nextStep == TITLE_STEP_PLAYSET) {
        return;
    }
    MenuItem_Close(kItemMenuPicture, 30);
    MenuItem_Close(kItemMenuLine, 30);
    for (int row = 0; row < kRowCount; ++row) {
        const int item = kItemFirstRow + row;
        // Row r waits 4r and then moves for 30, so the closing count of 30 + 4r covers the whole
        // slide; row 7 needs 58.
        MenuItem_Close(item, 30 + 4 * row);
        MenuItem_MoveTo(item, 640, kRows[row].y, 4 * row, 30, -5);
    }
    MenuItem_ScaleTo(kItemMenuLine, 0.0f, 1.0f, 0, 24, -5);
    MenuItem_RotateTo(kItemMenuPicture, -45.0f, 0, 30, -5);
    // Only the logo does without the frame. For the other steps it stays, and TMENU_Initialize
    // finds it again on the way back.
    if (state->nextStep == TITLE_STEP_LOGO) {
        for (int item : {kItemTopBand, kItemHeading, kItemHelpBar, kItemHelp}) {
            MenuItem_Close(item, 30);
        }
        MenuItem_MoveTo(kItemTopBand, 1280, 32, 0, 30, -5);
        MenuItem_MoveTo(kItemHeading, -32, 16, 0, 30, -5);
        MenuItem_MoveTo(kItemHelpBar, -640, 420, 0, 30, -5);
    }
}

// Opens over the menu's frame: it writes the help line and the heading but creates neither, so the
// menu must have run before.
void SCENESEL_Initialize(TitleState* state)
{
    if (state->step == TITLE_STEP_PLAYSET) {
        return;
    }
    state->cursor = 0;
    state->startStage = 0;
    state->startIndex = -1;

    MenuItem_Create(kItemScenePanel, 320, 212);
    MenuItem_SetSize(kItemScenePanel, 400, 360);
    MenuItem_Scale(kItemScenePanel, 1.5f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    MenuItem_FadeColor(kItemScenePanel, Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 128), 30, false, true);

    MenuItem_Create(kItemSceneImage, 224, 152);
    MenuItem_SetImage(kItemSceneImage, TitleImages[kImageScene], 0, 0, 256, 213);
    MenuItem_SetSize(kItemSceneImage, 192, 160);
    FadeIn(kItemSceneImage, kWhite, 30);

    MenuItem_Create(kItemScenePicture, 410, 128);
    // Scene 0 matches the startStage set above; the picture and the stage must agree from the
    // first frame.
    ShowScenePicture(0);
    MenuItem_Scale(kItemScenePicture, 2.0f, 0.0f, 1.0f, 1.0f, 0, 20, -5);
    MenuItem_FadeColor(kItemScenePicture, Rgba(0, 0, 0, 0), kWhite, 30, false, true);

    // 338 is the Start row's y of 320 plus 18, the distance the update uses as well.
    MenuItem_Create(kItemSceneLine, 320, 338);
    MenuItem_SetSize(kItemSceneLine, 400, 1);
    MenuItem_Scale(kItemSceneLine, 0.0f, 1.0f, 1.0f, 1.0f, 0, 30, -2);
    PulseSelected(kItemSceneLine);

    MenuItem_Create(kItemSceneRecord, 138, 88);
    MenuItem_FadeColor(kItemSceneRecord, kWhite, Rgba(255, 255, 128, 255), 30, true, true);
    MenuItem_Create(kItemSceneRecordDetail, 224, 113);
    MenuItem_FadeColor(kItemSceneRecordDetail, kWhite, Rgba(255, 255, 128, 255), 30, true, true);

    MenuItem_Create(kItemSceneStart, 295, 320);
    MenuItem_SetText(kItemSceneStart, -1.0f, "Start");
    PulseSelected(kItemSceneStart);
    MenuItem_Create(kItemSceneBack, 300, 352);
    MenuItem_SetText(kItemSceneBack, -1.0f, "Back");
    MenuItem_FadeColor(kItemSceneBack, Rgba(192, 192, 192, 0), kGrey, 34, false, true);

    MenuItem_SetText(kItemHelp, 0.6f, GetGText(13, state->cursor));

    MenuItem_SetImage(kItemHeading, TitleImages[kImageFrame], 0, 48, 256, 48);
    MenuItem_SetSize(kItemHeading, 170, 32);
    MenuItem_Move(kItemHeading, -32, 16, 32, 16, 0, 30, -2);
    FadeIn(kItemHeading, kWhite, 30);
}

// Two choices run side by side: left and right pick the scene, up and down pick Start or Back. The
// scene can be changed on either row.
void SCENESEL_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    if (Input_ActionPushed(0, false)) {
        if (state->cursor == 0) {
            state->flags |= TITLE_FROM_SCENE;
            // Replaces the start flags outright, so nothing of an earlier choice is mixed in. The
            // scene itself is already in startStage.
            state->startFlags = kSingleSceneGame;
            Title_RequestStep(TITLE_STEP_PLAYSET);
            Title_PlaySe(TITLE_SE_DECIDE);
        } else {
            Title_RequestStep(TITLE_STEP_MENU);
            Title_PlaySe(TITLE_SE_CANCEL);
        }
        return;
    }
    if (Input_ActionPushed(1, false)) {
        Title_RequestStep(TITLE_STEP_MENU);
        Title_PlaySe(TITLE_SE_CANCEL);
        return;
    }

    // The range ends at the furthest stage reached and does not wrap. Left and right together
    // cancel out in the middle, but at 0 the left step is clamped first and the result is 1.
    const s32 highest = static_cast<s32>(GameConfig.furthestStage);
    const s32 scene = state->startStage;
    if (Input_ButtonPushedOrRepeat(2, false)) {
        state->startStage = KIV_AddClamp(state->startStage, -1, 0, highest);
    }
    if (Input_ButtonPushedOrRepeat(3, false)) {
        state->startStage = KIV_AddClamp(state->startStage, 1, 0, highest);
    }
    // Comparing with the old scene keeps a press against either end from restarting the fade and
    // playing the sound.
    if (state->startStage != scene) {
        ShowScenePicture(state->startStage);
        MenuItem_FadeColor(kItemScenePicture, Rgba(0, 0, 0, 255), kWhite, 30, false, true);
        Title_PlaySe(TITLE_SE_SELECT);
    }

    const bool up = Input_ButtonPushedOrRepeat(0, false);
    const bool down = Input_ButtonPushedOrRepeat(1, false);
    if (up || down) {
        MenuItem_FadeColorTo(kItemSceneStart + state->cursor, kGrey, 10, false);
        if (up) {
            Value_StepInt(&state->cursor, 0, 1, -1, 1);
        }
        if (down) {
            Value_StepInt(&state->cursor, 0, 1, 1, 1);
        }
        // Start and Back are items 24 and 25, so the cursor is simply added. Back at y 352 puts
        // the line at 370.
        const int row = kItemSceneStart + state->cursor;
        PulseSelected(row);
        PulseSelected(kItemSceneLine);
        MenuItem_SetPos(kItemSceneLine, 320, MenuItem_GetY(row) + 18);
        MenuItem_Scale(kItemSceneLine, 0.0f, 1.0f, 1.0f, 1.0f, 0, 45, -2);
        MenuItem_SetText(kItemHelp, 0.6f, GetGText(13, state->cursor));
        Title_PlaySe(TITLE_SE_SELECT);
    }
}

// Closes only what the scene selection created; heading, help and bands remain for the menu. On
// the way to TITLE_STEP_PLAYSET the screen stays as it is.
void SCENESEL_Release(TitleState* state)
{
    if (state->nextStep == TITLE_STEP_PLAYSET) {
        return;
    }
    MenuItem_Close(kItemScenePanel, 30);
    MenuItem_Close(kItemSceneImage, 30);
    MenuItem_Close(kItemScenePicture, 15);
    // Relies on the line, the two record texts, Start and Back having consecutive item numbers.
    for (int item = kItemSceneLine; item <= kItemSceneBack; ++item) {
        MenuItem_Close(item, 30);
    }
    // These three play the entry scalings backwards, for instance the panel from 1 out to 1.5 in
    // width.
    MenuItem_Scale(kItemScenePanel, 1.0f, 1.0f, 1.5f, 1.0f, 0, 30, -5);
    MenuItem_Scale(kItemScenePicture, 1.0f, 1.0f, 2.0f, 0.0f, 0, 20, -2);
    MenuItem_Scale(kItemSceneLine, 1.0f, 1.0f, 0.0f, 1.0f, 0, 30, -5);
}

void TitleReplay_Initialize(TitleState*)
{
    Orb::Logger::Log("REPLAY_Initialize");
    SPLASH_Build();
}

// The splash routine does all the work; the step passed in is the logo.
void TitleReplay_Update(TitleState* state)
{
    SPLASH_Run(state, TITLE_STEP_LOGO);
}

void TitleReplay_Release(TitleState*)
{
    Orb::Logger::Log("REPLAY_Release");
    // Both items take 60 to close, twice what the menu's picture takes.
    MenuItem_Close(kItemSplash, 60);
    MenuItem_Close(kItemScreen, 60);
}
