/*
 * Puts the input layer in front of a window and SDL virtual controllers, so that tests can drive
 * it as a player would. SetUp clears the shared records, restarts the layer and opens the window;
 * TearDown detaches the controllers still attached and destroys the window. Controller values are
 * set on the virtual device and wait for the next read, whereas mouse, key and focus input is
 * pushed as SDL events and pumped at once. The recorded messages and motor speeds are static
 * because plain callback functions fill them, so they outlast a single test.
 */
#include "InputFixture.h"

#include "port/dinput.h"
#include "port/xinput.h"

#include <algorithm>
#include <string>

namespace lvtest {

std::vector<InputTest::Rumble> InputTest::mRumbles;
std::vector<UINT> InputTest::mMessages;
void (*InputTest::mForward)(HWND, UINT, WPARAM, LPARAM) = nullptr;

namespace {

// Records the message, hands it to the test's forward if there is one, and then lets the default
// procedure answer. The forward returns nothing, so it cannot hold a message back.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    InputTest::mMessages.push_back(message);
    if (InputTest::mForward) {
        InputTest::mForward(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// SDL calls this with the userdata given at attachment, the address of the static mRumbles, which
// outlives the controllers. Returning 0 tells SDL that the motors took the speeds.
int RecordRumble(void* userdata, Uint16 low, Uint16 high)
{
    static_cast<std::vector<InputTest::Rumble>*>(userdata)->push_back(InputTest::Rumble{low, high});
    return 0;
}

} // namespace

void InputTest::SetUp()
{
    mRumbles.clear();
    mMessages.clear();
    // A forward left by an earlier test would pass this test's messages to an object it has not
    // set up.
    mForward = nullptr;
    // Each test meets the input layer as a new process would: started at
    // its first use, XInput enabled.
    DINPUT_TestRestart();
    XInputEnable(TRUE);
    // Virtual controllers need SDL's joystick subsystem.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // Without this style a window class gets no double-click messages.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.lpszClassName = "InputTest";
    RegisterClassExA(&windowClass);
    mWindow = CreateWindowExA(0, "InputTest", "input", WS_CAPTION | WS_VISIBLE, 0, 0, 160, 120, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(mWindow, nullptr);
    // Opening the window can bring messages of its own. Draining and then clearing them leaves a
    // test with just the ones it causes.
    Pump();
    mMessages.clear();
}

void InputTest::TearDown()
{
    // Detach takes each one off the list.
    while (!mAttached.empty()) {
        Detach(mAttached.back());
    }
    // Still null if SetUp stopped at a failed check before the window was made.
    if (mWindow) {
        DestroyWindow(mWindow);
    }
}

// Returns an open handle that the fixture owns until Detach; do not close it in a test. It is null
// if SDL could not open the controller.
SDL_Joystick* InputTest::Attach(PadKind kind, bool rumble)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    switch (kind) {
    case PadKind::Xbox:
    case PadKind::PlayStation:
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = 15; // A .. d-pad right in SDL's order
        // The two game controllers have the same controls and differ just in ids and name, so what
        // the layer tells apart rests on these.
        desc.vendor_id = kind == PadKind::Xbox ? 0x045E : 0x054C;
        desc.product_id = kind == PadKind::Xbox ? 0x028E : 0x05C4;
        desc.name = kind == PadKind::Xbox ? "Virtual Xbox Pad" : "Virtual PlayStation Pad";
        break;
    case PadKind::FlightStick:
    case PadKind::Throttle:
        desc.type = kind == PadKind::FlightStick ? SDL_JOYSTICK_TYPE_FLIGHT_STICK : SDL_JOYSTICK_TYPE_THROTTLE;
        desc.naxes = 3;
        desc.nbuttons = 6;
        desc.nhats = 1;
        desc.name = kind == PadKind::FlightStick ? "Virtual Flight Stick" : "Virtual Throttle";
        break;
    }
    if (rumble) {
        desc.Rumble = RecordRumble;
        desc.userdata = &mRumbles;
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (desc.type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        // SDL's database may know the make; the tests set controls by SDL's
        // own numbering, so they pin that layout.
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
        // A mapping line is the GUID, the name and pairs of control and source. Button and axis
        // numbers equal SDL's enumerators, for example dpup is b11 and
        // SDL_CONTROLLER_BUTTON_DPAD_UP is 11, so SetButton and SetAxis can pass an enumerator as
        // the raw index.
        const std::string mapping = std::string(guid) + "," + desc.name +
                                    ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                                    "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                                    "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
        EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    // A new axis rests at 0, the middle, which would read as a half-pulled trigger. The plain
    // joysticks have just three axes and no triggers.
    if (joystick && kind != PadKind::FlightStick && kind != PadKind::Throttle) {
        // Triggers rest released.
        SetAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SetAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    mAttached.push_back(joystick);
    return joystick;
}

void InputTest::Detach(SDL_Joystick* joystick)
{
    auto it = std::find(mAttached.begin(), mAttached.end(), joystick);
    // A handle already detached is ignored.
    if (it == mAttached.end()) {
        return;
    }
    mAttached.erase(it);
    // The id has to be read before the handle is closed. Detaching takes a device index, which can
    // shift as controllers come and go, so the index is looked up by id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

void InputTest::SetButton(SDL_Joystick* pad, SDL_GameControllerButton button, bool down)
{
    SDL_JoystickSetVirtualButton(pad, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void InputTest::SetAxis(SDL_Joystick* pad, SDL_GameControllerAxis axis, Sint16 value)
{
    SDL_JoystickSetVirtualAxis(pad, axis, value);
}

// Pumps before it returns, so the window procedure has seen the move by then. The other event
// helpers work the same way.
void InputTest::MouseMove(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    Pump();
}

void InputTest::MouseButton(Uint8 button, bool down, int x, int y, Uint8 clicks)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The click count travels in the event: 2 marks the second press of a double click.
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
    Pump();
}

void InputTest::MouseWheel(int notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    // Kept equal to the whole notches, so either field gives the same turn.
    event.wheel.preciseY = static_cast<float>(notches);
    SDL_PushEvent(&event);
    Pump();
}

void InputTest::Key(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
    Pump();
}

void InputTest::Pump()
{
    MSG msg{};
    // Runs until the queue is empty, for whichever window the messages are meant.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

void InputTest::Focus(bool gained)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    // A focus event needs the id of SDL's window. The ids 1 to 15 are tried and the highest that
    // names a window is used.
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_GetWindowFromID(id)) {
            event.window.windowID = id;
        }
    }
    SDL_PushEvent(&event);
    Pump();
}

} // namespace lvtest
