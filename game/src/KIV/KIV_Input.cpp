/*
 * Reads a DirectInput pad and the keyboard, merges both into one set of button states and two
 * axes, and times the pad's force feedback. KIV_InitInput looks for a pad and prepares its effect;
 * KIV_UpdateInput is then meant to run once per frame, because each call advances the press
 * states, hold counts and vibration timers. The getters only return what the last update left.
 * Everything is kept in globals, and a button's previous state is the input for its next one.
 */
#include "KIV/KIV_Input.h"

#include "Debug/OrbLogger.h"
#include "Utility/OrbGameTime.h"
#include "port/keyboard.h"

#include <algorithm>
#include <cmath>

// Slots 0 to 3 are up, down, left and right, the order in which ReadPad fills them; from slot 4
// on, slot i shares its state with pad button i - 4, so "Z" pairs with button 0.
const int KIV_KeyTable[KIV_BUTTON_COUNT] = {
    VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F', 'Q', 'W', 'E', 'R', '1', '2', '3', '4',
};

// The merged result, and also the previous state from which the next keyboard state is worked out.
u8 KIV_ButtonState[KIV_BUTTON_COUNT];
// The pad alone, kept apart so that its press history is not mixed with the keys'.
u8 KIV_PadState[KIV_BUTTON_COUNT];
u16 KIV_PadHoldCount[KIV_BUTTON_COUNT];
u16 KIV_KeyHoldCount[KIV_BUTTON_COUNT];
// On a scale of -1000 to 1000, positive to the right; KIV_AxisY is positive downwards.
s32 KIV_AxisX = 0;
s32 KIV_AxisY = 0;
// Set once a pad has been configured, and the condition for KIV_UpdateInput to read it.
u32 KIV_PadPresent = 0;
IDirectInput8A* KIV_DirectInput = nullptr;
IDirectInputDevice8A* KIV_PadDevice = nullptr;
IDirectInputEffect* KIV_PadEffect = nullptr;
u32 KIV_PadAxisCount = 0;
u8 KIV_VibEnabled = 0;
// This and KIV_VibDuration are remaining times in frames; the delay runs out before the duration
// starts to count.
f32 KIV_VibDelay = 0.0f;
f32 KIV_VibDuration = 0.0f;

namespace {

// A third of the axis scale. A diagonal hat gives 707 on both axes, so two directions count as
// pressed at once.
constexpr s32 kAxisThreshold = 333;

// The next state of a button from whether it is down now.
u8 NextState(u8 previous, bool down)
{
    // Bit 0 of a state is read as "was down", so the KIV_BUTTON values must keep that bit for the
    // down states.
    const bool wasDown = (previous & 1) != 0;
    if (down) {
        return wasDown ? KIV_BUTTON_HELD : KIV_BUTTON_PRESSED;
    }
    return wasDown ? KIV_BUTTON_RELEASED : KIV_BUTTON_UP;
}

// Counts a button's frames down; 16 and more make it a repeat.
void CountHold(u8* state, u16* count)
{
    if (*state & 1) {
        // Stops at 65535 instead of wrapping to 0, which would end the repeat of a button still
        // held.
        if (*count < 0xFFFF) {
            ++*count;
        }
        if (*count >= 16) {
            *state = KIV_BUTTON_REPEAT;
        }
    } else {
        *count = 0;
    }
}

bool KeyDown(int virtualKey)
{
    // The top bit tells whether the key is down now; the low bit, a press since an earlier call,
    // is ignored.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

void ReadPad()
{
    if (FAILED(KIV_PadDevice->Poll())) {
        // Repeated only while the answer is DIERR_INPUTLOST; any other result, success or error,
        // ends the loop.
        while (KIV_PadDevice->Acquire() == DIERR_INPUTLOST) {
        }
        KIV_PadDevice->Poll();
    }
    DIJOYSTATE state{};
    if (FAILED(KIV_PadDevice->GetDeviceState(sizeof(state), &state))) {
        return;
    }
    KIV_AxisX = state.lX;
    KIV_AxisY = state.lY;
    // Only the low word is compared, because some drivers report a centred hat as 65535 and others
    // as -1.
    if ((state.rgdwPOV[0] & 0xFFFF) != 0xFFFF) {
        // The hat wins over the stick; north is up (negative Y).
        const double angle = static_cast<double>(state.rgdwPOV[0]) / 18000.0 * 3.14159265358979323846;
        // The hat reports hundredths of a degree clockwise from north: 9000 gives X = 1000, Y = 0,
        // and 4500 gives X = 707, Y = -707.
        KIV_AxisX = static_cast<s32>(std::sin(angle) * 1000.0);
        KIV_AxisY = static_cast<s32>(-std::cos(angle) * 1000.0);
    }
    bool down[KIV_BUTTON_COUNT];
    // Taken from the axis values after the hat has been applied, so stick and hat drive the same
    // four slots.
    down[0] = KIV_AxisY < -kAxisThreshold;
    down[1] = KIV_AxisY > kAxisThreshold;
    down[2] = KIV_AxisX < -kAxisThreshold;
    down[3] = KIV_AxisX > kAxisThreshold;
    for (int i = 4; i < KIV_BUTTON_COUNT; ++i) {
        down[i] = (state.rgbButtons[i - 4] & 0x80) != 0;
    }
    for (int i = 0; i < KIV_BUTTON_COUNT; ++i) {
        KIV_PadState[i] = NextState(KIV_PadState[i], down[i]);
        // Must follow NextState, since it may turn the fresh state into a repeat.
        CountHold(&KIV_PadState[i], &KIV_PadHoldCount[i]);
    }
}

void StartEffect()
{
    if (KIV_PadEffect) {
        // One iteration of an effect created with infinite duration: it plays until Stop is
        // called, so the timers in KIV_UpdateInput set its length.
        KIV_PadEffect->Start(1, 0);
    }
}

// The device-type texts of the report, by the type's low byte from 0x11.
const char* const kDeviceTypeTexts[] = {
    "  DeviceType : DEVICE [不明]",
    "  DeviceType : MOUSE [マウスまたはマウス類似デバイス (トラックボールなど)]",
    "  DeviceType : KEYBOARD [キーボードまたはキーボード類似デバイス]",
    "  DeviceType : JOYSTICK [ジョイスティック]",
    "  DeviceType : GAMEPAD [ゲームパッド]",
    "  DeviceType : DRIVING [ステアリング用デバイス]",
    "  DeviceType : FLIGHT [フライト シミュレーション用コントローラ]",
    "  DeviceType : 1STPERSON [一人称型のアクション ゲーム デバイス]",
    "  DeviceType : DEVICECTRL [アプリケーションのコンテキストから別タイプのデバイスの制御に使われる入力デバイス]",
    "  DeviceType : SCREENPOINTER [スクリーン ポインタ]",
    "  DeviceType : REMOTE [リモート コントロール デバイス]",
    "  DeviceType : SUPPLEMENTAL "
    "[ホイールと共に使うペダルなど、アプリケーションのメイン コントロールに適さない機能を備えた特殊デバイス]",
};

const char* DeviceTypeText(DWORD type)
{
    // The bounds keep the index inside the table: DI8DEVTYPE_JOYSTICK (0x14) less 0x11 is entry 3.
    if (type >= DI8DEVTYPE_DEVICE && type <= DI8DEVTYPE_SUPPLEMENTAL) {
        return kDeviceTypeTexts[type - DI8DEVTYPE_DEVICE];
    }
    return "  DeviceType : ----";
}

} // namespace

// Called by EnumDevices for each attached game controller until one fits. The first joystick,
// gamepad or first-person device stays open in KIV_PadDevice, to be released by KIV_ReleaseInput;
// a device of another type is released and logged, and one that cannot be created is passed over.
BOOL KIV_EnumPadCallback(LPCDIDEVICEINSTANCEA instance, LPVOID reference)
{
    (void)reference;
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(KIV_DirectInput->CreateDevice(instance->guidInstance, &device, nullptr))) {
        return DIENUM_CONTINUE;
    }
    DIDEVICEINSTANCEA info{};
    // DirectInput checks dwSize to know which structure it was given, so it must be set before the
    // call.
    info.dwSize = sizeof(info);
    device->GetDeviceInfo(&info);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    device->GetCapabilities(&caps);
    const DWORD type = GET_DIDEVICE_TYPE(caps.dwDevType);
    if (type == DI8DEVTYPE_JOYSTICK || type == DI8DEVTYPE_GAMEPAD || type == DI8DEVTYPE_1STPERSON) {
        KIV_PadDevice = device;
        return DIENUM_STOP;
    }
    device->Release();
    Orb::Logger::Log("  パッドデバイス除外 : Type:%d, %s\n", static_cast<int>(type), info.tszProductName);
    return DIENUM_CONTINUE;
}

BOOL KIV_EnumAxesCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference)
{
    (void)reference;
    // Held at 2 however many axes the pad has, as KIV_SetVibrationParam passes the count along
    // with a two-element direction array.
    KIV_PadAxisCount = std::min(KIV_PadAxisCount + 1, 2u);
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    range.diph.dwObj = object->dwType;
    range.diph.dwHow = DIPH_BYID;
    range.lMin = -1000;
    range.lMax = 1000;
    if (FAILED(KIV_PadDevice->SetProperty(DIPROP_RANGE, &range.diph))) {
        return DIENUM_STOP;
    }
    return DIENUM_CONTINUE;
}

// Returns false when there is no usable pad. KIV_PadPresent is then still 0, so KIV_UpdateInput
// goes on with the keyboard alone. A pad without force feedback still counts as success.
bool KIV_InitInput(HWND window)
{
    KIV_ReleaseInput();
    std::fill(std::begin(KIV_ButtonState), std::end(KIV_ButtonState), 0);
    std::fill(std::begin(KIV_PadState), std::end(KIV_PadState), 0);
    std::fill(std::begin(KIV_PadHoldCount), std::end(KIV_PadHoldCount), 0);
    std::fill(std::begin(KIV_KeyHoldCount), std::end(KIV_KeyHoldCount), 0);
    KIV_PadPresent = 0;

    const HINSTANCE module = GetModuleHandleA(nullptr);
    void* object = nullptr;
    if (FAILED(DirectInput8Create(module, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr))) {
        return false;
    }
    KIV_DirectInput = static_cast<IDirectInput8A*>(object);
    KIV_DirectInput->Initialize(module, DIRECTINPUT_VERSION);
    KIV_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, KIV_EnumPadCallback, nullptr, DIEDFL_ATTACHEDONLY);
    // The enumeration's result arrives through this global, not through a return value.
    if (!KIV_PadDevice) {
        return false;
    }
    // Must come before Acquire; this format is the one that fits the DIJOYSTATE read in ReadPad.
    if (FAILED(KIV_PadDevice->SetDataFormat(&c_dfDIJoystick))) {
        return false;
    }
    // Force feedback requires exclusive access to the device.
    if (FAILED(KIV_PadDevice->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
        return false;
    }
    DIPROPDWORD autoCenter{};
    autoCenter.diph.dwSize = sizeof(autoCenter);
    autoCenter.diph.dwHeaderSize = sizeof(autoCenter.diph);
    autoCenter.diph.dwObj = 0;
    autoCenter.diph.dwHow = DIPH_DEVICE;
    // The centring spring would work against the forces of the effect.
    autoCenter.dwData = DIPROPAUTOCENTER_OFF;
    KIV_PadDevice->SetProperty(DIPROP_AUTOCENTER, &autoCenter.diph);

    KIV_PadDevice->Acquire();
    KIV_PadPresent = 1;
    // The callback only adds to the count, so it has to start from 0.
    KIV_PadAxisCount = 0;
    if (FAILED(KIV_PadDevice->EnumObjects(KIV_EnumAxesCallback, nullptr, DIDFT_AXIS))) {
        return true;
    }

    // Offsets into the joystick data format, which is how DIEFF_OBJECTOFFSETS makes DirectInput
    // read them.
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2] = {0, 0};
    DICONSTANTFORCE force{DI_FFNOMINALMAX};
    DIEFFECT effect{};
    effect.dwSize = sizeof(effect);
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.dwDuration = INFINITE;
    effect.dwSamplePeriod = 0;
    effect.dwGain = DI_FFNOMINALMAX;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.dwTriggerRepeatInterval = 0;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = direction;
    effect.lpEnvelope = nullptr;
    effect.cbTypeSpecificParams = sizeof(force);
    effect.lpvTypeSpecificParams = &force;
    effect.dwStartDelay = 0;
    const HRESULT result = KIV_PadDevice->CreateEffect(GUID_ConstantForce, &effect, &KIV_PadEffect, nullptr);
    if (SUCCEEDED(result)) {
        Orb::Logger::Log("ForceFeedBack Create ... OK\n");
        KIV_PadEffect->Stop();
        return true;
    }
    KIV_PadEffect = nullptr;
    Orb::Logger::Warning("ForceFeedBack Create ... ERROR\n");
    // The cause is only logged; the null effect pointer makes the vibration calls do nothing.
    if (result == DIERR_DEVICEFULL) {
        Orb::Logger::Print("    - DIERR_DEVICEFULL\n");
    } else if (result == DIERR_DEVICENOTREG) {
        Orb::Logger::Print("    - DIERR_DEVICENOTREG\n");
    } else if (result == DIERR_INVALIDPARAM) {
        Orb::Logger::Print("    - DIERR_INVALIDPARAM\n");
    } else if (result == DIERR_NOTINITIALIZED) {
        Orb::Logger::Print("    - DIERR_NOTINITIALIZED\n");
    }
    return true;
}

// Releases the effect before its device and the device before DirectInput. Each pointer is tested
// and then nulled, so a call with nothing open, such as the first one from KIV_InitInput, does no
// harm.
void KIV_ReleaseInput()
{
    if (KIV_PadDevice) {
        KIV_PadDevice->Unacquire();
    }
    if (KIV_PadEffect) {
        KIV_PadEffect->Stop();
        KIV_PadEffect->Unload();
        KIV_PadEffect->Release();
        KIV_PadEffect = nullptr;
    }
    if (KIV_PadDevice) {
        KIV_PadDevice->Release();
        KIV_PadDevice = nullptr;
    }
    if (KIV_DirectInput) {
        KIV_DirectInput->Release();
        KIV_DirectInput = nullptr;
    }
}

bool KIV_UpdateInput()
{
    // Cleared first so that the axes read as centred when neither pad nor cursor keys set them.
    KIV_AxisX = 0;
    KIV_AxisY = 0;
    if (KIV_PadPresent) {
        ReadPad();
    }
    for (int i = 0; i < KIV_BUTTON_COUNT; ++i) {
        // The pad goes first: a slot where it reports anything but UP takes that state whole, its
        // release included, and the key is looked at only otherwise.
        if (KIV_PadState[i] != KIV_BUTTON_UP) {
            KIV_ButtonState[i] = KIV_PadState[i];
            continue;
        }
        KIV_ButtonState[i] = NextState(KIV_ButtonState[i], KeyDown(KIV_KeyTable[i]));
        CountHold(&KIV_ButtonState[i], &KIV_KeyHoldCount[i]);
    }
    // The cursor keys win over the stick; down over up, right over left.
    if (KeyDown(VK_UP)) {
        KIV_AxisY = -1000;
    }
    if (KeyDown(VK_DOWN)) {
        KIV_AxisY = 1000;
    }
    if (KeyDown(VK_LEFT)) {
        KIV_AxisX = -1000;
    }
    if (KeyDown(VK_RIGHT)) {
        KIV_AxisX = 1000;
    }

    const f32 frames = Orb::GameTime::GetDeltaFrame();
    // With one frame per update, a delay of 3 and a duration of 10 start the effect on the third
    // update and stop it on the thirteenth: the `else` keeps the duration from counting until the
    // update after the start.
    if (KIV_VibDelay > 0.0f) {
        KIV_VibDelay -= frames;
        if (KIV_VibDelay <= 0.0f) {
            StartEffect();
        }
    } else if (KIV_VibDuration > 0.0f) {
        KIV_VibDuration -= frames;
        if (KIV_VibDuration <= 0.0f && KIV_PadEffect) {
            KIV_PadEffect->Stop();
        }
    }
    return true;
}

// The index is not checked and must be below KIV_BUTTON_COUNT. Reading does not use up a press:
// the answer stays the same until the next update.
u8 KIV_GetButton(int button)
{
    return KIV_ButtonState[button];
}

f32 KIV_GetAxisX()
{
    // 707 becomes 0.707; a cursor key gives a full -1 or 1.
    return static_cast<f32>(KIV_AxisX) / 1000.0f;
}

f32 KIV_GetAxisY()
{
    return static_cast<f32>(KIV_AxisY) / 1000.0f;
}

void KIV_EnableVibration(u8 on)
{
    // Consulted only when KIV_SetVibration is called; timers already running carry on.
    KIV_VibEnabled = on;
}

void KIV_SetVibration(s32 delay, s32 duration)
{
    if (!KIV_PadEffect || !KIV_VibEnabled) {
        return;
    }
    // Both timers are overwritten, so a new request replaces one still running instead of queuing
    // behind it.
    KIV_VibDelay = static_cast<f32>(delay);
    KIV_VibDuration = static_cast<f32>(duration);
    // KIV_UpdateInput starts the effect only when a positive delay runs out, so an immediate start
    // has to happen here.
    if (delay <= 0) {
        StartEffect();
    }
}

void KIV_SetVibrationParam(s32 directionX, s32 directionY, s32 magnitude)
{
    if (!KIV_PadEffect) {
        return;
    }
    // A single-axis pad takes one direction value.
    LONG direction[2] = {directionX, directionY};
    if (KIV_PadAxisCount == 1) {
        direction[0] = 0;
    }
    DICONSTANTFORCE force{magnitude};
    DIEFFECT effect{};
    effect.dwSize = sizeof(effect);
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.cAxes = KIV_PadAxisCount;
    effect.rglDirection = direction;
    effect.cbTypeSpecificParams = sizeof(force);
    effect.lpvTypeSpecificParams = &force;
    // Only the parts named by the flags are taken, so the infinite duration and the gain from
    // KIV_InitInput stay. DIEP_START also starts the effect, or restarts it if it is playing.
    KIV_PadEffect->SetParameters(&effect, DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_START);
}

void KIV_DumpInputDevices()
{
    Orb::Logger::Print("\n【 Pad 】\n");
    if (!KIV_DirectInput || !KIV_PadDevice) {
        Orb::Logger::Print("  未接続\n\n");
        return;
    }
    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    KIV_PadDevice->GetDeviceInfo(&info);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    KIV_PadDevice->GetCapabilities(&caps);
    // The ID is fixed at 0 because only one pad is kept open.
    Orb::Logger::Print("  ID[%d] ", 0);
    Orb::Logger::Print("\"%s\"\n", info.tszInstanceName);
    Orb::Logger::Print((caps.dwFlags & DIDC_ATTACHED) ? "  Attached : Enable\n" : "  Attached : Disable\n");
    Orb::Logger::Print("%s  %s\n", DeviceTypeText(GET_DIDEVICE_TYPE(caps.dwDevType)),
                       (caps.dwFlags & DIDC_EMULATED) ? "HID(USB etc...)" : "GamePort");
    Orb::Logger::Print("  %d軸, %dボタン, %dPOV\n", static_cast<int>(caps.dwAxes), static_cast<int>(caps.dwButtons),
                       static_cast<int>(caps.dwPOVs));
    Orb::Logger::Print("  FirmwareRevision : %d, HardwareRevision : %d, DriverVersion : %d\n",
                       static_cast<int>(caps.dwFirmwareRevision), static_cast<int>(caps.dwHardwareRevision),
                       static_cast<int>(caps.dwFFDriverVersion));
    Orb::Logger::Print("\n");
}
