// XInput over virtual Xbox pads, the key state from the window's key
// events, and WM_DEVICECHANGE when a controller comes or goes.
#include "InputFixture.h"

#include "port/dinput.h"
#include "port/keyboard.h"
#include "port/xinput.h"

#include <algorithm>

namespace {

using lvtest::InputTest;
using lvtest::PadKind;

// Both pads stay attached for the whole test, and a single state struct is refilled by every read,
// so each group of checks describes only the latest XInputGetState.
TEST_F(InputTest, XInputReadsXboxPadsWithUpwardSticksAndByteTriggers)
{
    Attach(PadKind::PlayStation); // not an XInput pad: user 0 is the Xbox pad below
    SDL_Joystick* pad = Attach(PadKind::Xbox, true);
    XINPUT_STATE state{};
    ASSERT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    // Index 1 is in range but has no pad, so it reports not connected. XUSER_MAX_COUNT is one past
    // the last valid index and counts as a bad argument instead.
    EXPECT_EQ(XInputGetState(1, &state), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(XInputGetState(XUSER_MAX_COUNT, &state), ERROR_BAD_ARGUMENTS);

    ASSERT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    // Kept as the baseline: the number must differ after the inputs below and then stay put when a
    // read finds no new input.
    const DWORD packet = state.dwPacketNumber;
    EXPECT_EQ(state.Gamepad.wButtons, 0);
    EXPECT_EQ(state.Gamepad.bLeftTrigger, 0);

    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 7000);
    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -20000);
    // Raw axis values grow downward, so Y is negated on the way out: -20000 becomes 20000.
    // Negating -32768 would give 32768, which a signed 16-bit field can't hold, hence the expected
    // 32767.
    SetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // The raw trigger axis covers the whole signed range, so its top, 32767, reads as 255 and its
    // middle, 0, reads as 127.
    SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_BACK, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    ASSERT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(state.dwPacketNumber, packet);
    EXPECT_EQ(state.Gamepad.sThumbLX, 7000);
    EXPECT_EQ(state.Gamepad.sThumbLY, 20000) << "+Y is up";
    EXPECT_EQ(state.Gamepad.sThumbRY, 32767) << "full up stays in range";
    EXPECT_EQ(state.Gamepad.bLeftTrigger, 255);
    EXPECT_EQ(state.Gamepad.bRightTrigger, 127) << "half way";
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_BACK | XINPUT_GAMEPAD_DPAD_LEFT);
    const DWORD same = state.dwPacketNumber;
    ASSERT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.dwPacketNumber, same) << "nothing changed";

    XINPUT_CAPABILITIES caps{};
    ASSERT_EQ(XInputGetCapabilities(0, XINPUT_FLAG_GAMEPAD, &caps), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(caps.Type, XINPUT_DEVTYPE_GAMEPAD);
    EXPECT_EQ(caps.Vibration.wLeftMotorSpeed, 0xFFFF);

    XINPUT_VIBRATION motors{0xFFFF, 0x4000};
    ASSERT_EQ(XInputSetState(0, &motors), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_FALSE(mRumbles.empty());
    // The left motor arrives as the low value and the right motor as the high one; unequal speeds
    // would expose a swap.
    EXPECT_EQ(mRumbles.back().low, 0xFFFF);
    EXPECT_EQ(mRumbles.back().high, 0x4000);

    // Disabled: motors off, neutral state; enabled again the motors stay off.
    XInputEnable(FALSE);
    EXPECT_EQ(mRumbles.back().low, 0);
    ASSERT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, 0);
    EXPECT_EQ(state.Gamepad.sThumbLY, 0);
    // Counting the rumble calls shows that enabling sends none at all, not even a repeat of the
    // old speeds.
    const size_t rumbles = mRumbles.size();
    XInputEnable(TRUE);
    EXPECT_EQ(mRumbles.size(), rumbles);
    ASSERT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    // The stick was never moved back, so the held value shows again without a new axis event.
    EXPECT_EQ(state.Gamepad.sThumbLY, 20000);
}

TEST_F(InputTest, KeyStateFollowsTheKeyEventsByVirtualKey)
{
    // pairKey is the code that ignores the side, such as VK_SHIFT for left shift; keys without
    // sides repeat their own code there. otherSide is a neighbouring key that must stay up.
    const struct {
        SDL_Scancode scancode;
        int virtualKey;
        int pairKey;
        int otherSide;
    } keys[] = {
        {SDL_SCANCODE_LSHIFT, VK_LSHIFT, VK_SHIFT, VK_RSHIFT},
        {SDL_SCANCODE_RCTRL, VK_RCONTROL, VK_CONTROL, VK_LCONTROL},
        {SDL_SCANCODE_RALT, VK_RMENU, VK_MENU, VK_LMENU},
        {SDL_SCANCODE_Z, 'Z', 'Z', 'X'},
        {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_NUMPAD8, VK_NUMPAD2},
        {SDL_SCANCODE_SEMICOLON, VK_OEM_1, VK_OEM_1, VK_OEM_2},
        {SDL_SCANCODE_F12, VK_F12, VK_F12, VK_F11},
    };
    for (const auto& key : keys) {
        EXPECT_EQ(GetAsyncKeyState(key.virtualKey), 0) << key.virtualKey;
        Key(key.scancode, true);
        EXPECT_TRUE(GetAsyncKeyState(key.virtualKey) & 0x8000) << key.virtualKey;
        EXPECT_TRUE(GetAsyncKeyState(key.pairKey) & 0x8000) << key.virtualKey;
        EXPECT_EQ(GetAsyncKeyState(key.otherSide), 0) << key.virtualKey;
        // Releasing the key before the next row keeps every row starting from an all-up keyboard.
        Key(key.scancode, false);
        EXPECT_EQ(GetAsyncKeyState(key.virtualKey), 0) << key.virtualKey;
    }

    // A key taken as a hot key is still down.
    ASSERT_TRUE(RegisterHotKey(mWindow, 1, 0, VK_SNAPSHOT));
    Key(SDL_SCANCODE_PRINTSCREEN, true);
    EXPECT_TRUE(GetAsyncKeyState(VK_SNAPSHOT) & 0x8000);
}

TEST_F(InputTest, ControllersComingAndGoingAreDeviceChanges)
{
    Attach(PadKind::Xbox); // there before the input layer starts
    IDirectInput8A* input = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, reinterpret_cast<void**>(&input),
                                 nullptr),
              DI_OK);
    Pump();
    // mMessages is never emptied here, so the counts are running totals: 0 after the start, 1
    // after the arrival, 2 after the removal.
    EXPECT_EQ(std::count(mMessages.begin(), mMessages.end(), WM_DEVICECHANGE), 0)
        << "a controller present at the start is no change";

    SDL_Joystick* later = Attach(PadKind::FlightStick);
    Pump();
    EXPECT_EQ(std::count(mMessages.begin(), mMessages.end(), WM_DEVICECHANGE), 1);
    Detach(later);
    Pump();
    EXPECT_EQ(std::count(mMessages.begin(), mMessages.end(), WM_DEVICECHANGE), 2);
    input->Release();
}

} // namespace
