// Hostile scripts run through the real interpreters, for the tests and the
// benchmark: the worst-case texts are kept in tests/fixtures/scripts.
#pragma once

#include "Main/Main_Script.h"

#include <string>

namespace lvtest {

// The text of tests/fixtures/scripts/`name`.
std::string ScriptFixture(const char* name);

// Puts `source` in slot 0 of the kind, starts it on thread 0 of a fresh
// owner (the wave controller, enemy pool slot 0 with a type of its own, or
// the cut-scene state) and runs `frames` frames of that owner's order check
// and thread steps. Returns the script work done (ScriptRun_TotalWork units)
// in the frames, not counting the start. Leaves the owner and slot in use.
u64 RunScriptFrames(SCRIPT_KIND kind, const std::string& source, s32 frames);

} // namespace lvtest
