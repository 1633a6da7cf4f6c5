/*
 * Steps and draws a fixed table of menu pictures, plain rectangles and texts, addressed by index.
 * Setters write targets and counters into a slot; the per-frame update turns these into the
 * current position, scale, angle and colour, which drawing then reads without changing anything. A
 * slot comes alive in MenuItem_Create, which wipes it, so setters belong after it. Removal merely
 * clears the active flag: the rest of the slot stays as it was until it is created again or the
 * table is cleared.
 */
#include "Title/Title_MenuItem.h"

#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"

#include <cstring>

// Static storage starts as zeros, so no item is active before the first MenuItem_Create. The
// functions below use the index unchecked; the caller must keep it within 0 to 187.
MenuItem MenuItemTable[MENUITEM_COUNT];

namespace {

struct AnchorRule {
    f32 left; // share of the drawn width left of the position
    f32 top;  // share of the drawn height above it
    u8 pivot; // keeps the anchor point fixed under scaling and rotation
};

// Indexed as row * 3 + column, from the top left. Index 5 is row 1, column 2: the whole width lies
// left of the position and half the height above it. The pivot must agree with the two shares: low
// digit 2 goes with the left edge, 1 with the right; high digit 1 with the top, 2 with the bottom;
// 0 is the middle.
constexpr AnchorRule kAnchors[9] = {
    {0.0f, 0.0f, 0x12}, {0.5f, 0.0f, 0x10}, {1.0f, 0.0f, 0x11}, {0.0f, 0.5f, 0x02}, {0.5f, 0.5f, 0x00},
    {1.0f, 0.5f, 0x01}, {0.0f, 1.0f, 0x22}, {0.5f, 1.0f, 0x20}, {1.0f, 1.0f, 0x21},
};

constexpr f32 kDegreesToRadians = 0.01745329238f;

void SplitColor(f32 out[4], u32 color)
{
    KIV_SplitARGB(out, color);
}

u32 PackColor(const f32 color[4])
{
    return KIV_MakeARGBF(color[0], color[1], color[2], color[3]);
}

// Where the image part of an item is drawn, in 640x480 units.
struct ItemArea {
    f32 left;
    f32 top;
    f32 w;
    f32 h;
    const AnchorRule* rule;
};

// Takes the anchor shares from the scaled size, so the anchor point stays put while the item
// grows. Width 100 at scale 2 with anchor 4 and x 320 gives w 200 and left 220. An anchor outside
// 0 to 8 counts as 4, the centre.
ItemArea Area(const MenuItem& item)
{
    ItemArea area{};
    area.w = static_cast<f32>(item.width) * item.scale.value.x;
    area.h = static_cast<f32>(item.height) * item.scale.value.y;
    area.rule = &kAnchors[item.anchor >= 0 && item.anchor < 9 ? item.anchor : 4];
    area.left = item.pos.value.x - area.w * area.rule->left;
    area.top = item.pos.value.y - area.h * area.rule->top;
    return area;
}

// One step of a channel; true when the step ended the channel.
bool StepChannel(MenuItemAnim* channel)
{
    if (!(channel->flags & MENUANIM_RUNNING)) {
        return false;
    }
    // The delay is lowered before the test, so delay 0 moves on the first update and delay 3 waits
    // for three updates and moves on the fourth.
    --channel->delay;
    if (channel->delay >= 0) {
        return false;
    }
    bool ended = false;
    // The end is reported one update after the last frame is reached: with delay 0 and duration
    // 10, updates 1 to 10 set frames 1 to 10 and the eleventh stops the channel. That gives the
    // final position an update of its own before a closing item is removed.
    if (channel->frame < channel->duration) {
        ++channel->frame;
    } else {
        channel->flags &= ~MENUANIM_RUNNING;
        ended = true;
    }
    KIV_Vec3Ease(&channel->value, &channel->from, &channel->to, static_cast<u32>(channel->duration), channel->ease,
                 channel->frame);
    return ended;
}

} // namespace

void MenuItem_Create(int index, int x, int y)
{
    MenuItem* item = &MenuItemTable[index];
    std::memset(item, 0, sizeof(*item));
    item->flags = MENUITEM_ACTIVE;
    item->pos.value = D3DXVECTOR3(static_cast<f32>(x), static_cast<f32>(y), 0.0f);
    item->anchor = 4;
    // The wipe left the scale at 0, which would give the item no drawn size.
    item->scale.value = D3DXVECTOR3(1.0f, 1.0f, 0.0f);
    MenuItem_SetColor(index, 0xFFFFFFFF);
}

// A running movement is not stopped: once its delay has passed, the next update overwrites this
// position.
void MenuItem_SetPos(int index, int x, int y)
{
    MenuItemTable[index].pos.value.x = static_cast<f32>(x);
    MenuItemTable[index].pos.value.y = static_cast<f32>(y);
}

int MenuItem_GetX(int index)
{
    return static_cast<int>(MenuItemTable[index].pos.value.x);
}

int MenuItem_GetY(int index)
{
    return static_cast<int>(MenuItemTable[index].pos.value.y);
}

// The size before scaling, separate from the source rectangle, so an image can be stretched. Call
// it after MenuItem_SetImage, which resets the size.
void MenuItem_SetSize(int index, int width, int height)
{
    MenuItemTable[index].width = width;
    MenuItemTable[index].height = height;
}

void MenuItem_SetAnchor(int index, int anchor)
{
    MenuItemTable[index].anchor = anchor;
}

void MenuItem_SetAngle(int index, f32 degrees)
{
    MenuItemTable[index].angle.value.x = degrees;
}

void MenuItem_SetImage(int index, tagKIV2DOBJ* image, int sx, int sy, int sw, int sh)
{
    MenuItem* item = &MenuItemTable[index];
    item->image = image;
    item->srcX = sx;
    item->srcY = sy;
    item->srcW = sw;
    item->srcH = sh;
    item->width = sw;
    item->height = sh;
}

// Keeps the source size and drawn size, so the item can switch between equally large pictures of
// one image.
void MenuItem_SetSourcePos(int index, int sx, int sy)
{
    MenuItemTable[index].srcX = sx;
    MenuItemTable[index].srcY = sy;
}

void MenuItem_SetText(int index, f32 speed, const char* text)
{
    MenuItem* item = &MenuItemTable[index];
    item->flags |= MENUITEM_TEXT;
    std::strncpy(item->text, text ? text : "", MENUITEM_TEXT_SIZE - 1);
    // strncpy writes no terminator when the text fills the limit. The limit counts bytes, so 255
    // leaves room for 127 two-byte characters.
    item->text[MENUITEM_TEXT_SIZE - 1] = '\0';
    if (speed > 0.0f) {
        item->shownChars = 0.0f;
        item->revealSpeed = speed;
    } else {
        item->shownChars = MENUITEM_SHOW_ALL;
        item->revealSpeed = 0.0f;
    }
}

void MenuItem_SetColor(int index, u32 color)
{
    MenuItem* item = &MenuItemTable[index];
    SplitColor(item->color, color);
    SplitColor(item->colorFrom, color);
    SplitColor(item->colorTo, color);
    // Stops a running fade; otherwise the next update would overwrite the colour.
    item->fadeFrames = -1;
}

void MenuItem_FadeColor(int index, u32 from, u32 to, int frames, bool pulse, bool restart)
{
    MenuItem* item = &MenuItemTable[index];
    if (pulse) {
        item->flags |= MENUITEM_PULSE;
    } else {
        item->flags &= ~MENUITEM_PULSE;
    }
    SplitColor(item->color, from);
    SplitColor(item->colorFrom, from);
    SplitColor(item->colorTo, to);
    item->fadeFrames = frames;
    if (restart) {
        // Without this the old counter carries on with the new colours. If it is already past
        // `frames`, as 31 after a finished 30-frame fade, no step follows and the item stays at
        // `from`.
        item->fadeFrame = 0;
    }
}

void MenuItem_FadeColorTo(int index, u32 to, int frames, bool pulse)
{
    MenuItem_FadeColor(index, PackColor(MenuItemTable[index].color), to, frames, pulse, true);
}

void MenuItem_Close(int index, int frames)
{
    MenuItem* item = &MenuItemTable[index];
    item->flags &= ~MENUITEM_PULSE;
    // Copies the floats directly, so the fade out starts at the exact current colour, even in the
    // middle of another fade.
    std::memcpy(item->colorFrom, item->color, sizeof(item->color));
    std::memcpy(item->colorTo, item->color, sizeof(item->color));
    item->colorTo[3] = 0.0f;
    item->fadeFrames = frames;
    item->fadeFrame = 0;
    item->flags |= MENUITEM_CLOSING;
    // Cancels a countdown set earlier, so to have both a fade and a timed removal, call
    // MenuItem_CloseAfter after MenuItem_Close.
    item->closeTimer = -1;
}

// Leaves the colour alone. A position movement that ends before the countdown still removes the
// item early.
void MenuItem_CloseAfter(int index, int frames)
{
    MenuItemTable[index].flags |= MENUITEM_CLOSING;
    MenuItemTable[index].closeTimer = frames;
}

void MenuItem_StartAnim(MenuItemAnim* channel, const D3DXVECTOR3* from, const D3DXVECTOR3* to, int delay,
                        int duration, int ease)
{
    channel->flags |= MENUANIM_RUNNING;
    channel->ease = ease;
    channel->from = *from;
    channel->to = *to;
    channel->duration = duration;
    channel->delay = delay;
    channel->frame = 0;
}

void MenuItem_Move(int index, int x0, int y0, int x1, int y1, int delay, int duration, int ease)
{
    const D3DXVECTOR3 from(static_cast<f32>(x0), static_cast<f32>(y0), 0.0f);
    const D3DXVECTOR3 to(static_cast<f32>(x1), static_cast<f32>(y1), 0.0f);
    MenuItem_StartAnim(&MenuItemTable[index].pos, &from, &to, delay, duration, ease);
}

// The start is the position at the time of this call, not when the delay runs out. A movement
// already running is replaced from where it stands.
void MenuItem_MoveTo(int index, int x, int y, int delay, int duration, int ease)
{
    const D3DXVECTOR3 from(MenuItemTable[index].pos.value.x, MenuItemTable[index].pos.value.y, 0.0f);
    const D3DXVECTOR3 to(static_cast<f32>(x), static_cast<f32>(y), 0.0f);
    MenuItem_StartAnim(&MenuItemTable[index].pos, &from, &to, delay, duration, ease);
}

void MenuItem_Scale(int index, f32 sx0, f32 sy0, f32 sx1, f32 sy1, int delay, int duration, int ease)
{
    const D3DXVECTOR3 from(sx0, sy0, 0.0f);
    const D3DXVECTOR3 to(sx1, sy1, 0.0f);
    MenuItem_StartAnim(&MenuItemTable[index].scale, &from, &to, delay, duration, ease);
}

void MenuItem_ScaleTo(int index, f32 sx, f32 sy, int delay, int duration, int ease)
{
    const D3DXVECTOR3 from(MenuItemTable[index].scale.value.x, MenuItemTable[index].scale.value.y, 0.0f);
    const D3DXVECTOR3 to(sx, sy, 0.0f);
    MenuItem_StartAnim(&MenuItemTable[index].scale, &from, &to, delay, duration, ease);
}

void MenuItem_Rotate(int index, f32 a0, f32 a1, int delay, int duration, int ease)
{
    const D3DXVECTOR3 from(a0, 0.0f, 0.0f);
    const D3DXVECTOR3 to(a1, 0.0f, 0.0f);
    MenuItem_StartAnim(&MenuItemTable[index].angle, &from, &to, delay, duration, ease);
}

// Angles are not wrapped: from 350 to 10 the two ends lie 340 degrees apart, not 20.
void MenuItem_RotateTo(int index, f32 a, int delay, int duration, int ease)
{
    MenuItem_Rotate(index, MenuItemTable[index].angle.value.x, a, delay, duration, ease);
}

// t is not clamped, so values outside 0 to 1 go beyond a or b. Each component depends on its own
// index alone, so `out` may be the same array as a or b.
void MenuItem_LerpColor(f32 out[4], const f32 a[4], const f32 b[4], f32 t)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] + (b[i] - a[i]) * t;
    }
}

void MenuItem_ClearAll()
{
    std::memset(MenuItemTable, 0, sizeof(MenuItemTable));
}

// Does not test the active flag; MenuItem_UpdateAll does. The position goes first because its end
// can remove the item, which skips the remaining steps.
void MenuItem_Update(int index)
{
    MenuItem* item = &MenuItemTable[index];
    if (StepChannel(&item->pos) && (item->flags & MENUITEM_CLOSING)) {
        item->flags &= ~MENUITEM_ACTIVE;
        return;
    }
    StepChannel(&item->scale);
    StepChannel(&item->angle);

    // Runs for frames 0 to fadeFrames inclusive: alpha 0 to 255 over 4 frames gives 0, 63.75,
    // 127.5, 191.25 and 255 in five updates, then the counter stands at 5 and the fade rests.
    // Frame 0 copies the start colour, so a fade of 0 frames never reaches the division.
    if (item->fadeFrames >= 0 && item->fadeFrame <= item->fadeFrames) {
        if (item->fadeFrame == 0) {
            std::memcpy(item->color, item->colorFrom, sizeof(item->color));
        } else {
            for (int i = 0; i < 4; ++i) {
                item->color[i] = item->colorFrom[i] + (item->colorTo[i] - item->colorFrom[i]) *
                                                          static_cast<f32>(item->fadeFrame) /
                                                          static_cast<f32>(item->fadeFrames);
            }
        }
        ++item->fadeFrame;
        // Swaps the ends for the way back. The new frame 0 repeats the colour just reached, so
        // each end shows for two updates and a 4-frame pulse repeats every 10.
        if ((item->flags & MENUITEM_PULSE) && item->fadeFrame > item->fadeFrames) {
            item->fadeFrame = 0;
            f32 swap[4];
            std::memcpy(swap, item->colorFrom, sizeof(swap));
            std::memcpy(item->colorFrom, item->colorTo, sizeof(swap));
            std::memcpy(item->colorTo, swap, sizeof(swap));
        }
    }

    // Fractions add up: speed 0.5 gives one more character every second update. Text shown at once
    // has speed 0 and keeps its full count.
    item->shownChars += item->revealSpeed;

    if (item->flags & MENUITEM_CLOSING) {
        if (item->closeTimer > 0) {
            --item->closeTimer;
            if (item->closeTimer == 0) {
                item->flags &= ~MENUITEM_ACTIVE;
                return;
            }
        }
        // The test is strict: a fade or shrink that stops at exactly 0 leaves the item active,
        // though invisible, until its movement or countdown ends.
        if (item->color[3] < 0.0f || item->scale.value.x < 0.0f || item->scale.value.y < 0.0f) {
            item->flags &= ~MENUITEM_ACTIVE;
        }
    }
}

void MenuItem_UpdateAll()
{
    for (int i = 0; i < MENUITEM_COUNT; ++i) {
        if (MenuItemTable[i].flags & MENUITEM_ACTIVE) {
            MenuItem_Update(i);
        }
    }
}

bool MenuItem_CoversScreen()
{
    for (const MenuItem& item : MenuItemTable) {
        // Images do not count, whatever their size, and neither do several rectangles that cover
        // the screen together. The angle can be ignored because plain rectangles are drawn
        // unrotated.
        if ((item.flags & MENUITEM_ACTIVE) && !item.image && item.width != 0 && item.height != 0 &&
            PackColor(item.color) >> 24 == 0xFF) {
            const ItemArea area = Area(item);
            if (area.left <= 0.0f && area.top <= 0.0f && area.left + area.w >= 640.0f && area.top + area.h >= 480.0f) {
                return true;
            }
        }
    }
    return false;
}

void MenuItem_DrawAll()
{
    for (int i = 0; i < MENUITEM_COUNT; ++i) {
        const MenuItem* item = &MenuItemTable[i];
        if (!(item->flags & MENUITEM_ACTIVE)) {
            continue;
        }
        const u32 color = PackColor(item->color);
        const f32 x = item->pos.value.x;
        const f32 y = item->pos.value.y;
        if (item->width != 0 && item->height != 0) {
            const ItemArea area = Area(*item);
            if (item->image) {
                // The item's scale is already in the area's size and is not passed again; the
                // pivot matches the anchor, so the item turns about its position.
                KIV_Render2DObjectEx(area.left, area.top, area.w, area.h, item->image, item->srcX, item->srcY,
                                     item->srcW, item->srcH, area.rule->pivot, 1.0f, 1.0f,
                                     item->angle.value.x * kDegreesToRadians, 16, color);
            } else {
                KIV_RenderQuad2D(area.left, area.top, area.w, area.h, 16, color);
            }
        }
        if (item->flags & MENUITEM_TEXT) {
            // Text starts from the raw position: anchor, scale and angle do not affect it. It
            // shares the item's colour and fade, and comes after the picture so that it lies on
            // top.
            Font_DrawEx(item->text, x, y, 1.0f, 16, color, item->shownChars);
        }
    }
}
