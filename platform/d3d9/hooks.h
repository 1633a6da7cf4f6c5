// The layer's diagnostics and the test hooks for device loss.
#pragma once

#include "port/d3d9.h"

namespace lvd3d {

// Sends a diagnostic text to the message callback (stderr by default).
void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, once per process for each distinct text.
void MessageOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool DebugOutputWanted();

// Device loss simulated by the test hook.
bool HookLost();
// One TestCooperativeLevel while lost: true while it still reads "lost".
bool HookConsumeLostCheck();
// One Reset: true when the hook makes it fail.
bool HookConsumeResetFailure();
void HookClearLost();
// False while a test has devices draw from memory (client arrays).
bool BufferObjectsWanted();
// False while the benchmark turned the refresh pacing off.
bool RefreshPacing();

} // namespace lvd3d
