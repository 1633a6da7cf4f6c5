// The HUD's gauges and panel fades, and its boss gauge layers and the
// demonstration rule read back from the offscreen device.
#include "KivFixture.h"

#include "KIV/KIV_Math.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Player/Player.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Drives the HUD with hand-made enemies and a hand-placed fighter, held in globals that ClearHud
// resets before each test. HudTest calls HUD_ShowEnemyGauge or HUD_SetBossGauge, steps HUD_Update
// once per frame and reads the result from HudEnemyGauge and HudState. HudDrawTest skips the
// updates: it writes the boss gauge state directly, calls HUD_Draw once and samples pixels.
EnemyRecord Enemies[6];
const EnemyTypeRecord BossType = {"BOSS", 0, 60000, 0, -1, 0};

void ClearHud()
{
    std::memset(static_cast<void*>(&PlayerState), 0, sizeof(PlayerState));
    std::memset(static_cast<void*>(&DemoState), 0, sizeof(DemoState));
    std::memset(static_cast<void*>(Enemies), 0, sizeof(Enemies));
    // The memset leaves type 0, which the tests below use for a dead enemy, and a null typeRecord,
    // so both are set again to make the enemies alive.
    for (EnemyRecord& enemy : Enemies) {
        enemy.type = 1;
        enemy.typeRecord = &BossType;
    }
    HudState = {};
    std::memset(HudEnemyGauge, 0, sizeof(HudEnemyGauge));
    GameModeFlags = 0;
    StageNo = 0;
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KIV_InitSinTable();
        ClearHud();
        PlayerState.screenX = 320;
        PlayerState.screenY = 240;
    }
    // Counts a slot only while HUD_GAUGE_USED is set, so a pointer left in a released slot is not
    // taken for a live gauge; -1 means the enemy has none.
    static int SlotOf(const EnemyRecord* enemy)
    {
        for (int i = 0; i < HUD_ENEMY_GAUGES; ++i) {
            if ((HudEnemyGauge[i].flags & HUD_GAUGE_USED) && HudEnemyGauge[i].enemy == enemy) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(HudTest, AHitEnemyKeepsItsGaugeAndTheOldestGivesWay)
{
    for (int i = 0; i < 4; ++i) {
        HUD_ShowEnemyGauge(&Enemies[i]);
        EXPECT_EQ(SlotOf(&Enemies[i]), i);
    }
    for (int frame = 0; frame < 10; ++frame) {
        HUD_Update();
    }
    // Showing an enemy that already has a gauge resets its age in place, which leaves slot 2
    // younger than the other three when a fifth enemy needs room.
    HUD_ShowEnemyGauge(&Enemies[2]);
    EXPECT_EQ(HudEnemyGauge[2].age, 0);
    EXPECT_EQ(SlotOf(&Enemies[2]), 2);
    HUD_Update();

    // Slots 0, 1 and 3 are equally old: the earliest of them is taken.
    HUD_ShowEnemyGauge(&Enemies[4]);
    EXPECT_EQ(SlotOf(&Enemies[4]), 0);
    EXPECT_EQ(SlotOf(&Enemies[0]), -1);
    EXPECT_EQ(HudEnemyGauge[0].alpha, 0.0f);
}

TEST_F(HudTest, AGaugeFadesOutWhenItsEnemyDiesOrAfter180QuietFrames)
{
    HUD_ShowEnemyGauge(&Enemies[0]);
    HUD_ShowEnemyGauge(&Enemies[1]);
    // Long enough to fade in fully but short of the 180-frame limit, so only the death below can
    // start a fade.
    for (int frame = 0; frame < 100; ++frame) {
        HUD_Update();
    }
    EXPECT_GT(HudEnemyGauge[0].alpha, 0.99f);
    Enemies[0].type = 0;
    HUD_Update();
    EXPECT_TRUE(HudEnemyGauge[0].flags & HUD_GAUGE_FADING);
    int frames = 0;
    while (HudEnemyGauge[0].flags && frames < 100) {
        HUD_Update();
        ++frames;
    }
    EXPECT_EQ(HudEnemyGauge[0].flags, 0u);
    EXPECT_GT(frames, 20);
    EXPECT_EQ(HudEnemyGauge[1].flags, HUD_GAUGE_USED);

    // Age 181 still counts as shown; it is the update after it that sets the fading flag.
    while (HudEnemyGauge[1].age < 181) {
        HUD_Update();
    }
    EXPECT_EQ(HudEnemyGauge[1].flags, HUD_GAUGE_USED);
    HUD_Update();
    EXPECT_TRUE(HudEnemyGauge[1].flags & HUD_GAUGE_FADING);
}

TEST_F(HudTest, ABossGaugeWhoseEnemyDiesFadesAndClearsItsFlags)
{
    HUD_SetBossGauge(&Enemies[0]);
    for (int frame = 0; frame < 60; ++frame) {
        HUD_Update();
    }
    EXPECT_GT(HudState.boss.alpha, 0.99f);
    EXPECT_EQ(HudState.boss.scroll, 360.0f);
    PlayerState.screenX = 500;
    PlayerState.screenY = 10;
    HUD_Update();
    EXPECT_EQ(HudState.boss.goal, 0.4f);

    Enemies[0].type = 0;
    int frames = 0;
    while ((HudState.flags & HUD_BOSS_SHOWN) && frames < 100) {
        HUD_Update();
        ++frames;
    }
    EXPECT_EQ(HudState.flags, 0u);
    EXPECT_EQ(HudState.boss.alpha, 0.0f);
    EXPECT_GT(frames, 20);

    HUD_SetBossGauge(&Enemies[1]);
    HUD_ShowEnemyGauge(&Enemies[2]);
    HUD_ResetGauges();
    EXPECT_EQ(HudState.flags, 0u);
    EXPECT_EQ(HudEnemyGauge[0].flags, 0u);
}

TEST_F(HudTest, PanelsDimWhileTheFighterIsUnderThem)
{
    PlayerState.screenX = 100;
    PlayerState.screenY = 30;
    for (int frame = 0; frame < 200; ++frame) {
        HUD_Update();
    }
    EXPECT_NEAR(HudState.scoreAlpha, 0.4f, 1e-3f);
    EXPECT_NEAR(HudState.weaponAlpha, 1.0f, 1e-3f);
    // From the top left to the bottom left: the score panel recovers while the icon and weapon
    // panels dim, each to its own floor of 0.4 or 0.3.
    PlayerState.screenX = 50;
    PlayerState.screenY = 440;
    for (int frame = 0; frame < 200; ++frame) {
        HUD_Update();
    }
    EXPECT_NEAR(HudState.scoreAlpha, 1.0f, 1e-3f);
    EXPECT_NEAR(HudState.iconAlpha, 0.4f, 1e-3f);
    EXPECT_NEAR(HudState.weaponAlpha, 0.3f, 1e-3f);
    EXPECT_LE(HudState.angle, 360.0f);
}

TEST_F(HudTest, TheBitMarkRestartsOnANewTargetOnlyInLockOnMode)
{
    PlayerState.weaponMode = 2;
    PlayerState.bitTarget = &Enemies[0];
    HUD_Update();
    EXPECT_EQ(HudState.markTarget, &Enemies[0]);
    EXPECT_NEAR(HudState.markScale, 8.2f, 1e-4f);
    for (int frame = 0; frame < 50; ++frame) {
        HUD_Update();
    }
    EXPECT_GT(HudState.markAlpha, 190.0f);
    // The old mark had passed 190; 19.2 after one update shows that the fade started over on the
    // new target.
    PlayerState.bitTarget = &Enemies[1];
    HUD_Update();
    EXPECT_NEAR(HudState.markAlpha, 19.2f, 1e-3f);
    // bitTarget is still set here, so it is the mode change alone that drops the mark.
    PlayerState.weaponMode = 0;
    HUD_Update();
    EXPECT_EQ(HudState.markTarget, nullptr);
}

class HudDrawTest : public lvtest::KivLayerTest {
protected:
    void SetUp() override
    {
        KivLayerTest::SetUp();
        ClearHud();
    }
};

TEST_F(HudDrawTest, BossLifeLayersByTheirFiveThousandPointBands)
{
    ASSERT_TRUE(mStarted);
    // Each 5000 points of life fill one layer, which empties from the left, and x 400 and x 620
    // lie on either side of its middle. At 7500 the lower layer is full and the upper holds 2500,
    // so the right pixel shows the upper colour and the left one the lower; at 2500 the lower
    // layer is half gone and the left pixel is black.
    struct {
        s32 life;
        lvtest::Pixel left; // x 400
        lvtest::Pixel right; // x 620
    } const cases[] = {
        {5000, 0xFF606000, 0xFF606000}, // both layers in full, the upper on top
        {4999, 0xFF800000, 0xFF800000},
        {2500, 0xFF000000, 0xFF800000},
        {7500, 0xFF800000, 0xFF606000},
        {0, 0xFF000000, 0xFF000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.life);
        Enemies[0].life = c.life;
        HudState.flags = HUD_BOSS_SHOWN;
        HudState.boss.enemy = &Enemies[0];
        HudState.boss.alpha = 1.0f;
        Begin();
        HUD_Draw();
        const auto pixels = End();
        EXPECT_TRUE(lvtest::ColourNear(At(pixels, 400, 25), c.left));
        EXPECT_TRUE(lvtest::ColourNear(At(pixels, 620, 25), c.right));
    }
}

TEST_F(HudDrawTest, DemonstrationPlayDrawsNoPanelsOrGauges)
{
    ASSERT_TRUE(mStarted);
    // At this life the layer test reads 0xFF800000 at x 400, so black here means the gauge was not
    // drawn at all.
    Enemies[0].life = 7500;
    HudState.flags = HUD_BOSS_SHOWN;
    HudState.boss.enemy = &Enemies[0];
    HudState.boss.alpha = 1.0f;
    GameModeFlags = GAMEMODE_DEMO;
    Begin();
    HUD_Draw();
    const auto pixels = End();
    EXPECT_TRUE(lvtest::ColourNear(At(pixels, 400, 25), 0xFF000000));
}

} // namespace
