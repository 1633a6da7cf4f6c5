// The scripts as the game reads them.
#pragma once

#include <filesystem>

namespace sample {

// Copies every file under `source` to the same place under `output`, with
// the ".stx" scripts turned from their UTF-8 source into the code page 932
// bytes the game's readers take. The remaster, boss-rush and English sets
// hold only the files in which they differ from the story set
// ("DATA/SCRIPT"); the rest of their folders is written from the story set's
// files. False (with a line on stderr) when a file cannot be read or written,
// a script holds a character code page 932 lacks, or a set's own file repeats
// the story set's unchanged.
bool WriteScripts(const std::filesystem::path& source, const std::filesystem::path& output);

} // namespace sample
