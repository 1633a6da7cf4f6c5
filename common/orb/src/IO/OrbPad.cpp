/*
 * Reads game controllers and the keyboard once a frame and turns them into button words, one per
 * device record and one merged over all records. Initialize enumerates the DirectInput devices,
 * sets each up for XInput or DirectInput, and lets the keyboard share record 0. Update reads a
 * record's axes and buttons, adds direction and logical bits to hold, then derives presses,
 * releases and repeats from hold and the frame before. Vibrate sets countdowns in a record that
 * Update runs down. The records own their device and effect interfaces, so ReleaseDevices must run
 * before the list is rebuilt.
 */
#include "IO/OrbPad.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbFrameClock.h"
#include "OrbSystem.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbMathFunction.h"

#include "port/dxerr.h"
#include "port/keyboard.h"

#include <cstring>
#include <string>

namespace Orb {

// Set by the constructor and cleared by the destructor; the static queries test it, so they may be
// called while no Pad exists.
Pad* Pad::mpInstance = nullptr;

namespace {

// Pressed beyond this, an XInput trigger is a button.
constexpr BYTE kTriggerThreshold = 75;
// Both thumb components inside this are the stick at rest (0.24 of the range).
constexpr f32 kThumbDeadZone = 7864.07958984375f;
// Axes run from -1 to 1. A hat at 45 degrees gives about 0.71 on both axes, so a diagonal sets two
// direction bits.
constexpr f32 kDirectionThreshold = 0.4f;

// XInput buttons as pad buttons 0..11 (the triggers are 6 and 7).
const WORD kXInputButtons[12] = {
    XINPUT_GAMEPAD_A,     XINPUT_GAMEPAD_B,          XINPUT_GAMEPAD_X,           XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_LEFT_SHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER, 0, 0,
    XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_BACK,       XINPUT_GAMEPAD_LEFT_THUMB,  XINPUT_GAMEPAD_RIGHT_THUMB,
};

// The keys of pad buttons 0..11 on the keyboard record.
const int kButtonKeys[12] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F', 'Q', 'W', 'E', 'R'};

// The position in this table is the bit in mKeys.hold: VK_SPACE is bit 0 and VK_F1 bit 17.
// Reordering it changes what readers of those bits get.
const int kSpecialKeys[Pad::SPECIAL_KEY_COUNT] = {
    VK_SPACE, VK_LSHIFT, VK_LMENU,  VK_LCONTROL, VK_RSHIFT, VK_RMENU, VK_RCONTROL, VK_RETURN,
    VK_TAB,   VK_PAUSE,  VK_BACK,   VK_INSERT,   VK_DELETE, VK_HOME,  VK_END,      VK_PRIOR,
    VK_NEXT,  VK_F1,     VK_F2,     VK_F3,       VK_F4,     VK_F5,    VK_F6,       VK_F7,
    VK_F8,    VK_F9,     VK_F10,    VK_F11,      VK_F12,
};

// Compared in full with the name DirectInput reports; a device with another name is set up through
// DirectInput.
const char* const kXInputNames[] = {"XBOX 360 For Windows (Controller)", "Controller (XBOX 360 For Windows)"};

// Indexed by the device type minus DI8DEVTYPE_DEVICE, so the order must follow the DirectInput
// constants: GAMEPAD is entry 4.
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
    "  DeviceType : SUPPLEMENTAL [ホイールと共に使うペダルなど、アプリケーションのメイン コントロールに適さない機能を備えた特殊デバイス]",
};

bool Held(int virtualKey)
{
    // The top bit tells whether the key is down now; the low bit, a press since an earlier call,
    // is ignored.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

u32 DirectionBits(f32 x, f32 y, u32 up)
{
    u32 bits = 0;
    if (y < -kDirectionThreshold) {
        bits |= up;
    }
    if (y > kDirectionThreshold) {
        bits |= up << 1;
    }
    if (x < -kDirectionThreshold) {
        bits |= up << 2;
    }
    if (x > kDirectionThreshold) {
        bits |= up << 3;
    }
    return bits;
}

void ZeroInDeadZone(SHORT* x, SHORT* y)
{
    // Both components must be small before either is cleared: (5000, 5000) becomes (0, 0), but
    // (9000, 500) stays as it is, so a stick pushed along one axis keeps its slight tilt.
    if (static_cast<f32>(*x) > -kThumbDeadZone && static_cast<f32>(*x) < kThumbDeadZone &&
        static_cast<f32>(*y) > -kThumbDeadZone && static_cast<f32>(*y) < kThumbDeadZone) {
        *x = 0;
        *y = 0;
    }
}

// Gives null interfaces, no flags and idle countdowns. PadData has to stay plain data, since
// memset would break a member with a constructor of its own.
Pad::PadData ZeroRecord()
{
    Pad::PadData record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

} // namespace

// ---- button state ------------------------------------------------------------------------

void Pad::ButtonState::Update()
{
    // Callers set trig and release to 0 first, which reduces these lines to the edges between prev
    // and hold. With prev 0110 and hold 0011, trig becomes 0001 and release 0100.
    trig = ((trig | hold) ^ prev) & hold;
    release = ((release | prev) ^ hold) & prev;
    // The frame of the press counts as a repeat too, so a reader of repeat needs no separate look
    // at trig.
    repeat = trig;
    for (u32 bit = 0; bit < 32; ++bit) {
        const u32 mask = 1u << bit;
        if (!(hold & mask)) {
            counter[bit] = 0;
            continue;
        }
        // Held long, the counter swings between 254 and 255, so repeat goes
        // on firing every second frame.
        counter[bit] = counter[bit] == 255 ? 254 : static_cast<u8>(counter[bit] + 1);
        // The counter is 1 in the frame of the press, so a held button fires then, pauses, and
        // fires again at 16, 18, 20 and so on.
        if (counter[bit] > 15 && (counter[bit] & 1) == 0) {
            repeat |= mask;
        }
    }
}

// ---- life ------------------------------------------------------------------------------------

Pad::Pad(HWND window) : mpDirectInput(nullptr), mElapsedTime(0.0f), mMerged(ZeroRecord()), mKeys{}, mXInputCount(0)
{
    ORB_ASSERT(!mpInstance && "Already instance constructed.");
    // One Pad may exist at a time; the static functions reach it through this pointer.
    mpInstance = this;
    Initialize(window);
}

Pad::~Pad()
{
    ORB_ASSERT(mpInstance && "Already instance destructed.");
    mpInstance = nullptr;
    ReleaseDevices();
    // The swap gives the vector's memory back at once, where clear would keep the capacity.
    stl::sys::vector<PadData>().swap(mDevices);
}

bool Pad::Initialize(HWND window)
{
    mMerged = ZeroRecord();
    mKeys = ButtonState{};
    // Drops the records without releasing their interfaces, so on a second run ReleaseDevices has
    // to come first, as OnDeviceChange does it.
    mDevices.clear();
    mXInputCount = 0;
    const bool created = CreateDevices(window);
    // Must follow the enumeration, because the keyboard joins record 0 if there is one. It runs
    // even when DirectInput could not be created, so the keys still work; the return value speaks
    // of DirectInput alone.
    AddKeyboard();
    return created;
}

// Rebuilds the whole list. Pointers from GetState into the old list are dead afterwards, numbers
// given by AssignNumber fall back to enumeration order, and running vibration countdowns are lost.
void Pad::OnDeviceChange(HWND window)
{
    ReleaseDevices();
    // Blocks the calling thread for 200 ms between the release and the new enumeration.
    Sleep(200);
    if (Initialize(window)) {
        Logger::Warning("入力デバイスの状態が変更");
    }
}

bool Pad::CreateDevices(HWND window)
{
    Logger::Print("\n【 Pad Device Initialize 】\n");
    if (mpDirectInput) {
        mpDirectInput->Release();
        mpDirectInput = nullptr;
    }
    void* object = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object,
                                  nullptr))) {
        return false;
    }
    mpDirectInput = static_cast<IDirectInput8A*>(object);
    // The callback runs inside this call, so the list is complete when the loop below starts. No
    // record is added during that loop, which keeps its references into mDevices valid.
    mpDirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumDevicesCallback, this, DIEDFL_ATTACHEDONLY);

    for (u32 i = 0; i < mDevices.size(); ++i) {
        PadData& record = mDevices[i];
        DIDEVICEINSTANCEA instance{};
        // DirectInput refuses the structure unless dwSize is filled in before the call.
        instance.dwSize = sizeof(instance);
        record.device->GetDeviceInfo(&instance);
        Logger::Print("  Pad:%d, %s\n", i, instance.tszInstanceName);
        bool xinput = false;
        for (const char* name : kXInputNames) {
            xinput = xinput || std::strcmp(instance.tszInstanceName, name) == 0;
        }
        // Either path may give up on a device. Its record then stays in the list without
        // FLAG_POLLED, and Update does not read the device.
        if (xinput) {
            AddXInputPad(i);
        } else {
            SetUpDirectInputPad(record, window);
        }
    }
    return true;
}

BOOL Pad::EnumDevicesCallback(LPCDIDEVICEINSTANCEA instance, LPVOID reference)
{
    Pad* pad = static_cast<Pad*>(reference);
    IDirectInputDevice8A* device = nullptr;
    const HRESULT result = pad->mpDirectInput->CreateDevice(instance->guidInstance, &device, nullptr);
    if (FAILED(result)) {
        Logger::Warning("パッドデバイスの生成に失敗[%s]", DXGetErrorStringA(result));
        // Goes on to the next device, so one that cannot be created does not hide the others.
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    device->GetCapabilities(&caps);
    // The low byte of dwDevType is the type; the subtype above it is masked off, so all joysticks
    // compare equal here.
    const DWORD type = GET_DIDEVICE_TYPE(caps.dwDevType);
    if (type == DI8DEVTYPE_JOYSTICK || type == DI8DEVTYPE_GAMEPAD || type == DI8DEVTYPE_1STPERSON) {
        PadData record = ZeroRecord();
        record.number = static_cast<u8>(pad->mDevices.size());
        // The record takes over the reference from CreateDevice, and ReleaseDevices gives it back.
        // A rejected device is released below instead.
        record.device = device;
        pad->mDevices.push_back(record);
    } else {
        Logger::Print("  パッドデバイス除外 : Type:%d, %s\n", static_cast<int>(type), instance->tszProductName);
        device->Release();
    }
    return DIENUM_CONTINUE;
}

BOOL Pad::EnumAxesCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference)
{
    auto* device = static_cast<IDirectInputDevice8A*>(reference);
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    // ReadDirectInput divides by 1000 to get -1 to 1, so this range and that divisor must change
    // together.
    range.lMin = -1000;
    range.lMax = 1000;
    device->SetProperty(DIPROP_RANGE, &range.diph);
    return DIENUM_CONTINUE;
}

void Pad::SetUpDirectInputPad(PadData& record, HWND window)
{
    IDirectInputDevice8A* device = record.device;
    // The format fixes the layout that GetDeviceState fills, so it has to match the DIJOYSTATE2 in
    // ReadDirectInput. Exclusive access is what DirectInput demands for force feedback.
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2)) ||
        FAILED(device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
        return;
    }
    DIPROPDWORD autoCenter{};
    autoCenter.diph.dwSize = sizeof(autoCenter);
    autoCenter.diph.dwHeaderSize = sizeof(autoCenter.diph);
    autoCenter.diph.dwHow = DIPH_DEVICE;
    // Switches off the device's own centring spring, which would otherwise mix with the force of
    // the effect.
    autoCenter.dwData = DIPROPAUTOCENTER_OFF;
    device->SetProperty(DIPROP_AUTOCENTER, &autoCenter.diph);
    device->Acquire();
    if (FAILED(device->EnumObjects(EnumAxesCallback, device, DIDFT_AXIS))) {
        return;
    }

    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2] = {0, 0};
    DICONSTANTFORCE force{DI_FFNOMINALMAX};
    DIEFFECT effect{};
    effect.dwSize = sizeof(effect);
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    // The effect has no end of its own; UpdateVibration stops it when vibrationTime has run out.
    effect.dwDuration = INFINITE;
    effect.dwGain = DI_FFNOMINALMAX;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = direction;
    effect.cbTypeSpecificParams = sizeof(force);
    effect.lpvTypeSpecificParams = &force;
    // A failure here is not fatal: the pad is still polled below and merely lacks FLAG_VIBRATION,
    // so Vibrate passes it over.
    const HRESULT result = device->CreateEffect(GUID_ConstantForce, &effect, &record.effect, nullptr);
    if (SUCCEEDED(result)) {
        record.flags |= FLAG_VIBRATION;
    } else {
        std::string text = "    ForceFeedBack Create Error ... ";
        if (result == DIERR_DEVICEFULL) {
            text += "DIERR_DEVICEFULL, ";
        } else if (result == DIERR_DEVICENOTREG) {
            text += "DIERR_DEVICENOTREG, ";
        } else if (result == DIERR_INVALIDPARAM) {
            text += "DIERR_INVALIDPARAM, ";
        } else if (result == DIERR_NOTINITIALIZED) {
            text += "DIERR_NOTINITIALIZED, ";
        }
        Logger::Print("%s\n", text.c_str());
    }
    // Indices into the six axis values in ReadDirectInput: 2 is lZ and 5 is lRz, used as the right
    // stick.
    record.rightAxisX = 2;
    record.rightAxisY = 5;
    // Set last, so a pad whose set-up returned early is never polled.
    record.flags |= FLAG_POLLED;
}

void Pad::AddXInputPad(u32 index)
{
    // Undoes the XInputEnable(FALSE) of ReleaseDevices; while XInput is disabled it reports a pad
    // at rest.
    XInputEnable(TRUE);
    XINPUT_CAPABILITIES caps{};
    if (XInputGetCapabilities(mXInputCount, XINPUT_FLAG_GAMEPAD, &caps) == ERROR_DEVICE_NOT_CONNECTED) {
        return;
    }
    PadData& record = mDevices[index];
    record.flags |= FLAG_POLLED | FLAG_VIBRATION | FLAG_XINPUT;
    // User indices are handed out in enumeration order, 0 for the first matching device. The count
    // grows only on success, so after a failure the next device tries the same index.
    record.xinputUser = mXInputCount;
    ++mXInputCount;
}

void Pad::AddKeyboard()
{
    // Guarantees at least one record. With a pad present, keys and pad feed the same record;
    // without one, the bare record has no FLAG_POLLED and is filled from the keys alone.
    if (mDevices.empty()) {
        PadData record = ZeroRecord();
        record.number = 0;
        mDevices.push_back(record);
    }
    mDevices[0].flags |= FLAG_KEYBOARD;
}

void Pad::ReleaseDevices()
{
    for (PadData& record : mDevices) {
        // The effect belongs to the device and the device to the DirectInput object, so they are
        // let go in that order. XInput records have no effect and skip this block.
        if (record.effect) {
            record.effect->Unload();
            record.effect->Release();
            record.effect = nullptr;
            record.flags &= ~static_cast<u32>(FLAG_VIBRATION);
        }
        if (record.device) {
            record.device->Unacquire();
            record.device->Release();
            record.device = nullptr;
        }
    }
    // Also silences the XInput motors, for which no stop is sent here.
    XInputEnable(FALSE);
    mDevices.clear();
    if (mpDirectInput) {
        mpDirectInput->Release();
        mpDirectInput = nullptr;
    }
}

// ---- the frame ---------------------------------------------------------------------------------

void Pad::Update()
{
    const System* system = System::getInstance();
    const u32 systemFlags = system ? system->mFlags : 0;
    const f32 frames = GameTime::GetDeltaFrame();
    if (systemFlags & SYSTEM_FLAG_NO_FRAME_WAIT) {
        mElapsedTime += OXDX_GetFrameTime();
    }

    // The merged word is built by OR in the loop below, so its old bits must go first; prev keeps
    // last frame's hold.
    mMerged.buttons.prev = mMerged.buttons.hold;
    mMerged.buttons.hold = 0;
    mMerged.buttons.trig = 0;
    mMerged.buttons.release = 0;
    mMerged.buttons.repeat = 0;

    for (PadData& record : mDevices) {
        record.leftX = record.leftY = 0.0f;
        record.rightX = record.rightY = 0.0f;
        record.hatX = record.hatY = 0.0f;
        ButtonState& buttons = record.buttons;
        // Has to happen before hold is cleared. When the read below fails, hold, trig and release
        // stay 0 for this frame, so a lost device reports neither a held button nor a release.
        buttons.prev = buttons.hold;
        buttons.hold = 0;
        buttons.trig = 0;
        buttons.release = 0;

        // A device that cannot be read skips the frame, vibration included.
        if ((record.flags & FLAG_POLLED) && (record.flags & FLAG_XINPUT)) {
            if (!ReadXInput(record)) {
                continue;
            }
        } else if (record.flags & FLAG_POLLED) {
            if (!ReadDirectInput(record)) {
                continue;
            }
        }

        // Arrow keys replace the left stick value just read from the pad of this record, while key
        // buttons are added to the pad's.
        if (record.flags & FLAG_KEYBOARD) {
            // A later key overrides an earlier one on the same axis.
            if (Held(VK_UP)) {
                record.leftY = -1.0f;
            }
            if (Held(VK_DOWN)) {
                record.leftY = 1.0f;
            }
            if (Held(VK_LEFT)) {
                record.leftX = -1.0f;
            }
            if (Held(VK_RIGHT)) {
                record.leftX = 1.0f;
            }
            if (Held(VK_NUMPAD8)) {
                record.rightY = -1.0f;
            }
            if (Held(VK_NUMPAD2)) {
                record.rightY = 1.0f;
            }
            if (Held(VK_NUMPAD4)) {
                record.rightX = -1.0f;
            }
            if (Held(VK_NUMPAD6)) {
                record.rightX = 1.0f;
            }
            if (Held(VK_OEM_1)) {
                record.hatY = -1.0f;
            }
            if (Held(VK_OEM_102)) {
                record.hatY = 1.0f;
            }
            if (Held(VK_OEM_2)) {
                record.hatX = -1.0f;
            }
            if (Held(VK_OEM_6)) {
                record.hatX = 1.0f;
            }
            for (u32 k = 0; k < 12; ++k) {
                if (Held(kButtonKeys[k])) {
                    buttons.hold |= 1u << k;
                }
            }
        }

        // Directions become buttons, so they get presses, releases and repeats like the others.
        buttons.hold |= DirectionBits(record.leftX, record.leftY, BUTTON_L_UP);
        buttons.hold |= DirectionBits(record.rightX, record.rightY, BUTTON_R_UP);
        buttons.hold |= DirectionBits(record.hatX, record.hatY, BUTTON_HAT_UP);
        if (system) {
            for (u32 k = 0; k < 5; ++k) {
                // A mask may name several buttons: with 0x3 in entry 0, pad button 0 or 1 sets
                // BUTTON_LOGICAL_0. Direction bits can be named as well, since they are already in
                // hold.
                if (buttons.hold & system->mPadButtonMask[k]) {
                    buttons.hold |= BUTTON_LOGICAL_0 << k;
                }
            }
        }
        if (systemFlags & SYSTEM_FLAG_HAT_TO_STICK) {
            // Relies on the hat bits lying 8 places above the left stick bits in the same order.
            // Coming after the logical buttons, the copied bits do not set off a mask that names
            // the stick, and leftX and leftY do not change.
            buttons.hold |= (buttons.hold >> 8) & (BUTTON_L_UP | BUTTON_L_DOWN | BUTTON_L_LEFT | BUTTON_L_RIGHT);
        }

        // Must come after the last change to hold, or the edges would miss the bits added later.
        buttons.Update();
        mMerged.buttons.hold |= buttons.hold;
        // Presses are merged as such, not derived from the merged hold: a button pressed on one
        // pad while another pad holds it still counts as a press. Sticks and hats are not merged.
        mMerged.buttons.trig |= buttons.trig;
        mMerged.buttons.release |= buttons.release;
        mMerged.buttons.repeat |= buttons.repeat;

        if (record.flags & FLAG_VIBRATION) {
            UpdateVibration(record, frames);
        }
    }

    mKeys.prev = mKeys.hold;
    mKeys.hold = 0;
    // ButtonState::Update mixes the old trig and release into its result, so both must be 0 here.
    mKeys.trig = 0;
    mKeys.release = 0;
    for (u32 k = 0; k < SPECIAL_KEY_COUNT; ++k) {
        if (Held(kSpecialKeys[k])) {
            mKeys.hold |= 1u << k;
        }
    }
    mKeys.Update();
}

bool Pad::ReadXInput(PadData& record)
{
    XINPUT_STATE& state = record.xinputState;
    if (XInputGetState(record.xinputUser, &state) != static_cast<DWORD>(ERROR_SUCCESS)) {
        return false;
    }
    XINPUT_GAMEPAD& gamepad = state.Gamepad;
    // Works on the state inside the record, so xinputState keeps the trimmed values too.
    ZeroInDeadZone(&gamepad.sThumbLX, &gamepad.sThumbLY);
    ZeroInDeadZone(&gamepad.sThumbRX, &gamepad.sThumbRY);
    record.leftX = static_cast<f32>(gamepad.sThumbLX) / 32767.0f;
    // XInput counts up as positive, this class as negative. Full deflection at -32768 gives
    // slightly more than 1 in size, so readers must not take 1 as a hard limit.
    record.leftY = -static_cast<f32>(gamepad.sThumbLY) / 32767.0f;
    record.rightX = static_cast<f32>(gamepad.sThumbRX) / 32767.0f;
    record.rightY = -static_cast<f32>(gamepad.sThumbRY) / 32767.0f;
    for (u32 k = 0; k < 12; ++k) {
        if (gamepad.wButtons & kXInputButtons[k]) {
            record.buttons.hold |= 1u << k;
        }
    }
    if (gamepad.bLeftTrigger > kTriggerThreshold) {
        record.buttons.hold |= 1u << 6;
    }
    if (gamepad.bRightTrigger > kTriggerThreshold) {
        record.buttons.hold |= 1u << 7;
    }
    // Left wins over right and up over down; with nothing pressed the hat keeps the 0 that Update
    // gave it.
    if (gamepad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) {
        record.hatX = -1.0f;
    } else if (gamepad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) {
        record.hatX = 1.0f;
    }
    if (gamepad.wButtons & XINPUT_GAMEPAD_DPAD_UP) {
        record.hatY = -1.0f;
    } else if (gamepad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) {
        record.hatY = 1.0f;
    }
    return true;
}

bool Pad::ReadDirectInput(PadData& record)
{
    IDirectInputDevice8A* device = record.device;
    // Poll fails while the device is not acquired, for instance after the window lost the
    // foreground, so it is acquired again here.
    if (FAILED(device->Poll())) {
        HRESULT result = DI_OK;
        do {
            result = device->Acquire();
        } while (result == DIERR_INPUTLOST);
        // Only DIERR_ACQUIRED reads on; a device acquired again is read
        // from the next frame.
        if (result != DIERR_ACQUIRED) {
            return false;
        }
        device->Poll();
    }
    DIJOYSTATE2 state{};
    if (FAILED(device->GetDeviceState(sizeof(state), &state))) {
        return false;
    }
    const LONG values[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    for (u32 k = 0; k < 6; ++k) {
        record.axes[k] = static_cast<f32>(values[k]) / 1000.0f;
    }
    record.leftX = static_cast<f32>(state.lX) / 1000.0f;
    record.leftY = static_cast<f32>(state.lY) / 1000.0f;
    // The remainder keeps any stored index inside the six values.
    record.rightX = static_cast<f32>(values[record.rightAxisX % 6]) / 1000.0f;
    record.rightY = static_cast<f32>(values[record.rightAxisY % 6]) / 1000.0f;
    const DWORD pov = state.rgdwPOV[0];
    // A centred hat is reported as -1 or as 65535, depending on the driver; the low word is 0xFFFF
    // in both cases, and the hat then stays at 0.
    if ((pov & 0xFFFF) != 0xFFFF) {
        const u32 degrees = pov / 100;
        // The hat angle comes in hundredths of a degree, clockwise from up. 9000 gives 90 degrees,
        // 16384 of 65536, and after the rounded division by 4 table index 4096.
        const s32 angle = (2 + static_cast<s32>(static_cast<f32>(degrees) * 65536.0f / 360.0f)) >> 2;
        const u32 index = static_cast<u32>(angle) & (NUM_SIN_TABLE_SIZE - 1);
        record.hatX = NUM_SinTable[index];
        // Adding a quarter turn of 4096 makes the sine a cosine. Up, index 0, gives (0, -1) and
        // right, index 4096, gives (1, 0), matching the signs of the sticks.
        record.hatY = -NUM_SinTable[(index + 4096) & (NUM_SIN_TABLE_SIZE - 1)];
    }
    for (u32 k = 0; k < 12; ++k) {
        // The high bit of the byte marks a pressed button; buttons past the twelfth are not read.
        if (state.rgbButtons[k] & 0x80) {
            record.buttons.hold |= 1u << k;
        }
    }
    return true;
}

// ---- vibration ------------------------------------------------------------------------------------

void Pad::StartVibration(PadData& record)
{
    if (record.flags & FLAG_XINPUT) {
        // Both motors at full strength; they run until StopVibration sends zeros.
        XINPUT_VIBRATION motors{0xFFFF, 0xFFFF};
        XInputSetState(record.xinputUser, &motors);
    } else if (record.effect) {
        record.effect->Start(1, 0);
    }
}

void Pad::StopVibration(PadData& record)
{
    if (record.flags & FLAG_XINPUT) {
        XINPUT_VIBRATION motors{0, 0};
        XInputSetState(record.xinputUser, &motors);
    } else if (record.effect) {
        record.effect->Stop();
    }
}

void Pad::UpdateVibration(PadData& record, f32 frames)
{
    // The delay runs down first and the duration only after it. With delay 10, duration 30 and one
    // frame per update, the tenth update starts the vibration and the fortieth stops it.
    if (record.vibrationDelay > 0.0f) {
        record.vibrationDelay -= frames;
        if (record.vibrationDelay <= 0.0f) {
            StartVibration(record);
        }
    } else if (record.vibrationTime > 0.0f) {
        record.vibrationTime -= frames;
        if (record.vibrationTime <= 0.0f) {
            StopVibration(record);
        }
    }
}

void Pad::Vibrate(int number, int delayFrames, int durationFrames)
{
    const System* system = System::getInstance();
    if (!system || !system->checkFlag(SYSTEM_FLAG_VIBRATION) || number >= static_cast<int>(mDevices.size())) {
        return;
    }
    PadData* record = nullptr;
    for (PadData& candidate : mDevices) {
        // The number is the one AssignNumber may have moved, not the index in the list, hence the
        // search.
        if (candidate.number == number) {
            record = &candidate;
            break;
        }
    }
    if (!record || !(record->flags & FLAG_VIBRATION)) {
        return;
    }
    // Replaces the countdowns of an earlier call, so requests do not add up.
    record->vibrationDelay = static_cast<f32>(delayFrames);
    record->vibrationTime = static_cast<f32>(durationFrames);
    const bool later = delayFrames > 0;
    if (record->flags & FLAG_XINPUT) {
        if (later) {
            // A delayed request first silences what is still running, so the delay is quiet;
            // UpdateVibration starts the motors later.
            StopVibration(*record);
        } else {
            StartVibration(*record);
        }
        return;
    }
    if (!record->effect) {
        return;
    }
    DWORD status = 0;
    record->effect->GetEffectStatus(&status);
    const bool playing = (status & DIEGES_PLAYING) != 0;
    // An effect that already plays is not started again for an immediate request; it runs on under
    // the new countdown.
    if (later && playing) {
        record->effect->Stop();
    } else if (!later && !playing) {
        record->effect->Start(1, 0);
    }
}

// ---- queries -----------------------------------------------------------------------------------

Pad::PadData* Pad::GetState(int number)
{
    // Never returns null: a negative or unknown number gives the merged record. A pointer to a
    // device record holds until the list is rebuilt.
    if (number >= 0) {
        for (PadData& record : mDevices) {
            if (record.number == number) {
                return &record;
            }
        }
    }
    return &mMerged;
}

u32 Pad::GetTrig(u32 mask, s32 device)
{
    return mpInstance ? mpInstance->GetState(device)->buttons.trig & mask : 0;
}

void Pad::AssignNumber(u8 number)
{
    for (PadData& record : mDevices) {
        // Takes the first record that held a pad button at the last Update; when none did, no
        // number changes.
        if (!(record.buttons.hold & BUTTON_PADS)) {
            continue;
        }
        const u8 old = record.number;
        record.number = number;
        if (old != number) {
            for (PadData& other : mDevices) {
                // The former owner receives the old number, so numbers stay unique. With pads 0, 1
                // and 2 and a button held on the third, asking for 0 makes the third 0 and the
                // first 2.
                if (&other != &record && other.number == number) {
                    other.number = old;
                    break;
                }
            }
        }
        return;
    }
}

void Pad::PrintDevices()
{
    Pad* pad = mpInstance;
    if (!pad) {
        return;
    }
    Logger::Print("\n【 Pad 】\n");
    Logger::Print("  接続数 : %d\n\n", static_cast<int>(pad->mDevices.size()));
    for (u32 i = 0; i < pad->mDevices.size(); ++i) {
        const PadData& record = pad->mDevices[i];
        Logger::Print("  [%d] ", static_cast<int>(i));
        // A record for the keyboard alone has no device to ask, and one whose set-up failed is not
        // polled; both print as a dash line. XInput pads pass, since they keep the DirectInput
        // device from the enumeration.
        if (!(record.flags & FLAG_POLLED) || !record.device) {
            Logger::Print("----\n\n");
            continue;
        }
        DIDEVICEINSTANCEA instance{};
        instance.dwSize = sizeof(instance);
        record.device->GetDeviceInfo(&instance);
        DIDEVCAPS caps{};
        caps.dwSize = sizeof(caps);
        record.device->GetCapabilities(&caps);
        Logger::Print("\"%s\"\n", instance.tszInstanceName);
        Logger::Print((caps.dwFlags & DIDC_ATTACHED) ? "  Attached : Enable\n" : "  Attached : Disable\n");
        const DWORD type = GET_DIDEVICE_TYPE(caps.dwDevType);
        // The range test keeps the index inside kDeviceTypeTexts for types the table does not
        // know.
        const char* typeText = (type >= DI8DEVTYPE_DEVICE && type <= DI8DEVTYPE_SUPPLEMENTAL)
                                   ? kDeviceTypeTexts[type - DI8DEVTYPE_DEVICE]
                                   : "  DeviceType : ----";
        Logger::Print("%s  %s\n", typeText, (caps.dwFlags & DIDC_EMULATED) ? "HID(USB etc...)" : "GamePort");
        Logger::Print("  %d軸, %dボタン, %dPOV\n", static_cast<int>(caps.dwAxes), static_cast<int>(caps.dwButtons),
                      static_cast<int>(caps.dwPOVs));
        Logger::Print((record.flags & FLAG_VIBRATION) ? "  ForceFeedback : Enable\n" : "  ForceFeedback : Disable\n");
        Logger::Print("  FirmwareRevision : %d, HardwareRevision : %d, DriverVersion : %d\n",
                      static_cast<int>(caps.dwFirmwareRevision), static_cast<int>(caps.dwHardwareRevision),
                      static_cast<int>(caps.dwFFDriverVersion));
        Logger::Print("\n");
    }
}

} // namespace Orb
