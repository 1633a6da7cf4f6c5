/*
 * Runs the text scripts that drive a cut-scene and defines their control commands. DemoScript_Load
 * fills the shared script slots for a stage, and DemoScript_Exec runs one thread through a lookup
 * that joins these commands with the player, camera, stage, effect, sound and text groups. A
 * command takes its operands from the global ScriptArgs and returns DCMD_NEXT to keep the run
 * going or DCMD_YIELD to end it. Its effect lands in the DemoStateRecord, the thread or game-wide
 * globals. Demo_CheckOrders is the second way in: it acts on a thread once the demo frame reaches
 * an order's value.
 */
#include "Main/Demo/Main_DemoScript.h"

#include "Debug/OrbLogger.h"
#include "Main/Demo/Main_DemoScriptCmd.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Main.h"
#include "Main/Main_Score.h"
#include "Main/Main_ScriptLog.h"
#include "OrbSystem.h"
#include "Player/Player_LockOn.h"
#include "SaveData.h"
#include "System.h"

#include <algorithm>
#include <iterator>

ScriptText DemoScriptSlots[DEMO_SCRIPT_SLOTS];

namespace {

// The operands of the command being run. The name is read-only, but the record behind it is shared
// and DemoCmd_ClampEase writes to it.
const ScriptArgRecord& A = ScriptArgs;
constexpr f32 kDegToRad = 0.01745329f;

DemoCmdResult Wait(DemoStateRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Wait(t);
    return DCMD_YIELD;
}

DemoCmdResult InputWait(DemoStateRecord* s, ScriptThread* t, s32)
{
    t->flags |= THREAD_INPUTWAIT;
    t->wait = -1;
    // Demo_Update counts no frame while a thread waits for input.
    ++s->frame;
    return DCMD_YIELD;
}

DemoCmdResult MsgWait(DemoStateRecord*, ScriptThread* t, s32)
{
    t->flags |= THREAD_MSGWAIT;
    t->wait = -1;
    return DCMD_YIELD;
}

DemoCmdResult Bra(DemoStateRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Bra(t);
    return DCMD_NEXT;
}

// A sub-thread below the running one would miss this frame's step.
DemoCmdResult SubStart(DemoStateRecord* s, ScriptThread* t, s32 index)
{
    // If thread 3 starts thread 1, the frame's pass has already gone by 1, so it is run here, up
    // to its first yield, before thread 3 reads its next command. Thread 5 would be left to the
    // pass. A negative result means there is no thread to run.
    const s32 started = ScriptCmd_SubStart(s->thread, DEMO_THREADS, t);
    if (started >= 0 && started < index) {
        DemoScript_Exec(s, &s->thread[started], started);
    }
    return DCMD_NEXT;
}

DemoCmdResult OrderBra(DemoStateRecord* s, ScriptThread* t, s32)
{
    ScriptCmd_OrderArm(s->order, DEMO_ORDERS, t, 0);
    return DCMD_NEXT;
}

DemoCmdResult OrderSub(DemoStateRecord* s, ScriptThread* t, s32)
{
    ScriptCmd_OrderArm(s->order, DEMO_ORDERS, t, ORDER_SUB);
    return DCMD_NEXT;
}

DemoCmdResult OrderReset(DemoStateRecord* s, ScriptThread*, s32)
{
    ScriptCmd_OrderReset(s->order, DEMO_ORDERS);
    return DCMD_NEXT;
}

DemoCmdResult LoopSet(DemoStateRecord*, ScriptThread* t, s32)
{
    ScriptCmd_LoopSet(t);
    return DCMD_NEXT;
}

DemoCmdResult Loop(DemoStateRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Loop(t);
    return DCMD_NEXT;
}

DemoCmdResult LoopAuto(DemoStateRecord*, ScriptThread* t, s32)
{
    ScriptCmd_LoopAuto(t);
    return DCMD_NEXT;
}

DemoCmdResult StepSet(DemoStateRecord* s, ScriptThread*, s32)
{
    s->step = A.i[0];
    return DCMD_NEXT;
}

// A rate below 1 would divide by zero or pace backwards: refused.
DemoCmdResult FpsSet(DemoStateRecord*, ScriptThread* t, s32)
{
    if (A.i[0] < 1) {
        ScriptLog_Warning("fps_set: frame rate %d refused (script slot %d)", A.i[0], t->slot);
        return DCMD_NEXT;
    }
    // The step is whole milliseconds per frame, rounded down: 60 gives 16 and 30 gives 33.
    FrameStep = static_cast<u32>(1000 / A.i[0]);
    return DCMD_NEXT;
}

DemoCmdResult EnmSet(DemoStateRecord*, ScriptThread*, s32)
{
    const D3DXVECTOR3 position(A.f[0], A.f[1], A.f[2]);
    // Scripts write angles in degrees while the spawn takes radians, so 90 becomes about 1.571.
    const D3DXVECTOR3 angles(A.f[3] * kDegToRad, A.f[4] * kDegToRad, A.f[5] * kDegToRad);
    Enemy_Spawn(A.i[0], &position, &angles, nullptr, -1);
    return DCMD_NEXT;
}

DemoCmdResult BonusTimeStart(DemoStateRecord*, ScriptThread*, s32)
{
    Score_StartBonusTime(static_cast<u32>(A.i[0]));
    return DCMD_NEXT;
}

DemoCmdResult BonusTimeEnd(DemoStateRecord*, ScriptThread*, s32)
{
    Score_EndBonusTime();
    return DCMD_NEXT;
}

DemoCmdResult MullockStart(DemoStateRecord*, ScriptThread*, s32)
{
    LockOn_Begin();
    return DCMD_NEXT;
}

DemoCmdResult MullockEnd(DemoStateRecord*, ScriptThread*, s32)
{
    LockOn_End();
    return DCMD_NEXT;
}

// Returns DCMD_NEXT so that the flag commands can end with this call; bits other than the given
// one keep their values.
DemoCmdResult SetFlag(DemoStateRecord* s, u32 bit, bool on)
{
    s->flags = on ? (s->flags | bit) : (s->flags & ~bit);
    return DCMD_NEXT;
}

// The flag is stored in the negative sense, so the "on" command clears it. skip_on and skip_off
// work the same way, whereas replayrec_on sets its bit.
DemoCmdResult Black(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_NOWINDOW, false);
}

DemoCmdResult NoBlack(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_NOWINDOW, true);
}

DemoCmdResult SkipOn(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_NOSKIP, false);
}

DemoCmdResult SkipOff(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_NOSKIP, true);
}

DemoCmdResult ReplayRecOn(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_GAMERUNS, true);
}

DemoCmdResult ReplayRecOff(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_GAMERUNS, false);
}

DemoCmdResult LinkNext(DemoStateRecord* s, ScriptThread*, s32)
{
    return SetFlag(s, DF_LINKNEXT, true);
}

// When the condition fails nothing is done and the script goes on with the following command.
DemoCmdResult BranchIf(ScriptThread* t, bool condition)
{
    if (condition) {
        ScriptCmd_Bra(t);
    }
    return DCMD_NEXT;
}

DemoCmdResult BeqClear(DemoStateRecord*, ScriptThread* t, s32)
{
    return BranchIf(t, GameConfig.gamesCleared != 0);
}

DemoCmdResult BneClear(DemoStateRecord*, ScriptThread* t, s32)
{
    return BranchIf(t, GameConfig.gamesCleared == 0);
}

DemoCmdResult BeqStgSel(DemoStateRecord*, ScriptThread* t, s32)
{
    return BranchIf(t, (GameModeFlags & GAMEMODE_SCENE) != 0);
}

DemoCmdResult BneStgSel(DemoStateRecord*, ScriptThread* t, s32)
{
    return BranchIf(t, (GameModeFlags & GAMEMODE_SCENE) == 0);
}

// The branch is not taken here, yet the word must stay in the table: a word that is not found is
// logged as unknown.
DemoCmdResult BeqTrial(DemoStateRecord*, ScriptThread*, s32)
{
    return DCMD_NEXT;
}

DemoCmdResult Stop(DemoStateRecord*, ScriptThread* t, s32)
{
    ScriptCmd_Stop(t);
    return DCMD_YIELD;
}

// Only marks the demo as ended and stops this thread's run; nothing is torn down at this point.
DemoCmdResult End(DemoStateRecord* s, ScriptThread*, s32)
{
    s->flags |= DF_END;
    return DCMD_YIELD;
}

// Commands 109 to 122 and 146 to 163 in list order.
const DemoCommand kControl[] = {
    {"wait", Wait},
    {"inputwait", InputWait},
    {"msgwait", MsgWait},
    {"bra", Bra},
    {"substart", SubStart},
    {"order_bra", OrderBra},
    {"order_sub", OrderSub},
    {"order_reset", OrderReset},
    {"loop_set", LoopSet},
    {"loop", Loop},
    {"loopauto", LoopAuto},
    {"step_set", StepSet},
    {"fps_set", FpsSet},
    {"enm_set", EnmSet},
    {"mullock_start", MullockStart},
    {"mullock_end", MullockEnd},
    {"bonustime_start", BonusTimeStart},
    {"bonustime_end", BonusTimeEnd},
    {"black", Black},
    {"noblack", NoBlack},
    {"skip_on", SkipOn},
    {"skip_off", SkipOff},
    {"replayrec_on", ReplayRecOn},
    {"replayrec_off", ReplayRecOff},
    {"beqclear", BeqClear},
    {"bneclear", BneClear},
    {"beqstgsel", BeqStgSel},
    {"bnestgsel", BneStgSel},
    {"beqtrial", BeqTrial},
    {"linknext", LinkNext},
    {"stop", Stop},
    {"end", End},
};

// Prefixes in the order they are tested; words without one are looked up
// in the control commands, then the text commands.
const ScriptInterpreter<DemoStateRecord, DemoCmdResult>& Interpreter()
{
    // Built on the first call, so it does not depend on the order in which the files set up their
    // command groups. The "view" row also has to catch the viewchr_ and viewstg_ words, which live
    // in the same camera group.
    static const ScriptInterpreter<DemoStateRecord, DemoCmdResult> interpreter(
        {
            {"plr", DemoPlayerCommands},
            {"view", DemoCameraCommands},
            {"stage", DemoStageCommands},
            {"eft", DemoEffectCommands, SCRIPT_EFFECT_WORK},
            {"sou", DemoSoundCommands, SCRIPT_SOUND_WORK},
            {nullptr, {kControl, static_cast<s32>(std::size(kControl))}},
            {nullptr, DemoTextCommands},
        },
        SCRIPT_UNKNOWN_ALL, "DemoScript: unknown command %s skipped (script slot %d)");
    return interpreter;
}

} // namespace

s32 DemoCmd_ClampEase(s32 frames)
{
    // The inner max keeps the upper bound from dropping below -999, as std::clamp needs low <=
    // high. With 60 frames an ease of 45 becomes 30; with -4000 frames both bounds are -999.
    const s32 e = std::clamp(ScriptArgs.i[1], -999, std::max(-999, frames / 2));
    ScriptArgs.i[1] = e;
    return e;
}

void DemoScript_Clear()
{
    for (ScriptText& slot : DemoScriptSlots) {
        Script_ClearText(&slot);
    }
}

void DemoScript_Load(s32 stage)
{
    // The engine's language flag, which start-up takes from the configuration.
    const Orb::System* system = Orb::System::getInstance();
    // The configuration's language is used only while the engine object does not exist; in both
    // sources 1 selects English.
    const bool english = system ? system->mLanguage == 1 : GameConfig.language == 1;
    Script_LoadTexts(SCRIPT_KIND_DEMO, Script_RootFolder(SCRIPT_KIND_DEMO, GameModeFlags, english), stage,
                     DemoScriptSlots, DEMO_SCRIPT_SLOTS);
}

void DemoScript_Exec(DemoStateRecord* state, ScriptThread* thread, s32 index)
{
    Interpreter().Run(state, thread, index);
}

// An order is due at its frame or at any later one, so a skipped frame number does not lose it.
// All due orders are disarmed, but only the last of them in the array acts: with values 100 and
// 120 both still armed at frame 120, the one in the higher slot wins.
void Demo_CheckOrders(DemoStateRecord* state, ScriptThread* mainThread)
{
    ScriptOrder* acting = nullptr;
    for (ScriptOrder& order : state->order) {
        if ((order.flags & ORDER_ARMED) && static_cast<s32>(state->frame) >= order.value) {
            // Disarmed before it acts, so the same order cannot fire again on the next frame.
            order.flags &= ~ORDER_ARMED;
            acting = &order;
        }
    }
    if (acting) {
        ScriptOrder_Act(acting, state->thread, DEMO_THREADS, mainThread);
    }
}
