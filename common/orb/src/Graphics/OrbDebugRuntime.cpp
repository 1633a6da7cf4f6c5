/*
 * Hands the graphics layer's diagnostic messages to the engine's log once the user answers Yes.
 */
#include "Graphics/OrbDebugRuntime.h"

#include "Debug/OrbLogger.h"
#include "port/d3d9.h"
#include "port/os.h"

#include <cstring>

namespace {

// Texts this long or longer are dropped from the log.
constexpr size_t kMaxDebugText = 0xFFFF;

void PrintDebugText(const char* text)
{
    if (text && strnlen(text, kMaxDebugText) < kMaxDebugText) {
        // Printed as an argument, so percent signs inside a message come out as they are.
        Orb::Logger::Print("%s", text);
    }
}

} // namespace

bool OXDX_HookDebugRuntime()
{
    if (MessageBoxA(nullptr, "デバッグランタイムを使用しますか？", "Orb", MB_YESNO) == IDYES) {
        D3D9_SetMessageCallback(PrintDebugText);
        D3D9_SetDebugOutput(TRUE);
    }
    return true;
}
