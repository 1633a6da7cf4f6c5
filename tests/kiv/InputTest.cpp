// The 20 virtual buttons over SDL virtual controllers and pushed key
// events, the axes, the pad's vibration and the device report.
#include "Debug/OrbLogger.h"
#include "InputFixture.h"
#include "KIV/KIV_Input.h"
#include "TestSupport.h"
#include "Utility/OrbGameTime.h"

#include <cstdlib>
#include <string>

namespace lvtest {
namespace {

class KivInputTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        mDataHome = MakeTempFolder();
        setenv("XDG_DATA_HOME", mDataHome.c_str(), 1);
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        // One game frame per update.
        Orb::GameTime::SetFrameTimeSource([] { return 1.0f / 60.0f; });
        KIV_EnableVibration(1);
        KIV_VibDelay = 0.0f;
        KIV_VibDuration = 0.0f;
    }
    void TearDown() override
    {
        KIV_ReleaseInput();
        Orb::GameTime::SetFrameTimeSource(nullptr);
        Orb::GameTime::DestroyInstance();
        InputTest::TearDown();
        RemoveTree(mDataHome);
    }
    // One frame: the window's messages, then the layer's read.
    void Frame()
    {
        Pump();
        ASSERT_TRUE(KIV_UpdateInput());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    std::string Log() const { return ReadFile(mDataHome + "/LumiVex/LumiVex.log"); }
    bool MotorsOn() const { return !mRumbles.empty() && mRumbles.back().low != 0; }

    std::string mDataHome;
};

TEST_F(KivInputTest, AKeyIsPressedHeldRepeatedAndReleased)
{
    EXPECT_FALSE(KIV_InitInput(mWindow)) << "no pad";
    Key(SDL_SCANCODE_Z, true);
    std::string states;
    for (int frame = 1; frame <= 17; ++frame) {
        Frame();
        states += std::to_string(KIV_GetButton(4));
    }
    EXPECT_EQ(states, "31111111111111155");
    EXPECT_EQ(KIV_KeyHoldCount[4], 17);
    Key(SDL_SCANCODE_Z, false);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_RELEASED);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_UP);
    EXPECT_EQ(KIV_KeyHoldCount[4], 0);

    // Each key drives its own button: digits of the main block for 16..19.
    const std::pair<SDL_Scancode, int> keys[] = {{SDL_SCANCODE_UP, 0}, {SDL_SCANCODE_RIGHT, 3}, {SDL_SCANCODE_A, 8},
                                                 {SDL_SCANCODE_R, 15}, {SDL_SCANCODE_1, 16},    {SDL_SCANCODE_4, 19}};
    for (const auto& [key, button] : keys) {
        Key(key, true);
        Frame();
        EXPECT_EQ(KIV_GetButton(button), KIV_BUTTON_PRESSED) << "button " << button;
        Key(key, false);
    }
}

TEST_F(KivInputTest, CursorKeysOverrideTheAxes)
{
    KIV_InitInput(mWindow);
    Key(SDL_SCANCODE_UP, true);
    Frame();
    EXPECT_EQ(KIV_AxisY, -1000);
    EXPECT_EQ(KIV_GetAxisY(), -1.0f);
    Key(SDL_SCANCODE_DOWN, true);
    Frame();
    EXPECT_EQ(KIV_AxisY, 1000) << "down beats up";
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_RIGHT, true);
    Frame();
    EXPECT_EQ(KIV_GetAxisX(), 1.0f) << "right beats left";
    Key(SDL_SCANCODE_UP, false);
    Key(SDL_SCANCODE_DOWN, false);
    Key(SDL_SCANCODE_LEFT, false);
    Key(SDL_SCANCODE_RIGHT, false);
    Frame();
    EXPECT_EQ(KIV_AxisX, 0);
    EXPECT_EQ(KIV_AxisY, 0);
}

TEST_F(KivInputTest, ThePadWinsOverTheKeyboard)
{
    SDL_Joystick* pad = Attach(PadKind::Xbox);
    ASSERT_TRUE(KIV_InitInput(mWindow));
    EXPECT_EQ(KIV_PadPresent, 1u);
    EXPECT_EQ(KIV_PadAxisCount, 2u);

    // Pad button 0 and key Z together: button 4 follows the pad.
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    Key(SDL_SCANCODE_Z, true);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_PRESSED);
    Frames(20);
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_REPEAT);
    EXPECT_EQ(KIV_PadHoldCount[4], 21);
    EXPECT_EQ(KIV_KeyHoldCount[4], 0) << "the key's count waits while the pad decides";
    // Let go of the pad button: released, then the key decides anew.
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, false);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_RELEASED);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_PRESSED);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_HELD);

    // Pad button 12 (the guide button) is virtual button 16.
    SetButton(pad, SDL_CONTROLLER_BUTTON_GUIDE, true);
    Frame();
    EXPECT_EQ(KIV_GetButton(16), KIV_BUTTON_PRESSED);
    Key(SDL_SCANCODE_Z, false);
}

TEST_F(KivInputTest, StickDirectionsNeedMoreThan333AndTheHatWinsOverTheStick)
{
    SDL_Joystick* pad = Attach(PadKind::PlayStation);
    ASSERT_TRUE(KIV_InitInput(mWindow));
    // Push the stick right step by step until it reads 334.
    int raw = 10000;
    s32 last = 0;
    for (; raw < 12000; ++raw) {
        SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(raw));
        Frame();
        if (KIV_AxisX > 333) {
            break;
        }
        last = KIV_AxisX;
        ASSERT_EQ(KIV_GetButton(3) & 1, 0) << "at " << KIV_AxisX;
    }
    EXPECT_EQ(last, 333);
    EXPECT_EQ(KIV_AxisX, 334);
    EXPECT_EQ(KIV_GetButton(3), KIV_BUTTON_PRESSED);
    EXPECT_EQ(KIV_GetButton(2), KIV_BUTTON_UP);

    // The hat at 45 degrees: up and right.
    SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    Frame();
    EXPECT_EQ(KIV_AxisX, 707);
    EXPECT_EQ(KIV_AxisY, -707);
    EXPECT_EQ(KIV_GetButton(0), KIV_BUTTON_PRESSED);
    EXPECT_EQ(KIV_GetButton(3), KIV_BUTTON_HELD);
    EXPECT_EQ(KIV_GetButton(1), KIV_BUTTON_UP);

    // The pad's own reading never lets a key decide a button it holds.
    SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    Frame();
    EXPECT_EQ(KIV_AxisX, 0);
    EXPECT_EQ(KIV_AxisY, -1000);
    EXPECT_EQ(KIV_GetButton(3), KIV_BUTTON_RELEASED);
}

TEST_F(KivInputTest, VibrationRunsOnItsTimers)
{
    Attach(PadKind::Xbox, true);
    ASSERT_TRUE(KIV_InitInput(mWindow));
    ASSERT_NE(KIV_PadEffect, nullptr);
    EXPECT_NE(Log().find("ForceFeedBack Create ... OK"), std::string::npos);
    Frame();

    // No delay: at once, off 16 frames later.
    KIV_SetVibration(0, 16);
    EXPECT_TRUE(MotorsOn());
    Frames(15);
    EXPECT_TRUE(MotorsOn());
    Frame();
    EXPECT_FALSE(MotorsOn());

    // On after 30 frames, off 10 after that.
    KIV_SetVibration(30, 10);
    Frames(29);
    EXPECT_FALSE(MotorsOn());
    Frame();
    EXPECT_TRUE(MotorsOn());
    Frames(9);
    EXPECT_TRUE(MotorsOn());
    Frame();
    EXPECT_FALSE(MotorsOn());

    // Without a duration it runs until stopped.
    KIV_SetVibration(0, 0);
    Frames(100);
    EXPECT_TRUE(MotorsOn());
    KIV_PadEffect->Stop();

    // Turning vibration off does not cancel what was scheduled, but new
    // requests are ignored, timers included.
    KIV_SetVibration(5, 5);
    KIV_EnableVibration(0);
    KIV_SetVibration(0, 50);
    EXPECT_EQ(KIV_VibDelay, 5.0f);
    EXPECT_FALSE(MotorsOn());
    Frames(5);
    EXPECT_TRUE(MotorsOn());
    Frames(5);
    EXPECT_FALSE(MotorsOn());

    KIV_SetVibrationParam(100, 0, 5000);
    EXPECT_TRUE(MotorsOn()) << "the direct setter starts the effect";
}

TEST_F(KivInputTest, DevicesOtherThanPadsAreSkippedAndReported)
{
    Attach(PadKind::Throttle);
    SDL_Joystick* pad = Attach(PadKind::PlayStation);
    ASSERT_TRUE(KIV_InitInput(mWindow));
    EXPECT_NE(Log().find("  パッドデバイス除外 : Type:28, Virtual Throttle"), std::string::npos) << Log();
    EXPECT_EQ(KIV_PadEffect, nullptr) << "a pad without motors";
    EXPECT_NE(Log().find("ForceFeedBack Create ... ERROR"), std::string::npos);
    KIV_SetVibration(0, 10);
    EXPECT_EQ(KIV_VibDuration, 0.0f);

    KIV_DumpInputDevices();
    const std::string log = Log();
    EXPECT_NE(log.find("\n【 Pad 】\n  ID[0] \"Virtual PlayStation Pad\"\n  Attached : Enable\n"
                       "  DeviceType : GAMEPAD [ゲームパッド]  HID(USB etc...)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("軸, "), std::string::npos);
    EXPECT_NE(log.find("  FirmwareRevision : "), std::string::npos);

    // A device change starts again: the held button and the counts go.
    SetButton(pad, SDL_CONTROLLER_BUTTON_A, true);
    Frames(3);
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_HELD);
    Detach(pad);
    EXPECT_FALSE(KIV_InitInput(mWindow));
    EXPECT_EQ(KIV_PadPresent, 0u);
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_UP);
    EXPECT_EQ(KIV_PadHoldCount[4], 0);
    Frame();
    EXPECT_EQ(KIV_GetButton(4), KIV_BUTTON_UP);
    KIV_DumpInputDevices();
    EXPECT_NE(Log().find("\n【 Pad 】\n  未接続\n\n"), std::string::npos);

    // Without DirectInput the keyboard still works.
    DINPUT_TestFailCreate(1);
    EXPECT_FALSE(KIV_InitInput(mWindow));
    EXPECT_EQ(KIV_DirectInput, nullptr);
    Key(SDL_SCANCODE_X, true);
    Frame();
    EXPECT_EQ(KIV_GetButton(5), KIV_BUTTON_PRESSED);
}

} // namespace
} // namespace lvtest
