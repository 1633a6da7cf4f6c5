// XInput over SDL's game controllers of the Xbox kind.
#include "input_internal.h"

#include <atomic>

namespace {

// Answers XInput calls by finding the controller afresh each time: a user index is a position
// among the Xbox-kind entries of the current list, so later indices move down when an earlier pad
// leaves. The one state kept here is the enable switch, which makes pads read neutral and rumble
// requests go unheard while it is off.
std::atomic<bool> s_enabled{true};

// The controller of a user index, or null when none is there.
std::shared_ptr<lvinput::Controller> UserController(DWORD userIndex)
{
    DWORD seen = 0;
    for (const lvinput::ControllerInfo& info : lvinput::ListControllers()) {
        if (!info.xinput) {
            continue;
        }
        // With a plain joystick followed by two Xbox pads, index 1 skips the joystick, counts the
        // first pad and opens the second. Open may still return null if the pad has just gone.
        if (seen == userIndex) {
            return lvinput::Controller::Open(info.id);
        }
        ++seen;
    }
    return nullptr;
}

} // namespace

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
    if (userIndex >= XUSER_MAX_COUNT || !state) {
        return ERROR_BAD_ARGUMENTS;
    }
    std::shared_ptr<lvinput::Controller> controller = UserController(userIndex);
    if (!controller) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    XINPUT_GAMEPAD gamepad{};
    if (s_enabled) {
        controller->ReadGamepad(&gamepad);
    }
    // The neutral pad of the disabled state is numbered too, so a program sees the packet change
    // when input is cut off with a button held.
    state->dwPacketNumber = controller->PacketNumber(gamepad);
    state->Gamepad = gamepad;
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration)
{
    if (userIndex >= XUSER_MAX_COUNT || !vibration) {
        return ERROR_BAD_ARGUMENTS;
    }
    std::shared_ptr<lvinput::Controller> controller = UserController(userIndex);
    if (!controller) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    // A request made while disabled succeeds but is dropped; enabling later does not replay it.
    if (s_enabled) {
        controller->SetMotors(vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed, 0);
    }
    return ERROR_SUCCESS;
}

DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* capabilities)
{
    if (userIndex >= XUSER_MAX_COUNT || !capabilities || (flags & ~XINPUT_FLAG_GAMEPAD) != 0) {
        return ERROR_BAD_ARGUMENTS;
    }
    std::shared_ptr<lvinput::Controller> controller = UserController(userIndex);
    if (!controller) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    *capabilities = XINPUT_CAPABILITIES{};
    capabilities->Type = XINPUT_DEVTYPE_GAMEPAD;
    capabilities->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    XINPUT_GAMEPAD& full = capabilities->Gamepad;
    full.wButtons = 0xF3FF; // every button bit in use
    full.bLeftTrigger = 0xFF;
    full.bRightTrigger = 0xFF;
    // A mask of the bits in use, not a stick position: the low six bits are clear.
    full.sThumbLX = full.sThumbLY = full.sThumbRX = full.sThumbRY = static_cast<SHORT>(0xFFC0);
    if (controller->CanRumble()) {
        capabilities->Vibration = XINPUT_VIBRATION{0xFFFF, 0xFFFF};
    }
    return ERROR_SUCCESS;
}

void XInputEnable(BOOL enable)
{
    const bool on = enable != FALSE;
    // exchange hands back the old state, so only a change from on to off goes on to stop the
    // motors.
    if (s_enabled.exchange(on) == on || on) {
        return;
    }
    for (const lvinput::ControllerInfo& info : lvinput::ListControllers()) {
        if (!info.xinput) {
            continue;
        }
        if (std::shared_ptr<lvinput::Controller> controller = lvinput::Controller::Open(info.id)) {
            controller->SetMotors(0, 0, 0);
        }
    }
}
