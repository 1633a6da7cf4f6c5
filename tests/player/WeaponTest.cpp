#include "PlayerFixture.h"

#include "Player/Player_Charge.h"
#include "Player/Player_Weapon.h"
#include "SaveData.h"

namespace lvtest {
namespace {

TEST_F(PlayerTest, OnePressGivesATwentyFrameBurst)
{
    Press(GATLING);
    Frames(1);
    EXPECT_EQ(PlayerState.weaponMode, WEAPON_GATLING);
    EXPECT_EQ(PlayerState.gauge, 1u);
    Release(GATLING);
    Frames(1);
    EXPECT_EQ(PlayerState.gauge, 0u);
    EXPECT_EQ(PlayerState.burstTimer, 19); // counted down in the same frame
    Up(GATLING);
    Frames(19);
    EXPECT_EQ(PlayerState.burstTimer, 0);
}

TEST_F(PlayerTest, ModeFollowsTheFireActionHeldAlone)
{
    Hold(WINDER);
    Frames(1);
    EXPECT_EQ(PlayerState.weaponMode, WEAPON_WINDER);
    EXPECT_EQ(PlayerState.modeFrames, 1);
    Hold(GATLING);
    Frames(1);
    EXPECT_EQ(PlayerState.weaponMode, WEAPON_WINDER);
    EXPECT_EQ(PlayerState.gauge, 2u);
    // The mode changes and the winder's charge is thrown away.
    Up(WINDER);
    Frames(1);
    EXPECT_EQ(PlayerState.weaponMode, WEAPON_GATLING);
    EXPECT_EQ(PlayerState.gauge, 1u);
    EXPECT_EQ(PlayerState.modeFrames, 1);
}

TEST_F(PlayerTest, FullGaugeReleasesTheChargeAndBlocksTheNext)
{
    PlayerState.fighterType = PLAYER_TYPE_OVERDRIVE;
    Hold(GATLING);
    Frames(70);
    EXPECT_EQ(PlayerState.gauge, 60u);
    Up(GATLING);
    Frames(1);
    EXPECT_EQ(PlayerState.gauge, 0u);
    EXPECT_EQ(PlayerState.burstTimer, 0);
    EXPECT_EQ(PlayerState.gatlingChargeTimer, 59);
    Hold(GATLING);
    Frames(10);
    EXPECT_EQ(PlayerState.gauge, 1u);

    // The charging locks of the cut-scenes stop the gauge.
    PlayerState.gatlingChargeTimer = 0;
    PlayerState.gauge = 0;
    PlayerState.flags |= PLAYER_FLAG_NO_GATLING_CHARGE;
    Frames(5);
    EXPECT_EQ(PlayerState.gauge, 0u);
}

TEST_F(PlayerTest, StandardGatlingChargeLastsOneBitFrame)
{
    Hold(GATLING);
    Frames(60);
    Up(GATLING);
    Frames(1);
    EXPECT_EQ(PlayerState.gatlingChargeTimer, 1);
    Frames(1);
    EXPECT_EQ(PlayerState.gatlingChargeTimer, 0);
}

// Lock-on fills while its button is up and the target is locked; a press
// with a full gauge is the lock-on charge, which holds the gauge back.
TEST_F(PlayerTest, LockOnGaugeFillsWhileUpAndFiresOnPress)
{
    Press(LOCKON);
    Frames(1);
    EXPECT_EQ(PlayerState.weaponMode, WEAPON_LOCKON);
    Up(LOCKON);
    Frames(5);
    EXPECT_EQ(PlayerState.gauge, 0u); // not locked
    PlayerState.lockCounter = 30;
    Frames(45);
    EXPECT_EQ(PlayerState.gauge, 40u);

    Press(LOCKON);
    Frames(1);
    EXPECT_EQ(PlayerState.gauge, 0u);
    EXPECT_EQ(PlayerState.lockonChargeCount, 7);
    EXPECT_EQ(PlayerState.lockonGaugeDelay, 119);
    EXPECT_EQ(GameConfig.statChargeLockon, 1u);

    Up(LOCKON);
    Frames(119);
    EXPECT_EQ(PlayerState.gauge, 0u);
    Frames(1);
    EXPECT_EQ(PlayerState.gauge, 1u);
    Press(LOCKON);
    Frames(1);
    EXPECT_EQ(PlayerState.burstTimer, 19);
}

TEST_F(PlayerTest, HeldAimStopsThePadAndStartsTheAimCursor)
{
    Press(LOCKON);
    Frames(1);
    Up(LOCKON);
    Hold(BIT);
    Hold(3);
    Frames(11);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_BIT_AIM);
    Frames(1);
    EXPECT_EQ(PlayerState.aimHold, 12);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_BIT_AIM);
    EXPECT_FLOAT_EQ(PlayerState.aimCursor[0], 320.0f);
    EXPECT_FLOAT_EQ(PlayerState.aimCursor[1], 240.0f);
    Frames(5);
    // The 12 frames before the hold reached 12 moved the fighter.
    EXPECT_NEAR(PlayerState.position.x, 12 * 0.12f, 1e-5f);
    Up(BIT);
    Frames(1);
    EXPECT_EQ(PlayerState.aimHold, 0);
    EXPECT_FALSE(PlayerState.flags & PLAYER_FLAG_BIT_AIM);
}

struct ChargeCase {
    u8 mode;
    s32 fighter;
    s32 gatling;
    s32 winder;
    s32 lockon;
    s32 delay;
};

TEST_F(PlayerTest, ChargeAttackByModeAndFighter)
{
    const ChargeCase cases[] = {
        {WEAPON_GATLING, 0, 2, 0, 0, 0},   {WEAPON_GATLING, 1, 60, 0, 0, 0}, {WEAPON_GATLING, 2, 60, 0, 0, 0},
        {WEAPON_WINDER, 0, 0, 60, 0, 0},   {WEAPON_WINDER, 1, 0, 60, 0, 0},  {WEAPON_WINDER, 2, 0, 90, 0, 120},
        {WEAPON_LOCKON, 1, 0, 0, 8, 120},
    };
    for (const ChargeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " fighter " << c.fighter);
        PlayerState.gatlingChargeTimer = PlayerState.winderChargeTimer = 0;
        PlayerState.lockonChargeCount = PlayerState.lockonGaugeDelay = 0;
        KIV_Vec3Zero(&PlayerState.winderChargeOrigin);
        KIV_Vec3Set(&PlayerState.position, 1.0f, 2.0f, 3.0f);
        PlayerState.weaponMode = c.mode;
        PlayerState.fighterType = c.fighter;
        Player_ChargeAttack(&PlayerState);
        EXPECT_EQ(PlayerState.gatlingChargeTimer, c.gatling);
        EXPECT_EQ(PlayerState.winderChargeTimer, c.winder);
        EXPECT_EQ(PlayerState.lockonChargeCount, c.lockon);
        EXPECT_EQ(PlayerState.lockonGaugeDelay, c.delay);
        const bool origin = c.mode == WEAPON_WINDER && c.fighter != 2;
        EXPECT_FLOAT_EQ(PlayerState.winderChargeOrigin.z, origin ? 3.0f : 0.0f);
    }
}

TEST_F(PlayerTest, WinderSpreadIsSteeredWithinItsRange)
{
    Press(WINDER);
    Frames(1);
    EXPECT_FLOAT_EQ(PlayerState.bit[0].spreadGoal, -30.0f); // kept from the start
    Up(WINDER);
    Hold(BIT);
    Hold(0);
    Frames(40);
    for (const BitState& bit : PlayerState.bit) {
        EXPECT_FLOAT_EQ(bit.spread, 30.0f);
        EXPECT_FLOAT_EQ(bit.spreadGoal, 30.0f);
        EXPECT_FLOAT_EQ(bit.keptSpreadGoal, 30.0f);
        EXPECT_FLOAT_EQ(bit.markerFadeGoal, 1.0f);
    }
    Up(BIT);
    Up(0);
    Frames(58);
    EXPECT_FLOAT_EQ(PlayerState.bit[0].markerFadeGoal, 1.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(PlayerState.bit[0].markerFadeGoal, 0.0f);

    // The winder BITs aim away from the fighter's axis on either side.
    const f32 yaw = PlayerState.rotation.y;
    EXPECT_LT(PlayerState.bit[0].goalAngles.y, yaw);
    EXPECT_GT(PlayerState.bit[1].goalAngles.y, yaw);
    // Back to the gatling and into the winder again: the spread is kept.
    Press(GATLING);
    Frames(1);
    Up(GATLING);
    Press(WINDER);
    Frames(1);
    EXPECT_FLOAT_EQ(PlayerState.bit[1].spreadGoal, 30.0f);
}

// The gatling BITs spin round the fighter, 10 degrees of goal per frame,
// smoothed at 0.1; the first frame puts both on the orbit's start.
TEST_F(PlayerTest, GatlingBitsSpinRoundTheFighter)
{
    Frames(1);
    const BitState& bit = PlayerState.bit[0];
    EXPECT_NEAR(bit.position.y, 0.5f, 1e-6f);
    EXPECT_NEAR(bit.position.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(bit.orbitGoal, 10.0f);
    EXPECT_FLOAT_EQ(bit.orbit, 1.0f);
    EXPECT_FLOAT_EQ(PlayerState.bit[1].orbitGoal, 190.0f);
    Frames(1);
    // Orbit 1 degree, table entry 46 of 16384: (0, 0.5 cos, sin).
    EXPECT_NEAR(bit.position.y, 0.5f * 0.9998444f, 1e-5f);
    EXPECT_NEAR(bit.position.z, 0.0176399f, 1e-5f);
}

} // namespace
} // namespace lvtest
