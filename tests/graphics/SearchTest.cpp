// The searches OXDX_Init and the device reset run, against scripted adapters:
// back-buffer size, depth format, anti-aliasing, vertical sync, vertex
// processing, the fallback device and the composition switch.
#include "ScriptedFixture.h"

#include "Debug/OrbLogger.h"
#include "Graphics/OrbGraphics.h"
#include "OrbSystem.h"
#include "port/module.h"

#include <gmock/gmock.h>

namespace lvtest {
namespace {

using SearchTest = ScriptedTest;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr UINT kImmediate = D3DPRESENT_INTERVAL_IMMEDIATE;
constexpr UINT kVSync = D3DPRESENT_INTERVAL_DEFAULT;

D3DDISPLAYMODE Mode(UINT width, UINT height, UINT refresh)
{
    return D3DDISPLAYMODE{width, height, refresh, D3DFMT_X8R8G8B8};
}

// The log written since `from` bytes.
std::string Since(const std::string& log, size_t from)
{
    // substr throws when the start lies past the end, so a log that has become shorter gives an
    // empty string instead.
    return log.size() > from ? log.substr(from) : std::string();
}

TEST_F(SearchTest, BackBufferSizeFromTheDisplayModeTheAspectAndTheAdapterModes)
{
    struct Case {
        const char* what;
        bool fullScreen;
        u32 displayMode;
        u32 aspect;
        std::vector<D3DDISPLAYMODE> modes;
        UINT width;
        UINT height;
        u32 displayModeAfter;
        const char* logged;
    };
    // The logs show display mode 1 as 640 x 480 and mode 3 as 1024 x 768. In the second row 1280 x
    // 720 is exactly 16:9 but lower than 768, and 1366 x 768 has a ratio of 1.7786, just off
    // 1.7778. In the third, 800 x 600 drops out for its 75 Hz, and 1280 x 1024 comes before the
    // equally wide 1280 x 720. In the fourth, the aspect makes 1280 x 960 win over the 1280 x 720
    // listed first.
    const Case cases[] = {
        {"a window takes the table size without looking at modes", false, 8, 4, {Mode(800, 600, 60)}, 1280, 720, 8,
         "□ 設定解像度: [1280x720] : Present[-2147483648]"},
        {"16:9 fails on both modes, then the unrestricted pass takes 1366 x 768", true, 3, 4,
         {Mode(1280, 720, 60), Mode(1366, 768, 60)}, 1366, 768, 3, "  アスペクト比指定失敗。再設定"},
        {"the narrowest 59/60 Hz mode wins, the first of equal widths", true, 1, 0,
         {Mode(1920, 1080, 60), Mode(800, 600, 75), Mode(1280, 1024, 59), Mode(1280, 720, 60)}, 1280, 1024, 1,
         "使用可能な解像度設定 [640x480] → [1280x1024] : Present[-2147483648]"},
        {"an aspect that some mode has is kept", true, 1, 1,
         {Mode(1280, 720, 60), Mode(1280, 960, 60), Mode(1366, 768, 60)}, 1280, 960, 1, "\tID: 1 [1280×960]"},
        {"only 75 Hz modes: 640 x 480 and display mode 1", true, 3, 0, {Mode(1024, 768, 75), Mode(1280, 1024, 75)},
         640, 480, 1, "使用可能な解像度が見つからなかった  [1024x768] → [640x480]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mScript.modes = c.modes;
        // The flags are assigned whole, so a full-screen bit from an earlier row cannot carry over
        // into a windowed one.
        Settings().mFlags = c.fullScreen ? Orb::SYSTEM_FLAG_FULLSCREEN : 0u;
        // Set again for every row because the search may rewrite it: the last row goes in with 3
        // and comes out with 1.
        Settings().setResolution(c.displayMode);
        Settings().mAspectType = c.aspect;
        // The log keeps growing through the loop. Marking its length here stops a line written by
        // an earlier row from satisfying this one.
        const size_t logStart = Log().size();
        mCalls.Clear();
        ASSERT_TRUE(InitScripted());
        const D3DPRESENT_PARAMETERS& pp = *OXDX_GetPresentParameters();
        EXPECT_EQ(pp.BackBufferWidth, c.width);
        EXPECT_EQ(pp.BackBufferHeight, c.height);
        EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
        // The refresh rate stays at 0, the default, even where a 59 Hz mode was chosen: the rate
        // filters modes but is not passed on.
        EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
        EXPECT_EQ(Settings().mDisplayMode, c.displayModeAfter);
        const std::string log = Since(Log(), logStart);
        EXPECT_THAT(log, HasSubstr(c.logged));
        if (!c.fullScreen) {
            EXPECT_EQ(mCalls.Count("EnumAdapterModes"), 0u);
            EXPECT_THAT(log, Not(HasSubstr("使用可能解像度検索")));
        } else {
            // The logged number is that of all modes offered, not of the usable ones: the third
            // row logs 4 although its 75 Hz mode cannot be chosen.
            EXPECT_THAT(log, HasSubstr(FormatString("使用可能解像度検索 : [%zu]", c.modes.size())));
        }
        // Without a wanted aspect there is no ratio to give up, so the message must stay away even
        // in the row where no mode fits.
        if (c.aspect == 0) {
            EXPECT_THAT(log, Not(HasSubstr("アスペクト比指定失敗")));
        }
        // Each row needs a fresh initialisation, so the device goes before the script and settings
        // change.
        OXDX_Release();
    }
}

TEST_F(SearchTest, DepthFormatInTheEnginesOrderOfPreference)
{
    struct Case {
        std::vector<D3DFORMAT> offered;
        D3DFORMAT chosen;
        bool found;
        const char* logged;
    };
    // The first two rows offer the less wanted format first, so taking the adapter's first answer
    // would fail. D32 alone counts as nothing found, and the caller is still left with D16.
    const Case cases[] = {
        {{D3DFMT_D16, D3DFMT_D24S8}, D3DFMT_D24S8, true, " □ Depth Format [D3DFMT_D24S8]\n"},
        {{D3DFMT_D15S1, D3DFMT_D24X4S4}, D3DFMT_D24X4S4, true, " □ Depth Format [D3DFMT_D24X4S4]\n"},
        {{D3DFMT_D16}, D3DFMT_D16, true, " □ Depth Format [D3DFMT_D16]\n"},
        {{D3DFMT_D32}, D3DFMT_D16, false, "HALモードで使用できるフォーマットが見つかりませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        mScript.depthFormats = c.offered;
        const size_t logStart = Log().size();
        ASSERT_TRUE(InitScripted()) << "creation goes on without a depth format";
        EXPECT_EQ(OXDX_GetPresentParameters()->AutoDepthStencilFormat, c.chosen);
        D3DFORMAT again = D3DFMT_UNKNOWN;
        // InitScripted succeeds in every row, so only a direct call shows whether a format was
        // found. Starting from D3DFMT_UNKNOWN proves that the search itself writes D16 in the
        // failing row.
        EXPECT_EQ(OXDX_SearchDepthFormat(&again, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8), c.found);
        EXPECT_EQ(again, c.chosen);
        EXPECT_THAT(Since(Log(), logStart), HasSubstr(c.logged));
        OXDX_Release();
    }
}

TEST_F(SearchTest, AntialiasingStepsDownToWhatBothBuffersTake)
{
    mScript.maxSamples = 4;
    ASSERT_TRUE(InitScripted());
    // This must be a reference: OXDX_CheckAntialias works on the engine's own present parameters,
    // and a copy would show neither its results nor the cleared flag.
    D3DPRESENT_PARAMETERS& pp = *OXDX_GetPresentParameters();

    // 8 samples asked, 4 offered: 8 to 5 are refused, 4 is checked for the
    // back buffer and the depth buffer.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    mCalls.Clear();
    EXPECT_EQ(OXDX_CheckAntialias(8), S_OK);
    EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    // Quality is counted from 0, so a single offered level means quality 0.
    EXPECT_EQ(pp.MultiSampleQuality, 0u) << "one quality level";
    // Direct3D 9 does not allow a lockable back buffer with multisampling, so the flag set above
    // has to go once a sample count is chosen.
    EXPECT_EQ(pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, 0u);
    std::vector<std::uint64_t> tried;
    for (const D3D9Call& call : mCalls.calls) {
        if (call.method == "CheckDeviceMultiSampleType") {
            // The fifth argument of CheckDeviceMultiSampleType is the sample type being asked
            // about.
            tried.push_back(call.args[4]);
        }
    }
    // A type refused for the back buffer is not asked about for the depth buffer, so 8 to 5 appear
    // once each and only 4 appears twice.
    EXPECT_EQ(tried, (std::vector<std::uint64_t>{8, 7, 6, 5, 4, 4}));
    EXPECT_THAT(Log(), HasSubstr("□ MSAA USABLE [Type:D3DMULTISAMPLE_4_SAMPLES Quality:0]\n"));

    // Off asks nothing.
    mCalls.Clear();
    EXPECT_EQ(OXDX_CheckAntialias(0), S_OK);
    EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(mCalls.Count("CheckDeviceMultiSampleType"), 0u);
    EXPECT_THAT(Log(), HasSubstr("□ MSAA OFF\n"));
    OXDX_Release();

    // Nothing taken, NONMASKABLE tried on the way down: off, and the refusal.
    mScript.maxSamples = 0;
    Settings().mAntialiasType = 1; // 2 samples
    mCalls.Clear();
    ASSERT_TRUE(InitScripted()) << "creation goes on without multisampling";
    tried.clear();
    for (const D3D9Call& call : mCalls.calls) {
        if (call.method == "CheckDeviceMultiSampleType") {
            tried.push_back(call.args[4]);
        }
    }
    // Setting 1 starts the search at 2 samples. It ends after 1, the value of
    // D3DMULTISAMPLE_NONMASKABLE, since having no multisampling needs no check.
    EXPECT_EQ(tried, (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(OXDX_GetPresentParameters()->MultiSampleType, D3DMULTISAMPLE_NONE);
    // Initialisation goes on despite the refusal and does not pass it back, so the search is
    // called directly to see its result.
    EXPECT_EQ(OXDX_CheckAntialias(2), D3DERR_NOTAVAILABLE);
    EXPECT_THAT(Log(), HasSubstr("□ MSAA NG [D3DERR_NOTAVAILABLE]\n"));
}

TEST_F(SearchTest, VerticalSyncInFullScreenOrOnA59Or60HzDesktop)
{
    struct Case {
        bool vsync;
        bool fullScreen;
        UINT refresh;
        UINT interval;
    };
    // The desktop's rate matters only in a window: the last two rows share a 75 Hz desktop, and
    // the full-screen one still gets vertical sync.
    const Case cases[] = {
        {false, false, 60, kImmediate}, {false, true, 60, kImmediate}, {true, false, 60, kVSync},
        {true, false, 59, kVSync},      {true, false, 75, kImmediate}, {true, true, 75, kVSync},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vsync " << c.vsync << " full screen " << c.fullScreen << " at "
                                        << c.refresh << " Hz");
        mScript.desktop.RefreshRate = c.refresh;
        // The one mode stays at 60 Hz, so full-screen rows find a usable size and the desktop's
        // rate is the only refresh rate that varies.
        mScript.modes = {Mode(1024, 768, 60)};
        Settings().mFlags = (c.vsync ? Orb::SYSTEM_FLAG_VSYNC : 0u) | (c.fullScreen ? Orb::SYSTEM_FLAG_FULLSCREEN : 0u);
        const size_t logStart = Log().size();
        ASSERT_TRUE(InitScripted());
        EXPECT_EQ(OXDX_GetPresentParameters()->PresentationInterval, c.interval);
        // Compares two truths, so the log line must appear in the rows with vertical sync and must
        // be absent from the others.
        EXPECT_EQ(Since(Log(), logStart).find("VSYNC有効") != std::string::npos, c.interval == kVSync);
        OXDX_Release();
    }
}

TEST_F(SearchTest, VertexProcessingFollowsTheShaderVersion)
{
    // The two versions lie on either side of the limit: 1.1 still gets mixed vertex processing,
    // and 1.0 falls back to software.
    for (const auto& [version, flags] :
         {std::pair{D3DVS_VERSION(1, 1), D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
          std::pair{D3DVS_VERSION(1, 0), D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED}}) {
        mScript.vertexShaderVersion = version;
        mCalls.Clear();
        ASSERT_TRUE(InitScripted());
        ASSERT_EQ(mCalls.Count("CreateDevice"), 1u);
        // The whole recorded line is compared, so the device type and the 320 x 240 size are held
        // fixed along with the flags.
        EXPECT_EQ(Calls("CreateDevice"),
                  FormatString("CreateDevice(0, %u, %u, 320, 240, 0)\n", static_cast<unsigned>(D3DDEVTYPE_HAL),
                               static_cast<unsigned>(flags)));
        OXDX_Release();
    }
}

TEST_F(SearchTest, AFailedHardwareDeviceIsAWarningAndTheReferenceDeviceIsTried)
{
    // Only the first creation fails, so the second attempt gets a device.
    mScript.failCreateDevice = 1;
    ASSERT_TRUE(InitScripted());
    // The order of the lines matters: hardware first, then the reference device, whose flags are
    // software vertex processing alone.
    EXPECT_EQ(Calls("CreateDevice"),
              FormatString("CreateDevice(0, %u, %u, 320, 240, 0)\nCreateDevice(0, %u, %u, 320, 240, 0)\n",
                           static_cast<unsigned>(D3DDEVTYPE_HAL),
                           static_cast<unsigned>(D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED),
                           static_cast<unsigned>(D3DDEVTYPE_REF),
                           static_cast<unsigned>(D3DCREATE_SOFTWARE_VERTEXPROCESSING)));
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("[警告 #"));
    EXPECT_THAT(log, HasSubstr("DirectX Error : CreateDevice is D3DERR_NOTAVAILABLE!!"));
    EXPECT_THAT(log, HasSubstr("ソフトウェア T&Lで試してみます。"));
    ASSERT_NE(OXDX_GetDevice(), nullptr);
    EXPECT_EQ(mCalls.Count("SetFVF", 0x42), 1u) << "the fallback device gets the default state";
}

using SearchDeathTest = SearchTest;

// GoogleTest runs suites whose names end in DeathTest before the others, and the alias gives the
// same fixture such a name.
TEST_F(SearchDeathTest, BothDevicesFailingIsAnError)
{
    // This style starts the test program again for the child process instead of carrying on from a
    // bare fork, so the fixture is set up afresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two failures use up both the hardware and the reference attempt, which leaves nothing to
    // fall back on.
    mScript.failCreateDevice = 2;
    EXPECT_DEATH(InitScripted(), "Direct3Dデバイスの生成に失敗しました。D3DERR_NOTAVAILABLE");
}

IDirect3D9* NoDirect3D(UINT)
{
    return nullptr;
}

TEST_F(SearchTest, NoDirect3DIsAFailureTheShellReports)
{
    // The hook is set by hand because InitScripted would install its own in its place. The
    // fixture's TearDown removes this one too.
    D3D9_SetDirect3DCreateHook(NoDirect3D);
    EXPECT_FALSE(OXDX_Init(mWindow));
    EXPECT_EQ(OXDX_GetDevice(), nullptr);
    EXPECT_THAT(Log(), HasSubstr("Direct3DCreate9 is Failed!!"));
}

TEST_F(SearchTest, CompositionIsSwitchedOffWhereTheSystemOffersTheSwitch)
{
    // Without the library nothing happens and nothing is said.
    Settings().mFlags = Orb::SYSTEM_FLAG_NO_COMPOSITION;
    ASSERT_TRUE(InitScripted());
    EXPECT_THAT(Log(), Not(HasSubstr("Windows Aero")));
    OXDX_Release();

    // The folder must be set before the library is loaded, so that the name leads to the fake one.
    OS_SetLibraryFolder(DWMAPI_FAKE_DIR);
    HMODULE fake = LoadLibraryA("dwmapi.dll");
    ASSERT_NE(fake, nullptr);
    // The exports are variables, not functions, so their addresses are read as data and show the
    // current values each time they are followed.
    int* calls = reinterpret_cast<int*>(GetProcAddress(fake, "FakeDwm_Calls"));
    UINT* action = reinterpret_cast<UINT*>(GetProcAddress(fake, "FakeDwm_LastAction"));
    ASSERT_TRUE(calls && action);
    // The counter is never cleared, so the expected numbers add up: a plain window adds none, full
    // screen one, and the composition flag one more. Adding 0u makes each flag a plain unsigned,
    // as the pairs in the list must share one type.
    for (const auto& [flags, expectedCalls] : {std::pair{0u, 0}, std::pair{Orb::SYSTEM_FLAG_FULLSCREEN + 0u, 1},
                                               std::pair{Orb::SYSTEM_FLAG_NO_COMPOSITION + 0u, 2}}) {
        Settings().mFlags = flags;
        ASSERT_TRUE(InitScripted());
        EXPECT_EQ(*calls, expectedCalls) << "flags " << flags;
        OXDX_Release();
    }
    EXPECT_EQ(*action, 0u) << "DWM_EC_DISABLECOMPOSITION";
    EXPECT_THAT(Log(), HasSubstr("Windows Aeroを無効化"));
    OS_SetLibraryFolder(nullptr);
}

} // namespace
} // namespace lvtest
