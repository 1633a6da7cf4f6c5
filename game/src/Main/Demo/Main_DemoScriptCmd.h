// The demo language's commands by group, for the interpreter's lookup.
#pragma once

#include "Core/OrbTypes.h"
#include "Main/Main_Script.h"

struct DemoStateRecord;

enum DemoCmdResult : s32 {
    DCMD_NEXT = 0, // read the next command in the same run
    DCMD_YIELD = 1, // the run ends
};

using DemoCmdFunc = DemoCmdResult (*)(DemoStateRecord* state, ScriptThread* thread, s32 index);

// A row is {"word", Function}; a group is {rows, row count}.
using DemoCommand = ScriptCommand<DemoCmdFunc>;
using DemoCommandGroup = ScriptCommandGroup<DemoCmdFunc>;

// Commands 0 to 37 (plr), 38 to 62 (view).
extern const DemoCommandGroup DemoPlayerCommands;
extern const DemoCommandGroup DemoCameraCommands;
// Commands 63 to 89 (stage), 90 to 99 (eft), 100 to 108 (sound).
extern const DemoCommandGroup DemoStageCommands;
extern const DemoCommandGroup DemoEffectCommands;
extern const DemoCommandGroup DemoSoundCommands;
// Commands 123 to 145: music, texts, character images, credits and fades.
extern const DemoCommandGroup DemoTextCommands;

// An ease mode clamped to -999..frames / 2, written back into i[1].
s32 DemoCmd_ClampEase(s32 frames);
