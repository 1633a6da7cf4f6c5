/*
 * Collects mouse messages in one global object and publishes them as per-frame state. WndProc
 * passes messages to HandleMessage, which sets hold, down and up bits at once but parks double
 * clicks, the wheel and the moved position. Update then copies those parked values over, and
 * ClearEvent drops everything except the hold bits. A frame therefore needs its messages first,
 * then Update, then the readers, then ClearEvent.
 */
#include "IO/OrbMouse.h"

#include "Debug/OrbDebugFont.h"
#include "Graphics/OrbPrimitive.h"

namespace Orb {
namespace IO {

namespace {

Mouse s_mouse;

} // namespace

Mouse* Mouse::mpInstance = &s_mouse;

Mouse::Mouse() : mFlags(0), mPos(0), mPosOld(0), mPosSys(0), mMoveX(0.0f), mMoveY(0.0f) {}

Mouse::~Mouse() = default;

void Mouse::Initialize(HWND window)
{
    (void)window;
    Mouse& mouse = *mpInstance;
    mouse.mFlags = 0;
    mouse.mPos = 0;
    mouse.mPosOld = 0;
    mouse.mPosSys = 0;
    mouse.mMoveX = 0.0f;
    mouse.mMoveY = 0.0f;
}

void Mouse::Finalize() {}

void Mouse::Update()
{
    Mouse& mouse = *mpInstance;
    // Bits 11..15 (messages) become 6..10 (seen by this frame).
    mouse.mFlags |= (mouse.mFlags >> 5) & (FLAG_DOUBLE_L | FLAG_DOUBLE_R | FLAG_DOUBLE_M | FLAG_WHEEL_UP |
                                           FLAG_WHEEL_DOWN);
    // The old position has to be saved before mPos is overwritten, or the move would be 0. Several
    // moves in one frame become one difference: from x 100 by way of 110 to 130 gives mMoveX 30.
    mouse.mPosOld = mouse.mPos;
    mouse.mPos = mouse.mPosSys;
    mouse.mMoveX = static_cast<f32>(PosX(mouse.mPos) - PosX(mouse.mPosOld));
    mouse.mMoveY = static_cast<f32>(PosY(mouse.mPos) - PosY(mouse.mPosOld));
}

void Mouse::ClearEvent()
{
    mpInstance->mFlags &= ~static_cast<u32>(FLAG_EVENTS);
}

void Mouse::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    mpInstance->HandleMessage(window, message, wParam, lParam);
}

void Mouse::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const u32 position = static_cast<u32>(lParam);
    // A button-down puts all three positions on the click, so the next
    // update moves by 0; the mouse stays captured while a button is held.
    auto buttonDown = [&](u32 bits) {
        mFlags |= bits;
        // Capture brings the button-up here even when the cursor has left the window. Positions
        // can then be negative, which PosX and PosY keep by reading signed 16-bit halves.
        SetCapture(window);
        mPos = position;
        mPosOld = position;
        mPosSys = position;
    };
    auto buttonUp = [&](u32 held, u32 up) { mFlags = (mFlags & ~held) | up; };
    switch (message) {
    case WM_LBUTTONDOWN:
        buttonDown(FLAG_HOLD_L | FLAG_DOWN_L);
        break;
    case WM_RBUTTONDOWN:
        buttonDown(FLAG_HOLD_R | FLAG_DOWN_R);
        break;
    case WM_MBUTTONDOWN:
        buttonDown(FLAG_HOLD_M | FLAG_DOWN_M);
        break;
    case WM_LBUTTONUP:
        buttonUp(FLAG_HOLD_L, FLAG_UP_L);
        break;
    case WM_RBUTTONUP:
        buttonUp(FLAG_HOLD_R, FLAG_UP_R);
        break;
    case WM_MBUTTONUP:
        buttonUp(FLAG_HOLD_M, FLAG_UP_M);
        break;
    case WM_LBUTTONDBLCLK:
        // Windows sends this message in place of the second button-down, so neither the hold nor
        // the down bit is set here.
        mFlags |= FLAG_DOUBLE_L_MSG;
        break;
    case WM_RBUTTONDBLCLK:
        mFlags |= FLAG_DOUBLE_R_MSG;
        break;
    case WM_MBUTTONDBLCLK:
        mFlags |= FLAG_DOUBLE_M_MSG;
        break;
    case WM_MOUSEWHEEL:
        // Keeps the direction alone: several notches up within a frame count as one event.
        mFlags |= GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? FLAG_WHEEL_UP_MSG : FLAG_WHEEL_DOWN_MSG;
        break;
    case WM_MOUSEMOVE:
        // Released at the first move with no button held, not at the button-up.
        if (mFlags & (FLAG_HOLD_L | FLAG_HOLD_R | FLAG_HOLD_M)) {
            SetCapture(window);
        } else {
            ReleaseCapture();
        }
        // A move leaves mPos untouched until Update, so the cursor does not shift under readers in
        // mid-frame.
        mPosSys = position;
        break;
    default:
        break;
    }
}

void Mouse::DrawDebug(float x, float y)
{
    const Mouse& mouse = *mpInstance;
    OXPRIM_2DRect(0, x - 4.0f, y - 4.0f, 192.0f, 92.0f, 0x800000A0);
    DebugFont::SetPosition(static_cast<int>(x), static_cast<int>(y));
    DebugFont::Print("[MOUSE]\n");
    DebugFont::Print("UFLAG      : 0x%08x\n", mouse.mFlags);
    DebugFont::Print("POS        : %4d,%4d\n", PosX(mouse.mPos), PosY(mouse.mPos));
    DebugFont::Print("POSOLD     : %4d,%4d\n", PosX(mouse.mPosOld), PosY(mouse.mPosOld));
    DebugFont::Print("POSSYS_NEW : %4d,%4d\n", PosX(mouse.mPosSys), PosY(mouse.mPosSys));
    DebugFont::Print("MOVE       : %4.0f,%4.0f\n", static_cast<double>(mouse.mMoveX),
                     static_cast<double>(mouse.mMoveY));
    DebugFont::RestorePosition();
}

} // namespace IO
} // namespace Orb
