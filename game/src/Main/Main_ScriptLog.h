// The log lines of the script interpreters. A script that loops over bad
// commands can say the same few things thousands of times a frame, and every
// line written opens and closes the log file: a line identical to one of the
// last few different script lines is counted instead of written, and one
// line with the count follows when it stops coming (a frame passes without
// it, or newer lines push it out). Each line is charged to the frame's script
// work (Main_Script.h) at what it costs.
#pragma once

#include "Debug/OrbLogger.h"

// As Orb::Logger::Print and Orb::Logger::Warning.
void ScriptLog_Print(const char* format, ...) ORB_PRINTF_LIKE(1, 2);
void ScriptLog_Warning(const char* format, ...) ORB_PRINTF_LIKE(1, 2);

// The frame's script work is over: a line that did not come in it gets its
// count line, and is written again the next time it comes.
void ScriptLog_EndFrame();
