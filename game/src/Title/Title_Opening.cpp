/*
 * Runs the title steps that mostly present a picture or a message and then move on. Each step has
 * an Initialize that creates numbered menu items, an Update that compares FrameCounter with fixed
 * frames and reads input, and a Release that fades its items out. The rating screen leads to the
 * language choice for a new configuration and otherwise to the splash; the splash leads to the
 * notices or the logo, and the logo to the menu or the demonstration. Steps never call each other:
 * they ask for the next one with Title_RequestStep, and TITLE_INPUT in the shared flags tells
 * whether Accept counts yet.
 */
#include "Title/Title_Opening.h"

#include "Debug/OrbLogger.h"
#include "GlobalText.h"
#include "Main/Main_Input.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Vector.h"
#include "KIV/KIV_ScreenFade.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_MenuItem.h"
#include "Title/Title_RankingNet.h"
#include "Updater.h"
#include "_Initialize.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The image indices of TITLE01, TITLE05, TITLE07 and TITLE12.
constexpr int kImageSplash = 0;
constexpr int kImageLanguage = 4;
constexpr int kImageLogo = 6;
constexpr int kImageRating = 11;

// Shared by several steps: the splash, the language choice and the rating screen all fill this one
// item through FullScreen, so only one backdrop exists at a time.
constexpr int kItemScreen = 0;
constexpr int kItemSplash = 1;
constexpr int kItemLogo = 2;
constexpr int kItemVersion = 3;
// LANGSEL_Release closes the items from here to kItemEnglish as one range, so their numbers must
// stay consecutive.
constexpr int kItemBand = 4;
constexpr int kItemLanguageTitle = 5;
constexpr int kItemJapanese = 6;
constexpr int kItemEnglish = 7;
constexpr int kItemHelpBar = 27;
constexpr int kItemHelp = 28;
constexpr int kItemNoNamePanel = 159;
constexpr int kItemNoNameText = 160;
constexpr int kItemNoticePanel = 161;
constexpr int kItemNoticeText = 162;
constexpr int kItemRating = 183;

// The attract demonstration begins after 30 seconds on the logo.
constexpr u32 kDemoFrame = 1800;

// Links one bit of the title flags to the id of the text that UNLOCK_ShowNext looks up with
// GetGText.
struct Notice {
    u32 bit;
    int text;
};
// Shown in this order whatever order they were raised in.
constexpr Notice kNotices[] = {
    {TITLE_NOTICE_HISCORE, 78},  {TITLE_NOTICE_CREDITS, 79},       {TITLE_NOTICE_SHIELDS, 80},
    {TITLE_NOTICE_OVERDRIVE, 81}, {TITLE_NOTICE_BONUS_FIGHTER, 82}, {TITLE_NOTICE_BOSSRUSH, 83},
    {TITLE_NOTICE_EXTRAS, 84},
};

u32 Rgba(int r, int g, int b, int a)
{
    return KIV_MakeARGB(r, g, b, a);
}

void FadeIn(int item, u32 color, int frames)
{
    MenuItem_FadeColor(item, color & 0x00FFFFFF, color, frames, false, true);
}

void Pulse(int item, u32 a, u32 b, int frames)
{
    MenuItem_FadeColor(item, a, b, frames, true, true);
}

void FullScreen(u32 color)
{
    MenuItem_Create(kItemScreen, 320, 240);
    MenuItem_SetSize(kItemScreen, 640, 480);
    MenuItem_SetColor(kItemScreen, color);
}

// Starts the pulse of the chosen language but leaves the other one alone; the caller has to grey
// both beforehand.
void PulseLanguage(int cursor)
{
    Pulse(cursor ? kItemEnglish : kItemJapanese, Rgba(0, 255, 0, 255), Rgba(255, 255, 255, 255), 20);
}

} // namespace

void SPLASH_Build()
{
    FullScreen(Rgba(255, 255, 255, 255));
    MenuItem_Create(kItemSplash, 320, 240);
    MenuItem_SetImage(kItemSplash, TitleImages[kImageSplash], 0, 0, 512, 512);
    MenuItem_SetSize(kItemSplash, 288, 288);
    FadeIn(kItemSplash, 0xFFFFFFFF, 60);
}

void SPLASH_Run(TitleState* state, s32 next)
{
    // Each case matches one exact value of FrameCounter, so this has to run once in every frame
    // for the timeline to work. The test for Accept stands after the switch and therefore already
    // counts in frame 10, when the flag is set.
    switch (FrameCounter) {
    case 0:
        // The last picture drawn dissolves into the white screen.
        ScreenFade_Start(SCREENFADE_CAPTURE, 255, 255, 255, 255.0f, 0.0f, 10, 0);
        break;
    case 10:
        state->flags |= TITLE_INPUT;
        break;
    case 120:
        MenuItem_Close(kItemScreen, 180);
        break;
    case 180:
        Title_RequestStep(next);
        break;
    default:
        break;
    }
    if ((state->flags & TITLE_INPUT) && Input_ActionPushed(0, false)) {
        Title_RequestStep(next);
    }
}

void SPLASH_Initialize(TitleState*)
{
    SPLASH_Build();
    // A new visit of the title may post its score again at once.
    std::memset(&LastUploadTime, 0, sizeof(LastUploadTime));
}

void SPLASH_Update(TitleState* state)
{
    // The target is worked out again on each call, so a notice bit raised while the splash is up
    // still counts.
    SPLASH_Run(state, (state->flags & TITLE_NOTICES) ? TITLE_STEP_NOTICE : TITLE_STEP_LOGO);
}

void SPLASH_Release(TitleState*)
{
    MenuItem_Close(kItemSplash, 60);
    MenuItem_Close(kItemScreen, 60);
}

void LANGSEL_Initialize(TitleState* state)
{
    // Starts on the stored language, so pressing Accept straight away keeps it.
    state->cursor = static_cast<s32>(GameConfig.language);
    FullScreen(Rgba(0, 0, 0, 255));

    MenuItem_Create(kItemBand, 320, 240);
    MenuItem_SetSize(kItemBand, 640, 128);
    MenuItem_SetColor(kItemBand, Rgba(0, 0, 96, 255));
    MenuItem_Scale(kItemBand, 1.0f, 0.0f, 1.0f, 1.0f, 0, 30, -2);

    MenuItem_Create(kItemLanguageTitle, 96, 192);
    MenuItem_SetText(kItemLanguageTitle, 0.5f, "Select language");
    MenuItem_SetColor(kItemLanguageTitle, Rgba(255, 255, 0, 255));

    MenuItem_Create(kItemJapanese, 240, 256);
    // Both language names are cut from the same picture, the English one 32 pixels below the
    // Japanese one.
    MenuItem_SetImage(kItemJapanese, TitleImages[kImageLanguage], 224, 0, 128, 32);
    MenuItem_SetSize(kItemJapanese, 96, 24);
    MenuItem_SetColor(kItemJapanese, Rgba(128, 128, 128, 255));

    MenuItem_Create(kItemEnglish, 400, 256);
    MenuItem_SetImage(kItemEnglish, TitleImages[kImageLanguage], 224, 32, 128, 32);
    MenuItem_SetSize(kItemEnglish, 96, 24);
    MenuItem_SetColor(kItemEnglish, Rgba(128, 128, 128, 255));

    PulseLanguage(state->cursor);
}

void LANGSEL_Update(TitleState* state)
{
    if (FrameCounter == 0) {
        state->flags |= TITLE_INPUT;
    }
    if (!(state->flags & TITLE_INPUT)) {
        return;
    }
    // Comparing with the old value keeps the screen silent when the player presses towards the
    // side already chosen. If both directions arrive in one frame, the right one wins because it
    // is read last.
    const s32 before = state->cursor;
    if (Input_ButtonPushedOrRepeat(2, false)) {
        state->cursor = 0;
    }
    if (Input_ButtonPushedOrRepeat(3, false)) {
        state->cursor = 1;
    }
    if (state->cursor != before) {
        Title_PlaySe(TITLE_SE_SELECT);
        // Both names turn grey before the new pulse starts; the other way round the chosen one
        // would lose its pulse.
        MenuItem_SetColor(kItemJapanese, Rgba(128, 128, 128, 255));
        MenuItem_SetColor(kItemEnglish, Rgba(128, 128, 128, 255));
        PulseLanguage(state->cursor);
    }
    if (Input_ActionPushed(0, false)) {
        GameConfig.language = state->cursor != 0 ? 1 : 0;
        // Every text from now on comes from the chosen table.
        if (Orb::System::mpInstance) {
            Orb::System::mpInstance->mLanguage = GameConfig.language;
        }
        Title_PlaySe(TITLE_SE_DECIDE);
        Title_RequestStep(TITLE_STEP_SPLASH);
    }
}

void LANGSEL_Release(TitleState*)
{
    // The backdrop is not closed here, because the splash that follows fills the same item with
    // white.
    for (int item = kItemBand; item <= kItemEnglish; ++item) {
        MenuItem_Close(item, 30);
    }
    MenuItem_ScaleTo(kItemBand, 1.0f, 0.0f, 0, 30, -5);
}

// Takes one notice per call. With the credits and overdrive bits set, the first call shows text
// 79, the second text 81, and the third returns false and leaves the text as it was.
bool UNLOCK_ShowNext(TitleState* state)
{
    for (const Notice& notice : kNotices) {
        if (state->flags & notice.bit) {
            MenuItem_SetText(kItemNoticeText, 0.4f, GetGText(notice.text, 0));
            state->flags &= ~notice.bit;
            return true;
        }
    }
    return false;
}

void UNLOCK_Initialize(TitleState* state)
{
    state->flags &= ~TITLE_NOTICES;

    MenuItem_Create(kItemNoticePanel, 320, 240);
    MenuItem_SetSize(kItemNoticePanel, 480, 240);
    MenuItem_Scale(kItemNoticePanel, 1.0f, 0.0f, 1.0f, 1.0f, 0, 30, -2);
    MenuItem_FadeColor(kItemNoticePanel, Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 160), 30, false, true);

    MenuItem_Create(kItemNoticeText, 96, 136);
    MenuItem_SetText(kItemNoticeText, 1.0f, "");
    Pulse(kItemNoticeText, Rgba(128, 255, 128, 255), Rgba(255, 255, 255, 255), 20);

    UNLOCK_ShowNext(state);
}

void UNLOCK_Update(TitleState* state)
{
    if (FrameCounter == 10) {
        MenuItem_Close(kItemScreen, 180);
    }
    // Input opens once the 30 frames of the panel's opening movement have passed.
    if (FrameCounter == 30) {
        state->flags |= TITLE_INPUT;
    }
    if ((state->flags & TITLE_INPUT) && Input_ActionPushed(0, false)) {
        Title_PlaySe(TITLE_SE_DECIDE);
        // Each Accept asks for one more notice, and the logo is requested when no bit is left.
        if (!UNLOCK_ShowNext(state)) {
            Title_RequestStep(TITLE_STEP_LOGO);
        }
    }
}

void UNLOCK_Release(TitleState*)
{
    MenuItem_Close(kItemScreen, 60);
    MenuItem_Close(kItemNoticePanel, 30);
    MenuItem_Close(kItemNoticeText, 30);
    MenuItem_ScaleTo(kItemNoticePanel, 1.0f, 0.0f, 0, 30, -5);
}

void TLOGO_Initialize(TitleState*)
{
    Orb::Logger::Log("TLOGO_Initialize");
    MenuItem_Create(kItemLogo, 320, 240);
    MenuItem_SetImage(kItemLogo, TitleImages[kImageLogo], 0, 0, 1024, 384);
    MenuItem_SetSize(kItemLogo, 576, 216);
    FadeIn(kItemLogo, 0xFFFFFFFF, 120);

    char version[64];
    // The last two digits are the minor number, padded with a zero: 105 reads 1.05 and 123 reads
    // 1.23.
    std::snprintf(version, sizeof(version), "Product ver.%d.%02d", UPDATER_VERSION / 100, UPDATER_VERSION % 100);
    MenuItem_Create(kItemVersion, 235, 288);
    MenuItem_SetText(kItemVersion, 0.2f, version);
    FadeIn(kItemVersion, 0xFFFFFFFF, 60);
}

void TLOGO_Update(TitleState* state)
{
    if (FrameCounter == 10) {
        state->flags |= TITLE_INPUT;
    }
    // The exact comparison starts the demonstration once, not again on each later frame.
    if (FrameCounter == kDemoFrame) {
        // No sound: the attract demonstration starts on its own.
        Title_StartLeaving(state, TITLE_LEAVE_DEMO, 255);
    }
    // Stands before the test for Accept, so the menu cannot be requested any more once this
    // returns true.
    if (Title_LeaveWhenFaded(state)) {
        return;
    }
    if ((state->flags & TITLE_INPUT) && Input_ActionPushed(0, false)) {
        Title_RequestStep(TITLE_STEP_MENU);
        Title_PlaySe(TITLE_SE_DECIDE);
    }
}

void TLOGO_DrawPrompt()
{
    // The logo waits for Accept with nothing on screen to say so: show the
    // button the way the cut-scenes ask for one.
    if (Title.step != TITLE_STEP_LOGO || (Title.flags & (TITLE_LEAVING | TITLE_STEP_REQUEST)) ||
        !(Title.flags & TITLE_INPUT)) {
        return;
    }
    // One blink takes 60 frames, since the absolute value folds the 120-frame sine cycle in half:
    // alpha is 0 at frame 0, full at frame 30 (90 degrees) and 0 again at 60. The remainder is
    // taken on integers, so the angle stays exact however long the logo is up.
    const f32 degrees = static_cast<f32>((FrameCounter * 3u) % 360u);
    // The mask keeps the index inside the table and works only while the table size is a power of
    // two.
    const f32 blink = std::fabs(KIV_SinTable[KIV_SinIndex(degrees) & (KIV_SIN_TABLE_SIZE - 1)]);
    const s32 alpha = static_cast<s32>(blink * 255.0f);
    Font_Draw("start:", 282.0f, 404.0f, 0.8f, 16, KIV_MakeARGB(255, 255, 128, alpha));
    const s32 sourceX = 24 * (static_cast<s32>(GameConfig.buttons[0]) - 4);
    KIV_Render2DObject(330.0f, 402.0f, 24.0f, 24.0f, CommonImages[0], sourceX, sourceX > 240 ? 24 : 0, 24, 24, 16,
                       KIV_MakeARGB(255, 255, 255, alpha));
}

void TLOGO_Release(TitleState*)
{
    Orb::Logger::Log("TLOGO_Release");
    MenuItem_Close(kItemLogo, 60);
    MenuItem_Close(kItemVersion, 60);
}

void NONAME_Initialize(TitleState*)
{
    // The help bar and its text were not created by this step, so they are faded to nothing rather
    // than closed, and NONAME_Release brings them back.
    MenuItem_FadeColorTo(kItemHelpBar, Rgba(0, 0, 0, 0), 30, false);
    MenuItem_FadeColorTo(kItemHelp, Rgba(0, 0, 0, 0), 30, false);

    MenuItem_Create(kItemNoNamePanel, 320, 240);
    MenuItem_SetSize(kItemNoNamePanel, 512, 64);
    MenuItem_Scale(kItemNoNamePanel, 1.0f, 3.0f, 1.0f, 1.0f, 0, 30, -2);
    MenuItem_FadeColor(kItemNoNamePanel, Rgba(255, 255, 255, 0), Rgba(128, 0, 0, 160), 30, false, true);

    MenuItem_Create(kItemNoNameText, 80, 224);
    MenuItem_SetText(kItemNoNameText, 1.0f, GetGText(77, 0));
    Pulse(kItemNoNameText, Rgba(255, 96, 96, 255), Rgba(255, 0, 0, 255), 20);
}

void NONAME_Update(TitleState* state)
{
    if (!Title_InputGate(state)) {
        return;
    }
    if (Input_ActionPushed(0, false)) {
        // OPTION_Initialize sees that it was entered from this step and raises TITLE_OPEN_NAME,
        // which takes the player on to the name entry.
        Title_RequestStep(TITLE_STEP_OPTION);
        Title_PlaySe(TITLE_SE_DECIDE);
    }
}

void NONAME_Release(TitleState*)
{
    MenuItem_Close(kItemNoNamePanel, 30);
    MenuItem_Close(kItemNoNameText, 30);
    // These colours restore what NONAME_Initialize faded out, so they have to match the normal
    // look of the help line.
    MenuItem_FadeColorTo(kItemHelpBar, Rgba(0, 0, 0, 128), 30, false);
    MenuItem_FadeColorTo(kItemHelp, Rgba(255, 255, 255, 255), 30, false);
    MenuItem_ScaleTo(kItemNoNamePanel, 1.0f, 3.0f, 0, 30, -5);
}

void ESRB_Initialize(TitleState*)
{
    Orb::Logger::Log("ESRB_Initialize");
    FullScreen(Rgba(0, 0, 0, 255));
    MenuItem_Create(kItemRating, 320, 240);
    MenuItem_SetImage(kItemRating, TitleImages[kImageRating], 0, 0, 1024, 512);
    MenuItem_SetSize(kItemRating, 500, 307);
    FadeIn(kItemRating, 0xFFFFFFFF, 30);
}

void ESRB_Update(TitleState* state)
{
    // The picture starts its 60-frame fade here, so it ends at 300, when the next step is
    // requested. No input is read, so the screen cannot be skipped.
    if (FrameCounter == 240) {
        MenuItem_Close(kItemRating, 60);
    }
    if (FrameCounter >= 300) {
        Title_RequestStep(state->newConfig ? TITLE_STEP_LANGUAGE : TITLE_STEP_SPLASH);
    }
}

void ESRB_Release(TitleState*)
{
    Orb::Logger::Log("ESRB_Release");
    // Only the backdrop is left to close, as the picture was already closed at frame 240.
    MenuItem_Close(kItemScreen, 60);
}
