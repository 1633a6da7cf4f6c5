// DirectInput 8 as the engine's pad class and the game's input layer call
// it, over SDL's joysticks and game controllers: one device per attached
// controller, polled, with axes scaled to the ranges set through
// DIPROP_RANGE, point-of-view hats in hundredths of degrees and a
// constant-force effect played as rumble. The device-type bytes and
// DIDC_EMULATED keep the values the program's device report prints; the
// other numbers are ours.
//
// What a device looks like:
// - A game controller SDL knows (pads of the Xbox, PlayStation and Switch
//   kind, and any pad with a mapping) is a DI8DEVTYPE_GAMEPAD in one layout
//   whatever its make: axes lX, lY left stick, lZ, lRz right stick (+Y
//   down), lRx, lRy the left and right triggers (released at the range's
//   minimum); buttons 0 A (the lower face button), 1 B, 2 X, 3 Y, 4 left
//   and 5 right shoulder, 6 left and 7 right trigger (pressed beyond 75 of
//   255), 8 Start, 9 Back, 10 left and 11 right stick press, 12 Guide,
//   then the extra buttons it has; POV 0 from the d-pad. Controllers of the
//   Xbox kind are also the XInput pads (port/xinput.h) and carry the
//   instance name "Controller (XBOX 360 For Windows)".
// - Any other joystick shows its axes (the first six as lX..lRz, two more
//   as sliders), buttons and hats as SDL numbers them; its type follows
//   SDL's (wheel: DRIVING, flight stick: FLIGHT, throttle: SUPPLEMENTAL,
//   anything else JOYSTICK).
// Keyboard and mouse are not offered as devices (the program reads them
// through the window's messages and port/keyboard.h).
#pragma once

#include "port/guid.h"
#include "port/os.h"
#include "port/sync.h"
#include "port/types.h"
#include "port/window.h"

#include <cstddef>

// The outer object of COM aggregation; always null here.
struct IUnknown;

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// ---- results -------------------------------------------------------------------------
constexpr HRESULT MAKE_DIHRESULT(unsigned code) { return static_cast<HRESULT>(0x80040200u | (code & 0xFFu)); }
constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
// The device stopped delivering: unplugged, or its window lost the focus
// (foreground devices). Acquire it again.
constexpr HRESULT DIERR_INPUTLOST = MAKE_DIHRESULT(1);
constexpr HRESULT DIERR_NOTACQUIRED = MAKE_DIHRESULT(2);
constexpr HRESULT DIERR_ACQUIRED = MAKE_DIHRESULT(3);
constexpr HRESULT DIERR_INVALIDPARAM = MAKE_DIHRESULT(4);
constexpr HRESULT DIERR_NOTINITIALIZED = MAKE_DIHRESULT(5);
constexpr HRESULT DIERR_DEVICENOTREG = MAKE_DIHRESULT(6);
constexpr HRESULT DIERR_DEVICEFULL = MAKE_DIHRESULT(7);
constexpr HRESULT DIERR_UNSUPPORTED = MAKE_DIHRESULT(8);
// A foreground device cannot be acquired while its window is in the background.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = MAKE_DIHRESULT(9);
constexpr HRESULT DIERR_UNPLUGGED = MAKE_DIHRESULT(10);
constexpr HRESULT DIERR_NOTEXCLUSIVEACQUIRED = MAKE_DIHRESULT(11);
constexpr HRESULT DIERR_OBJECTNOTFOUND = MAKE_DIHRESULT(12);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// ---- devices ---------------------------------------------------------------------------
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ALLDEVICES = 0x0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;

// Device type: the type in the low byte, a subtype in the next one.
constexpr DWORD DI8DEVTYPE_DEVICE = 0x11;
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DI8DEVTYPE_DRIVING = 0x16;
constexpr DWORD DI8DEVTYPE_FLIGHT = 0x17;
constexpr DWORD DI8DEVTYPE_1STPERSON = 0x18;
constexpr DWORD DI8DEVTYPE_DEVICECTRL = 0x19;
constexpr DWORD DI8DEVTYPE_SCREENPOINTER = 0x1A;
constexpr DWORD DI8DEVTYPE_REMOTE = 0x1B;
constexpr DWORD DI8DEVTYPE_SUPPLEMENTAL = 0x1C;
constexpr DWORD DIDEVTYPE_HID = 0x00010000;
constexpr DWORD GET_DIDEVICE_TYPE(DWORD devType) { return devType & 0xFF; }

constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// dwSize must be set to the record's size before GetDeviceInfo.
struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[MAX_PATH];
    char tszProductName[MAX_PATH];
};
using LPCDIDEVICEINSTANCEA = const DIDEVICEINSTANCEA*;
using LPDIENUMDEVICESCALLBACKA = BOOL (*)(LPCDIDEVICEINSTANCEA instance, LPVOID reference);

// Every device is attached, polled and a HID device (DIDC_EMULATED);
// DIDC_FORCEFEEDBACK when it can rumble. dwSize must be set before
// GetCapabilities.
constexpr DWORD DIDC_ATTACHED = 0x0001;
constexpr DWORD DIDC_POLLEDDEVICE = 0x0002;
constexpr DWORD DIDC_EMULATED = 0x0004;
constexpr DWORD DIDC_FORCEFEEDBACK = 0x0100;

struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};

// ---- device objects --------------------------------------------------------------------
constexpr DWORD DIDFT_ALL = 0x00;
constexpr DWORD DIDFT_ABSAXIS = 0x02;
constexpr DWORD DIDFT_AXIS = 0x03;
constexpr DWORD DIDFT_PSHBUTTON = 0x04;
constexpr DWORD DIDFT_BUTTON = 0x0C;
constexpr DWORD DIDFT_POV = 0x10;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFF; }
constexpr DWORD DIDFT_GETTYPE(DWORD type) { return type & 0xFF; }

// dwType is the object's type identifier (kind bits and instance number),
// the key of properties set DIPH_BYID; dwOfs its place in the state record.
struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    char tszName[MAX_PATH];
};
using LPCDIDEVICEOBJECTINSTANCEA = const DIDEVICEOBJECTINSTANCEA*;
using LPDIENUMDEVICEOBJECTSCALLBACKA = BOOL (*)(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference);

// ---- state records ---------------------------------------------------------------------
// POV values are hundredths of degrees clockwise from straight up, and
// 0xFFFFFFFF while centred. Buttons read 0x80 while down.
struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};

// The velocity, acceleration and force fields stay 0.
struct DIJOYSTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ, lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};

// Only the two predefined joystick formats are offered.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIJoystick;
extern const DIDATAFORMAT c_dfDIJoystick2;

constexpr DWORD DIJOFS_X = offsetof(DIJOYSTATE, lX);
constexpr DWORD DIJOFS_Y = offsetof(DIJOYSTATE, lY);
constexpr DWORD DIJOFS_Z = offsetof(DIJOYSTATE, lZ);
constexpr DWORD DIJOFS_RX = offsetof(DIJOYSTATE, lRx);
constexpr DWORD DIJOFS_RY = offsetof(DIJOYSTATE, lRy);
constexpr DWORD DIJOFS_RZ = offsetof(DIJOYSTATE, lRz);
constexpr DWORD DIJOFS_SLIDER(DWORD n) { return offsetof(DIJOYSTATE, rglSlider) + n * sizeof(LONG); }
constexpr DWORD DIJOFS_POV(DWORD n) { return offsetof(DIJOYSTATE, rgdwPOV) + n * sizeof(DWORD); }
constexpr DWORD DIJOFS_BUTTON(DWORD n) { return offsetof(DIJOYSTATE, rgbButtons) + n; }

// ---- cooperation and properties ------------------------------------------------------------
// One of EXCLUSIVE and NONEXCLUSIVE with one of FOREGROUND and BACKGROUND.
// A foreground device is lost when its window loses the focus.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// DIPROPRANGE of an axis (by id or offset) or of every axis (DIPH_DEVICE);
// an axis reads 0..65535 until set. It may be set while acquired.
extern const GUID DIPROP_RANGE;
// DIPROPDWORD of the whole device; accepted and kept (pads have no
// centring spring).
extern const GUID DIPROP_AUTOCENTER;
constexpr DWORD DIPROPAUTOCENTER_OFF = 0;
constexpr DWORD DIPROPAUTOCENTER_ON = 1;

// ---- force feedback --------------------------------------------------------------------
// The constant force is the one effect offered, on devices that can rumble:
// while it plays both motors run at |magnitude| x gain of the nominal
// maximum; its direction is not felt.
extern const GUID GUID_ConstantForce;

constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFFu;
constexpr LONG DI_FFNOMINALMAX = 10000;

struct DIENVELOPE {
    DWORD dwSize;
    DWORD dwAttackLevel;
    DWORD dwAttackTime;
    DWORD dwFadeLevel;
    DWORD dwFadeTime;
};
struct DICONSTANTFORCE {
    LONG lMagnitude;
};

// dwDuration in microseconds or INFINITE. The envelope, the trigger button
// and the start delay are not carried out.
struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration;
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    DIENVELOPE* lpEnvelope;
    DWORD cbTypeSpecificParams;
    LPVOID lpvTypeSpecificParams;
    DWORD dwStartDelay;
};

constexpr DWORD DIEP_DURATION = 0x00000001;
constexpr DWORD DIEP_GAIN = 0x00000004;
constexpr DWORD DIEP_DIRECTION = 0x00000040;
constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x00000100;
constexpr DWORD DIEP_START = 0x20000000;
constexpr DWORD DIES_SOLO = 0x00000001;
constexpr DWORD DIEGES_PLAYING = 0x00000001;

// ---- interfaces ------------------------------------------------------------------------
// Reference counted; Release of the last reference destroys the object.
// An effect keeps its device alive, a device its DirectInput object.
// Main thread only.

struct IDirectInputEffect {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // DIEP_TYPESPECIFICPARAMS, DIEP_GAIN, DIEP_DURATION change a playing
    // effect at once; DIEP_START (re)starts it once; direction is accepted.
    virtual HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) = 0;
    // Plays `iterations` times the duration (INFINITE: until stopped).
    // Needs its device acquired (DIERR_NOTEXCLUSIVEACQUIRED otherwise).
    virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetEffectStatus(DWORD* status) = 0;
    // Stops the effect; a later Start plays it again.
    virtual HRESULT Unload() = 0;

protected:
    virtual ~IDirectInputEffect() = default;
};

struct IDirectInputDevice8A {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    // DIDFT_AXIS, DIDFT_BUTTON, DIDFT_POV or DIDFT_ALL; stops when the
    // callback returns DIENUM_STOP.
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags) = 0;
    virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
    // Needs a data format and, for a foreground device, the window in the
    // foreground (DIERR_OTHERAPPHASPRIO); S_FALSE when already acquired;
    // DIERR_UNPLUGGED once the controller is gone.
    virtual HRESULT Acquire() = 0;
    // Stops the device's effects.
    virtual HRESULT Unacquire() = 0;
    // The state as of the last Poll, in the format set; the size must be
    // the format's.
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // c_dfDIJoystick or c_dfDIJoystick2; not while acquired.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) = 0;
    virtual HRESULT CreateEffect(REFGUID effectGuid, const DIEFFECT* effect, IDirectInputEffect** out,
                                 IUnknown* outer) = 0;
    // Reads the controller. DIERR_INPUTLOST once when it went away (or its
    // foreground window lost the focus), DIERR_NOTACQUIRED after that.
    virtual HRESULT Poll() = 0;

protected:
    virtual ~IDirectInputDevice8A() = default;
};

struct IDirectInput8A {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The device of an instance GUID that EnumDevices reported;
    // DIERR_DEVICENOTREG when that controller is gone.
    virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8A** device, IUnknown* outer) = 0;
    // The attached controllers in SDL's order (DI8DEVCLASS_ALL and
    // DI8DEVCLASS_GAMECTRL give the same list).
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference,
                                DWORD flags) = 0;
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;

protected:
    virtual ~IDirectInput8A() = default;
};

extern const IID IID_IDirectInput8A;
extern const IID IID_IDirectInputDevice8A;
extern const IID IID_IDirectInputEffect;

// Version DIRECTINPUT_VERSION and IID_IDirectInput8A only. Works without
// any controller (the list is empty then).
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer);

// Test hook: the next `count` DirectInput8Create calls fail with
// DIERR_NOTINITIALIZED.
void DINPUT_TestFailCreate(UINT count);
// Test hook: the input layer starts afresh at its next use, as in a new
// process: controllers attached by then count as present at its start, and
// controller events until then are no device change.
void DINPUT_TestRestart();
