/*
 * Drives the game clock with a fake frame time and checks the step and the scale derived from it.
 * The clock is one shared instance made on first use, so the fixture installs the fake source
 * before a test and destroys the instance afterwards; otherwise scale and frame count would leak
 * into the next test. Update counts a frame and moves a timed scale change along, while
 * GetDeltaFrame only reads.
 */
#include "Utility/OrbGameTime.h"

#include <gtest/gtest.h>

namespace {

using Orb::GameTime;

// Stands in for the graphics device's frame clock.
f32 s_frameTime = 0.0f;
f32 FakeFrameTime()
{
    return s_frameTime;
}

class GameTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_frameTime = 1.0f / 60.0f;
        GameTime::SetFrameTimeSource(FakeFrameTime);
    }
    void TearDown() override
    {
        GameTime::DestroyInstance();
        GameTime::SetFrameTimeSource(nullptr);
    }
};

TEST_F(GameTimeTest, StepIsTheFrameTimeInSixtiethsTimesTheScale)
{
    // The first call makes the instance with scale 1.
    EXPECT_FLOAT_EQ(GameTime::GetDeltaFrame(), 1.0f);
    // 1/30 s is two sixtieths, so the step is 2 at scale 1 and 1 at scale 0.5.
    s_frameTime = 1.0f / 30.0f;
    EXPECT_FLOAT_EQ(GameTime::GetDeltaFrame(), 2.0f);
    GameTime::SetScale(0, 0.5f);
    EXPECT_FLOAT_EQ(GameTime::GetDeltaFrame(), 1.0f);
    s_frameTime = 0.0f;
    EXPECT_EQ(GameTime::GetDeltaFrame(), 0.0f);

    // Without a clock time stands still.
    GameTime::SetFrameTimeSource(nullptr);
    EXPECT_EQ(GameTime::GetDeltaFrame(), 0.0f);
}

// An update shows the scale for the steps already taken, then takes one. From 1 to 0.25 in 30
// steps is 0.025 a step: call 1 still shows 1, call 2 shows 0.975, call 30 shows 1 - 29 * 0.025 =
// 0.275, and call 31 reaches 0.25 and holds it.
TEST_F(GameTimeTest, TimedScaleMovesOneStepPerUpdate)
{
    GameTime::SetScale(30, 0.25f);
    u32* frame = GameTime::Update();
    EXPECT_EQ(GameTime::GetScale(), 1.0f);
    EXPECT_EQ(*frame, 1u);
    GameTime::Update();
    EXPECT_FLOAT_EQ(GameTime::GetScale(), 0.975f);
    for (int call = 3; call <= 30; ++call) {
        GameTime::Update();
    }
    EXPECT_FLOAT_EQ(GameTime::GetScale(), 0.275f);
    GameTime::Update();
    EXPECT_EQ(GameTime::GetScale(), 0.25f);
    for (int call = 32; call <= 40; ++call) {
        GameTime::Update();
    }
    EXPECT_EQ(GameTime::GetScale(), 0.25f);
    EXPECT_EQ(*frame, 40u);
}

TEST_F(GameTimeTest, ImmediateScaleStopsAMoveAndResetOnlyTouchesTheValue)
{
    GameTime::SetScale(30, 0.25f);
    for (int i = 0; i < 5; ++i) {
        GameTime::Update();
    }
    GameTime::ResetScale();
    EXPECT_EQ(GameTime::GetScale(), 1.0f);
    GameTime::Update(); // the move goes on from where it was
    // Five steps were taken before the reset, so the sixth update shows 1 - 5 * 0.025.
    EXPECT_FLOAT_EQ(GameTime::GetScale(), 0.875f);

    GameTime::SetScale(0, 0.5f);
    // Forty updates would be enough for the old move to finish at 0.25 if it were still running.
    for (int i = 0; i < 40; ++i) {
        GameTime::Update();
    }
    EXPECT_EQ(GameTime::GetScale(), 0.5f);
}

TEST_F(GameTimeTest, DestroyingTwiceIsHarmlessAndTheNextUseStartsAfresh)
{
    GameTime::SetScale(0, 3.0f);
    GameTime::Update();
    GameTime::DestroyInstance();
    GameTime::DestroyInstance();
    // Asking for the scale makes a new instance, with scale 1 and the frame count back at zero.
    EXPECT_EQ(GameTime::GetScale(), 1.0f);
    EXPECT_EQ(*GameTime::Update(), 1u);
    EXPECT_EQ(GameTime::GetInstance(), GameTime::GetInstance());
}

} // namespace
