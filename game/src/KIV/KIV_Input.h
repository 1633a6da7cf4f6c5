// KIV input: one DirectInput 8 game pad and the keyboard read once per
// frame as 20 virtual buttons with edge states, and the pad's vibration
// through one constant-force effect. The pad wins over the keyboard for the
// same button. Main thread only, polled.
#pragma once

#include "Core/OrbTypes.h"
#include "port/dinput.h"

constexpr int KIV_BUTTON_COUNT = 20;

// Button states, for pad states and virtual buttons alike; bit 0 is down.
enum : u8 {
    KIV_BUTTON_UP = 0,
    KIV_BUTTON_HELD = 1,
    KIV_BUTTON_RELEASED = 2,
    KIV_BUTTON_PRESSED = 3,
    KIV_BUTTON_REPEAT = 5, // held for 16 frames or more
};

// Virtual buttons: 0 to 3 up, down, left, right; 4 to 19 pad buttons 0 to
// 15. The keys standing in for them (Windows virtual-key codes).
extern const int KIV_KeyTable[KIV_BUTTON_COUNT];

extern u8 KIV_ButtonState[KIV_BUTTON_COUNT];
// From the pad alone.
extern u8 KIV_PadState[KIV_BUTTON_COUNT];
// Frames down in a row, saturating.
extern u16 KIV_PadHoldCount[KIV_BUTTON_COUNT];
extern u16 KIV_KeyHoldCount[KIV_BUTTON_COUNT];
// -1000..1000.
extern s32 KIV_AxisX;
extern s32 KIV_AxisY;
extern u32 KIV_PadPresent;
extern IDirectInput8A* KIV_DirectInput;
extern IDirectInputDevice8A* KIV_PadDevice;
extern IDirectInputEffect* KIV_PadEffect;
// Axes seen at enumeration, at most 2.
extern u32 KIV_PadAxisCount;
extern u8 KIV_VibEnabled;
// Frames left before the vibration starts, and before it stops.
extern f32 KIV_VibDelay;
extern f32 KIV_VibDuration;

// Starts DirectInput and takes the first joystick, game pad or first-person
// device; true when one was acquired. The keyboard works either way. Each
// call starts anew (on every device change).
bool KIV_InitInput(HWND window);
void KIV_ReleaseInput();
// First in every frame: the buttons, the axes and the vibration timers.
bool KIV_UpdateInput();
u8 KIV_GetButton(int button);
// -1.0..1.0.
f32 KIV_GetAxisX();
f32 KIV_GetAxisY();
void KIV_EnableVibration(u8 on);
// With a force-feedback pad and vibration allowed: starts after `delay`
// frames (at once for 0 or less) and stops `duration` frames later (never
// by itself for 0 or less).
void KIV_SetVibration(s32 delay, s32 duration);
// Sets the effect's direction and force and starts it.
void KIV_SetVibrationParam(s32 directionX, s32 directionY, s32 magnitude);
// The pad's report in the log.
void KIV_DumpInputDevices();
BOOL KIV_EnumPadCallback(LPCDIDEVICEINSTANCEA instance, LPVOID reference);
BOOL KIV_EnumAxesCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference);
