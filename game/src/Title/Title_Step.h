// The title process: the step machine of the front end. One of eighteen
// steps is current; each is an initialise, update and release function
// reached through three tables. Steps ask for a change with
// Title_RequestStep, carried out at the end of the frame's render, and
// leave the title through its flags and the game's end request. Main
// thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

#include <cstddef>

constexpr int TITLE_STEP_COUNT = 18;

// The steps.
enum : s32 {
    TITLE_STEP_SPLASH = 0,
    TITLE_STEP_LANGUAGE = 1,
    TITLE_STEP_NOTICE = 2,
    TITLE_STEP_LOGO = 3,
    TITLE_STEP_MENU = 4,
    TITLE_STEP_SCENE = 5,
    TITLE_STEP_REPLAY = 6,
    TITLE_STEP_RANKING = 7,
    TITLE_STEP_RESULT = 8,
    TITLE_STEP_STATS = 9,
    TITLE_STEP_OPTION = 10,
    TITLE_STEP_PAD = 11,
    TITLE_STEP_SYSTEM = 12,
    TITLE_STEP_GAMESET = 13,
    TITLE_STEP_NAME = 14,
    TITLE_STEP_NONAME = 15,
    TITLE_STEP_PLAYSET = 16,
    TITLE_STEP_RATING = 17,
};

// TitleState flags.
constexpr u32 TITLE_LEAVING = 0x1;
constexpr u32 TITLE_LEAVE_GAME = 0x2;
constexpr u32 TITLE_LEAVE_DEMO = 0x4;
constexpr u32 TITLE_STEP_REQUEST = 0x8;
constexpr u32 TITLE_INPUT = 0x10;
constexpr u32 TITLE_OPEN_NAME = 0x20;
constexpr u32 TITLE_FROM_SCENE = 0x40;
constexpr u32 TITLE_FROM_BOSSRUSH = 0x80;
constexpr u32 TITLE_NOTICES = 0x100;
constexpr u32 TITLE_NOTICE_CREDITS = 0x200;
constexpr u32 TITLE_NOTICE_SHIELDS = 0x400;
constexpr u32 TITLE_NOTICE_OVERDRIVE = 0x800;
constexpr u32 TITLE_NOTICE_BONUS_FIGHTER = 0x1000;
constexpr u32 TITLE_NOTICE_BOSSRUSH = 0x2000;
constexpr u32 TITLE_NOTICE_EXTRAS = 0x4000;
constexpr u32 TITLE_NOTICE_HISCORE = 0x8000;
// Leave to play the downloaded replay TitleReplayId.
constexpr u32 TITLE_LEAVE_REPLAY = 0x10000;

struct TitleState {
    u32 flags;
    // Frames since the title was entered.
    u32 titleFrame;
    // FrameCounter when the leaving fade began.
    u32 fadeStartFrame;
    s32 step;
    // -1 when none.
    s32 nextStep;
    s32 cursor;
    // The stage (scene) a game started from the title begins at.
    s32 startStage;
    // The replay index of that game; -1 records a new replay.
    s32 startIndex;
    // GameModeFlags of that game.
    u32 startFlags;
    // Words a step keeps for itself.
    s32 stepWords[5];
    // The configuration was new at title entry.
    u8 newConfig;
    // Kept for the whole run from here on.
    u8 enteredBefore;
    // The demonstration replay the next attract demonstration plays, 0 to 2.
    s32 demoIndex;
};

constexpr size_t TITLE_STATE_CLEARED = offsetof(TitleState, enteredBefore);

using TitleStepFunc = void (*)(TitleState*);

extern TitleState Title;
// The replay number a TITLE_LEAVE_REPLAY hands to the game.
extern u32 TitleReplayId;
// A null entry is a step whose unit is not part of this build: nothing runs.
extern const TitleStepFunc TitleStepInitTable[TITLE_STEP_COUNT];
extern const TitleStepFunc TitleStepUpdateTable[TITLE_STEP_COUNT];
extern const TitleStepFunc TitleStepReleaseTable[TITLE_STEP_COUNT];

constexpr int TITLE_IMAGE_COUNT = 12;
// "DATA/IMAGE/2D/TITLE01_nmip" to "TITLE12_nmip"; null when missing.
extern tagKIV2DOBJ* TitleImages[TITLE_IMAGE_COUNT];

void Title_Initialize();
void Title_Update();
// Draws, then carries out a requested step change and the leaving.
void Title_Render();
// Returns once the file manager has no queued read running.
void Title_Release();
void Title_OnDeviceLost();
void Title_OnDeviceRestored();
// Carried out at the end of this frame's render; a later request in the
// same frame replaces it.
void Title_RequestStep(s32 step);
// Banks play time into credits and initial shields and grants the unlocks
// a cleared game earns, raising the notice bits; true when any was raised.
bool Title_GrantRewards();

// One-shot sounds of the title screens.
constexpr int TITLE_SE_SELECT = 0;
constexpr int TITLE_SE_DECIDE = 1;
constexpr int TITLE_SE_CANCEL = 2;
void Title_PlaySe(int sound);
// The leaving protocol: input off, the fade and music fade start, and the
// given leave bits are set with TITLE_LEAVING.
void Title_StartLeaving(TitleState* state, u32 leaveBits, u8 fadeLevel);
// True (and the game's end request raised) once the leaving fade is over.
bool Title_LeaveWhenFaded(TitleState* state);
// Sets the input bit at the step's tenth frame; true while input is taken.
bool Title_InputGate(TitleState* state);
