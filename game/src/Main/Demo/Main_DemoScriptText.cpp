// Demo commands for music, the message window, character images, credits
// and screen fades.
#include "Debug/OrbLogger.h"
#include "KIV/KIV_ScreenFade.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_DemoScriptCmd.h"
#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main_ScriptLog.h"
#include "SaveData.h"
#include "Sound.h"
#include "SoundDS/OrbDSoundStream.h"

#include <iterator>

namespace {

const ScriptArgRecord& A = ScriptArgs;
// Tracks from here on play in the second stream slot, beside the music.
constexpr s32 kFirstSideTrack = 17;
// The same for every credit line; the script has no argument for it.
constexpr f32 kStaffRollSpeed = 0.64f;

// Track changes are heavy commands (Main_Script.h), whether the sound is on
// or not, so that a replay runs the same.
DemoCmdResult BgmPlay(DemoStateRecord*, ScriptThread* t, s32)
{
    // The heavy command is taken before the track number is checked, so a refused track uses it up
    // as well.
    if (!ScriptRun_TakeHeavyCommand()) {
        ScriptThread_Retry(t);
        return DCMD_YIELD;
    }
    if (A.i[0] < 0 || A.i[0] >= static_cast<s32>(SOUND_BGM_COUNT)) {
        ScriptLog_Warning("bgm_play: no track %d (script slot %d)", A.i[0], t->slot);
        return DCMD_NEXT;
    }
    // The first argument picks the stream slot: track 16 goes to 0 and track 17 to 3, so a side
    // track leaves the music's slot alone.
    OXSND_PlayStream(A.i[0] >= kFirstSideTrack ? 3 : 0, A.i[0], true);
    return DCMD_NEXT;
}

DemoCmdResult BgmStop(DemoStateRecord*, ScriptThread* t, s32)
{
    if (!ScriptRun_TakeHeavyCommand()) {
        ScriptThread_Retry(t);
        return DCMD_YIELD;
    }
    OXSND_StopStreamAll(0, 0);
    return DCMD_NEXT;
}

DemoCmdResult BgmStopFade(DemoStateRecord*, ScriptThread*, s32)
{
    // Takes no heavy command, so unlike bgm_stop it runs at once and never makes the thread yield.
    // The 120 replaces the 0 of the immediate stop.
    OXSND_StopStreamAll(0, 120);
    return DCMD_NEXT;
}

DemoCmdResult Name(DemoStateRecord*, ScriptThread*, s32)
{
    // The text is copied into DemoState, so the argument record may be reused for the next
    // command.
    Demo_SetName(A.str);
    return DCMD_NEXT;
}

DemoCmdResult Text(DemoStateRecord*, ScriptThread*, s32)
{
    Demo_SetText(A.str);
    return DCMD_NEXT;
}

DemoCmdResult TextOpt(DemoStateRecord*, ScriptThread*, s32)
{
    // With the story switched off the message already in the window stays; it is not emptied.
    if (!(GameConfig.optionFlags & CONFIG_OPTION_STORY_OFF)) {
        Demo_SetText(A.str);
    }
    return DCMD_NEXT;
}

DemoCmdResult TextOfsY(DemoStateRecord* s, ScriptThread*, s32)
{
    // Added to the message's base height of 448, so -16 raises it to 432 and a positive number
    // lowers it. Demo_SetText does not reset it, so it holds for later messages too.
    s->textOffsetY = A.i[0];
    return DCMD_NEXT;
}

DemoCmdResult TextColor(DemoStateRecord* s, ScriptThread*, s32)
{
    // The 255 has no effect on the message: DrawTexts takes only the three colour parts and makes
    // its own alpha from the window.
    s->textColor = KIV_MakeARGB(A.i[0] & 0xFF, A.i[1] & 0xFF, A.i[2] & 0xFF, 255);
    return DCMD_NEXT;
}

DemoCmdResult TextCenterOn(DemoStateRecord* s, ScriptThread*, s32)
{
    // Read when the message is drawn, so it also moves a message that is already showing.
    s->flags |= DF_TEXTCENTER;
    return DCMD_NEXT;
}

DemoCmdResult TextCenterOff(DemoStateRecord* s, ScriptThread*, s32)
{
    s->flags &= ~DF_TEXTCENTER;
    return DCMD_NEXT;
}

// Slot i0 of the character-image commands, 0 or 1; others are refused.
CharaImage* Slot(DemoStateRecord* s, ScriptThread* t, const char* command)
{
    // The test keeps i0 inside the two-image array. Some callers write through the pointer; others
    // use it only as a yes or no and pass the number on.
    if (A.i[0] == 0 || A.i[0] == 1) {
        return &s->image[A.i[0]];
    }
    ScriptLog_Warning("%s: image slot %d refused (script slot %d)", command, A.i[0], t->slot);
    return nullptr;
}

DemoCmdResult CharaSet(DemoStateRecord* s, ScriptThread* t, s32)
{
    if (!Slot(s, t, "charaimage_set")) {
        return DCMD_NEXT;
    }
    // The range is tested before FaceList is indexed. A null row marks a face that was not loaded;
    // passed on, it would leave the image with the measurements of the face before it.
    if (A.i[1] < 0 || A.i[1] >= FACE_ROWS || !FaceList[A.i[1]].row) {
        ScriptLog_Warning("charaimage_set: face %d is not loaded (script slot %d)", A.i[1], t->slot);
        return DCMD_NEXT;
    }
    Demo_SetCharaImage(A.i[0], A.i[1]);
    return DCMD_NEXT;
}

DemoCmdResult CharaReset(DemoStateRecord* s, ScriptThread* t, s32)
{
    if (Slot(s, t, "charaimage_reset")) {
        Demo_HideCharaImage(A.i[0]);
    }
    return DCMD_NEXT;
}

DemoCmdResult CharaSpdReset(DemoStateRecord* s, ScriptThread* t, s32)
{
    // Takes the image away at once by zeroing its counter and both alphas, where charaimage_reset
    // only marks it hidden.
    if (Slot(s, t, "charaimage_spdreset")) {
        Demo_ClearCharaImage(A.i[0]);
    }
    return DCMD_NEXT;
}

DemoCmdResult CharaSetWH(DemoStateRecord* s, ScriptThread* t, s32)
{
    // Must follow charaimage_set, which fills these six values from the face's table row and would
    // overwrite them.
    if (CharaImage* image = Slot(s, t, "charaimage_setwh")) {
        image->w = A.i[1];
        image->h = A.i[2];
        image->srcX = A.i[3];
        image->srcY = A.i[4];
        image->srcW = A.i[5];
        image->srcH = A.i[6];
    }
    return DCMD_NEXT;
}

DemoCmdResult CharaSetMtx(DemoStateRecord* s, ScriptThread* t, s32)
{
    // A negative i1 means the player, otherwise it is an index into the enemy pool. An image that
    // has been given an aim keeps to it, since the aim is tested before the anchor.
    if (Slot(s, t, "charaimage_setmtx")) {
        Demo_AttachCharaImage(A.i[0], A.i[1]);
    }
    return DCMD_NEXT;
}

// Written slot, frames, from, to, ease; the service takes the ease third.
DemoCmdResult CharaSetAim(DemoStateRecord* s, ScriptThread* t, s32)
{
    if (Slot(s, t, "charaimage_setaim")) {
        // Example: 0, 60, 100, 200, 300, 200, 4 moves image 0 from (100, 200) to (300, 200) in 60
        // frames with ease mode 4.
        Demo_AimCharaImage(A.i[0], A.i[1], A.i[6], A.i[2], A.i[3], A.i[4], A.i[5]);
    }
    return DCMD_NEXT;
}

DemoCmdResult CharaNoScale(DemoStateRecord* s, ScriptThread* t, s32)
{
    // Both flag commands belong after charaimage_set, which clears these flags for the new face.
    if (CharaImage* image = Slot(s, t, "charaimage_flagnscl")) {
        image->flags |= CHARA_NOSCALE;
    }
    return DCMD_NEXT;
}

DemoCmdResult CharaNotFace(DemoStateRecord* s, ScriptThread* t, s32)
{
    if (CharaImage* image = Slot(s, t, "charaimage_flagnface")) {
        // Keeps the image on screen when the player has switched portraits off.
        image->flags |= CHARA_NOTFACE;
    }
    return DCMD_NEXT;
}

DemoCmdResult StaffRoll(DemoStateRecord*, ScriptThread*, s32)
{
    Demo_AddStaffRoll(A.str, kStaffRollSpeed, A.i[0] != 0);
    return DCMD_NEXT;
}

template <u32 Flags>
DemoCmdResult Fade(DemoStateRecord*, ScriptThread*, s32)
{
    // The three colour parts are cut to bytes, so 256 becomes 0; the script writes them after the
    // two whole numbers that are passed last.
    ScreenFade_Start(Flags, static_cast<u8>(A.i[2]), static_cast<u8>(A.i[3]), static_cast<u8>(A.i[4]), A.f[0], A.f[1],
                     A.i[0], A.i[1]);
    return DCMD_NEXT;
}

// In the four fades bit 0x2 marks the cross fades, and bit 0x1 is missing from the two "over"
// forms.
const DemoCommand kText[] = {
    {"bgm_play", BgmPlay},
    {"bgm_stop", BgmStop},
    {"bgm_stopfade", BgmStopFade},
    {"name", Name},
    {"text", Text},
    {"textopt", TextOpt},
    {"text_ofsy", TextOfsY},
    {"text_color", TextColor},
    {"text_center_on", TextCenterOn},
    {"text_center_off", TextCenterOff},
    {"charaimage_set", CharaSet},
    {"charaimage_reset", CharaReset},
    {"charaimage_spdreset", CharaSpdReset},
    {"charaimage_setwh", CharaSetWH},
    {"charaimage_setmtx", CharaSetMtx},
    {"charaimage_setaim", CharaSetAim},
    {"charaimage_flagnscl", CharaNoScale},
    {"charaimage_flagnface", CharaNotFace},
    {"staffroll", StaffRoll},
    {"screenfadeover", Fade<0>},
    {"screenfade", Fade<1>},
    {"crossfade", Fade<3>},
    {"crossfadeover", Fade<2>},
};

} // namespace

const DemoCommandGroup DemoTextCommands{kText, static_cast<s32>(std::size(kText))};
