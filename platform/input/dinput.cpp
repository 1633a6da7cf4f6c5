// DirectInput 8 over SDL's controllers: the DirectInput object lists and
// opens them, a device reads one in the joystick formats.
#include "dinput_internal.h"

#include "../window/window_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// These identifiers are private to this implementation and are matched by value through
// IsEqualGUID, so callers must use these definitions. The values must also stay distinct from one
// another, or QueryInterface and SetProperty could not tell them apart.
const IID IID_IDirectInput8A = {0x4C560001, 0x4449, 0x0008, {0x4C, 0x56, 0x44, 0x49, 0x38, 0x00, 0x00, 0x01}};
const IID IID_IDirectInputDevice8A = {0x4C560002, 0x4449, 0x0008, {0x4C, 0x56, 0x44, 0x49, 0x38, 0x00, 0x00, 0x02}};
const IID IID_IDirectInputEffect = {0x4C560003, 0x4449, 0x0008, {0x4C, 0x56, 0x44, 0x49, 0x38, 0x00, 0x00, 0x03}};
const GUID GUID_ConstantForce = {0x4C560010, 0x4449, 0x0008, {0x4C, 0x56, 0x46, 0x46, 0x00, 0x00, 0x00, 0x01}};
const GUID DIPROP_RANGE = {0x4C560020, 0x4449, 0x0008, {0x4C, 0x56, 0x50, 0x52, 0x00, 0x00, 0x00, 0x04}};
const GUID DIPROP_AUTOCENTER = {0x4C560021, 0x4449, 0x0008, {0x4C, 0x56, 0x50, 0x52, 0x00, 0x00, 0x00, 0x09}};

// A format holds no object table, only the state size that GetDeviceState checks. SetDataFormat
// and GetDeviceState recognise the two formats by address, so a copy with the same contents is not
// accepted.
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), 0, sizeof(DIJOYSTATE)};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), 0, sizeof(DIJOYSTATE2)};

namespace {

// The name under which the Xbox kind of pad appears, as the pad class
// expects of its XInput pads.
constexpr char kXInputName[] = "Controller (XBOX 360 For Windows)";

// Instance GUIDs carry SDL's instance id in Data1 beside our mark.
constexpr WORD kInstanceMark2 = 0x4C56;
constexpr WORD kInstanceMark3 = 0x4A53;

// Number of coming DirectInput8Create calls that must still fail. It counts down to zero, where
// creation works normally again.
UINT s_failCreates = 0;

GUID InstanceGuid(SDL_JoystickID id)
{
    return GUID{static_cast<DWORD>(id), kInstanceMark2, kInstanceMark3, {'L', 'V', 'P', 'A', 'D', 0, 0, 0}};
}

// Rebuilds the full GUID from Data1 and compares all of it, so a GUID that only shares the number
// is refused. For id 3 the fixed fields must match as well. The output is left untouched on
// failure.
bool IdOfInstance(REFGUID guid, SDL_JoystickID* id)
{
    const GUID expected = InstanceGuid(static_cast<SDL_JoystickID>(guid.Data1));
    if (!IsEqualGUID(guid, expected)) {
        return false;
    }
    *id = static_cast<SDL_JoystickID>(guid.Data1);
    return true;
}

DWORD DeviceTypeOf(const lvinput::ControllerInfo& info)
{
    // The gamepad flag wins over the joystick type, so a wheel with the flag set is still reported
    // as DI8DEVTYPE_GAMEPAD.
    if (info.gamepad) {
        return DI8DEVTYPE_GAMEPAD;
    }
    switch (info.type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
        return DI8DEVTYPE_GAMEPAD;
    case SDL_JOYSTICK_TYPE_WHEEL:
        return DI8DEVTYPE_DRIVING;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
        return DI8DEVTYPE_FLIGHT;
    case SDL_JOYSTICK_TYPE_THROTTLE:
        return DI8DEVTYPE_SUPPLEMENTAL;
    default:
        return DI8DEVTYPE_JOYSTICK;
    }
}

// The destination must hold MAX_PATH chars. A longer name is cut to MAX_PATH - 1 bytes, which
// leaves room for the terminator.
void CopyName(char* destination, const std::string& name)
{
    const size_t length = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(destination, name.data(), length);
    destination[length] = '\0';
}

void FillInstance(const lvinput::ControllerInfo& info, DIDEVICEINSTANCEA* instance)
{
    // The caller's dwSize is saved because the next statement clears the whole structure.
    const DWORD size = instance->dwSize;
    *instance = DIDEVICEINSTANCEA{};
    instance->dwSize = size;
    instance->guidInstance = InstanceGuid(info.id);
    // The vendor takes the low word and the product the high word: vendor 0x1234 with product
    // 0x5678 gives 0x56781234.
    instance->guidProduct = GUID{static_cast<DWORD>(info.vendor) | (static_cast<DWORD>(info.product) << 16), 0, 0,
                                 {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
    instance->dwDevType = DeviceTypeOf(info) | DIDEVTYPE_HID;
    // The conditional yields a temporary string in either case, and binding it to a const
    // reference keeps it alive until the function ends.
    const std::string& name = info.xinput ? std::string(kXInputName) : info.name;
    CopyName(instance->tszInstanceName, name);
    CopyName(instance->tszProductName, name);
}

// Indexed by axis number. The order must match kAxisNames and the field pointers in
// GetDeviceState, or an axis would be listed at one offset and written at another.
const DWORD kAxisOffsets[lvinput::kMaxAxes] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                               DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};
const char* const kAxisNames[lvinput::kMaxAxes] = {"X Axis",    "Y Axis",     "Z Axis", "X Rotation",
                                                   "Y Rotation", "Z Rotation", "Slider", "Slider"};

// SDL's -32768..32767 onto the axis range, rounded.
LONG Scale(int raw, LONG min, LONG max)
{
    // The arithmetic is 64-bit because max - min can exceed a LONG, and so can the product with an
    // offset of up to 65535.
    const long long span = static_cast<long long>(max) - min;
    const long long offset = static_cast<long long>(raw) + 32768;
    // Both ends map exactly: offset 0 gives min and offset 65535 gives max. With a range of
    // -1000..1000, raw 0 has offset 32768, so (32768 * 2000 + 32767) / 65535 is 1000 and the
    // result is 0.
    return static_cast<LONG>(min + (offset * span + 32767) / 65535);
}

} // namespace

void DINPUT_TestFailCreate(UINT count)
{
    s_failCreates = count;
}

void DINPUT_TestRestart()
{
    lvinput::RestartForTest();
}

namespace lvinput {

// ---- the DirectInput object -----------------------------------------------------------------

HRESULT DirectInput::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return DIERR_INVALIDPARAM;
    }
    if (!IsEqualGUID(iid, IID_IDirectInput8A)) {
        *object = nullptr;
        return DIERR_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IDirectInput8A*>(this);
    return DI_OK;
}

ULONG DirectInput::AddRef()
{
    return ++mRefs;
}

ULONG DirectInput::Release()
{
    // The count is copied first because mRefs is gone once the object has deleted itself.
    const ULONG left = --mRefs;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT DirectInput::CreateDevice(REFGUID instance, IDirectInputDevice8A** device, IUnknown* outer)
{
    if (!device || outer) {
        return DIERR_INVALIDPARAM;
    }
    *device = nullptr;
    SDL_JoystickID id = -1;
    // Only GUIDs built by InstanceGuid get through, so callers pass on the guidInstance they
    // received from EnumDevices or GetDeviceInfo. A foreign GUID and a controller that cannot be
    // opened give the same error.
    if (!IdOfInstance(instance, &id)) {
        return DIERR_DEVICENOTREG;
    }
    std::shared_ptr<Controller> controller = Controller::Open(id);
    if (!controller) {
        return DIERR_DEVICENOTREG;
    }
    *device = new Device(this, std::move(controller));
    return DI_OK;
}

HRESULT DirectInput::EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID reference, DWORD flags)
{
    (void)flags; // every controller listed is attached
    if (!callback) {
        return DIERR_INVALIDPARAM;
    }
    // Asking for another class of device is no error: the call succeeds without a single callback.
    if (deviceClass != DI8DEVCLASS_ALL && deviceClass != DI8DEVCLASS_GAMECTRL) {
        return DI_OK;
    }
    for (const ControllerInfo& info : ListControllers()) {
        // The structure lives for one callback only, so the application must copy what it wants to
        // keep, above all guidInstance.
        DIDEVICEINSTANCEA instance{};
        instance.dwSize = sizeof(instance);
        FillInstance(info, &instance);
        if (callback(&instance, reference) == DIENUM_STOP) {
            break;
        }
    }
    return DI_OK;
}

HRESULT DirectInput::Initialize(HINSTANCE instance, DWORD version)
{
    (void)instance;
    return version == DIRECTINPUT_VERSION ? DI_OK : DIERR_INVALIDPARAM;
}

// ---- devices -----------------------------------------------------------------------------------

Device::Device(DirectInput* owner, std::shared_ptr<Controller> controller)
    : mOwner(owner), mController(std::move(controller))
{
    // The device holds a reference to its creator, so the application may release the DirectInput
    // object first. The destructor gives the reference back.
    mOwner->AddRef();
    // Until DIPROP_RANGE is set, axes report 0..65535, where a centred axis reads 32768.
    for (int i = 0; i < kMaxAxes; ++i) {
        mMin[i] = 0;
        mMax[i] = 65535;
    }
}

Device::~Device()
{
    mOwner->Release();
}

HRESULT Device::QueryInterface(REFIID iid, void** object)
{
    if (!object) {
        return DIERR_INVALIDPARAM;
    }
    if (!IsEqualGUID(iid, IID_IDirectInputDevice8A)) {
        *object = nullptr;
        return DIERR_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IDirectInputDevice8A*>(this);
    return DI_OK;
}

ULONG Device::AddRef()
{
    return ++mRefs;
}

ULONG Device::Release()
{
    const ULONG left = --mRefs;
    if (left == 0) {
        // Stopping the effects needs mController and mEffects, so it happens before the object is
        // destroyed.
        Unacquire();
        delete this;
    }
    return left;
}

HRESULT Device::GetCapabilities(DIDEVCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) {
        return DIERR_INVALIDPARAM;
    }
    const Layout layout = mController->GetLayout();
    const bool rumble = mController->CanRumble();
    *caps = DIDEVCAPS{};
    caps->dwSize = sizeof(DIDEVCAPS);
    caps->dwFlags = DIDC_POLLEDDEVICE | DIDC_EMULATED | (mController->Attached() ? DIDC_ATTACHED : 0) |
                    (rumble ? DIDC_FORCEFEEDBACK : 0);
    caps->dwDevType = DeviceTypeOf(mController->Info()) | DIDEVTYPE_HID;
    caps->dwAxes = static_cast<DWORD>(layout.axes);
    caps->dwButtons = static_cast<DWORD>(layout.buttons);
    caps->dwPOVs = static_cast<DWORD>(layout.povs);
    // The lookup returns null once SDL no longer has the joystick open, and the revisions are then
    // reported as 0.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(mController->Info().id);
    caps->dwFirmwareRevision = joystick ? SDL_JoystickGetFirmwareVersion(joystick) : 0;
    caps->dwHardwareRevision = joystick ? SDL_JoystickGetProductVersion(joystick) : 0;
    caps->dwFFDriverVersion = rumble ? 1 : 0;
    return DI_OK;
}

HRESULT Device::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID reference, DWORD flags)
{
    if (!callback) {
        return DIERR_INVALIDPARAM;
    }
    const Layout layout = mController->GetLayout();
    // DIDFT_ALL is zero in DirectInput, so a bit test could never match it and it needs its own
    // comparison.
    const bool all = flags == DIDFT_ALL;
    // Returns false when the callback asks to stop. The loops below then end the whole
    // enumeration, not just their own kind of object, and still report DI_OK.
    auto offer = [&](DWORD offset, DWORD type, const char* name) {
        DIDEVICEOBJECTINSTANCEA object{};
        object.dwSize = sizeof(object);
        object.dwOfs = offset;
        object.dwType = type;
        std::snprintf(object.tszName, sizeof(object.tszName), "%s", name);
        return callback(&object, reference) != DIENUM_STOP;
    };
    if (all || (flags & DIDFT_AXIS)) {
        for (int i = 0; i < layout.axes; ++i) {
            // The offset and the type with its instance number are the two ways in which AxisOf
            // can later find this axis again.
            if (!offer(kAxisOffsets[i], DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i), kAxisNames[i])) {
                return DI_OK;
            }
        }
    }
    if (all || (flags & DIDFT_BUTTON)) {
        for (int i = 0; i < layout.buttons; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "Button %d", i);
            if (!offer(DIJOFS_BUTTON(i), DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), name)) {
                return DI_OK;
            }
        }
    }
    if (all || (flags & DIDFT_POV)) {
        for (int i = 0; i < layout.povs; ++i) {
            if (!offer(DIJOFS_POV(i), DIDFT_POV | DIDFT_MAKEINSTANCE(i), "Hat Switch")) {
                return DI_OK;
            }
        }
    }
    return DI_OK;
}

int Device::AxisOf(const DIPROPHEADER& header) const
{
    const int axes = mController->GetLayout().axes;
    // The id must carry an axis bit as well as a number in range, since buttons and hats are
    // numbered from 0 too. On a device with six axes, instance 5 is found and instance 6 gives -1.
    if (header.dwHow == DIPH_BYID) {
        const int instance = static_cast<int>(DIDFT_GETINSTANCE(header.dwObj));
        return ((header.dwObj & DIDFT_AXIS) && instance < axes) ? instance : -1;
    }
    if (header.dwHow == DIPH_BYOFFSET) {
        // Only axes the device has are searched, so the offset of a missing slider gives -1
        // although DIJOYSTATE has a field for it.
        for (int i = 0; i < axes; ++i) {
            if (kAxisOffsets[i] == header.dwObj) {
                return i;
            }
        }
    }
    return -1;
}

HRESULT Device::SetProperty(REFGUID property, const DIPROPHEADER* header)
{
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) {
        return DIERR_INVALIDPARAM;
    }
    if (IsEqualGUID(property, DIPROP_RANGE)) {
        // The header is the first part of a larger structure, so its dwSize must be checked before
        // the cast reads the fields behind it.
        if (header->dwSize != sizeof(DIPROPRANGE)) {
            return DIERR_INVALIDPARAM;
        }
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // An empty or reversed range is refused, which keeps the span in Scale positive.
        if (range->lMin >= range->lMax) {
            return DIERR_INVALIDPARAM;
        }
        if (header->dwHow == DIPH_DEVICE) {
            if (header->dwObj != 0) {
                return DIERR_INVALIDPARAM;
            }
            // This covers absent axes too, because GetDeviceState also fills their fields, at the
            // middle of the range.
            std::fill(std::begin(mMin), std::end(mMin), range->lMin);
            std::fill(std::begin(mMax), std::end(mMax), range->lMax);
            return DI_OK;
        }
        const int axis = AxisOf(*header);
        if (axis < 0) {
            return DIERR_OBJECTNOTFOUND;
        }
        mMin[axis] = range->lMin;
        mMax[axis] = range->lMax;
        return DI_OK;
    }
    if (IsEqualGUID(property, DIPROP_AUTOCENTER)) {
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
            return DIERR_INVALIDPARAM;
        }
        mAutoCenter = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

bool Device::WindowAllows() const
{
    if (!(mCooperation & DISCL_FOREGROUND)) {
        return true;
    }
    // The handle is resolved on each call, so a window that no longer resolves counts as not
    // focused.
    HWND window = lvwin::FromHandle(mWindow);
    return window && window->focused;
}

HRESULT Device::Acquire()
{
    // GetDeviceState depends on the format, so one must be set before the device can be acquired.
    if (!mFormat) {
        return DIERR_INVALIDPARAM;
    }
    if (!mController->Attached()) {
        return DIERR_UNPLUGGED;
    }
    if (!WindowAllows()) {
        return DIERR_OTHERAPPHASPRIO;
    }
    // This test comes after the others, so acquiring again while unplugged or unfocused reports
    // that failure instead of DI_NOEFFECT.
    if (mAcquired) {
        return DI_NOEFFECT;
    }
    mAcquired = true;
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    if (!mAcquired) {
        return DI_NOEFFECT;
    }
    mAcquired = false;
    StopEffects();
    return DI_OK;
}

HRESULT Device::CheckReadable()
{
    if (!mAcquired) {
        return DIERR_NOTACQUIRED;
    }
    if (!mController->Attached() || !WindowAllows()) {
        // Losing the controller or the focus ends the acquisition. The caller sees DIERR_INPUTLOST
        // once, then DIERR_NOTACQUIRED until Acquire succeeds again, even if the focus has come
        // back meanwhile.
        mAcquired = false;
        StopEffects();
        return DIERR_INPUTLOST;
    }
    return DI_OK;
}

HRESULT Device::Poll()
{
    const HRESULT readable = CheckReadable();
    if (FAILED(readable)) {
        return readable;
    }
    UpdateJoysticks();
    // The update may have revealed that the controller was unplugged, so the state is checked a
    // second time.
    return CheckReadable();
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
{
    if (!mFormat || !data || size != mFormat->dwDataSize) {
        return DIERR_INVALIDPARAM;
    }
    const HRESULT readable = CheckReadable();
    if (FAILED(readable)) {
        return readable;
    }
    Reading reading{};
    mController->Read(&reading);
    // DIJOYSTATE2 begins with the DIJOYSTATE fields (with more buttons).
    std::memset(data, 0, size);
    auto* state = static_cast<DIJOYSTATE*>(data);
    const Layout layout = mController->GetLayout();
    LONG* axes[kMaxAxes] = {&state->lX,  &state->lY,  &state->lZ,           &state->lRx,
                            &state->lRy, &state->lRz, &state->rglSlider[0], &state->rglSlider[1]};
    for (int i = 0; i < kMaxAxes; ++i) {
        // An axis the device lacks rests in the middle of its range.
        const int raw = i < layout.axes ? reading.axes[i] : 0;
        *axes[i] = Scale(raw, mMin[i], mMax[i]);
    }
    for (int i = 0; i < kMaxPovs; ++i) {
        state->rgdwPOV[i] = reading.povs[i];
    }
    // The plain format has room for 32 buttons, so button 40 is visible only through
    // c_dfDIJoystick2.
    const int buttons = mFormat == &c_dfDIJoystick2 ? 128 : 32;
    BYTE* bytes = mFormat == &c_dfDIJoystick2 ? static_cast<DIJOYSTATE2*>(data)->rgbButtons : state->rgbButtons;
    for (int i = 0; i < buttons; ++i) {
        // DirectInput marks a pressed button by the high bit of its byte.
        bytes[i] = reading.buttons[i] ? 0x80 : 0;
    }
    return DI_OK;
}

HRESULT Device::SetDataFormat(const DIDATAFORMAT* format)
{
    // The format fixes the buffer size and layout that GetDeviceState uses, so it cannot change
    // while the device is acquired.
    if (mAcquired) {
        return DIERR_ACQUIRED;
    }
    if (format != &c_dfDIJoystick && format != &c_dfDIJoystick2) {
        return DIERR_INVALIDPARAM;
    }
    mFormat = format;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
{
    const bool exclusive = flags & DISCL_EXCLUSIVE;
    const bool foreground = flags & DISCL_FOREGROUND;
    // Each pair needs exactly one of its flags: equality means both or neither were given.
    // DISCL_EXCLUSIVE alone fails because neither foreground nor background was chosen.
    if (exclusive == bool(flags & DISCL_NONEXCLUSIVE) || foreground == bool(flags & DISCL_BACKGROUND)) {
        return DIERR_INVALIDPARAM;
    }
    // Only the nonexclusive background mode works without a valid window.
    if ((exclusive || foreground) && !lvwin::FromHandle(window)) {
        return DIERR_INVALIDPARAM;
    }
    if (mAcquired) {
        return DIERR_ACQUIRED;
    }
    mWindow = window;
    mCooperation = flags;
    return DI_OK;
}

HRESULT Device::GetDeviceInfo(DIDEVICEINSTANCEA* instance)
{
    if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) {
        return DIERR_INVALIDPARAM;
    }
    FillInstance(mController->Info(), instance);
    return DI_OK;
}

HRESULT Device::CreateEffect(REFGUID effectGuid, const DIEFFECT* effect, IDirectInputEffect** out, IUnknown* outer)
{
    if (!out || outer) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (!IsEqualGUID(effectGuid, GUID_ConstantForce)) {
        return DIERR_DEVICENOTREG;
    }
    if (!mController->CanRumble()) {
        return DIERR_UNSUPPORTED;
    }
    Effect* created = new Effect(this);
    // A null effect is allowed and leaves the parameters at their defaults, to be set later
    // through SetParameters.
    if (effect) {
        const HRESULT result =
            created->SetParameters(effect, DIEP_DURATION | DIEP_GAIN | DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS);
        if (FAILED(result)) {
            // The new effect has a single reference, so this destroys it. Its destructor is
            // private, which rules out a plain delete.
            created->Release();
            return result;
        }
    }
    *out = created;
    return DI_OK;
}

void Device::AddEffect(Effect* effect)
{
    mEffects.push_back(effect);
}

void Device::RemoveEffect(Effect* effect)
{
    mEffects.erase(std::remove(mEffects.begin(), mEffects.end(), effect), mEffects.end());
    // The removed effect may have been the strongest, so the motors are worked out again from
    // those left.
    UpdateMotors();
}

void Device::StopEffects()
{
    // Every effect is halted before the one motor update, which then finds nothing playing and
    // sets the strength to 0.
    for (Effect* effect : mEffects) {
        effect->Halt();
    }
    UpdateMotors();
}

void Device::UpdateMotors()
{
    // The strongest effect playing drives both motors.
    Uint16 strength = 0;
    Uint32 remaining = 0;
    for (Effect* effect : mEffects) {
        Uint32 left = 0;
        const Uint16 s = effect->PlayingStrength(&left);
        // With effects of 20000 for 500 ms and 30000 for 200 ms, the motors run at 30000 with 200
        // ms remaining. On a tie the earlier effect in the list supplies the time.
        if (s > strength) {
            strength = s;
            remaining = left;
        }
    }
    mController->SetMotors(strength, strength, remaining);
}

} // namespace lvinput

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out, IUnknown* outer)
{
    (void)instance;
    if (!out || outer) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    // A forced failure is used up before the version and interface are checked, so even a call
    // with a wrong version consumes one.
    if (s_failCreates > 0) {
        --s_failCreates;
        return DIERR_NOTINITIALIZED;
    }
    if (version != DIRECTINPUT_VERSION) {
        return DIERR_INVALIDPARAM;
    }
    if (!IsEqualGUID(iid, IID_IDirectInput8A)) {
        return DIERR_NOINTERFACE;
    }
    // Without SDL's controllers DirectInput still works, with no device.
    lvinput::InitJoysticks();
    *out = static_cast<IDirectInput8A*>(new lvinput::DirectInput);
    return DI_OK;
}
