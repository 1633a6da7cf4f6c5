// The message queue: SDL events become Win32-style messages for the window
// procedure; posted messages and hot keys share the same queue.
#include "window_internal.h"

#include "../input/input_internal.h"
#include "port/os.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct HotKey {
    HWND window;
    int id;
    UINT modifiers;
    UINT key;
};

struct Queue {
    std::mutex lock;
    std::deque<MSG> messages;
    bool quit = false;
    int exitCode = 0;
    std::vector<HotKey> hotKeys;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

// The thread that pumps SDL events; posts from other threads wake it.
std::atomic<std::thread::id> s_pumpThread;

Uint32 WakeEvent()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    lvwin::QueueMessage(window, message, wParam, lParam);
}

} // namespace

namespace lvwin {

void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.messages.push_back(msg);
}

} // namespace lvwin

namespace {

UINT ModifiersOf(Uint16 mod)
{
    UINT modifiers = 0;
    if (mod & KMOD_ALT) {
        modifiers |= MOD_ALT;
    }
    if (mod & KMOD_CTRL) {
        modifiers |= MOD_CONTROL;
    }
    if (mod & KMOD_SHIFT) {
        modifiers |= MOD_SHIFT;
    }
    return modifiers;
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    // The key state follows every key, hot keys and keys of no window too.
    lvinput::NoteKey(key.keysym.scancode, key.type == SDL_KEYDOWN);
    const int vk = lvwin::VirtualKeyFromScancode(key.keysym.scancode);
    HWND window = lvwin::FromSdlId(key.windowID);
    if (!window) {
        window = lvwin::FirstWindow();
    }
    if (vk == 0 || !window) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    const UINT modifiers = ModifiersOf(key.keysym.mod);
    if (down) {
        Queue& queue = TheQueue();
        std::unique_lock<std::mutex> guard(queue.lock);
        for (const HotKey& hotKey : queue.hotKeys) {
            if (hotKey.key == static_cast<UINT>(vk) && hotKey.modifiers == modifiers) {
                const HotKey hit = hotKey;
                guard.unlock();
                Post(hit.window, WM_HOTKEY, static_cast<WPARAM>(hit.id), MAKELPARAM(hit.modifiers, hit.key));
                return;
            }
        }
    }
    // Alt turns key messages into system key messages, as on Windows.
    const bool system = (modifiers & MOD_ALT) && !(modifiers & MOD_CONTROL);
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    DWORD bits = 1u | ((static_cast<DWORD>(key.keysym.scancode) & 0xFFu) << 16);
    if (modifiers & MOD_ALT) {
        bits |= 1u << 29;
    }
    if (!down || key.repeat) {
        bits |= 1u << 30;
    }
    if (!down) {
        bits |= 1u << 31;
    }
    Post(window, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(bits));
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    HWND window = lvwin::FromSdlId(event.windowID);
    if (!window) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    const bool minimised = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        window->focused = true;
        Post(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        window->focused = false;
        // The window taking the focus is never one of ours (lParam null).
        Post(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimised ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        Post(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width, height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // An interrupt or the desktop asks the program to end: close the
        // window so the program shuts down in order.
        if (HWND window = lvwin::FirstWindow()) {
            Post(window, WM_CLOSE, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        lvwin::TranslateMouseEvent(event);
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        // A controller came or went: the pads are looked for again.
        if (lvinput::TakeDeviceChange(event.jdevice)) {
            if (HWND window = lvwin::FirstWindow()) {
                Post(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
            }
        }
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        lvwin::TranslateDropEvent(event.drop);
        break;
    default:
        break;
    }
}

void PumpSystemEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    s_pumpThread = std::this_thread::get_id();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        Translate(event);
    }
}

bool Matches(const MSG& msg, HWND window, UINT first, UINT last)
{
    if (window && msg.hwnd != window) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return msg.message >= first && msg.message <= last;
}

} // namespace

namespace lvwin {

void ForgetWindowMessages(HWND window)
{
    std::vector<MSG> forgotten;
    {
        Queue& queue = TheQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        const auto kept = std::stable_partition(queue.messages.begin(), queue.messages.end(),
                                                [window](const MSG& msg) { return msg.hwnd != window; });
        forgotten.assign(kept, queue.messages.end());
        queue.messages.erase(kept, queue.messages.end());
        queue.hotKeys.erase(std::remove_if(queue.hotKeys.begin(), queue.hotKeys.end(),
                                           [window](const HotKey& hotKey) { return hotKey.window == window; }),
                            queue.hotKeys.end());
    }
    // Drops are freed by their receiver, which will never see these.
    lvwin::FinishDropMessages(forgotten);
}

} // namespace lvwin

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (!msg) {
        return FALSE;
    }
    PumpSystemEvents();
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (Matches(*it, window, first, last)) {
            *msg = *it;
            if (remove & PM_REMOVE) {
                queue.messages.erase(it);
            }
            return TRUE;
        }
    }
    // WM_QUIT belongs to no window: only an unfiltered peek takes it.
    if (queue.quit && !window && (first == 0 || first <= WM_QUIT) && (last == 0 || last >= WM_QUIT)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(queue.exitCode);
        msg->time = timeGetTime();
        if (remove & PM_REMOVE) {
            queue.quit = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL WaitMessage()
{
    for (;;) {
        {
            Queue& queue = TheQueue();
            std::lock_guard<std::mutex> guard(queue.lock);
            if (!queue.messages.empty() || queue.quit) {
                return TRUE;
            }
        }
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            // Nothing can arrive from the system; only another thread's post.
            Sleep(10);
            continue;
        }
        if (SDL_WaitEventTimeout(nullptr, 100)) {
            PumpSystemEvents();
        }
    }
}

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    while (!PeekMessageA(msg, window, first, last, PM_REMOVE)) {
        WaitMessage();
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    (void)msg;
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) {
        return 0;
    }
    HWND window = lvwin::FromHandle(msg->hwnd);
    if (!window) {
        return 0;
    }
    return window->proc(window, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !lvwin::FromHandle(window)) {
        return FALSE;
    }
    Post(window, message, wParam, lParam);
    if (std::this_thread::get_id() != s_pumpThread && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event wake{};
        wake.type = WakeEvent();
        SDL_PushEvent(&wake);
    }
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    window = lvwin::FromHandle(window);
    return window ? window->proc(window, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.quit = true;
    queue.exitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    const LRESULT painted = lvwin::DefaultPaintMessage(window, message, wParam, lParam, &handled);
    if (handled) {
        return painted;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    if (!lvwin::FromHandle(window)) {
        return FALSE;
    }
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    for (const HotKey& hotKey : queue.hotKeys) {
        const bool sameId = hotKey.window == window && hotKey.id == id;
        const bool sameKeys = hotKey.modifiers == modifiers && hotKey.key == virtualKey;
        if (sameId || sameKeys) {
            return FALSE;
        }
    }
    queue.hotKeys.push_back(HotKey{window, id, modifiers, virtualKey});
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    const auto before = queue.hotKeys.size();
    queue.hotKeys.erase(std::remove_if(queue.hotKeys.begin(), queue.hotKeys.end(),
                                       [window, id](const HotKey& hotKey) {
                                           return hotKey.window == window && hotKey.id == id;
                                       }),
                        queue.hotKeys.end());
    return queue.hotKeys.size() != before ? TRUE : FALSE;
}
