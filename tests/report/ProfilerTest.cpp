// The frame profiler with a counter the test moves by hand.
#include "Debug/OrbLogger.h"
#include "Debug/OrbProfiler.h"
#include "TestSupport.h"
#include "port/window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ticks of a millisecond.
u64 s_now = 1000;
u64 Counter()
{
    return s_now;
}

class ProfilerTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        OXPERF_SetCounter(Counter, 1000);
    }
    void TearDown() override
    {
        OXPERF_SetCounter(nullptr, 0);
        UserFolderTest::TearDown();
    }
    // One frame of `ms` milliseconds.
    static void Frame(u64 ms)
    {
        s_now += ms;
        OXPERF_Update();
    }
};

TEST_F(ProfilerTest, RatesAreTakenEveryEleventhFrameAndAveragedWithThePast)
{
    OXPERF_Init(nullptr);
    struct Step {
        int frames;
        u64 ms;
        s32 current;
        f32 average;
        f32 minimum;
        f32 maximum;
    };
    // The first window divides ten frames by eleven; later ones start with
    // the frame that closed the window before.
    const Step steps[] = {
        {10, 20, 0, 60.0f, 60.0f, 60.0f},
        {1, 20, 55, 57.5f, 55.0f, 60.0f},
        {11, 20, 50, 53.75f, 50.0f, 60.0f},
        // A frame of no length shows 0 and changes nothing else.
        {1, 0, 0, 53.75f, 50.0f, 60.0f},
        {10, 10, 0, 53.75f, 50.0f, 60.0f},
        {1, 10, 91, 72.375f, 50.0f, 91.0f},
        // Frames too slow for a whole frame per second leave the minimum.
        {11, 2000, 0, 36.1875f, 50.0f, 91.0f},
    };
    int frame = 0;
    for (const Step& step : steps) {
        for (int i = 0; i < step.frames; ++i) {
            Frame(step.ms);
        }
        frame += step.frames;
        const _OXPERF_RATE_T rate = OXPERF_GetRate();
        EXPECT_EQ(rate.current, step.current) << "after frame " << frame;
        EXPECT_FLOAT_EQ(rate.average, step.average) << "after frame " << frame;
        EXPECT_FLOAT_EQ(rate.minimum, step.minimum) << "after frame " << frame;
        EXPECT_FLOAT_EQ(rate.maximum, step.maximum) << "after frame " << frame;
    }
}

TEST_F(ProfilerTest, TheCaptionShowsTheRatesAndTheLogTheSummary)
{
    Orb::Logger::Initialize("LumiVex", "LumiVex");
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumiVex";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "LumiVex", "LumiVex", WS_CAPTION, 0, 0, 160, 120, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);

    OXPERF_Init(window);
    for (int i = 0; i < 11; ++i) {
        Frame(20);
    }
    OXPERF_SetWindowTitle(window);
    char caption[256];
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_STREQ(caption, "LumiVex - fps 55 ave:57.5");
    // The kept caption stays the base, frame after frame.
    for (int i = 0; i < 11; ++i) {
        Frame(20);
    }
    OXPERF_SetWindowTitle(window);
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_STREQ(caption, "LumiVex - fps 50 ave:53.8");

    OXPERF_Exit();
    const std::string log = lvtest::ReadFile(UserFolder() + "/LumiVex.log");
    EXPECT_NE(log.find("\n FPS : Max[60.0] Min[50.0] Ave[53.8]\n"), std::string::npos) << log;
    DestroyWindow(window);
}

TEST_F(ProfilerTest, SectionsAreTimedFromTheTenthFrameAndClearedEachFrame)
{
    auto timedFrame = [](u64 updateMs) {
        OXPERF_BeginFrame();
        OXPERF_Begin("All", 0xC8505050);
        OXPERF_Begin("Update All", 0x800000FF);
        s_now += updateMs;
        OXPERF_End("Update All");
        s_now += 1;
        OXPERF_End("All");
    };
    for (int frame = 1; frame < 10; ++frame) {
        timedFrame(7);
        EXPECT_EQ(OXPERF_GetTime("Update All"), 0u) << "frame " << frame;
    }
    timedFrame(7);
    EXPECT_EQ(OXPERF_GetTime("Update All"), 7u);
    EXPECT_EQ(OXPERF_GetTime("All"), 8u);
    // A section opened twice in a frame adds up.
    OXPERF_Begin("Update All", 0x800000FF);
    s_now += 3;
    OXPERF_End("Update All");
    EXPECT_EQ(OXPERF_GetTime("Update All"), 10u);
    OXPERF_BeginFrame();
    EXPECT_EQ(OXPERF_GetTime("Update All"), 0u);
    EXPECT_EQ(OXPERF_GetTime("Never"), 0u);
}

} // namespace
