// The engine pad over virtual controllers and the keyboard: sticks, hat and
// button bits with press, release and repeat, pad numbers, and vibration
// after its delay for its duration.
#include "InputFixture.h"

#include "IO/OrbPad.h"
#include "OrbSystem.h"
#include "Utility/OrbGameTime.h"
#include "Utility/OrbMathFunction.h"

#include "port/dinput.h"

#include <memory>

namespace {

using lvtest::PadKind;
using Orb::Pad;

constexpr u32 Bit(u32 n) { return 1u << n; }

// A fixed frame of a sixtieth of a second, so the frame counts in the vibration tests do not
// depend on the clock.
f32 OneFrame()
{
    return 0.01666666753590107f;
}

// Builds what the engine pad needs around it, but not the pad itself: each test first attaches its
// controllers and then calls MakePad.
class PadTest : public lvtest::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        NUM_InitTables();
        Orb::GameTime::SetFrameTimeSource(OneFrame);
        mSystem = std::make_unique<Orb::System>();
    }

    void TearDown() override
    {
        // The pad goes before the base destroys the window it was made with and detaches the
        // controllers it reads.
        mPad.reset();
        Orb::GameTime::SetFrameTimeSource(nullptr);
        InputTest::TearDown();
    }

    // The constructor looks for controllers, so those attached later are found just after
    // OnDeviceChange. The reference is good until TearDown.
    Pad& MakePad()
    {
        mPad = std::make_unique<Pad>(mWindow);
        return *mPad;
    }

    // Pumps the window (keys) and runs `frames` pad updates.
    void Frames(int frames = 1)
    {
        // Waiting messages are delivered once, and then the same input stays in force for all the
        // updates. Needs MakePad first.
        Pump();
        for (int i = 0; i < frames; ++i) {
            mPad->Update();
        }
    }

    std::unique_ptr<Orb::System> mSystem;
    std::unique_ptr<Pad> mPad;
};

TEST(PadButtonStateTest, RepeatFiresOnTheFirstFrameThenEverySecondFrameFromTheSixteenth)
{
    Pad::ButtonState state{};
    std::vector<int> repeats;
    for (int frame = 1; frame <= 600; ++frame) {
        // This is the caller's part of the contract: move hold to prev, store the new hold and
        // clear trig and release. Update then works out the edges, the repeat bits and the
        // counters. In frame 1 prev is 0 and hold is 8, so trig is 8; from frame 2 on both are 8
        // and trig is 0.
        state.prev = state.hold;
        state.hold = Bit(3);
        state.trig = state.release = 0;
        state.Update();
        EXPECT_EQ(state.trig, frame == 1 ? Bit(3) : 0u) << frame;
        if (state.repeat) {
            repeats.push_back(frame);
        }
    }
    ASSERT_GE(repeats.size(), 14u);
    const std::vector<int> first(repeats.begin(), repeats.begin() + 14);
    // The press itself, then a wait until frame 16, then every second frame. 600 is even, so the
    // last repeat falls on the last frame.
    EXPECT_EQ(first, (std::vector<int>{1, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40}));
    EXPECT_EQ(repeats.back(), 600) << "held for 600 frames it keeps firing every second frame";
    EXPECT_EQ(repeats[repeats.size() - 2], 598);

    state.prev = state.hold;
    state.hold = 0;
    state.trig = state.release = 0;
    state.Update();
    EXPECT_EQ(state.release, Bit(3));
    EXPECT_EQ(state.repeat, 0u);
    // The counter starts over, so the next press gets its first repeat and its wait again.
    EXPECT_EQ(state.counter[3], 0);
}

TEST_F(PadTest, WithoutControllersTheKeyboardIsPadZero)
{
    Pad& pad = MakePad();
    ASSERT_EQ(pad.GetDeviceCount(), 1u);
    Pad::PadData* zero = pad.GetState(0);
    EXPECT_EQ(zero->flags, static_cast<u32>(Pad::FLAG_KEYBOARD));
    EXPECT_EQ(zero->number, 0);
    // The number -1 asks for the merged record, which is separate from pad 0's own.
    EXPECT_NE(pad.GetState(-1), zero) << "the merged record";
    EXPECT_EQ(pad.GetState(3), pad.GetState(-1)) << "a number no record carries gives the merged record";

    // Keys pressed together, the stick and hat positions they should give, with +Y down, and the
    // complete hold bits.
    struct Case {
        std::vector<SDL_Scancode> keys;
        f32 leftX, leftY, rightX, rightY, hatX, hatY;
        u32 hold;
    };
    // Some keys set a pair of bits: Z gives 0 and 24, R just 11. Up and down together do not
    // cancel out, down wins. Two hat keys give a full 1 on both axes, unlike a controller's
    // diagonal hat.
    const Case cases[] = {
        {{SDL_SCANCODE_Z}, 0, 0, 0, 0, 0, 0, Bit(0) | Bit(24)},
        {{SDL_SCANCODE_R}, 0, 0, 0, 0, 0, 0, Bit(11)},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, 0, 1, 0, 0, 0, 0, Pad::BUTTON_L_DOWN},
        {{SDL_SCANCODE_LEFT}, -1, 0, 0, 0, 0, 0, Pad::BUTTON_L_LEFT},
        {{SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_6}, 0, 0, 1, -1, 0, 0, Pad::BUTTON_R_UP | Pad::BUTTON_R_RIGHT},
        {{SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_SLASH}, 0, 0, 0, 0, -1, -1,
         Pad::BUTTON_HAT_UP | Pad::BUTTON_HAT_LEFT},
        {{SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_RIGHTBRACKET}, 0, 0, 0, 0, 1, 1,
         Pad::BUTTON_HAT_DOWN | Pad::BUTTON_HAT_RIGHT},
    };
    for (const Case& c : cases) {
        for (SDL_Scancode key : c.keys) {
            Key(key, true);
        }
        // One update after the press: nothing was held before, so the trigger bits must equal the
        // hold bits.
        Frames();
        const Pad::PadData* record = pad.GetState(0);
        EXPECT_EQ(record->leftX, c.leftX);
        EXPECT_EQ(record->leftY, c.leftY);
        EXPECT_EQ(record->rightX, c.rightX);
        EXPECT_EQ(record->rightY, c.rightY);
        EXPECT_EQ(record->hatX, c.hatX);
        EXPECT_EQ(record->hatY, c.hatY);
        EXPECT_EQ(record->buttons.hold, c.hold) << "first key " << c.keys[0];
        EXPECT_EQ(record->buttons.trig, c.hold);
        EXPECT_EQ(pad.GetState(-1)->buttons.hold, c.hold) << "the merged record follows";
        for (SDL_Scancode key : c.keys) {
            Key(key, false);
        }
        // This frame without keys also empties the record for the next case.
        Frames();
        EXPECT_EQ(pad.GetState(0)->buttons.release, c.hold);
    }

    // The hat also drives the left stick's bits when the settings say so.
    mSystem->mFlags |= Orb::SYSTEM_FLAG_HAT_TO_STICK;
    Key(SDL_SCANCODE_SEMICOLON, true);
    Frames();
    EXPECT_EQ(pad.GetState(0)->buttons.hold, Pad::BUTTON_HAT_UP | Pad::BUTTON_L_UP);
}

TEST_F(PadTest, SpecialKeysHaveTheirOwnRecord)
{
    Pad& pad = MakePad();
    Key(SDL_SCANCODE_RSHIFT, true);
    Key(SDL_SCANCODE_F12, true);
    Key(SDL_SCANCODE_SPACE, true);
    Frames();
    EXPECT_EQ(pad.GetKeyState().hold, Bit(4) | Bit(28) | Bit(0));
    EXPECT_EQ(pad.GetKeyState().trig, Bit(4) | Bit(28) | Bit(0));
    EXPECT_EQ(pad.GetState(0)->buttons.hold, 0u) << "special keys are not pad buttons";
    Key(SDL_SCANCODE_RSHIFT, false);
    // With the frame above these make 16, the frame of the second repeat in the button state test.
    // Right shift was let go after the first, so its bit is missing.
    Frames(15);
    EXPECT_EQ(pad.GetKeyState().repeat, Bit(28) | Bit(0)) << "16th frame held";
}

TEST_F(PadTest, DirectInputPadDrivesSticksHatAndButtons)
{
    SDL_Joystick* stick = Attach(PadKind::PlayStation);
    Pad& pad = MakePad();
    ASSERT_EQ(pad.GetDeviceCount(), 1u);
    Pad::PadData* record = pad.GetState(0);
    EXPECT_EQ(record->flags, static_cast<u32>(Pad::FLAG_POLLED | Pad::FLAG_KEYBOARD))
        << "no motors: no vibration flag";
    // Indices into the axes in the order X, Y, Z, Rx, Ry, Rz: the right stick lies on Z and Rz, as
    // the DirectInput test reads it.
    EXPECT_EQ(record->rightAxisX, 2);
    EXPECT_EQ(record->rightAxisY, 5);
    // Vibration is switched on in the settings, so the missing motors are what keeps the pad
    // still.
    mSystem->mFlags |= Orb::SYSTEM_FLAG_VIBRATION;
    pad.Vibrate(0, 0, 10);
    Frames(11);
    EXPECT_EQ(record->vibrationTime, 0.0f) << "a pad without motors does not vibrate";

    SetAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SetAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 13107); // 0.4 is not beyond the threshold
    SetAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SetAxis(stick, SDL_CONTROLLER_AXIS_RIGHTY, -16384);
    SetButton(stick, SDL_CONTROLLER_BUTTON_A, true);
    SetButton(stick, SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    SetButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    SetButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    Frames();
    EXPECT_EQ(record->leftX, -1.0f);
    // The tolerance is a little over one step of a -1000..1000 range, 0.001.
    EXPECT_NEAR(record->leftY, 0.4f, 0.0011f);
    EXPECT_EQ(record->rightX, 1.0f);
    EXPECT_EQ(record->rightY, -0.5f);
    // The hat points along a unit vector: at 45 degrees each part is 0.7071, with up negative.
    EXPECT_NEAR(record->hatX, 0.7071f, 1e-3f);
    EXPECT_NEAR(record->hatY, -0.7071f, 1e-3f);
    EXPECT_EQ(record->axes[0], -1.0f);
    // A sets bits 0 and 24, like Z on the keyboard, and the click of the right stick sets 11. The
    // left stick's down bit is missing because 0.4 does not pass the threshold.
    const u32 expected = Bit(0) | Bit(11) | Bit(24) | Pad::BUTTON_L_LEFT | Pad::BUTTON_R_RIGHT | Pad::BUTTON_R_UP |
                         Pad::BUTTON_HAT_UP | Pad::BUTTON_HAT_RIGHT;
    EXPECT_EQ(record->buttons.hold, expected);

    // Keys add to the pad that carries the keyboard.
    Key(SDL_SCANCODE_X, true);
    Frames();
    EXPECT_EQ(record->buttons.hold, expected | Bit(1) | Bit(25));
    EXPECT_EQ(record->buttons.trig, Bit(1) | Bit(25));

    // Unplugged: the record is skipped, its buttons show as released.
    Detach(stick);
    Frames();
    // X is still held on the keyboard, but a skipped record takes no keys either, so nothing is
    // left.
    EXPECT_EQ(record->buttons.hold, 0u);
    EXPECT_EQ(record->buttons.prev, expected | Bit(1) | Bit(25));
}

TEST_F(PadTest, XInputPadReadsThroughItsDeadZoneAndTriggers)
{
    SDL_Joystick* xbox = Attach(PadKind::Xbox, true);
    Pad& pad = MakePad();
    Pad::PadData* record = pad.GetState(0);
    EXPECT_EQ(record->flags,
              static_cast<u32>(Pad::FLAG_POLLED | Pad::FLAG_VIBRATION | Pad::FLAG_XINPUT | Pad::FLAG_KEYBOARD));

    struct Case {
        Sint16 x, y; // SDL's stick, +y down
        f32 leftX, leftY;
    };
    // XInput's header puts the left stick's dead zone at 7849, between 7000 and 9000. One
    // component beyond it lets both through unchanged; a stick inside it on both axes reads as 0.
    const Case cases[] = {
        {7000, 9000, 7000.0f / 32767, 9000.0f / 32767}, // one component outside: not at rest
        {7000, -7000, 0.0f, 0.0f},                      // both inside: at rest
        {-32767, 0, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SetAxis(xbox, SDL_CONTROLLER_AXIS_LEFTX, c.x);
        SetAxis(xbox, SDL_CONTROLLER_AXIS_LEFTY, c.y);
        Frames();
        // XInput counts up as positive and the record counts down as positive, so a stick pushed
        // down must still read positive here.
        EXPECT_FLOAT_EQ(record->leftX, c.leftX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(record->leftY, c.leftY) << c.x << "," << c.y;
    }
    EXPECT_EQ(record->xinputState.Gamepad.sThumbLX, -32767);

    SetAxis(xbox, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SetButton(xbox, SDL_CONTROLLER_BUTTON_START, true);
    SetButton(xbox, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    Frames();
    // The right trigger is bit 7 and Start is bit 8, the same places as in the DirectInput layout,
    // so both kinds of pad give the same bits.
    EXPECT_EQ(record->buttons.hold & (Bit(7) | Bit(8) | Pad::BUTTON_HAT_DOWN), Bit(7) | Bit(8) | Pad::BUTTON_HAT_DOWN);
    EXPECT_EQ(record->hatY, 1.0f);
    EXPECT_EQ(record->xinputState.Gamepad.bRightTrigger, 255);
    EXPECT_EQ(record->xinputState.Gamepad.bLeftTrigger, 0);
}

TEST_F(PadTest, VibrationFollowsItsDelayAndDuration)
{
    Attach(PadKind::Xbox, true);
    Pad& pad = MakePad();
    // Looks at the last speeds the motors were given. With nothing recorded yet they count as off.
    auto motorsOn = [this] { return !mRumbles.empty() && mRumbles.back().low == 0xFFFF; };

    pad.Vibrate(0, 30, 60);
    EXPECT_TRUE(mRumbles.empty()) << "vibration is off in the settings";
    mSystem->mFlags |= Orb::SYSTEM_FLAG_VIBRATION;

    pad.Vibrate(7, 0, 60);
    // GetState takes -1 for the merged record, but Vibrate does nothing with it.
    pad.Vibrate(-1, 0, 60);
    EXPECT_FALSE(motorsOn()) << "numbers no record carries do nothing";

    pad.Vibrate(0, 0, 10);
    EXPECT_TRUE(motorsOn()) << "no delay: at once";
    // The motors stay on through nine updates and the tenth switches them off.
    Frames(9);
    EXPECT_TRUE(motorsOn());
    Frames(1);
    EXPECT_FALSE(motorsOn());

    pad.Vibrate(0, 30, 60);
    EXPECT_FALSE(motorsOn());
    // The delay comes first and the duration counts from its end: on at update 30 and off at
    // update 90.
    Frames(29);
    EXPECT_FALSE(motorsOn());
    Frames(1);
    EXPECT_TRUE(motorsOn()) << "on after 30 frames";
    Frames(59);
    EXPECT_TRUE(motorsOn());
    Frames(1);
    EXPECT_FALSE(motorsOn()) << "off 60 frames later";
}

TEST_F(PadTest, DirectInputPadVibratesThroughItsEffect)
{
    Attach(PadKind::PlayStation, true);
    mSystem->mFlags |= Orb::SYSTEM_FLAG_VIBRATION;
    Pad& pad = MakePad();
    ASSERT_NE(pad.GetState(0)->flags & Pad::FLAG_VIBRATION, 0u);
    // The constant force effect that carries the vibration on a pad read through DirectInput.
    ASSERT_NE(pad.GetState(0)->effect, nullptr);
    pad.Vibrate(0, 0, 5);
    ASSERT_FALSE(mRumbles.empty());
    EXPECT_EQ(mRumbles.back().low, 0xFFFF);
    Frames(5);
    EXPECT_EQ(mRumbles.back().low, 0);
}

TEST_F(PadTest, AssignNumberGivesTheNumberToThePadWhoseButtonIsHeld)
{
    Attach(PadKind::PlayStation);
    SDL_Joystick* second = Attach(PadKind::PlayStation);
    Pad& pad = MakePad();
    ASSERT_EQ(pad.GetDeviceCount(), 2u);
    // The pointers stay with their records while the numbers move, so the checks below can tell
    // which pad got which number.
    Pad::PadData* first = pad.GetState(0);
    Pad::PadData* other = pad.GetState(1);
    pad.AssignNumber(0);
    EXPECT_EQ(first->number, 0) << "nothing held: nothing changes";

    SetButton(second, SDL_CONTROLLER_BUTTON_B, true);
    Frames();
    pad.AssignNumber(0);
    // The two numbers change places: the pad with B held takes 0 and the former pad 0 gets 1, so
    // no number is carried twice.
    EXPECT_EQ(other->number, 0);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(pad.GetState(0), other);
}

TEST_F(PadTest, DeviceChangeFindsTheControllersAgain)
{
    Pad& pad = MakePad();
    EXPECT_EQ(pad.GetDeviceCount(), 1u);
    Attach(PadKind::PlayStation);
    Attach(PadKind::Throttle); // not a pad
    pad.OnDeviceChange(mWindow);
    EXPECT_EQ(pad.GetDeviceCount(), 1u) << "the keyboard joins the pad's record";
    // The record is fetched again instead of being kept from before, since the controllers have
    // been searched for anew.
    EXPECT_EQ(pad.GetState(0)->flags, static_cast<u32>(Pad::FLAG_POLLED | Pad::FLAG_KEYBOARD));

    // DirectInput unavailable: the keyboard alone.
    DINPUT_TestFailCreate(1);
    // The PlayStation pad is still attached, so the failed creation alone is what takes it off the
    // list.
    pad.OnDeviceChange(mWindow);
    EXPECT_EQ(pad.GetDeviceCount(), 1u);
    EXPECT_EQ(pad.GetState(0)->flags, static_cast<u32>(Pad::FLAG_KEYBOARD));
}

} // namespace
