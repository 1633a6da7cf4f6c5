#include "PlayerFixture.h"

#include "Main/Demo/Main_SCtrlDemo.h"
#include "Player/Player_Weapon.h"

namespace lvtest {
namespace {

// Both BITs run their lock-on entry on the first frame, and BIT 1's entry
// clears what BIT 0 picked: the pick comes one frame later.
void EnterLockOn()
{
    KIV_ButtonState[6] = KIV_BUTTON_PRESSED;
    Player_Update();
    KIV_ButtonState[6] = KIV_BUTTON_UP;
    EXPECT_EQ(PlayerState.bitTarget, nullptr);
    Player_Update();
}

// A picked target locks 15 frames after it is chosen; the gauge then fills.
TEST_F(PlayerTest, BitsPickLockAndCycleTargets)
{
    EnemyRecord* first = AddEnemy(3, D3DXVECTOR3(5.0f, 0.0f, 0.0f));
    EnemyRecord* second = AddEnemy(7, D3DXVECTOR3(-5.0f, 0.0f, 0.0f));
    AddEnemy(9, D3DXVECTOR3(100.0f, 0.0f, 0.0f)); // off screen
    EnterLockOn();
    EXPECT_EQ(PlayerState.bitTarget, first);
    EXPECT_EQ(PlayerState.lockCounter, 15u);
    Frames(15);
    EXPECT_EQ(PlayerState.lockCounter, 30u);
    EXPECT_EQ(PlayerState.gauge, 0u);
    Frames(2);
    EXPECT_EQ(PlayerState.gauge, 2u);

    Release(BIT);
    Frames(1);
    Up(BIT);
    EXPECT_EQ(PlayerState.bitTarget, second);
    EXPECT_EQ(PlayerState.lockCounter, 15u);
    EXPECT_EQ(PlayerState.gauge, 0u);
    // Past the last enemy on screen the cycle starts again from the first.
    Release(BIT);
    Frames(1);
    Up(BIT);
    EXPECT_EQ(PlayerState.bitTarget, first);

    // A dead target is dropped; the next pick is the other enemy.
    first->flags |= ENEMY_DEAD;
    Frames(1);
    EXPECT_EQ(PlayerState.bitTarget, second);
    EXPECT_EQ(PlayerState.lockCounter, 15u);
}

TEST_F(PlayerTest, CursorAndCutScenesLeaveTheBitsWithoutTarget)
{
    AddEnemy(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EnterLockOn();
    ASSERT_NE(PlayerState.bitTarget, nullptr);
    DemoState.flags = DF_RUN;
    Frames(1);
    EXPECT_EQ(PlayerState.bitTarget, nullptr);
    DemoState.flags = DF_RUN | DF_PLAYERCTRL;
    Frames(1);
    EXPECT_NE(PlayerState.bitTarget, nullptr);
    DemoState.flags = 0;
    LockOn_Begin();
    Frames(1);
    EXPECT_EQ(PlayerState.bitTarget, nullptr);
    EXPECT_EQ(PlayerState.lockCounter, 0u);
}

// Held aim: the cursor starts on the target and takes the enemy nearest to
// it within 32.
TEST_F(PlayerTest, AimCursorChoosesTheNearestEnemy)
{
    AddEnemy(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f)); // screen (320, 240)
    EnemyRecord* right = AddEnemy(1, D3DXVECTOR3(6.0f, 0.0f, 0.0f)); // (380, 240)
    EnterLockOn();
    Hold(BIT);
    Frames(12);
    EXPECT_TRUE(PlayerState.flags & PLAYER_FLAG_BIT_AIM);
    EXPECT_FLOAT_EQ(PlayerState.aimCursor[0], 320.0f);
    Hold(3);
    Frames(4); // 352: 28 from the right enemy, 32 from the first
    EXPECT_FLOAT_EQ(PlayerState.aimCursor[0], 352.0f);
    EXPECT_EQ(PlayerState.bitTarget, right);
    EXPECT_EQ(PlayerState.lockCounter, 15u);
    Frames(40);
    EXPECT_FLOAT_EQ(PlayerState.aimCursor[0], 624.0f);
    EXPECT_EQ(PlayerState.bitTarget, right); // nothing near: kept
}

// Without a fighter frame the main gun stays quiet; only the BITs fire.
TEST_F(PlayerTest, LockedBitsFireHomingShotsWhileHeld)
{
    AddEnemy(0, D3DXVECTOR3(5.0f, 0.0f, 0.0f));
    EnterLockOn();
    Frames(15);
    Hold(LOCKON);
    Frames(1);
    EXPECT_EQ(CountShots(4), 2);
    EXPECT_EQ(PlayerShotPool[0].flags & 0x4008u, 0x4008u);

    // A lock-on charge: a salvo per BIT, and one type-7 shot from BIT 0.
    for (PlayerShotRecord& shot : PlayerShotPool) {
        shot.type = 0;
    }
    PlayerState.lockonChargeCount = 3;
    PlayerState.bit[0].frameCounter = 10;
    PlayerState.bit[1].frameCounter = 10;
    Frames(1);
    EXPECT_EQ(CountShots(4), 4);
    EXPECT_EQ(CountShots(7), 1);
    EXPECT_EQ(PlayerState.lockonChargeCount, 0);
}

TEST_F(PlayerTest, CursorLocksWhatItPassesOver)
{
    EnemyRecord* enemy = AddEnemy(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 10);
    AddEnemy(1, D3DXVECTOR3(4.9f, 0.0f, 0.0f)); // 49 to the right: out of reach
    ShotRecord* shot = AddEnemyShot(5, D3DXVECTOR3(0.0f, 4.0f, 0.0f));
    LockOn_Begin();
    Frames(1);
    EXPECT_EQ(LockOn_CountLocked(), 2);
    EXPECT_TRUE(PlayerState.lockOn.flags & LOCKON_FLAG_NEW_LOCK);
    Frames(7);
    EXPECT_EQ(LockOn_CountLocked(), 2);
    EXPECT_FALSE(PlayerState.lockOn.flags & LOCKON_FLAG_NEW_LOCK);
    Frames(1); // the enemy again, 8 frames on; the shot only once
    EXPECT_EQ(LockOn_CountLocked(), 3);

    GiveFighterFrame();
    Press(GATLING);
    Frames(1);
    Up(GATLING);
    EXPECT_EQ(LockOn_CountLocked(), 0);
    EXPECT_EQ(CountShots(4), 3);
    EXPECT_TRUE(enemy->flags & ENEMY_NOLOCK); // life below 21
    EXPECT_TRUE(shot->flags & SHOT_LOCKED);
    // The first shot leaves from BIT 1, then they alternate.
    EXPECT_EQ(PlayerShotPool[0].owner, &PlayerState.bit[1]);
    EXPECT_EQ(PlayerShotPool[1].owner, &PlayerState.bit[0]);
    EXPECT_EQ(PlayerShotPool[2].owner, &PlayerState.bit[1]);
}

TEST_F(PlayerTest, LostLocksAreFreedBeforeFiring)
{
    EnemyRecord* enemy = AddEnemy(0, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    LockOn_Begin();
    Frames(1);
    ASSERT_EQ(LockOn_CountLocked(), 1);
    enemy->type = 0;
    Press(WINDER);
    Frames(1);
    EXPECT_EQ(LockOn_CountLocked(), 0);
    EXPECT_EQ(CountShots(4), 0);
}

} // namespace
} // namespace lvtest
