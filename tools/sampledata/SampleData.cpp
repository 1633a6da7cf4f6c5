// sampledata: writes the game's placeholder pictures, models and sounds.
//
//   sampledata KMFWRITER OUTPUT_FOLDER SCRIPT_SOURCE
//
// OUTPUT_FOLDER/pack receives the members of the packs: "DATA/IMAGE/..."
// (PNG images, ".X" meshes and, through KMFWRITER, KMF models) and
// "data/SE/<name>.wav" for every sound effect name of the game's table;
// OUTPUT_FOLDER/BGM receives "<name>.ogg" for every music track name;
// OUTPUT_FOLDER/script the scripts of SCRIPT_SOURCE (UTF-8) in code page 932.
// Everything is drawn from code, so the output is the same on every run.
#include "Art2D.h"
#include "Audio.h"
#include "Faces.h"
#include "Sounds.h"
#include "Models.h"
#include "Scripts.h"

#include "Sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool s_failed = false;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "sampledata: cannot write %s\n", what.c_str());
    s_failed = true;
}

// ---- pictures ----

void Pictures(const fs::path& root)
{
    if (!sample::FontSheet(root) || !sample::ScreenSheets(root)) {
        Fail("the 2D sheets");
    }
    if (!sample::EffectSheets(root) || !sample::ProgramEffectSheets(root)) {
        Fail("the 2D effect sheets");
    }
}

// ---- sounds ----

void Faces(const fs::path& root)
{
    const fs::path folder = root / "DATA/IMAGE/2DFACE_nmip";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!sample::WriteFaces(folder.string())) {
        Fail(folder.string());
    }
}

void Sounds(const fs::path& root, const fs::path& music)
{
    const fs::path effects = root / "data/SE";
    std::error_code error;
    fs::create_directories(effects, error);
    fs::create_directories(music, error);
    if (!sample::WriteSounds(effects.string(), music.string())) {
        Fail(music.string());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: sampledata KMFWRITER OUTPUT_FOLDER SCRIPT_SOURCE\n");
        return 2;
    }
    const fs::path output = argv[2];
    // Only what this tool writes is cleared, so files dropped from the set
    // do not linger in the packs.
    std::error_code error;
    fs::remove_all(output / "pack", error);
    fs::remove_all(output / "BGM", error);
    fs::remove_all(output / "script", error);
    Pictures(output / "pack");
    if (!sample::WriteModels(output / "pack", argv[1]) || !sample::WriteBackgrounds(output / "pack")) {
        s_failed = true;
    }
    Sounds(output / "pack", output / "BGM");
    Faces(output / "pack");
    if (!sample::WriteScripts(argv[3], output / "script")) {
        s_failed = true;
    }
    return s_failed ? 1 : 0;
}
