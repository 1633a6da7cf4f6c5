// The controllers behind DirectInput and XInput, and what the window's
// message pump tells the input layer (keys, controllers coming and going).
#pragma once

#include "port/types.h"
#include "port/xinput.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace lvinput {

// SDL's joystick and game-controller subsystems, started at the first call
// and kept for the whole run (stopping them would report every controller
// as new again). False when SDL cannot offer controllers: the lists are
// empty then.
bool InitJoysticks();
// Reads the controllers (SDL's update) and keeps running rumbles going.
void UpdateJoysticks();
// Behind DINPUT_TestRestart: the controllers present are taken again at
// the next use, and the controllers already opened are let go.
void RestartForTest();

struct ControllerInfo {
    SDL_JoystickID id;
    std::string name;
    Uint16 vendor;
    Uint16 product;
    // A game controller SDL has a mapping for (the uniform pad layout).
    bool gamepad;
    // Of the Xbox kind: also an XInput pad.
    bool xinput;
    SDL_JoystickType type;
};
// The attached controllers in SDL's device order.
std::vector<ControllerInfo> ListControllers();

// The device view of a controller: axes as -32768..32767 in DirectInput's
// order (lX, lY, lZ, lRx, lRy, lRz, slider 0, slider 1), buttons, and
// point-of-view hats in hundredths of degrees (0xFFFFFFFF centred).
constexpr int kMaxAxes = 8;
constexpr int kMaxButtons = 128;
constexpr int kMaxPovs = 4;
struct Reading {
    int axes[kMaxAxes];
    bool buttons[kMaxButtons];
    DWORD povs[kMaxPovs];
};
struct Layout {
    int axes;
    int buttons;
    int povs;
};

// One attached controller, opened once and shared by the DirectInput
// devices and XInput that use it.
class Controller {
public:
    // The controller with this instance id, or null when it is gone.
    static std::shared_ptr<Controller> Open(SDL_JoystickID id);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    const ControllerInfo& Info() const { return mInfo; }
    bool Attached() const;
    Layout GetLayout() const;
    void Read(Reading* reading) const;
    // The XInput view (game controllers only; a plain joystick reads neutral).
    void ReadGamepad(XINPUT_GAMEPAD* gamepad) const;
    // The packet number of XInput: changes whenever the gamepad view does.
    DWORD PacketNumber(const XINPUT_GAMEPAD& gamepad);
    bool CanRumble() const;
    // Runs the motors for `milliseconds` (0: until changed); both speeds 0
    // stop them.
    void SetMotors(Uint16 low, Uint16 high, Uint32 milliseconds);
    // SDL limits one rumble call to about a minute: renew a long one.
    void KeepRumbling();

private:
    Controller() = default;
    void Issue();

    ControllerInfo mInfo{};
    SDL_Joystick* mJoystick = nullptr;
    SDL_GameController* mGamepad = nullptr;
    Uint16 mLow = 0;
    Uint16 mHigh = 0;
    bool mTimed = false;
    Uint64 mEnd = 0;
    Uint64 mIssued = 0;
    bool mRumbling = false;
    XINPUT_GAMEPAD mLastGamepad{};
    DWORD mPacket = 0;
};

// ---- what the window's message pump reports ------------------------------------------------
// A key went down or up.
void NoteKey(SDL_Scancode scancode, bool down);
// Every key reads up again: a window that is gone sends no key-ups for the
// keys held while it had the focus.
void ReleaseKeys();
// Whether a controller event is a change the program should hear of as
// WM_DEVICECHANGE: controllers that were there when the input layer started
// (and whose arrival SDL reports then) are not.
bool TakeDeviceChange(const SDL_JoyDeviceEvent& event);

} // namespace lvinput
