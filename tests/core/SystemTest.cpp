/*
 * Tests the settings object: its defaults, the values it derives, its table lookups and the rule
 * that one instance exists at a time. Construction registers the instance and destruction clears
 * it, so each test lets its object go before another is built. The constructor takes the language
 * from the environment, which the fixture therefore sets beforehand. Changes of resolution are
 * logged, and one test follows them by their line numbers in the log.
 */
#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

namespace {

using Orb::System;

class SystemTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        // LC_ALL takes precedence over LANG, so it has to go for LANG to decide the language.
        unsetenv("LC_ALL");
        setenv("LANG", "en_US.UTF-8", 1);
    }
};

TEST_F(SystemTest, AFreshObjectHoldsTheDefaultSettingsAndTheUsersLanguage)
{
    // The locale numbers are the Windows ones for Japanese and US English. LANG must be set before
    // the object is built, as each round checks a fresh one.
    for (const auto& [lang, lcid, language] : {std::tuple{"ja_JP.UTF-8", 1041u, 0u}, {"en_US.UTF-8", 1033u, 1u}}) {
        setenv("LANG", lang, 1);
        EXPECT_EQ(System::getInstance(), nullptr);
        std::unique_ptr<System> system(new System);
        EXPECT_EQ(System::getInstance(), system.get());
        EXPECT_EQ(System::mpInstance, system.get());
        EXPECT_EQ(system->mLcid, lcid) << lang;
        EXPECT_EQ(system->mLanguage, language) << lang;
        EXPECT_EQ(system->mFlags, 0u);
        EXPECT_EQ(system->checkFlag(Orb::SYSTEM_FLAG_SOUND_FX), 0u);
        EXPECT_EQ(system->mFrameRate, 60u);
        EXPECT_EQ(system->mDisplayMode, 1u);
        EXPECT_EQ(system->mBaseWidth, 960u);
        EXPECT_EQ(system->mBaseHeight, 720u);
        // A rate is the mode's size divided by the base size; mode 1 is 640*480, so both rates are
        // 0.667.
        EXPECT_FLOAT_EQ(system->mRateX, 640.0f / 960.0f);
        EXPECT_FLOAT_EQ(system->mRateY, 480.0f / 720.0f);
        EXPECT_EQ(system->getAspectWidth(), -1);
        EXPECT_EQ(system->getAspectHeight(), -1);
        EXPECT_EQ(system->mAntialiasType, 0u);
        EXPECT_EQ(system->getTextureFilter(), Orb::TextureFilterTable[1]);
        EXPECT_EQ(System::getSoundChannelCount(system->mSoundChannelType), 32u);
        for (u32 volume : system->mVolume) {
            EXPECT_EQ(volume, 100u);
        }
        const u32 masks[5] = {1, 2, 0x40, 0x80, 0x100};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(system->mPadButtonMask[i], masks[i]);
        }
        EXPECT_EQ(system->mCoreCount, 1u);
        // Destroying the object must clear the instance pointer, which the next round expects to
        // be null before it builds its own.
        system.reset();
        EXPECT_EQ(System::getInstance(), nullptr);
    }
}

TEST_F(SystemTest, SetResolutionStoresTheModeAndLogsItsSizeAndRates)
{
    System system;
    system.setResolution(8);
    EXPECT_EQ(system.mDisplayMode, 8u);
    // Mode 8 is 1280*720 on a base of 960*720, so only the horizontal rate differs from 1.
    EXPECT_FLOAT_EQ(system.mRateX, 1280.0f / 960.0f);
    EXPECT_FLOAT_EQ(system.mRateY, 1.0f);
    EXPECT_TRUE(system.isWideMode());

    // The mode comes from the configuration file: one outside the table
    // falls back to mode 1.
    system.setResolution(10);
    EXPECT_EQ(system.mDisplayMode, 1u);
    EXPECT_FLOAT_EQ(system.mRateX, 640.0f / 960.0f);

    const std::string log = Log();
    const std::size_t construction = log.find(") setResolution: 1, 640*480, Rate(X:0.667, Y:0.667)\n");
    const std::size_t eight = log.find(") setResolution: 8, 1280*720, Rate(X:1.333, Y:1.000)\n");
    // Construction logs #000 and mode 8 logs #001, which makes the warning #002. The searches
    // below start from it because construction has already logged the same line for mode 1.
    const std::size_t refused = log.find("[警告 #002]");
    EXPECT_NE(construction, std::string::npos);
    EXPECT_NE(eight, std::string::npos);
    ASSERT_NE(refused, std::string::npos);
    EXPECT_NE(log.find("[10]", refused), std::string::npos);
    EXPECT_NE(log.find(") setResolution: 1, 640*480", refused), std::string::npos);

    // Base sizes change the rates only when they are recomputed.
    system.setBaseSize(640, 480);
    EXPECT_FLOAT_EQ(system.mRateX, 640.0f / 960.0f);
    // 640 / 640 and 480 / 480 give 1; until this call the rates still belong to the old base size.
    system.updateRate();
    EXPECT_FLOAT_EQ(system.mRateX, 1.0f);
    EXPECT_FLOAT_EQ(system.mRateY, 1.0f);
}

TEST_F(SystemTest, AntialiasTypeIsTheIndexOfAKnownSampleCount)
{
    System system;
    struct Case {
        u32 count;
        u32 result;
        u32 stored;
    };
    // The order of the cases matters, as they share one object. 8 stores index 4, then the unknown
    // count 3 returns 0 but leaves the 4 in place. A result of 0 therefore stands both for a count
    // of 0 and for a refused one.
    for (const Case& c : {Case{8, 4, 4}, Case{3, 0, 4}, Case{16, 5, 5}, Case{0, 0, 0}, Case{32, 0, 0}}) {
        EXPECT_EQ(system.setAntialiasType(c.count), c.result) << c.count;
        EXPECT_EQ(system.mAntialiasType, c.stored) << c.count;
    }
}

TEST_F(SystemTest, WideModesAreTheSixteenByNineSizes)
{
    System system;
    for (u32 mode = 0; mode < Orb::DISPLAY_MODE_COUNT; ++mode) {
        system.setResolution(mode);
        // Modes 0 to 5 are not wide and those from 6 on are, so a mode inserted in the table would
        // move this limit.
        EXPECT_EQ(system.isWideMode(), mode >= 6) << mode;
    }
}

TEST_F(SystemTest, TableLookupsOutsideATableGiveTheFieldsDefaultEntry)
{
    System system;
    system.mAspectType = 4;
    EXPECT_EQ(system.getAspectWidth(), 16);
    EXPECT_EQ(system.getAspectHeight(), 9);
    // The fields are written directly, without a setter to check them, so the lookup itself has to
    // catch an index outside its table.
    system.mAspectType = 6;
    EXPECT_EQ(system.getAspectWidth(), -1);
    system.mTextureFilter = 2;
    EXPECT_EQ(system.getTextureFilter(), Orb::TextureFilterTable[2]);
    system.mTextureFilter = 0xFFFFFFFFu;
    EXPECT_EQ(system.getTextureFilter(), Orb::TextureFilterTable[1]);
    EXPECT_EQ(System::getMultiSample(5), 16u);
    // Index 6 is just past the last entry. The fallbacks in this test equal what a fresh object
    // gives: 0 samples, a width of 640 and 32 channels.
    EXPECT_EQ(System::getMultiSample(6), 0u);
    EXPECT_EQ(System::getDisplayMode(9).width, 1920u);
    EXPECT_EQ(System::getDisplayMode(10).width, 640u);
    EXPECT_EQ(System::getSoundChannelCount(6), 64u);
    EXPECT_EQ(System::getSoundChannelCount(7), 32u);
    EXPECT_EQ(Orb::DisplayModeTable[Orb::DISPLAY_MODE_COUNT].width, 0xFFFFFFFFu); // end mark
}

TEST_F(SystemTest, ASecondInstanceFailsItsCheck)
{
    // In this style the child runs the test again from the start, so it builds its own first
    // object before the second one fails the check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    System system;
    EXPECT_DEATH({ System second; }, "Already instance constructed");
}

} // namespace
