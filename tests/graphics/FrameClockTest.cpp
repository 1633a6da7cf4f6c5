// The frame clock against a fake time source: counter and millisecond
// modes, vertical sync, the 1/30 cap, no-frame-wait, the timer period and
// the 32-bit wrap of the millisecond count.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"
#include "Utility/OrbGameTime.h"

#include <string>
#include <vector>

namespace lvtest {
namespace {

// What the fake time functions report, along with a record of the timer periods begun and ended.
// With the default frequency one counter tick is a nanosecond.
struct FakeTime {
    bool capsFail = false;
    UINT periodMin = 1;
    UINT refusedPeriod = 0; // timeBeginPeriod fails for this one
    s64 counter = 0;
    s64 frequency = 1000000000;
    DWORD ms = 0;
    std::vector<std::string> periods;
};
FakeTime s_time;

MMRESULT FakeDevCaps(LPTIMECAPS caps, UINT size)
{
    // A failure here is how a test drives the clock into millisecond mode.
    if (s_time.capsFail || size != sizeof(TIMECAPS)) {
        return TIMERR_NOCANDO;
    }
    caps->wPeriodMin = s_time.periodMin;
    caps->wPeriodMax = 1000;
    return TIMERR_NOERROR;
}
MMRESULT FakeBegin(UINT period)
{
    // A refused period isn't recorded, so the list holds only periods that really began and should
    // later be ended.
    if (period == s_time.refusedPeriod) {
        return TIMERR_NOCANDO;
    }
    s_time.periods.push_back("begin " + std::to_string(period));
    return TIMERR_NOERROR;
}
MMRESULT FakeEnd(UINT period)
{
    s_time.periods.push_back("end " + std::to_string(period));
    return TIMERR_NOERROR;
}
BOOL FakeCounter(LARGE_INTEGER* count)
{
    count->QuadPart = s_time.counter;
    return TRUE;
}
BOOL FakeFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = s_time.frequency;
    return TRUE;
}
DWORD FakeMs()
{
    return s_time.ms;
}
// The functions stand in the order of the struct's fields. The table is static because the clock
// is given its address and not a temporary.
const OXDX_CLOCK_SOURCE_T kFakeClock = {FakeDevCaps, FakeBegin, FakeEnd, FakeCounter, FakeFrequency, FakeMs};

// The longest frame time the clock reports when it measures, about 33.3 ms, so that a stall
// doesn't turn into one huge game step.
constexpr float kCap = 1.0f / 30.0f;

class FrameClockTest : public UserFolderTest {
protected:
    // The logger and the system object exist before any test starts the timer. The interval is set
    // to immediate because under vertical sync the frame time is fixed and the measured values
    // couldn't be seen.
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        new Orb::System();
        s_time = FakeTime{};
        OXDX_SetClockSource(&kFakeClock);
        OXDX_GetPresentParameters()->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    void TearDown() override
    {
        OXDX_SetClockSource(nullptr);
        delete Orb::System::mpInstance;
        UserFolderTest::TearDown();
    }

    // One call of OXDX_WaitFrame: the time it happens at, whether it asks to wait, and the frame
    // time afterwards. A call that waits leaves the frame time as it was.
    struct Step {
        const char* what;
        s64 now; // counter ticks or milliseconds
        bool wait;
        float frameTime;
    };
    // The steps depend on each other, since the clock keeps its last frame and due time between
    // calls. The trace names the step that failed.
    void Run(const std::vector<Step>& steps, bool counterMode)
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (counterMode) {
                s_time.counter = step.now;
            } else {
                s_time.ms = static_cast<DWORD>(step.now);
            }
            EXPECT_EQ(OXDX_WaitFrame(), step.wait);
            EXPECT_FLOAT_EQ(OXDX_GetFrameTime(), step.frameTime);
        }
    }
};

TEST_F(FrameClockTest, CounterModeStepsFrequencyOverFrameRateTicks)
{
    OXDX_InitTimer();
    EXPECT_EQ(OXDX_GetPerformanceFrequency(), 1000000000);
    EXPECT_EQ(OXDX_GetFrameTime(), 0.0f) << "both times are 0 before the first frame";
    constexpr s64 kStart = 5000000000;
    constexpr s64 kStep = 1000000000 / 60; // 16666666 ticks
    // The first frame is measured from tick 0, so 5 seconds are cut to the cap. An on-time frame
    // gives 16666666 ticks over 1000000000, or 16.67 ms. After the late frame, the next time is
    // measured from that frame, so the stall is counted only once.
    Run({
            {"the first frame is due at once; its step is the whole start time", kStart, false, kCap},
            {"1 ms later the next one is not due", kStart + 1000000, true, kCap},
            {"on time: one step", kStart + kStep, false, 16.666666f / 1000.0f},
            {"500 ms late: capped", kStart + 2 * kStep + 500000000, false, kCap},
            {"taken on time again", kStart + 3 * kStep + 500000000, false, 16.666666f / 1000.0f},
        },
        true);

    // Without frame wait every call takes a frame, due or not.
    Orb::System::mpInstance->mFlags |= Orb::SYSTEM_FLAG_NO_FRAME_WAIT;
    // One tick is far short of a step, yet a frame is taken. The second call finds no time passed
    // since the first, hence a frame time of 0.
    s_time.counter += 1;
    EXPECT_FALSE(OXDX_WaitFrame());
    EXPECT_FALSE(OXDX_WaitFrame());
    EXPECT_EQ(OXDX_GetFrameTime(), 0.0f) << "two frames taken at the same tick";

    OXDX_ReleaseTimer();
    EXPECT_EQ(s_time.periods, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(FrameClockTest, MillisecondModeStepsWholeMillisecondsAcrossTheWrap)
{
    s_time.capsFail = true;
    // The count starts 32 ms before it wraps to 0, so two 16 ms steps land on the wrap exactly.
    s_time.ms = 0xFFFFFFE0u;
    OXDX_InitTimer();
    EXPECT_NE(Log().find("timeGetDevCaps()が失敗しました。"), std::string::npos);
    EXPECT_EQ(OXDX_GetFrameTime(), kCap) << "the previous due time is 0 before the first frame";
    // At 0xFFFFFFF5 the next due time is already 0, so comparing the two as plain unsigned numbers
    // would call the frame due 11 ms early. The frame at 24 is measured from the one at 0, giving
    // 24 ms, and the one at 540 would be 516 ms without the cap.
    Run({
            {"5 ms in: not due", 0xFFFFFFE5, true, kCap},
            {"due 16 ms in (1000 / 60 in whole milliseconds)", 0xFFFFFFF0, false, 0.016f},
            {"5 ms later: not due, though the due time has wrapped to 0", 0xFFFFFFF5, true, 0.016f},
            {"due at the wrap", 0, false, 0.016f},
            {"15 ms later: not due", 15, true, 0.016f},
            {"24 ms later: taken, 8 ms late", 24, false, 0.024f},
            {"a stall of half a second: capped", 540, false, kCap},
        },
        false);
    OXDX_ReleaseTimer();
    EXPECT_EQ(s_time.periods, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(FrameClockTest, TimerPeriodIsTheDeviceMinimumOrOneMillisecond)
{
    s_time.periodMin = 3;
    OXDX_InitTimer();
    OXDX_ReleaseTimer();
    // Releasing twice is allowed; the period must be ended only once, as begins and ends have to
    // pair up.
    OXDX_ReleaseTimer();
    EXPECT_EQ(s_time.periods, (std::vector<std::string>{"begin 3", "end 3"})) << "ended once";

    // The device minimum refused: millisecond mode with 1 ms.
    s_time.periods.clear();
    // The capabilities still report a minimum of 3, so the clock tries it first, is refused and
    // falls back to 1.
    s_time.refusedPeriod = 3;
    s_time.ms = 1000;
    OXDX_InitTimer();
    EXPECT_NE(Log().find("timeBeginPeriod()が失敗しました。"), std::string::npos);
    // The timer started at 1000 and a step is 1000 / 60 = 16 whole milliseconds, so 1015 is one
    // too early.
    s_time.ms = 1015;
    EXPECT_TRUE(OXDX_WaitFrame()) << "due at 1016";
    s_time.ms = 1016;
    EXPECT_FALSE(OXDX_WaitFrame());
    OXDX_ReleaseTimer();
    EXPECT_EQ(s_time.periods, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(FrameClockTest, VerticalSyncGivesOneFrameWhateverWasMeasuredAndGameTimeReadsIt)
{
    OXDX_InitTimer();
    // About 123 ms of counter time, which would be capped at 1/30 if it were measured. With the
    // default interval the result is one over the frame rate instead.
    s_time.counter = 123456789;
    OXDX_WaitFrame();
    OXDX_GetPresentParameters()->PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    EXPECT_EQ(OXDX_GetFrameTime(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Orb::GameTime::GetDeltaFrame(), 1.0f);
    Orb::System::mpInstance->mFrameRate = 30;
    EXPECT_EQ(OXDX_GetFrameTime(), 1.0f / 30.0f);
    // The delta counts frames of 1/60 second, so 1/30 second makes 2.
    EXPECT_FLOAT_EQ(Orb::GameTime::GetDeltaFrame(), 2.0f);
    OXDX_ReleaseTimer();
    EXPECT_EQ(Orb::GameTime::GetDeltaFrame(), 0.0f) << "the clock is no longer the frame time source";
    Orb::GameTime::DestroyInstance();
}

} // namespace
} // namespace lvtest
