/*
 * Turns stored script text into commands and steers the script threads that run them. When a
 * thread's wait is over, the interpreter's run loop calls ScriptThread_Read, which checks the
 * budgets, parses one command at the thread's offset and moves the offset past it. The command
 * function then takes its arguments from one global record. Branches and orders turn label names
 * into offsets through an index built when the text is stored. Run, frame work and last read
 * position are plain file-level variables without locking, and ScriptRun_EndFrame has to close
 * each frame or the spent work stays spent.
 */
#include "Main/Main_Script.h"

#include "Core/OrbPath.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFileManager.h"
#include "Main/Main_ScriptLog.h"
#include "port/text.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

ScriptArgRecord ScriptArgs;

namespace {

// The run in progress. ScriptRun_Begin and ScriptRun_End swap it like a stack through the caller's
// saved copy, so runs must end in the reverse order of their start.
ScriptRunContext s_run = {nullptr, 0, false};
s64 s_frameWork = 0;
bool s_frameSpentSaid = false;
bool s_heavyTaken = false;
// Where the command read last began, and in which thread.
const ScriptThread* s_lastThread = nullptr;
// Kept so that ScriptThread_Retry can rewind a command whose offset has already been moved on.
s32 s_lastOffset = 0;
u64 s_totalWork = 0;

constexpr u32 kBossRushScripts = 0x10; // GameModeFlags
constexpr u32 kRemasterScripts = 0x20;

// Letters and digits of the ASCII range; bytes above 127 separate.
bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The token's leading decimal digits, as atoi reads them; too large a value
// stays at INT_MAX.
s32 TokenToInt(const char* token, s32 length)
{
    // Wider than the result: value is at most INT_MAX before each step, so one more digit cannot
    // overflow s64. "2147483648" gives INT_MAX, and because INT_MIN is never returned the caller
    // can multiply by -1 without overflow.
    s64 value = 0;
    for (s32 n = 0; n < length && IsDigit(token[n]); ++n) {
        value = value * 10 + (token[n] - '0');
        if (value > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<s32>(value);
}

// The token's leading number, as atof reads it, rounded to f32; values
// beyond the f32 range become infinite as the rounding would make them.
f32 TokenToFloat(const char* token, s32 length)
{
    f64 value = 0.0;
    char buffer[128];
    // strtod needs a terminating zero, which the script text does not have after a token, so the
    // token is copied: to the stack when it fits with its zero, otherwise to a string.
    if (length < static_cast<s32>(sizeof(buffer))) {
        std::memcpy(buffer, token, static_cast<std::size_t>(length));
        buffer[length] = '\0';
        value = std::strtod(buffer, nullptr);
    } else {
        value = std::strtod(std::string(token, static_cast<std::size_t>(length)).c_str(), nullptr);
    }
    // Casting a finite f64 outside the f32 range is undefined in C++, so such values are turned
    // into infinity before the cast below.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    }
    return static_cast<f32>(value);
}

bool StartsWith(const char* text, s32 size, s32 p, char a, char b)
{
    return p + 1 < size && text[p] == a && text[p + 1] == b;
}

// From the first '/' of a "//" comment to its line feed (or the end).
s32 SkipLineComment(const char* text, s32 size, s32 p)
{
    // Stops on the line feed, not after it. The callers step on from there, so a comment on the
    // very next line is still recognised.
    while (p < size && text[p] != '\n') {
        ++p;
    }
    return p;
}

// From the '/' of a "/*" comment to the '/' of the "*/" that closes it (or
// the end).
s32 SkipBlockComment(const char* text, s32 size, s32 p)
{
    do {
        ++p;
    } while (p < size && !(text[p - 1] == '*' && text[p] == '/'));
    return p;
}

// A block comment starts at p unless its '/' closes one ("*/*").
bool BlockCommentAt(const char* text, s32 size, s32 p)
{
    return StartsWith(text, size, p, '/', '*') && !(p > 0 && text[p - 1] == '*');
}

void ReadString(const char* text, s32 from, s32 to)
{
    // Clearing the whole buffer leaves the zero after the copied bytes, since the length below is
    // cut to 255 of the 256 bytes.
    std::memset(ScriptArgs.str, 0, sizeof(ScriptArgs.str));
    s32 length = to - from;
    if (length > SCRIPT_STR_SIZE - 1) {
        length = SCRIPT_STR_SIZE - 1;
    }
    std::memcpy(ScriptArgs.str, text + from, static_cast<std::size_t>(length));
}

// Counts the loop down; true while the body is to run again. The count
// stops at its lowest value instead of wrapping.
bool LoopAgain(ScriptThread* thread)
{
    // With a count of 3 the calls leave 2, 1, 0 and -1 and return true three times, so a body that
    // ends in a loop command runs four times. Wrapping from INT_MIN to a positive count would
    // start the loop again.
    if (thread->loopCount > INT_MIN) {
        thread->loopCount -= 1;
    }
    return thread->loopCount >= 0;
}


// Bytes a label name may hold: those that cannot end a word or a command.
bool IsLabelByte(char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case ';':
    case ',':
    case '=':
    case '(':
    case ')':
    case '"':
    case ':':
    case '\0':
        return false;
    default:
        return true;
    }
}

u32 LabelHash(const char* name, s32 length)
{
    // This is the 32-bit FNV-1a hash. The cast to u8 keeps bytes above 127 from being
    // sign-extended, and the u32 product wraps by definition. Different names may share a hash, so
    // CompareLabel goes on to length and bytes.
    u32 hash = 2166136261u;
    for (s32 n = 0; n < length; ++n) {
        hash = (hash ^ static_cast<u8>(name[n])) * 16777619u;
    }
    return hash;
}

// -1, 0 or 1 as the label `a` sorts before, with or after the name
// (hash, length, bytes): the index is searched in that order.
s32 CompareLabel(const char* bytes, const ScriptLabel& a, u32 hash, s32 length, const char* name)
{
    if (a.hash != hash) {
        return a.hash < hash ? -1 : 1;
    }
    if (a.length != length) {
        return a.length < length ? -1 : 1;
    }
    // Lengths are equal by now, so memcmp reads the same number of bytes from both names and stays
    // inside the indexed label.
    const s32 c = std::memcmp(bytes + a.offset, name, static_cast<std::size_t>(length));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Every name the label search could find: each run of label bytes (at most
// SCRIPT_STR_SIZE - 1 long) that ends at a ':' and starts where the search
// would test for a match, outside comments as the search passes them. One
// entry per name, at its first offset.
void IndexLabels(ScriptText* text)
{
    const char* bytes = text->bytes;
    const s32 size = text->size;
    // Marks the positions where a label name may start. Bytes inside comments stay unmarked,
    // except the byte on which a skip stops: the line feed or the closing '/'.
    std::vector<bool> tested(static_cast<std::size_t>(size), false);
    if (size > 0) {
        // Position 0 is marked even when a comment begins there, because the loop below starts
        // looking for comments at 1.
        tested[0] = true;
    }
    for (s32 p = 1; p < size; ++p) {
        if (StartsWith(bytes, size, p, '/', '/')) {
            p = SkipLineComment(bytes, size, p);
        } else if (BlockCommentAt(bytes, size, p)) {
            p = SkipBlockComment(bytes, size, p);
        }
        if (p < size) {
            tested[static_cast<std::size_t>(p)] = true;
        }
    }
    std::vector<ScriptLabel>& labels = text->labels;
    labels.clear();
    for (s32 colon = 0; colon < size; ++colon) {
        if (bytes[colon] != ':') {
            continue;
        }
        // Walks back from the ':' and records every marked start, so each tail of a name is a
        // label too: "ab:" yields "b" and "ab". The length limit keeps this to 255 entries per
        // colon.
        for (s32 start = colon - 1; start >= 0 && colon - start < SCRIPT_STR_SIZE && IsLabelByte(bytes[start]);
             --start) {
            if (tested[static_cast<std::size_t>(start)]) {
                const s32 length = colon - start;
                labels.push_back(ScriptLabel{LabelHash(bytes + start, length), start, length});
            }
        }
    }
    // Equal names are ordered by offset, so the first of each group is the earliest in the text.
    std::sort(labels.begin(), labels.end(), [bytes](const ScriptLabel& a, const ScriptLabel& b) {
        const s32 c = CompareLabel(bytes, a, b.hash, b.length, bytes + b.offset);
        return c != 0 ? c < 0 : a.offset < b.offset;
    });
    // std::unique keeps the first entry of each group of equal names. With "loop:" at 40 and at
    // 900, only the entry at 40 remains and a branch goes there.
    labels.erase(std::unique(labels.begin(), labels.end(),
                             [bytes](const ScriptLabel& a, const ScriptLabel& b) {
                                 return CompareLabel(bytes, b, a.hash, a.length, bytes + a.offset) == 0;
                             }),
                 labels.end());
}

} // namespace

s32 Script_ReadCommand(const char* text, s32 size, s32 offset, char* word)
{
    word[0] = '\0';
    if (size < 0) {
        size = 0;
    }
    // A thread may hold an offset at or past the end, for instance after a label whose ':' is the
    // last byte. It gets an empty word, which ScriptThread_Read treats as the end of the script.
    if (offset < 0 || offset >= size) {
        return size;
    }

    // The word. The byte at the offset itself is never taken as the start of
    // a comment, so a comment right after a command's own line feed is read
    // as text.
    s32 p = offset;
    // A letter or digit at the offset starts the word at once. Otherwise the scan moves on byte by
    // byte, passing over comments, and an offset left on a label's ':' is passed in the same way.
    if (!IsAlnum(text[p])) {
        for (;;) {
            ++p;
            if (p >= size) {
                return size;
            }
            if (StartsWith(text, size, p, '/', '/')) {
                p = SkipLineComment(text, size, p);
            } else if (BlockCommentAt(text, size, p)) {
                p = SkipBlockComment(text, size, p);
            }
            if (p >= size) {
                return size;
            }
            if (IsAlnum(text[p])) {
                break;
            }
        }
    }

    // Only a blank, '=', '(' or ':' ends the word: "exit;" runs on into the
    // next line.
    s32 length = 0;
    while (p < size) {
        const char c = text[p];
        if (c == ' ' || c == '=' || c == '(' || c == ':') {
            break;
        }
        // Characters past the 31st are dropped, but p still runs to the end of the word so that
        // its tail is not parsed as arguments.
        if (length < SCRIPT_WORD_SIZE - 1) {
            word[length++] = c;
        }
        ++p;
    }
    word[length] = '\0';
    if (p >= size) {
        return size;
    }
    if (text[p] == ':') {
        return p; // a label line
    }

    // The arguments, up to the ';' or line feed that ends the command.
    s32 ints = 0;
    // Integers and floats fill their arrays independently: "set 3, 1.5, -7;" stores i[0] = 3, f[0]
    // = 1.5 and i[1] = -7.
    s32 floats = 0;
    while (p < size) {
        const char c = text[p];
        // Any digit outside quotes starts a number, even within letters: "flag2" stores 2.
        // Comments are not passed over here, so digits in one that follows on the same line are
        // stored as well.
        if (IsDigit(c)) {
            // Reading p - 1 stays inside the text because the word before has taken at least one
            // byte.
            const s32 sign = text[p - 1] == '-' ? -1 : 1;
            s32 end = p;
            bool isFloat = false;
            // Letters and '-' belong to the token so that an exponent stays whole: "1.0e-3" is one
            // float. Only a '.' makes a float, so "1e-3" is read as the integer 1, and "3-4" as 3.
            while (end < size && (IsAlnum(text[end]) || text[end] == '.' || text[end] == '-')) {
                isFloat = isFloat || text[end] == '.';
                ++end;
            }
            if (isFloat) {
                const f32 value = TokenToFloat(text + p, end - p);
                // Numbers beyond the sixteenth of a kind are still parsed, so p moves past them,
                // but they are not stored.
                if (floats < SCRIPT_ARG_COUNT) {
                    ScriptArgs.f[floats] = value * static_cast<f32>(sign);
                }
                ++floats;
            } else {
                const s32 value = TokenToInt(text + p, end - p);
                if (ints < SCRIPT_ARG_COUNT) {
                    ScriptArgs.i[ints] = value * sign;
                }
                ++ints;
            }
            p = end;
            continue;
        }
        // Advancing before the tests makes the returned offset point after the ';' or line feed,
        // and makes p the first byte inside a string.
        ++p;
        if (c == '"') {
            s32 close = p;
            // A ';' or line feed inside quotes does not end the command. Without a closing quote
            // the string takes the rest of the text. If a command has several strings, the last
            // one remains in ScriptArgs.str.
            while (close < size && text[close] != '"') {
                ++close;
            }
            ReadString(text, p, close);
            p = close < size ? close + 1 : size;
        } else if (c == ';' || c == '\n') {
            return p;
        }
    }
    return size;
}

s32 Script_FindLabel(const ScriptText* text, const char* name)
{
    const s32 length = static_cast<s32>(std::strlen(name));
    // Names that IndexLabels could not have recorded, by length here or by their bytes below, are
    // refused before the search.
    if (length < 1 || length > SCRIPT_STR_SIZE - 1) {
        return -1;
    }
    for (s32 n = 0; n < length; ++n) {
        if (!IsLabelByte(name[n])) {
            return -1;
        }
    }
    const u32 hash = LabelHash(name, length);
    const char* bytes = text->bytes;
    // The 0 is only a placeholder that std::lower_bound requires; the comparison uses the captured
    // name. It must follow the same order as the sort in IndexLabels.
    const auto found = std::lower_bound(text->labels.begin(), text->labels.end(), 0,
                                        [&](const ScriptLabel& label, s32) {
                                            return CompareLabel(bytes, label, hash, length, name) < 0;
                                        });
    if (found == text->labels.end() || CompareLabel(bytes, *found, hash, length, name) != 0) {
        return -1;
    }
    // The 1 steps over the ':'. For "loop" at offset 100 the result is 105.
    return found->offset + length + 1;
}

void Script_ClearText(ScriptText* text)
{
    text->size = 0;
    text->bytes[0] = '\0';
    text->labels.clear();
}

bool Script_SetText(ScriptText* text, const char* bytes, s32 size)
{
    // Clearing first means that a refused text leaves the slot empty instead of keeping the
    // earlier script and its labels.
    Script_ClearText(text);
    if (size < 0 || size > SCRIPT_TEXT_SIZE) {
        Orb::Logger::Warning("Script_SetText: a script of %d bytes does not fit a slot (%d); not loaded", size,
                             SCRIPT_TEXT_SIZE);
        return false;
    }
    std::memcpy(text->bytes, bytes, static_cast<std::size_t>(size));
    // A text that fills the slot exactly has no terminating zero, so readers must go by size and
    // not search for a zero.
    if (size < SCRIPT_TEXT_SIZE) {
        text->bytes[size] = '\0';
    }
    text->size = size;
    IndexLabels(text);
    return true;
}

const char* Script_RootFolder(SCRIPT_KIND kind, u32 gameModeFlags, bool english)
{
    // Boss rush replaces the folder for every kind. Enemy sets ignore the next flag, and the
    // language counts only for demos when neither flag has already decided.
    if (gameModeFlags & kBossRushScripts) {
        return "DATA/SCRIPTBR";
    }
    if (kind != SCRIPT_KIND_ENMSET && (gameModeFlags & kRemasterScripts)) {
        return "DATA/SCRIPTHT";
    }
    if (kind == SCRIPT_KIND_DEMO && english) {
        return "DATA/SCRIPTEN";
    }
    return "DATA/SCRIPT";
}

void Script_LoadTexts(SCRIPT_KIND kind, const char* root, s32 stage, ScriptText* slots, s32 count)
{
    using Orb::IO::FileManager;
    // Indexed by SCRIPT_KIND, so the order must match the enum. Kind SCRIPT_KIND_ENEMY with root
    // "DATA/SCRIPT", stage 3 and n 7 gives "DATA/SCRIPT/ENEMY/STG03/007.stx".
    static const char* const kFormats[] = {
        "%s/ENMSET/STG%02d/%03d.stx",
        "%s/ENEMY/STG%02d/%03d.stx",
        "%s/DEMO/STG%02d/%03d.stx",
    };
    // All slots are emptied before loading because the returns below leave the remaining ones
    // untouched, and those would otherwise keep another stage's scripts.
    for (s32 n = 0; n < count; ++n) {
        Script_ClearText(&slots[n]);
    }
    for (s32 n = 0; n < count; ++n) {
        const Orb::Path path(FormatString(kFormats[kind], root, stage, n));
        if (!FileManager::IsExist(path)) {
            return;
        }
        // The handle is kept: releasing a pack member would unregister it.
        const Orb::IO::FileHandle handle = FileManager::Load(path, true);
        if (handle == FileManager::INVALID_HANDLE) {
            return;
        }
        const u8* bytes = FileManager::GetAdress(handle);
        if (!bytes) {
            return;
        }
        const u32 size = FileManager::GetSize(handle);
        // Later files keep their numbers, so only this slot stays empty.
        if (size > static_cast<u32>(SCRIPT_TEXT_SIZE)) {
            Orb::Logger::Warning("Script_LoadTexts: %s is %u bytes, more than a script may hold (%d); not loaded",
                                 path.c_str(), size, SCRIPT_TEXT_SIZE);
            continue;
        }
        Script_SetText(&slots[n], reinterpret_cast<const char*>(bytes), static_cast<s32>(size));
    }
}

bool ScriptThread_Read(ScriptThread* thread, char* word)
{
    word[0] = '\0';
    const ScriptText* text = thread->text;
    if (!text) {
        return false;
    }
    // Tested before the run's budget, so a thread that meets both limits waits for the next frame
    // instead of being stopped. Both tests come before the read, so the last command may overshoot
    // a budget.
    if (s_frameWork >= SCRIPT_FRAME_BUDGET) {
        // Step decrements a wait of 0 to -1 and runs the thread; -1 left
        // here would suspend it.
        thread->wait = 0;
        if (!s_frameSpentSaid) {
            s_frameSpentSaid = true;
            ScriptLog_Warning("ScriptThread_Read: the scripts spent this frame's work; the rest go on next frame");
        }
        return false;
    }
    if (s_run.work >= SCRIPT_RUN_BUDGET) {
        // The warning comes before the stop, which clears the slot number it prints.
        ScriptLog_Warning("ScriptThread_Read: slot %d spent its run's work without waiting; thread stopped",
                          thread->slot);
        ScriptCmd_Stop(thread);
        return false;
    }
    const s32 from = thread->offset;
    s_lastThread = thread;
    s_lastOffset = from;
    thread->offset = Script_ReadCommand(text->bytes, text->size, from, word);
    // A command of 20 bytes costs 64 + 20 = 84. An offset beyond the text's size is set back to
    // that size, and the maximum keeps that step from counting as negative work.
    ScriptRun_Charge(SCRIPT_COMMAND_WORK + std::max<s64>(0, static_cast<s64>(thread->offset) - from));
    if (word[0] == '\0') {
        ScriptLog_Warning("ScriptThread_Read: slot %d ended without a wait or stop; thread stopped", thread->slot);
        ScriptCmd_Stop(thread);
        return false;
    }
    return true;
}

ScriptRunContext ScriptRun_Begin(const void* owner)
{
    const ScriptRunContext outer = s_run;
    // If a run of the same owner has spent 500, a nested one goes on from 500. Another owner
    // starts at 0, and the 500 return with ScriptRun_End.
    if (!s_run.active || s_run.owner != owner) {
        s_run = ScriptRunContext{owner, 0, true};
    }
    return outer;
}

void ScriptRun_End(const ScriptRunContext& outer)
{
    // A nested run of the same owner leaves its work to the outer run.
    if (!outer.active || outer.owner != s_run.owner) {
        s_run = outer;
    }
}

void ScriptRun_Charge(s64 work)
{
    // Work charged outside a run still counts for the frame and the total.
    if (s_run.active) {
        s_run.work += work;
    }
    s_frameWork += work;
    s_totalWork += static_cast<u64>(work);
}

bool ScriptRun_TakeHeavyCommand()
{
    // The frame budget is 8 * 131072 = 1048576 and a heavy command takes 524288, so it is refused
    // once more than 524288 units are spent; exactly that many still pass.
    if (s_heavyTaken || s_frameWork > SCRIPT_FRAME_BUDGET - SCRIPT_HEAVY_WORK) {
        return false;
    }
    s_heavyTaken = true;
    // The frame's, not the run's: a cut-scene's thread goes on after it.
    s_frameWork += SCRIPT_HEAVY_WORK;
    s_totalWork += SCRIPT_HEAVY_WORK;
    return true;
}

void ScriptThread_Retry(ScriptThread* thread)
{
    // If another thread has read since, s_lastOffset belongs to that thread, so this one's offset
    // stays as it is.
    if (thread == s_lastThread) {
        thread->offset = s_lastOffset;
    }
    // A wait of 0 lets the next step run the thread; the -1 it may hold during a run would suspend
    // it.
    thread->wait = 0;
}

void ScriptRun_EndFrame()
{
    // Neither the total nor the run in progress is reset here.
    s_frameWork = 0;
    s_frameSpentSaid = false;
    s_heavyTaken = false;
    ScriptLog_EndFrame();
}

u64 ScriptRun_TotalWork()
{
    return s_totalWork;
}

bool ScriptThread_Branch(ScriptThread* thread, const char* label)
{
    const s32 offset = thread->text ? Script_FindLabel(thread->text, label) : -1;
    if (offset < 0) {
        ScriptLog_Warning("ScriptThread_Branch: no label \"%s\" in slot %d", TEXT_ToUtf8(label).c_str(),
                          thread->slot);
        return false;
    }
    thread->offset = offset;
    return true;
}

void ScriptThread_Step(void* owner, ScriptThread* thread, s32 index, ScriptExecFunc exec)
{
    if (!thread->text || thread->wait < 0) {
        return;
    }
    // A wait of 3 runs the thread on the third step; waits of 0 and 1 both run it on the next one.
    // From 0 the thread runs with -1, so it stays suspended if it yields without a new wait.
    thread->wait -= 1;
    if (thread->wait > 0) {
        return;
    }
    exec(owner, thread, index);
}

s32 ScriptThread_FindFree(const ScriptThread* threads, s32 count)
{
    for (s32 n = 1; n < count; ++n) {
        if (!threads[n].text) {
            return n;
        }
    }
    return -1;
}

void ScriptCmd_Wait(ScriptThread* thread)
{
    // A negative argument suspends the thread until something else, such as an acting order,
    // resets its wait.
    thread->wait = ScriptArgs.i[0];
}

// Clearing the record makes its text null, which marks the thread free and is how the run loop
// notices that it has ended.
void ScriptCmd_Stop(ScriptThread* thread)
{
    *thread = ScriptThread{};
}

void ScriptCmd_Bra(ScriptThread* thread)
{
    ScriptThread_Branch(thread, ScriptArgs.str);
}

s32 ScriptCmd_SubStart(ScriptThread* threads, s32 count, const ScriptThread* running)
{
    const s32 index = ScriptThread_FindFree(threads, count);
    if (index < 0) {
        return -1;
    }
    // The jump is made on a copy, so the running thread keeps its own offset and the free thread
    // is filled only once the label is found.
    ScriptThread target = *running;
    if (!ScriptThread_Branch(&target, ScriptArgs.str)) {
        return -1;
    }
    // Only these three fields are written. The others, such as wait and the loop fields, are
    // expected to be zero as ScriptCmd_Stop leaves them.
    threads[index].text = running->text;
    threads[index].slot = running->slot;
    threads[index].offset = target.offset;
    return index;
}

ScriptOrder* ScriptCmd_OrderArm(ScriptOrder* orders, s32 count, const ScriptThread* running, u32 flags)
{
    for (s32 n = 0; n < count; ++n) {
        ScriptOrder* order = &orders[n];
        if (order->flags & ORDER_ARMED) {
            continue;
        }
        // The label is resolved on a copy before the order is changed, so a missing label leaves
        // the order free and the running thread in place.
        ScriptThread target = *running;
        if (!ScriptThread_Branch(&target, ScriptArgs.str)) {
            return nullptr;
        }
        *order = ScriptOrder{};
        order->flags = ORDER_ARMED | flags;
        order->value = ScriptArgs.i[0];
        order->labelOffset = target.offset;
        return order;
    }
    return nullptr;
}

void ScriptCmd_OrderReset(ScriptOrder* orders, s32 count)
{
    for (s32 n = 0; n < count; ++n) {
        orders[n] = ScriptOrder{};
    }
}

void ScriptCmd_LoopSet(ScriptThread* thread)
{
    thread->loopCount = ScriptArgs.i[0];
    // ScriptThread_Read has already moved the offset past loop_set, so this is the first byte of
    // the loop body. A thread has one count and one offset, so a second loop_set replaces the
    // first.
    thread->loopOffset = thread->offset;
}

void ScriptCmd_Loop(ScriptThread* thread)
{
    if (LoopAgain(thread)) {
        ScriptThread_Branch(thread, ScriptArgs.str);
    }
}

void ScriptCmd_LoopAuto(ScriptThread* thread)
{
    if (LoopAgain(thread)) {
        thread->offset = thread->loopOffset;
    }
}

ScriptThread* ScriptOrder_Act(const ScriptOrder* order, ScriptThread* threads, s32 count, ScriptThread* branched)
{
    if (order->flags & ORDER_SUB) {
        const s32 index = ScriptThread_FindFree(threads, count);
        if (index < 0) {
            return nullptr;
        }
        // The label offset is applied to thread 0's text, so it must have been resolved in that
        // same text.
        threads[index].text = threads[0].text;
        threads[index].slot = threads[0].slot;
        threads[index].offset = order->labelOffset;
        return &threads[index];
    }
    if (!branched) {
        return nullptr;
    }
    // This also wakes a thread suspended by a negative wait. Its loop count and loop offset are
    // kept.
    branched->wait = 0;
    branched->offset = order->labelOffset;
    return branched;
}

const char* Script_WordPrefix(const char* word, const std::vector<const char*>& prefixes)
{
    for (const char* prefix : prefixes) {
        // The first match wins, so a longer prefix must stand before a shorter one that it begins
        // with. The list's own pointer is returned because the ScriptInterpreter constructor
        // compares it with the group's prefix by address.
        if (std::strncmp(word, prefix, std::strlen(prefix)) == 0) {
            return prefix;
        }
    }
    return nullptr;
}

void Script_ReportUnknown(const ScriptThread* thread, const char* word, bool prefixed, SCRIPT_UNKNOWN mode,
                          const char* format)
{
    if (mode == SCRIPT_UNKNOWN_PREFIXED) {
        if (!prefixed) {
            return;
        }
    } else {
        // Label lines read as their name up to the ':' and pass quietly.
        const ScriptText* text = thread->text;
        // A label line leaves the offset on its ':', so this has to be tested before the thread
        // reads again.
        if (!text || (thread->offset < text->size && text->bytes[thread->offset] == ':')) {
            return;
        }
    }
    ScriptLog_Warning(format, TEXT_ToUtf8(word).c_str(), thread->slot);
}
