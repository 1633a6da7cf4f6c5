/*
 * Runs the text scripts that steer enemies and fires their deferred branches. EnemyScript_Exec
 * hands a thread to one shared interpreter, which picks a handler by the command word; the handler
 * takes its arguments from ScriptArgs and returns ECMD_NEXT to go on or ECMD_YIELD to hand control
 * back. The order commands fill entries in the enemy's orders, and EnemyScript_CheckWaits later
 * tests the armed ones and lets at most one act, on the thread that armed it.
 */
#include "Main/Enemy/Main_EnemyScript.h"

#include "Debug/OrbLogger.h"
#include "KIV/KIV_Math.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyScriptCmd.h"
#include "Main/Main.h"
#include "Main/Main_ScriptLog.h"
#include "port/text.h"

#include <algorithm>
#include <climits>
#include <iterator>

ScriptText EnemyScriptSlots[ENEMY_SCRIPT_SLOTS];

namespace {

// Read-only view of the one shared argument record. The nested run in SubStart may refill it, so a
// handler must take what it needs before it starts another run.
const ScriptArgRecord& A = ScriptArgs;

// ---- flow commands --------------------------------------------------------

EnemyCmdResult Print(EnemyRecord*, ScriptThread*, s32)
{
    ScriptLog_Print("%s\n", TEXT_ToUtf8(A.str).c_str());
    return ECMD_NEXT;
}

EnemyCmdResult Wait(EnemyRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Wait(t);
    return ECMD_YIELD;
}

// Gameplay stream: i0 <= wait < i1. The stream draws over at most 65536
// values.
EnemyCmdResult WaitRand(EnemyRecord*, ScriptThread* t, s32)
{
    // Widened to 64 bits because the difference of two s32 values can overflow: -2000000000 to
    // 2000000000 spans 4000000000. The clamp below only brings such a span back into s32 for the
    // warning.
    const s64 range = static_cast<s64>(A.i[1]) - A.i[0];
    if (range < -65536 || range > 65536) {
        return EnemyScript_Refuse(t, "waitrand", "range", static_cast<s32>(std::clamp<s64>(range, INT_MIN, INT_MAX)));
    }
    t->wait = KIV_RandInt(1, A.i[0], A.i[1]);
    return ECMD_YIELD;
}

// Frees the enemy, its threads and orders with it.
EnemyCmdResult Exit(EnemyRecord* e, ScriptThread*, s32)
{
    // Yielding right after the kill keeps this thread from running another command on the freed
    // enemy; Freeing holds back the others.
    Enemy_Kill(e);
    return ECMD_YIELD;
}

EnemyCmdResult Stop(EnemyRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Stop(t);
    return ECMD_YIELD;
}

EnemyCmdResult Bra(EnemyRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Bra(t);
    return ECMD_NEXT;
}

// The draw is made whether or not the thread branches.
EnemyCmdResult BraRand(EnemyRecord*, ScriptThread* t, s32)
{
    // The draw lies in 0 to 99, so i0 is a percentage: 30 branches on draws 0 to 29, 0 never
    // branches and 100 always does.
    if (KIV_RandInt(1, 0, 100) < A.i[0]) {
        ScriptCmd_Bra(t);
    }
    return ECMD_NEXT;
}

// A thread started below the running one would miss this frame's step, so
// it runs at once.
EnemyCmdResult SubStart(EnemyRecord* e, ScriptThread* t, s32 index)
{
    const s32 started = ScriptCmd_SubStart(e->threads, ENEMY_THREADS, t);
    // If thread 3 starts thread 1, that one runs here, nested inside the current command; if it
    // starts thread 5, nothing is done because its turn is still to come. A negative result names
    // no thread and must not be used as an index.
    if (started >= 0 && started < index) {
        EnemyScript_Exec(e, &e->threads[started], started);
    }
    return ECMD_NEXT;
}

// A sub-thread that runs it clears itself with the others.
EnemyCmdResult SubEndAll(EnemyRecord* e, ScriptThread*, s32)
{
    // Starts at 1 so that the main thread 0 goes on.
    for (s32 n = 1; n < ENEMY_THREADS; ++n) {
        ScriptCmd_Stop(&e->threads[n]);
    }
    return ECMD_NEXT;
}

// Common end of all order commands, which differ only in the flags they pass. The arming thread is
// kept because EnemyScript_CheckWaits hands it to ScriptOrder_Act. The percent is stored for every
// order, but only life orders compare it.
EnemyCmdResult Arm(EnemyRecord* e, ScriptThread* t, u32 flags)
{
    ScriptOrder* order = ScriptCmd_OrderArm(e->orders, ENEMY_ORDERS, t, flags);
    if (order) {
        order->thread = t;
        order->percent = A.f[0];
    }
    return ECMD_NEXT;
}

// With no condition bit, ConditionBit gives 0 and the order waits for this enemy's own life to
// fall to the percent.
EnemyCmdResult OrderBra(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, 0);
}

// ORDER_BOSSLIFE is not among the bits ConditionBit tests, so this still counts as a life order;
// it only changes whose life Fulfilled measures.
EnemyCmdResult OrderBraBossLife(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_BOSSLIFE);
}

EnemyCmdResult OrderBraTakeOn(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_TAKEON);
}

EnemyCmdResult OrderBraChildNone(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_CHILDNONE);
}

EnemyCmdResult OrderBraDemoEnd(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_DEMO_END);
}

EnemyCmdResult OrderBraDemoStep(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_DEMO_STEP);
}

EnemyCmdResult OrderBraStgFrame(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_STG_FRAME);
}

EnemyCmdResult OrderSub(EnemyRecord* e, ScriptThread* t, s32)
{
    return Arm(e, t, ORDER_SUB);
}

EnemyCmdResult OrderReset(EnemyRecord* e, ScriptThread*, s32)
{
    ScriptCmd_OrderReset(e->orders, ENEMY_ORDERS);
    return ECMD_NEXT;
}

// Orders on life (own or boss) and free orders stay.
EnemyCmdResult OrderResetNLife(EnemyRecord* e, ScriptThread*, s32)
{
    constexpr u32 kNotLife = ORDER_TAKEON | ORDER_CHILDNONE | ORDER_DEMO_END | ORDER_DEMO_STEP | ORDER_STG_FRAME;
    for (ScriptOrder& order : e->orders) {
        if (order.flags & kNotLife) {
            order = ScriptOrder{};
        }
    }
    return ECMD_NEXT;
}

EnemyCmdResult LoopSet(EnemyRecord*, ScriptThread* t, s32)
{
    ScriptCmd_LoopSet(t);
    return ECMD_NEXT;
}

EnemyCmdResult Loop(EnemyRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Loop(t);
    return ECMD_NEXT;
}

EnemyCmdResult LoopAuto(EnemyRecord*, ScriptThread* t, s32)
{
    ScriptCmd_LoopAuto(t);
    return ECMD_NEXT;
}

// i0 the cut-scene, i1 its script slot (-1 none).
EnemyCmdResult DemoStart(EnemyRecord*, ScriptThread*, s32)
{
    Demo_Start(A.i[0], A.i[1]);
    return ECMD_NEXT;
}

EnemyCmdResult DemoSetStep(EnemyRecord*, ScriptThread*, s32)
{
    DemoState.step = A.i[0];
    return ECMD_NEXT;
}

EnemyCmdResult GameSetScene(EnemyRecord*, ScriptThread*, s32)
{
    GameSceneNo = static_cast<u8>(A.i[0]);
    return ECMD_NEXT;
}

// Words are tried against the prefixes in Interpreter first, so a new flow command must not begin
// with one of them: a word starting with "pos" would go to EnemyCmdPos and never reach this table.
const EnemyCmdEntry kFlow[] = {
    {"print", Print},
    {"wait", Wait},
    {"waitrand", WaitRand},
    {"exit", Exit},
    {"stop", Stop},
    {"bra", Bra},
    {"brarand", BraRand},
    {"substart", SubStart},
    {"subendall", SubEndAll},
    {"order_bra", OrderBra},
    {"order_brabosslife", OrderBraBossLife},
    {"order_bratakeon", OrderBraTakeOn},
    {"order_brachildnone", OrderBraChildNone},
    {"order_brademo_end", OrderBraDemoEnd},
    {"order_brademo_step", OrderBraDemoStep},
    {"order_brastg_frame", OrderBraStgFrame},
    {"order_sub", OrderSub},
    {"order_reset", OrderReset},
    {"order_resetnlife", OrderResetNLife},
    {"loop_set", LoopSet},
    {"loop", Loop},
    {"loopauto", LoopAuto},
    {"demo_start", DemoStart},
    {"demo_setstep", DemoSetStep},
    {"game_setscene", GameSetScene},
};
const EnemyCmdTable kFlowTable = {kFlow, static_cast<s32>(std::size(kFlow))};

// ---- dispatch -------------------------------------------------------------

// No command of any thread runs once a script has freed the enemy.
bool Freeing(const EnemyRecord* e)
{
    return (e->flags & ENEMY_FREEING) != 0;
}

// Prefixes in the order they are tested; words without one are looked up
// in the flow commands, then the state commands.
const ScriptInterpreter<EnemyRecord, EnemyCmdResult>& Interpreter()
{
    // Built on the first call and then shared by all enemies and threads.
    static const ScriptInterpreter<EnemyRecord, EnemyCmdResult> interpreter(
        {
            {"pos", EnemyCmdPos},
            {"move", EnemyCmdMove},
            {"accel", EnemyCmdAccel},
            {"rot", EnemyCmdRot},
            {"twi", EnemyCmdTwist},
            {"scale", EnemyCmdScale},
            {"shot", EnemyCmdShot, SCRIPT_SHOT_WORK},
            {"eft", EnemyCmdEffect, SCRIPT_EFFECT_WORK},
            {"sound", EnemyCmdSound, SCRIPT_SOUND_WORK},
            {"stage", EnemyCmdStage},
            {"flag", EnemyCmdFlag},
            {nullptr, kFlowTable},
            {nullptr, EnemyCmdState},
        },
        SCRIPT_UNKNOWN_PREFIXED, "未知の命令: %s (script slot %d)", Freeing);
    return interpreter;
}

// ---- order check ----------------------------------------------------------

// 100 x life / hitPoints in double precision; false when the type gives no
// full life to measure against.
bool LifePercent(const EnemyRecord* e, f64* percent)
{
    // Also keeps the division below from a zero divisor. Life 30 of 120 hit points gives 25.
    if (!e->typeRecord || e->typeRecord->hitPoints <= 0) {
        return false;
    }
    *percent = 100.0 * static_cast<f64>(e->life) / static_cast<f64>(e->typeRecord->hitPoints);
    return true;
}

// Returns the first live boss in pool order, or null when there is none; a boss-life order then
// stays armed and unfulfilled.
const EnemyRecord* FindBoss()
{
    for (const EnemyRecord& e : EnemyPool) {
        if (e.type != 0 && e.typeRecord && (e.typeRecord->flags & ENEMYTYPE_BOSS)) {
            return &e;
        }
    }
    return nullptr;
}

// The first condition bit present decides; 0 for a life order.
u32 ConditionBit(u32 flags)
{
    // The list order is the priority: an order carrying both ORDER_DEMO_END and ORDER_TAKEON is
    // judged by the demo alone.
    for (u32 bit : {ORDER_DEMO_END, ORDER_DEMO_STEP, ORDER_STG_FRAME, ORDER_TAKEON, ORDER_CHILDNONE}) {
        if (flags & bit) {
            return bit;
        }
    }
    return 0;
}

bool Fulfilled(const EnemyRecord* e, const ScriptOrder& order, u32 condition)
{
    switch (condition) {
    case ORDER_DEMO_END:
        // Tests the present state, not the moment of ending, so an order armed while no demo runs
        // is fulfilled at the next check.
        return !(DemoState.flags & DF_RUN);
    case ORDER_DEMO_STEP:
        return DemoState.step >= order.value;
    case ORDER_STG_FRAME:
        // The comparison is unsigned; a value of -1 becomes frame 4294967295.
        return StageFrame >= static_cast<u32>(order.value);
    case ORDER_TAKEON:
        return e->falling == 0;
    case ORDER_CHILDNONE:
        return Enemy_CountChildren(e) == 0;
    default:
        break;
    }
    const EnemyRecord* measured = (order.flags & ORDER_BOSSLIFE) ? FindBoss() : e;
    f64 percent = 0.0;
    // The threshold itself counts: at exactly 25 percent life an order for 25 fires.
    return measured && LifePercent(measured, &percent) && percent <= static_cast<f64>(order.percent);
}

} // namespace

// ---- helpers shared by the command units ----------------------------------

const D3DXMATRIX* EnemyScript_Frame(const EnemyRecord* enemy, s32 bone, const char* command)
{
    // Types without a skinned mesh ignore the bone number and use the enemy's world matrix.
    // Skinned types take the bone from their first mesh; a bad number gives a warning and null,
    // which callers must test for.
    if (!enemy->typeRecord || !(enemy->typeRecord->flags & ENEMYTYPE_SKINNED)) {
        return enemy->worldMatrix;
    }
    const tagKIVMESH* mesh = enemy->object.meshCount > 0 && enemy->object.meshes ? enemy->object.meshes[0] : nullptr;
    if (!mesh || !mesh->worldBoneMtx || bone < 0 || static_cast<u32>(bone) >= mesh->boneCount) {
        ScriptLog_Warning("EnemyScript: %s: bone %d of enemy type %d does not exist", command, bone, enemy->type);
        return nullptr;
    }
    return &mesh->worldBoneMtx[bone];
}

// Copies the frame and brings its three axis rows to unit length, which removes scale while row 3,
// the translation, stays: an axis of (2, 0, 0) becomes (1, 0, 0).
void EnemyScript_Normalise(D3DXMATRIX* out, const D3DXMATRIX* frame)
{
    *out = *frame;
    for (s32 row = 0; row < 3; ++row) {
        D3DXVECTOR3 axis;
        KIV_GetMtxRow(&axis, row, out);
        KIV_Vec3Normalize(&axis, &axis);
        KIV_SetMtxRow(out, row, &axis);
    }
}

// Stops the thread for good instead of skipping the command. Handlers return this result directly,
// as WaitRand does, so that the run ends with the yield.
EnemyCmdResult EnemyScript_Refuse(ScriptThread* thread, const char* command, const char* what, s32 value)
{
    ScriptLog_Warning("EnemyScript: %s: %s %d is out of range; script slot %d stopped", command, what, value,
                      thread->slot);
    ScriptCmd_Stop(thread);
    return ECMD_YIELD;
}

// Holds an ease argument between -999 and half of i0, and writes it back to ScriptArgs so later
// readers see the limited value. With i0 at 60, 45 becomes 30 and -2000 becomes -999.
s32 EnemyScript_LimitEase(s32 slot)
{
    ScriptArgs.i[slot] = std::min(std::max(ScriptArgs.i[slot], -999), ScriptArgs.i[0] / 2);
    return ScriptArgs.i[slot];
}

void EnemyScript_Branch(ScriptThread* thread)
{
    ScriptCmd_Bra(thread);
}

// ---- interface ------------------------------------------------------------

void EnemyScript_Load(s32 stage)
{
    Script_LoadTexts(SCRIPT_KIND_ENEMY, Script_RootFolder(SCRIPT_KIND_ENEMY, GameModeFlags, false), stage,
                     EnemyScriptSlots, ENEMY_SCRIPT_SLOTS);
}

void EnemyScript_Clear()
{
    for (ScriptText& slot : EnemyScriptSlots) {
        Script_ClearText(&slot);
    }
}

// Judges all orders first and acts once after the loop. Fulfilled orders that are not chosen are
// disarmed too, so they cannot fire on a later frame.
void EnemyScript_CheckWaits(EnemyRecord* enemy, ScriptThread*)
{
    s32 chosen = -1;
    f32 lowest = 100.0f;
    for (s32 k = 0; k < ENEMY_ORDERS; ++k) {
        ScriptOrder& order = enemy->orders[k];
        if (!(order.flags & ORDER_ARMED)) {
            continue;
        }
        const u32 condition = ConditionBit(order.flags);
        if (!Fulfilled(enemy, order, condition)) {
            continue;
        }
        if (condition != 0) {
            // The condition bit goes with the armed bit, while other flags such as ORDER_SUB
            // remain for ScriptOrder_Act. A condition order replaces whatever was chosen before
            // it, so among these the highest index wins.
            order.flags &= ~(ORDER_ARMED | condition);
            chosen = k;
        } else {
            // Of several life orders only the lowest threshold acts.
            order.flags &= ~ORDER_ARMED;
            // At 20 percent life, orders for 25, 50 and 25 in slots 0 to 2 are all spent: slot 0
            // is chosen, slot 1 passed over, and slot 2 wins the tie. A condition order leaves
            // lowest alone, so a later life order can still replace it.
            if (order.percent <= lowest) {
                chosen = k;
                lowest = order.percent;
            }
        }
    }
    if (chosen >= 0) {
        const ScriptOrder& order = enemy->orders[chosen];
        ScriptOrder_Act(&order, enemy->threads, ENEMY_THREADS, order.thread);
    }
}

// Also entered again from SubStart while an outer run of the same enemy is in progress.
void EnemyScript_Exec(EnemyRecord* enemy, ScriptThread* thread, s32 index)
{
    Interpreter().Run(enemy, thread, index);
}
