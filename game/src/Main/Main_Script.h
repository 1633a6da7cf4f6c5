// The script text reader shared by the enemy-set, enemy and demo
// interpreters: text slots and their loading with the label index, the
// command reader with its argument area, script threads with their
// per-frame step, deferred branches (orders), the flow commands the
// interpreters share, and the command tables with the run loop all three use.
//
// A thread's read offset is its whole program counter: every run re-reads
// the text from there. Every scan stays inside the loaded bytes of a text,
// whatever the text holds, and what one run and what all scripts of a frame
// may cost are bounded (the work budgets below).
#pragma once

#include "Core/OrbTypes.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

// Bytes of one text slot: the largest script file.
constexpr s32 SCRIPT_TEXT_SIZE = 32768;
// Command word buffer of the interpreters: up to 31 characters and a zero.
constexpr s32 SCRIPT_WORD_SIZE = 32;
// String argument: up to 255 characters and a zero.
constexpr s32 SCRIPT_STR_SIZE = 256;
// Integer and float arguments kept per command (each kind).
constexpr s32 SCRIPT_ARG_COUNT = 16;
// Script work is counted in units of about a nanosecond: every command read
// costs SCRIPT_COMMAND_WORK units plus one per byte the reader passed, and a
// command that does more (a volley, a spawn, an effect, a log line)
// charges what it does on top. Two bounds apply. One run of a thread, with
// the runs of its owner's other threads that it starts at once (a sub-thread
// below it), may spend SCRIPT_RUN_BUDGET: a run that spends it counts as a
// runaway loop and its thread is stopped. About 2000 commands: far beyond
// what a script does between two waits. And all scripts together, whatever
// their owner or nesting, may spend SCRIPT_FRAME_BUDGET in one frame: once
// it is spent, a thread that is to read a command waits for the next frame
// instead and goes on from there, so no script can hold up a frame.
constexpr s32 SCRIPT_RUN_BUDGET = 131072;
constexpr s32 SCRIPT_COMMAND_WORK = 64;
// About a millisecond: the busiest frame of the sample data spends a
// quarter of it.
constexpr s64 SCRIPT_FRAME_BUDGET = 8 * static_cast<s64>(SCRIPT_RUN_BUDGET);
// What the costlier commands do beyond their reading, measured: a log line
// written (the file is opened and closed for it) and one only counted
// (Main_ScriptLog.h); an enemy spawned, before its script's own reads; a
// cut-scene started, before its script's; one lock-on laser fired.
constexpr s32 SCRIPT_LOG_WRITE_WORK = 16384;
constexpr s32 SCRIPT_LOG_COUNT_WORK = 256;
constexpr s32 SCRIPT_SPAWN_WORK = 1024;
constexpr s32 SCRIPT_DEMO_START_WORK = 1024;
constexpr s32 SCRIPT_LASER_WORK = 256;
// Each command of the groups that make effects (up to several microseconds
// for an explosion), and of those that fire shots or play sounds.
constexpr s32 SCRIPT_EFFECT_WORK = 8192;
constexpr s32 SCRIPT_SHOT_WORK = 512;
constexpr s32 SCRIPT_SOUND_WORK = 512;
// Starting or stopping a music stream (a stream opened and its first second
// decoded, or its voice taken down) and clearing every effect take a
// millisecond or more: a frame makes one such heavy command at most, and
// only while half its work is left, which the command then takes.
constexpr s64 SCRIPT_HEAVY_WORK = SCRIPT_FRAME_BUDGET / 2;

// A name that a label lookup can find: where it stands in the text and how
// long it is (the ':' follows it).
struct ScriptLabel {
    u32 hash;
    s32 offset;
    s32 length;
};

// One text slot: the bytes of a script file as stored, and how many there
// are. An empty slot has size 0 (and a first byte of 0). `labels` indexes
// every name a branch can reach, sorted for lookup; Script_SetText builds it,
// so a text is filled through that call (or the loader) only.
struct ScriptText {
    s32 size;
    char bytes[SCRIPT_TEXT_SIZE];
    std::vector<ScriptLabel> labels;
};

// The arguments of the command read last, shared by all interpreters.
// Integers and floats are counted apart; nothing clears them between
// commands, so a slot that a command leaves out keeps an earlier value.
struct ScriptArgRecord {
    char str[SCRIPT_STR_SIZE];
    f32 f[SCRIPT_ARG_COUNT];
    s32 i[SCRIPT_ARG_COUNT];
};
extern ScriptArgRecord ScriptArgs;

// One running path through a text; a record that is all zero is free.
struct ScriptThread {
    u32 flags; // interpreter-specific wait flags
    const ScriptText* text; // null: the thread is free
    s32 slot;
    s32 offset; // where the next command is read
    s32 wait; // frames to wait; negative suspends the thread
    s32 loopCount;
    s32 loopOffset; // just after the last loop_set
};

// ScriptOrder flags.
enum : u32 {
    ORDER_ARMED = 0x1,
    ORDER_SUB = 0x2, // on firing, start a new thread at the label
    ORDER_BOSSLIFE = 0x4,
    ORDER_TAKEON = 0x8,
    ORDER_CHILDNONE = 0x10,
    ORDER_DEMO_END = 0x20,
    ORDER_DEMO_STEP = 0x40,
    ORDER_STG_FRAME = 0x80,
};

// A deferred branch armed by a script; free while ORDER_ARMED is clear.
struct ScriptOrder {
    u32 flags;
    s32 labelOffset; // just after the label
    ScriptThread* thread; // the arming thread (enemy orders)
    s32 value;
    f32 percent; // life threshold (enemy orders)
};

// The three kinds of script files.
enum SCRIPT_KIND : s32 {
    SCRIPT_KIND_ENMSET = 0, // enemy sets (waves)
    SCRIPT_KIND_ENEMY = 1,
    SCRIPT_KIND_DEMO = 2, // cut-scenes
};

// ---- Reading ---------------------------------------------------------------

// Reads one command of `text` (`size` bytes) from `offset`: the command word
// into `word` (SCRIPT_WORD_SIZE bytes, always terminated, longer words cut)
// and its arguments into ScriptArgs. Returns the offset after the ';' or line
// feed that ended it, or the offset of the ':' of a label line (the word is
// then the label's name). At the end of the text the result is `size`; the
// word is empty when no word was left.
s32 Script_ReadCommand(const char* text, s32 size, s32 offset, char* word);

// The offset just after the first "name:" in the text, also inside a longer
// word or a string, passing over comments except one at the very start; -1
// when there is none. Found in the text's label index, never by a scan: a
// name can hold any byte but a blank, tab, line break, ';', ',', '=', '(',
// ')', '"' and ':' and is at most SCRIPT_STR_SIZE - 1 bytes; other names
// are never found.
s32 Script_FindLabel(const ScriptText* text, const char* name);

// ---- Text slots ------------------------------------------------------------

void Script_ClearText(ScriptText* text);
// The slot holds `size` bytes (at most SCRIPT_TEXT_SIZE; more are refused
// with a warning and leave the slot empty) and their label index.
bool Script_SetText(ScriptText* text, const char* bytes, s32 size);

// The root folder of a kind's files for the run's script set: boss rush
// (GameModeFlags 0x10) first, then the "Remaster" set (0x20) for enemy and
// demo scripts, then English for demo scripts.
const char* Script_RootFolder(SCRIPT_KIND kind, u32 gameModeFlags, bool english);

// Empties the `count` slots, then copies files 000, 001... of the stage under
// `root` into them through the file manager, up to the first file that is
// not registered or cannot be loaded. A file larger than a slot is refused
// with a warning and leaves its slot empty; the files after it still load.
void Script_LoadTexts(SCRIPT_KIND kind, const char* root, s32 stage, ScriptText* slots, s32 count);

// ---- Threads ---------------------------------------------------------------

// Reads the thread's next command (as Script_ReadCommand), stores the new
// offset in the thread and charges the work to the run in progress. False
// for a free thread; false with `wait` 0 (the thread reads on from the same
// place next frame) when the frame's script work is spent; and false with
// the thread cleared as by stop and a warning when its text has no command
// left or the run has spent its budget without yielding.
bool ScriptThread_Read(ScriptThread* thread, char* word);

// The run in progress: whose threads it reads and what it has spent.
struct ScriptRunContext {
    const void* owner;
    s64 work;
    bool active;
};

// One run of a thread of `owner`, from its first read until it yields. A
// run opened inside a run of the same owner (a sub-thread run at once)
// shares that run's budget, so that restarting threads cannot multiply the
// work of one thread step; a run of another owner (an enemy spawned by a
// command) has a budget of its own, and the outer run's comes back when it
// ends. Begin returns what End needs. The run loop opens and closes them; a
// caller that reads threads by itself does too.
ScriptRunContext ScriptRun_Begin(const void* owner);
void ScriptRun_End(const ScriptRunContext& outer);
// Charges what a command does beyond its reading to the run in progress
// and the frame.
void ScriptRun_Charge(s64 work);
// True when the frame may still make its heavy command, which is then
// taken and charged to the frame. A command that is refused retries
// (ScriptThread_Retry).
bool ScriptRun_TakeHeavyCommand();
// The thread reads the command it read last again next frame; the caller
// yields.
void ScriptThread_Retry(ScriptThread* thread);
// The frame's script work is over (the enemies' update, the last place in a
// frame where scripts run, calls it): the next frame has its whole budget.
void ScriptRun_EndFrame();
// Work units charged since the program started: what the tests and the
// benchmark measure scripts by.
u64 ScriptRun_TotalWork();

// Jumps to the label in the thread's own text; a missing label leaves the
// offset alone (a warning) and gives false.
bool ScriptThread_Branch(ScriptThread* thread, const char* label);

// Runs a thread until a command yields.
using ScriptExecFunc = void (*)(void* owner, ScriptThread* thread, s32 index);

// The per-frame step of one thread: free and suspended threads are left
// alone; otherwise the wait counts down and the interpreter runs the thread
// once it is 0 or less.
void ScriptThread_Step(void* owner, ScriptThread* thread, s32 index, ScriptExecFunc exec);

// The first free thread among 1 to count - 1 (thread 0 is never taken), or -1.
s32 ScriptThread_FindFree(const ScriptThread* threads, s32 count);

// ---- Flow commands shared by the interpreters (arguments from ScriptArgs) --

// wait: `wait` = i[0]; the caller yields.
void ScriptCmd_Wait(ScriptThread* thread);
// stop: the thread becomes free; the caller yields.
void ScriptCmd_Stop(ScriptThread* thread);
// bra: jump to label str.
void ScriptCmd_Bra(ScriptThread* thread);
// substart: the first free thread among 1 to count - 1 takes the running
// thread's text and slot and starts at label str. Returns its index, or -1
// (no free thread, or no such label). The caller runs it at once when the
// index is below the running thread's.
s32 ScriptCmd_SubStart(ScriptThread* threads, s32 count, const ScriptThread* running);
// order_bra, order_sub and their kin: the first free order is cleared and
// armed with ORDER_ARMED | `flags`, `value` = i[0] and the offset of label
// str in the running thread's text. Returns it for the caller's own fields,
// or null (every order armed, or no such label).
ScriptOrder* ScriptCmd_OrderArm(ScriptOrder* orders, s32 count, const ScriptThread* running, u32 flags);
// order_reset: clears every order.
void ScriptCmd_OrderReset(ScriptOrder* orders, s32 count);
// loop_set: `loopCount` = i[0]; `loopOffset` = the offset after the command.
void ScriptCmd_LoopSet(ScriptThread* thread);
// loop: counts down and jumps to label str while the count stays 0 or more.
void ScriptCmd_Loop(ScriptThread* thread);
// loopauto: as loop, back to the offset after loop_set.
void ScriptCmd_LoopAuto(ScriptThread* thread);

// What the order that acts does, once the interpreter's order check has
// chosen it: with ORDER_SUB the first free thread among 1 to count - 1 takes
// thread 0's text and slot and starts at the label (none free: the order is
// lost); without it `branched` stops waiting and goes to the label. Returns
// the thread that runs from the label, or null.
ScriptThread* ScriptOrder_Act(const ScriptOrder* order, ScriptThread* threads, s32 count, ScriptThread* branched);

// ---- Command tables and the run loop ----------------------------------------

// One row of an interpreter's command table: {"word", Function}.
template <typename Func>
struct ScriptCommand {
    const char* name;
    Func func;
};

// The rows of one command group, as a unit declares them.
template <typename Func>
struct ScriptCommandGroup {
    const ScriptCommand<Func>* commands;
    s32 count;
};

// How a run treats a word that names no command.
enum SCRIPT_UNKNOWN : s32 {
    SCRIPT_UNKNOWN_PREFIXED, // report words with a group prefix only
    SCRIPT_UNKNOWN_ALL, // report every word but a label line's
};

// The group prefix `word` begins with, tested in order; null for none.
const char* Script_WordPrefix(const char* word, const std::vector<const char*>& prefixes);
// The warning for an unknown word (format: word, then script slot), as
// `mode` decides.
void Script_ReportUnknown(const ScriptThread* thread, const char* word, bool prefixed, SCRIPT_UNKNOWN mode,
                          const char* format);

// One interpreter's command set, hashed once when it is built: a word that
// begins with a group's prefix is looked up in that group only; any other
// word in the groups without a prefix, the earlier group first. A row that
// its group's prefix rule could never reach is left out; of two rows with
// one name the first counts.
template <typename Owner, typename Result>
class ScriptInterpreter {
public:
    using Func = Result (*)(Owner* owner, ScriptThread* thread, s32 index);
    struct Group {
        const char* prefix; // null: the words without a group prefix
        ScriptCommandGroup<Func> rows;
        s32 work = 0; // what each command of the group costs beyond its reading
    };

    ScriptInterpreter(std::initializer_list<Group> groups, SCRIPT_UNKNOWN unknown, const char* unknownFormat,
                      bool (*halted)(const Owner*) = nullptr)
        : mUnknown(unknown)
        , mUnknownFormat(unknownFormat)
        , mHalted(halted)
    {
        for (const Group& group : groups) {
            if (group.prefix) {
                mPrefixes.push_back(group.prefix);
            }
        }
        for (const Group& group : groups) {
            for (s32 n = 0; n < group.rows.count; ++n) {
                const ScriptCommand<Func>& row = group.rows.commands[n];
                if (Script_WordPrefix(row.name, mPrefixes) == group.prefix) {
                    mCommands.emplace(row.name, Command{row.func, group.work});
                }
            }
        }
    }

    // The command of `word`, or null; `prefixed` tells whether the word
    // begins with a group prefix, `work` what the command costs beyond its
    // reading.
    Func Find(const char* word, bool* prefixed, s32* work = nullptr) const
    {
        *prefixed = Script_WordPrefix(word, mPrefixes) != nullptr;
        const auto found = mCommands.find(std::string_view(word));
        if (work) {
            *work = found == mCommands.end() ? 0 : found->second.work;
        }
        return found == mCommands.end() ? nullptr : found->second.func;
    }

    // Runs the thread until a command yields (any result but 0, which every
    // interpreter gives its "next"), the thread ends, the run's budget is
    // spent or the owner is halted (`halted`, tested before each read).
    void Run(Owner* owner, ScriptThread* thread, s32 index) const
    {
        const ScriptRunContext outer = ScriptRun_Begin(owner);
        char word[SCRIPT_WORD_SIZE];
        for (;;) {
            if ((mHalted && mHalted(owner)) || !ScriptThread_Read(thread, word)) {
                break;
            }
            bool prefixed = false;
            s32 work = 0;
            const Func func = Find(word, &prefixed, &work);
            if (!func) {
                Script_ReportUnknown(thread, word, prefixed, mUnknown, mUnknownFormat);
                continue;
            }
            ScriptRun_Charge(work);
            if (func(owner, thread, index) != Result{} || !thread->text) {
                break;
            }
        }
        ScriptRun_End(outer);
    }

private:
    struct Command {
        Func func;
        s32 work;
    };
    std::vector<const char*> mPrefixes;
    std::unordered_map<std::string_view, Command> mCommands;
    SCRIPT_UNKNOWN mUnknown;
    const char* mUnknownFormat;
    bool (*mHalted)(const Owner*);
};
