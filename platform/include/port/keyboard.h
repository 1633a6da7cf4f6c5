// The keyboard's state, read by key (Windows virtual-key codes, as in
// port/window.h) rather than through key messages.
#pragma once

#include "port/types.h"
#include "port/window.h"

// Bit 15 is set while the key is down. The state is the one the message
// pump last saw (keys are read from the window's events, so the program
// must pump messages, which it does every frame). VK_SHIFT, VK_CONTROL and
// VK_MENU answer for either key of their pair, VK_LSHIFT ... VK_RMENU for
// one. Bit 0 ("pressed since the last call") is never set.
SHORT GetAsyncKeyState(int virtualKey);
