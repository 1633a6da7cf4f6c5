// 2D sprite effects without a device: spawning, the frame script, the
// finish request, pausing and the pool.
#include "Effect/Effect2D.h"
#include "KIV/KIV_Math.h"
#include "Main/DebugView.h"
#include "Main/Main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

class Effect2DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KIV_InitSinTable();
        GameModeFlags = 0;
        DebugViewFlags = 0;
        Effect2DDrawCounter = 0;
        Effect2D_Initialize();
    }
    // One game frame: the update, then every draw pass.
    static void Frame()
    {
        Effect2D_UpdateAll();
        for (s32 pass = 0; pass < 4; ++pass) {
            Effect2D_DrawAll(pass);
        }
    }
    static bool Free(const Effect2DRecord* record) { return static_cast<u16>(record->id) == EFFECT2D_FREE; }
};

TEST_F(Effect2DTest, SpawnsCentreFrameZeroAndAFullPoolRefuses)
{
    Effect2DRecord* record = Effect2D_Spawn(8, 320.0f, 240.0f, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->x, 256.0f);
    EXPECT_EQ(record->y, 176.0f);
    EXPECT_EQ(record->index, 0);
    EXPECT_EQ(record->scaleX, 1.0f);

    Effect2DRecord* digit = Effect2D_SpawnRotated(3, 100.0f, 100.0f, 90.0f, 3, 1, 0);
    ASSERT_NE(digit, nullptr);
    EXPECT_EQ(digit->x, 88.0f);
    EXPECT_NEAR(digit->rotation, 1.5707963f, 1e-6f);
    EXPECT_EQ(digit->cellColumn, 3);
    EXPECT_EQ(digit->cellRow, 1);

    for (int i = 2; i < EFFECT2D_POOL; ++i) {
        ASSERT_NE(Effect2D_Spawn(8, 0.0f, 0.0f, 0), nullptr) << i;
    }
    EXPECT_EQ(Effect2D_Spawn(8, 0.0f, 0.0f, 0), nullptr);
    EXPECT_EQ(Effect2D_Spawn(38, 0.0f, 0.0f, 0), nullptr);
}

TEST_F(Effect2DTest, ADelayedRecordStaysHiddenAndUnchangedUntilItsDelayRunsOut)
{
    // Animation 8 fades by 10 per update from its first one on.
    Effect2DRecord* record = Effect2D_Spawn(8, 320.0f, 240.0f, 10);
    for (int i = 0; i < 9; ++i) {
        Frame();
        EXPECT_EQ(record->fade, 0.0f) << i;
    }
    EXPECT_EQ(Effect2DDrawCounter, 0);
    Frame();
    EXPECT_EQ(record->fade, 10.0f);
    EXPECT_EQ(Effect2DDrawCounter, 1);
}

TEST_F(Effect2DTest, TheBannerScriptRunsItsFramesAndFadesAway)
{
    Effect2DRecord* record = Effect2D_Spawn(30, 0.0f, 0.0f, 0);
    Effect2D_UpdateRecord(record);
    EXPECT_EQ(record->offsetX, -64.0f);
    EXPECT_EQ(record->offsetY, 438.0f);
    EXPECT_EQ(record->fade, 240.0f);
    // Frame 0 lasts one drawn frame; it is layered, so only passes 2 and 3 see it.
    Effect2D_DrawAll(0);
    Effect2D_DrawAll(1);
    EXPECT_EQ(record->frame, 0);
    Effect2D_DrawAll(2);
    EXPECT_EQ(record->frame, 1);
    EXPECT_EQ(Effect2DDrawCounter, 1);

    // Frame 1 glides for 89 updates while fading in, then frame 2 holds.
    for (int i = 0; i < 88; ++i) {
        Frame();
        ASSERT_EQ(record->frame, 1) << i;
    }
    EXPECT_EQ(record->fade, 0.0f);
    EXPECT_EQ(record->offsetX, 0.0f);
    Frame();
    EXPECT_EQ(record->frame, 2);
    // Holding, it accelerates right and fades by 8 until gone.
    int updates = 0;
    while (!Free(record) && updates < 100) {
        Frame();
        ++updates;
    }
    EXPECT_EQ(updates, 32);
}

TEST_F(Effect2DTest, TheSceneTitlesTwoBannersMeetAsOne)
{
    // The scene title spawns its banner twice, 256 apart: once shown they
    // must lie on each other, or the title reads twice side by side.
    Effect2DRecord* left = Effect2D_SpawnRotated(5, 172.0f, 360.0f, 0.0f, 0, 3, 80);
    Effect2DRecord* right = Effect2D_SpawnRotated(5, 428.0f, 360.0f, 0.0f, 0, 3, 80);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    for (int i = 0; i < 80 + 20; ++i) {
        Frame();
    }
    ASSERT_FALSE(Free(left));
    EXPECT_NEAR(left->x + left->offsetX, right->x + right->offsetX, 1.0f);
    EXPECT_NEAR(left->x + left->offsetX + left->width / 2, 320.0f, 1.0f);
}

TEST_F(Effect2DTest, ChildrenAtLowerSlotsAreUpdatedAtOnceAndTheCircleFollowsTheSineTable)
{
    Effect2DRecord* blocker = Effect2D_Spawn(8, 0.0f, 0.0f, 0);
    Effect2DRecord* glow = Effect2D_Spawn(0, 320.0f, 240.0f, 0);
    ASSERT_EQ(glow->index, 1);
    Effect2D_ResetRecord(blocker);

    Effect2D_UpdateRecord(glow);
    // Frame 0 leaves at once; frame 1 circles with radius 128 at 6 degrees.
    EXPECT_EQ(glow->frame, 1);
    EXPECT_NEAR(glow->offsetX, 128.0f * std::sin(6.0f * 0.0174532924f), 0.01f);
    EXPECT_NEAR(glow->offsetY, 128.0f * std::cos(6.0f * 0.0174532924f), 0.01f);
    // The dot took slot 0, behind the walk, so it ran its first update now.
    const Effect2DRecord& dot = Effect2DPool[0];
    ASSERT_EQ(dot.id, 1);
    EXPECT_EQ(dot.x, glow->x + glow->offsetX);
    EXPECT_EQ(dot.y, glow->y + glow->offsetY);
    EXPECT_EQ(dot.frame, 1);
    EXPECT_EQ(dot.fade, 10.0f);
    EXPECT_FLOAT_EQ(dot.scaleX, 0.95f);
    // A dot in a higher slot waits for the walk.
    Effect2D_UpdateRecord(glow);
    ASSERT_EQ(Effect2DPool[2].id, 1);
    EXPECT_EQ(Effect2DPool[2].fade, 0.0f);
}

TEST_F(Effect2DTest, FinishMovesAHeldFrameOnAndTheEmptyFrameAfterItLoopsBack)
{
    Effect2DRecord* glow = Effect2D_Spawn(0, 320.0f, 240.0f, 0);
    Frame();
    Frame();
    ASSERT_EQ(glow->frame, 1);
    Effect2D_FinishAll();
    EXPECT_TRUE(glow->flags & EFFECT2D_FINISH);
    // Other live records (the dots) get the request too.
    EXPECT_TRUE(Effect2DPool[1].flags & EFFECT2D_FINISH);
    Effect2D_UpdateRecord(glow);
    Effect2D_DrawAll(1);
    EXPECT_EQ(glow->frame, 2);
    EXPECT_FALSE(glow->flags & EFFECT2D_FINISH);
    Effect2D_UpdateRecord(glow);
    Effect2D_DrawAll(0);
    EXPECT_EQ(glow->frame, 0);
}

TEST_F(Effect2DTest, WhilePausedOrFrozenPicturesNeitherPulseNorChangeFrame)
{
    const struct {
        u32 gameMode;
        u32 debugView;
        u8 frame;
        f32 pulse;
    } cases[] = {
        {GAMEMODE_PAUSE, 0, 0, 0.0f},
        {0, DEBUGVIEW_FREEZE, 0, 0.0f},
        // Running: frame 0 lasts one drawn frame; pulse speed 4 adds 8.
        {0, 0, 1, 8.0f},
    };
    for (const auto& c : cases) {
        Effect2D_Initialize();
        GameModeFlags = c.gameMode;
        DebugViewFlags = c.debugView;
        Effect2DRecord* record = Effect2D_Spawn(30, 0.0f, 0.0f, 0);
        Frame();
        EXPECT_EQ(record->frame, c.frame) << c.gameMode << " " << c.debugView;
        EXPECT_EQ(record->pulse, c.pulse) << c.gameMode << " " << c.debugView;
        // The update runs either way.
        EXPECT_EQ(record->fade, 240.0f);
    }
}

TEST_F(Effect2DTest, ScanLineSourcesSpawnALineEverySevenUpdatesUntilFinished)
{
    Effect2DRecord* source = Effect2D_Spawn(24, 0.0f, 0.0f, 0);
    KIV_SetRandSeed(0, 1);
    auto lines = [] {
        int count = 0;
        for (const Effect2DRecord& record : Effect2DPool) {
            count += record.id == 25;
        }
        return count;
    };
    for (int i = 0; i < 21; ++i) {
        Frame();
    }
    EXPECT_EQ(lines(), 3);
    EXPECT_EQ(source->id, 24);
    for (const Effect2DRecord& record : Effect2DPool) {
        if (record.id == 25) {
            EXPECT_GE(record.offsetY, 0.0f);
            EXPECT_LT(record.offsetY, 480.0f + 40.0f);
        }
    }
}

// The warning spells its word with seven bursts, each stepped up to four
// cells right and one down from the flip-book's cells: none of those cells
// may hold another animation's picture on the same sheet, or the word shows
// pieces of other letters.
TEST(Effect2DTableTest, TheWarningsBurstsShareNoCellWithAnotherPicture)
{
    struct Box {
        int x, y, w, h;
    };
    const auto boxes = [](int id, int columns, int rows, int slot) {
        std::vector<Box> out;
        for (int f = 0; f < EFFECT2D_FRAMES; ++f) {
            const Effect2DFrame& frame = Effect2DAnimTable[id * EFFECT2D_FRAMES + f];
            if (frame.slot != slot || frame.sourceWidth <= 0 || frame.sourceHeight <= 0) {
                continue;
            }
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    out.push_back({frame.sourceX + c * frame.sourceWidth, frame.sourceY + r * frame.sourceHeight,
                                   frame.sourceWidth, frame.sourceHeight});
                }
            }
        }
        return out;
    };
    // How far the callers of each animation step its cells (digits, letters).
    const auto reach = [](int id) -> std::pair<int, int> {
        switch (id) {
        case 3: return {5, 1};
        case 4: case 7: case 29: return {5, 2};
        case 5: return {1, 7};
        case 11: return {2, 1};
        case 20: return {8, 1};
        default: return {1, 1};
        }
    };
    constexpr int kWarning = 7;
    constexpr int kBurst = 8;
    const int slot = Effect2DAnimTable[kWarning * EFFECT2D_FRAMES].slot;
    const std::vector<Box> warning = boxes(kWarning, 5, 2, slot);
    ASSERT_FALSE(warning.empty());
    for (int id = 0; id < EFFECT2D_ANIMS; ++id) {
        if (id == kWarning || id == kBurst) {
            continue;
        }
        const auto [columns, rows] = reach(id);
        for (const Box& other : boxes(id, columns, rows, slot)) {
            for (const Box& cell : warning) {
                const bool meets = cell.x < other.x + other.w && other.x < cell.x + cell.w &&
                                   cell.y < other.y + other.h && other.y < cell.y + cell.h;
                EXPECT_FALSE(meets) << "animation " << id << " at (" << other.x << ", " << other.y << ")";
                if (meets) {
                    return;
                }
            }
        }
    }
}

} // namespace
