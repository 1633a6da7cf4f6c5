// The engine's debug switches and the glow strength: values the debug menu
// edits and the engine reads. Each getter answers true when its switch is 1.
#pragma once

#include "Core/OrbTypes.h"

namespace Orb::Debug {

// The switches in the menu's order; "セル描画" and "グレア" start on, the
// others off.
enum SWITCH : u32 {
    SWITCH_FPS = 0,          // "FPS"
    SWITCH_PROCESS_INFO,     // "処理情報"
    SWITCH_MEMORY_INFO,      // "メモリ情報"
    SWITCH_SYSTEM_INFO,      // "システム情報"
    SWITCH_FILE_INFO,        // "ファイル情報"
    SWITCH_PAD_INFO,         // "パッド情報"
    SWITCH_MOUSE_INFO,       // "マウス情報"
    SWITCH_CAMERA_INFO,      // "カメラ情報"
    SWITCH_SOUND_INFO,       // "サウンド情報"
    SWITCH_CEL_SHADING,      // "セル描画"
    SWITCH_WIREFRAME,        // "ワイヤーフレーム"
    SWITCH_BONE_DISPLAY,     // "骨表示"
    SWITCH_GLARE,            // "グレア"
    SWITCH_COUNT,
};

// The value a menu item binds (0 off, 1 on).
s32* GetSwitch(SWITCH which);

bool IsFpsOn();
bool IsProcessInfoOn();
bool IsMemoryInfoOn();
bool IsSystemInfoOn();
bool IsFileInfoOn();
bool IsPadInfoOn();
bool IsMouseInfoOn();
bool IsCameraInfoOn();
bool IsSoundInfoOn();
bool IsCelShadingOn();
void SetCelShading(u8 on);
bool IsWireframeOn();
bool IsBoneDisplayOn();
// Read by the glow post-filter.
bool IsGlareOn();
// The glow strength handed to the effect's "HighlightParam"; 3.0 at start.
f32* GetHighlightParam();

} // namespace Orb::Debug
