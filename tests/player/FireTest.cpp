#include "PlayerFixture.h"

#include "Player/Player_Charge.h"
#include "Player/Player_Weapon.h"

namespace lvtest {
namespace {

int LiveShots()
{
    int count = 0;
    for (const PlayerShotRecord& shot : PlayerShotPool) {
        count += shot.type != 0 ? 1 : 0;
    }
    return count;
}

// Holding the gatling only charges; the guns fire in the burst after.
TEST_F(PlayerTest, HeldFireChargesWithoutShooting)
{
    GiveFighterFrame();
    Hold(GATLING);
    Frames(30);
    EXPECT_EQ(LiveShots(), 0);
}

// The burst runs 20 frames: the main gun fires on frames 9 and 17 (8-frame
// volleys of two), each BIT every other frame from frame 3 to 19.
TEST_F(PlayerTest, BurstFiresMainGunAndBits)
{
    GiveFighterFrame();
    Press(GATLING);
    Frames(1);
    Release(GATLING);
    Frames(1);
    Up(GATLING);
    Frames(25);
    EXPECT_EQ(CountShots(1), 4);
    EXPECT_EQ(CountShots(2), 18);
}

TEST_F(PlayerTest, LockOnModeFiresTheMainGunWhileHeld)
{
    GiveFighterFrame();
    Hold(LOCKON);
    Frames(9);
    EXPECT_EQ(CountShots(1), 2);
}

TEST_F(PlayerTest, OverdriveBitsHoldBeamsThroughTheBurst)
{
    GiveFighterFrame();
    PlayerState.fighterType = PLAYER_TYPE_OVERDRIVE;
    Press(GATLING);
    Frames(1);
    Release(GATLING);
    Frames(3);
    Up(GATLING);
    ASSERT_NE(PlayerState.bit[0].beam, nullptr);
    ASSERT_NE(PlayerState.bit[1].beam, nullptr);
    PlayerShotRecord* beam = PlayerState.bit[0].beam;
    EXPECT_EQ(beam->type, 9);
    EXPECT_EQ(CountShots(9), 2);
    Frames(20);
    EXPECT_EQ(PlayerState.bit[0].beam, nullptr);
    EXPECT_NE(beam->flags & PSHOT_ENDING, 0u);
}

// Fresh shots of a type: created this frame and moved once since.
int NewShots(s32 type, const BitState* owner)
{
    int count = 0;
    for (const PlayerShotRecord& shot : PlayerShotPool) {
        count += shot.type == type && shot.frame == 1 && shot.owner == owner ? 1 : 0;
    }
    return count;
}

TEST_F(PlayerTest, BonusWinderBitsStreamBlastsWithoutFire)
{
    GiveFighterFrame();
    PlayerState.fighterType = PLAYER_TYPE_BONUS;
    Press(WINDER);
    Frames(1);
    Up(WINDER);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(NewShots(15, &PlayerState.bit[0]), 1);
        EXPECT_EQ(NewShots(15, &PlayerState.bit[1]), 1);
        Frames(1);
    }
}

// The emitters' blasts last one shot update, so they are read straight
// from the emitter pass.
TEST_F(PlayerTest, WinderChargeSendsBlastsFromWhereItBegan)
{
    PlayerState.winderChargeTimer = 3;
    KIV_Vec3Set(&PlayerState.winderChargeOrigin, 1.0f, 2.0f, 3.0f);
    Player_UpdateChargeEmitters();
    ASSERT_EQ(CountShots(6), 1);
    const PlayerShotRecord* blast = &PlayerShotPool[0];
    EXPECT_FLOAT_EQ(blast->position.z, 3.0f);
    EXPECT_EQ(blast->damage, 2);
    // Only the multiples of 4 leave hit effects.
    EXPECT_EQ(blast->flags & (PSHOT_WINDER | PSHOT_NO_HIT_EFFECT), PSHOT_WINDER | PSHOT_NO_HIT_EFFECT);
    PlayerState.winderChargeTimer = 4;
    Player_UpdateChargeEmitters();
    EXPECT_EQ(PlayerShotPool[1].flags & PSHOT_NO_HIT_EFFECT, 0u);

    // The bonus fighter's winder charge: a wide blast every sixth frame.
    PlayerState.fighterType = PLAYER_TYPE_BONUS;
    PlayerState.winderChargeTimer = 7;
    Player_UpdateChargeEmitters();
    EXPECT_EQ(CountShots(15), 0);
    PlayerState.winderChargeTimer = 6;
    Player_UpdateChargeEmitters();
    EXPECT_EQ(CountShots(15), 1);
    EXPECT_EQ(CountShots(6), 2);
}

TEST_F(PlayerTest, ChargeShotSlotsAndHitChargeFire)
{
    PlayerState.chargeShots[2].timer = 2;
    PlayerState.chargeShots[2].kind = 1;
    PlayerState.chargeShots[5].timer = 1;
    PlayerState.chargeShots[6].timer = 0;
    PlayerState.hitChargeTimer = 8;
    Player_UpdateChargeEmitters();
    EXPECT_EQ(CountShots(8), 1);
    ASSERT_EQ(CountShots(13), 2);
    EXPECT_EQ(PlayerShotPool[1].damage, 7);
    EXPECT_EQ(PlayerShotPool[2].damage, 3);

    // The timers run out one a frame.
    PlayerState.flags |= PLAYER_FLAG_NOPAD;
    Frames(2);
    EXPECT_EQ(PlayerState.chargeShots[2].timer, 0);
    EXPECT_EQ(PlayerState.hitChargeTimer, 6);
}

} // namespace
} // namespace lvtest
