// Texts of the start-up reports: formatted pieces appended to one text that
// is printed through the log.
#pragma once

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"

namespace Orb::SystemReport {

using Text = stl::sys::string;

void Append(Text& text, const char* format, ...) ORB_PRINTF_LIKE(2, 3);
// Prints a report through the log, line by line.
void Print(const Text& text);

} // namespace Orb::SystemReport
