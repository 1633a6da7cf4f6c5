// The game window and its message queue, in the Win32 names the game shell
// calls: one window class with a window procedure, a window that carries the
// OpenGL context of the graphics device, a message pump that delivers
// Win32-style messages, hot keys, the cursor and the screen metrics.
#pragma once

#include "port/d3dtypes.h"
#include "port/types.h"

#include <cstdint>

// ---- handles and message types -----------------------------------------------
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HDC__;
using HDC = HDC__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
using HGDIOBJ = void*;
using ATOM = WORD;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
// Mouse positions are signed 16-bit halves: a drag outside the window while
// the mouse is captured gives negative client coordinates.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(value))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(value))); }
constexpr LPARAM MAKELPARAM(unsigned low, unsigned high)
{
    return static_cast<LPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high)
{
    return static_cast<WPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
// A resource named by number (the game's icon is resource 101).
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }

// ---- messages ------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE: low word of wParam; the high word is non-zero while minimised.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
// WM_SIZE wParam; lParam holds the client width (low) and height (high).
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// Mouse messages: wParam holds the MK_ bits of the buttons held and of
// Shift and Ctrl (a button-down message includes its own button);
// lParam the client position, x in the low and y in the high signed word.
// WM_MOUSEWHEEL has the MK_ bits in the low word of wParam and the turn in
// its signed high word (WHEEL_DELTA per notch, positive away from the
// user), and the position in screen coordinates.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<SHORT>(HIWORD(value)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM value) { return LOWORD(value); }
// WM_DEVICECHANGE wParam: a game controller was attached or removed.
constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
// WM_SYSCOMMAND low word of wParam.
constexpr WORD SC_SCREENSAVE = 0xF140;
constexpr WORD SC_MONITORPOWER = 0xF170;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ---- virtual-key codes (the Windows numbering the key tables use) -----------
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// The two keys of a pair one by one; key messages and VK_SHIFT, VK_CONTROL
// and VK_MENU name either key of the pair.
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;
constexpr int VK_OEM_3 = 0xC0;
constexpr int VK_OEM_4 = 0xDB;
constexpr int VK_OEM_5 = 0xDC;
constexpr int VK_OEM_6 = 0xDD;
constexpr int VK_OEM_7 = 0xDE;
constexpr int VK_OEM_102 = 0xE2;
// Letters and digits are their upper-case characters ('A' = 0x41, '0' = 0x30).

// ---- window classes and windows -------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr int GWL_STYLE = -16;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_USERDATA = -21;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWDEFAULT = 10;
constexpr int SW_RESTORE = 9;

inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_SHOWWINDOW = 0x0040;

// The instance of the running program (a module name other than null is not
// a module of ours and gives null).
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Registers a class by name; 0 when the name is taken or missing.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// Creates the window of a registered class. Its client area is width x height
// (the frame belongs to the desktop's window manager); WS_POPUP makes it
// borderless and WS_VISIBLE shows it at once. A window without a parent
// carries an OpenGL 2.1 compatibility context for the graphics device; a
// window with a parent (a tool pop-up) has none and is painted in software
// through WM_PAINT (BeginPaint, EndPaint) and WM_ERASEBKGND, and the window
// manager moves it by the parts where WM_NCHITTEST answers HTCAPTION. Null
// on failure.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window procedure and closes the window. A graphics
// device that still uses the window keeps its context until it is released.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// SW_SHOW*, SW_HIDE, SW_MINIMIZE, SW_RESTORE; returns whether it was visible.
BOOL ShowWindow(HWND window, int command);
// Minimises the window (it is not destroyed); FALSE for an unknown window.
BOOL CloseWindow(HWND window);
BOOL UpdateWindow(HWND window);
// The caption is code page 932 (or UTF-8) text.
BOOL SetWindowTextA(HWND window, LPCSTR caption);
// The caption as UTF-8, cut at a character boundary to fit `size` bytes with
// its terminator; the bytes copied, 0 for an unknown window.
int GetWindowTextA(HWND window, LPSTR caption, int size);
// GWL_STYLE switches between the bordered (WS_CAPTION) and borderless
// (WS_POPUP) forms; GWL_USERDATA is a free word. Returns the previous value.
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG GetWindowLongA(HWND window, int index);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetClientRect(HWND window, RECT* rect);
// Window frames belong to the window manager, so the outer rectangle of a
// client rectangle is the client rectangle itself.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Raises and focuses the window; returns the previously active window.
HWND SetActiveWindow(HWND window);
// Nothing is painted outside the graphics device; accepted and ignored.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_ERASENOW = 0x0200;
BOOL RedrawWindow(HWND window, const RECT* update, void* region, UINT flags);

// ---- painting the pop-ups ------------------------------------------------------------
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};
// WM_NCHITTEST answers: the client area, or the caption (which moves the
// window). lParam holds the screen position.
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
// Marks a pop-up for a WM_PAINT (the whole client area; with `erase` a
// WM_ERASEBKGND first). Other windows are drawn by the graphics device:
// accepted and ignored.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// A drawing context (port/wingdi.h) over the pop-up's picture as last
// painted; sends WM_ERASEBKGND first when an erase is pending. Null for a
// window that is not a pop-up.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
// Shows what was drawn and frees the context.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// The pop-up's picture as EndPaint last showed it, 0xAARRGGBB rows from the
// top; null when it has none.
const std::uint32_t* WINDOW_GetPaintedPixels(HWND window, int* width, int* height);
// Named words kept with a window until removed or the window goes.
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND window, LPCSTR name);
HANDLE RemovePropA(HWND window, LPCSTR name);
// The window's place on the screen and its size.
BOOL GetWindowRect(HWND window, RECT* rect);

// ---- window-manager and desktop state -------------------------------------------------
// Icons come from resources, which Linux programs do not carry: null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int BLACK_BRUSH = 4;
// The stock brushes of port/wingdi.h (they cannot be deleted); null for
// other objects.
HGDIOBJ GetStockObject(int object);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

// The display mode is never changed (full screen is a desktop-sized window),
// so restoring it always succeeds.
constexpr DWORD CDS_FULLSCREEN = 0x04;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
LONG ChangeDisplaySettingsA(void* mode, DWORD flags);

// SPI_SETSCREENSAVEACTIVE with FALSE keeps the screen saver and display
// blanking off while the program runs; TRUE allows them again.
constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;
constexpr UINT SPIF_SENDCHANGE = 0x0002;
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni);

// Display counter as in Win32: the cursor shows while the count is >= 0.
// Returns the new count.
int ShowCursor(BOOL show);

// ---- messages ------------------------------------------------------------------------
// Takes the next message for the window (null: any) whose number lies in
// [first, last] (both 0: any), after turning pending system events into
// messages. WM_QUIT comes when nothing else is queued, and only to a peek
// for any window.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Waits for a message; returns 0 for WM_QUIT, else non-zero.
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
// Blocks until a message or a system event is waiting.
BOOL WaitMessage();
// Character messages are not used by the program: translation is a no-op
// that reports that it produced nothing.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of the message's window.
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The default handling: WM_CLOSE destroys the window; everything else is
// accepted with 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- hot keys ---------------------------------------------------------------------------
// A key pressed with exactly the registered modifiers posts WM_HOTKEY (wParam
// the id, lParam the modifiers in the low word and the key in the high word)
// to the window instead of the key messages.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);

// ---- dropped files ----------------------------------------------------------------
// WM_DROPFILES carries the drop in wParam: the files dropped together onto
// the window (paths as the system gives them, UTF-8). The receiver ends it
// with DragFinish.
struct HDROP__;
using HDROP = HDROP__*;
constexpr UINT DRAGQUERY_COUNT = 0xFFFFFFFFu;
// DRAGQUERY_COUNT: the number of files. A null buffer: the length of file
// `index` without its terminator. Else the path is copied (cut to size - 1
// characters, always terminated) and its copied length returned. 0 for an
// unknown or finished drop or an index past the last file.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
// Frees the drop; it answers nothing afterwards.
void DragFinish(HDROP drop);

// ---- mouse capture ---------------------------------------------------------------------
// While a window holds the capture, mouse messages go to it and keep coming
// when the cursor leaves it (with client coordinates outside the window,
// negative to the left and above). Returns the window that held it before.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
