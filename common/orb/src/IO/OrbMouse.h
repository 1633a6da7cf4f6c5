// The engine mouse: the window's mouse messages turned into a per-frame
// state of held buttons, one-frame events, the wheel, the cursor position
// in client coordinates and its move since the last frame.
#pragma once

#include "Core/OrbTypes.h"

#include "port/window.h"

namespace Orb {
namespace IO {

class Mouse {
public:
    // Bits of mFlags.
    enum FLAG : u32 {
        FLAG_HOLD_L = 1u << 0,
        FLAG_HOLD_R = 1u << 1,
        FLAG_HOLD_M = 1u << 2,
        FLAG_DOWN_L = 1u << 3,
        FLAG_DOWN_R = 1u << 4,
        FLAG_DOWN_M = 1u << 5,
        // Double clicks and the wheel as seen by this frame (copied by Update).
        FLAG_DOUBLE_L = 1u << 6,
        FLAG_DOUBLE_R = 1u << 7,
        FLAG_DOUBLE_M = 1u << 8,
        FLAG_WHEEL_UP = 1u << 9,
        FLAG_WHEEL_DOWN = 1u << 10,
        // As the messages came.
        FLAG_DOUBLE_L_MSG = 1u << 11,
        FLAG_DOUBLE_R_MSG = 1u << 12,
        FLAG_DOUBLE_M_MSG = 1u << 13,
        FLAG_WHEEL_UP_MSG = 1u << 14,
        FLAG_WHEEL_DOWN_MSG = 1u << 15,
        FLAG_UP_L = 1u << 16,
        FLAG_UP_R = 1u << 17,
        FLAG_UP_M = 1u << 18,
        // Everything but the held buttons: the one-frame events.
        FLAG_EVENTS = 0x7FFF8u,
    };

    Mouse();
    virtual ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Clears the state. The window is not needed (the messages bring it).
    static void Initialize(HWND window = nullptr);
    static void Finalize();
    // Frame start: publishes the double clicks and the wheel and takes the
    // position of the last message.
    static void Update();
    // Frame end: withdraws the one-frame events; the held buttons stay.
    static void ClearEvent();
    // Hands a window message to the mouse; never consumes it.
    static void WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The mouse's state as debug text at (x, y) on a translucent backdrop.
    static void DrawDebug(float x, float y);

    // The halves of a packed position (signed 16-bit, client coordinates).
    static s16 PosX(u32 pos) { return static_cast<s16>(pos & 0xFFFFu); }
    static s16 PosY(u32 pos) { return static_cast<s16>(pos >> 16); }

    // The global mouse, there before the program starts.
    static Mouse* mpInstance;

    u32 mFlags;
    // x in the low 16 bits, y in the high 16 bits.
    u32 mPos;
    u32 mPosOld;
    // The lParam of the last message that carried a position.
    u32 mPosSys;
    f32 mMoveX;
    f32 mMoveY;
};

} // namespace IO
} // namespace Orb
