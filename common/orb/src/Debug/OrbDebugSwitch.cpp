/*
 * Holds the debug display switches and one highlight parameter as file-wide state. Callers either
 * ask the yes/no functions or take a pointer and change the value in place, so an edit shows at
 * the next query.
 */
#include "Debug/OrbDebugSwitch.h"

namespace Orb::Debug {

namespace {

s32 s_Switch[SWITCH_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
f32 s_HighlightParam = 3.0f;

// Just the value 1 counts as on; any other number reads as off.
bool IsOn(SWITCH which)
{
    return s_Switch[which] == 1;
}

} // namespace

// Returns null for SWITCH_COUNT and above, so check the result before use.
s32* GetSwitch(SWITCH which)
{
    return which < SWITCH_COUNT ? &s_Switch[which] : nullptr;
}

bool IsFpsOn() { return IsOn(SWITCH_FPS); }
bool IsProcessInfoOn() { return IsOn(SWITCH_PROCESS_INFO); }
bool IsMemoryInfoOn() { return IsOn(SWITCH_MEMORY_INFO); }
bool IsSystemInfoOn() { return IsOn(SWITCH_SYSTEM_INFO); }
bool IsFileInfoOn() { return IsOn(SWITCH_FILE_INFO); }
bool IsPadInfoOn() { return IsOn(SWITCH_PAD_INFO); }
bool IsMouseInfoOn() { return IsOn(SWITCH_MOUSE_INFO); }
bool IsCameraInfoOn() { return IsOn(SWITCH_CAMERA_INFO); }
bool IsSoundInfoOn() { return IsOn(SWITCH_SOUND_INFO); }
bool IsCelShadingOn() { return IsOn(SWITCH_CEL_SHADING); }
void SetCelShading(u8 on) { s_Switch[SWITCH_CEL_SHADING] = on; }
bool IsWireframeOn() { return IsOn(SWITCH_WIREFRAME); }
bool IsBoneDisplayOn() { return IsOn(SWITCH_BONE_DISPLAY); }
bool IsGlareOn() { return IsOn(SWITCH_GLARE); }

f32* GetHighlightParam()
{
    return &s_HighlightParam;
}

} // namespace Orb::Debug
