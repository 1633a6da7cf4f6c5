// The game's sound effects (WAV) and music tracks (Ogg Vorbis with ".sli"
// loop points), synthesised.
#pragma once

#include <string>

namespace sample {

// One file per name of the game's sound tables; false when one could not be
// made. Both folders must exist.
bool WriteSounds(const std::string& effectFolder, const std::string& musicFolder);

} // namespace sample
