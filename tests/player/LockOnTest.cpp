/*
 * Exercises the lock-on cursor by calling LockOn_Begin or LockOn_End directly, running whole
 * frames, and reading PlayerState.lockOn back. Begin recentres the cursor and its trail, frees the
 * locks and sets the active flag that later frames need to move the cursor.
 */
#include "PlayerFixture.h"

#include "Player/Player_Weapon.h"

namespace lvtest {
namespace {

TEST_F(PlayerTest, LockOnBeginForcesTheModeWithoutItsEntry)
{
    // Nonzero on purpose: a mode entry that restarted the count would show in the check below.
    PlayerState.modeFrames = 5;
    PlayerState.lockOn.locks[3].target = &PlayerState;
    LockOn_Begin();
    EXPECT_EQ(PlayerState.lockOn.flags, LOCKON_FLAG_ACTIVE);
    EXPECT_EQ(PlayerState.weaponMode, WEAPON_LOCKON);
    EXPECT_EQ(PlayerState.modeFrames, 5);
    EXPECT_EQ(LockOn_CountLocked(), 0);
    for (const D3DXVECTOR3& point : PlayerState.lockOn.trail) {
        EXPECT_FLOAT_EQ(point.x, 320.0f);
        EXPECT_FLOAT_EQ(point.y, 240.0f);
    }
}

// The bound is tested before the 6-unit step.
TEST_F(PlayerTest, CursorStopsOneStepPastItsBounds)
{
    // From (320, 240) the last step ends at 320 - 46 * 6 = 44 sideways and 240 - 32 * 6 = 48
    // vertically, so 100 frames are more than enough.
    struct {
        int button;
        float x;
        float y;
    } const cases[] = {{2, 44.0f, 240.0f}, {3, 596.0f, 240.0f}, {0, 320.0f, 48.0f}, {1, 320.0f, 432.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        LockOn_Begin();
        Hold(c.button);
        Frames(100);
        Up(c.button);
        EXPECT_FLOAT_EQ(PlayerState.lockOn.cursor.x, c.x);
        EXPECT_FLOAT_EQ(PlayerState.lockOn.cursor.y, c.y);
        EXPECT_EQ(PlayerState.lockOn.frame, 100);
    }
}

TEST_F(PlayerTest, CursorTrailFollowsPointByPoint)
{
    LockOn_Begin();
    Hold(3);
    Frames(2);
    const LockOnState& state = PlayerState.lockOn;
    EXPECT_FLOAT_EQ(state.cursor.x, 332.0f);
    // Point 0 followed the cursor at 0.3 twice; point 1 followed point 0's
    // value from before each frame.
    EXPECT_FLOAT_EQ(state.trail[0].x, 321.8f + (332.0f - 321.8f) * 0.3f);
    EXPECT_FLOAT_EQ(state.trail[1].x, 320.0f + 1.8f * 0.3f);
    // Point 2 follows the 320 that point 1 still held before the second frame.
    EXPECT_FLOAT_EQ(state.trail[2].x, 320.0f);
}

TEST_F(PlayerTest, EndedCursorStandsStillAndKeepsItsLocks)
{
    LockOn_Begin();
    int marker = 0;
    PlayerState.lockOn.locks[0].target = &marker;
    PlayerState.lockOn.locks[5].target = &marker;
    EXPECT_EQ(LockOn_CountLocked(), 2);
    LockOn_End();
    Hold(3);
    Frames(3);
    EXPECT_EQ(PlayerState.lockOn.frame, 0);
    EXPECT_FLOAT_EQ(PlayerState.lockOn.cursor.x, 320.0f);
    EXPECT_EQ(LockOn_CountLocked(), 2);
    // The locks point at a local, so they are emptied before TearDown runs on PlayerState.
    PlayerState.lockOn.locks[0].target = nullptr;
    PlayerState.lockOn.locks[5].target = nullptr;
}

} // namespace
} // namespace lvtest
