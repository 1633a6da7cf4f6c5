// The letterbox window on the offscreen device.
#include "KivFixture.h"

#include "Main/Demo/Main_DemoWindow.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "SaveData.h"

#include <gtest/gtest.h>

namespace {

class DemoDrawTest : public lvtest::KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        Demo_Reset();
        GameConfig = ConfigRecord{};
        GameConfig.optionFlags = CONFIG_OPTION_PORTRAITS;
    }

    // Brightness of the pixel at a point of the 640 x 480 screen.
    u32 Drawn(f32 windowAlpha, u32 x, u32 y)
    {
        DemoState.windowAlpha = windowAlpha;
        Begin(0xFFFFFFFF);
        mDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
        Demo_Draw();
        const auto pixels = End();
        const lvtest::Pixel p = At(pixels, x * mWidth / 640, y * mHeight / 480);
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    }
};

TEST_F(DemoDrawTest, BarsFollowTheWindowFade)
{
    DemoState.flags = DF_RUN;
    EXPECT_EQ(Drawn(255.0f, 320, 20), 0u) << "top bar";
    EXPECT_EQ(Drawn(255.0f, 320, 460), 0u) << "bottom bar";
    EXPECT_EQ(Drawn(255.0f, 320, 240), 765u) << "the scene between the bars";
    EXPECT_EQ(Drawn(0.5f, 320, 20), 765u) << "no window at 0.5 or below";
}

} // namespace
