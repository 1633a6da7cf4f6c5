// The demo (cut-scene) script interpreter: the stage's demo script slots,
// running a thread until it yields, and the orders on the demo frame.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"

struct DemoStateRecord;

constexpr s32 DEMO_SCRIPT_SLOTS = 16;
extern ScriptText DemoScriptSlots[DEMO_SCRIPT_SLOTS];

void DemoScript_Clear();
void DemoScript_Load(s32 stage);
void DemoScript_Exec(DemoStateRecord* state, ScriptThread* thread, s32 index);
void Demo_CheckOrders(DemoStateRecord* state, ScriptThread* mainThread);
