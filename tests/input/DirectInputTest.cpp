// DirectInput over SDL virtual controllers: the device list, the joystick
// state in the ranges set, lost devices and the constant-force rumble.
#include "InputFixture.h"

#include "port/dinput.h"
#include "port/dxerr.h"

#include <cstring>
#include <string>

namespace {

using lvtest::InputTest;
using lvtest::PadKind;

// A copy of what one enumeration callback receives; the name is held as a string because the
// instance data belongs to the caller of the callback.
struct Listed {
    GUID guid;
    DWORD type;
    std::string name;
};

// The reference carries the vector that List passes in. Going on after each device keeps the
// enumeration order, which the tests rely on when they index the list.
BOOL CALLBACK_Collect(LPCDIDEVICEINSTANCEA instance, LPVOID reference)
{
    static_cast<std::vector<Listed>*>(reference)->push_back(
        Listed{instance->guidInstance, instance->dwDevType, instance->tszInstanceName});
    return DIENUM_CONTINUE;
}

// Gives one axis the range -1000..1000 and ends the enumeration at the first axis that refuses it.
// The reference is the device being enumerated.
BOOL CALLBACK_RangeAxes(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference)
{
    auto* device = static_cast<IDirectInputDevice8A*>(reference);
    DIPROPRANGE range{};
    // dwSize covers the whole property and dwHeaderSize just the header. The call receives a
    // pointer to the header, so these sizes tell it what follows.
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -1000;
    range.lMax = 1000;
    return SUCCEEDED(device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_CONTINUE : DIENUM_STOP;
}

class DirectInputTest : public InputTest {
protected:
    void SetUp() override
    {
        // The base restarts the input layer and makes the window, so it has to run before
        // DirectInput is created.
        InputTest::SetUp();
        void* object = nullptr;
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object,
                                     nullptr),
                  DI_OK);
        mInput = static_cast<IDirectInput8A*>(object);
    }

    void TearDown() override
    {
        // The device goes first: it holds a reference to the DirectInput object, and the count
        // checked below could not reach 0 while it lives.
        if (mDevice) {
            mDevice->Release();
        }
        if (mInput) {
            EXPECT_EQ(mInput->Release(), 0u) << "devices keep their DirectInput object alive until released";
        }
        InputTest::TearDown();
    }

    // Enumerates afresh on each call, so controllers attached or detached since the last call are
    // taken into account. The check is an EXPECT because gtest's ASSERT macros need a function
    // returning void.
    std::vector<Listed> List()
    {
        std::vector<Listed> listed;
        EXPECT_EQ(mInput->EnumDevices(DI8DEVCLASS_GAMECTRL, CALLBACK_Collect, &listed, DIEDFL_ATTACHEDONLY), DI_OK);
        return listed;
    }

    // Opens the only listed device as the game does: joystick format,
    // exclusive foreground, acquired, axes -1000..1000.
    void OpenAsThePadsDo(const DIDATAFORMAT& format)
    {
        // Needs exactly one controller attached. A failed ASSERT leaves just this helper, which is
        // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        const std::vector<Listed> listed = List();
        ASSERT_EQ(listed.size(), 1u);
        ASSERT_EQ(mInput->CreateDevice(listed[0].guid, &mDevice, nullptr), DI_OK);
        // The format has to be set before Acquire; on an acquired device SetDataFormat answers
        // DIERR_ACQUIRED, as the focus test shows.
        ASSERT_EQ(mDevice->SetDataFormat(&format), DI_OK);
        ASSERT_EQ(mDevice->SetCooperativeLevel(mWindow, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        ASSERT_EQ(mDevice->Acquire(), DI_OK);
        ASSERT_EQ(mDevice->EnumObjects(CALLBACK_RangeAxes, mDevice, DIDFT_AXIS), DI_OK);
    }

    // Poll brings the device up to date before the state is copied out. Both calls must succeed,
    // so use this just while the device is acquired; the tests of lost devices call Poll and
    // GetDeviceState themselves.
    DIJOYSTATE Read()
    {
        DIJOYSTATE state{};
        EXPECT_EQ(mDevice->Poll(), DI_OK);
        EXPECT_EQ(mDevice->GetDeviceState(sizeof(state), &state), DI_OK);
        return state;
    }

    IDirectInput8A* mInput = nullptr;
    IDirectInputDevice8A* mDevice = nullptr;
};

TEST_F(DirectInputTest, ListsControllersWithTheirTypesAndNames)
{
    EXPECT_TRUE(List().empty()) << "no controller: an empty list, not a failure";
    Attach(PadKind::Xbox);
    Attach(PadKind::PlayStation);
    Attach(PadKind::FlightStick);
    Attach(PadKind::Throttle);
    // The checks below index this list in the order of attachment: Xbox, PlayStation, flight
    // stick, throttle.
    const std::vector<Listed> listed = List();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(GET_DIDEVICE_TYPE(listed[0].type), DI8DEVTYPE_GAMEPAD);
    // Not the name Attach gives the virtual pad: an Xbox pad is listed under this fixed name,
    // while the PlayStation pad keeps its own.
    EXPECT_EQ(listed[0].name, "Controller (XBOX 360 For Windows)");
    EXPECT_EQ(GET_DIDEVICE_TYPE(listed[1].type), DI8DEVTYPE_GAMEPAD);
    EXPECT_EQ(listed[1].name, "Virtual PlayStation Pad");
    EXPECT_EQ(GET_DIDEVICE_TYPE(listed[2].type), DI8DEVTYPE_FLIGHT);
    EXPECT_EQ(GET_DIDEVICE_TYPE(listed[3].type), DI8DEVTYPE_SUPPLEMENTAL);

    IDirectInputDevice8A* device = nullptr;
    ASSERT_EQ(mInput->CreateDevice(listed[2].guid, &device, nullptr), DI_OK);
    DIDEVCAPS caps{};
    EXPECT_EQ(device->GetCapabilities(&caps), DIERR_INVALIDPARAM) << "dwSize must be set";
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(device->GetCapabilities(&caps), DI_OK);
    // The counts are those Attach gives a flight stick: 3 axes, 6 buttons, 1 hat.
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwButtons, 6u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    // Masking with both flags and comparing with both requires the two together and ignores other
    // bits.
    EXPECT_EQ(caps.dwFlags & (DIDC_ATTACHED | DIDC_EMULATED), DIDC_ATTACHED | DIDC_EMULATED);
    EXPECT_EQ(caps.dwFlags & DIDC_FORCEFEEDBACK, 0u);
    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    ASSERT_EQ(device->GetDeviceInfo(&info), DI_OK);
    EXPECT_STREQ(info.tszProductName, "Virtual Flight Stick");
    // This device is a local, unknown to TearDown. Left unreleased, it would keep the DirectInput
    // object alive and fail the count check there.
    device->Release();

    // Changing one field of a listed GUID gives an identifier of the right shape that matches no
    // attached controller.
    GUID unknown = listed[0].guid;
    unknown.Data1 += 1000;
    EXPECT_EQ(mInput->CreateDevice(unknown, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_STREQ(DXGetErrorStringA(DIERR_DEVICENOTREG), "DIERR_DEVICENOTREG");
}

TEST_F(DirectInputTest, GamepadReadsInTheUniformLayoutAndTheRangesSet)
{
    SDL_Joystick* pad = Attach(PadKind::PlayStation);
    ASSERT_NO_FATAL_FAILURE(OpenAsThePadsDo(c_dfDIJoystick));

    DIJOYSTATE state = Read();
    // The range is symmetric, so a centred stick reads 0. Attach has put the triggers at -32768,
    // the bottom of theirs.
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.lRx, -1000) << "a released trigger rests at the bottom of its range";
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(state.rgbButtons[0], 0);

    // Raw values run from -32768 to 32767 and are scaled to the range set. 16384 lies 49152 of
    // 65535 steps above the bottom, three quarters of the 2000 wide span, hence 500; -16384 lies
    // one quarter up, hence -500.
    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    SetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    SetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -16384);
    SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_START, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    state = Read();
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.lY, 1000) << "+Y is down";
    EXPECT_EQ(state.lZ, 500) << "right stick x";
    EXPECT_EQ(state.lRz, -500) << "right stick y";
    EXPECT_EQ(state.lRx, 1000) << "left trigger";
    EXPECT_EQ(state.lRy, -1000) << "right trigger";
    EXPECT_EQ(state.rgbButtons[0], 0x80) << "A";
    // No button was pressed for this one: the trigger axis alone sets it. In SDL's numbering 6 is
    // Start, which shows up at 8 here, so these lines also tell the two layouts apart.
    EXPECT_EQ(state.rgbButtons[6], 0x80) << "left trigger as a button";
    EXPECT_EQ(state.rgbButtons[7], 0) << "right trigger as a button";
    EXPECT_EQ(state.rgbButtons[8], 0x80) << "Start";
    // Hat angles are hundredths of a degree, clockwise from up: right alone would be 9000, so the
    // diagonal is 4500.
    EXPECT_EQ(state.rgdwPOV[0], 4500u) << "up and right: 45 degrees";

    // The size passed must be that of the data format. DIJOYSTATE2 belongs to c_dfDIJoystick2,
    // while this device was opened with c_dfDIJoystick.
    DIJOYSTATE2 larger{};
    EXPECT_EQ(mDevice->GetDeviceState(sizeof(larger), &larger), DIERR_INVALIDPARAM) << "not the format set";
}

TEST_F(DirectInputTest, PlainJoystickShowsItsOwnAxesButtonsAndHat)
{
    // Opened by hand instead of with OpenAsThePadsDo, to see the defaults: no cooperative level is
    // set and the axes keep their initial ranges.
    SDL_Joystick* stick = Attach(PadKind::FlightStick);
    const std::vector<Listed> listed = List();
    ASSERT_EQ(mInput->CreateDevice(listed[0].guid, &mDevice, nullptr), DI_OK);
    ASSERT_EQ(mDevice->SetDataFormat(&c_dfDIJoystick2), DI_OK);
    ASSERT_EQ(mDevice->Acquire(), DI_OK) << "background, non-exclusive by default";

    // One axis by offset, the others keep 0..65535.
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    // Names the axis by its offset in the data format, where CALLBACK_RangeAxes names it by object
    // id.
    range.diph.dwHow = DIPH_BYOFFSET;
    range.diph.dwObj = DIJOFS_Z;
    range.lMin = -100;
    range.lMax = 100;
    ASSERT_EQ(mDevice->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    // The stick's three axes take X, Y and Z, so nothing stands at the offset of Rz.
    range.diph.dwObj = DIJOFS_RZ;
    EXPECT_EQ(mDevice->SetProperty(DIPROP_RANGE, &range.diph), DIERR_OBJECTNOTFOUND) << "only three axes";
    range.diph.dwObj = DIJOFS_X;
    // Both ends are now 100. The refused call must leave X as it was, which the reading of 65535
    // below confirms.
    range.lMin = range.lMax;
    EXPECT_EQ(mDevice->SetProperty(DIPROP_RANGE, &range.diph), DIERR_INVALIDPARAM) << "an empty range";

    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 2, -32768);
    SDL_JoystickSetVirtualButton(stick, 5, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFTDOWN);
    DIJOYSTATE2 state{};
    ASSERT_EQ(mDevice->Poll(), DI_OK);
    ASSERT_EQ(mDevice->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 65535);
    // Y was never moved: raw 0 is 32768 steps above -32768, so it reads 32768 in the default
    // range.
    EXPECT_EQ(state.lY, 32768);
    EXPECT_EQ(state.lZ, -100);
    EXPECT_EQ(state.rgbButtons[5], 0x80);
    // Down and left is 225 degrees, in hundredths.
    EXPECT_EQ(state.rgdwPOV[0], 22500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu) << "a hat it lacks is centred";
}

TEST_F(DirectInputTest, ForegroundDeviceIsLostWithTheFocusAndAnUnpluggedOneStaysLost)
{
    SDL_Joystick* pad = Attach(PadKind::Xbox);
    ASSERT_NO_FATAL_FAILURE(OpenAsThePadsDo(c_dfDIJoystick));
    // Shows that the device reads normally before the focus goes, so the errors below come from
    // the loss.
    Read();
    DIJOYSTATE state{};

    Focus(false);
    // The first Poll after the loss reports it and leaves the device unacquired, so the second one
    // gets a different answer. The order of these two lines matters.
    EXPECT_EQ(mDevice->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(mDevice->Poll(), DIERR_NOTACQUIRED);
    EXPECT_EQ(mDevice->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
    EXPECT_EQ(mDevice->Acquire(), DIERR_OTHERAPPHASPRIO);
    Focus(true);
    // The answer is DI_OK and not DI_NOEFFECT: getting the focus back does not acquire the device
    // again, the caller has to.
    EXPECT_EQ(mDevice->Acquire(), DI_OK);
    EXPECT_EQ(mDevice->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(mDevice->SetDataFormat(&c_dfDIJoystick2), DIERR_ACQUIRED);
    Read();

    // Closes the handle as well, so pad must not be used from here on.
    Detach(pad);
    EXPECT_EQ(mDevice->Poll(), DIERR_INPUTLOST);
    // Acquire never answers DIERR_INPUTLOST, so a retry loop on it ends.
    EXPECT_EQ(mDevice->Acquire(), DIERR_UNPLUGGED);
    EXPECT_EQ(mDevice->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
}

TEST_F(DirectInputTest, ConstantForceRumblesWhileItPlays)
{
    Attach(PadKind::Xbox, true);
    ASSERT_NO_FATAL_FAILURE(OpenAsThePadsDo(c_dfDIJoystick));
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(mDevice->GetCapabilities(&caps), DI_OK);
    EXPECT_NE(caps.dwFlags & DIDC_FORCEFEEDBACK, 0u);

    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2] = {0, 0};
    // 10000 is DirectInput's full scale for both magnitude and gain, so the two together ask for
    // the motors' full speed, 0xFFFF.
    DICONSTANTFORCE force{10000};
    DIEFFECT effect{};
    effect.dwSize = sizeof(effect);
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.dwDuration = INFINITE;
    effect.dwGain = 10000;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = direction;
    effect.cbTypeSpecificParams = sizeof(force);
    // The effect points at force, so changing force later and calling SetParameters is enough; the
    // structure need not be built again.
    effect.lpvTypeSpecificParams = &force;
    IDirectInputEffect* constant = nullptr;
    ASSERT_EQ(mDevice->CreateEffect(GUID_ConstantForce, &effect, &constant, nullptr), DI_OK);
    EXPECT_TRUE(mRumbles.empty()) << "created stopped";

    DWORD status = 1;
    // One iteration without flags. With an infinite duration it plays until Stop or until the
    // device is given up.
    ASSERT_EQ(constant->Start(1, 0), DI_OK);
    ASSERT_EQ(mRumbles.size(), 1u);
    EXPECT_EQ(mRumbles.back().low, 0xFFFF);
    EXPECT_EQ(mRumbles.back().high, 0xFFFF);
    EXPECT_EQ(constant->GetEffectStatus(&status), DI_OK);
    EXPECT_EQ(status, DIEGES_PLAYING);

    // The new magnitude reaches the motors while the effect plays, without a restart: 5000 of
    // 10000 is half of 65535, cut to 32767, which is 0x7FFF.
    force.lMagnitude = -5000;
    ASSERT_EQ(constant->SetParameters(&effect, DIEP_TYPESPECIFICPARAMS), DI_OK);
    EXPECT_EQ(mRumbles.back().low, 0x7FFF) << "half the force, whatever its sign";

    ASSERT_EQ(constant->Stop(), DI_OK);
    EXPECT_EQ(mRumbles.back().low, 0);
    EXPECT_EQ(constant->GetEffectStatus(&status), DI_OK);
    EXPECT_EQ(status, 0u);

    // Losing the device stops what it plays; effects need it acquired.
    ASSERT_EQ(constant->Start(1, 0), DI_OK);
    ASSERT_EQ(mDevice->Unacquire(), DI_OK);
    EXPECT_EQ(mRumbles.back().low, 0);
    EXPECT_EQ(constant->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);
    // The effect is a local that TearDown does not know. A count of 0 shows that no other
    // reference to it remains.
    EXPECT_EQ(constant->Release(), 0u);
}

TEST_F(DirectInputTest, ControllerWithoutMotorsHasNoEffect)
{
    // Attached without the rumble argument, so the virtual device has no motor callback and the
    // layer refuses the effect.
    Attach(PadKind::PlayStation);
    ASSERT_NO_FATAL_FAILURE(OpenAsThePadsDo(c_dfDIJoystick2));
    DICONSTANTFORCE force{10000};
    DIEFFECT effect{};
    effect.dwSize = sizeof(effect);
    effect.dwDuration = INFINITE;
    effect.dwGain = 10000;
    effect.cbTypeSpecificParams = sizeof(force);
    effect.lpvTypeSpecificParams = &force;
    IDirectInputEffect* constant = nullptr;
    EXPECT_EQ(mDevice->CreateEffect(GUID_ConstantForce, &effect, &constant, nullptr), DIERR_UNSUPPORTED);
    EXPECT_EQ(constant, nullptr);
}

TEST_F(DirectInputTest, CreationCanBeMadeToFail)
{
    // Makes one creation fail. The first call below uses that up, so the last one succeeds with
    // the same arguments.
    DINPUT_TestFailCreate(1);
    void* object = nullptr;
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr),
              DIERR_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    // Refused for its version, which is older than DIRECTINPUT_VERSION.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &object, nullptr), DIERR_INVALIDPARAM);
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr), DI_OK);
    // Separate from the object SetUp made, which TearDown releases, so this one has to be released
    // here.
    static_cast<IDirectInput8A*>(object)->Release();
}

} // namespace
