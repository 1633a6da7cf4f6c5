/*
 * Keeps the state of the in-game display and draws it. HUD_Update runs the per-frame part: it
 * picks a goal for each panel's opacity from the player's screen position and the game flags, then
 * eases the current value towards it. HUD_Draw only reads that state, together with the player,
 * score and enemy records, and turns it into quads, text and line or strip primitives. Enemy
 * gauges live in four reusable slots, the boss gauge in HudState. HUD_Load must run before
 * drawing, because the panels take their pictures from HudImages[0].
 */
#include "Main/Main_Hud.h"

#include "Effect/Effect2D.h"
#include "Graphics/OrbGraphics.h"
#include "KIV/KIV_Direct3D.h"
#include "KIV/KIV_Font.h"
#include "KIV/KIV_Math.h"
#include "KIV/KIV_Primitive.h"
#include "KIV/KIV_Vector.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Camera.h"
#include "Player/Player.h"
#include "Player/Player_Weapon.h"
#include "System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

tagKIV2DOBJ* HudImages[HUD_IMAGE_COUNT] = {};
HudEnemyGaugeSlot HudEnemyGauge[HUD_ENEMY_GAUGES] = {};
HudStateRecord HudState = {};

namespace {

constexpr s32 kBlend = 16;
constexpr s32 kAdd = 1;
constexpr u32 kWhite = 0x00FFFFFF;
// A small gauge starts to fade once its age reaches this many updates without HUD_ShowEnemyGauge
// resetting it.
constexpr s32 kGaugeAgeMax = 181;
constexpr u32 kLockFrames = 30;
constexpr s32 kBossLayer = 5000;

// The upper colour of each 5000-point layer; the lower is the one before.
constexpr u32 kBossLayerColours[] = {0xFF800000, 0xFF606000, 0xFF006000, 0xFF000080, 0xFF800080,
                                     0xFF004080, 0xFF804000, 0xFF4000A0, 0xFF202020, 0xFF808080};
// Taken from the table so that the clamp in DrawBossGauge follows when a colour is added.
constexpr int kBossLayers = sizeof(kBossLayerColours) / sizeof(kBossLayerColours[0]);

f32 SinDeg(f32 degrees)
{
    return KIV_SinTable[KIV_SinIndex(degrees)];
}

// Uses cos(x) = sin(x + 90), so one table serves both functions.
f32 CosDeg(f32 degrees)
{
    return SinDeg(degrees + 90.0f);
}

void Approach(f32* value, f32 goal, f32 rate)
{
    *value -= (*value - goal) * rate;
}

// Drops the fraction, then clamps, so 300 gives 255 and -5 gives 0.
u32 Alpha(f32 value)
{
    return static_cast<u32>(std::clamp(static_cast<s32>(value), 0, 255));
}

// Replaces whatever alpha the colour carried, which is why the 0xFF in the boss layer colours has
// no effect on their opacity.
u32 WithAlpha(u32 rgb, f32 alpha)
{
    return (Alpha(alpha) << 24) | (rgb & 0x00FFFFFF);
}

// Clamps each channel before shifting; a value above 255 would otherwise spill into the
// neighbouring channel.
u32 Rgb(s32 r, s32 g, s32 b)
{
    return (static_cast<u32>(std::clamp(r, 0, 255)) << 16) | (static_cast<u32>(std::clamp(g, 0, 255)) << 8) |
           static_cast<u32>(std::clamp(b, 0, 255));
}

// Draws a rectangle of the first interface image at logical screen coordinates; sx, sy, sw and sh
// select the part of the picture.
void Quad(f32 x, f32 y, f32 w, f32 h, s32 sx, s32 sy, s32 sw, s32 sh, u32 rgb, f32 alpha, s32 blend = kBlend)
{
    KIV_Render2DObject(x, y, w, h, HudImages[0], sx, sy, sw, sh, blend, WithAlpha(rgb, alpha));
}

// Type 0 marks a freed record, so a pointer that is still set does not prove that the enemy
// exists.
bool EnemyGone(const EnemyRecord* enemy)
{
    return !enemy || enemy->type == 0;
}

// Life in percent of the type's hit points; 0 for a dead or freed enemy.
f32 LifePercent(const EnemyRecord* enemy)
{
    // The hit point test also keeps the division below from dividing by zero.
    if (EnemyGone(enemy) || (enemy->flags & ENEMY_DEAD) || !enemy->typeRecord || enemy->typeRecord->hitPoints == 0) {
        return 0.0f;
    }
    return static_cast<f32>(enemy->life) / static_cast<f32>(enemy->typeRecord->hitPoints) * 100.0f;
}

// The limits belong to the lower band: exactly 50 percent is orange, 50.1 is yellow.
u32 LifeColour(f32 p)
{
    if (p <= 25.0f) {
        return 0xFF0000;
    }
    if (p <= 50.0f) {
        return 0xFF8000;
    }
    if (p <= 75.0f) {
        return 0xFFFF00;
    }
    return 0x00FF00;
}

// Must come before projecting a point of this enemy, since enemies are placed in either the stage
// view or the character view.
void SetEnemyCamera(const EnemyRecord* enemy)
{
    GameCamera_SetCurrent((enemy->flags & ENEMY_STGCAM) ? &StgCamera : &ChrCamera, 0);
}

// 1 with no fade and 0 at a hudFade of 255; the panels multiply their alpha by it.
f32 FadeFactor()
{
    return 1.0f - DemoState.hudFade / 255.0f;
}

// Clears the whole slot first, so age and alpha restart at 0 and the gauge fades in even when it
// replaces another enemy's.
void TakeGauge(HudEnemyGaugeSlot* slot, EnemyRecord* enemy)
{
    *slot = {};
    slot->flags = HUD_GAUGE_USED;
    slot->goal = 1.0f;
    slot->enemy = enemy;
}

void DrawProgressRing(f32 px, f32 py, u32 counter)
{
    const f32 p = std::min(100.0f * static_cast<f32>(counter) / 30.0f, 100.0f);
    const int half = static_cast<int>(p / 2.0f);
    if (half <= 1) {
        return;
    }
    const int n = 3 + half;
    // Sized for the largest case: p is capped at 100, so half is at most 50 and n at most 53. The
    // last points then lie at 374.4 degrees, overlapping the start and closing the ring.
    KIVTLVERTEX strip[2 * (3 + 50)] = {};
    // These vertices are already in screen space, so the logical coordinates are scaled here by
    // hand.
    const f32 q = KIV_ScreenScale;
    for (int k = 0; k < n; ++k) {
        const f32 a = 7.2f * static_cast<f32>(k);
        const s32 c = static_cast<s32>(5.1f * static_cast<f32>(k));
        // At the end of a full ring c reaches 265, and Rgb clamps both channels back into range.
        const u32 colour = (192u << 24) | Rgb(255 - c, c, 0);
        const f32 s = SinDeg(a);
        const f32 co = CosDeg(a);
        KIVTLVERTEX& outer = strip[2 * k];
        KIVTLVERTEX& inner = strip[2 * k + 1];
        outer.x = (px + 40.0f * s) * q;
        outer.y = (py - 40.0f * co) * q;
        inner.x = (px + 32.0f * s) * q;
        inner.y = (py - 32.0f * co) * q;
        outer.rhw = inner.rhw = 1.0f;
        outer.color = inner.color = colour;
    }
    IDirect3DDevice9* device = OXDX_GetDevice();
    // Culling is switched off so that the strip shows whichever way its triangles wind, and is set
    // back to counter-clockwise afterwards.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    KIV_RenderTLPrimitive(strip, static_cast<u32>(2 * n - 2), nullptr, kBlend, D3DPT_TRIANGLESTRIP);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// Marks the BIT target in weapon mode 2 with two counter-rotating pictures, red until lockCounter
// reaches kLockFrames and green from then on. Before that the progress ring shows the counter;
// afterwards a pulsing mark and a label replace it.
void DrawBitTargetMark()
{
    EnemyRecord* target = PlayerState.bitTarget;
    if (PlayerState.weaponMode != 2 || EnemyGone(target) || (target->flags & ENEMY_DEAD)) {
        return;
    }
    SetEnemyCamera(target);
    // lockPoint is used only when the target has a lockMatrix; otherwise the mark sits on its
    // position.
    const D3DXVECTOR3* aim = target->lockMatrix ? &target->lockPoint : &target->position;
    POINT pt{};
    KIV_WorldToScreen(0, &pt, aim);
    const f32 px = static_cast<f32>(pt.x);
    const f32 py = static_cast<f32>(pt.y);
    const bool locked = PlayerState.lockCounter >= kLockFrames;
    const u32 colour = WithAlpha(locked ? 0x00FF00 : 0xFF0000, HudState.markAlpha);
    const f32 spin = HudState.markSpin;
    KIV_Render2DObjectEx(px - 32.0f, py - 32.0f, 64.0f, 64.0f, HudImages[0], 193, 193, 62, 62, 0,
                         0.75f * HudState.markScale, 0.75f * HudState.markScale, spin + 90.0f, kBlend, colour);
    KIV_Render2DObjectEx(px - 32.0f, py - 32.0f, 64.0f, 64.0f, HudImages[0], 193, 193, 62, 62, 0, HudState.markScale,
                         HudState.markScale, -spin, kBlend, colour);
    if (!locked) {
        DrawProgressRing(px, py, PlayerState.lockCounter);
        return;
    }
    // Shrinks from 2.0 to 0.2 over ten counts, then jumps back to 2.0.
    const f32 pulse = 2.0f - 0.2f * static_cast<f32>(PlayerState.lockCounter % 10);
    KIV_Render2DObjectEx(px - 32.0f, py - 32.0f, 64.0f, 64.0f, HudImages[0], 0, 160, 64, 64, 0, pulse, pulse,
                         spin + 90.0f, kBlend, 0xC040FF40);
    Quad(px - 24.0f, py - 12.0f, 48.0f, 24.0f, 192, 128, 64, 32, kWhite, 255.0f);
}

// Draws two spinning squares that pulse a quarter turn apart, so one is large while the other is
// small. At frame 15 the first has s = 1, radius 40 and is white; the second has s = 0, radius 8
// and is green.
void DrawBitAimCursor()
{
    if (!(PlayerState.flags & PLAYER_FLAG_BIT_AIM)) {
        return;
    }
    const f32 q = KIV_ScreenScale;
    const f32 frame = static_cast<f32>(FrameCounter);
    for (int j = 0; j < 2; ++j) {
        const f32 s = std::fabs(SinDeg(6.0f * frame - 90.0f * static_cast<f32>(j)));
        const f32 r = 32.0f * s + 8.0f;
        const s32 c = static_cast<s32>(255.0f * s);
        const u32 colour = 0xFF000000 | Rgb(c, 255, c);
        KIVTLVERTEX loop[5] = {};
        for (int k = 0; k < 4; ++k) {
            const f32 u = 6.0f * frame - 45.0f * s + 90.0f * static_cast<f32>(k);
            loop[k].x = (PlayerState.aimCursor[0] - r * SinDeg(u)) * q;
            loop[k].y = (PlayerState.aimCursor[1] + r * CosDeg(u)) * q;
            loop[k].rhw = 1.0f;
            loop[k].color = colour;
        }
        // Four line segments need five points; repeating the first closes the square.
        loop[4] = loop[0];
        KIV_RenderTLPrimitive(loop, 4, nullptr, kBlend, D3DPT_LINESTRIP);
    }
}

void DrawEnemyGauges()
{
    for (const HudEnemyGaugeSlot& slot : HudEnemyGauge) {
        if (!(slot.flags & HUD_GAUGE_USED) || !slot.enemy) {
            continue;
        }
        const f32 a = slot.alpha;
        const EnemyRecord* enemy = slot.enemy;
        SetEnemyCamera(enemy);
        const f32 p = LifePercent(enemy);
        const f32 x = static_cast<f32>(slot.x);
        const f32 y = static_cast<f32>(slot.y);
        // Screen width and source width shrink together, so the fading picture is cut off at the
        // right instead of squeezed: at a = 0.5 both are 57.
        Quad(x, y, 114.0f * a, 16.0f, 128, 160, static_cast<s32>(114.0f * a), 16, kWhite, 255.0f * a);
        // p is a percentage, so a full bar at full alpha is 100 units wide.
        KIV_RenderQuad2D(x + 14.0f, y + 10.0f, a * p, 4.0f, kBlend, WithAlpha(LifeColour(p), 160.0f * a));
        char text[16];
        if (EnemyGone(enemy) || (enemy->flags & ENEMY_DEAD)) {
            std::snprintf(text, sizeof(text), "------");
        } else {
            std::snprintf(text, sizeof(text), "%6d", static_cast<int>(enemy->life));
        }
        Font_Draw(text, x + 48.0f, y + 5.0f, 0.5f, kBlend, WithAlpha(kWhite, 255.0f * a));
    }
}

// Shows life as stacked layers of 5000 points. The layer below is drawn full width and the current
// one over it, shrinking towards the right edge at 629. With 12300 life, layer is 2, the bar below
// uses colour 1, and f = 2300 / 5000 = 0.46 gives a top bar about 108 wide.
void DrawBossGauge(f32 d)
{
    if (!(HudState.flags & HUD_BOSS_SHOWN)) {
        return;
    }
    const f32 b = HudState.boss.alpha * 255.0f * d;
    const EnemyRecord* boss = HudState.boss.enemy;
    const bool gone = EnemyGone(boss);
    const f32 p = LifePercent(boss);
    const s32 life = gone ? 0 : boss->life;
    const s32 layer = std::clamp(life / kBossLayer, 0, kBossLayers - 1);

    Quad(384.0f, 0.0f, 256.0f, 32.0f, 0, 64, 240, 32, kWhite, b);
    // From 5000 life upwards layer is at least 1, so the index layer - 1 stays within the table.
    if (life > kBossLayer - 1) {
        KIV_RenderQuad2D(394.0f, 21.0f, 235.0f, 9.0f, kBlend, WithAlpha(kBossLayerColours[layer - 1], b));
    }
    // An exact multiple has remainder 0 but stands for a full bar: 10000 life is layer 2 with f =
    // 1.
    f32 f = (life > 0 && life % kBossLayer == 0) ? 1.0f
                                                   : static_cast<f32>(life % kBossLayer) / static_cast<f32>(kBossLayer);
    // Negative life leaves a negative remainder, which would give the bar a negative width.
    f = std::max(f, 0.0f);
    KIV_RenderQuad2D(629.0f - 235.0f * f, 21.0f, 235.0f * f, 9.0f, kBlend, WithAlpha(kBossLayerColours[layer], b));
    const s32 scroll = static_cast<s32>(HudState.boss.scroll);
    const u32 sheen = WithAlpha(kWhite, b);
    // In the last layer nothing lies underneath, so the sheen covers only the life that remains;
    // above it the whole bar is filled.
    if (life < kBossLayer) {
        KIV_Render2DObject(629.0f - 235.0f * f, 21.0f, 235.0f * f, 9.0f, Effect2DTextures[3], scroll, 32,
                           static_cast<s32>(255.0f * f), 15, kAdd, sheen);
    } else {
        KIV_Render2DObject(394.0f, 21.0f, 235.0f, 9.0f, Effect2DTextures[3], scroll, 32, 255, 15, kAdd, sheen);
    }

    char text[32];
    if (gone) {
        std::snprintf(text, sizeof(text), "------ / ------");
    } else {
        const int hitPoints = boss->typeRecord ? boss->typeRecord->hitPoints : 0;
        std::snprintf(text, sizeof(text), "%6d / %-6d", std::max(life, 0), hitPoints);
    }
    Font_Draw(text, 404.0f, 24.0f, 0.8f, kBlend, WithAlpha(LifeColour(p), b));
    if (!gone && boss->typeRecord) {
        // One byte longer than the field and zeroed, so strlen finds an end even when the name
        // fills its field completely.
        char name[sizeof(boss->typeRecord->name) + 1] = {};
        std::memcpy(name, boss->typeRecord->name, sizeof(boss->typeRecord->name));
        // Moves the start left by 6 for each character, keeping the right end roughly in place:
        // ten characters start at 550.
        const f32 x = 610.0f - 6.0f * static_cast<f32>(std::strlen(name));
        Font_Draw(name, x, 6.0f, 0.75f, kBlend, WithAlpha(0xFFFF00, b));
    }
}

void DrawCountDown(f32 d)
{
    if (!(GameModeFlags & GAMEMODE_BONUS_COUNTDOWN)) {
        return;
    }
    const f32 c = HudState.countdownAlpha * 255.0f * d;
    Quad(272.0f, 4.0f, 96.0f, 32.0f, 0, 128, 96, 32, kWhite, c);
    char text[32];
    // The stored value is shown in thousandths: 45000 reads 45.00.
    std::snprintf(text, sizeof(text), "%6.2f", StageScores[StageNo < 7 ? StageNo : 6].bossTime * 0.001);
    const f32 s = std::fabs(SinDeg(HudState.angle));
    // Green and blue swing between 192 and 255, so the number pulses between light red and white.
    const s32 g = static_cast<s32>(192.0f + 63.0f * s);
    Font_Draw(text, 290.0f, 16.0f, 0.8f, kBlend, WithAlpha(Rgb(255, g, g), c));
}

// Shows nine places: the empty ones from `shields` upwards first, then the filled ones with an
// added glow. Each glow lags its left neighbour by 10 degrees, so the light runs along the row.
void DrawShields(f32 w)
{
    const s32 shields = PlayerState.shields;
    for (s32 i = shields; i < 9; ++i) {
        Quad(32.0f + 8.0f * i, 456.0f, 16.0f, 16.0f, 176, 192, 16, 16, kWhite, 255.0f * w);
    }
    for (s32 i = 0; i < shields; ++i) {
        Quad(32.0f + 8.0f * i, 456.0f, 16.0f, 16.0f, 160, 192, 16, 16, kWhite, 255.0f * w);
        const f32 glow = 255.0f * w * std::fabs(SinDeg(HudState.angle - 10.0f * i));
        Quad(32.0f + 8.0f * i, 454.0f, 20.0f, 20.0f, 160, 208, 16, 16, kWhite, glow, kAdd);
    }
}

void DrawWeaponPanel(f32 d)
{
    if (HudState.lockonAlpha >= 0.99f) {
        return;
    }
    // The complement of the lock-on panel's factor: the two panels share one corner and
    // cross-fade. The cut-offs at 0.99 here and 0.01 there skip a panel that is practically
    // invisible.
    const f32 u = 1.0f - HudState.lockonAlpha;
    const f32 w = HudState.weaponAlpha * d * u;
    const f32 icon = HudState.iconAlpha * d * u;
    Quad(0.0f, 316.0f, 128.0f, 160.0f, 384, 0, 127, 159, kWhite, 255.0f * w);
    DrawShields(w);

    struct IconPlace {
        f32 x, y;
        s32 sx;
    };
    constexpr IconPlace icons[3] = {{0.0f, 381.0f, 96}, {24.0f, 397.0f, 128}, {0.0f, 413.0f, 160}};
    // Limits the mode to 2, as it indexes both the icons and WeaponGaugeMax.
    const u32 mode = std::min<u32>(PlayerState.weaponMode, 2);
    const f32 pulse = std::fabs(SinDeg(HudState.angle));
    Quad(icons[mode].x - 3.0f, icons[mode].y - 3.0f, 36.0f, 36.0f, 128, 192, 32, 32, 0x00FFFF, 255.0f * icon * pulse,
         kAdd);
    for (u32 i = 0; i < 3; ++i) {
        if (i == mode) {
            Quad(icons[i].x, icons[i].y, 32.0f, 32.0f, icons[i].sx, 128, 32, 32, kWhite, 255.0f * icon);
        } else {
            Quad(icons[i].x, icons[i].y, 32.0f, 32.0f, icons[i].sx, 128, 32, 32, Rgb(64, 64, 64), 192.0f * icon);
        }
    }

    const s32 max = WeaponGaugeMax[mode];
    // A maximum of 0 or less counts as an empty gauge, which avoids dividing by zero.
    const f32 g = max > 0 ? static_cast<f32>(PlayerState.gauge) / static_cast<f32>(max) : 0.0f;
    const f32 h = std::clamp(60.0f * g, 0.0f, 60.0f);
    // The bottom stays at 379 while the top rises, and the source rows move along: a half-full
    // gauge has h = 30, is drawn from 349 and reads from row 190. The colour turns from blue to
    // green as it fills.
    Quad(8.0f, 379.0f - h, 6.0f, h, 384, 220 - static_cast<s32>(h), 6, static_cast<s32>(h),
         Rgb(0, static_cast<s32>(255.0f * g), static_cast<s32>(255.0f - 255.0f * g)), 192.0f * w);
    if (max > 0 && static_cast<s32>(PlayerState.gauge) >= max) {
        Quad(8.0f, 319.0f, 6.0f, 60.0f, 384, 160, 6, 60, kWhite,
             255.0f * w * std::fabs(SinDeg(2.0f * HudState.angle)), kAdd);
    }
}

void DrawLockOnPanel(f32 d)
{
    if (HudState.lockonAlpha <= 0.01f) {
        return;
    }
    const f32 v = HudState.lockonAlpha;
    const f32 k = HudState.weaponAlpha * d * v;
    const f32 j = HudState.iconAlpha * d * v;
    Quad(0.0f, 316.0f, 128.0f, 160.0f, 256, 0, 128, 160, kWhite, 255.0f * k);
    DrawShields(k);
    Quad(-3.0f, 410.0f, 36.0f, 36.0f, 128, 192, 32, 32, 0x00FFFF, 255.0f * j * std::fabs(SinDeg(HudState.angle)),
         kAdd);
    Quad(0.0f, 413.0f, 32.0f, 32.0f, 160, 128, 32, 32, kWhite, 255.0f * j);
    const s32 locked = LockOn_CountLocked();
    // Sixteen marks, 6 units apart in height and alternating between x = 12 and x = 24. The first
    // `locked` are lit; the rest pulse yellow, each 10 degrees ahead of the one before.
    for (s32 i = 0; i < 16; ++i) {
        const f32 y = 322.0f + 6.0f * i;
        const f32 x = 12.0f + 12.0f * (i % 2);
        if (i < locked) {
            Quad(x, y, 24.0f, 6.0f, 160, 224, 24, 6, kWhite, 255.0f * j);
        } else {
            Quad(x, y, 24.0f, 6.0f, 160, 231, 24, 6, kWhite, 255.0f * j);
            Quad(x - 4.0f, y, 32.0f, 6.0f, 160, 238, 24, 6, 0xFFFF00,
                 160.0f * j * std::fabs(SinDeg(10.0f * i + HudState.angle)), kAdd);
        }
    }
}

void DrawScore(f32 d)
{
    const f32 a = HudState.scoreAlpha;
    Quad(0.0f, 8.0f, 240.0f, 32.0f, 0, 96, 240, 32, kWhite, a * 255.0f);
    const ScoreRecord& stage = StageScores[StageNo < 7 ? StageNo : 6];
    const bool timeUp = (GameModeFlags & GAMEMODE_BONUS_COUNTDOWN) && stage.bossTime <= 0;
    const u32 rgb = timeUp ? 0xFF0000 : 0xFFFFFF;
    char text[16];
    // Padded to eight characters; each leading blank is drawn below as a faint zero, so a score of
    // 1200 shows four dim zeros before its digits. Digit pictures are 24 wide, so digit 2 starts
    // at source x = 48.
    std::snprintf(text, sizeof(text), "%8d", static_cast<int>(RunScore.score));
    for (int i = 0; text[i] != '\0'; ++i) {
        const bool blank = text[i] == ' ';
        const s32 digit = blank ? 0 : text[i] - '0';
        const f32 alpha = a * (blank ? 64.0f : 255.0f) * d;
        Quad(80.0f + 14.0f * i, 14.0f, 16.0f, 20.0f, 24 * digit, 0, 24, 24, rgb, alpha);
    }
}

void DrawBonusTime()
{
    const f32 a = HudState.bonusAlpha;
    if (a <= 0.01f) {
        return;
    }
    Quad(0.0f, 48.0f, 128.0f, 32.0f, 256, 224, 128, 32, kWhite, 255.0f * a);
    char text[16];
    std::snprintf(text, sizeof(text), "%4d", static_cast<int>(StageScores[StageNo < 7 ? StageNo : 6].bonusItems));
    Font_Draw(text, 40.0f, 60.0f, 1.0f, kBlend, WithAlpha(Rgb(255, 255, 64), 255.0f * a));
}

} // namespace

void HUD_Load()
{
    // All opacities start at 0, so the panels fade in over the first updates.
    HudState = {};
    std::memset(HudEnemyGauge, 0, sizeof(HudEnemyGauge));
    // Forgets the image pointers without freeing them, so HUD_Release has to run before loading
    // again.
    std::memset(HudImages, 0, sizeof(HudImages));
    HudImages[0] = KIV_Load2DObject("DATA/IMAGE/2D/INTERFACE01_nmip", 0);
    HudImages[1] = KIV_Load2DObject("DATA/IMAGE/2D/INTERFACE02_nmip", 0);
}

void HUD_Release()
{
    for (tagKIV2DOBJ*& image : HudImages) {
        if (image) {
            KIV_Release2DObject(image);
            // Clearing the pointer makes a second release do nothing.
            image = nullptr;
        }
    }
}

// Leaves alpha as it is, so a hidden gauge eases in from 0 through HUD_UpdateBossGauge.
void HUD_SetBossGauge(EnemyRecord* enemy)
{
    HudState.flags |= HUD_BOSS_SHOWN;
    HudState.boss.goal = 1.0f;
    HudState.boss.enemy = enemy;
}

void HUD_ShowEnemyGauge(EnemyRecord* enemy)
{
    bool shown = false;
    // The whole table is searched for this enemy before a slot is taken; otherwise a repeated hit
    // could give one enemy two gauges.
    for (HudEnemyGaugeSlot& slot : HudEnemyGauge) {
        if ((slot.flags & HUD_GAUGE_USED) && slot.enemy == enemy) {
            slot.age = 0;
            shown = true;
        }
    }
    if (shown) {
        return;
    }
    for (HudEnemyGaugeSlot& slot : HudEnemyGauge) {
        if (!(slot.flags & HUD_GAUGE_USED)) {
            TakeGauge(&slot, enemy);
            return;
        }
    }
    HudEnemyGaugeSlot* oldest = &HudEnemyGauge[0];
    for (HudEnemyGaugeSlot& slot : HudEnemyGauge) {
        // The strict comparison leaves the lowest index in place when ages are equal.
        if (slot.age > oldest->age) {
            oldest = &slot;
        }
    }
    TakeGauge(oldest, enemy);
}

// Hides all gauges at once, without the fade that the update functions use.
void HUD_ResetGauges()
{
    std::memset(HudEnemyGauge, 0, sizeof(HudEnemyGauge));
    HudState.flags &= ~(HUD_BOSS_SHOWN | HUD_BOSS_FADING);
    HudState.boss.alpha = 0.0f;
    HudState.boss.goal = 0.0f;
}

void HUD_UpdateEnemyGauge(int index)
{
    HudEnemyGaugeSlot& slot = HudEnemyGauge[index];
    if (EnemyGone(slot.enemy) || slot.age >= kGaugeAgeMax) {
        slot.flags |= HUD_GAUGE_FADING;
        slot.goal = 0.0f;
    }
    // Needs the fading flag as well as the low alpha, because a new gauge also begins at 0 and
    // would be dropped straight away. A fade from full alpha takes 29 steps, as 0.9 to the power
    // of 29 is about 0.047.
    if ((slot.flags & HUD_GAUGE_FADING) && slot.alpha < 0.05f) {
        slot = {};
        return;
    }
    // Once the enemy is gone the last screen position is kept, so the gauge fades out where it
    // was.
    if (!EnemyGone(slot.enemy)) {
        POINT pt{};
        KIV_WorldToScreen(0, &pt, &slot.enemy->position);
        slot.x = pt.x;
        slot.y = pt.y;
    }
    Approach(&slot.alpha, slot.goal, 0.1f);
    ++slot.age;
}

void HUD_UpdateBossGauge()
{
    BossGauge& boss = HudState.boss;
    if (EnemyGone(boss.enemy)) {
        HudState.flags |= HUD_BOSS_FADING;
        boss.goal = 0.0f;
    }
    if ((HudState.flags & HUD_BOSS_FADING) && boss.alpha < 0.05f) {
        boss.alpha = 0.0f;
        boss.goal = 0.0f;
        HudState.flags &= ~(HUD_BOSS_SHOWN | HUD_BOSS_FADING);
        return;
    }
    boss.scroll += 6.0f;
    // Skipped while fading, as it would overwrite the goal of 0 and bring the gauge back.
    if (!(HudState.flags & HUD_BOSS_FADING)) {
        boss.goal = (PlayerState.screenY < 40 && PlayerState.screenX >= 381) ? 0.4f : 1.0f;
    }
    Approach(&boss.alpha, boss.goal, 0.1f);
}

void HUD_Update()
{
    for (int i = 0; i < HUD_ENEMY_GAUGES; ++i) {
        if (HudEnemyGauge[i].flags & HUD_GAUGE_USED) {
            HUD_UpdateEnemyGauge(i);
        }
    }
    if (HudState.flags & HUD_BOSS_SHOWN) {
        HUD_UpdateBossGauge();
    }

    const s32 x = PlayerState.screenX;
    const s32 y = PlayerState.screenY;
    // A panel turns translucent while the player is underneath it, so that it does not hide the
    // player.
    HudState.scoreGoal = (y < 64 && x < 220) ? 0.4f : 1.0f;
    HudState.iconGoal = (y >= 361 && x <= 63) ? 0.4f : 1.0f;
    HudState.weaponGoal = (y >= 421 && x <= 107) ? 0.3f : 1.0f;
    HudState.countdownGoal = (y < 40 && x >= 257 && x <= 383) ? 0.4f : 1.0f;
    Approach(&HudState.scoreAlpha, HudState.scoreGoal, 0.05f);
    Approach(&HudState.iconAlpha, HudState.iconGoal, 0.05f);
    Approach(&HudState.weaponAlpha, HudState.weaponGoal, 0.05f);
    Approach(&HudState.countdownAlpha, HudState.countdownGoal, 0.05f);

    HudState.angle += 3.0f;
    if (HudState.angle > 360.0f) {
        HudState.angle -= 360.0f;
    }

    // This one value drives both panels in the corner: towards 1 the lock-on panel appears while
    // the weapon panel disappears.
    HudState.lockonGoal = (PlayerState.lockOn.flags & LOCKON_FLAG_ACTIVE) ? 1.0f : 0.0f;
    Approach(&HudState.lockonAlpha, HudState.lockonGoal, 0.1f);
    HudState.bonusGoal = (GameModeFlags & GAMEMODE_BONUS_TIME) ? 1.0f : 0.0f;
    Approach(&HudState.bonusAlpha, HudState.bonusGoal, 0.05f);

    if (PlayerState.weaponMode != 2) {
        // Forgetting the target makes the mark zoom in again when weapon mode 2 returns with a
        // target, even the same one.
        HudState.markTarget = nullptr;
        return;
    }
    // A new target restarts the mark transparent and ten times as large; it then shrinks to 8.2,
    // 6.76 and so on towards 1.
    if (PlayerState.bitTarget != HudState.markTarget) {
        HudState.markAlpha = 0.0f;
        HudState.markScale = 10.0f;
    }
    Approach(&HudState.markAlpha, 192.0f, 0.1f);
    Approach(&HudState.markScale, 1.0f, 0.2f);
    HudState.markTarget = PlayerState.bitTarget;
    HudState.markSpin += 0.017453292f;
}

void HUD_Draw()
{
    const f32 d = FadeFactor();
    LockOn_DrawCursor(&PlayerState.lockOn);
    // In demo mode only the lock-on cursor is drawn.
    if (GameModeFlags & GAMEMODE_DEMO) {
        return;
    }
    Player_DrawBitMarker(&PlayerState.bit[0]);
    Player_DrawBitMarker(&PlayerState.bit[1]);
    DrawBitTargetMark();
    DrawBitAimCursor();
    DrawEnemyGauges();
    DrawBossGauge(d);
    DrawCountDown(d);
    DrawWeaponPanel(d);
    DrawLockOnPanel(d);
    DrawScore(d);
    DrawBonusTime();
}
