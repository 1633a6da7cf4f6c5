// Hostile scripts run through the real interpreters, for the tests and the
// benchmark: the worst-case texts are kept in tests/fixtures/scripts.
#pragma once

#include "Main/Main_Script.h"

#include <string>
#include <vector>

namespace lvtest {

// The text of tests/fixtures/scripts/`name`.
std::string ScriptFixture(const char* name);

// The owners of a run of frames and the texts they run. A null text leaves
// that owner out, except for the enemies: `enemies` records (pool slots 0
// up, each with a type of its own) stand in any case, suspended when no
// enemy text is given, so that there is something to aim at.
struct ScriptScene {
    const char* wave = nullptr; // enemy-set slot 0, on the wave controller
    const char* demo = nullptr; // demo slot 0, on a running cut-scene
    const char* enemy = nullptr; // every enemy slot, so that spawns run it too
    s32 enemies = 1;
};

// What a run of frames cost in script work (ScriptRun_TotalWork units), in
// all and in its costliest frame, and the wall time and the calling
// thread's processor time of its longest frame (the first frame holds the
// starts).
struct ScriptFrames {
    u64 work;
    u64 worstFrame;
    double longestSeconds;
    double longestCpuSeconds;
};

// Fills the slots with the texts, starts each owner as the game does (its
// thread 0 run at once) and runs `frames` frames of their order checks and
// thread steps in the game's order (cut-scene, waves, enemies), each frame
// closed as the enemies' update closes it. Leaves the owners and slots in
// use.
ScriptFrames RunScriptScene(const ScriptScene& scene, s32 frames);

// The costliest scripts we know, through each interpreter and all of them
// at once: which fixtures run on the wave controller, the cut-scene and the
// enemies, and how many enemies stand. A scene that needs the whole program
// (its commands reach what the program loaded) says so.
struct HostileScene {
    const char* name;
    const char* wave;
    const char* demo;
    const char* enemy;
    s32 enemies;
    bool needsProgram = false;
};
extern const std::vector<HostileScene> HostileScenes;

// Reads the hostile scene's fixtures into `texts` (wave, cut-scene, enemy)
// and points `scene` at them; false when a fixture is missing or empty.
bool LoadHostileScene(const HostileScene& hostile, std::string (&texts)[3], ScriptScene* scene);

// `source` in slot 0 of the kind, on thread 0 of a fresh owner (the wave
// controller, enemy pool slot 0 with a type of its own, or the cut-scene
// state): RunScriptScene with that owner alone.
ScriptFrames RunScriptFrames(SCRIPT_KIND kind, const std::string& source, s32 frames);

} // namespace lvtest
