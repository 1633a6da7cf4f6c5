// The enemy interpreter: dispatch by group, the enemy-only flow commands,
// sub-threads and the order check, run frame by frame on pool enemies.
#include "EnemyScriptFixture.h"

#include "KIV/KIV_Math.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Main.h"
#include "Main/Main_Hud.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using escripttest::EnemyScriptTest;

// A thread slot without a text is free. Both a stop and an error that ends the script leave it so.
bool Free(const ScriptThread& t)
{
    return t.text == nullptr;
}

TEST_F(EnemyScriptTest, WordsAreDispatchedByGroupPrefix)
{
    struct Case {
        const char* source;
        s32 userData;
        bool reported;
    };
    const Case cases[] = {
        // A word with a group prefix that names no command is reported, and
        // the script goes on.
        {"position 1 ; userdata_set 7 ; stop ;", 7, true},
        {"flag_nothing ; userdata_set 7 ; stop ;", 7, true},
        // Other unknown words, labels and wrongly cased commands are passed.
        {"wobble ; userdata_set 7 ; stop ;", 7, false},
        {"Wait 5 ; userdata_set 7 ; stop ;", 7, false},
        {"L2: userdata_set 7 ; stop ;", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ResetGame();
        // The log carries over from case to case, so only what follows this offset counts for the
        // present one.
        const std::size_t logged = Log().size();
        SetScript(1, c.source);
        SetType(1, 100);
        EnemyRecord* e = Spawn(0, 1);
        EXPECT_EQ(e->userData, c.userData);
        EXPECT_TRUE(Free(e->threads[0]));
        // The searched text means "unknown command". The comparison works both ways: a case with
        // reported = false fails if the line does appear.
        EXPECT_EQ(Log().find("未知の命令", logged) != std::string::npos, c.reported);
    }
}

TEST_F(EnemyScriptTest, ScriptRunsFrameByFrame)
{
    SetScript(1, "pos_set(1.0, 2.0, 3.0); rot_set(0.0, 90.0, 0.0);\n"
                 "wait 2;\n"
                 "move_world(0.5, 0.0, -0.25); rot_add 60, 0.0, 6.0, 0.0;\n"
                 "wait 1;\n"
                 "move_parabola 30, 100, 4.0, 5.0, 6.0;\n"
                 "stop ;\n");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    // The placement runs inside the spawn.
    EXPECT_EQ(e->position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(e->localPosition, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(e->rotation.y, 90.0f * 0.01745329f);
    // The wait is stored in full at the spawn. The first frame brings it to 1; the second brings
    // it to 0 and goes on with the script in that same frame.
    EXPECT_EQ(e->threads[0].wait, 2);

    Frame();
    EXPECT_EQ(e->moveMode, 0);
    Frame();
    EXPECT_EQ(e->moveMode, 1);
    EXPECT_EQ(e->velocity, D3DXVECTOR3(0.5f, 0.0f, -0.25f));
    EXPECT_EQ(e->rotMode, 1);
    EXPECT_EQ(e->rotFrames, 60);
    EXPECT_FLOAT_EQ(e->rotSpeed.y, 6.0f * 0.01745329f);

    Frame();
    EXPECT_EQ(e->moveMode, 5);
    EXPECT_EQ(e->moveCount, 30);
    // The ease is limited to half the frames, also in the argument slot.
    EXPECT_EQ(e->moveEase, 15);
    // 100 is cut to 30 / 2 = 15, and the limited value is written back to the shared arguments,
    // where later readers find it.
    EXPECT_EQ(ScriptArgs.i[1], 15);
    EXPECT_EQ(e->movePoints[0], D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(e->movePoints[1], D3DXVECTOR3(4, 5, 6));
    EXPECT_TRUE(Free(e->threads[0]));
}

TEST_F(EnemyScriptTest, OrderCheckSpendsEveryFulfilledOrderAndOneActs)
{
    struct Case {
        const char* orders;
        s32 life; // of 100
        s32 acting; // userData set by the acting label
        s32 armedAfter;
    };
    // Label A sets userData to 1 and B sets it to 2, so 0 means that neither ran. The threshold
    // itself counts as reached: 50 of 100 life fulfils 50.0. The 101.0 order is spent although its
    // label does not run.
    const Case cases[] = {
        // A stage-frame order and a later life order: the life order acts.
        {"order_brastg_frame \"A\", 0 ; order_bra \"B\", 50.0 ;", 50, 2, 0},
        // A non-life order after a life order wins over it.
        {"order_bra \"A\", 50.0 ; order_brastg_frame \"B\", 0 ;", 50, 2, 0},
        // Of two life orders the lower threshold acts, in either order.
        {"order_bra \"A\", 50.0 ; order_bra \"B\", 30.0 ;", 20, 2, 0},
        {"order_bra \"B\", 30.0 ; order_bra \"A\", 50.0 ;", 20, 2, 0},
        // Full life is 100 percent; a threshold above 100 never acts.
        {"order_bra \"B\", 100.0 ;", 100, 2, 0},
        {"order_bra \"B\", 101.0 ;", 100, 0, 0},
        // Not fulfilled: nothing acts and the order stays armed.
        {"order_bra \"B\", 49.0 ;", 50, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders);
        ResetGame();
        SetScript(1, std::string(c.orders) + " wait -1 ;\nA: userdata_set 1 ; stop ;\nB: userdata_set 2 ; stop ;\n");
        SetType(1, 100);
        EnemyRecord* e = Spawn(0, 1);
        // The orders were armed during the spawn at full life. Arming checks nothing, so the life
        // can still be changed before Frame makes the first check.
        e->life = c.life;
        Frame();
        EXPECT_EQ(e->userData, c.acting);
        s32 armed = 0;
        for (const ScriptOrder& order : e->orders) {
            armed += (order.flags & ORDER_ARMED) ? 1 : 0;
        }
        EXPECT_EQ(armed, c.armedAfter);
    }
}

TEST_F(EnemyScriptTest, OrderConditionsReadTheirSources)
{
    // The labels add different powers of ten, so the digits of userData show which of them have
    // run and how often: 111 means S, D and T once each. They end in wait -1 to keep the thread
    // alive for the orders still armed.
    SetScript(1, "order_brastg_frame \"S\", 100 ; order_brademo_step \"D\", 3 ; order_bratakeon \"T\" ;"
                 " order_brachildnone \"C\" ; order_brademo_end \"E\" ; order_brabosslife \"B\", 10.0 ; wait -1 ;\n"
                 "S: userdata_add 1 ; wait -1 ;\nD: userdata_add 10 ; wait -1 ;\nT: userdata_add 100 ; wait -1 ;\n"
                 "C: userdata_add 1000 ; wait -1 ;\nE: userdata_add 10000 ; wait -1 ;\n"
                 "B: userdata_add 100000 ; wait -1 ;\n");
    SetScript(2, "wait -1 ;");
    SetType(1, 100);
    SetType(2, 1000, ENEMYTYPE_BOSS);
    // The demo has to be running before the first check, or order_brademo_end would be fulfilled
    // at once.
    DemoState.flags = DF_RUN;
    EnemyRecord* e = Spawn(0, 1);
    EnemyRecord* child = Spawn(1, 1);
    // One child in the list, the falling flag and a stage frame one short of 100 hold back three
    // of the other orders.
    e->children[3] = child;
    e->falling = 1;
    StageFrame = 99;
    Frame();
    EXPECT_EQ(e->userData, 0);

    // Each condition in turn; one acts per frame.
    StageFrame = 100;
    Frame();
    EXPECT_EQ(e->userData, 1);
    DemoState.step = 3;
    Frame();
    EXPECT_EQ(e->userData, 11);
    e->falling = 0;
    Frame();
    EXPECT_EQ(e->userData, 111);
    e->children[3] = nullptr;
    Frame();
    EXPECT_EQ(e->userData, 1111);
    DemoState.flags = 0;
    Frame();
    EXPECT_EQ(e->userData, 11111);
    // The boss order waits for a boss, then for its life.
    EnemyRecord* boss = Spawn(5, 2);
    Frame();
    EXPECT_EQ(e->userData, 11111);
    // 100 of the boss's 1000 hit points is exactly the 10.0 percent asked for.
    boss->life = 100;
    Frame();
    EXPECT_EQ(e->userData, 111111);
}

TEST_F(EnemyScriptTest, ARandomBranchAlwaysTakesOneDraw)
{
    SetScript(1, "brarand 0, \"X\" ; userdata_add 1 ; brarand 100, \"X\" ; userdata_add 10 ; stop ;\n"
                 "X: userdata_add 100 ; waitrand 10, 20 ;\n");
    SetType(1, 100);
    u32 expected = KIV_RandSeed[1];
    const u32 seed = expected;
    EnemyRecord* e = Spawn(0, 1);
    // A chance of 0 falls through and adds 1; a chance of 100 jumps to X and adds 100. The sum of
    // 101 shows that the 10 between them was skipped.
    EXPECT_EQ(e->userData, 101);

    KIV_RandSeed[1] = seed;
    // Both branches use up a draw although their outcome is certain. Without these two calls the
    // waitrand value below would come from the wrong place in the stream.
    KIV_Rand(1);
    KIV_Rand(1);
    const s32 wait = KIV_RandInt(1, 10, 20);
    expected = KIV_RandSeed[1];
    EXPECT_EQ(e->threads[0].wait, wait);
    EXPECT_GE(wait, 10);
    EXPECT_LT(wait, 20);
    EXPECT_EQ(KIV_RandSeed[1], expected);
}

TEST_F(EnemyScriptTest, SubThreadsStartedBelowTheRunningOneRunAtOnce)
{
    SetScript(1, "substart \"A\" ; substart \"B\" ; wait -1 ;\n"
                 "A: stop ;\n"
                 "B: substart \"C\" ; userdata_set 5 ; stop ;\n"
                 "C: userdata_set 3 ; stop ;\n");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    // Sub-threads take the lowest free thread from 1 upwards and run from the same script slot as
    // the thread that started them.
    EXPECT_EQ(e->threads[1].slot, 1);
    EXPECT_EQ(e->threads[2].slot, 1);
    EXPECT_EQ(e->userData, 0);
    Frame();
    // Thread 1 ends with A, so C takes its place while B runs in thread 2. C sets 3 at once and B
    // then sets 5. Had C been left for the next frame, the check after it would find 3.
    EXPECT_EQ(e->userData, 5);
    Frame();
    EXPECT_EQ(e->userData, 5);
    for (s32 n = 1; n < ENEMY_THREADS; ++n) {
        EXPECT_TRUE(Free(e->threads[n]));
    }
}

TEST_F(EnemyScriptTest, SubEndAllEndsTheSubThreadThatRunsIt)
{
    SetScript(1, "substart \"S\" ; wait 2 ; userdata_add 1 ; stop ;\n"
                 "S: subendall ; userdata_add 100 ; stop ;\n");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    Frames(2);
    // S ends at its own subendall, before the 100 is added. Thread 0 is not a sub-thread, so it
    // survives and adds 1 when its wait of 2 is over.
    EXPECT_EQ(e->userData, 1);
}

TEST_F(EnemyScriptTest, ASubOrderWithEveryThreadBusyIsLost)
{
    // loop_set 6 repeats the body six times after the first pass, so substart runs seven times and
    // fills threads 1 to 7.
    SetScript(1, "loop_set 6 ; substart \"W\" ; loopauto ; order_sub \"S\", 100.0 ; wait -1 ;\n"
                 "S: userdata_set 9 ; stop ;\n"
                 "W: wait -1 ;\n");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    for (s32 n = 1; n < ENEMY_THREADS; ++n) {
        EXPECT_FALSE(Free(e->threads[n]));
    }
    Frame();
    EXPECT_EQ(e->userData, 0);
    // The order is spent even though no thread could take it, so it does not try again when one
    // becomes free.
    EXPECT_EQ(e->orders[0].flags & ORDER_ARMED, 0u);

    // With a thread free the sub order starts it at the label this frame.
    ResetGame();
    SetScript(1, "order_sub \"S\", 100.0 ; wait -1 ;\nS: userdata_set 9 ; stop ;\n");
    SetType(1, 100);
    e = Spawn(0, 1);
    Frame();
    EXPECT_EQ(e->userData, 9);
}

TEST_F(EnemyScriptTest, OrderResetNLifeKeepsLifeOrders)
{
    SetScript(1, "order_bra \"A\", 10.0 ; order_bratakeon \"A\" ; order_brabosslife \"A\", 10.0 ;"
                 " order_brastg_frame \"A\", 5 ; order_resetnlife ; wait -1 ;\nA: stop ;\n");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    // Orders fill the array in script order. The own-life and boss-life orders stay armed, while
    // those for landing and the stage frame are cleared. No frame runs here, so a cleared order
    // was removed by the reset and not by being fulfilled.
    EXPECT_EQ(e->orders[0].flags, ORDER_ARMED);
    EXPECT_EQ(e->orders[1].flags, 0u);
    EXPECT_EQ(e->orders[2].flags, ORDER_ARMED | ORDER_BOSSLIFE);
    EXPECT_EQ(e->orders[3].flags, 0u);
    EXPECT_FLOAT_EQ(e->orders[0].percent, 10.0f);
    EXPECT_EQ(e->orders[0].thread, &e->threads[0]);
}

TEST_F(EnemyScriptTest, StageAndDemoValuesAndPrint)
{
    SetScript(1, "game_setscene 260 ; demo_setstep 7 ; print \"hello\" ; stop ;");
    SetType(1, 100);
    Spawn(0, 1);
    // The scene number keeps only the low byte: 260 - 256 = 4.
    EXPECT_EQ(GameSceneNo, 4);
    EXPECT_EQ(DemoState.step, 7);
    EXPECT_NE(Log().find("hello\n"), std::string::npos);
}

TEST_F(EnemyScriptTest, CutSceneStartAndBossGauge)
{
    // ResetGame does not cover the HUD, so an earlier gauge has to be cleared here.
    HudState = HudStateRecord{};
    SetScript(1, "demo_start 5, -1 ; life_bossgaugeset ; userdata_set 1 ; stop ;");
    SetType(1, 100);
    EnemyRecord* e = Spawn(0, 1);
    EXPECT_TRUE(DemoState.flags & DF_RUN);
    EXPECT_EQ(DemoState.id, 5);
    EXPECT_TRUE(HudState.flags & HUD_BOSS_SHOWN);
    EXPECT_EQ(HudState.boss.enemy, e);
    EXPECT_EQ(e->userData, 1) << "the run goes on past both";
}

TEST_F(EnemyScriptTest, RunawayAndUnfinishedScriptsStopWithALogLine)
{
    // This loop has no wait, so it would never hand control back. The interpreter breaks it off by
    // itself; the check asks only for more than 100 rounds, not for the exact limit.
    SetScript(1, "L: userdata_add 1 ; bra \"L\" ;");
    SetScript(2, "userdata_add 1 ;");
    SetType(1, 100);
    SetType(2, 100);
    EnemyRecord* loop = Spawn(0, 1);
    EXPECT_TRUE(Free(loop->threads[0]));
    EXPECT_GT(loop->userData, 100);
    EnemyRecord* open = Spawn(1, 2);
    EXPECT_TRUE(Free(open->threads[0]));
    // The command before the missing stop still takes effect; only then is the thread ended and
    // logged.
    EXPECT_EQ(open->userData, 1);
    EXPECT_NE(Log().find("without waiting"), std::string::npos);
    EXPECT_NE(Log().find("ended without a wait or stop"), std::string::npos);
}

} // namespace
