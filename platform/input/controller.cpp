// SDL's controllers as DirectInput and XInput see them: the list, the two
// views of a controller's state, and its motors.
#include "input_internal.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace lvinput {

namespace {

// A long rumble is issued for SDL's longest (about 65 s) and renewed after
// this long.
constexpr Uint32 kRumbleChunkMs = 0xFFFF;
// Less than half of kRumbleChunkMs: a renewal due at 30000 ms leaves about 35 s of the 65535 ms
// chunk for a late UpdateJoysticks to arrive before the motors would run dry.
constexpr Uint64 kRumbleRenewMs = 30000;

// Pressed beyond 75 of 255, as the pad class reads XInput triggers.
constexpr int kTriggerPressed = 75;

// Controllers stay open while attached; the input calls run on the main
// thread, the lock only guards the tables against a stray caller.
struct Registry {
    // Not recursive, and InitJoysticks takes it too, so InitJoysticks must be called before
    // locking, as UpdateJoysticks and Controller::Open do.
    std::mutex lock;
    // Holds a share of each controller, so a use count of 1 means that nobody outside the table
    // uses it any more.
    std::map<SDL_JoystickID, std::shared_ptr<Controller>> open;
    // Present when the input layer started: their arrival is no change.
    std::set<SDL_JoystickID> startup;
    // Set once the startup ids are recorded; until then TakeDeviceChange reports no changes.
    bool ready = false;
};

Registry& TheRegistry()
{
    // Never destroyed: SDL may be gone by the time static objects are.
    static Registry* registry = new Registry;
    return *registry;
}

bool IsXInputKind(SDL_GameControllerType type)
{
    return type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
}

// Scales 0..32767 to 0..255, rounding to nearest by adding half the divisor; negative input counts
// as 0. 32767 gives exactly 255, 9701 gives 75 and 9702 gives 76, so 9702 is the first value that
// passes kTriggerPressed.
int TriggerTo255(Sint16 value)
{
    const int v = std::max<int>(0, value);
    return (v * 255 + 16383) / 32767;
}

// Negating -32768 would give 32768, which a Sint16 cannot hold, so it saturates to 32767; a stick
// pushed fully up in SDL's terms thus reads as XInput's maximum.
Sint16 Negate(Sint16 value)
{
    return value == -32768 ? 32767 : static_cast<Sint16>(-value);
}

// Gives the hat angle in hundredths of a degree clockwise from up, or 0xFFFFFFFF when centred.
// Opposite directions cancel: up and right give y = -1, x = 1 and so 4500, while up, down and
// right give y = 0, x = 1 and so 9000.
DWORD PovOf(bool up, bool down, bool left, bool right)
{
    const int y = (up && !down) ? -1 : ((down && !up) ? 1 : 0);
    const int x = (left && !right) ? -1 : ((right && !left) ? 1 : 0);
    static const DWORD kAngles[3][3] = {
        {31500, 0, 4500},
        {27000, 0xFFFFFFFFu, 9000},
        {22500, 18000, 13500},
    };
    return kAngles[y + 1][x + 1];
}

// The uniform pad layout's buttons after the first twelve.
const SDL_GameControllerButton kExtraButtons[] = {
    SDL_CONTROLLER_BUTTON_GUIDE,    SDL_CONTROLLER_BUTTON_MISC1,    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,  SDL_CONTROLLER_BUTTON_PADDLE3,  SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};

// The index is SDL's current device index, which can shift as devices come and go; the instance id
// stored here is what stays with the device and what Controller::Open takes.
ControllerInfo InfoOf(int index)
{
    ControllerInfo info{};
    info.id = SDL_JoystickGetDeviceInstanceID(index);
    const char* name = SDL_JoystickNameForIndex(index);
    info.name = name ? name : "";
    info.vendor = SDL_JoystickGetDeviceVendor(index);
    info.product = SDL_JoystickGetDeviceProduct(index);
    info.gamepad = SDL_IsGameController(index) == SDL_TRUE;
    // The controller kind is only asked for when SDL has a mapping, so a plain joystick is never
    // counted as an XInput pad.
    info.xinput = info.gamepad && IsXInputKind(SDL_GameControllerTypeForIndex(index));
    info.type = SDL_JoystickGetDeviceType(index);
    return info;
}

// Finds the present device index of an instance id by searching the list; -1 once the device has
// gone.
int IndexOf(SDL_JoystickID id)
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Works in two stages: SDL is started once per process, then the ids already attached are recorded
// whenever the registry is not ready, which is also the case after RestartForTest. Takes the
// registry lock, so the caller must not hold it.
bool InitJoysticks()
{
    Registry& registry = TheRegistry();
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        // SDL drops controller input while none of its windows has the
        // focus; the foreground rule is DirectInput's own (cooperative levels).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // A failure is final: the once flag is spent when the lambda returns, so started stays
        // false and each later call returns false without trying again.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            std::fprintf(stderr, "input: no controllers: %s\n", SDL_GetError());
            return;
        }
        // Controllers are read by polling; their per-change events would
        // only pile up in the queue.
        const Uint32 ignored[] = {
            SDL_JOYAXISMOTION,         SDL_JOYBALLMOTION,         SDL_JOYHATMOTION,
            SDL_JOYBUTTONDOWN,         SDL_JOYBUTTONUP,           SDL_JOYBATTERYUPDATED,
            SDL_CONTROLLERAXISMOTION,  SDL_CONTROLLERBUTTONDOWN,  SDL_CONTROLLERBUTTONUP,
            SDL_CONTROLLERTOUCHPADDOWN, SDL_CONTROLLERTOUCHPADMOTION, SDL_CONTROLLERTOUCHPADUP,
            SDL_CONTROLLERSENSORUPDATE,
        };
        for (Uint32 type : ignored) {
            SDL_EventState(type, SDL_IGNORE);
        }
        started = true;
    });
    if (!started) {
        return false;
    }
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!registry.ready) {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            registry.startup.insert(SDL_JoystickGetDeviceInstanceID(i));
        }
        registry.ready = true;
    }
    return true;
}

// Polls SDL for fresh state, closes controllers that are gone and renews long rumbles. It has to
// be called regularly, since the values that Read and ReadGamepad fetch are refreshed by this poll
// and an endless rumble stops without it.
void UpdateJoysticks()
{
    if (!InitJoysticks()) {
        return;
    }
    SDL_JoystickUpdate();
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto it = registry.open.begin(); it != registry.open.end();) {
        Controller& controller = *it->second;
        // A detached controller that someone still holds stays in the table, so its handle remains
        // valid for them; it goes on a later pass after they let go. Erasing the last share runs
        // the destructor, which closes the SDL handle.
        if (!controller.Attached() && it->second.use_count() == 1) {
            it = registry.open.erase(it);
            continue;
        }
        controller.KeepRumbling();
        ++it;
    }
}

// Forgets the recorded ids and the table's shares, but leaves SDL running; the next InitJoysticks
// records the devices attached at that moment as the startup set. Controllers still held elsewhere
// live on outside the table.
void RestartForTest()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.ready = false;
    registry.startup.clear();
    registry.open.clear();
}

// Lists the devices in SDL's index order, after a poll so that recent arrivals and departures are
// in; empty when SDL's controllers could not be started.
std::vector<ControllerInfo> ListControllers()
{
    std::vector<ControllerInfo> list;
    if (!InitJoysticks()) {
        return list;
    }
    UpdateJoysticks();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        list.push_back(InfoOf(i));
    }
    return list;
}

// Tells whether a device event is a real change to the set of controllers. Any event that is not
// an arrival is handled as a removal.
bool TakeDeviceChange(const SDL_JoyDeviceEvent& event)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!registry.ready) {
        // Nobody reads controllers yet.
        return false;
    }
    if (event.type == SDL_JOYDEVICEADDED) {
        // For an arrival SDL puts a device index in which, for a removal the instance id; hence
        // the conversion here and not below.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.which);
        // Erasing succeeds once per startup id, so the arrival event of a device already recorded
        // is swallowed and any other arrival counts as a change.
        return registry.startup.erase(id) == 0;
    }
    registry.startup.erase(event.which);
    return true;
}

// Returns the one shared object for an attached id, so that its users share the motor state and
// packet number. Null when SDL is not started, the id is no longer listed or the device cannot be
// opened.
std::shared_ptr<Controller> Controller::Open(SDL_JoystickID id)
{
    if (!InitJoysticks()) {
        return nullptr;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.open.find(id);
    // A detached entry is not reused; the search goes on, and a successful open replaces it in the
    // table.
    if (found != registry.open.end() && found->second->Attached()) {
        return found->second;
    }
    const int index = IndexOf(id);
    if (index < 0) {
        return nullptr;
    }
    std::shared_ptr<Controller> controller(new Controller);
    controller->mInfo = InfoOf(index);
    if (controller->mInfo.gamepad) {
        controller->mGamepad = SDL_GameControllerOpen(index);
        // This joystick handle belongs to the game controller and must not be closed on its own;
        // the destructor relies on that.
        controller->mJoystick = controller->mGamepad ? SDL_GameControllerGetJoystick(controller->mGamepad) : nullptr;
    } else {
        controller->mJoystick = SDL_JoystickOpen(index);
    }
    if (!controller->mJoystick) {
        std::fprintf(stderr, "input: cannot open \"%s\": %s\n", controller->mInfo.name.c_str(), SDL_GetError());
        return nullptr;
    }
    registry.open[id] = controller;
    return controller;
}

// Stops running motors while the device is still there, then closes just one handle: closing the
// game controller also releases the joystick borrowed from it.
Controller::~Controller()
{
    if (mRumbling && Attached()) {
        SDL_JoystickRumble(mJoystick, 0, 0, 0);
    }
    if (mGamepad) {
        SDL_GameControllerClose(mGamepad);
    } else if (mJoystick) {
        SDL_JoystickClose(mJoystick);
    }
}

bool Controller::Attached() const
{
    return SDL_JoystickGetAttached(mJoystick) == SDL_TRUE;
}

Layout Controller::GetLayout() const
{
    if (mGamepad) {
        int buttons = 12;
        for (size_t k = 0; k < sizeof(kExtraButtons) / sizeof(kExtraButtons[0]); ++k) {
            if (SDL_GameControllerHasButton(mGamepad, kExtraButtons[k])) {
                // The count reaches up to the last extra button present, gaps included, so that
                // positions stay fixed: none gives 12, the guide button alone 13, the touchpad
                // alone 19.
                buttons = 13 + static_cast<int>(k);
            }
        }
        return Layout{6, buttons, 1};
    }
    // Clamped to the limits of the reading, as Read uses these counts to index its arrays.
    return Layout{std::min(SDL_JoystickNumAxes(mJoystick), kMaxAxes),
                  std::min(SDL_JoystickNumButtons(mJoystick), kMaxButtons),
                  std::min(SDL_JoystickNumHats(mJoystick), kMaxPovs)};
}

// Fills DirectInput's view of the state. Mapped pads get the uniform layout of GetLayout whatever
// their hardware order; other joysticks are copied control by control.
void Controller::Read(Reading* reading) const
{
    *reading = Reading{};
    // Zero would mean straight up, so unused hats need the centred value.
    for (DWORD& pov : reading->povs) {
        pov = 0xFFFFFFFFu;
    }
    if (mGamepad) {
        auto axis = [this](SDL_GameControllerAxis which) { return SDL_GameControllerGetAxis(mGamepad, which); };
        auto button = [this](SDL_GameControllerButton which) {
            return SDL_GameControllerGetButton(mGamepad, which) == 1;
        };
        // Triggers rest at the bottom of the axis range.
        auto trigger = [](Sint16 value) { return std::max<int>(0, value) * 2 - 32768; };
        // Kept raw because each trigger is used twice: as an axis, where 0 becomes -32768 and
        // 32767 becomes 32766, and as a button through the threshold.
        const Sint16 leftTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        const Sint16 rightTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        reading->axes[0] = axis(SDL_CONTROLLER_AXIS_LEFTX);
        reading->axes[1] = axis(SDL_CONTROLLER_AXIS_LEFTY);
        reading->axes[2] = axis(SDL_CONTROLLER_AXIS_RIGHTX);
        reading->axes[3] = trigger(leftTrigger);
        reading->axes[4] = trigger(rightTrigger);
        reading->axes[5] = axis(SDL_CONTROLLER_AXIS_RIGHTY);
        const SDL_GameControllerButton first[] = {
            SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        };
        for (int i = 0; i < 6; ++i) {
            reading->buttons[i] = button(first[i]);
        }
        reading->buttons[6] = TriggerTo255(leftTrigger) > kTriggerPressed;
        reading->buttons[7] = TriggerTo255(rightTrigger) > kTriggerPressed;
        reading->buttons[8] = button(SDL_CONTROLLER_BUTTON_START);
        reading->buttons[9] = button(SDL_CONTROLLER_BUTTON_BACK);
        reading->buttons[10] = button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
        reading->buttons[11] = button(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
        for (size_t k = 0; k < sizeof(kExtraButtons) / sizeof(kExtraButtons[0]); ++k) {
            reading->buttons[12 + k] = button(kExtraButtons[k]);
        }
        reading->povs[0] = PovOf(button(SDL_CONTROLLER_BUTTON_DPAD_UP), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                                 button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
        return;
    }
    const Layout layout = GetLayout();
    for (int i = 0; i < layout.axes; ++i) {
        reading->axes[i] = SDL_JoystickGetAxis(mJoystick, i);
    }
    for (int i = 0; i < layout.buttons; ++i) {
        reading->buttons[i] = SDL_JoystickGetButton(mJoystick, i) == 1;
    }
    for (int i = 0; i < layout.povs; ++i) {
        const Uint8 hat = SDL_JoystickGetHat(mJoystick, i);
        reading->povs[i] = PovOf(hat & SDL_HAT_UP, hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT);
    }
}

// Fills XInput's view of the same pad; a joystick without a mapping reads neutral.
void Controller::ReadGamepad(XINPUT_GAMEPAD* gamepad) const
{
    *gamepad = XINPUT_GAMEPAD{};
    if (!mGamepad) {
        return;
    }
    struct Bit {
        SDL_GameControllerButton button;
        WORD bit;
    };
    static const Bit kBits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
    };
    for (const Bit& bit : kBits) {
        if (SDL_GameControllerGetButton(mGamepad, bit.button)) {
            gamepad->wButtons |= bit.bit;
        }
    }
    gamepad->bLeftTrigger =
        static_cast<BYTE>(TriggerTo255(SDL_GameControllerGetAxis(mGamepad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    gamepad->bRightTrigger =
        static_cast<BYTE>(TriggerTo255(SDL_GameControllerGetAxis(mGamepad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    // XInput's sticks grow upwards, SDL's downwards.
    gamepad->sThumbLX = SDL_GameControllerGetAxis(mGamepad, SDL_CONTROLLER_AXIS_LEFTX);
    gamepad->sThumbLY = Negate(SDL_GameControllerGetAxis(mGamepad, SDL_CONTROLLER_AXIS_LEFTY));
    gamepad->sThumbRX = SDL_GameControllerGetAxis(mGamepad, SDL_CONTROLLER_AXIS_RIGHTX);
    gamepad->sThumbRY = Negate(SDL_GameControllerGetAxis(mGamepad, SDL_CONTROLLER_AXIS_RIGHTY));
}

// Compares with the state passed last time and counts up only on a difference, so repeated reads
// of an unchanged pad return the same number. The count lives in the shared controller, so all its
// users advance the same one.
DWORD Controller::PacketNumber(const XINPUT_GAMEPAD& gamepad)
{
    const bool same = gamepad.wButtons == mLastGamepad.wButtons && gamepad.bLeftTrigger == mLastGamepad.bLeftTrigger &&
                      gamepad.bRightTrigger == mLastGamepad.bRightTrigger &&
                      gamepad.sThumbLX == mLastGamepad.sThumbLX && gamepad.sThumbLY == mLastGamepad.sThumbLY &&
                      gamepad.sThumbRX == mLastGamepad.sThumbRX && gamepad.sThumbRY == mLastGamepad.sThumbRY;
    if (!same) {
        mLastGamepad = gamepad;
        ++mPacket;
    }
    return mPacket;
}

bool Controller::CanRumble() const
{
    return SDL_JoystickHasRumble(mJoystick) == SDL_TRUE;
}

// Low and high are the motor strengths; 0 milliseconds means until set again. The mTimed flag is
// needed because mEnd is then merely the current time, which Issue would take for an expired
// rumble.
void Controller::SetMotors(Uint16 low, Uint16 high, Uint32 milliseconds)
{
    mLow = low;
    mHigh = high;
    mTimed = milliseconds != 0;
    mEnd = SDL_GetTicks64() + milliseconds;
    Issue();
}

// Reissues a running rumble every 30 s. One of 100000 ms is issued for 65535, then with 70000 left
// for 65535 again, then for 40000 and 10000; the next renewal finds the end passed and clears
// mRumbling.
void Controller::KeepRumbling()
{
    if (mRumbling && SDL_GetTicks64() - mIssued >= kRumbleRenewMs) {
        Issue();
    }
}

// Sends the stored strengths to SDL for the time still due, at most one chunk; SetMotors and
// KeepRumbling both end up here.
void Controller::Issue()
{
    if (!CanRumble()) {
        return;
    }
    const Uint64 now = SDL_GetTicks64();
    Uint32 length = kRumbleChunkMs;
    if (mTimed) {
        // The comparison comes first because the times are unsigned: past the end, mEnd - now
        // would wrap to a huge length.
        length = now >= mEnd ? 0 : static_cast<Uint32>(std::min<Uint64>(mEnd - now, kRumbleChunkMs));
    }
    if ((mLow == 0 && mHigh == 0) || length == 0) {
        // A stop is only sent if a rumble was issued before, so repeated zero settings cost no
        // device traffic.
        if (mRumbling) {
            SDL_JoystickRumble(mJoystick, 0, 0, 0);
        }
        mRumbling = false;
        return;
    }
    SDL_JoystickRumble(mJoystick, mLow, mHigh, length);
    mIssued = now;
    mRumbling = true;
}

} // namespace lvinput
