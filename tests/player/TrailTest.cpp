/*
 * Checks the fighter's wing-tip trails and ribbons through the handles in PlayerState and the
 * effect records behind them. Starting fills the handles, and ending clears them while marking the
 * records with PRGEFFECT_STOP. The tests therefore copy a handle before ending, to look at its
 * record afterwards. The derived fixture adds the effect layer and a fighter frame to the common
 * setup.
 */
#include "PlayerFixture.h"

#include "Effect/PrgEffectBand.h"
#include "Effect/PrgEffectTrail.h"
#include "Player/Player_Trail.h"
#include "SaveData.h"

namespace lvtest {
namespace {

class TrailTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        PrgEffect_Initialize();
        GiveFighterFrame();
    }
    void TearDown() override
    {
        // Effects go first, the reverse of SetUp, while the player they were started for still
        // exists.
        PrgEffect_Release();
        PlayerTest::TearDown();
    }
};

TEST_F(TrailTest, WingTipTrailsAndRingsByQuality)
{
    GameConfig.quality = 1;
    Player_StartTrails();
    EXPECT_NE(PlayerState.trail[0], nullptr);
    EXPECT_NE(PlayerState.trail[1], nullptr);
    EXPECT_EQ(PlayerState.trail[2], nullptr);
    const auto* left = static_cast<const PrgTrailRecord*>(PlayerState.trail[1]);
    EXPECT_FLOAT_EQ(left->path.offset.x, -0.43f);

    // Running already: nothing new.
    void* first = PlayerState.trail[0];
    // A higher quality does not add the third trail to a running set; that takes an end and a new
    // start, as below.
    GameConfig.quality = 2;
    Player_StartTrails();
    EXPECT_EQ(PlayerState.trail[0], first);
    EXPECT_EQ(PlayerState.trail[2], nullptr);

    Player_EndTrails();
    EXPECT_EQ(PlayerState.trail[0], nullptr);
    EXPECT_NE(static_cast<const PrgTrailRecord*>(first)->flags & PRGEFFECT_STOP, 0u);
    Player_StartTrails();
    for (void* handle : PlayerState.trail) {
        EXPECT_NE(handle, nullptr);
    }
}

// Growing a trail repeats its old last point; shrinking only lowers the index.
TEST_F(TrailTest, TrailWidthReshapesTheWingTips)
{
    Player_StartTrails();
    auto* trail = static_cast<PrgTrailRecord*>(PlayerState.trail[0]);
    ASSERT_EQ(trail->lastPoint, 7); // 4 segments of 2 steps
    trail->path.points[7] = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    trail->path.points[8] = D3DXVECTOR3(9.0f, 9.0f, 9.0f);
    Player_SetTrailWidth(6, 0.5f);
    // 6 segments of 2 steps end at point 11. Points 8 to 11 take the (1, 2, 3) of old point 7,
    // which replaces the 9s.
    EXPECT_EQ(trail->segments, 6);
    EXPECT_EQ(trail->lastPoint, 11);
    EXPECT_FLOAT_EQ(trail->path.points[8].x, 1.0f);
    EXPECT_FLOAT_EQ(trail->path.points[11].z, 3.0f);
    EXPECT_FLOAT_EQ(trail->drift.x, 0.5f);

    trail->path.points[11] = D3DXVECTOR3(5.0f, 5.0f, 5.0f);
    Player_SetTrailWidth(2, -0.3f);
    // 2 * 2 - 1 = 3. Point 11 is now past the end but keeps its 5, which shows that shrinking does
    // not touch the points.
    EXPECT_EQ(trail->lastPoint, 3);
    EXPECT_FLOAT_EQ(trail->path.points[11].x, 5.0f);
    // Beyond the history the trail is cut to its length.
    Player_SetTrailWidth(255, 0.0f);
    // 255 segments would end at point 509, so the index stops at the last history entry instead.
    EXPECT_EQ(trail->lastPoint, PRGTRAIL_HISTORY - 1);
}

TEST_F(TrailTest, RibbonHandlesKeepTheFirstFour)
{
    Player_StartRibbonTrails(0);
    Player_StartRibbonTrails(1);
    void* kept[PLAYER_RIBBON_TRAILS];
    for (int i = 0; i < PLAYER_RIBBON_TRAILS; ++i) {
        kept[i] = PlayerState.ribbonTrail[i];
        ASSERT_NE(kept[i], nullptr);
    }
    EXPECT_EQ(static_cast<const PrgRibbonRecord*>(kept[0])->segments, 8);
    EXPECT_EQ(static_cast<const PrgRibbonRecord*>(kept[2])->segments, 24);
    // Every slot is taken by now, so this further start must not replace a handle; otherwise
    // Player_EndRibbonTrails could no longer reach the older ribbon.
    Player_StartRibbonTrails(0);
    for (int i = 0; i < PLAYER_RIBBON_TRAILS; ++i) {
        EXPECT_EQ(PlayerState.ribbonTrail[i], kept[i]);
    }
    Player_EndRibbonTrails();
    for (int i = 0; i < PLAYER_RIBBON_TRAILS; ++i) {
        EXPECT_EQ(PlayerState.ribbonTrail[i], nullptr);
        EXPECT_NE(static_cast<const PrgRibbonRecord*>(kept[i])->flags & PRGEFFECT_STOP, 0u);
    }
}

} // namespace
} // namespace lvtest
