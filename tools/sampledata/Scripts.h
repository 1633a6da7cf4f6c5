// The scripts as the game reads them.
#pragma once

#include <filesystem>

namespace sample {

// Copies every file under `source` to the same place under `output`, with
// the ".stx" scripts turned from their UTF-8 source into the code page 932
// bytes the game's readers take; false (with a line on stderr) when a file
// cannot be read or written or a script holds a character code page 932 lacks.
bool WriteScripts(const std::filesystem::path& source, const std::filesystem::path& output);

} // namespace sample
