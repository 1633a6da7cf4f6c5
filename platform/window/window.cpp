// Window classes and the game window over SDL, each window with its OpenGL
// context.
#include "window_internal.h"

#include "../input/input_internal.h"

#include "port/text.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

struct HINSTANCE__ {
    int unused;
};
struct HCURSOR__ {
    int unused;
};

namespace {

HINSTANCE__ s_instance{};
HCURSOR__ s_arrow{};

struct WindowClass {
    WNDPROC proc;
    HINSTANCE instance;
    UINT style;
    HBRUSH background;
};

// Main thread only, like the Win32 calls they stand for.
std::map<std::string, WindowClass>& Classes()
{
    static std::map<std::string, WindowClass> classes;
    return classes;
}

std::vector<HWND>& Windows()
{
    static std::vector<HWND> windows;
    return windows;
}

// Frees the SDL objects once the window is destroyed and no device needs them.
void ReleaseIfUnused(HWND window)
{
    if (!window->destroyed || window->deviceUsers > 0) {
        return;
    }
    if (window->gl) {
        SDL_GL_DeleteContext(window->gl);
    }
    if (window->sdl) {
        SDL_DestroyWindow(window->sdl);
    }
    std::vector<HWND>& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    delete window;
}

void ApplyBorder(HWND window)
{
    SDL_SetWindowBordered(window->sdl, (window->style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit takes the two words before a thread's block of a
// loaded library's thread-locals (the OpenGL driver's) for an old C
// library's header of its start and size whenever the block begins 16 bytes
// into a page; under the address sanitizer those words are the sanitizer's
// own heap header, so such a block sends the scan to a wild range and the
// check dies. The blocks are heap blocks the C library's own tables point
// to, so they are scanned without that guess.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace lvwin {

bool InitVideo()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!ok) {
            std::fprintf(stderr, "window: no video: %s\n", SDL_GetError());
            return;
        }
        // Mesa's software rasterizer starts a thread per core, and each
        // batch of drawing wakes them all and meets them at its end: a
        // 640 x 480 frame is drawn as fast by four as by eight, for a fifth
        // less processor time, while a larger one needs them all. The count
        // is read once, when the driver opens, so it is sized for the
        // largest picture the display shows (full screen takes the
        // desktop's size): a thread for every 200,000 pixels, two at least.
        // A player's own LP_NUM_THREADS is kept.
        SDL_DisplayMode desktop{};
        const long pixels = SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? long{desktop.w} * desktop.h : 1024L * 768L;
        const long wanted = std::max(2L, (pixels + 199999) / 200000);
        const std::string threads = std::to_string(std::min(wanted, long{std::max(1, SDL_GetCPUCount())}));
        setenv("LP_NUM_THREADS", threads.c_str(), 0);
        // Keep the OpenGL library for the whole run: SDL would unload the
        // driver whenever its last OpenGL window closes (the adapter's probe
        // window, the game window at a mode switch) and load it again.
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            std::fprintf(stderr, "window: no OpenGL library: %s\n", SDL_GetError());
        }
    });
    return ok;
}

HWND FromHandle(HWND window)
{
    if (!window) {
        return nullptr;
    }
    for (HWND live : Windows()) {
        if (live == window) {
            return live->destroyed ? nullptr : live;
        }
    }
    return nullptr;
}

HWND FromSdlId(Uint32 id)
{
    for (HWND live : Windows()) {
        if (!live->destroyed && live->sdlId == id) {
            return live;
        }
    }
    return nullptr;
}

HWND FirstWindow()
{
    for (HWND live : Windows()) {
        if (!live->destroyed) {
            return live;
        }
    }
    return nullptr;
}

void AttachDevice(HWND window)
{
    ++window->deviceUsers;
}

void DetachDevice(HWND window)
{
    --window->deviceUsers;
    ReleaseIfUnused(window);
}

bool SetFullscreen(HWND window, bool fullscreen)
{
    if (fullscreen) {
        SDL_GetWindowSize(window->sdl, &window->windowedWidth, &window->windowedHeight);
    }
    if (SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        return false;
    }
    // Not every video driver gives the window its size back by itself.
    if (!fullscreen && window->windowedWidth > 0) {
        SDL_SetWindowSize(window->sdl, window->windowedWidth, window->windowedHeight);
    }
    return true;
}

bool IsFullscreen(HWND window)
{
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DrawableSize(HWND window, int* width, int* height)
{
    SDL_GL_GetDrawableSize(window->sdl, width, height);
}

} // namespace lvwin

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    return moduleName ? nullptr : &s_instance;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        return 0;
    }
    auto [it, added] = Classes().emplace(windowClass->lpszClassName,
                                         WindowClass{windowClass->lpfnWndProc, windowClass->hInstance,
                                                     windowClass->style, windowClass->hbrBackground});
    if (!added) {
        return 0;
    }
    return static_cast<ATOM>(Classes().size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    (void)instance;
    if (!className) {
        return FALSE;
    }
    for (HWND live : Windows()) {
        if (!live->destroyed && live->className == className) {
            return FALSE;
        }
    }
    return Classes().erase(className) > 0 ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR caption, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    (void)exStyle;
    (void)menu;
    (void)param;
    if (!className) {
        return nullptr;
    }
    auto found = Classes().find(className);
    if (found == Classes().end() || width <= 0 || height <= 0 || !lvwin::InitVideo()) {
        return nullptr;
    }

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // Pop-ups owned by another window are tool windows painted in software.
    const bool software = lvwin::FromHandle(parent) != nullptr;
    Uint32 flags = (software ? SDL_WINDOW_SKIP_TASKBAR : SDL_WINDOW_OPENGL) |
                   ((style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (style & WS_POPUP) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    const int left = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    const int top = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    const std::string title = TEXT_ToUtf8(caption);
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), left, top, width, height, flags);
    if (!sdl) {
        std::fprintf(stderr, "window: cannot create: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GLContext gl = software ? nullptr : SDL_GL_CreateContext(sdl);
    if (!software && !gl) {
        std::fprintf(stderr, "window: no OpenGL context: %s\n", SDL_GetError());
        SDL_DestroyWindow(sdl);
        return nullptr;
    }
    if (gl) {
        // The class's background is black; show that until the first frame.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(sdl);
    }

    HWND window = new HWND__;
    window->sdl = sdl;
    window->gl = gl;
    window->sdlId = SDL_GetWindowID(sdl);
    window->proc = found->second.proc;
    window->instance = instance ? instance : found->second.instance;
    window->style = style;
    window->classStyle = found->second.style;
    window->className = className;
    window->software = software;
    window->background = found->second.background;
    Windows().push_back(window);
    if (software) {
        lvwin::AttachPainting(window);
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return FALSE;
    }
    window->proc(window, WM_DESTROY, 0, 0);
    lvwin::ForgetWindowMessages(window);
    lvwin::ForgetCapture(window);
    lvinput::ReleaseKeys();
    window->destroyed = true;
    SDL_HideWindow(window->sdl);
    ReleaseIfUnused(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return lvwin::FromHandle(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return FALSE;
    }
    const BOOL wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    if (command != SW_HIDE) {
        InvalidateRect(window, nullptr, TRUE);
    }
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(window->sdl);
        window->style &= ~WS_VISIBLE;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SDL_ShowWindow(window->sdl);
        SDL_MinimizeWindow(window->sdl);
        window->style |= WS_VISIBLE;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        SDL_ShowWindow(window->sdl);
        SDL_RestoreWindow(window->sdl);
        window->style |= WS_VISIBLE;
        break;
    default:
        SDL_ShowWindow(window->sdl);
        window->style |= WS_VISIBLE;
        break;
    }
    return wasVisible;
}

BOOL CloseWindow(HWND window)
{
    if (!lvwin::FromHandle(window)) {
        return FALSE;
    }
    ShowWindow(window, SW_MINIMIZE);
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return FALSE;
    }
    // A pop-up with something to paint is painted now, past the queue.
    if (window->software && window->needsPaint) {
        window->proc(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR caption)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return FALSE;
    }
    SDL_SetWindowTitle(window->sdl, TEXT_ToUtf8(caption).c_str());
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR caption, int size)
{
    if (!caption || size <= 0) {
        return 0;
    }
    caption[0] = '\0';
    window = lvwin::FromHandle(window);
    if (!window) {
        return 0;
    }
    const char* title = SDL_GetWindowTitle(window->sdl);
    size_t length = std::strlen(title);
    if (length >= static_cast<size_t>(size)) {
        length = static_cast<size_t>(size) - 1;
        // Never leave half of a UTF-8 character behind.
        while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(caption, title, length);
    caption[length] = '\0';
    return static_cast<int>(length);
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return 0;
    }
    LONG previous = 0;
    switch (index) {
    case GWL_STYLE:
        previous = static_cast<LONG>(window->style);
        window->style = static_cast<DWORD>(value);
        ApplyBorder(window);
        if (window->style & WS_VISIBLE) {
            SDL_ShowWindow(window->sdl);
        }
        break;
    case GWL_USERDATA:
        previous = window->userData;
        window->userData = value;
        break;
    default:
        break;
    }
    return previous;
}

LONG GetWindowLongA(HWND window, int index)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(window->style);
    case GWL_USERDATA:
        return window->userData;
    case GWL_HINSTANCE:
        // The handle's low bits are enough to tell one instance from another.
        return static_cast<LONG>(reinterpret_cast<std::uintptr_t>(window->instance));
    default:
        return 0;
    }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    (void)insertAfter;
    window = lvwin::FromHandle(window);
    if (!window) {
        return FALSE;
    }
    if (!(flags & SWP_NOMOVE)) {
        SDL_SetWindowPosition(window->sdl, x, y);
    }
    if (!(flags & SWP_NOSIZE) && width > 0 && height > 0) {
        SDL_SetWindowSize(window->sdl, width, height);
    }
    if (flags & SWP_SHOWWINDOW) {
        SDL_ShowWindow(window->sdl);
        window->style |= WS_VISIBLE;
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    window = lvwin::FromHandle(window);
    if (!window || !rect) {
        return FALSE;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    (void)style;
    (void)menu;
    (void)exStyle;
    return rect ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND window)
{
    window = lvwin::FromHandle(window);
    if (!window) {
        return nullptr;
    }
    HWND previous = nullptr;
    if (SDL_Window* focused = SDL_GetKeyboardFocus()) {
        previous = lvwin::FromSdlId(SDL_GetWindowID(focused));
    }
    SDL_RaiseWindow(window->sdl);
    return previous;
}

BOOL RedrawWindow(HWND window, const RECT* update, void* region, UINT flags)
{
    (void)window;
    (void)update;
    (void)region;
    (void)flags;
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    (void)instance;
    (void)name;
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // Only the system arrow exists, and it is SDL's default cursor.
    return (!instance && name == IDC_ARROW) ? &s_arrow : nullptr;
}

