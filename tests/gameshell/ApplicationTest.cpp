// The shell's start-up, frames, device-loss recovery, window-mode switch,
// Escape and shut-down, in-process on the offscreen device.
#include "Application.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_2DObject.h"
#include "KIV/KIV_Input.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "OrbSystem.h"
#include "SaveData.h"
#include "System.h"
#include "Title/Title_Step.h"
#include "TestSupport.h"
#include "port/d3d9.h"
#include "port/os.h"
#include "port/sync.h"
#include "port/window.h"
#include "ProgramSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the whole program shell in-process and checks it from outside, through its globals, its log
// and the files it leaves. Apart from the small checks at the end, a test builds an Application,
// initializes it, starts a game if it needs one and then steps single frames or sends window
// messages by hand. Faults come from the D3D9_Test hooks, and message boxes go to a counter or a
// recorder instead of the screen. The shell keeps its state in globals, so a test that got through
// Initialize must run the loop to WM_QUIT and then call Release before the next one starts.
class ApplicationTest : public lvtest::UserFolderTest {
protected:
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // What the title does to start a game.
    static void StartGame(u32 flags, u32 stage, s32 replayIndex)
    {
        // The running process lets go of its things before the game sets up its own. ProcessMode
        // comes last, so the next frame already finds a game that is set up.
        System_ReleaseProcess();
        Main_Initialize(flags, stage, 0, replayIndex);
        ProcessMode = PROCESS_GAME;
    }
    // Closes the window and runs the loop to its WM_QUIT.
    static int CloseAndRun(Orb::Application& application)
    {
        // PostMessageA only queues the message, so nothing happens until Run takes it out. The
        // wParam of the closing WM_QUIT is the program's exit code.
        PostMessageA(MainWindow, WM_CLOSE, 0, 0);
        MSG msg{};
        application.Run(&msg);
        return static_cast<int>(msg.wParam);
    }
};

// The inner block destroys the application before the log and the save files are read, so they are
// judged as a finished run leaves them.
TEST_F(ApplicationTest, StartsRunsFramesAndShutsDownInOrderWritingTheSaveFiles)
{
    {
        Orb::Application application(ProductName);
        ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
        EXPECT_EQ(ApplicationPtr, &application);
        EXPECT_NE(MainWindow, nullptr);
        EXPECT_EQ(FrameStep, FRAME_STEP_DEFAULT);
        EXPECT_EQ(ProcessMode, PROCESS_TITLE);
        EXPECT_FALSE(CommandLineWords.empty());
        lvtest::RunFrames(application, 10);
        EXPECT_EQ(FrameCounter, 10u) << "the title runs";

        StartGame(0, 0, -1);
        lvtest::RunFrames(application, 30);
        // The application's own counter runs on over the change of process, 10 title frames and 30
        // game frames, while FrameCounter began again at 0 with the game.
        EXPECT_EQ(application.mFrameCounter, 40u);
        EXPECT_EQ(FrameCounter, 30u);
        EXPECT_EQ(StageFrame, 1u) << "the stage's opening cut-scene holds the stage frame";
        EXPECT_EQ(DemoState.id, 1);
        ASSERT_NE(SceneWorkTexture, nullptr);
        EXPECT_NE(SceneWorkTexture->texture, nullptr);

        EXPECT_EQ(CloseAndRun(application), 0);
        EXPECT_EQ(RunningFlag, 0);
        application.Release();
        EXPECT_EQ(ApplicationPtr, nullptr);
    }
    const std::string log = Log();
    size_t at = 0;
    // Each line is looked for from the place of the one before, which checks the order as well as
    // the presence. The leading ") " matters: without it the last entry would also match the tail
    // of the line about the finished release.
    for (const char* line : {") version : 208\n", ") システム初期化開始...\n", ") SteamAPI_Init: ", ") システム初期化終了\n",
                             ") ゲームプロセス開始...\n", ") システム解放開始...\n", ") システム解放終了\n", ") 終了\n"}) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << log;
        // A missing line leaves the position where it was, so the lines after it are still checked
        // and one gap does not fail them all.
        at = found == std::string::npos ? at : found;
    }
    EXPECT_FALSE(lvtest::ReadFile(UserFolder() + "/DATA/config.dat").empty());
    EXPECT_FALSE(lvtest::ReadFile(UserFolder() + "/DATA/ranking.dat").empty());
}

TEST_F(ApplicationTest, RecoversALostDeviceAndRemakesTheScreenCopy)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(0, 0, -1);
    lvtest::RunFrames(application, 2);

    // The argument is how many more times the device answers that it is still lost before it is
    // ready for a reset.
    D3D9_TestLoseDevice(1);
    lvtest::RunFrames(application, 1); // Present fails, the device is still lost
    EXPECT_EQ(DeviceLostFlag, 1);
    EXPECT_EQ(DeviceLostRetries, 1u);
    EXPECT_TRUE(Logged(") IDirect3DDevice9::TestCooperativeLevel is "));

    lvtest::RunFrames(application, 1); // ready for a reset: the owners let go and come back
    EXPECT_TRUE(Logged(") デバイスロストしました。\n"));
    EXPECT_TRUE(Logged(") デバイスロスト復旧\n")) << Log();
    EXPECT_EQ(DeviceLostFlag, 0);
    EXPECT_EQ(DeviceLostRetries, 0u);
    ASSERT_NE(SceneWorkTexture, nullptr);
    EXPECT_NE(SceneWorkTexture->texture, nullptr);

    // Two more frames show that the recovered device presents again and does not fall back into
    // the lost state.
    lvtest::RunFrames(application, 2);
    EXPECT_EQ(DeviceLostFlag, 0);
    CloseAndRun(application);
    application.Release();
}

// Kept outside the tests because the hook is a free function with no fixture to write to. It lives
// on from test to test, so a count starts from a known value only where a test sets it.
int s_boxes = 0;
// Answers IDOK at once, as if the player had closed the box, so the code that asked goes on
// without waiting.
int CountBox(const char*, const char*, UINT)
{
    ++s_boxes;
    return IDOK;
}

TEST_F(ApplicationTest, ADeviceThatStaysLostLogsTwiceThenShowsTheBoxEachTime)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    OS_SetMessageBoxHook(CountBox);
    // Each frame asks twice: before drawing and after the failed Present.
    D3D9_TestLoseDevice(8);
    const std::string line = "IDirect3DDevice9::TestCooperativeLevel is ";
    // Counts the log entries of one kind whose message begins with the given line. From each hit
    // it goes to the next ')' and skips two characters, the bracket and the blank, to reach the
    // message; the same text further along in a message does not count.
    auto count = [&](const std::string& kind) {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(kind); at != std::string::npos; at = log.find(kind, at + 1)) {
            n += log.compare(log.find(')', at) + 2, line.size(), line) == 0 ? 1 : 0;
        }
        return n;
    };
    // The first two lost frames write one log entry each and show no box. From the third on each
    // frame shows a box, so after four frames there are 4 retries but only 2 boxes.
    lvtest::RunFrames(application, 2);
    EXPECT_EQ(count("[ログ #"), 2);
    EXPECT_EQ(s_boxes, 0);
    lvtest::RunFrames(application, 2);
    EXPECT_EQ(DeviceLostRetries, 4u);
    EXPECT_EQ(s_boxes, 2) << Log();
    lvtest::RunFrames(application, 1); // ready for the reset now
    EXPECT_EQ(DeviceLostFlag, 0);
    OS_SetMessageBoxHook(nullptr);
    CloseAndRun(application);
    application.Release();
}

TEST_F(ApplicationTest, AnaglyphTargetsLetGoForAResetAndComeBack)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    // The flag has to be set before StartGame, as the eye textures are expected right after it,
    // before any frame has run.
    GameConfig.flags |= CONFIG_FLAG_ANAGLYPH;
    StartGame(0, 0, -1);
    ASSERT_NE(AnaglyphTargets.backBuffer, nullptr);
    EXPECT_NE(AnaglyphTargets.eyeTexture[0], nullptr);
    EXPECT_NE(AnaglyphTargets.eyeTexture[1], nullptr);
    lvtest::RunFrames(application, 2);

    D3D9_TestLoseDevice(0); // ready for a reset at once
    lvtest::RunFrames(application, 1);
    EXPECT_TRUE(Logged(") デバイスロスト復旧\n")) << Log();
    EXPECT_NE(AnaglyphTargets.eyeTexture[1], nullptr);
    lvtest::RunFrames(application, 1);
    CloseAndRun(application);
    application.Release();
    // Release must drop the back buffer reference too, not only the reset path.
    EXPECT_EQ(AnaglyphTargets.backBuffer, nullptr);
}

TEST_F(ApplicationTest, AFailedResetRetriesWithoutMultisamplingThenClosesTheWindow)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    OS_SetMessageBoxHook(CountBox);
    // Clears what an earlier test may have counted, since the checks below compare with exact
    // numbers.
    s_boxes = 0;
    D3DPRESENT_PARAMETERS* parameters = OXDX_GetPresentParameters();
    Orb::System* system = Orb::System::mpInstance;

    // One refusal: the second try goes without multisampling and holds.
    system->setAntialiasType(4);
    // With antialiasing asked for just before, finding D3DMULTISAMPLE_NONE afterwards shows that
    // the retry changed the parameters. The player is not bothered, as the second try succeeds.
    D3D9_TestFailNextResets(1);
    EXPECT_TRUE(App_ResetDevice());
    EXPECT_EQ(parameters->MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_TRUE(Logged("リセットが失敗したので設定を変えてもう一度トライ[")) << Log();
    EXPECT_FALSE(Logged("IDirect3DDevice9::Reset is "));
    EXPECT_EQ(s_boxes, 0);
    lvtest::RunFrames(application, 2);
    EXPECT_EQ(DeviceLostFlag, 0);

    // Two refusals: the player is told and the window closes.
    D3D9_TestFailNextResets(2);
    // One call makes two tries, so two refusals use up both. It reports the failure, shows a
    // single box and leaves a WM_CLOSE in the queue for the loop below.
    EXPECT_FALSE(App_ResetDevice());
    EXPECT_TRUE(Logged("IDirect3DDevice9::Reset is ")) << Log();
    EXPECT_EQ(s_boxes, 1);
    MSG msg{};
    application.Run(&msg); // the posted WM_CLOSE ends the loop
    EXPECT_EQ(msg.message, WM_QUIT);
    OS_SetMessageBoxHook(nullptr);
    application.Release();
}

TEST_F(ApplicationTest, FocusOnAnotherProgramPausesTheLoop)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    // For WM_ACTIVATE the lParam is the other window in the change of focus. A window of the
    // program itself keeps the loop running; a null handle, as sent next, means the focus went to
    // another program.
    SendMessageA(MainWindow, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(MainWindow));
    EXPECT_EQ(application.mActive, 1) << "our own window took the focus";
    SendMessageA(MainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(application.mActive, 0);
    SendMessageA(MainWindow, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(application.mActive, 1);
    SendMessageA(MainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageA(MainWindow, WM_HOTKEY, APP_HOTKEY_SCREEN_MODE, 0);
    EXPECT_EQ(application.mActive, 1) << "Alt+Enter wakes the loop";
    // Takes back the switch the hotkey asked for, so that it is not still pending when the loop
    // runs to its end.
    ScreenModeRequest = 0;
    CloseAndRun(application);
    application.Release();
}

// The game process's own ends: the demonstration's timeline and skip, and
// Cancel during a stored replay's playback.
TEST_F(ApplicationTest, DemonstrationAndReplayPlaybackEndIntoTheTitle)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(GAMEMODE_REPLAY | GAMEMODE_DEMO, 1, 1);
    ASSERT_NE(SceneWorkTexture, nullptr);
    lvtest::RunFrames(application, 2);
    EXPECT_EQ(FrameCounter, 2u);

    // Accept (live, though the game plays back) skips to the white fade.
    KIV_ButtonState[GameConfig.buttons[0]] = KIV_BUTTON_PRESSED;
    // Called directly, with no frame in between, so it reads exactly the button state just put in.
    Main_Update();
    EXPECT_EQ(FrameCounter, DEMO_WHITE_FADE_FRAME);
    application.RenderAll();
    EXPECT_EQ(ScreenFade.target, 255.0f);
    EXPECT_EQ(ProcessMode, PROCESS_GAME);

    // Jumps to the last frame before the end, so one frame is enough to finish the demonstration.
    FrameCounter = DEMO_END_FRAME - 1;
    lvtest::RunFrames(application, 1);
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    EXPECT_EQ(FrameCounter, 0u) << "the title started";
    EXPECT_EQ(Title.nextStep, TITLE_STEP_RANKING) << "a playback ends in the rankings";

    // A stored replay: Cancel ends it; leaving resets the step.
    StartGame(GAMEMODE_REPLAY | GAMEMODE_REMASTER, 0x1234, -1);
    // The stage number handed to StartGame is not taken over here: 0x1234 goes in and the playback
    // stands at stage 0.
    EXPECT_EQ(StageNo, 0);
    // Set by hand so that the check for FRAME_STEP_DEFAULT below shows the step being put back on
    // leaving.
    FrameStep = 33;
    KIV_ButtonState[GameConfig.buttons[1]] = KIV_BUTTON_PRESSED;
    Main_Update();
    // Cancel marks the game as ended during the update. After the RenderAll that follows, the
    // title has taken over and the replay flag is gone.
    EXPECT_TRUE(GameModeFlags & GAMEMODE_END);
    application.RenderAll();
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    EXPECT_FALSE(GameModeFlags & GAMEMODE_REPLAY);
    EXPECT_EQ(FrameStep, FRAME_STEP_DEFAULT);
    CloseAndRun(application);
    application.Release();
}

TEST_F(ApplicationTest, TheScreenModeSwitchDrawsNothingInItsFrame)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    lvtest::RunFrames(application, 1);
    // SendMessageA runs the window procedure before it returns, yet the hotkey only notes the
    // request; the switch itself is made in RenderAll.
    SendMessageA(MainWindow, WM_HOTKEY, APP_HOTKEY_SCREEN_MODE, 0);
    EXPECT_EQ(ScreenModeRequest, 1);
    application.RenderAll();
    EXPECT_EQ(ScreenModeRequest, 0);
    EXPECT_EQ(DeviceLostFlag, 1) << "the next frame tests the device first";
    EXPECT_TRUE(Logged(") フルスクリーンに変更します\n")) << Log();
    lvtest::RunFrames(application, 1);
    EXPECT_EQ(DeviceLostFlag, 0);
    CloseAndRun(application);
    application.Release();
}

TEST_F(ApplicationTest, EscapeLeavesTheGameThenEndsTheProgramFromTheTitle)
{
    Orb::Application application(ProductName);
    ASSERT_TRUE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW)) << Log();
    StartGame(0, 0, -1);
    lvtest::RunFrames(application, 3);
    // The window procedure changes the process itself, so the title is already there when
    // SendMessageA returns, without a frame in between.
    SendMessageA(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(ProcessMode, PROCESS_TITLE);
    EXPECT_EQ(FrameCounter, 0u) << "the title started";
    lvtest::RunFrames(application, 1);
    SendMessageA(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(ProcessMode, PROCESS_EXIT);
    MSG msg{};
    application.Run(&msg); // the posted WM_CLOSE ends the loop
    EXPECT_EQ(msg.message, WM_QUIT);
    application.Release();
    EXPECT_TRUE(Logged(") システム解放終了\n"));
}

// Holds the text of the last box shown through RecordBox; the test empties it before use.
std::string s_boxText;
int RecordBox(const char* text, const char* caption, UINT type)
{
    (void)caption;
    (void)type;
    s_boxText = text;
    return IDOK;
}

TEST_F(ApplicationTest, ASecondInstanceStopsBeforeAnythingStartsAndLeavesTheLogAlone)
{
    const std::string running = "the running copy's lines\n";
    std::filesystem::create_directories(UserFolder());
    ASSERT_TRUE(lvtest::WriteFile(UserFolder() + "/LumiVex.log", running));
    // Plays the running copy by owning the mutex the program asks for at its start. The zero error
    // checked below proves the name was free, so no earlier test still holds it.
    HANDLE first = CreateMutexA(nullptr, TRUE, "LumiVex");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(GetLastError(), 0u);
    s_boxText.clear();
    OS_SetMessageBoxHook(RecordBox);
    {
        Orb::Application application(ProductName);
        EXPECT_FALSE(application.Initialize(GetModuleHandleA(nullptr), "", SW_SHOW));
    }
    OS_SetMessageBoxHook(nullptr);
    EXPECT_EQ(s_boxText, "複数起動はできません");
    EXPECT_EQ(Log(), running) << "the running copy's log is not replaced";
    // Frees the name again; otherwise the next Initialize in this process would be refused as a
    // second instance.
    CloseHandle(first);
}

// Both sides must fit: on 1920 x 1080 a 1600 x 1200 window is narrow enough but too high, so the
// answer is 3. Index 0 is also the fallback, given even for 320 x 200, which cannot hold 640 x
// 480.
TEST(FittingResolution, TheLargestWindowThatFitsTheDesktop)
{
    const struct {
        int width;
        int height;
        u32 resolution;
    } cases[] = {
        {1280, 720, 1},  // 1024 x 768 would be cut off
        {1920, 1080, 3}, // 1280 x 960
        {2560, 1600, 4}, // 1600 x 1200
        {799, 599, 0},   // nothing larger than 640 x 480 fits
        {320, 200, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(App_FittingResolution(c.width, c.height), c.resolution) << c.width << " x " << c.height;
    }
}

class NamedMutexTest : public lvtest::UserFolderTest {};

TEST_F(NamedMutexTest, OneOwnerPerNameUntilReleased)
{
    HANDLE first = CreateMutexA(nullptr, TRUE, "MutexTestName");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // A taken name still yields a valid handle, so only GetLastError tells that somebody else was
    // first.
    HANDLE second = CreateMutexA(nullptr, TRUE, "MutexTestName");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Ownership goes by handle, not by thread: the second handle cannot release what the first one
    // holds, though both belong to this thread.
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_TRUE(ReleaseMutex(first));
    // The name counts as free once its owner has released it, even while the first two handles are
    // still open.
    HANDLE third = CreateMutexA(nullptr, TRUE, "MutexTestName");
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "a/b"), nullptr);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(third);
}

} // namespace
