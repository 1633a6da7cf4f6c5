// The title's menu items: one fixed table of animated pictures and texts
// from which every title screen is built. Each item has timed position,
// scale and angle channels, a colour fade that can pulse, a typewriter text
// and a closing rule that frees it. Main thread only; nothing is allocated.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"
#include "port/d3dxmath.h"

constexpr int MENUITEM_COUNT = 188;
constexpr int MENUITEM_TEXT_SIZE = 256;

// MenuItemAnim flags.
constexpr u32 MENUANIM_RUNNING = 0x1;

// MenuItem flags.
constexpr u32 MENUITEM_ACTIVE = 0x1;
constexpr u32 MENUITEM_TEXT = 0x2;
constexpr u32 MENUITEM_PULSE = 0x4;
constexpr u32 MENUITEM_CLOSING = 0x8;

// Shows every character of a text.
constexpr f32 MENUITEM_SHOW_ALL = 65535.0f;

struct MenuItemAnim {
    u32 flags;
    // A KIV_Vec3Ease mode.
    s32 ease;
    D3DXVECTOR3 value;
    D3DXVECTOR3 from;
    D3DXVECTOR3 to;
    s32 duration;
    // Counts down while running; the movement goes on once it is negative.
    s32 delay;
    s32 frame;
};

struct MenuItem {
    u32 flags;
    // Null draws the image part as a plain rectangle.
    tagKIV2DOBJ* image;
    // While closing: updates left before removal when above 0; -1 none.
    s32 closeTimer;
    // 0 to 8: the point of the image part that lies on the position.
    s32 anchor;
    MenuItemAnim pos;
    MenuItemAnim scale;
    // Degrees.
    MenuItemAnim angle;
    s32 width;
    s32 height;
    s32 srcX;
    s32 srcY;
    s32 srcW;
    s32 srcH;
    // Code page 932.
    char text[MENUITEM_TEXT_SIZE];
    f32 shownChars;
    f32 revealSpeed;
    // r, g, b, a, each 0 to 255.
    f32 color[4];
    f32 colorFrom[4];
    f32 colorTo[4];
    // -1 when no fade runs.
    s32 fadeFrames;
    s32 fadeFrame;
};

extern MenuItem MenuItemTable[MENUITEM_COUNT];

// Every operation takes the index (0 to 187) first; colours are ARGB words,
// delays and durations frames, `ease` a KIV_Vec3Ease mode.
void MenuItem_Create(int index, int x, int y);
void MenuItem_SetPos(int index, int x, int y);
int MenuItem_GetX(int index);
int MenuItem_GetY(int index);
void MenuItem_SetSize(int index, int width, int height);
void MenuItem_SetAnchor(int index, int anchor);
void MenuItem_SetAngle(int index, f32 degrees);
// The source rectangle in texels; the size becomes the source's size.
void MenuItem_SetImage(int index, tagKIV2DOBJ* image, int sx, int sy, int sw, int sh);
void MenuItem_SetSourcePos(int index, int sx, int sy);
// A speed above 0 reveals that many characters a frame; otherwise the text
// shows at once. At most 255 characters are kept.
void MenuItem_SetText(int index, f32 speed, const char* text);
void MenuItem_SetColor(int index, u32 color);
// Pulse makes the fade go back and forth for ever; without restart the
// fade keeps its place.
void MenuItem_FadeColor(int index, u32 from, u32 to, int frames, bool pulse, bool restart);
// From the current colour (truncated), from the start.
void MenuItem_FadeColorTo(int index, u32 to, int frames, bool pulse);
// Fades out to alpha 0 and marks the item closing: it is removed when a
// running position movement ends.
void MenuItem_Close(int index, int frames);
// Removed after that many updates; with -1, when its position movement ends.
void MenuItem_CloseAfter(int index, int frames);
void MenuItem_Move(int index, int x0, int y0, int x1, int y1, int delay, int duration, int ease);
void MenuItem_MoveTo(int index, int x, int y, int delay, int duration, int ease);
void MenuItem_Scale(int index, f32 sx0, f32 sy0, f32 sx1, f32 sy1, int delay, int duration, int ease);
void MenuItem_ScaleTo(int index, f32 sx, f32 sy, int delay, int duration, int ease);
void MenuItem_Rotate(int index, f32 a0, f32 a1, int delay, int duration, int ease);
void MenuItem_RotateTo(int index, f32 a, int delay, int duration, int ease);
// Starts any channel; `value` is not touched, so the item keeps its place
// until the delay has passed.
void MenuItem_StartAnim(MenuItemAnim* channel, const D3DXVECTOR3* from, const D3DXVECTOR3* to, int delay,
                        int duration, int ease);
// out = a + (b - a) t, per component.
void MenuItem_LerpColor(f32 out[4], const f32 a[4], const f32 b[4], f32 t);
void MenuItem_ClearAll();
// One frame of one active item.
void MenuItem_Update(int index);
// Every active item, lowest index first.
void MenuItem_UpdateAll();
// Every active item, lowest index first, so higher indices lie on top.
void MenuItem_DrawAll();
// An active plain rectangle of full alpha covers the whole 640x480 screen:
// nothing drawn before the items can show.
bool MenuItem_CoversScreen();
