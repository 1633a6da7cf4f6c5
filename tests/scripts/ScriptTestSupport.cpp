/*
 * Plays scripts for one owner and its eight threads. Step lets due orders act, then hands every
 * thread to ScriptThread_Step, which calls back into Exec; that opens a run and lets RunCommands
 * read and carry out words until the thread yields. Arguments travel in the shared ScriptArgs, so
 * a command must use them before the next word is read. Runs nest when substart starts a lower
 * thread, so each Exec hands back the context it found.
 */
#include "ScriptTestSupport.h"

#include "Debug/OrbLogger.h"
#include "TestSupport.h"

#include <cstring>

namespace scripttest {

// The commands of one run, up to the one that yields.
static void RunCommands(Owner* owner, ScriptThread* thread, s32 index);

// Resets thread 0 only: the other threads, the orders, the frame count and the trace keep their
// state, so a reused owner has to be reset first. The text is kept by pointer and must outlive the
// threads on it.
void Start(Owner* owner, const ScriptText* text)
{
    // Whatever ran before belongs to an earlier frame.
    ScriptRun_EndFrame();
    owner->threads[0] = ScriptThread{};
    owner->threads[0].text = text;
    Exec(owner, &owner->threads[0], 0);
}

void Frame(Owner* owner)
{
    Step(owner);
    ScriptRun_EndFrame();
}

void Step(Owner* owner)
{
    const ScriptOrder* acting = nullptr;
    for (ScriptOrder& order : owner->orders) {
        if ((order.flags & ORDER_ARMED) && owner->frame >= order.value) {
            order.flags &= ~ORDER_ARMED;
            acting = &order;
        }
    }
    // Acting before the threads step lets an order release a suspended thread 0 within this same
    // frame.
    if (acting) {
        ScriptOrder_Act(acting, owner->threads, kThreads, &owner->threads[0]);
    }
    for (s32 n = 0; n < kThreads; ++n) {
        ScriptThread_Step(owner, &owner->threads[n], n, Exec);
    }
    ++owner->frame;
}

void Exec(void* context, ScriptThread* thread, s32 index)
{
    Owner* owner = static_cast<Owner*>(context);
    const ScriptRunContext outer = ScriptRun_Begin(owner);
    RunCommands(owner, thread, index);
    ScriptRun_End(outer);
}

static void RunCommands(Owner* owner, ScriptThread* thread, s32 index)
{
    char word[SCRIPT_WORD_SIZE];
    for (;;) {
        std::memset(word, 0, sizeof(word));
        if (!ScriptThread_Read(thread, word)) {
            return;
        }
        const std::string command = word;
        if (command == "wait") {
            ScriptCmd_Wait(thread);
            return;
        }
        if (command == "stop") {
            ScriptCmd_Stop(thread);
            return;
        }
        if (command == "bra") {
            ScriptCmd_Bra(thread);
        } else if (command == "substart") {
            const s32 started = ScriptCmd_SubStart(owner->threads, kThreads, thread);
            // A thread below the starter has already had its turn in Step's pass, so it runs here;
            // one above it is still to come in that loop. A negative result means that no thread
            // was started.
            if (started >= 0 && started < index) {
                Exec(owner, &owner->threads[started], started);
            }
        } else if (command == "order_bra") {
            ScriptCmd_OrderArm(owner->orders, kOrders, thread, 0);
        } else if (command == "order_sub") {
            ScriptCmd_OrderArm(owner->orders, kOrders, thread, ORDER_SUB);
        } else if (command == "order_reset") {
            ScriptCmd_OrderReset(owner->orders, kOrders);
        } else if (command == "loop_set") {
            ScriptCmd_LoopSet(thread);
        } else if (command == "loop") {
            ScriptCmd_Loop(thread);
        } else if (command == "loopauto") {
            ScriptCmd_LoopAuto(thread);
        } else if (command == "mark") {
            owner->trace.push_back(FormatString("%d/%d/%d", owner->frame, index, ScriptArgs.i[0]));
        } else if (command == "say") {
            owner->trace.push_back(ScriptArgs.str);
        }
    }
}

std::unique_ptr<ScriptText> MakeText(std::string_view bytes)
{
    auto text = std::make_unique<ScriptText>();
    Script_SetText(text.get(), bytes.data(), static_cast<s32>(bytes.size()));
    return text;
}

std::string ReadFixture(const char* name)
{
    return lvtest::ReadFile(std::string(SCRIPT_FIXTURES) + "/" + name);
}

} // namespace scripttest
