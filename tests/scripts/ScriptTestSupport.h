// A small interpreter over the shared reader for the tests: the common flow
// commands, plus "mark" (records frame, thread and i[0]) and "say" (records
// str). Every other word is skipped.
#pragma once

#include "Main/Main_Script.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scripttest {

constexpr s32 kThreads = 8;
constexpr s32 kOrders = 8;

struct Owner {
    ScriptThread threads[kThreads] = {};
    ScriptOrder orders[kOrders] = {};
    s32 frame = 0;
    std::vector<std::string> trace;
};

// Thread 0 on the text, run at once.
void Start(Owner* owner, const ScriptText* text);
// One frame: orders due at this frame (value <= frame, the last acts on
// thread 0), then threads 0 to 7 in order; the frame then counts on, and
// the frame's script work ends.
void Frame(Owner* owner);
// The owner's part of a frame that others share: Frame without its end.
void Step(Owner* owner);
void Exec(void* owner, ScriptThread* thread, s32 index);

// A text in a slot of its own.
std::unique_ptr<ScriptText> MakeText(std::string_view bytes);
std::string ReadFixture(const char* name);

} // namespace scripttest
