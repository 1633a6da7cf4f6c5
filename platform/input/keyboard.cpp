// The key state behind GetAsyncKeyState, kept from the key events the
// window's message pump translates.
#include "input_internal.h"

#include "../window/window_internal.h"
#include "port/keyboard.h"

#include <atomic>

namespace {

// Keeps one down flag per SDL scancode, written by NoteKey and ReleaseKeys and read when
// GetAsyncKeyState asks for a virtual key. Relaxed atomics are enough because each flag stands
// alone: no other data is published through it.
std::atomic<bool> s_down[SDL_NUM_SCANCODES];

SHORT StateOf(bool down)
{
    // Only the top bit is ever set; the low bit, "pressed since the last call" in Win32, stays 0.
    return down ? static_cast<SHORT>(0x8000) : 0;
}

bool Down(SDL_Scancode scancode)
{
    return s_down[scancode].load(std::memory_order_relaxed);
}

} // namespace

namespace lvinput {

void NoteKey(SDL_Scancode scancode, bool down)
{
    // The scancode indexes s_down directly, so values outside the table are dropped.
    if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) {
        s_down[scancode].store(down, std::memory_order_relaxed);
    }
}

void ReleaseKeys()
{
    for (std::atomic<bool>& down : s_down) {
        down.store(false, std::memory_order_relaxed);
    }
}

} // namespace lvinput

SHORT GetAsyncKeyState(int virtualKey)
{
    switch (virtualKey) {
    case VK_LSHIFT:
        return StateOf(Down(SDL_SCANCODE_LSHIFT));
    case VK_RSHIFT:
        return StateOf(Down(SDL_SCANCODE_RSHIFT));
    case VK_LCONTROL:
        return StateOf(Down(SDL_SCANCODE_LCTRL));
    case VK_RCONTROL:
        return StateOf(Down(SDL_SCANCODE_RCTRL));
    case VK_LMENU:
        return StateOf(Down(SDL_SCANCODE_LALT));
    case VK_RMENU:
        return StateOf(Down(SDL_SCANCODE_RALT));
    default:
        break;
    }
    if (virtualKey <= 0) {
        return 0;
    }
    // Several scancodes may share a virtual key, and one held is enough. Testing Down first limits
    // the translation to held keys.
    for (int scancode = SDL_SCANCODE_A; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const auto key = static_cast<SDL_Scancode>(scancode);
        if (Down(key) && lvwin::VirtualKeyFromScancode(key) == virtualKey) {
            return StateOf(true);
        }
    }
    return 0;
}
