// The game window and its message queue under SDL's offscreen driver: system
// events become the Win32-style messages the window procedure handles.
#include "port/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by the window procedure and the tests. SetUp empties it after creation, and tests with
// several stages empty it again before each one.
std::vector<Received> s_received;

LRESULT CALLBACK_Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    s_received.push_back(Received{message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the class must exist before the window, and the messages of creation
        // are drained and dropped last, so that each test starts from an empty list.
        s_received.clear();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        windowClass.lpfnWndProc = CALLBACK_Record;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = "LumiVex";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        // WS_VISIBLE is left out, which the first ShowWindow result depends on.
        mWindow = CreateWindowExA(0, "LumiVex", "LumiVex [test]", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 10, 20,
                                  320, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(mWindow, nullptr);
        DrainMessages();
        s_received.clear();
    }

    void TearDown() override
    {
        // Some tests close the window themselves, so it is destroyed only if it still exists. The
        // class is removed afterwards, or the next SetUp could not register its name.
        if (IsWindow(mWindow)) {
            DestroyWindow(mWindow);
        }
        EXPECT_TRUE(UnregisterClassA("LumiVex", GetModuleHandleA(nullptr)));
    }

    // The modifiers travel in the event's own field, so no separate Alt or Shift press is needed.
    void PushKey(SDL_Scancode scancode, Uint16 mod, bool down = true)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = 0; // no focus under the offscreen driver: the first window
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    // Dispatches everything queued; returns the WM_QUIT code or -1.
    int DrainMessages()
    {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Returns at once, so a message that came after the quit would stay in the queue.
                return static_cast<int>(msg.wParam);
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return -1;
    }

    HWND mWindow = nullptr;
};

TEST_F(WindowTest, ClassesWindowsAndStyles)
{
    WNDCLASSEXA again{};
    again.lpfnWndProc = CALLBACK_Record;
    again.lpszClassName = "LumiVex";
    // SetUp already holds the name, and the second registration fails although its other fields
    // differ.
    EXPECT_EQ(RegisterClassExA(&again), 0) << "a class name is registered once";
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

    // The size given at creation is the client size here, and AdjustWindowRectEx adds no room for
    // the caption: 640 by 480 stays as it is.
    RECT client{};
    ASSERT_TRUE(GetClientRect(mWindow, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    RECT outer{0, 0, 640, 480};
    ASSERT_TRUE(AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0));
    EXPECT_EQ(outer.right, 640);
    EXPECT_EQ(outer.bottom, 480);

    // ShowWindow returns the earlier visibility, so the first call gives false and the second
    // true.
    EXPECT_FALSE(ShowWindow(mWindow, SW_SHOWNORMAL)) << "created without WS_VISIBLE";
    EXPECT_TRUE(ShowWindow(mWindow, SW_SHOW));
    EXPECT_TRUE(SetWindowTextA(mWindow, "\x83\x74\x83\x8b - fps 60")); // CP932 "フル"
    char caption[32];
    // Two characters of three bytes in UTF-8 and nine plain ones make 15, which fits 16 with the
    // zero.
    EXPECT_EQ(GetWindowTextA(mWindow, caption, 16), 15); // read back as UTF-8
    // Four bytes are free beside the zero; the second character would need bytes 4 to 6, so the
    // text is cut after 3.
    EXPECT_EQ(GetWindowTextA(mWindow, caption, 5), 3);   // never half a character
    EXPECT_STREQ(caption, "フ");
    // A null window still empties the buffer, so the caption of the previous call does not remain.
    EXPECT_EQ(GetWindowTextA(nullptr, caption, 5), 0);
    EXPECT_STREQ(caption, "");

    // WS_VISIBLE has joined the creation style through ShowWindow.
    EXPECT_EQ(GetWindowLongA(mWindow, GWL_STYLE), static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE));
    SetWindowLongA(mWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mWindow, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    EXPECT_NE(GetWindowLongA(mWindow, GWL_HINSTANCE), GetWindowLongA(nullptr, GWL_HINSTANCE))
        << "a window of another program (lParam of WM_ACTIVATE) never matches ours";

    ASSERT_TRUE(SetWindowPos(mWindow, HWND_NOTOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetClientRect(mWindow, &client));
    EXPECT_EQ(client.right, 400);

    MONITORINFO monitor{};
    // The size field has to be filled before the call, as the Win32 structure requires.
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(mWindow, MONITOR_DEFAULTTONEAREST), &monitor));
    EXPECT_EQ(monitor.rcMonitor.right - monitor.rcMonitor.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(monitor.rcMonitor.bottom - monitor.rcMonitor.top, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);

    // ShowCursor returns a running count: 0 goes to -1 when hidden and back to 0, so the pair
    // leaves the cursor as it was.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE));
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(WindowTest, KeysBecomeKeyMessagesAndHotKeysReplaceThem)
{
    ASSERT_TRUE(RegisterHotKey(mWindow, 0xBF01, 0, VK_SNAPSHOT));
    ASSERT_TRUE(RegisterHotKey(mWindow, 0xBF02, MOD_ALT, VK_SNAPSHOT));
    ASSERT_TRUE(RegisterHotKey(mWindow, 0xBF03, MOD_SHIFT, VK_SNAPSHOT));
    ASSERT_TRUE(RegisterHotKey(mWindow, 0xBF04, MOD_ALT, VK_RETURN));
    // The identifier is new, but the pair of modifier and key is already taken, and that pair is
    // what must be unique.
    EXPECT_FALSE(RegisterHotKey(mWindow, 0xBF05, MOD_ALT, VK_RETURN)) << "a combination is taken once";

    struct Case {
        SDL_Scancode scancode;
        Uint16 mod;
        UINT message;
        WPARAM wParam;
    };
    // Modifiers must match exactly: Ctrl with Print Screen is no hot key although the plain key is
    // one, and it arrives as an ordinary key. Left and right Alt both count as MOD_ALT. With Alt
    // held and no hot key registered, F4 becomes a system key message.
    const Case cases[] = {
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, WM_HOTKEY, 0xBF01},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_LALT, WM_HOTKEY, 0xBF02},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_RSHIFT, WM_HOTKEY, 0xBF03},
        {SDL_SCANCODE_RETURN, KMOD_RALT, WM_HOTKEY, 0xBF04},
        {SDL_SCANCODE_RETURN, KMOD_NONE, WM_KEYDOWN, VK_RETURN},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL, WM_KEYDOWN, VK_SNAPSHOT},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, WM_KEYDOWN, VK_ESCAPE},
        {SDL_SCANCODE_Z, KMOD_NONE, WM_KEYDOWN, 'Z'},
        {SDL_SCANCODE_0, KMOD_NONE, WM_KEYDOWN, '0'},
        {SDL_SCANCODE_KP_8, KMOD_NONE, WM_KEYDOWN, VK_NUMPAD0 + 8},
        {SDL_SCANCODE_SEMICOLON, KMOD_NONE, WM_KEYDOWN, VK_OEM_1},
        {SDL_SCANCODE_F11, KMOD_NONE, WM_KEYDOWN, VK_F1 + 10},
        {SDL_SCANCODE_F4, KMOD_LALT, WM_SYSKEYDOWN, VK_F1 + 3},
    };
    for (const Case& c : cases) {
        s_received.clear();
        PushKey(c.scancode, c.mod);
        DrainMessages();
        // Exactly one message per press: a hot key replaces the key message, and TranslateMessage
        // adds no character message to the list.
        ASSERT_EQ(s_received.size(), 1u) << "scancode " << c.scancode;
        EXPECT_EQ(s_received[0].message, c.message) << "scancode " << c.scancode;
        EXPECT_EQ(s_received[0].wParam, c.wParam) << "scancode " << c.scancode;
    }

    s_received.clear();
    PushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_LALT);
    DrainMessages();
    ASSERT_EQ(s_received.size(), 1u);
    // A hot key's lParam holds the modifiers in the low word and the key in the high word.
    EXPECT_EQ(s_received[0].lParam, MAKELPARAM(MOD_ALT, VK_SNAPSHOT));

    s_received.clear();
    PushKey(SDL_SCANCODE_ESCAPE, KMOD_NONE, false);
    DrainMessages();
    ASSERT_EQ(s_received.size(), 1u);
    EXPECT_EQ(s_received[0].message, WM_KEYUP);
    // Bit 31 marks the release and bit 30 that the key was down before, so both together give 3.
    // The cast to an unsigned type keeps the shift from dragging the sign along.
    EXPECT_EQ(static_cast<DWORD>(s_received[0].lParam) >> 30, 3u) << "released, previously down";

    // Without its hot key the same press falls back to the plain key message.
    EXPECT_TRUE(UnregisterHotKey(mWindow, 0xBF01));
    s_received.clear();
    PushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE);
    DrainMessages();
    ASSERT_EQ(s_received.size(), 1u);
    EXPECT_EQ(s_received[0].message, WM_KEYDOWN);
}

TEST_F(WindowTest, FocusSizeAndCloseEvents)
{
    auto pushWindowEvent = [](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        // The event needs the number of a real window, so the numbers 1 to 15 are tried; the
        // highest one found is kept.
        for (Uint32 id = 1; id < 16; ++id) {
            if (SDL_GetWindowFromID(id)) {
                event.window.windowID = id;
            }
        }
        SDL_PushEvent(&event);
    };
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    DrainMessages();
    // Four events give five messages, because the close leads on to the destruction.
    ASSERT_EQ(s_received.size(), 5u);
    EXPECT_EQ(s_received[0].message, WM_ACTIVATE);
    // Only the low word holds the activation state; in Win32 the high word tells whether the
    // window is minimized.
    EXPECT_EQ(LOWORD(s_received[0].wParam), WA_INACTIVE);
    EXPECT_EQ(s_received[0].lParam, 0);
    EXPECT_EQ(s_received[1].message, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(s_received[1].wParam), WA_ACTIVE);
    EXPECT_EQ(s_received[2].message, WM_SIZE);
    EXPECT_EQ(s_received[2].wParam, SIZE_RESTORED);
    // The event carries no size, so 320 by 240 has to come from the window itself.
    EXPECT_EQ(s_received[2].lParam, MAKELPARAM(320, 240));
    // The default handling of WM_CLOSE destroys the window.
    EXPECT_EQ(s_received[3].message, WM_CLOSE);
    EXPECT_EQ(s_received[4].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(mWindow));
    // Posting to the handle of a destroyed window must fail and not queue anything.
    EXPECT_FALSE(PostMessageA(mWindow, WM_USER, 0, 0));
}

TEST_F(WindowTest, QuitComesAfterQueuedMessagesWithItsExitCode)
{
    // The quit is posted first, yet the two later messages are delivered before it: WM_QUIT is
    // held back until the queue is empty, and its code 7 comes out of DrainMessages.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(mWindow, WM_USER, 1, 2));
    ASSERT_TRUE(PostMessageA(mWindow, WM_CLOSE, 0, 0));
    EXPECT_EQ(DrainMessages(), 7);
    // Two posted messages become three, since the default handling of WM_CLOSE destroys the
    // window.
    ASSERT_EQ(s_received.size(), 3u);
    EXPECT_EQ(s_received[0].message, WM_USER);
    EXPECT_EQ(s_received[1].message, WM_CLOSE);
    EXPECT_EQ(s_received[2].message, WM_DESTROY);

    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT is taken once";
    PostQuitMessage(3);
    // A peek limited to one window does not see the quit and does not use it up, so GetMessageA
    // still finds it with code 3.
    EXPECT_FALSE(PeekMessageA(&msg, mWindow, 0, 0, PM_NOREMOVE)) << "WM_QUIT belongs to no window";
    // GetMessageA returns 0 for WM_QUIT, which is what ends a usual message loop, but it still
    // fills in the message.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

// The paths of a drop, each read with the length it reports.
std::vector<std::string> DroppedFiles(HDROP drop)
{
    std::vector<std::string> files;
    const UINT count = DragQueryFileA(drop, DRAGQUERY_COUNT, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // With no buffer the call gives the length without the zero, so the buffer size passed
        // next is one larger.
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        EXPECT_EQ(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1)), path.size());
        files.push_back(path);
    }
    return files;
}

TEST_F(WindowTest, DroppedFilesBecomeOneMessagePerDrop)
{
    const auto push = [](Uint32 type, const char* file) {
        SDL_Event event{};
        event.type = type;
        // SDL hands the file name over to the receiver, which frees it with SDL_free, so it must
        // be a copy from SDL's own allocator and not the literal.
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        event.drop.windowID = 0; // no window named: the first window
        SDL_PushEvent(&event);
    };
    // A file on its own, then two framed by begin and complete with text
    // among them; an empty drop gives nothing.
    push(SDL_DROPFILE, "/home/dev/models/ship.x");
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/tmp/a.kmf");
    push(SDL_DROPTEXT, "not a file");
    push(SDL_DROPFILE, "/tmp/\xE6\xA9\x9F\xE4\xBD\x93.X");
    push(SDL_DROPCOMPLETE, nullptr);
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPCOMPLETE, nullptr);
    DrainMessages();
    // Three drops give two messages: the lone file, the framed pair without its text, and none for
    // the empty frame.
    ASSERT_EQ(s_received.size(), 2u);
    ASSERT_EQ(s_received[0].message, WM_DROPFILES);
    ASSERT_EQ(s_received[1].message, WM_DROPFILES);
    // The wParam of WM_DROPFILES is the drop handle, and it stays usable after dispatch until
    // DragFinish.
    HDROP single = reinterpret_cast<HDROP>(s_received[0].wParam);
    HDROP pair = reinterpret_cast<HDROP>(s_received[1].wParam);
    EXPECT_EQ(DroppedFiles(single), std::vector<std::string>{"/home/dev/models/ship.x"});
    // The files keep their order, and the UTF-8 bytes of the second name come back unchanged.
    EXPECT_EQ(DroppedFiles(pair), (std::vector<std::string>{"/tmp/a.kmf", "/tmp/\xE6\xA9\x9F\xE4\xBD\x93.X"}));

    // A short buffer gets a cut, terminated path; no file past the last.
    char small[5] = "xxxx";
    // Five bytes hold four characters and the zero, and the result counts the characters copied,
    // not the full length.
    EXPECT_EQ(DragQueryFileA(pair, 0, small, sizeof(small)), 4u);
    EXPECT_STREQ(small, "/tmp");
    // The pair has the indices 0 and 1, so 2 is the first one past the end. A buffer of size 0
    // likewise gives 0.
    EXPECT_EQ(DragQueryFileA(pair, 2, small, sizeof(small)), 0u);
    EXPECT_EQ(DragQueryFileA(pair, 0, small, 0), 0u);

    // Both handles are finished only after their paths have been read, because a finished one
    // reports no files.
    DragFinish(single);
    DragFinish(pair);
    EXPECT_EQ(DragQueryFileA(single, DRAGQUERY_COUNT, nullptr, 0), 0u) << "a finished drop answers nothing";
    // Finishing the same handle a second time is part of the test and must have no effect.
    DragFinish(single);
}

} // namespace
