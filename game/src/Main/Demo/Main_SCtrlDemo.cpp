/*
 * Runs one cut-scene at a time out of the global DemoState record. Demo_Request only posts an id
 * there; Demo_StartPending turns it into Demo_Start, either at once or when the counted enemies
 * are gone. Demo_Start resets the script threads and runs the script's first slice, then
 * Demo_Update moves the fades, text, credits and result panel, calls the handler of the id and
 * steps the threads. DF_END, raised by a skip or elsewhere, sends control through DemoEnd and then
 * the id's end handler, which may post the next demo. Demo_Reset puts the record into its
 * no-request state.
 */
#include "Main/Demo/Main_SCtrlDemo.h"

#include "Debug/OrbLogger.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Screen.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_DemoScript.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Main/Main_EnemySet.h"
#include "Main/Main_Input.h"
#include "Main/Main_ScriptLog.h"
#include "Player/Player.h"
#include "SaveData.h"
#include "SoundDS/OrbDSoundStream.h"

#include <cstring>

DemoStateRecord DemoState = {};

namespace {

// Window and image fades: 255 over 60 and 20 frames.
constexpr f32 kWindowFadeStep = 4.25f;
constexpr f32 kImageFadeStep = 12.75f;
constexpr s32 kSkipMusicFadeFrames = 30;
constexpr u32 kEnemySetRunning = 0x1;
constexpr u32 kPlayerStartFlags = PLAYER_FLAG_NOPAD | PLAYER_FLAG_DEMO_NOHIT;
constexpr u8 kWeaponWinder = 1;

bool English()
{
    return GameConfig.language == 1;
}

// A thread without script text is passed over, so a wait bit left on it cannot hold the demo.
bool AnyThreadWaits(u32 bit)
{
    for (const ScriptThread& t : DemoState.thread) {
        if (t.text && (t.flags & bit)) {
            return true;
        }
    }
    return false;
}

// A hidden image fades out in 20 calls but keeps its anchor until its counter has run down below
// zero: a counter at 50 reaches zero on the 50th hidden call, and the 51st drops the anchor.
void UpdateImages()
{
    for (CharaImage& image : DemoState.image) {
        if (image.flags & CHARA_SHOWN) {
            Value_StepFloat(&image.alpha, 0.0f, 255.0f, kImageFadeStep, 0);
            ++image.counter;
        } else {
            Value_StepFloat(&image.alpha, 0.0f, 255.0f, -kImageFadeStep, 0);
            if (--image.counter < 0) {
                image.counter = 0;
                image.anchor = nullptr;
            }
        }
        // Falls whether the slot is shown or not, so a change of face cross-fades.
        Value_StepFloat(&image.prevAlpha, 0.0f, 255.0f, -kImageFadeStep, 0);
    }
}

void UpdateTypewriter()
{
    DemoState.typeCount += DemoState.typeSpeed;
    if (DemoState.typeCount > DEMO_TYPE_MAX) {
        DemoState.typeCount = DEMO_TYPE_MAX;
    }
    const s32 length = static_cast<s32>(strnlen(DemoState.message, sizeof(DemoState.message)));
    // The count is in two-byte units, hence half the byte length. The longest terminated message,
    // 127 bytes, needs more than 63.5, which the cap of 64 still reaches.
    if (DemoState.typeCount <= length * 0.5f) {
        return;
    }
    // Reading time after the last character: 40 bytes give 45 + 30 = 75 frames, or 100 in English.
    // It is handed over once, because the wait bit falls with it.
    const s32 wait = (English() ? 70 : 45) + static_cast<s32>(0.75f * length);
    for (ScriptThread& t : DemoState.thread) {
        if (t.text && (t.flags & THREAD_MSGWAIT)) {
            t.flags &= ~THREAD_MSGWAIT;
            t.wait = wait;
        }
    }
}

// An empty string marks an unused line, so clearing the text is what retires a line that has left
// the top.
void UpdateStaffRoll()
{
    for (StaffRollLine& line : DemoState.staffRoll) {
        if (line.text[0] == '\0') {
            continue;
        }
        line.y -= line.speed;
        if (line.y < -32.0f) {
            std::memset(line.text, 0, sizeof(line.text));
        }
    }
}

void UpdateResult()
{
    // At 0.3 per update the remaster's panel lasts about 600 updates. The test precedes the step,
    // so the update that lowers the flag also begins the fade.
    if ((DemoState.flags & DF_RESULT) && (GameModeFlags & GAMEMODE_REMASTER) && DemoState.resultTime >= 180.0f) {
        DemoState.flags &= ~DF_RESULT;
    }
    if (DemoState.flags & DF_RESULT) {
        DemoState.resultTime += 0.3f;
        if (DemoState.resultTime > 256.0f) {
            DemoState.resultTime = 256.0f;
        }
    } else {
        DemoState.resultAlpha = KIV_Approach(DemoState.resultAlpha, 0.0f, 0.05f);
    }
}

void ExecThread(void* owner, ScriptThread* thread, s32 index)
{
    DemoScript_Exec(static_cast<DemoStateRecord*>(owner), thread, index);
}

// Runs after DemoEnd and the end handler, so its camera reset has the last word unless a keep flag
// excludes that camera.
void AfterSkip()
{
    DemoState.windowAlpha = 0.0f;
    if (!(DemoState.flags & DF_KEEPCHRCAM)) {
        GameCamera_ApplyViewMode(&ChrCamera, 1);
        GameCamera_ClearMoves(&ChrCamera);
    }
    if (!(DemoState.flags & DF_KEEPSTGCAM)) {
        GameCamera_ApplyViewMode(&StgCamera, 1);
        GameCamera_ClearMoves(&StgCamera);
    }
    DemoState.flags &= ~(DF_KEEPCHRCAM | DF_KEEPSTGCAM);
    ScreenFade_Start(3, 255, 255, 255, 255.0f, 0.0f, 60, 0);
}

} // namespace

// There is one pending request: a second call replaces id and slot, while the bits of both add up.
void Demo_Request(u32 bits, u16 id, u16 slot)
{
    DemoState.flags |= bits;
    DemoState.requestId = id;
    DemoState.requestSlot = slot;
}

// Demo_StartPending has already used up the request, so one refused here is not tried again.
void Demo_Start(s32 id, s32 slot)
{
    ScriptRun_Charge(SCRIPT_DEMO_START_WORK);
    DemoStateRecord& s = DemoState;
    if ((s.flags & DF_RUN) && (s.flags & DF_NOINTERRUPT)) {
        return;
    }
    std::memset(s.thread, 0, sizeof(s.thread));
    std::memset(s.order, 0, sizeof(s.order));
    std::memset(s.work, 0, sizeof(s.work));
    // Bits outside this mask survive, which lets a request carry DF_NOSKIP into the demo it
    // starts.
    s.flags = (s.flags & ~(DF_END | DF_SKIPPED | DF_KEEPCHRCAM | DF_KEEPSTGCAM)) | DF_RUN | DF_STARTFRAME;
    s.frame = 0;
    s.id = static_cast<s16>(id);
    s.step = 0;
    s.textOffsetY = 0;
    s.textColor = 0xFFFFFFFFu;
    s.typeRate = English() ? 1.5f : 1.0f;
    Demo_SetText("");

    Player_ClearInvincible(&PlayerState);
    PlayerState.flags |= kPlayerStartFlags;
    if (PlayerState.fighterType == PLAYER_TYPE_BONUS && PlayerState.weaponMode == kWeaponWinder) {
        PlayerState.weaponMode = 0;
        PlayerState.modeFrames = 0;
    }
    EnemySetController.flags &= ~kEnemySetRunning;

    if (id < 0 || id >= DEMO_ID_COUNT) {
        ScriptLog_Warning("Demo_Start: demo %d has no handlers; only its script runs", id);
    }
    if (slot >= DEMO_SCRIPT_SLOTS) {
        ScriptLog_Warning("Demo_Start: script slot %d does not exist; demo %d runs without a script", slot, id);
    } else if (slot >= 0) {
        s.thread[0].text = &DemoScriptSlots[slot];
        s.thread[0].slot = slot;
        DemoScript_Exec(&s, &s.thread[0], 0);
    }
}

void Demo_StartPending()
{
    DemoStateRecord& s = DemoState;
    // As s16 the value 0xFFFF becomes -1: no request here, and no script for the slot below.
    const s16 id = static_cast<s16>(s.requestId);
    if (id < 0) {
        return;
    }
    if ((s.flags & DF_REQNOW) || ((s.flags & DF_REQCLEAR) && CountedEnemies == 0)) {
        const s32 slot = static_cast<s16>(s.requestSlot);
        // Cleared before the start, so that a request posted while Demo_Start runs is not wiped.
        s.flags &= ~(DF_REQNOW | DF_REQCLEAR);
        s.requestId = DEMO_NO_REQUEST;
        Demo_Start(id, slot);
    }
}

void Demo_Update()
{
    DemoStateRecord& s = DemoState;
    const bool window = (s.flags & DF_RUN) && !(s.flags & DF_NOWINDOW);
    // Stepped before the DF_RUN test, or the window and images would freeze half faded when a demo
    // ends.
    Value_StepFloat(&s.windowAlpha, 0.0f, 255.0f, window ? kWindowFadeStep : -kWindowFadeStep, 0);
    UpdateImages();
    if (!(s.flags & DF_RUN)) {
        return;
    }
    UpdateTypewriter();
    UpdateStaffRoll();
    UpdateResult();
    if (GameModeFlags & GAMEMODE_DEMO) {
        s.flags |= DF_NOSKIP;
    }
    // A skip only raises flags: the handler and threads still get this update, and the end takes
    // the normal path below.
    if (Input_ActionPushed(5, true) && !(s.flags & DF_NOSKIP) && s.frame >= DEMO_SKIP_FIRST_FRAME) {
        s.flags |= DF_END | DF_SKIPPED;
        if (s.flags & DF_SKIPMUSIC) {
            OXSND_StopStreamAll(0, kSkipMusicFadeFrames);
        }
    }
    // A replay holds no Accept: a playback takes the watcher's, or a
    // cut-scene that waits for it would hold the playback for ever.
    if (Input_ActionPushed(0, (GameModeFlags & GAMEMODE_REPLAY) != 0)) {
        for (ScriptThread& t : s.thread) {
            if (t.text && (t.flags & THREAD_INPUTWAIT)) {
                t.flags &= ~THREAD_INPUTWAIT;
                t.wait = 0;
            }
        }
    }
    const s32 id = s.id;
    const bool known = id >= 0 && id < DEMO_ID_COUNT;
    if (known && DemoUpdateTable[id]) {
        if (s.frame == 0) {
            DemoStart();
        }
        DemoUpdateTable[id](&s);
    }
    Demo_CheckOrders(&s, &s.thread[0]);
    for (s32 i = 0; i < DEMO_THREADS; ++i) {
        ScriptThread_Step(&s, &s.thread[i], i, ExecThread);
    }
    // DemoEnd must come first: it lowers DF_NOSKIP among others, and would undo the bits an end
    // handler posts for the next demo.
    if (s.flags & DF_END) {
        DemoEnd();
        if (known && DemoEndTable[id]) {
            DemoEndTable[id](&s);
        }
    }
    if (s.flags & DF_SKIPPED) {
        AfterSkip();
    }
    // The demo frame and image moves stand still during an input wait, so a handler that tests for
    // one frame number meets it again on each held update.
    if (AnyThreadWaits(THREAD_INPUTWAIT)) {
        return;
    }
    ++s.frame;
    for (CharaImage& image : s.image) {
        if (image.moving) {
            ++image.easeFrame;
        }
    }
}

void Demo_Reset()
{
    DemoState = DemoStateRecord{};
    // Zero is a real demo id, so a zeroed record is not enough to mean no request.
    DemoState.requestId = DEMO_NO_REQUEST;
    DemoState.image[0].face = -1;
    DemoState.image[1].face = -1;
    std::memset(FaceList, 0, sizeof(FaceList));
    DemoScript_Clear();
}
