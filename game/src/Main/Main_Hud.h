// The in-game HUD: score, shields, the weapon and lock-on panels, enemy and
// boss life gauges, the bonus counters and the BIT marks, drawn over the
// game on the 640 x 480 logical screen. Main thread only.
#pragma once

#include "Core/OrbTypes.h"
#include "KIV/KIV_2DObject.h"

struct EnemyRecord;

constexpr int HUD_IMAGE_COUNT = 4;

// 0 "DATA/IMAGE/2D/INTERFACE01_nmip", 1 "DATA/IMAGE/2D/INTERFACE02_nmip";
// 2 and 3 stay empty.
extern tagKIV2DOBJ* HudImages[HUD_IMAGE_COUNT];

// HudEnemyGauge flags.
constexpr u32 HUD_GAUGE_USED = 0x1;
constexpr u32 HUD_GAUGE_FADING = 0x2;
constexpr int HUD_ENEMY_GAUGES = 4;

struct HudEnemyGaugeSlot {
    u32 flags;
    EnemyRecord* enemy;
    s32 x, y; // the enemy on the logical screen
    f32 alpha;
    f32 goal;
    s32 age; // frames since the enemy was last hit
};
extern HudEnemyGaugeSlot HudEnemyGauge[HUD_ENEMY_GAUGES];

// HudState flags.
constexpr u32 HUD_BOSS_SHOWN = 0x1;
constexpr u32 HUD_BOSS_FADING = 0x2;

struct BossGauge {
    EnemyRecord* enemy;
    f32 alpha;
    f32 goal;
    f32 scroll; // sheen offset, +6 per frame
};

struct HudStateRecord {
    u32 flags;
    f32 scoreAlpha, scoreGoal;
    f32 iconAlpha, iconGoal;
    f32 weaponAlpha, weaponGoal;
    f32 angle; // degrees; every pulse uses its sine
    f32 lockonAlpha, lockonGoal;
    f32 bonusAlpha, bonusGoal;
    // The BIT target mark.
    EnemyRecord* markTarget;
    f32 markScale;
    f32 markSpin; // radians
    f32 markAlpha;
    BossGauge boss;
    f32 countdownAlpha, countdownGoal;
};
extern HudStateRecord HudState;

void HUD_Load();
void HUD_Release();
void HUD_SetBossGauge(EnemyRecord* enemy);
// Shows or refreshes the enemy's small gauge; the oldest gives way when
// all four are in use.
void HUD_ShowEnemyGauge(EnemyRecord* enemy);
void HUD_ResetGauges();
void HUD_Update();
void HUD_UpdateEnemyGauge(int slot);
void HUD_UpdateBossGauge();
void HUD_Draw();
