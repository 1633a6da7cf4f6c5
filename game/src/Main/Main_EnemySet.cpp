#include "Main/Main_EnemySet.h"

#include "Debug/OrbLogger.h"
#include "Main/Demo/Main_SCtrlDemo.h"
#include "Main/Enemy/Main_Enemy.h"
#include "Main/Enemy/Main_EnemyShot.h"
#include "Main/Main.h"
#include "Player/Player.h"
#include "port/text.h"

#include <cstring>

EnemySetControllerRecord EnemySetController;
ScriptText EnemySetSlots[ENEMYSET_SLOTS];

namespace {

const ScriptArgRecord& A = ScriptArgs;

constexpr f32 kDegToRad = 3.14159265358979f / 180.0f;
// The spawn's turn about y. enemy_set passes it on as it stands (radians);
// enemy_setrot adds it to its degrees.
constexpr f32 kSpawnTurn = 270.0f;

enum EnemySetCommand : s32 {
    ESC_ENEMY_SET,
    ESC_ENEMY_SETROT,
    ESC_ENEMY_SETDEPTH,
    ESC_DEMO_START,
    ESC_DEMO_ORDER,
    ESC_WAIT,
    ESC_WAIT_DESTROY,
    ESC_BRA,
    ESC_BRA_FRAME,
    ESC_SUBSTART,
    ESC_ORDER_BRA,
    ESC_ORDER_SUB,
    ESC_ORDER_RESET,
    ESC_LOOP_SET,
    ESC_LOOP,
    ESC_LOOPAUTO,
    ESC_BONUSTIME_START,
    ESC_BONUSTIME_END,
    ESC_BOSSMODE_START,
    ESC_BOSSMODE_END,
    ESC_END,
    ESC_NONE = -1,
};

struct CommandName {
    const char* word;
    EnemySetCommand id;
};

const CommandName kEnemyCommands[] = {
    {"enemy_set", ESC_ENEMY_SET},
    {"enemy_setrot", ESC_ENEMY_SETROT},
    {"enemy_setdepth", ESC_ENEMY_SETDEPTH},
};
const CommandName kDemoCommands[] = {
    {"demo_start", ESC_DEMO_START},
    {"demo_order", ESC_DEMO_ORDER},
};
const CommandName kOtherCommands[] = {
    {"wait", ESC_WAIT},
    {"wait_destroy", ESC_WAIT_DESTROY},
    {"bra", ESC_BRA},
    {"bra_frame", ESC_BRA_FRAME},
    {"substart", ESC_SUBSTART},
    {"order_bra", ESC_ORDER_BRA},
    {"order_sub", ESC_ORDER_SUB},
    {"order_reset", ESC_ORDER_RESET},
    {"loop_set", ESC_LOOP_SET},
    {"loop", ESC_LOOP},
    {"loopauto", ESC_LOOPAUTO},
    {"bonustime_start", ESC_BONUSTIME_START},
    {"bonustime_end", ESC_BONUSTIME_END},
    {"bossmode_start", ESC_BOSSMODE_START},
    {"bossmode_end", ESC_BOSSMODE_END},
    {"end", ESC_END},
};

template <std::size_t N>
EnemySetCommand Find(const CommandName (&table)[N], const char* word)
{
    for (const CommandName& name : table) {
        if (std::strcmp(name.word, word) == 0) {
            return name.id;
        }
    }
    return ESC_NONE;
}

EnemySetCommand Lookup(const char* word)
{
    if (std::strncmp(word, "enem", 4) == 0) {
        return Find(kEnemyCommands, word);
    }
    if (std::strncmp(word, "demo", 4) == 0) {
        return Find(kDemoCommands, word);
    }
    return Find(kOtherCommands, word);
}

void Spawn(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation)
{
    Enemy_Spawn(A.i[0], &position, &rotation, nullptr, -1);
}

// True when the command yields the thread.
bool Run(EnemySetControllerRecord* c, ScriptThread* t, s32 index, EnemySetCommand id)
{
    switch (id) {
    case ESC_ENEMY_SET:
        Spawn(D3DXVECTOR3(A.f[0], A.f[1], A.f[2]), D3DXVECTOR3(0.0f, kSpawnTurn, 0.0f));
        return false;
    case ESC_ENEMY_SETROT:
        Spawn(D3DXVECTOR3(A.f[0], A.f[1], A.f[2]),
              D3DXVECTOR3(A.f[3] * kDegToRad, (A.f[4] + kSpawnTurn) * kDegToRad, A.f[5] * kDegToRad));
        return false;
    case ESC_ENEMY_SETDEPTH: {
        D3DXVECTOR3 position(A.f[0], A.f[1], A.f[2]);
        if (ViewMode == 1) {
            position.z = PlayerState.position.z;
        } else {
            position.y = PlayerState.position.y;
        }
        Spawn(position, D3DXVECTOR3(0.0f, kSpawnTurn, 0.0f));
        return false;
    }
    case ESC_DEMO_START:
        // The cut-scene stops the controller from the next tick; this run goes on.
        Demo_Start(A.i[0], A.i[1]);
        return false;
    case ESC_DEMO_ORDER:
        Demo_Request(DF_REQCLEAR, static_cast<u16>(A.i[0]), static_cast<u16>(A.i[1]));
        return false;
    case ESC_WAIT:
        ScriptCmd_Wait(t);
        return true;
    case ESC_WAIT_DESTROY:
        t->flags |= ENEMYSET_WAIT_DESTROY;
        t->wait = 0;
        return true;
    case ESC_BRA:
        ScriptCmd_Bra(t);
        return false;
    case ESC_BRA_FRAME:
        if (c->frame >= A.i[0]) {
            ScriptCmd_Bra(t);
        }
        return false;
    case ESC_SUBSTART: {
        const s32 started = ScriptCmd_SubStart(c->threads, ENEMYSET_THREADS, t);
        // A thread the tick's loop has already passed runs now.
        if (started >= 0 && started < index) {
            EnemySet_Exec(c, &c->threads[started], started);
        }
        return false;
    }
    case ESC_ORDER_BRA:
        ScriptCmd_OrderArm(c->timers, ENEMYSET_TIMERS, t, 0);
        return false;
    case ESC_ORDER_SUB:
        ScriptCmd_OrderArm(c->timers, ENEMYSET_TIMERS, t, ORDER_SUB);
        return false;
    case ESC_ORDER_RESET:
        ScriptCmd_OrderReset(c->timers, ENEMYSET_TIMERS);
        return false;
    case ESC_LOOP_SET:
        ScriptCmd_LoopSet(t);
        return false;
    case ESC_LOOP:
        ScriptCmd_Loop(t);
        return false;
    case ESC_LOOPAUTO:
        ScriptCmd_LoopAuto(t);
        return false;
    case ESC_BONUSTIME_START:
        Score_StartBonusTime(static_cast<u32>(A.i[0]));
        return false;
    case ESC_BONUSTIME_END:
        Score_EndBonusTime();
        return false;
    case ESC_BOSSMODE_START:
        Demo_BossModeStart(A.i[0]);
        return false;
    case ESC_BOSSMODE_END:
        Demo_BossModeEnd(A.i[0]);
        return false;
    case ESC_END:
        ScriptCmd_Stop(t);
        return true;
    default:
        return false;
    }
}

void ExecThread(void* owner, ScriptThread* thread, s32 index)
{
    EnemySet_Exec(static_cast<EnemySetControllerRecord*>(owner), thread, index);
}

} // namespace

void EnemySet_Start(s32 set)
{
    EnemySetController = {};
    if (set < 0 || set >= ENEMYSET_SLOTS) {
        Orb::Logger::Warning("EnemySet_Start: no enemy set %d; the waves stay stopped", set);
        return;
    }
    const s32 stage = StageNo < ENEMY_STAGES ? StageNo : 0;
    EnemySetController.typeTable = EnemyTypeTables[stage];
    EnemySetController.shotTable = ShotParamTables[stage];
    EnemySetController.flags = ENEMYSET_RUNNING;
    EnemySet_Load(StageNo);
    EnemySetController.threads[0].text = &EnemySetSlots[set];
    EnemySetController.threads[0].slot = set;
}

void EnemySet_Load(s32 stage)
{
    Script_LoadTexts(SCRIPT_KIND_ENMSET, Script_RootFolder(SCRIPT_KIND_ENMSET, GameModeFlags, false), stage,
                     EnemySetSlots, ENEMYSET_SLOTS);
}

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
    EnemySet_CheckTimers(c, &c->threads[0]);
    for (s32 n = 0; n < static_cast<s32>(ENEMYSET_THREADS); ++n) {
        ScriptThread* thread = &c->threads[n];
        if (!thread->text) {
            continue;
        }
        if ((thread->flags & ENEMYSET_WAIT_DESTROY) && CountedEnemies < 1) {
            thread->flags &= ~ENEMYSET_WAIT_DESTROY;
        }
        if (!(thread->flags & ENEMYSET_WAIT_DESTROY)) {
            ScriptThread_Step(c, thread, n, ExecThread);
        }
    }
    c->frame += 1;
}

void EnemySet_Exec(EnemySetControllerRecord* controller, ScriptThread* thread, s32 index)
{
    char word[SCRIPT_WORD_SIZE];
    for (s32 read = 0;; ++read) {
        if (!ScriptThread_Read(thread, word, read)) {
            return;
        }
        const EnemySetCommand id = Lookup(word);
        if (id == ESC_NONE) {
            // Label lines read as their name up to the ':'; only other
            // words are worth a line.
            const ScriptText* text = thread->text;
            const bool label = thread->offset < text->size && text->bytes[thread->offset] == ':';
            if (!label) {
                Orb::Logger::Warning("EnemySet: unknown command \"%s\" in set %d skipped", TEXT_ToUtf8(word).c_str(),
                                     thread->slot);
            }
            continue;
        }
        if (Run(controller, thread, index, id)) {
            return;
        }
    }
}
