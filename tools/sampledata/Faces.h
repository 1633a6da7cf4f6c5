// The cut-scene faces, the ending pictures and the credits panel, drawn.
#pragma once

#include <string>

namespace sample {

// Writes every picture of the cut-scene face table as PNG into `folder`,
// which must exist; false when one could not be written.
bool WriteFaces(const std::string& folder);

} // namespace sample
