/*
 * Exercises Enemy_Damage: first how a hit's size, marks, flash and death follow from the enemy's
 * scales and flags, then which points, counters and gauges it moves. A test spawns an enemy,
 * adjusts its record, hits it with a shot from MakeShot or with none, and reads the result from
 * the enemy or from RunScore, StageScores and HudState. Those globals outlive a test, so the
 * scoring half resets them in its own SetUp and calls it again for each table case.
 */
#include "EnemyFixture.h"

#include "KIV/KIV_Random.h"
#include "Main/Enemy/Main_EnemyDamage.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"
#include "Main/Main_Score.h"
#include "Player/Player.h"
#include "Player/PlayerShot.h"
#include "SaveData.h"

#include <cstring>

using namespace enemytest;

namespace {

using EnemyDamageTest = EnemyTest;

// Leaves the shot zero except for flags and type. The type matters beside the flags: in the cases
// below 5 makes a gatling shot count as charged, and 6 earns no overkill points.
PlayerShotRecord MakeShot(u32 flags, s32 type = 1)
{
    PlayerShotRecord shot = {};
    shot.flags = flags;
    shot.type = type;
    return shot;
}

// Weapon bits don't multiply together: main gun with gatling deals 4 * 0.5 = 2 and leaves 98. A
// multiplier above 1 sets the weak mark, one below 1 the resist mark, and exactly 1 neither.
TEST_F(EnemyDamageTest, TheLastWeaponBitChoosesTheMultiplier)
{
    struct Case {
        u32 shotFlags;
        s32 lifeLeft;
        u32 mark;
    };
    // Multipliers: player 2.0, gatling 0.5, winder 1.0, lock-on 1.5; damage 4 on life 100.
    const Case cases[] = {
        {PSHOT_MAIN_GUN, 92, ENEMY_WEAKMARK},
        {PSHOT_MAIN_GUN | PSHOT_GATLING, 98, ENEMY_RESISTMARK},
        {PSHOT_MAIN_GUN | PSHOT_WINDER, 96, 0},
        {PSHOT_LOCKON, 94, ENEMY_WEAKMARK},
        {PSHOT_GATLING | PSHOT_LOCKON, 94, ENEMY_WEAKMARK},
        {0, 96, 0},
    };
    for (const Case& c : cases) {
        Enemy_ResetPool();
        EnemyRecord* enemy = Spawn(TYPE_DYING);
        enemy->damageScale[ENEMY_DEF_PLAYER] = 2.0f;
        enemy->damageScale[ENEMY_DEF_GATLING] = 0.5f;
        enemy->damageScale[ENEMY_DEF_LOCKON] = 1.5f;
        // Both marks are set beforehand, so a case expecting 0 shows that a hit also clears old
        // marks.
        enemy->flags |= ENEMY_WEAKMARK | ENEMY_RESISTMARK;
        PlayerShotRecord shot = MakeShot(c.shotFlags);
        Enemy_Damage(0, enemy, 4, &shot);
        EXPECT_EQ(c.lifeLeft, enemy->life) << c.shotFlags;
        EXPECT_EQ(c.mark, enemy->flags & (ENEMY_WEAKMARK | ENEMY_RESISTMARK)) << c.shotFlags;
    }
}

// With a shot the factors multiply: 3 * 20.0 * 0.5 = 30 leaves 70. Without one neither factor
// applies, so the same 3 leaves 67.
TEST_F(EnemyDamageTest, ThePlayersDamageFactorScalesShotsOnly)
{
    PlayerState.damageFactor = 20.0f;
    EnemyRecord* enemy = Spawn(TYPE_DYING);
    enemy->damageScale[ENEMY_DEF_GATLING] = 0.5f;
    PlayerShotRecord shot = MakeShot(PSHOT_GATLING);
    Enemy_Damage(0, enemy, 3, &shot);
    EXPECT_EQ(70, enemy->life);
    Enemy_Damage(0, enemy, 3, nullptr);
    EXPECT_EQ(67, enemy->life);
}

TEST_F(EnemyDamageTest, AHitThatTruncatesToZeroDoesNotFlash)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->damageScale[ENEMY_DEF_PLAYER] = 0.2f;
    PlayerShotRecord shot = MakeShot(PSHOT_MAIN_GUN);
    // 4 * 0.2 = 0.8 truncates to 0, yet the resist mark is set because it follows the multiplier,
    // not the damage dealt.
    Enemy_Damage(0, enemy, 4, &shot);
    EXPECT_EQ(10, enemy->life);
    EXPECT_EQ(0.0f, enemy->hitFlash);
    EXPECT_NE(0u, enemy->flags & ENEMY_RESISTMARK);

    Enemy_Damage(0, enemy, 1, nullptr);
    EXPECT_EQ(9, enemy->life);
    EXPECT_EQ(0.25f, enemy->hitFlash);
    // Five hits of 0.25 would add up to 1.25; the flash is capped at 1.
    for (int i = 0; i < 4; ++i) {
        Enemy_Damage(0, enemy, 1, nullptr);
    }
    EXPECT_EQ(1.0f, enemy->hitFlash);
}

TEST_F(EnemyDamageTest, NoDamageEnemiesKeepTheirLife)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL);
    enemy->flags |= ENEMY_NODAMAGE;
    Enemy_Damage(0, enemy, 9999999, nullptr);
    EXPECT_EQ(10, enemy->life);
    EXPECT_EQ(0u, enemy->flags & ENEMY_DEAD);
}

// The killing hit adds the last frame's movement to the velocity: (1 - 0.5, 0, 0) + (0, 1, 0) =
// (0.5, 1, 0). Life stops at 0 although 25 was dealt to 10.
TEST_F(EnemyDamageTest, TheKillDisablesTheHitShapesAndKeepsTheMomentum)
{
    EnemyRecord* enemy = Spawn(TYPE_SMALL, 1.0f, 0.0f, 0.0f);
    enemy->prevPosition = D3DXVECTOR3(0.5f, 0.0f, 0.0f);
    enemy->velocity = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    HitShape_SetSphere(&enemy->hits[0], enemy->worldMatrix, nullptr, 1.0f);
    enemy->hits[1].flags = HITSHAPE_ENABLED; // not defined: left alone
    Enemy_Damage(0, enemy, 25, nullptr);
    EXPECT_NE(0u, enemy->flags & ENEMY_DEAD);
    EXPECT_EQ(0u, enemy->flags & ENEMY_DYING);
    EXPECT_EQ(0, enemy->life);
    EXPECT_EQ(HITSHAPE_DEFINED, enemy->hits[0].flags & (HITSHAPE_DEFINED | HITSHAPE_ENABLED));
    EXPECT_EQ(HITSHAPE_ENABLED, enemy->hits[1].flags);
    EXPECT_EQ(D3DXVECTOR3(0.5f, 1.0f, 0.0f), enemy->velocity);

    // A dead enemy takes nothing more.
    enemy->life = 5;
    Enemy_Damage(0, enemy, 1, nullptr);
    EXPECT_EQ(5, enemy->life);
}

// A type with ENEMYTYPE_DYING gets both the dead and the dying flag at the kill, and its hit
// shapes stay enabled. Its life then runs below 0.
TEST_F(EnemyDamageTest, DyingEnemiesGoOnTakingOverkillHits)
{
    EnemyRecord* enemy = Spawn(TYPE_DYING);
    HitShape_SetSphere(&enemy->hits[0], enemy->worldMatrix, nullptr, 1.0f);
    Enemy_Damage(0, enemy, 100, nullptr);
    ASSERT_NE(0u, enemy->flags & ENEMY_DYING);
    EXPECT_NE(0u, enemy->flags & ENEMY_DEAD);
    EXPECT_NE(0u, enemy->hits[0].flags & HITSHAPE_ENABLED);
    EXPECT_GE(enemy->overkillStep, 40);
    EXPECT_LT(enemy->overkillStep, 120);

    struct Hit {
        u32 kindFlags;
        bool withShot;
        u32 shotFlags;
        s32 shotType;
        s32 totalAfter;
    };
    // The total grows by 80 for a hit without a shot or with a plain gatling shot, by 20 for the
    // beam, and by 0 for shot type 6 or a no-score hit. Life falls by 10 regardless.
    const Hit hits[] = {
        {0, false, 0, 0, 80},
        {0, true, PSHOT_GATLING, 1, 160},
        {0, true, PSHOT_GATLING | PSHOT_BEAM, 1, 180},
        {0, true, PSHOT_LOCKON, 6, 180},
        {ENEMY_DAMAGE_NOSCORE, false, 0, 0, 180},
    };
    s32 life = 0;
    for (const Hit& hit : hits) {
        PlayerShotRecord shot = MakeShot(hit.shotFlags, hit.shotType);
        Enemy_Damage(hit.kindFlags, enemy, 10, hit.withShot ? &shot : nullptr);
        life -= 10;
        EXPECT_EQ(life, enemy->life);
        EXPECT_EQ(hit.totalAfter, enemy->overkillTotal);
    }
}

TEST_F(EnemyDamageTest, APassedMultipleOfTheOverkillStepDrawsANewStep)
{
    EnemyRecord* enemy = Spawn(TYPE_DYING);
    Enemy_Damage(0, enemy, 100, nullptr);
    enemy->overkillStep = 50;
    enemy->life = -40;
    // Seeding twice with the same value lets the test draw the expected step first and
    // Enemy_Damage draw the same one later. This relies on the hit of 9 drawing nothing from that
    // generator.
    KIV_SetRandSeed(0, 1234);
    const s32 next = KIV_RandInt(0, 40, 120);
    KIV_SetRandSeed(0, 1234);
    Enemy_Damage(0, enemy, 9, nullptr);
    EXPECT_EQ(50, enemy->overkillStep);
    // -49 / 50 and -50 / 50 differ: the life passed -50.
    Enemy_Damage(0, enemy, 1, nullptr);
    EXPECT_EQ(-50, enemy->life);
    EXPECT_EQ(next, enemy->overkillStep);
}

// The shot-like type dies in spite of its 99999 life, and the unused third slot keeps its flags at
// 0.
TEST_F(EnemyDamageTest, DamageAllKillsEveryEnemy)
{
    EnemyRecord* a = Spawn(TYPE_SMALL);
    EnemyRecord* b = Spawn(TYPE_SHOT);
    Enemy_DamageAll(ENEMY_DAMAGE_NOSCORE);
    EXPECT_NE(0u, a->flags & ENEMY_DEAD);
    EXPECT_NE(0u, b->flags & ENEMY_DEAD);
    EXPECT_EQ(0u, EnemyPool[2].flags);
}

} // namespace

namespace {

// Scoring and gauges: a fresh run, no shield refill, no lock-on cursor.
class EnemyScoreTest : public EnemyTest {
protected:
    // The base SetUp runs first because it installs TestTypes and empties the pool. The two extra
    // rows go into that same shared table, past the named types, so TearDown has to zero them for
    // the other tests.
    void SetUp() override
    {
        EnemyTest::SetUp();
        RunScore = ScoreRecord{};
        std::memset(StageScores, 0, sizeof(StageScores));
        StageNo = 0;
        GameModeFlags = 0;
        GameConfig.refillStep = 4;
        GameConfig.statChargeGatling = 0;
        HudState = HudStateRecord{};
        HUD_ResetGauges();
        TestTypes[kGaugeType] = {"Gauge", 0, 100, 700, -1, ENEMYTYPE_GAUGE};
        TestTypes[kBossType] = {"Boss", 0, 100, 900, -1, ENEMYTYPE_BOSSGAUGE};
    }
    void TearDown() override
    {
        TestTypes[kGaugeType] = {};
        TestTypes[kBossType] = {};
        EnemyTest::TearDown();
    }
    static constexpr s32 kGaugeType = 8;
    static constexpr s32 kBossType = 9;
};

TEST_F(EnemyScoreTest, AKillScoresTheTypeWithItsWeaponKindBits)
{
    struct Case {
        const char* name;
        bool withShot;
        u32 shotFlags;
        s32 shotType;
        bool lockOnCursor;
        u32 kindFlags;
        u32 score; // 300 points for the small type
        u32 gatling, winder, lockon, destroyed, chargedGatling;
    };
    // The kill earns just the type's 300 points, without the 10 of an ordinary hit. An active
    // lock-on cursor keeps the weapon counters at 0 though the kill still counts as destroyed; a
    // no-score kill moves neither score nor counters.
    const Case cases[] = {
        {"no shot", false, 0, 1, false, 0, 300, 0, 0, 0, 1, 0},
        {"gatling", true, PSHOT_MAIN_GUN | PSHOT_GATLING, 1, false, 0, 300, 1, 0, 0, 1, 0},
        {"winder", true, PSHOT_WINDER, 1, false, 0, 300, 0, 1, 0, 1, 0},
        {"lock-on", true, PSHOT_LOCKON, 1, false, 0, 300, 0, 0, 1, 1, 0},
        {"charged gatling", true, PSHOT_GATLING, 5, false, 0, 300, 1, 0, 0, 1, 1},
        {"under the lock-on cursor", true, PSHOT_GATLING, 5, true, 0, 300, 0, 0, 0, 1, 0},
        {"no score", false, 0, 1, false, ENEMY_DAMAGE_NOSCORE, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PlayerState.lockOn.flags = c.lockOnCursor ? LOCKON_FLAG_ACTIVE : 0;
        EnemyRecord* enemy = Spawn(TYPE_SMALL);
        PlayerShotRecord shot = MakeShot(c.shotFlags, c.shotType);
        Enemy_Damage(c.kindFlags, enemy, 50, c.withShot ? &shot : nullptr);
        EXPECT_TRUE(enemy->flags & ENEMY_DEAD);
        EXPECT_EQ(RunScore.score, c.score);
        EXPECT_EQ(StageScores[0].score, c.score);
        EXPECT_EQ(RunScore.gatlingHits, c.gatling);
        EXPECT_EQ(RunScore.winderHits, c.winder);
        EXPECT_EQ(RunScore.lockonHits, c.lockon);
        EXPECT_EQ(RunScore.destroyed, c.destroyed);
        EXPECT_EQ(GameConfig.statChargeGatling, c.chargedGatling);
    }
}

// Points depend on the weapon, not on the damage: an overkill hit of 1 earns 80 here, just as a
// hit of 10 adds 80 to overkillTotal in the dying test.
TEST_F(EnemyScoreTest, HitsAndOverkillScoreTheirPoints)
{
    struct Case {
        bool withShot;
        u32 shotFlags;
        s32 shotType;
        u32 hitPoints;
        u32 overkillPoints;
    };
    const Case cases[] = {
        {false, 0, 1, 10, 80},
        {true, PSHOT_GATLING, 1, 10, 80},
        {true, PSHOT_WINDER, 6, 4, 0},
        {true, PSHOT_GATLING | PSHOT_BEAM, 9, 3, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shotFlags << "/" << c.shotType);
        SetUp();
        EnemyRecord* enemy = Spawn(TYPE_DYING);
        PlayerShotRecord shot = MakeShot(c.shotFlags, c.shotType);
        PlayerShotRecord* by = c.withShot ? &shot : nullptr;
        Enemy_Damage(0, enemy, 1, by);
        EXPECT_EQ(RunScore.score, c.hitPoints);
        Enemy_Damage(0, enemy, 500, by); // the kill: 5000 points
        // Drops the points and the count from the kill, so the checks below see the overkill hit
        // alone; destroyed staying 0 shows that the enemy is counted once.
        RunScore = ScoreRecord{};
        Enemy_Damage(0, enemy, 1, by);
        EXPECT_EQ(RunScore.score, c.overkillPoints);
        EXPECT_EQ(RunScore.destroyed, 0u);
    }
}

// The small type is hit too but lacks the gauge flag, so exactly one slot may be in use. The loop
// assumes nothing about which one.
TEST_F(EnemyScoreTest, BossesShowTheirGaugeAtTheSpawnAndGaugedTypesWhenHit)
{
    EnemyRecord* boss = Spawn(kBossType);
    EXPECT_TRUE(HudState.flags & HUD_BOSS_SHOWN);
    EXPECT_EQ(HudState.boss.enemy, boss);

    EnemyRecord* small = Spawn(TYPE_SMALL);
    EnemyRecord* gauged = Spawn(kGaugeType);
    Enemy_Damage(0, small, 1, nullptr);
    Enemy_Damage(0, gauged, 1, nullptr);
    s32 shown = 0;
    for (const HudEnemyGaugeSlot& slot : HudEnemyGauge) {
        if (slot.flags & HUD_GAUGE_USED) {
            EXPECT_EQ(slot.enemy, gauged);
            ++shown;
        }
    }
    EXPECT_EQ(shown, 1);
}

} // namespace
