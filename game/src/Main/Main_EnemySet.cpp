/*
 * Runs the enemy set scripts, which spawn enemies, start cut-scenes and switch bonus time and boss
 * mode. EnemySet_Start clears the controller, loads the stage's texts and points thread 0 at the
 * chosen set. Each EnemySet_Update then acts on due timers, steps the threads that are not waiting
 * for enemies to be gone, and advances the frame count. Stepped threads run through ExecThread and
 * EnemySet_Exec into the command handlers, which read the shared ScriptArgs and return SETCMD_NEXT
 * to go on or SETCMD_YIELD to end the run.
 */
#include "Main/Main_EnemySet.h"

#include "Debug/OrbLogger.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Player/Player.h"

#include <iterator>

EnemySetControllerRecord EnemySetController;
ScriptText EnemySetSlots[ENEMYSET_SLOTS];

namespace {

// One record serves all threads, so a handler has to read its arguments before it runs another
// thread. Integers and floats are numbered apart: enemy_set uses both i[0] and f[0].
const ScriptArgRecord& A = ScriptArgs;

constexpr f32 kDegToRad = 3.14159265358979f / 180.0f;
// The spawn's turn about y. enemy_set passes it on as it stands (radians);
// enemy_setrot adds it to its degrees.
constexpr f32 kSpawnTurn = 270.0f;

enum EnemySetCmdResult : s32 {
    SETCMD_NEXT,
    SETCMD_YIELD,
};

using C = EnemySetControllerRecord;
using T = ScriptThread;

void Spawn(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation)
{
    Enemy_Spawn(A.i[0], &position, &rotation, nullptr, -1);
}

EnemySetCmdResult EnemySetCmd(C*, T*, s32)
{
    Spawn(D3DXVECTOR3(A.f[0], A.f[1], A.f[2]), D3DXVECTOR3(0.0f, kSpawnTurn, 0.0f));
    return SETCMD_NEXT;
}

// Angles come in degrees: a script angle of 0 about y becomes 270 degrees, about 4.71 radians.
EnemySetCmdResult EnemySetRot(C*, T*, s32)
{
    Spawn(D3DXVECTOR3(A.f[0], A.f[1], A.f[2]),
          D3DXVECTOR3(A.f[3] * kDegToRad, (A.f[4] + kSpawnTurn) * kDegToRad, A.f[5] * kDegToRad));
    return SETCMD_NEXT;
}

EnemySetCmdResult EnemySetDepth(C*, T*, s32)
{
    D3DXVECTOR3 position(A.f[0], A.f[1], A.f[2]);
    // The side view looks along z, so the player's z replaces the script's and puts the enemy in
    // the player's plane. The other views take the player's height instead.
    if (ViewMode == 1) {
        position.z = PlayerState.position.z;
    } else {
        position.y = PlayerState.position.y;
    }
    Spawn(position, D3DXVECTOR3(0.0f, kSpawnTurn, 0.0f));
    return SETCMD_NEXT;
}

// The cut-scene stops the controller from the next tick; this run goes on.
EnemySetCmdResult DemoStart(C*, T*, s32)
{
    Demo_Start(A.i[0], A.i[1]);
    return SETCMD_NEXT;
}

EnemySetCmdResult DemoOrder(C*, T*, s32)
{
    Demo_Request(DF_REQCLEAR, static_cast<u16>(A.i[0]), static_cast<u16>(A.i[1]));
    return SETCMD_NEXT;
}

EnemySetCmdResult Wait(C*, T* t, s32)
{
    ScriptCmd_Wait(t);
    return SETCMD_YIELD;
}

// EnemySet_Update lifts the flag once CountedEnemies is 0. The frame wait is zeroed so that no
// older count delays the script after that.
EnemySetCmdResult WaitDestroy(C*, T* t, s32)
{
    t->flags |= ENEMYSET_WAIT_DESTROY;
    t->wait = 0;
    return SETCMD_YIELD;
}

EnemySetCmdResult Bra(C*, T* t, s32)
{
    ScriptCmd_Bra(t);
    return SETCMD_NEXT;
}

// The frame is the controller's, counted from EnemySet_Start and common to all threads, not the
// thread's own age. The branch is also taken when the frame has already gone by.
EnemySetCmdResult BraFrame(C* c, T* t, s32)
{
    if (c->frame >= A.i[0]) {
        ScriptCmd_Bra(t);
    }
    return SETCMD_NEXT;
}

// A thread the tick's loop has already passed runs now.
EnemySetCmdResult SubStart(C* c, T* t, s32 index)
{
    const s32 started = ScriptCmd_SubStart(c->threads, ENEMYSET_THREADS, t);
    // If thread 3 starts thread 1, the loop is past 1, so it runs here; thread 5 is still ahead
    // and gets its turn in the same tick. A negative result means there is no thread to run.
    if (started >= 0 && started < index) {
        EnemySet_Exec(c, &c->threads[started], started);
    }
    return SETCMD_NEXT;
}

// order_bra and order_sub arm the same timers, so together they share ENEMYSET_TIMERS entries, and
// order_reset works on that same array.
EnemySetCmdResult OrderBra(C* c, T* t, s32)
{
    ScriptCmd_OrderArm(c->timers, ENEMYSET_TIMERS, t, 0);
    return SETCMD_NEXT;
}

EnemySetCmdResult OrderSub(C* c, T* t, s32)
{
    ScriptCmd_OrderArm(c->timers, ENEMYSET_TIMERS, t, ORDER_SUB);
    return SETCMD_NEXT;
}

EnemySetCmdResult OrderReset(C* c, T*, s32)
{
    ScriptCmd_OrderReset(c->timers, ENEMYSET_TIMERS);
    return SETCMD_NEXT;
}

EnemySetCmdResult LoopSet(C*, T* t, s32)
{
    ScriptCmd_LoopSet(t);
    return SETCMD_NEXT;
}

EnemySetCmdResult Loop(C*, T* t, s32)
{
    ScriptCmd_Loop(t);
    return SETCMD_NEXT;
}

EnemySetCmdResult LoopAuto(C*, T* t, s32)
{
    ScriptCmd_LoopAuto(t);
    return SETCMD_NEXT;
}

EnemySetCmdResult BonusTimeStart(C*, T*, s32)
{
    Score_StartBonusTime(static_cast<u32>(A.i[0]));
    return SETCMD_NEXT;
}

EnemySetCmdResult BonusTimeEnd(C*, T*, s32)
{
    Score_EndBonusTime();
    return SETCMD_NEXT;
}

EnemySetCmdResult BossModeStart(C*, T*, s32)
{
    Demo_BossModeStart(A.i[0]);
    return SETCMD_NEXT;
}

EnemySetCmdResult BossModeEnd(C*, T*, s32)
{
    Demo_BossModeEnd(A.i[0]);
    return SETCMD_NEXT;
}

// Yields after the stop, so that the interpreter does not read on in a stopped thread.
EnemySetCmdResult End(C*, T* t, s32)
{
    ScriptCmd_Stop(t);
    return SETCMD_YIELD;
}

using EnemySetCmdFunc = EnemySetCmdResult (*)(C*, T*, s32);

const ScriptCommand<EnemySetCmdFunc> kEnemyCommands[] = {
    {"enemy_set", EnemySetCmd},
    {"enemy_setrot", EnemySetRot},
    {"enemy_setdepth", EnemySetDepth},
};
const ScriptCommand<EnemySetCmdFunc> kDemoCommands[] = {
    {"demo_start", DemoStart},
    {"demo_order", DemoOrder},
};
const ScriptCommand<EnemySetCmdFunc> kOtherCommands[] = {
    {"wait", Wait},
    {"wait_destroy", WaitDestroy},
    {"bra", Bra},
    {"bra_frame", BraFrame},
    {"substart", SubStart},
    {"order_bra", OrderBra},
    {"order_sub", OrderSub},
    {"order_reset", OrderReset},
    {"loop_set", LoopSet},
    {"loop", Loop},
    {"loopauto", LoopAuto},
    {"bonustime_start", BonusTimeStart},
    {"bonustime_end", BonusTimeEnd},
    {"bossmode_start", BossModeStart},
    {"bossmode_end", BossModeEnd},
    {"end", End},
};

// Built on first use and shared by all runs. Commands are grouped by how their names begin, and
// the null entry holds the rest, so a new command belongs in the table that fits its name.
const ScriptInterpreter<C, EnemySetCmdResult>& Interpreter()
{
    static const ScriptInterpreter<C, EnemySetCmdResult> interpreter(
        {
            {"enem", {kEnemyCommands, static_cast<s32>(std::size(kEnemyCommands))}},
            {"demo", {kDemoCommands, static_cast<s32>(std::size(kDemoCommands))}},
            {nullptr, {kOtherCommands, static_cast<s32>(std::size(kOtherCommands))}},
        },
        SCRIPT_UNKNOWN_ALL, "EnemySet: unknown command \"%s\" in set %d skipped");
    return interpreter;
}

// Gives EnemySet_Exec the callback shape that ScriptThread_Step takes; owner must be the
// controller passed there.
void ExecThread(void* owner, ScriptThread* thread, s32 index)
{
    EnemySet_Exec(static_cast<EnemySetControllerRecord*>(owner), thread, index);
}

} // namespace

void EnemySet_Start(s32 set)
{
    // Cleared before the range check, so a bad set number also stops a set that was running.
    EnemySetController = {};
    if (set < 0 || set >= ENEMYSET_SLOTS) {
        Orb::Logger::Warning("EnemySet_Start: no enemy set %d; the waves stay stopped", set);
        return;
    }
    // A stage beyond the tables uses the tables of stage 0, while the texts are still loaded for
    // StageNo itself.
    const s32 stage = StageNo < ENEMY_STAGES ? StageNo : 0;
    EnemySetController.typeTable = EnemyTypeTables[stage];
    EnemySetController.shotTable = ShotParamTables[stage];
    EnemySetController.flags = ENEMYSET_RUNNING;
    EnemySet_Load(StageNo);
    // The thread points into EnemySetSlots, so loading another stage's texts changes what a
    // running set reads.
    EnemySetController.threads[0].text = &EnemySetSlots[set];
    EnemySetController.threads[0].slot = set;
}

void EnemySet_Load(s32 stage)
{
    Script_LoadTexts(SCRIPT_KIND_ENMSET, Script_RootFolder(SCRIPT_KIND_ENMSET, GameModeFlags, false), stage,
                     EnemySetSlots, ENEMYSET_SLOTS);
}

// Every due timer is disarmed, but only the last one in array order acts. If timers 0 and 2 are
// both due at frame 100, timer 2 acts and timer 0 is dropped.
void EnemySet_CheckTimers(EnemySetControllerRecord* controller, ScriptThread* main)
{
    const ScriptOrder* acting = nullptr;
    for (ScriptOrder& timer : controller->timers) {
        if ((timer.flags & ORDER_ARMED) && timer.value <= controller->frame) {
            timer.flags &= ~ORDER_ARMED;
            acting = &timer;
        }
    }
    if (acting) {
        ScriptOrder_Act(acting, controller->threads, ENEMYSET_THREADS, main);
    }
}

void EnemySet_Update()
{
    EnemySetControllerRecord* c = &EnemySetController;
    if (!(c->flags & ENEMYSET_RUNNING)) {
        return;
    }
    // Timers go first, so a thread they redirect or start can already run in this tick.
    EnemySet_CheckTimers(c, &c->threads[0]);
    for (s32 n = 0; n < static_cast<s32>(ENEMYSET_THREADS); ++n) {
        ScriptThread* thread = &c->threads[n];
        if (!thread->text) {
            continue;
        }
        // A thread whose wait ends here is stepped in the same tick. Enemies spawned by a
        // lower-numbered thread may already count against it.
        if ((thread->flags & ENEMYSET_WAIT_DESTROY) && CountedEnemies < 1) {
            thread->flags &= ~ENEMYSET_WAIT_DESTROY;
        }
        if (!(thread->flags & ENEMYSET_WAIT_DESTROY)) {
            ScriptThread_Step(c, thread, n, ExecThread);
        }
    }
    // Raised last, so timers and bra_frame see one value throughout a tick, starting with 0. It
    // stands still while the controller is not running.
    c->frame += 1;
}

void EnemySet_Exec(EnemySetControllerRecord* controller, ScriptThread* thread, s32 index)
{
    Interpreter().Run(controller, thread, index);
}
