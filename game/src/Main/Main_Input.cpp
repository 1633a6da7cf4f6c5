/*
 * Answers questions about buttons and actions, either from the devices or, during playback, from
 * the recorded frame at ReplayFrameIndex. The public functions differ only in the question they
 * pass to Action or Button, which choose the source and hand the state byte to Matches.
 */
#include "Main/Main_Input.h"

#include "KIV/KIV_Input.h"
#include "Main/Main.h"
#include "Main/Main_Replay.h"
#include "SaveData.h"

// Gives the recorded slot of each action, matching what RecordFrame writes; actions marked -1 are
// not recorded.
const s8 ReplaySlotTable[INPUT_ACTION_COUNT] = {-1, -1, 4, 5, 6, 7, -1, -1};

namespace {

enum class Ask { Held, Up, Pushed, Released, PushedOrRepeat };

// Bit 0 says whether the button is down; the other questions compare the whole state byte, so they
// hold only in that exact state.
bool Matches(u8 state, Ask ask)
{
    switch (ask) {
    case Ask::Held:
        return (state & 1) != 0;
    case Ask::Up:
        return (state & 1) == 0;
    case Ask::Pushed:
        return state == KIV_BUTTON_PRESSED;
    case Ask::Released:
        return state == KIV_BUTTON_RELEASED;
    case Ask::PushedOrRepeat:
        return state == KIV_BUTTON_PRESSED || state == KIV_BUTTON_REPEAT;
    }
    return false;
}

// `live` bypasses playback, letting a caller read the real devices while a replay runs.
bool PlaybackAnswers(bool live)
{
    return !live && (GameModeFlags & GAMEMODE_REPLAY);
}

// The recorded byte, or false for every question when there is none.
bool Recorded(s32 slot, Ask ask)
{
    // Ask::Up is false here too, so during playback Up is not simply the opposite of Held.
    if (ReplayFrameIndex >= REPLAY_FRAME_MAX || slot < 0) {
        return false;
    }
    return Matches(ReplayBuffer.frames[ReplayFrameIndex].buttons[slot], ask);
}

bool Action(u32 action, bool live, Ask ask)
{
    if (action >= INPUT_ACTION_COUNT) {
        return false;
    }
    if (!PlaybackAnswers(live)) {
        return Matches(KIV_GetButton(GameConfig.buttons[action]), ask);
    }
    return Recorded(ReplaySlotTable[action], ask);
}

bool Button(u32 button, bool live, Ask ask)
{
    if (button >= KIV_BUTTON_COUNT) {
        return false;
    }
    if (!PlaybackAnswers(live)) {
        return Matches(KIV_GetButton(static_cast<int>(button)), ask);
    }
    // Only the four directions are recorded by button number. Slots 4 to 7 belong to actions, so a
    // higher number must not be used as a slot.
    return Recorded(button <= 3 ? static_cast<s32>(button) : -1, ask);
}

} // namespace

bool Input_ActionHeld(u32 action, bool live) { return Action(action, live, Ask::Held); }
bool Input_ActionUp(u32 action, bool live) { return Action(action, live, Ask::Up); }
bool Input_ActionPushed(u32 action, bool live) { return Action(action, live, Ask::Pushed); }
bool Input_ActionReleased(u32 action, bool live) { return Action(action, live, Ask::Released); }
bool Input_ActionPushedOrRepeat(u32 action, bool live) { return Action(action, live, Ask::PushedOrRepeat); }
bool Input_ButtonHeld(u32 button, bool live) { return Button(button, live, Ask::Held); }
bool Input_ButtonUp(u32 button, bool live) { return Button(button, live, Ask::Up); }
bool Input_ButtonPushed(u32 button, bool live) { return Button(button, live, Ask::Pushed); }
bool Input_ButtonReleased(u32 button, bool live) { return Button(button, live, Ask::Released); }
bool Input_ButtonPushedOrRepeat(u32 button, bool live) { return Button(button, live, Ask::PushedOrRepeat); }
