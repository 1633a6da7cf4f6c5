// The reports gathered on the machine that runs the tests.
#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "GraphicsSupport.h"
#include "OrbSystem.h"
#include "SoundDS/OrbDSound.h"
#include "Utility/OrbDirectXDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// The engine settings, a window and (where a test opens it) the device.
class MachineReportTest : public lvtest::GraphicsTest { };

TEST_F(MachineReportTest, TheStartUpReportsDescribeThisMachine)
{
    Orb::System& system = Settings();
    // The reader is not deleted here. By the end of the two report calls it must be gone, as the
    // null check on mpInstance shows, so the pointer must not be used after them.
    Orb::DirectXDialog* reader = new Orb::DirectXDialog();
    ASSERT_TRUE(reader->Initialize());
    reader->ReadInfo();
    EXPECT_THAT(reader->getDirectXVersion(), ContainsRegex("^OpenGL [0-9]"));
    // Copied into a string because the reader no longer exists when the log is compared.
    const std::string displayMemory = reader->getDisplayMemory();
    EXPECT_THAT(displayMemory, ContainsRegex("^([0-9]+ MB|n/a)$"));

    ASSERT_TRUE(OpenDevice());
    // The expected graphics lines are built from the adapter's own description and driver, so the
    // test fixes no hardware name.
    D3DADAPTER_IDENTIFIER9 adapter{};
    ASSERT_EQ(OXDX_GetDirect3D()->GetAdapterIdentifier(0, 0, &adapter), D3D_OK);
    EXPECT_TRUE(system.printSystemInfo());
    // 13 is the number the report gives for the Linux platform.
    EXPECT_EQ(system.mOsType, 13u);
    EXPECT_GE(system.mCoreCount, 1u);
    EXPECT_TRUE(system.printSoundDeviceInfo());
    EXPECT_EQ(Orb::DirectXDialog::mpInstance, nullptr);

    const std::string log = Log();
#if defined(__x86_64__) || defined(__aarch64__)
    // The pattern fixes the bitness at 64, so it is built only for 64-bit targets.
    EXPECT_THAT(log, ContainsRegex("\n  Linux \\[64bit\\] .*  \\[[0-9]+\\.[0-9]+ Build [0-9]+\\]\n"));
#endif
    EXPECT_THAT(log, HasSubstr("\n【 DirectX 】\n  " + std::string("OpenGL ")));
    EXPECT_THAT(log, HasSubstr("\n【 CPU 】\n"));
#if defined(__x86_64__)
    // Vendor and processor name come from CPUID, an x86 instruction, so other processors skip
    // these lines.
    EXPECT_THAT(log, ContainsRegex("\n  ベンダー         : [^\n]+\n  CPU名称          : [^\n]+\n"));
    // The leading digit may not be zero, so the 0.00 of an unmeasured clock fails.
    EXPECT_THAT(log, ContainsRegex("\n  クロック数       : [1-9][0-9]*\\.[0-9][0-9]\\[MHz\\]\n"));
#endif
    EXPECT_THAT(log, ContainsRegex("\n  物理メモリ : +[0-9]+ / *[1-9][0-9]*\\[MB\\]\n"));
    EXPECT_THAT(log, HasSubstr(std::string("\n【 VGA 】\n\n □ グラフィックスチップ\n  ") + adapter.Description +
                               "\n  Driver : " + adapter.Driver + "  version["));
    EXPECT_THAT(log, HasSubstr("\n  VRAM                     : " + displayMemory + "\n"));
    EXPECT_THAT(log, HasSubstr("\n □ ディスプレイモード\n"));
    // No sound layer was started.
    EXPECT_THAT(log, HasSubstr("\n【 Sound 】\n  System  : DirectSound\n  Sound System Disable!\n"));
}

#if defined(__x86_64__)
TEST_F(MachineReportTest, AClockMeasuredBesideTheStartUpHoldsTheReportUntilItsSecondIsOver)
{
    Orb::System& system = Settings();
    ASSERT_TRUE(OpenDevice());
    // Cleared so that the later check proves printSystemInfo fills it in.
    system.mCoreCount = 0;
    // Has to come before printSystemInfo; the running measurement is what holds the text back.
    system.beginClockMeasurement();
    EXPECT_TRUE(system.printSystemInfo());
    // The settings are there at once; the text waits for the clock.
    EXPECT_EQ(system.mOsType, 13u);
    EXPECT_GE(system.mCoreCount, 1u);
    EXPECT_THAT(Log(), Not(HasSubstr("PCスペック")));
    // With true the call must leave the finished text in the log by the time it returns, as the
    // log is read straight after.
    EXPECT_TRUE(system.finishSystemInfo(true));
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("\n【 CPU 】\n"));
    EXPECT_THAT(log, ContainsRegex("\n  クロック数       : [1-9][0-9]*\\.[0-9][0-9]\\[MHz\\]\n"));
    EXPECT_THAT(log, HasSubstr("\n【 VGA 】\n"));
    // Printed once.
    EXPECT_TRUE(system.finishSystemInfo(false));
    EXPECT_EQ(Log(), log);
}
#endif

TEST_F(MachineReportTest, TheSoundReportNamesTheOutputDeviceOnceSoundRuns)
{
    Orb::System& system = Settings();
    OXSND_Init(nullptr, 16, 4);
    ASSERT_NE(OXSND_GetDirectSound(), nullptr);
    // Has to run between OXSND_Init and OXSND_Release; without a running sound layer the same call
    // reports the sound system as disabled.
    EXPECT_TRUE(system.printSoundDeviceInfo());
    OXSND_Release();
    EXPECT_THAT(Log(), ContainsRegex("\n【 Sound 】\n  System  : DirectSound\n  WaveOut : [^\n]+\n"));
}

} // namespace
