// XInput as the engine's pad class calls it, over SDL's game controllers.
// The XInput pads are the attached controllers of the Xbox kind; user index
// k is the k-th of them in the order DirectInput's EnumDevices reports
// them, so the n-th device named "Controller (XBOX 360 For Windows)" there
// is user n. Button bits are ours.
#pragma once

#include "port/os.h"
#include "port/types.h"

constexpr DWORD XUSER_MAX_COUNT = 4;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_BAD_ARGUMENTS = 160;

constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

// Triggers 0..255; thumbsticks -32768..32767 with +Y up.
struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

// The packet number changes whenever the state does.
struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

// Motor speeds 0..65535: left the low-frequency motor, right the high one.
struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed;
    WORD wRightMotorSpeed;
};

constexpr BYTE XINPUT_DEVTYPE_GAMEPAD = 0x01;
constexpr BYTE XINPUT_DEVSUBTYPE_GAMEPAD = 0x01;
constexpr DWORD XINPUT_FLAG_GAMEPAD = 0x00000001;

// Gamepad: the controls the pad has at full scale; Vibration: 0xFFFF for
// motors it has.
struct XINPUT_CAPABILITIES {
    BYTE Type;
    BYTE SubType;
    WORD Flags;
    XINPUT_GAMEPAD Gamepad;
    XINPUT_VIBRATION Vibration;
};

// ERROR_SUCCESS, ERROR_DEVICE_NOT_CONNECTED, or ERROR_BAD_ARGUMENTS for a
// user index of 4 or more. While disabled the state reads neutral.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
// The motors keep their speeds until set again (or disabled); a pad
// without motors takes the call and stays still. While disabled the call is
// taken and the motors stay still.
DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);
DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities);
// FALSE stops the motors (their speeds are forgotten, so a pad that was
// vibrating stays still when enabled again) and neutralises the states
// until TRUE.
void XInputEnable(BOOL enable);
