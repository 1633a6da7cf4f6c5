// A window with a message pump and SDL virtual controllers, for the input
// tests: the layer reads the controllers as a player's pads.
#pragma once

#include "port/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace lvtest {

enum class PadKind {
    Xbox,        // a game controller of the Xbox kind (also an XInput pad)
    PlayStation, // a game controller of another make
    FlightStick, // a plain joystick: 3 axes, 6 buttons, 1 hat
    Throttle,    // a plain joystick of a type pads do not take
};

class InputTest : public ::testing::Test {
public:
    struct Rumble {
        Uint16 low;
        Uint16 high;
    };
    // Motor speeds the virtual controllers were given, in order.
    static std::vector<Rumble> mRumbles;
    // Messages the window procedure received.
    static std::vector<UINT> mMessages;
    // Also called by the window procedure when set.
    static void (*mForward)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Controllers, events and the pump are public, so tables of steps can
    // call them.

    // Attaches a virtual controller; its SDL handle sets its controls.
    // `rumble` gives it motors, whose speeds land in mRumbles.
    SDL_Joystick* Attach(PadKind kind, bool rumble = false);
    void Detach(SDL_Joystick* joystick);

    // Game-controller controls of an Xbox or PlayStation pad (SDL's
    // numbering), applied at the layer's next read.
    static void SetButton(SDL_Joystick* pad, SDL_GameControllerButton button, bool down);
    static void SetAxis(SDL_Joystick* pad, SDL_GameControllerAxis axis, Sint16 value);

    // Mouse events through the window's pump.
    void MouseMove(int x, int y);
    void MouseButton(Uint8 button, bool down, int x, int y, Uint8 clicks = 1);
    void MouseWheel(int notches);
    // Key events through the window's pump.
    void Key(SDL_Scancode scancode, bool down);
    void Pump();
    // A focus change of the window, through the pump.
    void Focus(bool gained);

protected:
    void SetUp() override;
    void TearDown() override;

    HWND mWindow = nullptr;

private:
    std::vector<SDL_Joystick*> mAttached;
};

} // namespace lvtest
