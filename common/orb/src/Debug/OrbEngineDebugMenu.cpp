/*
 * Builds a two-page menu whose items are bound straight to the engine's switches, two lights and
 * the glow strength, so an edit changes the engine's own value with no apply step. CreateDebugMenu
 * makes the tree and stores its root in s_pRoot; the other functions work through that pointer and
 * do nothing, or answer null or false, while it is null. UpdateDebugMenu handles the open and
 * close keys before it passes control to the menu itself.
 */
#include "Debug/OrbEngineDebugMenu.h"

#include "Debug/OrbDebugMenu.h"
#include "Debug/OrbDebugSwitch.h"
#include "Graphics/OrbLightFog.h"
#include "IO/OrbPad.h"

namespace Orb::Debug {

namespace {

DebugMenu* s_pRoot = nullptr;

// Bits of the special-key record.
constexpr u32 kKeyF2 = 1u << 18;
// Bits 1 to 6 of the same record; F2 counts only while none of them is held.
constexpr u32 kKeyModifiers = 0x7Eu; // left and right Shift, Alt, Ctrl
constexpr u32 kCancel = Pad::BUTTON_LOGICAL_0 << 1;

// Binds the switch by address. A null item from AddItem is passed on unbound, so callers can
// ignore the result.
DebugMenuItem* OnOff(DebugMenu* page, const char* name, SWITCH which)
{
    DebugMenuItem* item = page->AddItem(new DebugMenuItem(name));
    if (item) {
        item->SetValueOnOff(GetSwitch(which));
    }
    return item;
}

// An item with no value bound, used as a heading above the light colours.
void Label(DebugMenu* page, const char* name)
{
    page->AddItem(new DebugMenuItem(name));
}

// A colour of an engine light; a light not in use leaves the item a label.
void LightColour(DebugMenu* page, const char* name, D3DLIGHT9* light, bool diffuse)
{
    DebugMenuItem* item = page->AddItem(new DebugMenuItem(name));
    if (item && light) {
        item->SetValueD3DCOLORVALUE(diffuse ? &light->Diffuse : &light->Ambient, 0.0f, 2.0f, 0.05f, true);
    }
}

} // namespace

void CreateDebugMenu()
{
    // A second call replaces the old menu instead of leaking it; pointers handed out by
    // GetDebugMenu before that are dead afterwards.
    DestroyDebugMenu();
    // Page and item names are code page 932, as the debug font prints them.
    // デバッグメニュー
    DebugMenu* root = new DebugMenu("\x83\x66\x83\x6f\x83\x62\x83\x4f\x83\x81\x83\x6a\x83\x85\x81\x5b");
    if (!root) {
        return;
    }
    root->Open(false);
    root->SetPosition(32, 32);

    if (DebugMenu* system = root->AddPage(new DebugMenu("\x83\x56\x83\x58\x83\x65\x83\x80"))) { // システム
        OnOff(system, "FPS", SWITCH_FPS);
        OnOff(system, "\x8f\x88\x97\x9d\x8f\xee\x95\xf1", SWITCH_PROCESS_INFO);                 // 処理情報
        OnOff(system, "\x83\x81\x83\x82\x83\x8a\x8f\xee\x95\xf1", SWITCH_MEMORY_INFO);          // メモリ情報
        OnOff(system, "\x83\x56\x83\x58\x83\x65\x83\x80\x8f\xee\x95\xf1", SWITCH_SYSTEM_INFO);  // システム情報
        OnOff(system, "\x83\x74\x83\x40\x83\x43\x83\x8b\x8f\xee\x95\xf1", SWITCH_FILE_INFO);    // ファイル情報
        OnOff(system, "\x83\x70\x83\x62\x83\x68\x8f\xee\x95\xf1", SWITCH_PAD_INFO);             // パッド情報
        OnOff(system, "\x83\x7d\x83\x45\x83\x58\x8f\xee\x95\xf1", SWITCH_MOUSE_INFO);           // マウス情報
        OnOff(system, "\x83\x4a\x83\x81\x83\x89\x8f\xee\x95\xf1", SWITCH_CAMERA_INFO);          // カメラ情報
        OnOff(system, "\x83\x54\x83\x45\x83\x93\x83\x68\x8f\xee\x95\xf1", SWITCH_SOUND_INFO);   // サウンド情報
    }
    if (DebugMenu* drawing = root->AddPage(new DebugMenu("\x95\x60\x89\xe6"))) { // 描画
        OnOff(drawing, "\x83\x5a\x83\x8b\x95\x60\x89\xe6", SWITCH_CEL_SHADING); // セル描画
        Label(drawing, "\x83\x89\x83\x43\x83\x67");                             // ライト
        // The lights are looked up once, here. A light that comes into use later stays a plain
        // label until the menu is created again.
        LightColour(drawing, "Diffuse", OXLIGHT_Get(0), true);
        LightColour(drawing, "Ambient", OXLIGHT_Get(0), false);
        Label(drawing, "\x83\x4a\x83\x81\x83\x89\x83\x89\x83\x43\x83\x67"); // カメラライト
        LightColour(drawing, "Diffuse", OXLIGHT_Get(1), true);
        LightColour(drawing, "Ambient", OXLIGHT_Get(1), false);
        // ワイヤーフレーム
        OnOff(drawing, "\x83\x8f\x83\x43\x83\x84\x81\x5b\x83\x74\x83\x8c\x81\x5b\x83\x80", SWITCH_WIREFRAME);
        OnOff(drawing, "\x8d\x9c\x95\x5c\x8e\xa6", SWITCH_BONE_DISPLAY); // 骨表示
        OnOff(drawing, "\x83\x4f\x83\x8c\x83\x41", SWITCH_GLARE);         // グレア
        // ハイライト
        DebugMenuItem* highlight = drawing->AddItem(new DebugMenuItem("\x83\x6e\x83\x43\x83\x89\x83\x43\x83\x67"));
        if (highlight) {
            highlight->SetValueFLOAT(GetHighlightParam(), 0.0f, 5.0f, 0.1f, true);
        }
    }
    // Stored last, so s_pRoot stays null when the root could not be made.
    s_pRoot = root;
}

void UpdateDebugMenu()
{
    if (!s_pRoot) {
        return;
    }
    if (const Pad* pad = Pad::mpInstance) {
        const Pad::ButtonState& keys = pad->GetKeyState();
        if ((keys.trig & kKeyF2) && !(keys.hold & kKeyModifiers)) {
            s_pRoot->Open(!s_pRoot->IsOpen());
        }
        // Cancel closes the menu only while the root itself is active, so on a sub-page the press
        // does not close the whole menu.
        if (Pad::GetTrig(kCancel, -1) && s_pRoot->IsActive()) {
            s_pRoot->Open(false);
        }
    }
    // Runs without a pad too, and also while the menu is closed.
    s_pRoot->Update();
}

void DrawDebugMenu()
{
    if (s_pRoot) {
        s_pRoot->Draw();
    }
}

void DestroyDebugMenu()
{
    delete s_pRoot;
    // Cleared so that later Update, Draw and open queries see no menu; deleting twice does no
    // harm.
    s_pRoot = nullptr;
}

DebugMenu* GetDebugMenu()
{
    return s_pRoot;
}

bool IsDebugMenuOpen()
{
    return s_pRoot && s_pRoot->IsOpen();
}

} // namespace Orb::Debug
